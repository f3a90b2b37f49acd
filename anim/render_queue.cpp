/*
 * Collects objects, models, pictures and text as nodes keyed by layer and screen position, and
 * draws them in ascending key order. The Add calls fill a node and pass it to Insert, which
 * appends cheaply outside a walk and leaves the ordering to Sort, run when Draw or Nodes needs it.
 * During a walk, Insert places the node in order at once and corrects the walk's index, because a
 * drawn object may queue more. Draw leaves the nodes in the queue; they go only through Clear,
 * which Release also uses.
 */
#include "anim/render_queue.h"

#include <algorithm>

#include "anim/ani_object.h"
#include "core/util.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/image_resource.h"
#include "graphics/text_layout.h"
#include "graphics/text_renderer.h"

CRenderQueue* g_pRenderQueue = nullptr;

CRenderQueue::CRenderQueue() = default;

CRenderQueue::~CRenderQueue() {
    Release();
    if (g_pRenderQueue == this) g_pRenderQueue = nullptr;
}

bool CRenderQueue::Release() {
    Clear();
    return true;
}

// m_lastOrder survives on purpose, so that the next frame's Sort can start from it. Called from
// inside a draw, this also ends the walk: nodes queued afterwards wait for the next Draw.
void CRenderQueue::Clear() {
    m_nodes.clear();
    m_sorted = true;
    if (m_drawing) m_walkCleared = true;
}

// Keys ascend, and equal keys keep the order in which they were queued.
void CRenderQueue::Insert(RenderQueueNode&& node) {
    if (m_drawing) {
        // After every node whose key is not greater than its own.
        Sort();
        auto at = std::upper_bound(
            m_nodes.begin(), m_nodes.end(), node.m_key,
            [](const RenderQueueKey& key, const RenderQueueNode& n) { return key < n.m_key; });
        // With m_walkAt at 3, a node placed at 2 pushes the one being drawn to 4; the index
        // follows, so that one is not drawn twice and the new node is missed by this walk. A node
        // placed at 4 is still reached by it.
        const size_t place = size_t(at - m_nodes.begin());
        // One more than the node being drawn, capped at 2. Draw skips depth 2, so nodes that queue
        // further nodes cannot keep the walk going for ever.
        node.m_walkDepth = uint8_t(std::min(m_walkDepth + 1, 2));
        m_nodes.insert(at, std::move(node));
        // Behind the walk: the node being drawn moves up with the rest.
        if (!m_walkCleared && place <= m_walkAt) ++m_walkAt;
        return;
    }
    // Comparing with the last node is enough: while m_sorted holds, that node has the greatest
    // key. An equal key keeps the order, since the new node belongs behind it.
    if (!m_nodes.empty() && node.m_key < m_nodes.back().m_key) m_sorted = false;
    m_nodes.push_back(std::move(node));
}

void CRenderQueue::Sort() const {
    if (m_sorted) return;
    // Sorted by key and arrival: the same order as inserting one by one. The
    // order is total (no two nodes arrive together), so any sort gives it.
    const size_t n = m_nodes.size();
    m_places.resize(n);
    // A frame queues the same objects in the same arrival order as the last,
    // most at or near the places they took then: starting from the last
    // frame's order, an insertion sort moves only the few that changed place.
    const bool again = m_lastOrder.size() == n;
    // The remembered order holds each index below n exactly once, so with an equal count it is a
    // valid starting order even if the queue now holds other nodes; it may just need more moves.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t arrival = again ? m_lastOrder[i] : uint32_t(i);
        m_places[i] = {m_nodes[arrival].m_key, arrival};
    }
    if (!again || !InsertionSortWithin(m_places, n * kInsertionMovesPerNode))
        std::sort(m_places.begin(), m_places.end());
    m_lastOrder.resize(n);
    m_scratch.clear();
    m_scratch.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        m_lastOrder[i] = m_places[i].arrival;
        // Only the small places were sorted; each node is moved once, here. The swap keeps both
        // buffers' storage for later frames.
        m_scratch.push_back(std::move(m_nodes[m_places[i].arrival]));
    }
    m_nodes.swap(m_scratch);
    m_scratch.clear();
    m_sorted = true;
}

// Returns false once the moves are spent, with the places partly sorted but all present, so that
// std::sort can finish. Keys 1, 3, 4, 2 need two moves; given one, the result is 1, 3, 2, 4 and
// false.
bool CRenderQueue::InsertionSortWithin(std::vector<Place>& places, size_t moves) {
    for (size_t i = 1; i < places.size(); ++i) {
        if (!(places[i] < places[i - 1])) continue;
        const Place p = places[i];
        size_t j = i;
        do {
            if (moves == 0) {
                // The slot at j holds a stale copy by now; without putting p back, one place would
                // be lost and another doubled.
                places[j] = p;
                return false;
            }
            --moves;
            places[j] = places[j - 1];
            --j;
        } while (j > 0 && p < places[j - 1]);
        places[j] = p;
    }
    return true;
}

