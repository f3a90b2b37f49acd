/*
 * Turns a numbered animation file into motions, directions, layers and nodes, then steps and draws
 * those layers for the object in m_pOwner. Loading parses the whole file first, builds the nodes
 * layer by layer, and ends with a pass that attaches sprites and works out time spans, the height
 * extent and the ramp tables. Update and Draw walk the owner's layers, pick each layer's current
 * element from the time since the owner's start, and keep the choice in the owner's frame records.
 * Several objects can share one tree, so m_pOwner must name the right one before a walk.
 */
#include "anim/obj_ani.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "anim/ani_mgr.h"
#include "anim/ani_node.h"
#include "anim/ani_object.h"
#include "core/config.h"
#include "core/error_box.h"
#include "core/util.h"
#include "data/file_resource.h"
#include "data/pack_archive.h"
#include "graphics/sprite.h"
#include "platform/clock.h"

// Past the end of the table its last entry holds: with 10 entries, frame 25 reads entry 9. ValueAt
// does the same.
uint8_t CAniLayer::AlphaAt(uint32_t frame) const {
    if (m_alphaTable.empty()) return 255;
    return m_alphaTable[std::min<size_t>(frame, m_alphaTable.size() - 1)];
}

uint8_t CAniLayer::ValueAt(uint32_t frame) const {
    if (m_valueTable.empty()) return 0;
    return m_valueTable[std::min<size_t>(frame, m_valueTable.size() - 1)];
}

namespace {
// Kinds whose duration follows from their fields alone (the others ask a
// child animation, a model, a particle template or a toon object).
bool DurationSettled(uint8_t kind) {
    return kind != ANI_NODE_CHILD && kind != ANI_NODE_MESH && kind != ANI_NODE_PARTICLE &&
           kind != ANI_NODE_TOON;
}
}  // namespace

// Compares each entry with the one at frame 0; an empty table counts as flat. Draw relies on the
// result to skip the clock, so this has to run after the ramps have filled the tables.
void CAniLayer::NoteFlatTables() {
    const uint8_t alpha = AlphaAt(0), value = ValueAt(0);
    m_tablesFlat =
        std::all_of(m_alphaTable.begin(), m_alphaTable.end(), [&](uint8_t a) { return a == alpha; }) &&
        std::all_of(m_valueTable.begin(), m_valueTable.end(), [&](uint8_t v) { return v == value; });
}

// Stores the start and duration of each element so that CurrentElement need not ask the nodes
// again. It is all or nothing: one node whose duration is not settled leaves the spans empty, and
// the durations are then asked for at each lookup.
void CAniLayer::TakeSpans() {
    m_spans.clear();
    m_startsInOrder = false;
    for (const CAniNode* node : m_slots)
        if (!node || !DurationSettled(node->m_kind)) return;
    m_spans.reserve(m_slots.size());
    m_startsInOrder = true;
    int64_t reached = std::numeric_limits<int64_t>::min();
    for (CAniNode* node : m_slots) {
        Span span{uint32_t(node->m_start) * ANI_FRAME_MS, node->GetDuration(), 0};
        if (!m_spans.empty() && span.start < m_spans.back().start) m_startsInOrder = false;
        reached = std::max(reached, int64_t(span.start) + int64_t(span.duration));
        // The latest end among this element and those before it. It never falls from one element
        // to the next, which the binary search needs: ends of 300, 200 and 400 are stored as 300,
        // 300 and 400.
        span.reachedEnd = reached;
        m_spans.push_back(span);
    }
}

CAniLayer* CAniMotion::Layer(uint32_t direction, uint32_t layer) {
    if (direction >= ANI_DIRECTION_COUNT || layer >= m_layers[direction].size()) return nullptr;
    return &m_layers[direction][layer];
}

