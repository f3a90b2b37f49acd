// CRenderQueue: the game screen's draw list for one frame. Objects, still
// pictures, 3D map-object models and texts are queued in (layer, screen y, screen x) order
// and drawn in that order, so that things lower on the screen cover things
// higher up; texts go on layer 10, over every object and model of the field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/base_object.h"

class CImageFileResource;
class CAniObject;

enum : uint8_t {
    QUEUE_NODE_OBJECT = 0,
    QUEUE_NODE_MODEL = 1,
    QUEUE_NODE_TEXT = 2,
    QUEUE_NODE_PICTURE = 3,
    QUEUE_NODE_OBJECT_AT = 4,
};
inline constexpr int32_t QUEUE_MODEL_LAYER = 5;
inline constexpr int32_t QUEUE_TEXT_LAYER = 10;
// Longest queued text in bytes (longer ones are cut between characters).
inline constexpr size_t QUEUE_TEXT_MAX = 255;

// A 3D map-object model as the queue sees it; the model layer draws it. The
// queue holds it by weak reference: a model gone before the draw is skipped.
class IQueuedModel : public CRefTarget {
public:
    virtual ~IQueuedModel() = default;
    virtual int32_t GetScreenX() = 0;
    virtual int32_t GetScreenY() = 0;
    virtual void Draw() = 0;
};

struct RenderQueueKey {
    int32_t layer = 0, y = 0, x = 0;
    auto operator<=>(const RenderQueueKey&) const = default;
};

struct RenderQueueNode {
    uint8_t m_kind = QUEUE_NODE_OBJECT;
    RenderQueueKey m_key;
    CWeakRef m_object;      // objects and pictures: read as null once gone
    CWeakRef m_model;       // models: likewise
    std::string m_text;     // texts
    uint32_t m_colour = 0;  // texts; objects at a point: their alpha and fade bits
    // How it came into the walk under way: 0 queued before it began, 1 queued
    // by the draw of a node of depth 0, 2 queued by the draw of a deeper one.
    uint8_t m_walkDepth = 0;
};

class CRenderQueue : public CBaseObject {
public:
    CRenderQueue();
    ~CRenderQueue() override;

    bool Create() override { return true; }
    bool Release() override;
    void Reset() override { Clear(); }
    // Draws the queue in order: objects through their Draw, models through
    // theirs, texts in font 0 with a shadow on the render surface. A node
    // queued while the queue is drawn belongs to this frame: it is drawn in
    // this walk when its place lies ahead of the node being drawn and it was
    // queued by a node that was in the queue when the walk began. A node whose
    // place the walk has passed, or one queued by a node that was itself queued
    // during the walk, stays in the queue undrawn, so that no node is drawn
    // twice and a draw that queues on every call cannot keep the walk going.
    // A Draw called while the queue is being drawn does nothing; a Clear ends
    // the walk.
    bool Draw() override;

    void AddObject(CBaseObject* object);
    // An animated object drawn as if it stood at the screen point with the
    // alpha and fade bits given: one object shown in many places, each with
    // its own fade, as it plays.
    void AddObjectAt(CAniObject* object, int32_t x, int32_t y, uint16_t alpha, uint8_t fadeBits);
    void AddModel(IQueuedModel* model);
    // A still picture drawn as it is with its corner at (x, y) on the layer.
    void AddPicture(CImageFileResource* image, int32_t layer, int32_t x, int32_t y);
    void AddText(const char* text, uint32_t colour, int32_t x, int32_t y);
    void Clear();

    size_t GetCount() const { return m_nodes.size(); }
    // The nodes in drawing order.
    const std::vector<RenderQueueNode>& Nodes() const;

private:
    void Insert(RenderQueueNode&& node);
    void Sort() const;

    // A node's place in the sort: its key, and its arrival for equal keys.
    struct Place {
        RenderQueueKey key;
        uint32_t arrival = 0;
        bool operator<(const Place& other) const {
            return key < other.key || (key == other.key && arrival < other.arrival);
        }
    };
    // Moves an element down past a greater one at most this many times a node
    // before the insertion sort gives way to a full sort.
    static constexpr size_t kInsertionMovesPerNode = 8;
    // Sorts by insertion while it takes at most the moves given; false (the
    // places partly sorted) past them.
    static bool InsertionSortWithin(std::vector<Place>& places, size_t moves);

    // Gathered in arrival order and sorted once when read; while the queue is
    // being drawn, a node queued goes straight to its place.
    mutable std::vector<RenderQueueNode> m_nodes;
    mutable bool m_sorted = true;
    // The last sort's order (arrivals), and the sort's working storage kept
    // from frame to frame.
    mutable std::vector<uint32_t> m_lastOrder;
    mutable std::vector<Place> m_places;
    mutable std::vector<RenderQueueNode> m_scratch;
    bool m_drawing = false;
    // While drawing: the node being drawn, its depth, and whether a Clear
    // ended the walk.
    size_t m_walkAt = 0;
    uint8_t m_walkDepth = 0;
    bool m_walkCleared = false;
};

extern CRenderQueue* g_pRenderQueue;
