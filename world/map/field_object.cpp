#include "world/map/field_object.h"

#include <algorithm>

#include "anim/ani_node.h"
#include "anim/obj_ani.h"
#include "anim/render_queue.h"
#include "core/config.h"
#include "data/cooking_recipe_mgr.h"
#include "data/item_table_mgr.h"
#include "graphics/display_settings.h"
#include "graphics/image_mgr.h"
#include "graphics/image_resource.h"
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
    if (m_holdsImage) {
        ReleaseImage(m_imageId);
        m_holdsImage = 0;
        m_imageId = 0;
    }
    return CAniObject::Release();
}

void CFieldObject::HoldImage(uint32_t imageId) {
    if (!g_pImageCache || !g_pImageCache->AcquireEntry(imageId)) return;
    m_holdsImage = 1;
    m_imageId = imageId;
}

bool CFieldObject::Draw() {
    // The hiding switch leaves the field's own objects alone.
    const uint8_t hide = g_options.GetByte(ANI_OPT_HIDE_HIDEABLE);
    g_options.SetByte(ANI_OPT_HIDE_HIDEABLE, 0);
    CAniObject::Draw();
    g_options.SetByte(ANI_OPT_HIDE_HIDEABLE, hide);
    return true;
}

bool IsPictureOutOfSight(CImageFileResource& image, int32_t x, int32_t y, int32_t screenWidth,
                         int32_t screenHeight) {
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    if (width <= 0 || height <= 0) return false;
    // In 64 bits: a far position and a hostile origin must not wrap round
    // into the screen.
    const int64_t left = int64_t(x) + image.m_originX, top = int64_t(y) + image.m_originY;
    // Drawn as it is or mirrored, the picture lies within its size on either
    // side of its corner; the margin is for what moves it before it is drawn.
    constexpr int64_t kMargin = 64;
    return left + width < -kMargin || left - width > screenWidth + kMargin || top + height < -kMargin ||
           top - height > screenHeight + kMargin;
}

bool CFieldObject::IsPictureOutOfSight(int32_t screenWidth, int32_t screenHeight) const {
    if (m_kind != ANI_KIND_IMAGE || !m_pImage || m_fadeBits || m_alpha != 255) return false;
    return ::IsPictureOutOfSight(*m_pImage, m_screenX + m_imageOffsetX, m_screenY + m_imageOffsetY,
                                 screenWidth, screenHeight);
}

void CFieldObject::NoteQuiet() {
    m_quiet = 0;
    const CObjAni* ani = m_kind == ANI_KIND_ANIMATION ? GetAni() : nullptr;
    if (!ani || Entries().size() != 1) return;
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
                            return;
                    }
                }
    m_quiet = 1;
}

bool CFieldObject::IsAnimationFarOff(int32_t screenWidth, int32_t screenHeight) const {
    if (!m_quiet || !m_reachKnown || m_kind != ANI_KIND_ANIMATION) return false;
    constexpr int64_t kMargin = 64;
    const int64_t reachX = std::max<int64_t>(screenWidth, m_reach) + kMargin;
    const int64_t reachY = std::max<int64_t>(screenHeight, m_reach) + kMargin;
    const int64_t x = m_screenX, y = m_screenY;
    return x < -reachX || x > screenWidth + reachX || y < -reachY || y > screenHeight + reachY;
}

bool CFieldObject::Update() {
    // A picture is drawn at full opacity whatever its fade bits say, so only
    // an animated object (or a drawable) is tested for covering the player:
    // the kind here is the animated object's own (1 a picture), not the
    // definition the object was made from (its kind id).
    if (m_kind != ANI_KIND_IMAGE) {
        const AniRect r = GetBounds(false, false);
        IMapCharacters* chars = GetMapCharacters();
        const CAniObject* player = chars ? chars->GetPlayerAniObject() : nullptr;
        m_coveringPlayer = player && m_screenY > player->m_screenY && player->m_screenX > r.left &&
                                   player->m_screenX < r.right && player->m_screenY > r.top &&
                                   player->m_screenY < r.bottom
                               ? 1
                               : 0;
        SetFadeFlags(m_coveringPlayer, 255);
    }
    const bool updated = CAniObject::Update();
    // How far the frame just shown reaches from the screen point.
    if (m_kind == ANI_KIND_ANIMATION && m_bounds.right > m_bounds.left && m_bounds.bottom > m_bounds.top) {
        const int64_t reach =
            std::max({int64_t(m_screenX) - m_bounds.left, int64_t(m_bounds.right) - m_screenX,
                      int64_t(m_screenY) - m_bounds.top, int64_t(m_bounds.bottom) - m_screenY, int64_t(0)});
        m_reach = int32_t(std::min<int64_t>(std::max<int64_t>(m_reach, reach), INT32_MAX));
    }
    m_reachKnown = 1;
    return updated;
}

// ---- The list ----