namespace {

// Owns the nodes of one kind as a single array that never moves or grows, so the bare node
// pointers in the layers stay valid until the pool is reset.
template <class T>
class TypedPool : public CAniNodePool {
public:
    explicit TypedPool(uint32_t size) : m_nodes(new T[size]) { m_size = size; }
    CAniNode* At(uint32_t index) override { return index < m_size ? &m_nodes[index] : nullptr; }

private:
    std::unique_ptr<T[]> m_nodes;
};

// The pools and CreateNode make nodes without arguments, so the base classes that take a kind get
// small classes here that fill it in.
class CAniAlphaRampNode : public CAniRampNode {
public:
    CAniAlphaRampNode() : CAniRampNode(ANI_NODE_ALPHA_RAMP) {}
};
class CAniValueRampNode : public CAniRampNode {
public:
    CAniValueRampNode() : CAniRampNode(ANI_NODE_VALUE_RAMP) {}
};
class CAniBreakNode : public CAniNode {
public:
    CAniBreakNode() : CAniNode(ANI_NODE_BREAK) {}
};
class CAniMarkNode : public CAniNode {
public:
    CAniMarkNode() : CAniNode(ANI_NODE_MARK) {}
};

// Calls f with a null pointer of the node class of the kind; false for kinds without a class.
template <class F>
bool WithNodeType(uint32_t kind, F&& f) {
    // The null pointer only carries the class: callers take its type with decltype and never read
    // through it. A new node class needs a case here, or CreateNode and the pools make nothing for
    // its kind.
    switch (kind) {
        case ANI_NODE_IMAGE:
            f(static_cast<CAniImageNode*>(nullptr));
            return true;
        case ANI_NODE_HOLD:
            f(static_cast<CAniHoldNode*>(nullptr));
            return true;
        case ANI_NODE_TARGET_COUNT:
            f(static_cast<CAniTargetCountNode*>(nullptr));
            return true;
        case ANI_NODE_LAYER_SWITCH:
            f(static_cast<CAniLayerSwitchNode*>(nullptr));
            return true;
        case ANI_NODE_CHILD:
            f(static_cast<CAniChildNode*>(nullptr));
            return true;
        case ANI_NODE_MAP_EFFECT:
            f(static_cast<CAniMapEffectNode*>(nullptr));
            return true;
        case ANI_NODE_ORDER:
            f(static_cast<CAniOrderNode*>(nullptr));
            return true;
        case ANI_NODE_SOUND:
            f(static_cast<CAniSoundNode*>(nullptr));
            return true;
        case ANI_NODE_MESH:
            f(static_cast<CAniMeshNode*>(nullptr));
            return true;
        case ANI_NODE_ALPHA_RAMP:
            f(static_cast<CAniAlphaRampNode*>(nullptr));
            return true;
        case ANI_NODE_LAYER_BLEND:
            f(static_cast<CAniLayerBlendNode*>(nullptr));
            return true;
        case ANI_NODE_VALUE_RAMP:
            f(static_cast<CAniValueRampNode*>(nullptr));
            return true;
        case ANI_NODE_BREAK:
            f(static_cast<CAniBreakNode*>(nullptr));
            return true;
        case ANI_NODE_OWNER_COUNT:
            f(static_cast<CAniOwnerCountNode*>(nullptr));
            return true;
        case ANI_NODE_OWNER_PERCENT:
            f(static_cast<CAniOwnerPercentNode*>(nullptr));
            return true;
        case ANI_NODE_MARK:
            f(static_cast<CAniMarkNode*>(nullptr));
            return true;
        case ANI_NODE_PARTICLE:
            f(static_cast<CAniParticleNode*>(nullptr));
            return true;
        case ANI_NODE_TOON:
            f(static_cast<CAniToonNode*>(nullptr));
            return true;
        case ANI_NODE_END:
            f(static_cast<CAniEndNode*>(nullptr));
            return true;
        default:
            return false;
    }
}

// Only motions 0 to 3 count toward the height extent.
bool IsMainMotion(uint8_t id) {
    return id <= 3;
}

// Fills a layer table from the start frame toward the limit by the step, then
// holds the value reached. Integer arithmetic clamped at the limit.
void FillRamp(std::vector<uint8_t>& table, uint32_t start, bool rising, uint8_t step, uint8_t limit) {
    // The start frame already gets the first step. From 255 falling by 100 to a limit of 0, the
    // entries are 155, 55, 0, and 0 holds to the end. A step of 0 runs the loop once, then fills
    // the rest with that one value. A value already beyond the limit jumps to it at once.
    const size_t frames = table.size();
    if (start >= frames) return;
    int v = table[start];
    size_t i = 0;
    do {
        v = rising ? std::min(v + step, int(limit)) : std::max(v - step, int(limit));
        table[start + i] = uint8_t(v);
        ++i;
    } while (start + i < frames && v != limit && step != 0);
    std::fill(table.begin() + ptrdiff_t(start + i), table.end(), uint8_t(v));
}

}  // namespace

CObjAni::CObjAni() = default;

CObjAni::~CObjAni() {
    CObjAni::Release();
}

bool CObjAni::Release() {
    // The image nodes were attached to sprites of m_pSprites, so the tree goes before the sprites
    // do.
    FreeTree();
    if (m_pSprites && g_pObjSpriteMgr) g_pObjSpriteMgr->DeleteChild(m_pSprites->GetId());
    m_pSprites = nullptr;
    return true;
}