const std::vector<RenderQueueNode>& CRenderQueue::Nodes() const {
    Sort();
    return m_nodes;
}

void CRenderQueue::AddObject(CBaseObject* object) {
    if (!object) return;
    RenderQueueNode node;
    node.m_kind = QUEUE_NODE_OBJECT;
    // The key is taken now: an object that moves before Draw keeps the place it was queued with.
    node.m_key = {object->GetLayer(), object->GetY(), object->GetX()};
    node.m_object.Assign(object);
    Insert(std::move(node));
}

void CRenderQueue::AddObjectAt(CAniObject* object, int32_t x, int32_t y, uint16_t alpha, uint8_t fadeBits) {
    if (!object) return;
    RenderQueueNode node;
    node.m_kind = QUEUE_NODE_OBJECT_AT;
    node.m_key = {object->GetLayer(), y, x};
    node.m_object.Assign(object);
    // Alpha sits above the low eight bits, which hold the fade bits: 255 and 3 pack to 0xFF03, and
    // Draw takes them apart again. The object itself is not changed until its turn, so it can be
    // queued several times with different values.
    node.m_colour = uint32_t(alpha) << 8 | fadeBits;
    Insert(std::move(node));
}

void CRenderQueue::AddModel(IQueuedModel* model) {
    if (!model) return;
    RenderQueueNode node;
    node.m_kind = QUEUE_NODE_MODEL;
    node.m_key = {QUEUE_MODEL_LAYER, model->GetScreenY(), model->GetScreenX()};
    node.m_model.Assign(model);
    Insert(std::move(node));
}

void CRenderQueue::AddPicture(CImageFileResource* image, int32_t layer, int32_t x, int32_t y) {
    if (!image) return;
    RenderQueueNode node;
    node.m_kind = QUEUE_NODE_PICTURE;
    node.m_key = {layer, y, x};
    node.m_object.Assign(image);
    Insert(std::move(node));
}

void CRenderQueue::AddText(const char* text, uint32_t colour, int32_t x, int32_t y) {
    if (!text || !*text) return;
    RenderQueueNode node;
    node.m_kind = QUEUE_NODE_TEXT;
    node.m_key = {QUEUE_TEXT_LAYER, y, x};
    char cut[QUEUE_TEXT_MAX + 1];
    CopyDbcsPrefix(text, QUEUE_TEXT_MAX, cut, sizeof cut);
    node.m_text = cut;
    node.m_colour = colour;
    Insert(std::move(node));
}

bool CRenderQueue::Draw() {
    if (m_drawing) return true;  // the walk under way draws the queue
    Sort();
    m_drawing = true;
    m_walkCleared = false;
    // Nodes left from an earlier walk start afresh, including those skipped then for their depth.
    for (RenderQueueNode& node : m_nodes) node.m_walkDepth = 0;
    // By index: a draw may queue nodes (the vector grows) or clear the queue.
    for (m_walkAt = 0; !m_walkCleared && m_walkAt < m_nodes.size(); ++m_walkAt) {
        // A draw that queues or clears can invalidate this reference, so what is needed from the
        // node is read before the call and nothing after it.
        const RenderQueueNode& node = m_nodes[m_walkAt];
        if (node.m_walkDepth > 1) continue;
        m_walkDepth = node.m_walkDepth;
        switch (node.m_kind) {
            case QUEUE_NODE_OBJECT:
                if (CBaseObject* object = node.m_object.GetAs<CBaseObject>()) object->Draw();
                break;
            case QUEUE_NODE_OBJECT_AT:
                if (auto* object = node.m_object.GetAs<CAniObject>()) {
                    object->m_screenX = node.m_key.x;
                    object->m_screenY = node.m_key.y;
                    object->m_screenZ = 0;
                    object->m_alpha = uint16_t(node.m_colour >> 8);
                    object->m_fadeBits = uint8_t(node.m_colour);
                    object->Draw();
                }
                break;
            case QUEUE_NODE_PICTURE:
                if (auto* image = node.m_object.GetAs<CImageFileResource>())
                    if (CSurfaceResource* target = g_pDirect3D ? g_pDirect3D->GetRenderTarget() : nullptr)
                        image->Draw(target, node.m_key.x, node.m_key.y, nullptr, 255);
                break;
            case QUEUE_NODE_MODEL:
                if (IQueuedModel* model = node.m_model.GetAs<IQueuedModel>()) model->Draw();
                break;
            case QUEUE_NODE_TEXT:
                if (g_pTextRenderer && g_pDirectDraw)
                    g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), node.m_key.x, node.m_key.y,
                                                node.m_text.c_str(), 0, node.m_colour, TEXT_STYLE_SHADOW,
                                                true);
                break;
        }
    }
    m_drawing = false;
    m_walkCleared = false;
    return true;
}
