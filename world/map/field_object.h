// Field objects: the animated and pictured decorations (trees, props, signs)
// the map places on the field when a block is loaded, each made from an
// object definition of the map file by its kind.
//
// A still picture has nothing to play nor update: a block's pictures are kept
// together as 16-byte records (the picture and the field position) while the
// block is loaded, each picture's use held once for the block, and freed with
// the block. An animation that only shows its own frames (a quiet one) is
// kept likewise as a 16-byte record of its block (where it stands, its fade,
// its player): the playing state is that of a player, one whole animation
// object shared by the objects of one definition started together,
// stepped once a frame for them all and drawn at each one's place; a dropped
// block's records are parked, so that its next load takes each (definition,
// position) back with its play. Any other animated object is a whole
// animation object of a few kilobytes; the map data keeps them in an active
// list, and an unloaded block parks them in a spare list, from which the next
// load of the same (definition, position) takes them back without building
// them again. An animated object turns see-through while the player stands
// behind it.
//
// A map block may list tens of thousands of ground objects: the lists hold
// at most FIELD_OBJECTS_MAX of them between them, pictures and animations
// (a block's objects past that are not made), and park at most
// FIELD_SPARES_MAX (the longest parked go first). Nothing far off the screen
// is queued for drawing.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "anim/ani_object.h"
#include "core/draw_object.h"
#include "core/node_list.h"

class CItemObject;
class CImageFileResource;
class CIsoView;
class CObjAni;

// The most field objects the lists hold at once, pictures, active and parked
// animations, and the most of them parked.
inline constexpr int32_t FIELD_OBJECTS_MAX = 8192;
inline constexpr int32_t FIELD_SPARES_MAX = 1024;
// The draw layer of the ground's pictures (an animation object's own).
inline constexpr int32_t FIELD_PICTURE_LAYER = 5;

// A still picture on the field.
struct FieldPicture {
    CImageFileResource* m_pImage = nullptr;
    int32_t m_fieldX = 0, m_fieldY = 0;  // map units
};

class CFieldObject;

// A quiet animation of a block: its player is shared with the block's others
// of its definition that started with it.
struct FieldAnimation {
    int32_t m_fieldX = 0, m_fieldY = 0;  // map units
    uint32_t m_player = 0;               // its player's place in the list (one use held)
    uint16_t m_alpha = 255;              // its own fade toward see-through
    uint8_t m_coveringPlayer = 0;
};

// Where a block places a quiet animation.
struct FieldAnimationPlace {
    uint32_t m_definition = 0;
    int32_t m_fieldX = 0, m_fieldY = 0;  // map units
};

// Whether the animation's nodes only show pictures, hold, end and ramp its
// own layers (no sound, effect on the field, child, counter, switch nor
// model): where and how often it is stepped changes nothing but its frames.
bool IsQuietAnimation(const CObjAni* ani);

// Whether a picture drawn at the screen point lies away from a screen of the
// size: drawing it shows nothing.
bool IsPictureOutOfSight(CImageFileResource& image, int32_t x, int32_t y, int32_t screenWidth,
                         int32_t screenHeight);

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
    // screen position: updating or drawing it shows nothing. A picture fading
    // is always updated.
    bool IsPictureOutOfSight(int32_t screenWidth, int32_t screenHeight) const;
    // Notes whether the attached animation is quiet: its nodes only show
    // pictures, hold, end and ramp its own layers (no sound, effect on the
    // field, child, counter, switch nor model). Called once it is set up.
    void NoteQuiet();
    bool IsQuiet() const { return m_quiet != 0; }
    // A quiet animation whose screen point lies more than a screen beyond
    // the screen of the size, and beyond the reach of every frame it has
    // shown from that point: updating or drawing it shows nothing, and its
    // next update catches up on the time it was left alone. Others, and one
    // never updated, are always updated (their nodes may sound or act on the
    // field from anywhere).
    bool IsAnimationFarOff(int32_t screenWidth, int32_t screenHeight) const;
    // Updated this frame, or left alone as out of sight.
    bool IsOutOfSight(int32_t screenWidth, int32_t screenHeight) const {
        return IsPictureOutOfSight(screenWidth, screenHeight) || IsAnimationFarOff(screenWidth, screenHeight);
    }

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
    uint8_t m_quiet = 0;
    uint8_t m_reachKnown = 0;
    // The farthest any frame shown has reached from the screen point.
    int32_t m_reach = 0;
    // The objects of the same (definition, position) in the same list, in list order.
    CFieldObject* m_pSameNext = nullptr;
    CFieldObject* m_pSamePrev = nullptr;
    // The (definition, position) it is listed under.
    uint32_t m_listedDefinition = 0;
    int32_t m_listedX = 0, m_listedY = 0;
    // As a player: the records using it, and whether one of them stands in
    // sight this frame.
    int32_t m_uses = 0;
    uint8_t m_wanted = 0;
    // Whether the player's screen point lies strictly within the rectangle
    // of an object whose screen point lies below the player's.
    static bool Covers(const AniRect& r, int32_t screenY, const CAniObject* player);
    // A quiet animation whose frames reach that far from a screen point at
    // (x, y) lies more than a screen beyond the screen of the size.
    static bool IsFarOff(int32_t reach, int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight);
    // Notes how far the frame just shown reaches from the screen point.
    void NoteReach();
};