void CObjAni::FreeTree() {
    // The layers hold bare pointers to the nodes, so they are dropped before the nodes themselves.
    m_motions.clear();
    // Nodes may delete child objects that release other animations.
    std::vector<std::unique_ptr<CAniNode>> owned = std::move(m_ownedNodes);
    // m_ownedNodes is already empty while the destructors run, so a call that comes back into this
    // animation finds no node to free a second time.
    owned.clear();
    for (auto& pool : m_pools) pool.reset();
    m_poolDecls.clear();
}

// From version 11 on, a node kind takes the next unused node of its pool and gets null when the
// pool is missing or used up. Otherwise the node is allocated on its own and m_ownedNodes owns it.
// In both cases the caller gets a pointer it must not delete.
CAniNode* CObjAni::CreateNode(uint32_t kind) {
    if (kind >= ANI_NODE_KIND_COUNT) return nullptr;
    if (m_version >= 11 && IsNodeKind(kind)) {
        CAniNodePool* pool = m_pools[kind].get();
        if (!pool || pool->m_cursor >= pool->m_size) return nullptr;
        return pool->At(pool->m_cursor++);
    }
    CAniNode* node = nullptr;
    WithNodeType(kind, [&](auto* type) { node = new std::remove_pointer_t<decltype(type)>(); });
    if (node) m_ownedNodes.emplace_back(node);
    return node;
}

// Searches backwards from the slot before position for an image, mesh or toon node. A break node
// ends the search, so a hold or an end node never reaches across a break.
CAniNode* CObjAni::FindPrevImageNode(CAniMotion* motion, uint32_t layer, int32_t position,
                                     uint32_t direction) {
    CAniLayer* rec = motion ? motion->Layer(direction, layer) : nullptr;
    if (!rec) return nullptr;
    for (int32_t i = std::min<int32_t>(position, rec->ElementCount()) - 1; i >= 0; --i) {
        CAniNode* node = rec->m_slots[size_t(i)];
        // While a layer is being built, elements that made no node leave null slots.
        if (!node) continue;
        if (node->m_kind == ANI_NODE_BREAK) return nullptr;
        if (node->m_kind == ANI_NODE_IMAGE || node->m_kind == ANI_NODE_MESH || node->m_kind == ANI_NODE_TOON)
            return node;
    }
    return nullptr;
}

CAniMotion* CObjAni::FindMotion(uint8_t id) {
    for (CAniMotion& m : m_motions)
        if (m.m_id == id) return &m;
    return nullptr;
}

bool CObjAni::LoadAniFile(uint32_t number) {
    char name[16];
    // Pads to four characters with spaces, so 7 gives three spaces and a 7 before SpacesToZeros
    // gets it. Larger numbers simply take more digits; the buffer has room for any 32-bit number.
    snprintf(name, sizeof name, "%4u", number);
    SpacesToZeros(name);
    char path[CFileResource::kPathCapacity];
    snprintf(path, sizeof path, "%s\\%s.z5a", g_config.m_folders[FOLDER_ANIMATION].c_str(), name);
    // The animation's sprites, one per image node, are collected under the file's name.
    if (!m_pSprites && g_pObjSpriteMgr) m_pSprites = CreateObjSprite(g_pObjSpriteMgr, path);
    CFileResource file;
    if (!file.OpenFile(path, ANI_FILE_OPEN_MODE, "rb", g_bUsePackFile, g_pPackFile, ANI_MAX_FILE_BYTES))
        return false;
    // The size is checked before it is used to allocate the buffer.
    if (file.GetDataSize() > ANI_MAX_FILE_BYTES) {
        file.CloseFile();
        ShowFileReadError(path, "size");
        return false;
    }
    std::vector<uint8_t> bytes(file.GetDataSize());
    const bool read = file.ReadExact(bytes.data(), bytes.size());
    file.CloseFile();
    if (!read) return false;  // the file layer has reported it
    // Parsing goes into a separate AniFile, so a file that cannot be parsed leaves the present
    // tree as it was; only Build replaces it.
    AniFile parsed;
    std::string error;
    if (!ReadAniFile(bytes, parsed, &error)) {
        ReportError("CObjAni::LoadAniFile() Error, %s [%s]", error.c_str(), path);
        return false;
    }
    return Build(parsed);
}

