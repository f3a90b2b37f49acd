/*
 * Keeps what stands on the map's ground under one common limit, in three forms: single
 * CFieldObject instances on an active and a spare shelf, animation records kept by block that
 * share player objects through use counts, and pictures kept by block that hold uses of the image
 * cache. Objects and animations taken off the field are set aside for reuse, and the oldest of
 * them are freed when room is needed. UpdateAll steps what is near the screen, measuring each
 * animation's reach as it goes, and QueueAll passes what may be seen to the render queue. The
 * recipe entries read cells of one table row.
 */
#include "world/map/field_object.h"

#include <algorithm>
#include <unordered_set>

#include "anim/ani_node.h"
#include "anim/obj_ani.h"
#include "anim/render_queue.h"
#include "core/config.h"
#include "data/cooking_recipe_mgr.h"
#include "data/item_table_mgr.h"
#include "graphics/display_settings.h"
#include "graphics/image_mgr.h"
#include "graphics/image_resource.h"
#include "platform/clock.h"
#include "world/map/map.h"
#include "world/map/map_services.h"

CFieldObject::~CFieldObject() {
    CFieldObject::Release();
    delete m_pSubObject;
}

bool CFieldObject::Create() {
    delete m_pSubObject;
    m_pSubObject = nullptr;
    m_holdsImage = 0;
    return true;
}

bool CFieldObject::Release() {
    // The flag makes the cache use go back once only, although the destructor calls Release again
    // after an explicit one.
    if (m_holdsImage) {
        ReleaseImage(m_imageId);
        m_holdsImage = 0;
        m_imageId = 0;
    }
    return CAniObject::Release();
}

void CFieldObject::HoldImage(uint32_t imageId) {
    // The flag is set only after the cache has granted the use, so Release never gives back a use
    // that was not taken.
    if (!g_pImageCache || !g_pImageCache->AcquireEntry(imageId)) return;
    m_holdsImage = 1;
    m_imageId = imageId;
}

bool CFieldObject::Draw() {
    // The hiding switch leaves the field's own objects alone.
    const uint8_t hide = g_options.GetByte(ANI_OPT_HIDE_HIDEABLE);
    g_options.SetByte(ANI_OPT_HIDE_HIDEABLE, 0);
    CAniObject::Draw();
    // The switch is shared by the whole program, so the value read before is put back as soon as
    // this object is drawn.
    g_options.SetByte(ANI_OPT_HIDE_HIDEABLE, hide);
    return true;
}

bool IsPictureOutOfSight(CImageFileResource& image, int32_t x, int32_t y, int32_t screenWidth,
                         int32_t screenHeight) {
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    // A picture without a size cannot be judged and is reported as in sight.
    if (width <= 0 || height <= 0) return false;
    // In 64 bits: a far position and a hostile origin must not wrap round
    // into the screen.
    const int64_t left = int64_t(x) + image.m_originX, top = int64_t(y) + image.m_originY;
    // Drawn as it is or mirrored, the picture lies within its size on either
    // side of its corner; the margin is for what moves it before it is drawn.
    constexpr int64_t kMargin = 64;
    // On a screen 800 wide, a picture 100 wide is out of sight when its left edge is below -164 or
    // above 964: its own width plus the margin of 64 on either side.
    return left + width < -kMargin || left - width > screenWidth + kMargin || top + height < -kMargin ||
           top - height > screenHeight + kMargin;
}

bool CFieldObject::IsPictureOutOfSight(int32_t screenWidth, int32_t screenHeight) const {
    // Only a plain picture at full opacity with no fade bits is judged by its place. One that is
    // fading or partly transparent is never ruled out here, wherever it stands.
    if (m_kind != ANI_KIND_IMAGE || !m_pImage || m_fadeBits || m_alpha != 255) return false;
    return ::IsPictureOutOfSight(*m_pImage, m_screenX + m_imageOffsetX, m_screenY + m_imageOffsetY,
                                 screenWidth, screenHeight);
}

void CFieldObject::NoteQuiet() {
    // An object with more than one entry does not count as quiet, even if each of its animations
    // would. IsAnimationFarOff relies on this mark before it lets an object be passed over.
    m_quiet = m_kind == ANI_KIND_ANIMATION && Entries().size() == 1 && IsQuietAnimation(GetAni()) ? 1 : 0;
}