class CFieldObjectList {
public:
    CFieldObjectList() = default;
    ~CFieldObjectList() { Release(); }
    CFieldObjectList(const CFieldObjectList&) = delete;
    CFieldObjectList& operator=(const CFieldObjectList&) = delete;

    bool Create() { return true; }
    // Deletes the objects of both lists and frees every block's pictures.
    bool Release();

    // Puts a block's still pictures in place of those it had, in their
    // order; those past the ceiling are left out (parked animations going
    // first to make room). Holds one use of each picture the block shows
    // until they are replaced or dropped. Returns how many were kept.
    size_t SetBlockPictures(int32_t block, std::vector<FieldPicture> pictures);
    // Frees the block's pictures and gives their uses back.
    void DropBlockPictures(int32_t block);
    // The block's pictures (empty when it has none).
    std::span<const FieldPicture> BlockPictures(int32_t block) const;
    int32_t PictureCount() const { return m_pictureCount; }

    // Makes the player of a block's quiet animation of the definition, set
    // up and playing; null when it cannot be made.
    using MakePlayer = std::function<CFieldObject*(uint32_t definition)>;
    // Puts a block's quiet animations in place of those it had, one for each
    // (definition, position), in the order first placed: one the block shows
    // or had parked there keeps its play; the others start now, those of one
    // definition sharing one player. Those past the ceiling are left out
    // (parked objects going first to make room); those the block no longer
    // places are freed. Returns how many were kept.
    size_t SetBlockAnimations(int32_t block, std::span<const FieldAnimationPlace> places,
                              const MakePlayer& make);
    // Parks the block's quiet animations (past FIELD_SPARES_MAX parked the
    // longest parked go).
    void ParkBlockAnimations(int32_t block);
    // The block's quiet animations standing (empty when it has none).
    std::span<const FieldAnimation> BlockAnimations(int32_t block) const;
    int32_t AnimationCount() const { return m_animationCount; }
    int32_t ParkedAnimationCount() const { return m_parkedCount; }
    int32_t PlayerCount() const { return m_playerCount; }
    // The object that plays the animation's frames for the record.
    CFieldObject* Player(const FieldAnimation& a) const { return m_players[a.m_player]; }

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
    // update it unless it is out of sight (CFieldObject::IsOutOfSight).
    void UpdateAll();
    // Queues every active object that is not hidden nor out of sight, then
    // every block's pictures in sight, for this frame's drawing.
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
    // The objects the lists hold, pictures and animations.
    int32_t Held() const {
        return ActiveCount() + SpareCount() + m_pictureCount + m_animationCount + m_parkedCount;
    }
    // Frees one parked object: the first of the longest parked block's
    // animations, else the longest parked spare object; false when nothing
    // is parked.
    bool DropOldestParked();

    // A block's pictures and the images whose uses it holds.
    struct PictureShelf {
        int32_t block = 0;
        std::vector<FieldPicture> pictures;
        std::vector<uint32_t> imageIds;
    };
    // Gives the shelf's uses back.
    static void ReleaseUses(PictureShelf& shelf);

    // A block's quiet animations, standing or parked.
    struct AnimationShelf {
        int32_t block = 0;
        std::vector<FieldAnimation> animations;
    };
    // Takes a place among the players for the new player.
    uint32_t AddPlayer(CFieldObject* player);
    static constexpr uint32_t kNoPlayer = UINT32_MAX;
    // The place of a player of the definition as one made now would stand:
    // one made at this moment and not stepped since (another block's of the
    // same read), else a new one; kNoPlayer when none can be made.
    uint32_t FreshPlayer(uint32_t definition, const MakePlayer& make);
    // One use of the record's player given back; the last frees it.
    void ReleasePlayer(const FieldAnimation& a);
    void ReleaseShelf(AnimationShelf& shelf);
    Key KeyOf(const FieldAnimation& a) const;
    // Steps each player with a record in sight, and each record's fade.
    void UpdateAnimations(const CIsoView* view, int32_t screenWidth, int32_t screenHeight);

    Shelf m_active;
    Shelf m_spare;
    std::vector<AnimationShelf> m_animationShelves;
    std::vector<AnimationShelf> m_parkedShelves;
    // The players by place (null: a free place, listed in m_freePlayers).
    std::vector<CFieldObject*> m_players;
    std::vector<uint32_t> m_freePlayers;
    // The players made since the last step, by definition.
    std::unordered_map<uint32_t, uint32_t> m_freshPlayers;
    int32_t m_playerCount = 0;
    std::vector<AniRect> m_playerBounds;  // each player's frame before its step, kept for its storage
    int32_t m_animationCount = 0;
    int32_t m_parkedCount = 0;
    uint64_t m_lookedAt = 0;
    // In the order the blocks came, so that pictures of equal places are
    // drawn in the order of their blocks and records.
    std::vector<PictureShelf> m_pictureShelves;
    int32_t m_pictureCount = 0;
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