// Places a node in its slot and tells it where it stands. BuildDirection calls this twice for a
// kept node: at its file position, and again at its final position after compaction. The second
// call also asks for the duration again, after the layer's hold elements have been written to
// their nodes. The end time is a maximum, so repeating the call cannot add anything twice.
void CObjAni::Register(CAniMotion* motion, uint32_t direction, CAniLayer& layer, int32_t position,
                       uint16_t start, CAniNode* node) {
    node->m_position = position;
    node->m_layer = layer.m_index;
    node->m_pMotion = motion;
    node->m_start = start;
    layer.m_slots[size_t(position)] = node;
    // Summed in 64 bits and cut to the 32-bit maximum: a duration of UINT32_MAX with a later start
    // stays at the maximum and does not wrap to a small end time.
    const uint64_t end = uint64_t(node->GetDuration()) + uint64_t(start) * ANI_FRAME_MS;
    layer.m_endTime = std::max(layer.m_endTime, uint32_t(std::min<uint64_t>(end, UINT32_MAX)));
    // A blend node sets the mode of another layer of the same direction, not of its own slot. A
    // target past the last layer is ignored.
    if (node->m_kind == ANI_NODE_LAYER_BLEND) {
        auto* blend = static_cast<CAniLayerBlendNode*>(node);
        if (CAniLayer* target = motion->Layer(direction, blend->m_target))
            target->m_blendMode = blend->m_blendMode;
    }
}

bool CObjAni::BuildDirection(CAniMotion* motion, const AniFileDirection& dir) {
    const uint32_t d = dir.direction;
    if (d >= ANI_DIRECTION_COUNT || dir.layers.size() > ANI_MAX_LAYERS) return false;
    if (IsMainMotion(motion->m_id) && dir.height != ANI_HEIGHT_NONE && dir.height > m_heightExtent)
        m_heightExtent = dir.height;
    motion->m_layerCount[d] = uint8_t(dir.layers.size());
    // All layers exist before the first is filled, so a blend node in layer 0 can already reach
    // layer 2, and the reference to the current layer stays valid through the loop.
    motion->m_layers[d].assign(dir.layers.size(), CAniLayer());
    motion->m_present[d] = 1;
    motion->m_height[d] = dir.height;

    for (size_t k = 0; k < dir.layers.size(); ++k) {
        const std::vector<AniFileElement>& elements = dir.layers[k].elements;
        CAniLayer& layer = motion->m_layers[d][k];
        layer.m_index = uint8_t(k);
        // One slot for each element, and a last one for the end node.
        layer.m_slots.assign(elements.size() + 1, nullptr);
        uint16_t running = 0;
        for (size_t j = 0; j < elements.size(); ++j) {
            const AniFileElement& e = elements[j];
            if (e.kind == ANI_NODE_HOLD) {
                CAniNode* prev = FindPrevImageNode(motion, uint32_t(k), int32_t(j), d);
                if (prev && prev->m_kind == ANI_NODE_IMAGE)
                    static_cast<CAniImageNode*>(prev)->m_hold = uint8_t(e.hold);
                if (prev && prev->m_kind == ANI_NODE_MESH)
                    static_cast<CAniMeshNode*>(prev)->m_hold = uint8_t(e.hold);
                // A hold element makes no node; it lengthens the image or mesh before it and moves
                // the running frame on. An image at frame 10 followed by a hold of 4 gives 10 + 4
                // + 1 = 15, and the end node then starts at frame 16.
                running = uint16_t(running + e.hold + 1);
                continue;
            }
            // Kinds past the file's own (the end node's included) make no node.
            CAniNode* node = e.kind <= ANI_LAST_FILE_KIND ? CreateNode(e.kind) : nullptr;
            if (!node) continue;  // a kind without nodes
            // Load comes before Register, which asks for the node's duration and reads a blend
            // node's target.
            node->Load(e, m_version);
            running = e.start;
            if (e.kind == ANI_NODE_ALPHA_RAMP) m_hasAlphaRamp = 1;
            if (e.kind == ANI_NODE_VALUE_RAMP) m_hasValueRamp = 1;
            if (e.kind == ANI_NODE_TOON && IsMainMotion(motion->m_id)) {
                // The rectangle is taken without an owner. One whose top or bottom still has its
                // empty marker says nothing about the height and is passed over.
                const AniRect r = static_cast<CAniToonNode*>(node)->GetScreenRect(nullptr);
                if (r.top != ANI_RECT_EMPTY_MIN && r.bottom != ANI_RECT_EMPTY_MAX &&
                    r.bottom - r.top > m_heightExtent)
                    m_heightExtent = r.bottom - r.top;
            }
            Register(motion, d, layer, int32_t(j), running, node);
            // A child animation that leads back to one being loaded refuses the whole chain.
            if (g_pAniMgr && g_pAniMgr->LoopFound()) return false;
        }
        auto* end = static_cast<CAniEndNode*>(CreateNode(ANI_NODE_END));
        // The end node remembers the last image, mesh or toon node since the last break, or null
        // when there is none.
        end->m_pImage = FindPrevImageNode(motion, uint32_t(k), int32_t(elements.size()), d);
        Register(motion, d, layer, int32_t(elements.size()), uint16_t(running + 1), end);

        // Compaction: only the slots that hold nodes are kept, in order.
        std::vector<CAniNode*> kept;
        kept.reserve(layer.m_slots.size());
        for (CAniNode* node : layer.m_slots)
            if (node && node->m_kind != ANI_NODE_HOLD) kept.push_back(node);
        // From here on the layer has no null slots, and PostPass, FillRampTables and
        // GetFrameBounds read the slots without a check. The positions change as well: with
        // element 1 a hold, element 2 moves to slot 1.
        layer.m_slots.assign(kept.size(), nullptr);
        for (size_t i = 0; i < kept.size(); ++i)
            Register(motion, d, layer, int32_t(i), kept[i]->m_start, kept[i]);
    }
    return true;
}