// Walks every node of every motion, direction and layer and accepts only the listed kinds. A node
// kind added later therefore makes an animation not quiet until it is listed here. Null is not
// quiet, while an animation without nodes is.
bool IsQuietAnimation(const CObjAni* ani) {
    if (!ani) return false;
    for (const CAniMotion& motion : ani->m_motions)
        for (const std::vector<CAniLayer>& layers : motion.m_layers)
            for (const CAniLayer& layer : layers)
                for (const CAniNode* node : layer.m_slots) {
                    if (!node) continue;
                    switch (node->m_kind) {
                        case ANI_NODE_IMAGE:
                        case ANI_NODE_HOLD:
                        case ANI_NODE_END:
                        case ANI_NODE_BREAK:
                        case ANI_NODE_MARK:
                        case ANI_NODE_ALPHA_RAMP:
                        case ANI_NODE_VALUE_RAMP:
                        case ANI_NODE_LAYER_BLEND:
                            break;
                        default:
                            return false;
                    }
                }
    return true;
}

// The object covers the player when it stands lower on the screen and the player's point lies
// strictly inside its bounds. With bounds 100 to 200 by 50 to 180 and screenY 170, a player at
// (150, 160) is covered; one at (150, 175) is not, since 170 is not greater than 175.
bool CFieldObject::Covers(const AniRect& r, int32_t screenY, const CAniObject* player) {
    return player && screenY > player->m_screenY && player->m_screenX > r.left &&
           player->m_screenX < r.right && player->m_screenY > r.top && player->m_screenY < r.bottom;
}

bool CFieldObject::IsFarOff(int32_t reach, int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight) {
    constexpr int64_t kMargin = 64;
    // The reach is never taken as less than a whole screen, so frames somewhat larger than those
    // measured so far still count as near. On an 800 by 600 screen with reach 100, a point is far
    // off in x below -864 or above 1664, and in y below -664 or above 1264.
    const int64_t reachX = std::max<int64_t>(screenWidth, reach) + kMargin;
    const int64_t reachY = std::max<int64_t>(screenHeight, reach) + kMargin;
    return x < -reachX || x > screenWidth + reachX || y < -reachY || y > screenHeight + reachY;
}

bool CFieldObject::IsAnimationFarOff(int32_t screenWidth, int32_t screenHeight) const {
    // Before the first update the reach is unknown, so the object is not passed over and gets the
    // chance to measure itself.
    if (!m_quiet || !m_reachKnown || m_kind != ANI_KIND_ANIMATION) return false;
    return IsFarOff(m_reach, m_screenX, m_screenY, screenWidth, screenHeight);
}

void CFieldObject::NoteReach() {
    if (m_kind == ANI_KIND_ANIMATION && m_bounds.right > m_bounds.left && m_bounds.bottom > m_bounds.top) {
        // The reach is the greatest distance from the screen point to an edge of the bounds. With
        // the point at (400, 300) and bounds 350 to 480 by 220 to 310 the distances are 50, 80, 80
        // and 10, so it is 80.
        const int64_t reach =
            std::max({int64_t(m_screenX) - m_bounds.left, int64_t(m_bounds.right) - m_screenX,
                      int64_t(m_screenY) - m_bounds.top, int64_t(m_bounds.bottom) - m_screenY, int64_t(0)});
        // The reach only grows: a small frame after a large one must not shorten it, or the object
        // would be skipped while its large frame could still touch the screen.
        m_reach = int32_t(std::min<int64_t>(std::max<int64_t>(m_reach, reach), INT32_MAX));
    }
    // Set even when the bounds were empty. FreshPlayer also reads this flag as the sign that a
    // player has been stepped.
    m_reachKnown = 1;
}

bool CFieldObject::Update() {
    // A picture is drawn at full opacity whatever its fade bits say, so only
    // an animated object (or a drawable) is tested for covering the player:
    // the kind here is the animated object's own (1 a picture), not the
    // definition the object was made from (its kind id).
    if (m_kind != ANI_KIND_IMAGE) {
        const AniRect r = GetBounds(false, false);
        IMapCharacters* chars = GetMapCharacters();
        m_coveringPlayer = Covers(r, m_screenY, chars ? chars->GetPlayerAniObject() : nullptr) ? 1 : 0;
        SetFadeFlags(m_coveringPlayer, 255);
    }
    const bool updated = CAniObject::Update();
    // Measured after the base update, so that the bounds belong to the frame that is shown now.
    NoteReach();
    return updated;
}

