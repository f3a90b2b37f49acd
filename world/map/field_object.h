// Field objects: the animated and pictured decorations (trees, props, signs)
// the map places on the field when a block is loaded, each made from an
// object definition of the map file by its kind. The map data keeps them in
// an active list; an unloaded block parks its objects in a spare list, from
// which the next load of the same (definition, position) takes them back
// without building them again. A field object turns see-through while the
// player stands behind it.
//
// Each object costs a few kilobytes, and a map block may list tens of
// thousands: the lists hold at most FIELD_OBJECTS_MAX objects between them
// (a block's objects past that are not made) and park at most
// FIELD_SPARES_MAX (the longest parked go first). A picture far off the
// screen is neither updated nor queued for drawing: nothing of it shows.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "anim/ani_object.h"
#include "core/draw_object.h"
#include "core/node_list.h"

class CItemObject;

// The most field objects the lists hold at once, active and parked (a few
// kilobytes each), and the most of them parked.
inline constexpr int32_t FIELD_OBJECTS_MAX = 8192;
inline constexpr int32_t FIELD_SPARES_MAX = 1024;

class CFieldObject : public CAniObject, public CListNode {
public:
    CFieldObject() = default;
    ~CFieldObject() override;

    // Deletes the owned sub-object and forgets the image flag.
    bool Create() override;
    // Gives the picture's use back to the image cache.
    bool Release() override;
    // Drawn whatever the hiding switch says.
    bool Draw() override;
    // The covering test, then the animation.
    bool Update() override;

    // Holds one use of the image-cache entry with the id (released with the object).
    void HoldImage(uint32_t imageId);
    // A picture that lies away from the screen of the size at its present
    // screen position: updating or drawing it shows nothing. Animations are
    // always updated (their nodes may sound or light the field from
    // anywhere), and so is a picture fading.
    bool IsPictureOutOfSight(int32_t screenWidth, int32_t screenHeight) const;

    uint32_t GetDefinition() const { return GetKindId(); }
    int32_t GetFieldX() const { return m_fieldX; }
    int32_t GetFieldY() const { return m_fieldY; }
    bool IsCoveringPlayer() const { return m_coveringPlayer != 0; }
    bool HoldsImage() const { return m_holdsImage != 0; }
    uint32_t GetImageId() const { return m_imageId; }

    CBaseObject* m_pSubObject = nullptr;  // owned
    uint8_t m_coveringPlayer = 0;
    uint8_t m_holdsImage = 0;
    uint32_t m_imageId = 0;
    int32_t m_fieldX = 0, m_fieldY = 0;  // map units
    int32_t m_values[2] = {0, 0};        // copied from the definition
    uint8_t m_linked = 0;                // drawn with its linked definition's picture

private:
    friend class CFieldObjectList;
    // The objects of the same (definition, position) in the same list, in list order.
    CFieldObject* m_pSameNext = nullptr;
    CFieldObject* m_pSamePrev = nullptr;
    // The (definition, position) it is listed under.
    uint32_t m_listedDefinition = 0;
    int32_t m_listedX = 0, m_listedY = 0;
};

class CFieldObjectList {
public:
    CFieldObjectList() = default;
    ~CFieldObjectList() { Release(); }
    CFieldObjectList(const CFieldObjectList&) = delete;
    CFieldObjectList& operator=(const CFieldObjectList&) = delete;

    bool Create() { return true; }
    // Deletes the objects of both lists.
    bool Release();

    // The active object of (definition, x, y); else the first such spare
    // object, moved back to the active list; else null.
    CFieldObject* FindOrReuse(uint32_t definition, int32_t x, int32_t y);
    // Whether one more object may be made: the longest parked object goes
    // when the lists are full; false when they are full of active ones.
    bool MakeRoom();
    // Appends a new object to the active list (taken over); without room
    // (MakeRoom) the object is deleted and false returned.
    bool AddActive(CFieldObject* object);
    // Moves the first active object of (definition, x, y) to the spare list;
    // past FIELD_SPARES_MAX the longest parked one is deleted.
    bool Deactivate(uint32_t definition, int32_t x, int32_t y);
    // Every frame: re-place each active object at its field position, then
    // update it unless it is a picture out of sight.
    void UpdateAll();
    // Queues every active object that is not hidden nor a picture out of
    // sight for this frame's drawing.
    void QueueAll();

    int32_t ActiveCount() const { return m_active.list.Count(); }
    int32_t SpareCount() const { return m_spare.list.Count(); }
    CNodeList& Active() { return m_active.list; }
    // The objects looked at by the searches so far: one for each object
    // found, however many the lists hold.
    uint64_t ObjectsLookedAt() const { return m_lookedAt; }

private:
    struct Key {
        uint32_t definition;
        int32_t x, y;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    // A list and its index: the first and last object of each (definition,
    // position), the others chained between them in list order.
    struct Shelf {
        CNodeList list;
        std::unordered_map<Key, std::pair<CFieldObject*, CFieldObject*>, KeyHash> index;

        CFieldObject* First(const Key& key, uint64_t& lookedAt) const;
        bool PushBack(CFieldObject* object);
        void Unlink(CFieldObject* object);
        void DeleteAll();
    };

    void DeleteOldestSpare();

    Shelf m_active;
    Shelf m_spare;
    uint64_t m_lookedAt = 0;
};

// One row of the cooking recipe tables as a drawable object.
class CRecipeEntry : public CDrawObject {
public:
    CRecipeEntry() { CRecipeEntry::Create(); }
    bool Create() override;

    // Recipe cells as numbers and the item templates they name; 0 (null)
    // without the recipe manager or, for the templates, the item manager.
    virtual uint32_t GetResultItemId();  // column 38
    virtual CItemObject* GetResultItem();
    virtual int32_t GetColumn36();
    virtual int32_t GetColumn37();
    virtual int32_t GetColumn2();
    virtual CItemObject* GetColumn2Item();
    virtual int32_t GetColumn3();

    int32_t m_row = -1;
};