// Each list keeps an index of its objects by (definition, position), so that
// a block of many ground objects finds each in one look however many the
// field holds; the index keeps the list's order among objects of one key, so
// that the first match is the one a walk down the list would find.

size_t CFieldObjectList::KeyHash::operator()(const Key& k) const {
    uint64_t h = (uint64_t(k.definition) << 32) ^ uint32_t(k.x);
    h ^= uint64_t(uint32_t(k.y)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 32));
}

CFieldObject* CFieldObjectList::Shelf::First(const Key& key, uint64_t& lookedAt) const {
    const auto it = index.find(key);
    if (it == index.end()) return nullptr;
    ++lookedAt;
    return it->second.first;
}

bool CFieldObjectList::Shelf::PushBack(CFieldObject* object) {
    if (!list.PushBack(object)) return false;
    object->m_listedDefinition = object->GetDefinition();
    object->m_listedX = object->m_fieldX;
    object->m_listedY = object->m_fieldY;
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
        if (it->second.first == object) it->second.first = object->m_pSameNext;
        if (it->second.second == object) it->second.second = object->m_pSamePrev;
        if (!it->second.first) index.erase(it);
    }
    object->m_pSameNext = object->m_pSamePrev = nullptr;
    list.Unlink(object);
}

void CFieldObjectList::Shelf::DeleteAll() {
    index.clear();
    list.DeleteAll();
}

bool CFieldObjectList::Release() {
    m_active.DeleteAll();
    m_spare.DeleteAll();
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
    const int32_t had = it == m_pictureShelves.end() ? 0 : int32_t(it->pictures.size());
    std::erase_if(pictures, [](const FieldPicture& p) { return !p.m_pImage; });
    while (Held() - had + int64_t(pictures.size()) > FIELD_OBJECTS_MAX && SpareCount() > 0)
        DeleteOldestSpare();
    const int64_t room = std::max<int64_t>(0, FIELD_OBJECTS_MAX - (Held() - had));
    if (int64_t(pictures.size()) > room) {
        pictures.resize(size_t(room));
        pictures.shrink_to_fit();
    }
    for (const FieldPicture& p : pictures) {
        const uint32_t id = p.m_pImage->GetId();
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
    SetBlockPictures(block, {});
}

std::span<const FieldPicture> CFieldObjectList::BlockPictures(int32_t block) const {
    for (const PictureShelf& shelf : m_pictureShelves)
        if (shelf.block == block) return shelf.pictures;
    return {};
}

CFieldObject* CFieldObjectList::FindOrReuse(uint32_t definition, int32_t x, int32_t y) {
    const Key key{definition, x, y};
    if (CFieldObject* active = m_active.First(key, m_lookedAt)) return active;
    CFieldObject* spare = m_spare.First(key, m_lookedAt);
    if (spare) {
        m_spare.Unlink(spare);
        m_active.PushBack(spare);
    }
    return spare;
}

void CFieldObjectList::DeleteOldestSpare() {
    auto* oldest = static_cast<CFieldObject*>(m_spare.list.First());
    m_spare.Unlink(oldest);
    delete oldest;
}

bool CFieldObjectList::MakeRoom() {
    if (Held() < FIELD_OBJECTS_MAX) return true;
    if (SpareCount() == 0) return false;
    DeleteOldestSpare();
    return true;
}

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
    if (SpareCount() > FIELD_SPARES_MAX) DeleteOldestSpare();
    return true;
}

void CFieldObjectList::UpdateAll() {
    const CIsoView* view = g_pMap ? &g_pMap->View() : GetFieldView();
    const CDisplaySettings& screen = GetDisplaySettings();
    for (CListNode* node = m_active.list.First(); node != m_active.list.End(); node = node->Next()) {
        auto* object = static_cast<CFieldObject*>(node);
        const IsoPoint p = view ? view->MapToScreen(object->m_fieldX, object->m_fieldY) : IsoPoint{};
        object->m_screenX = p.x;
        object->m_screenY = p.y;
        object->m_screenZ = 0;
        if (!object->IsOutOfSight(screen.screenWidth, screen.screenHeight)) object->Update();
    }
}

void CFieldObjectList::QueueAll() {
    if (!g_pRenderQueue) return;
    const CDisplaySettings& screen = GetDisplaySettings();
    for (CListNode* node = m_active.list.First(); node != m_active.list.End(); node = node->Next()) {
        auto* object = static_cast<CFieldObject*>(node);
        if (!object->m_hidden && !object->IsOutOfSight(screen.screenWidth, screen.screenHeight))
            g_pRenderQueue->AddObject(object);
    }
    const CIsoView* view = g_pMap ? &g_pMap->View() : GetFieldView();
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
    m_row = -1;
    return CDrawObject::Create();
}

namespace {
int32_t RecipeCell(int column, int32_t row) {
    return g_pCookRecipeMgr ? g_pCookRecipeMgr->GetCellInt(column, row) : 0;
}
CItemObject* ItemTemplate(uint32_t itemId) {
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