// ---- The list ----

// Each list keeps an index of its objects by (definition, position), so that
// a block of many ground objects finds each in one look however many the
// field holds; the index keeps the list's order among objects of one key, so
// that the first match is the one a walk down the list would find.

size_t CFieldObjectList::KeyHash::operator()(const Key& k) const {
    // Coordinates go through uint32_t first; a negative x would otherwise be widened with set bits
    // and wipe out the definition in the upper half.
    uint64_t h = (uint64_t(k.definition) << 32) ^ uint32_t(k.x);
    h ^= uint64_t(uint32_t(k.y)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    // Folds the upper half into the lower one, so the mixing still counts where size_t has 32 bits
    // or a table uses only the low bits.
    return size_t(h ^ (h >> 32));
}

CFieldObject* CFieldObjectList::Shelf::First(const Key& key, uint64_t& lookedAt) const {
    const auto it = index.find(key);
    if (it == index.end()) return nullptr;
    // Only a hit is counted; a key that is not in the index adds nothing.
    ++lookedAt;
    return it->second.first;
}

bool CFieldObjectList::Shelf::PushBack(CFieldObject* object) {
    if (!list.PushBack(object)) return false;
    // The key is stored as it was at listing time, so Unlink finds the same index entry even if
    // the object's position or definition has changed since.
    object->m_listedDefinition = object->GetDefinition();
    object->m_listedX = object->m_fieldX;
    object->m_listedY = object->m_fieldY;
    // An index entry holds the first and last object of its key. A new key starts with this object
    // as both; for a known key the object is chained behind the former last, which keeps the order
    // of the list.
    auto [it, added] = index.try_emplace(
        Key{object->m_listedDefinition, object->m_listedX, object->m_listedY}, object, object);
    object->m_pSameNext = nullptr;
    object->m_pSamePrev = added ? nullptr : it->second.second;
    if (!added) {
        it->second.second->m_pSameNext = object;
        it->second.second = object;
    }
    return true;
}

void CFieldObjectList::Shelf::Unlink(CFieldObject* object) {
    const auto it = index.find(Key{object->m_listedDefinition, object->m_listedX, object->m_listedY});
    if (it != index.end()) {
        if (object->m_pSamePrev) object->m_pSamePrev->m_pSameNext = object->m_pSameNext;
        if (object->m_pSameNext) object->m_pSameNext->m_pSamePrev = object->m_pSamePrev;
        // With objects A, B and C under one key, taking out A makes B the first, and taking out C
        // makes B the last. When the only object goes, both ends become null and the entry is
        // erased.
        if (it->second.first == object) it->second.first = object->m_pSameNext;
        if (it->second.second == object) it->second.second = object->m_pSamePrev;
        if (!it->second.first) index.erase(it);
    }
    object->m_pSameNext = object->m_pSamePrev = nullptr;
    list.Unlink(object);
}

void CFieldObjectList::Shelf::DeleteAll() {
    // The index holds bare pointers into the list, so it is emptied before the objects are
    // deleted.
    index.clear();
    list.DeleteAll();
}

bool CFieldObjectList::Release() {
    m_active.DeleteAll();
    m_spare.DeleteAll();
    // Each record gives back its use of a player, so the players are deleted with their last
    // record; clearing the vectors alone would leave them behind.
    for (AnimationShelf& shelf : m_animationShelves) ReleaseShelf(shelf);
    for (AnimationShelf& shelf : m_parkedShelves) ReleaseShelf(shelf);
    m_animationShelves.clear();
    m_parkedShelves.clear();
    m_freshPlayers.clear();
    m_animationCount = m_parkedCount = 0;
    for (PictureShelf& shelf : m_pictureShelves) ReleaseUses(shelf);
    m_pictureShelves.clear();
    m_pictureCount = 0;
    return true;
}

// ---- Pictures ----

void CFieldObjectList::ReleaseUses(PictureShelf& shelf) {
    for (uint32_t id : shelf.imageIds) ReleaseImage(id);
    shelf.imageIds.clear();
}

size_t CFieldObjectList::SetBlockPictures(int32_t block, std::vector<FieldPicture> pictures) {
    // The new uses are taken before the old ones are given back, so that a
    // picture the block shows both before and after stays loaded.
    PictureShelf shelf{block, {}, {}};
    auto it = std::find_if(m_pictureShelves.begin(), m_pictureShelves.end(),
                           [&](const PictureShelf& s) { return s.block == block; });
    // The block's present pictures are about to be replaced, so they are subtracted wherever the
    // room is worked out.
    const int32_t had = it == m_pictureShelves.end() ? 0 : int32_t(it->pictures.size());
    std::erase_if(pictures, [](const FieldPicture& p) { return !p.m_pImage; });
    // Frees parked animations first and spares after them until the new pictures fit or nothing is
    // left to drop. Picture shelves are not touched, so the iterator found above stays valid.
    while (Held() - had + int64_t(pictures.size()) > FIELD_OBJECTS_MAX && DropOldestParked()) {
    }
    const int64_t room = std::max<int64_t>(0, FIELD_OBJECTS_MAX - (Held() - had));
    if (int64_t(pictures.size()) > room) {
        // If other things leave room for 30 and the block brings 50, the first 30 are kept; the
        // order of the list passed in decides which ones.
        pictures.resize(size_t(room));
        pictures.shrink_to_fit();
    }
    for (const FieldPicture& p : pictures) {
        const uint32_t id = p.m_pImage->GetId();
        // One use per distinct image and shelf is enough, however often the block shows it.
        // ReleaseUses gives back exactly the ids noted here.
        if (std::find(shelf.imageIds.begin(), shelf.imageIds.end(), id) != shelf.imageIds.end()) continue;
        if (g_pImageCache && g_pImageCache->AcquireEntry(id)) shelf.imageIds.push_back(id);
    }
    shelf.pictures = std::move(pictures);
    m_pictureCount += int32_t(shelf.pictures.size()) - had;
    if (it == m_pictureShelves.end()) {
        if (shelf.pictures.empty()) return 0;
        m_pictureShelves.push_back(std::move(shelf));
        return m_pictureShelves.back().pictures.size();
    }
    ReleaseUses(*it);
    const size_t kept = shelf.pictures.size();
    if (kept == 0)
        m_pictureShelves.erase(it);
    else
        *it = std::move(shelf);
    return kept;
}

void CFieldObjectList::DropBlockPictures(int32_t block) {
    // An empty list takes the shelf away, gives its image uses back and corrects the count, so
    // nothing else is needed.
    SetBlockPictures(block, {});
}

std::span<const FieldPicture> CFieldObjectList::BlockPictures(int32_t block) const {
    for (const PictureShelf& shelf : m_pictureShelves)
        if (shelf.block == block) return shelf.pictures;
    return {};
}

// Looks among the active objects first, then revives a matching spare. Null means that neither
// shelf has one and the caller has to supply a new object.
CFieldObject* CFieldObjectList::FindOrReuse(uint32_t definition, int32_t x, int32_t y) {
    const Key key{definition, x, y};
    if (CFieldObject* active = m_active.First(key, m_lookedAt)) return active;
    CFieldObject* spare = m_spare.First(key, m_lookedAt);
    if (spare) {
        // An object belongs to one shelf at a time, and its list and chain links are used by both,
        // so it must leave the spares before it joins the active ones.
        m_spare.Unlink(spare);
        m_active.PushBack(spare);
    }
    return spare;
}

// Needs at least one spare; both callers make sure of that. New spares join at the back, so the
// first has been there longest.
void CFieldObjectList::DeleteOldestSpare() {
    auto* oldest = static_cast<CFieldObject*>(m_spare.list.First());
    m_spare.Unlink(oldest);
    delete oldest;
}

// Frees a single thing per call and returns false when there is nothing left, which is what ends
// the loops that call it.
bool CFieldObjectList::DropOldestParked() {
    if (!m_parkedShelves.empty()) {
        // Shelves are parked in turn: the first is the longest parked, and
        // its first record the first deactivated.
        AnimationShelf& oldest = m_parkedShelves.front();
        ReleasePlayer(oldest.animations.front());
        oldest.animations.erase(oldest.animations.begin());
        --m_parkedCount;
        // An empty shelf must not stay, because the next call takes the front record of the first
        // shelf without a test.
        if (oldest.animations.empty()) m_parkedShelves.erase(m_parkedShelves.begin());
        return true;
    }
    if (SpareCount() == 0) return false;
    DeleteOldestSpare();
    return true;
}

bool CFieldObjectList::MakeRoom() {
    return Held() < FIELD_OBJECTS_MAX || DropOldestParked();
}

// ---- Quiet animations ----

CFieldObjectList::Key CFieldObjectList::KeyOf(const FieldAnimation& a) const {
    // A record does not store its definition; it is read from the player, so the key can be formed
    // only while the record still holds its use.
    return Key{Player(a)->GetDefinition(), a.m_fieldX, a.m_fieldY};
}

uint32_t CFieldObjectList::AddPlayer(CFieldObject* player) {
    ++m_playerCount;
    // Records name players by their place in the vector, so the places must not move: a freed
    // place is filled again before the vector grows.
    if (!m_freePlayers.empty()) {
        const uint32_t place = m_freePlayers.back();
        m_freePlayers.pop_back();
        m_players[place] = player;
        return place;
    }
    m_players.push_back(player);
    return uint32_t(m_players.size() - 1);
}

uint32_t CFieldObjectList::FreshPlayer(uint32_t definition, const MakePlayer& make) {
    // One made at this moment and not stepped since shows what a new one would.
    const auto fresh = m_freshPlayers.find(definition);
    // The remembered place may since have been freed or given to another player, so the range, the
    // pointer and the definition are all checked before it is trusted. A player already stepped,
    // or started at another time, would show a different frame.
    if (fresh != m_freshPlayers.end() && fresh->second < m_players.size())
        if (const CFieldObject* p = m_players[fresh->second]; p && p->GetDefinition() == definition &&
                                                              !p->m_reachKnown &&
                                                              p->m_startTime == plat::timeGetTime())
            return fresh->second;
    CFieldObject* player = make ? make(definition) : nullptr;
    if (!player) return kNoPlayer;
    const uint32_t place = AddPlayer(player);
    m_freshPlayers[definition] = place;
    return place;
}

void CFieldObjectList::ReleasePlayer(const FieldAnimation& a) {
    if (a.m_player >= m_players.size()) return;
    CFieldObject*& player = m_players[a.m_player];
    // The player goes only with its last user. Its place is set to null and offered for reuse,
    // while the places of the other players stay as they are.
    if (!player || --player->m_uses > 0) return;
    delete player;
    player = nullptr;
    --m_playerCount;
    m_freePlayers.push_back(a.m_player);
    // With no player left no record refers to a place any more, so both vectors can start again
    // from zero.
    if (m_playerCount == 0) {
        m_players.clear();
        m_freePlayers.clear();
    }
}

void CFieldObjectList::ReleaseShelf(AnimationShelf& shelf) {
    for (const FieldAnimation& a : shelf.animations) ReleasePlayer(a);
    shelf.animations.clear();
}

// Replaces a block's animations while keeping the state of those that stay: a record with the same
// definition and position is carried over with its player and fade. Only places that are new to
// the block need a player. Returns how many records the block ends up with.
size_t CFieldObjectList::SetBlockAnimations(int32_t block, std::span<const FieldAnimationPlace> places,
                                            const MakePlayer& make) {
    const auto ofBlock = [&](const AnimationShelf& s) { return s.block == block; };
    // What the block shows and had parked is taken out of the counts; what of
    // it the block places again goes back in, the rest is freed.
    std::vector<FieldAnimation> had;
    auto standing = std::find_if(m_animationShelves.begin(), m_animationShelves.end(), ofBlock);
    if (standing != m_animationShelves.end()) {
        m_animationCount -= int32_t(standing->animations.size());
        had = std::move(standing->animations);
        standing->animations.clear();
    }
    auto parked = std::find_if(m_parkedShelves.begin(), m_parkedShelves.end(), ofBlock);
    if (parked != m_parkedShelves.end()) {
        m_parkedCount -= int32_t(parked->animations.size());
        had.insert(had.end(), parked->animations.begin(), parked->animations.end());
        m_parkedShelves.erase(parked);
    }
    std::unordered_map<Key, size_t, KeyHash> hadAt;
    hadAt.reserve(had.size());
    // If a key occurs twice the first record wins, and standing records come before parked ones.
    // The second is never marked as taken and is released at the end.
    for (size_t i = 0; i < had.size(); ++i) hadAt.try_emplace(KeyOf(had[i]), i);
    std::vector<uint8_t> taken(had.size(), 0);

    std::vector<FieldAnimation> kept;
    kept.reserve(std::min<size_t>(places.size(), FIELD_OBJECTS_MAX));
    std::unordered_set<Key, KeyHash> placed;
    placed.reserve(std::min<size_t>(places.size(), FIELD_OBJECTS_MAX));
    // The players of this block's new records, by definition.
    std::unordered_map<uint32_t, uint32_t> made;
    for (const FieldAnimationPlace& place : places) {
        const Key key{place.m_definition, place.m_fieldX, place.m_fieldY};
        if (placed.contains(key)) continue;
        while (Held() + int64_t(kept.size()) >= FIELD_OBJECTS_MAX && DropOldestParked()) {
        }
        // When the field is full and nothing can be dropped, the remaining places are left out,
        // even those the block had before.
        if (Held() + int64_t(kept.size()) >= FIELD_OBJECTS_MAX) break;
        placed.insert(key);
        if (const auto it = hadAt.find(key); it != hadAt.end()) {
            kept.push_back(had[it->second]);
            taken[it->second] = 1;
            continue;
        }
        auto [it, added] = made.try_emplace(place.m_definition, kNoPlayer);
        // Asked once per definition in this call. A failure is remembered as kNoPlayer, so further
        // places of the same definition are skipped without trying again.
        if (added) it->second = FreshPlayer(place.m_definition, make);
        if (it->second == kNoPlayer) continue;
        // The use is counted at once, because dropping a parked record in a later round could
        // otherwise free a player that a kept record refers to.
        ++m_players[it->second]->m_uses;
        kept.push_back({place.m_fieldX, place.m_fieldY, it->second});
    }
    // Done after the new records have taken their uses, so a player shared by old and new records
    // never falls to zero in between.
    for (size_t i = 0; i < had.size(); ++i)
        if (!taken[i]) ReleasePlayer(had[i]);
    kept.shrink_to_fit();
    const size_t count = kept.size();
    m_animationCount += int32_t(count);
    // The standing shelf keeps its place among the blocks.
    standing = std::find_if(m_animationShelves.begin(), m_animationShelves.end(), ofBlock);
    if (standing != m_animationShelves.end()) {
        if (kept.empty())
            m_animationShelves.erase(standing);
        else
            standing->animations = std::move(kept);
    } else if (!kept.empty()) {
        m_animationShelves.push_back({block, std::move(kept)});
    }
    return count;
}

void CFieldObjectList::ParkBlockAnimations(int32_t block) {
    auto it = std::find_if(m_animationShelves.begin(), m_animationShelves.end(),
                           [&](const AnimationShelf& s) { return s.block == block; });
    if (it == m_animationShelves.end()) return;
    const int32_t count = int32_t(it->animations.size());
    // The records only change from one count to the other, and their players keep their uses, so
    // the block can come back without new players.
    m_animationCount -= count;
    m_parkedCount += count;
    m_parkedShelves.push_back(std::move(*it));
    m_animationShelves.erase(it);
    // Past the most parked, the longest parked go, a shelf at a time while
    // it goes whole.
    while (m_parkedCount > FIELD_SPARES_MAX) {
        AnimationShelf& oldest = m_parkedShelves.front();
        const size_t excess = size_t(m_parkedCount - FIELD_SPARES_MAX);
        // With 5 too many, an oldest shelf of 3 goes whole and leaves 2 too many; if the next
        // shelf holds 10, its first 2 records go and the loop ends. The shelf parked just now can
        // be cut as well if it is the only one left.
        if (oldest.animations.size() <= excess) {
            m_parkedCount -= int32_t(oldest.animations.size());
            ReleaseShelf(oldest);
            m_parkedShelves.erase(m_parkedShelves.begin());
            continue;
        }
        for (size_t i = 0; i < excess; ++i) ReleasePlayer(oldest.animations[i]);
        oldest.animations.erase(oldest.animations.begin(), oldest.animations.begin() + ptrdiff_t(excess));
        m_parkedCount -= int32_t(excess);
    }
}

std::span<const FieldAnimation> CFieldObjectList::BlockAnimations(int32_t block) const {
    for (const AnimationShelf& shelf : m_animationShelves)
        if (shelf.block == block) return shelf.animations;
    return {};
}

// Works in passes because many records share one player: mark the players needed, measure their
// current frames, fade each record by itself, then step each marked player once. Stepping inside
// the loop over the records would run a shared animation faster the more often it is placed.
void CFieldObjectList::UpdateAnimations(const CIsoView* view, int32_t screenWidth, int32_t screenHeight) {
    if (m_animationShelves.empty()) return;
    const auto screenOf = [&](const FieldAnimation& a) {
        return view ? view->MapToScreen(a.m_fieldX, a.m_fieldY) : IsoPoint{};
    };
    // A record is updated unless its player knows its frames' reach and the
    // record stands beyond it; a player is stepped when one of its records is.
    const auto inSight = [&](const FieldAnimation& a, IsoPoint at) {
        const CFieldObject& p = *Player(a);
        return !p.m_reachKnown || !CFieldObject::IsFarOff(p.m_reach, at.x, at.y, screenWidth, screenHeight);
    };
    for (CFieldObject* player : m_players)
        if (player) player->m_wanted = 0;
    for (const AnimationShelf& shelf : m_animationShelves)
        for (const FieldAnimation& a : shelf.animations)
            if (!Player(a)->m_wanted && inSight(a, screenOf(a))) Player(a)->m_wanted = 1;
    // The frame shown until now, against the screen point, for the records'
    // covering test.
    IMapCharacters* chars = GetMapCharacters();
    const CAniObject* me = chars ? chars->GetPlayerAniObject() : nullptr;
    std::vector<AniRect>& before = m_playerBounds;
    before.assign(m_players.size(), AniRect());
    for (size_t i = 0; me && i < m_players.size(); ++i)
        if (CFieldObject* p = m_players[i]; p && p->m_wanted) {
            // Measured with the player at the origin, so the bounds are offsets that each record
            // can shift to its own place.
            p->m_screenX = p->m_screenY = p->m_screenZ = 0;
            before[i] = p->GetBounds(false, false);
        }
    for (AnimationShelf& shelf : m_animationShelves)
        for (FieldAnimation& a : shelf.animations) {
            const IsoPoint at = screenOf(a);
            if (!inSight(a, at)) continue;
            AniRect r = before[a.m_player];
            // Offsets of -20, -80, 30 and 5 for a record at (400, 300) become 380, 220, 430 and
            // 305. An empty rectangle is left as it is.
            if (!IsEmptyAniRect(r)) r = {r.left + at.x, r.top + at.y, r.right + at.x, r.bottom + at.y};
            a.m_coveringPlayer = CFieldObject::Covers(r, at.y, me) ? 1 : 0;
            // The fade belongs to the record and not to the shared player, so one copy in front of
            // the player character can turn transparent while the others stay solid.
            CAniObject::StepFade(a.m_alpha, a.m_coveringPlayer);
        }
    for (CFieldObject* player : m_players)
        if (player && player->m_wanted) {
            player->m_screenX = player->m_screenY = player->m_screenZ = 0;
            // The base class's Update is called on purpose: CFieldObject's own would test the
            // player at the origin for covering and fade it for all its records.
            player->CAniObject::Update();
            player->NoteReach();
        }
}

// Takes the object over in every case: when there is no room it is deleted here, so the caller
// must not use it after a false result.
bool CFieldObjectList::AddActive(CFieldObject* object) {
    if (!object) return false;
    if (!MakeRoom()) {
        delete object;
        return false;
    }
    m_active.PushBack(object);
    return true;
}

bool CFieldObjectList::Deactivate(uint32_t definition, int32_t x, int32_t y) {
    CFieldObject* object = m_active.First({definition, x, y}, m_lookedAt);
    if (!object) return false;
    m_active.Unlink(object);
    m_spare.PushBack(object);
    // One object was added, so dropping one is enough to come back to the limit.
    if (SpareCount() > FIELD_SPARES_MAX) DeleteOldestSpare();
    return true;
}

void CFieldObjectList::UpdateAll() {
    // The players are about to be stepped and no longer show what a new one would.
    m_freshPlayers.clear();
    const CIsoView* view = g_pMap ? &g_pMap->View() : GetFieldView();
    const CDisplaySettings& screen = GetDisplaySettings();
    for (CListNode* node = m_active.list.First(); node != m_active.list.End(); node = node->Next()) {
        auto* object = static_cast<CFieldObject*>(node);
        const IsoPoint p = view ? view->MapToScreen(object->m_fieldX, object->m_fieldY) : IsoPoint{};
        // The screen position is set even for objects that are then skipped, because the test
        // below and the one in QueueAll read it.
        object->m_screenX = p.x;
        object->m_screenY = p.y;
        object->m_screenZ = 0;
        if (!object->IsOutOfSight(screen.screenWidth, screen.screenHeight)) object->Update();
    }
    UpdateAnimations(view, screen.screenWidth, screen.screenHeight);
}

void CFieldObjectList::QueueAll() {
    if (!g_pRenderQueue) return;
    const CDisplaySettings& screen = GetDisplaySettings();
    for (CListNode* node = m_active.list.First(); node != m_active.list.End(); node = node->Next()) {
        auto* object = static_cast<CFieldObject*>(node);
        // Works with the screen positions left by the last UpdateAll, whereas the records below
        // compute theirs anew from the view.
        if (!object->m_hidden && !object->IsOutOfSight(screen.screenWidth, screen.screenHeight))
            g_pRenderQueue->AddObject(object);
    }
    const CIsoView* view = g_pMap ? &g_pMap->View() : GetFieldView();
    for (const AnimationShelf& shelf : m_animationShelves)
        for (const FieldAnimation& a : shelf.animations) {
            const IsoPoint at = view ? view->MapToScreen(a.m_fieldX, a.m_fieldY) : IsoPoint{};
            CFieldObject* p = Player(a);
            if (p->m_hidden ||
                (p->m_reachKnown &&
                 CFieldObject::IsFarOff(p->m_reach, at.x, at.y, screen.screenWidth, screen.screenHeight)))
                continue;
            // One player is queued once per record, each time with that record's own place,
            // opacity and covering flag; the player's own position is not used for this.
            g_pRenderQueue->AddObjectAt(p, at.x, at.y, a.m_alpha, a.m_coveringPlayer);
        }
    for (const PictureShelf& shelf : m_pictureShelves)
        for (const FieldPicture& p : shelf.pictures) {
            const IsoPoint at = view ? view->MapToScreen(p.m_fieldX, p.m_fieldY) : IsoPoint{};
            if (!::IsPictureOutOfSight(*p.m_pImage, at.x, at.y, screen.screenWidth, screen.screenHeight))
                g_pRenderQueue->AddPicture(p.m_pImage, FIELD_PICTURE_LAYER, at.x, at.y);
        }
}

CFieldObject* CreateFieldObject(uint32_t definition, int32_t x, int32_t y) {
    CMapData* data = g_pMap ? g_pMap->GetMapData() : nullptr;
    return data ? data->CreateFieldObject(definition, x, y) : nullptr;
}

// ---- Recipe entries ----

bool CRecipeEntry::Create() {
    // No table row is chosen yet; every getter below reads from this row.
    m_row = -1;
    return CDrawObject::Create();
}

namespace {
int32_t RecipeCell(int column, int32_t row) {
    // Without the recipe table every cell reads as 0, so callers get a number in any case and
    // cannot tell a missing table from a stored 0.
    return g_pCookRecipeMgr ? g_pCookRecipeMgr->GetCellInt(column, row) : 0;
}
CItemObject* ItemTemplate(uint32_t itemId) {
    // Null comes back when either table is absent, so callers of the item getters have to expect
    // it.
    return g_pCookRecipeMgr && g_pItemTableMgr ? g_pItemTableMgr->FindTemplateById(itemId) : nullptr;
}
}  // namespace

uint32_t CRecipeEntry::GetResultItemId() {
    return uint32_t(RecipeCell(38, m_row));
}
CItemObject* CRecipeEntry::GetResultItem() {
    return ItemTemplate(GetResultItemId());
}
int32_t CRecipeEntry::GetColumn36() {
    return RecipeCell(36, m_row);
}
int32_t CRecipeEntry::GetColumn37() {
    return RecipeCell(37, m_row);
}
int32_t CRecipeEntry::GetColumn2() {
    return RecipeCell(2, m_row);
}
CItemObject* CRecipeEntry::GetColumn2Item() {
    return ItemTemplate(uint32_t(GetColumn2()));
}
int32_t CRecipeEntry::GetColumn3() {
    return RecipeCell(3, m_row);
}