// Replaces the whole tree. The old nodes are freed first, so a refused file leaves the animation
// empty rather than with its earlier content.
bool CObjAni::Build(const AniFile& file) {
    FreeTree();
    ++m_builds;
    m_version = file.version;
    m_heightExtent = 0;
    m_hasAlphaRamp = m_hasValueRamp = 0;
    if (m_version >= 11) {
        // Each pool is one array of the nodes the file holds of its kind (never
        // more than it declares; a larger declaration allocates no more).
        m_poolDecls = file.pools;
        // Counts the elements of each kind that the file really holds, to size the pools.
        std::array<uint32_t, ANI_NODE_KIND_COUNT> used{};
        for (const AniFileMotion& motion : file.motions)
            for (const AniFileDirection& dir : motion.directions)
                for (const AniFileLayer& layer : dir.layers)
                    for (const AniFileElement& e : layer.elements)
                        if (IsNodeKind(e.kind)) ++used[e.kind];
        for (const AniPoolDecl& decl : file.pools) {
            if (!IsNodeKind(decl.kind)) continue;
            // A declaration of 500 with 12 elements allocates 12. A declaration of 5 with 12
            // elements allocates 5, and CreateNode gives null for the other 7, which are then left
            // out of their layers.
            const uint32_t size = std::min(decl.count, used[decl.kind]);
            if (size == 0) continue;
            WithNodeType(decl.kind, [&](auto* type) {
                m_pools[decl.kind] = std::make_unique<TypedPool<std::remove_pointer_t<decltype(type)>>>(size);
            });
        }
    }
    if (file.motions.empty()) return true;

    // Sized once, before any node is registered: the nodes keep pointers to their motion, and a
    // later growth of the vector would leave them dangling.
    m_motions.resize(file.motions.size());
    uint64_t elements = 0;
    for (size_t m = 0; m < file.motions.size(); ++m) {
        CAniMotion& motion = m_motions[m];
        motion.m_pAni = this;
        motion.m_id = uint8_t(file.motions[m].id);
        for (const AniFileDirection& dir : file.motions[m].directions) {
            if (!BuildDirection(&motion, dir)) {
                FreeTree();
                return false;
            }
            for (const AniFileLayer& layer : dir.layers) elements += layer.elements.size();
        }
    }
    if (!PostPass(elements)) {
        FreeTree();
        return false;
    }
    return true;
}

// Finishes the tree once all nodes are in their final slots. Sprites are attached before their
// metrics are read, spans are taken when a layer is complete, and the flat check comes last
// because the ramps of one layer may write the tables of another.
bool CObjAni::PostPass(uint64_t elements) {
    for (CAniMotion& motion : m_motions) {
        for (uint32_t d = 0; d < ANI_DIRECTION_COUNT; ++d) {
            if (!motion.m_present[d]) continue;
            for (CAniLayer& layer : motion.m_layers[d]) {
                for (CAniNode* node : layer.m_slots) {
                    if (node->m_kind != ANI_NODE_IMAGE) continue;
                    auto* image = static_cast<CAniImageNode*>(node);
                    image->AttachSprite(m_pSprites);
                    if (IsMainMotion(motion.m_id)) {
                        // Screen y grows downward, so the part above the origin is negative: y of
                        // -80 with an offset of -20 reaches 100 above it.
                        const int32_t above = -(image->m_y + image->GetMetrics().offsetY);
                        if (above > m_heightExtent) m_heightExtent = above;
                    }
                }
                layer.TakeSpans();
            }
        }
    }
    // Without a ramp in the file no table is made at all.
    if ((m_hasAlphaRamp || m_hasValueRamp) && !FillRampTables(elements)) return false;
    for (CAniMotion& motion : m_motions)
        for (uint32_t d = 0; d < ANI_DIRECTION_COUNT; ++d)
            if (motion.m_present[d])
                for (CAniLayer& layer : motion.m_layers[d]) layer.NoteFlatTables();
    return true;
}

// A layer no ramp targets keeps empty tables, which read as full alpha and
// no value at every frame, as its tables would. A table is made, a frame an
// entry, when the first ramp targets its layer, within the budget of the
// file's elements.
bool CObjAni::FillRampTables(uint64_t elements) {
    const uint64_t budget = ANI_TABLE_BASE_BYTES + elements * ANI_TABLE_BYTES_PER_ELEMENT;
    uint64_t made = 0;
    for (CAniMotion& motion : m_motions) {
        for (uint32_t d = 0; d < ANI_DIRECTION_COUNT; ++d) {
            if (!motion.m_present[d]) continue;
            for (CAniLayer& layer : motion.m_layers[d]) {
                for (CAniNode* node : layer.m_slots) {
                    if (node->m_kind != ANI_NODE_ALPHA_RAMP && node->m_kind != ANI_NODE_VALUE_RAMP) continue;
                    auto* ramp = static_cast<CAniRampNode*>(node);
                    // The target layer is looked up in the ramp's own direction; an index past its
                    // layers drops the ramp.
                    CAniLayer* target = motion.Layer(d, ramp->m_target);
                    if (!target) continue;
                    const bool alpha = node->m_kind == ANI_NODE_ALPHA_RAMP;
                    std::vector<uint8_t>& table = alpha ? target->m_alphaTable : target->m_valueTable;
                    if (table.empty()) {
                        const size_t frames = std::min(target->FrameCount(), ANI_MAX_TABLE_FRAMES);
                        // Counted before the table is allocated, so the one that would pass the
                        // budget is never made.
                        made += frames;
                        if (made > budget) {
                            ReportError("CObjAni::Build() Error, ramp tables past %llu bytes [%s]",
                                        static_cast<unsigned long long>(budget), m_name);
                            return false;
                        }
                        // The starting values are the ones AlphaAt and ValueAt give for an empty
                        // table, so frames before the ramp look the same as without it.
                        table.assign(frames, alpha ? 255 : 0);
                    }
                    // Ramps on one table run in layer and slot order. Each begins from the value
                    // found at its start frame and overwrites everything after it, so a second
                    // ramp at frame 60 continues from what the first left there.
                    FillRamp(table, node->m_start, ramp->m_rising != 0, uint8_t(ramp->m_step),
                             uint8_t(ramp->m_limit));
                }
            }
        }
    }
    return true;
}

// The owner's current motion is an index into m_motions, not a motion id. Null when there is no
// owner or the index is past the end, for example after a rebuild with fewer motions.
CAniMotion* CObjAni::OwnerMotion() {
    if (!m_pOwner || m_pOwner->m_currentMotion >= m_motions.size()) return nullptr;
    return &m_motions[m_pOwner->m_currentMotion];
}

// The element current at t milliseconds into the motion at the time scale:
// the first element that has started and not yet ended (both ends count),
// else the last one that has started; -1 while the first element has not
// started. Times are the elements' start and end times the scale, cut to
// whole milliseconds; "not started" compares t with the uncut product.
int32_t CObjAni::CurrentElement(const CAniMotion* /*motion*/, const CAniLayer& layer, AniFrameLayer& record) {
    // A single lookup gets a clock of its own; the walks share one across their layers, so that
    // these agree on the time.
    WalkClock clock(m_pOwner);
    return CurrentElement(layer, record, clock);
}

uint32_t CObjAni::WalkClock::Now() {
    // The time is read once and kept. It is read again when the owner's start lies after it, as
    // when a node restarts the owner during the walk: with 5000 kept and a start of 5010, the
    // elapsed time would wrap to over four billion. The signed difference also holds across the
    // wrap of the 32-bit clock.
    if (!m_read || int32_t(m_now - m_owner->m_startTime) < 0) {
        m_now = CAniMoment::Now(m_owner->m_startTime);
        m_read = true;
    }
    return m_now;
}

int32_t CObjAni::CurrentElement(const CAniLayer& layer, AniFrameLayer& record, WalkClock& clock) {
    CAniObject* owner = m_pOwner;
    const int32_t count = layer.ElementCount();
    // A stopped owner stays on the element of its last update, or shows the last element if there
    // was none. The clock is not read.
    if (owner->m_stopped) return record.m_stepCurrent != -1 ? record.m_stepCurrent : count - 1;
    const uint32_t t = clock.Now() - owner->m_startTime;
    const double scale = owner->m_timeScale;
    if (count == 0) {
        record.m_done = 1;
        return -1;
    }
    const bool spans = !layer.m_spans.empty();
    if (spans && scale == 1.0) {
        // At the scale of 1 every time is a whole millisecond: the sums in
        // integers, and with starts in order two searches.
        const int64_t now = t;
        const std::vector<CAniLayer::Span>& s = layer.m_spans;
        // Only the first element decides that nothing has started, even if a later one has an
        // earlier start; the loop for other scales keeps the same rule.
        if (now < int64_t(s[0].start)) return -1;
        if (layer.m_startsInOrder) {
            const auto started =
                std::upper_bound(s.begin(), s.end(), now,
                                 [](int64_t v, const CAniLayer::Span& e) { return v < int64_t(e.start); }) -
                s.begin();
            const auto open =
                std::lower_bound(s.begin(), s.end(), now,
                                 [](const CAniLayer::Span& e, int64_t v) { return e.reachedEnd < v; }) -
                s.begin();
            // started counts the elements begun by now, and open is the first whose end is not yet
            // past. With spans 0-100, 100-200 and 300-400, time 150 gives 2 and 1, so element 1.
            // Time 250 falls in the gap and gives 2 and 2, so the last started, again element 1.
            // Time 100 gives element 0, since an end still counts.
            return int32_t(open < started ? open : started - 1);
        }
        // With starts out of order, each element is tested in turn. Element 0 is a valid fallback
        // because its start was checked above.
        int32_t last = 0;
        for (int32_t i = 0; i < count; ++i) {
            const CAniLayer::Span& e = s[size_t(i)];
            if (int64_t(e.start) <= now) {
                last = i;
                if (int64_t(e.start) + int64_t(e.duration) >= now) return i;
            }
        }
        return last;
    }
    int32_t last = -1;
    for (int32_t i = 0; i < count; ++i) {
        CAniNode* node = layer.m_slots[size_t(i)];
        if (!node) continue;
        const double s =
            spans ? double(layer.m_spans[size_t(i)].start) : double(node->m_start) * ANI_FRAME_MS;
        const double duration =
            spans ? double(layer.m_spans[size_t(i)].duration) : double(node->GetDuration());
        // With a start of 25 and a scale of 1.5 the product is 37.5. At time 37 a first element
        // has not started yet, while a later element, tested against the cut value 37, has.
        if (double(t) < s * scale && last == -1) return -1;
        const int64_t a = int64_t(s * scale);
        const int64_t b = int64_t((s + duration) * scale);
        if (a <= int64_t(t)) {
            last = i;
            if (b >= int64_t(t)) return i;
        }
    }
    if (last >= 0) return last;
    record.m_done = 1;
    return count - 1;
}

template <class F>
void CObjAni::ForEachOwnerLayer(F f) {
    // m_pOwner is one field for all objects of this animation, so the walk keeps its own copy to
    // put back around each call.
    CAniObject* owner = m_pOwner;
    CAniMotion* motion = OwnerMotion();
    if (!motion) return;
    for (int32_t k = 0; k < owner->m_layerCount; ++k) {
        CAniLayer* layer = motion->Layer(owner->m_layerDirection, uint32_t(k));
        // The owner may count more layers than this direction has; the walk ends at the first one
        // missing.
        if (!layer) break;
        m_pOwner = owner;  // a node may have played another object of this animation
        const bool more = f(motion, *layer, owner->m_frameLayers[k]);
        m_pOwner = owner;
        // A node may have changed the owner's motion and rebuilt its layers.
        if (!more || OwnerMotion() != motion) break;
    }
}

bool CObjAni::Update() {
    WalkClock clock(m_pOwner);
    ForEachOwnerLayer([&](CAniMotion*, CAniLayer& layer, AniFrameLayer& record) {
        const int32_t previous = record.m_stepCurrent;
        const int32_t current = CurrentElement(layer, record, clock);
        // Stored before any node runs, so a record that a node resets is not overwritten
        // afterwards.
        record.m_stepCurrent = current;
        if (current < 0) return true;
        CAniObject* owner = m_pOwner;
        // Elements left behind since the last update still run, with true, and the current one
        // runs with false. Going from 2 to 5 runs 2, 3 and 4, then 5. When the element has not
        // changed, the loop is empty and only the current one runs again.
        for (int32_t i = std::max(previous, 0); i < current && i < layer.ElementCount(); ++i) {
            m_pOwner = owner;
            if (CAniNode* node = layer.m_slots[size_t(i)]) node->Execute(true);
        }
        m_pOwner = owner;
        if (current < layer.ElementCount())
            if (CAniNode* node = layer.m_slots[size_t(current)]) node->Execute(false);
        return true;
    });
    return true;
}

// The element of the layer current for drawing now (stored in the record), or null.
CAniNode* CObjAni::DrawElement(CAniLayer& layer, AniFrameLayer& record, WalkClock& clock) {
    const int32_t current = CurrentElement(layer, record, clock);
    // Kept apart from m_stepCurrent: if drawing moved the step on, the next Update would miss the
    // elements in between.
    record.m_drawCurrent = current;
    if (current < 0 || current >= layer.ElementCount()) return nullptr;
    return layer.m_slots[size_t(current)];
}

bool CObjAni::Draw() {
    WalkClock clock(m_pOwner);
    ForEachOwnerLayer([&](CAniMotion*, CAniLayer& layer, AniFrameLayer& record) {
        CAniNode* node = DrawElement(layer, record, clock);
        if (!node) return true;
        // Tables of one value give it at every frame: the time is not read.
        uint32_t f = 0;
        if (!layer.m_tablesFlat) {
            const uint32_t frames = layer.FrameCount();
            f = (clock.Now() - m_pOwner->m_startTime) / ANI_FRAME_MS;
            // Past its end the layer stays on its last frame. The test for 0 keeps frames - 1 from
            // wrapping.
            if (frames > 0) f = std::min(f, frames - 1);
        }
        // Alpha and value go into the record first, so they are in place when the node draws.
        record.m_alpha = layer.AlphaAt(f);
        record.m_value = layer.ValueAt(f);
        node->Draw();
        return true;
    });
    return true;
}

bool CObjAni::DrawUnderlay() {
    WalkClock clock(m_pOwner);
    ForEachOwnerLayer([&](CAniMotion*, CAniLayer& layer, AniFrameLayer& record) {
        CAniImageNode* image = ImageNodeOf(DrawElement(layer, record, clock));
        if (!image) return true;
        // The sprite is prepared at the owner's screen position even when the underlay is off;
        // only the shadow depends on that switch.
        image->PrepareSprite(m_pOwner->m_screenX, m_pOwner->m_screenY);
        if (m_pOwner->m_underlayOn) image->DrawShadow();
        return true;
    });
    return true;
}

// Unites the rectangles of each layer's element as of the last Update, without reading the clock.
// The result is empty when nothing contributes. settled reports whether the size can be kept: a
// toon node, a counted mesh, or an image that is stretched or has no sprite makes it false.
AniRect CObjAni::GetFrameBounds(bool skipMesh, bool* settled) {
    AniRect rect = EmptyAniRect();
    bool fixed = true;
    ForEachOwnerLayer([&](CAniMotion*, CAniLayer& layer, AniFrameLayer& record) {
        const int32_t count = layer.ElementCount();
        if (count == 0) return true;
        // A step of -1, before the first element starts, reads element 0. The empty layer has to
        // be sorted out above, as clamp needs a lower bound no greater than the upper one.
        CAniNode* node = layer.m_slots[size_t(std::clamp(record.m_stepCurrent, 0, count - 1))];
        if (node->m_kind == ANI_NODE_TOON) {
            fixed = false;
            if (static_cast<CAniToonNode*>(node)->m_tilt)
                UniteAniRect(rect, static_cast<CAniToonNode*>(node)->GetScreenRect(m_pOwner));
        }
        if (CAniImageNode* image = ImageNodeOf(node)) {
            UniteAniRect(rect, image->GetBounds(m_pOwner));
            // A sprite keeps its unit's size unless the frame stretches it.
            if (!image->m_pSprite || image->m_x2 != 0 || image->m_y2 != 0) fixed = false;
        }
        if (!skipMesh)
            if (CAniMeshNode* mesh = MeshNodeOf(node)) {
                UniteAniRect(rect, mesh->GetBounds());
                fixed = false;
            }
        return true;
    });
    if (settled) *settled = fixed;
    return rect;
}
