/*
 * Streams the blocks of a map around a moving focus and holds the object definitions their records
 * bring. Update glides the focus, places the camera, drops far blocks and requests near ones; a
 * block's head is read first, and its body only once its picture is near the screen. Reading a
 * body fills the cells, takes counted uses of definitions and hands ground objects to the ground
 * layer, and unloading undoes this. A record that fails leaves an empty block that counts as
 * loaded. Init must come before blocks are used, since their indices depend on the map size. The
 * path data at the end is read separately, as a whole.
 */
#include "world/map/map_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "anim/ani_object.h"
#include "core/byte_source.h"
#include "core/util.h"
#include "data/data_boxes.h"
#include "data/data_file_read.h"
#include "data/file_resource.h"
#include "data/text_tables.h"
#include "graphics/image_mgr.h"
#include "graphics/image_resource.h"
#include "graphics/pixel_ops.h"
#include "graphics/span_image_format.h"
#include "platform/clock.h"
#include "world/map/map.h"
#include "world/map/map_backdrop.h"

namespace {

// Farther than this the focus jumps to its target instead of gliding.
constexpr float kFocusJump = 500.0f;
// The share of the remaining distance covered by one update: from 80 units away the focus moves
// 10, then 8.75, slowing as it nears.
constexpr float kFocusStep = 0.125f;
// Blocks whose picture lies this far outside the screen are not read.
constexpr int32_t kScreenMargin = 96;

// Places an object on the field through the map's own view.
void PlaceOnField(CAniObject& object, const CIsoView& view, int32_t x, int32_t y, int32_t z) {
    const IsoPoint p = view.MapToScreen(x, y);
    object.m_screenX = p.x;
    object.m_screenY = p.y;
    object.m_screenZ = z;
    object.m_mapX = x;
    object.m_mapY = y;
    object.m_mapZ = z;
}

}  // namespace

// ---- The record reader ----

MapRecordReader::MapRecordReader(CFileResource& file)
    : m_file(file), m_data(file.GetData()), m_size(file.GetData() ? file.GetDataSize() : 0) {}

// The end itself is a valid position, from which further reads fail. The position never passes
// m_size, and the subtraction in PeekU16 relies on that.
bool MapRecordReader::Seek(uint32_t offset) {
    if (offset > m_size) return false;
    m_pos = offset;
    return true;
}

bool MapRecordReader::U8(uint8_t& v) {
    if (Left() < 1) return false;
    v = m_data[m_pos++];
    return true;
}

bool MapRecordReader::U16(uint16_t& v) {
    if (!PeekU16(v)) return false;
    m_pos += 2;
    return true;
}

bool MapRecordReader::PeekU16(uint16_t& v) const {
    if (m_size - m_pos < 2) return false;
    v = uint16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    return true;
}

bool MapRecordReader::U32(uint32_t& v) {
    if (Left() < 4) return false;
    const uint8_t* p = m_data + m_pos;
    // The bytes are little-endian and widened before shifting, since a high byte shifted by 24
    // could overflow a signed int.
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    m_pos += 4;
    return true;
}

bool MapRecordReader::I32(int32_t& v) {
    uint32_t u = 0;
    if (!U32(u)) return false;
    v = int32_t(u);
    return true;
}

bool MapRecordReader::Skip(uint32_t count) {
    // Comparing with what is left avoids a sum of position and count that could wrap around.
    if (count > Left()) return false;
    m_pos += count;
    return true;
}

// Decodes the picture at the current position just to learn how many bytes it takes, without
// moving the reader. Zero means that it could not be read.
uint32_t MapRecordReader::MeasurePicture(bool palettised) const {
    CMemorySource src(m_data + m_pos, Left());
    SpanPicture picture;
    const int kind = palettised ? PIXEL_KIND_INDEXED : PIXEL_KIND_565;
    if (!ReadSpanPicture(src, kind, 128, PIXEL_KIND_565, picture)) return 0;
    return picture.bytesRead;
}

// ---- Object definitions ----

void CMapObjectDefs::Init(int32_t count) {
    Free();
    m_count = std::max(count, 0);
}

void CMapObjectDefs::Free() {
    // Freeing a variant may free its base as well, but neither step adds or erases entries, so the
    // loop stays valid. A base met again later is no longer marked loaded and is not subtracted
    // twice.
    for (auto& [index, entry] : m_defs) FreeDefinition(index);
    m_defs.clear();
    m_count = 0;
    m_loadedCount = 0;
    m_totalSize = 0;
}

CMapObjectDefs::Entry* CMapObjectDefs::Find(int32_t index) {
    auto it = m_defs.find(index);
    return it == m_defs.end() ? nullptr : &it->second;
}

const CMapObjectDefs::Entry* CMapObjectDefs::Find(int32_t index) const {
    auto it = m_defs.find(index);
    return it == m_defs.end() ? nullptr : &it->second;
}

MapObjectDef* CMapObjectDefs::Get(int32_t index) {
    if (index < 0 || index >= m_count) return nullptr;
    // Any index in range gets an entry on first lookup; the const version below makes none and
    // returns a shared empty definition instead.
    Entry& entry = m_defs[index];
    entry.def.m_index = index;
    return &entry.def;
}

const MapObjectDef* CMapObjectDefs::Get(int32_t index) const {
    if (index < 0 || index >= m_count) return nullptr;
    static const MapObjectDef kUnnamed;
    const Entry* entry = Find(index);
    return entry ? &entry->def : &kUnnamed;
}

int32_t CMapObjectDefs::GetUseCount(int32_t index) const {
    const Entry* entry = Find(index);
    return entry ? entry->uses : 0;
}

CImageFileResource* CMapObjectDefs::GetPicture(int32_t index) const {
    const MapObjectDef* d = Get(index);
    if (!d || !d->m_loaded) return nullptr;
    if (IsMapImageKind(d->m_kind)) return d->m_pImage;
    if (IsMapVariantKind(d->m_kind)) {
        // A variant has no picture of its own and borrows that of its base. Only one step is
        // followed: a base that is not an image itself gives null.
        const MapObjectDef* base = Get(d->m_base);
        return base && base->m_loaded && IsMapImageKind(base->m_kind) ? base->m_pImage : nullptr;
    }
    return nullptr;
}

void CMapObjectDefs::AddUse(int32_t index) {
    if (index >= 0 && index < m_count && Get(index)) ++Find(index)->uses;
}

// Gives back one use. The last one unloads the definition, but its entry stays, so a later record
// can load it again under the same index.
void CMapObjectDefs::DropUse(int32_t index) {
    Entry* entry = Find(index);
    if (!entry) return;
    if (entry->uses > 0) --entry->uses;
    if (entry->uses == 0 && entry->def.m_loaded) FreeDefinition(index);
}

void CMapObjectDefs::FreeDefinition(int32_t index) {
    Entry* entry = Find(index);
    if (!entry) return;
    MapObjectDef* d = &entry->def;
    const bool wasLoaded = d->m_loaded != 0;
    // The base must be noted before the definition is reset below, or its use could not be given
    // back.
    const int32_t base = IsMapVariantKind(d->m_kind) ? d->m_base : -1;
    delete d->m_pAniObject;
    if (d->m_imageId) ReleaseImage(d->m_imageId);
    const int32_t keepIndex = d->m_index;
    const int32_t pair[2] = {d->m_eventPair[0], d->m_eventPair[1]};
    if (wasLoaded) {
        --m_loadedCount;
        m_totalSize -= int32_t(d->m_imageSize);
    }
    *d = MapObjectDef();
    // The index and the event pair outlive the unloading; everything else returns to its defaults.
    d->m_index = keepIndex;
    d->m_eventPair[0] = pair[0];
    d->m_eventPair[1] = pair[1];
    d->m_released = 1;
    // A variant held one use of its base.
    if (wasLoaded && base >= 0) DropUse(base);
}

// Adds the definition to the loaded count and total size, so it must be called only for one not
// yet loaded, as its callers check. It takes no use; that is AddUse's part.
void CMapObjectDefs::MarkLoaded(int32_t index, uint32_t size) {
    MapObjectDef* d = Get(index);
    if (!d) return;
    d->m_loaded = 1;
    d->m_released = 0;
    d->m_imageSize = size;
    d->m_loadTime = plat::timeGetTime();
    ++m_loadedCount;
    m_totalSize += int32_t(size);
}

// ---- The map data ----

CMapData::CMapData(CMap* map) : m_pMap(map), m_backdrop(std::make_unique<CMapBackdrop>(this)) {}

CMapData::~CMapData() {
    CMapData::Release();
}

bool CMapData::Create() {
    return true;
}

bool CMapData::Release() {
    // Field objects hold image uses of their own; the definitions give theirs back.
    m_groundLayer.Release();
    m_objectLayer.Release();
    m_areaMarkers.clear();
    m_serverObjects.clear();
    // The blocks go without giving back their uses one by one, because m_defs.Free below frees
    // every definition whatever its count.
    m_blocks.clear();
    m_damagedBlocks.clear();
    m_loadedList.clear();
    m_defs.Free();
    if (m_backdrop) m_backdrop->Release();
    return true;
}

void CMapData::Init(int32_t width, int32_t height, int32_t definitionCount) {
    m_width = width;
    m_height = height;
    // Rounded up, so that a partial block at the edge counts: 30 cells across make (30 + 12) / 13
    // = 3 blocks, the last 4 cells wide.
    m_blocksAcross = (width + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    m_blocksDown = (height + MAP_BLOCK_CELLS - 1) / MAP_BLOCK_CELLS;
    m_blocks.clear();
    m_damagedBlocks.clear();
    m_defs.Init(definitionCount);
}

// Makes the block on first request and returns null only outside the map. Blocks are numbered row
// by row: with 3 across, index 7 is column 1 of row 2 and starts at cell (13, 26).
MapBlock* CMapData::GetBlock(int32_t index) {
    if (index < 0 || int64_t(index) >= int64_t(m_blocksAcross) * m_blocksDown) return nullptr;
    std::unique_ptr<MapBlock>& block = m_blocks[index];
    if (!block) {
        block = std::make_unique<MapBlock>();
        block->m_index = index;
        block->m_firstCellX = (index % m_blocksAcross) * MAP_BLOCK_CELLS;
        block->m_firstCellY = (index / m_blocksAcross) * MAP_BLOCK_CELLS;
    }
    return block.get();
}

const MapBlock* CMapData::FindBlock(int32_t index) const {
    auto it = m_blocks.find(index);
    return it == m_blocks.end() ? nullptr : it->second.get();
}

void CMapData::SetFocus(float x, float y) {
    if (x == m_focusX && y == m_focusY) return;
    m_targetX = x;
    m_targetY = y;
    m_moveFocus = 1;
}

void CMapData::GetFocusBlock(int32_t* blockX, int32_t* blockY) const {
    int32_t bx = -1, by = -1;
    const int32_t cx = int32_t(m_focusX) / MAP_CELL_W, cy = int32_t(m_focusY) / MAP_CELL_H;
    // The sign is tested on the floats because conversion truncates toward zero, which would put a
    // focus of -5 into cell 0.
    if (m_focusX >= 0.0f && m_focusY >= 0.0f && cx < m_width && cy < m_height) {
        bx = int32_t(m_focusX) / MAP_BLOCK_W;
        by = int32_t(m_focusY) / MAP_BLOCK_H;
        if (bx >= m_blocksAcross || by >= m_blocksDown) bx = by = -1;
    }
    *blockX = bx;
    *blockY = by;
}

bool CMapData::Update() {
    // 1. Step the focus toward its target.
    const float dx = m_targetX - m_stepX, dy = m_targetY - m_stepY;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // The focus lands on its target at once when following is off, when the way is too long, or
    // when less than one unit is left; without the last case the glide would only creep closer.
    if (!g_cameraFollow || distance > kFocusJump || distance < 1.0f) {
        if (distance > kFocusJump && m_backdrop) m_backdrop->RestartFullRedraws();
        m_stepX = m_targetX;
        m_stepY = m_targetY;
        m_moveFocus = 0;
    } else {
        m_stepX += dx * kFocusStep;
        m_stepY += dy * kFocusStep;
    }
    // The base and the offsets are added to a copy, never to the stepped position, so a changing
    // offset moves the view without disturbing the glide.
    float fx = m_stepX + float(m_baseFocusX), fy = m_stepY + float(m_baseFocusY);
    for (const auto& offset : m_offsets) {
        fx += float(offset[0]);
        fy += float(offset[1]);
    }
    if (m_stepX != 0.0f || m_stepY != 0.0f) m_placed = 1;

    // 3. Nothing more unless the focus moved.
    if (fx != m_focusX || fy != m_focusY || m_focusCellX == INT32_MIN) {
        // The INT32_MIN test lets this run while no focus cell has been set, even if the focus
        // itself has not changed.
        m_prevFocusX = m_focusX;
        m_prevFocusY = m_focusY;
        m_focusX = fx;
        m_focusY = fy;
        m_refresh = 1;
        // The camera comes before the blocks, since whether a block is read depends on where it
        // falls on the screen.
        m_pMap->PlaceCamera(fx, fy);
        // 4. Blocks follow the focus from cell to cell.
        const int32_t cellX = int32_t(fx) / MAP_CELL_W, cellY = int32_t(fy) / MAP_CELL_H;
        // The window is counted in blocks but checked at every new cell, because a listed block
        // that was off screen is tried again by RequestBlock as the view approaches it.
        if (cellX != m_focusCellX || cellY != m_focusCellY) {
            m_focusCellX = cellX;
            m_focusCellY = cellY;
            int32_t bx = 0, by = 0;
            GetFocusBlock(&bx, &by);
            DropFarBlocks(bx, by);
            // The window is centred on the focus block: n = 5 and bx = 6 ask for columns 4 to 8,
            // less those outside the map.
            const int32_t n = m_pMap->GetLoadWindow();
            for (int32_t r = 0; r < n; ++r)
                for (int32_t c = 0; c < n; ++c) {
                    const int32_t x = bx - n / 2 + c, y = by - n / 2 + r;
                    if (x >= 0 && y >= 0 && x < m_blocksAcross && y < m_blocksDown)
                        RequestBlock(y * m_blocksAcross + x);
                }
        }
        // 5. The backdrop redraws from the new focus.
        if (m_backdrop) m_backdrop->SetFocus(fx, fy);
    }
    m_groundLayer.UpdateAll();
    m_objectLayer.Update();
    return true;
}

// Returns the cells from the given one to the end of its row within the block, so a caller can
// walk them after one lookup. In a block 13 wide, column 4 gives 9 cells. The span is empty
// outside the map and for blocks not loaded, and it must not be kept past an unload or a new read.
std::span<const MapCell> CMapData::GetLoadedCellRun(int32_t cellX, int32_t cellY) const {
    if (cellX < 0 || cellY < 0 || cellX >= m_width || cellY >= m_height) return {};
    auto it = m_blocks.find((cellY / MAP_BLOCK_CELLS) * m_blocksAcross + cellX / MAP_BLOCK_CELLS);
    const MapBlock* block = it == m_blocks.end() ? nullptr : it->second.get();
    if (!block || !block->m_loaded || block->m_unloading || block->m_cells.empty()) return {};
    const int32_t x = cellX - block->m_firstCellX, y = cellY - block->m_firstCellY;
    if (x >= block->m_width || y >= block->m_height) return {};
    const size_t at = size_t(y) * block->m_width + size_t(x);
    return {block->m_cells.data() + at, size_t(block->m_width - x)};
}

MapCell* CMapData::GetLoadedCell(int32_t cellX, int32_t cellY) {
    const std::span<const MapCell> run = GetLoadedCellRun(cellX, cellY);
    // The run is this object's own cells.
    return run.empty() ? nullptr : const_cast<MapCell*>(run.data());
}

MapCell* CMapData::GetCell(int32_t cellX, int32_t cellY) {
    return m_pMap->IsReady() ? GetLoadedCell(cellX, cellY) : nullptr;
}

// ---- Streaming ----

void CMapData::RequestBlock(int32_t index) {
    MapBlock* block = GetBlock(index);
    if (!block) return;
    // m_listed keeps an index from entering the list twice. A block already listed is only tried
    // again if its body has not been read.
    if (block->m_listed) {
        if (!block->m_loaded && !block->m_loading) LoadBlock(index);
        return;
    }
    block->m_listed = 1;
    m_loadedList.push_back(index);
    LoadBlock(index);
}

void CMapData::DropFarBlocks(int32_t blockX, int32_t blockY) {
    const int32_t half = m_pMap->GetLoadWindow() / 2;
    std::vector<int32_t> kept;
    for (int32_t index : m_loadedList) {
        MapBlock& b = *GetBlock(index);
        const int32_t x = b.m_firstCellX / MAP_BLOCK_CELLS, y = b.m_firstCellY / MAP_BLOCK_CELLS;
        if (x >= blockX - half && x <= blockX + half && y >= blockY - half && y <= blockY + half) {
            kept.push_back(index);
            continue;
        }
        // Unloading gives back definitions and field objects, so it must come before the block
        // loses its listing and can be erased by ForgetUnlistedBlocks.
        if (b.m_loaded && !b.m_loading) UnloadBlock(b);
        b.m_listed = 0;
        b.m_loadRequested = 0;
    }
    m_loadedList.swap(kept);
    ForgetUnlistedBlocks();
}

void CMapData::ForgetUnlistedBlocks() {
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        const MapBlock& b = *it->second;
        // Erased are unlisted blocks that are unread or damaged, such as those GetBlock made for a
        // mere lookup. A damaged one can go because m_damagedBlocks remembers its index.
        if (b.m_listed || (b.m_loaded && !b.m_damaged)) {
            ++it;
            continue;
        }
        it = m_blocks.erase(it);
    }
}

// Reads every block of the map, on screen or not, and lists it. Damaged blocks count as loaded, so
// the loop goes on past a record that fails.
void CMapData::LoadAllBlocks() {
    for (int32_t i = 0; int64_t(i) < int64_t(m_blocksAcross) * m_blocksDown; ++i) {
        MapBlock& b = *GetBlock(i);
        if (!b.m_listed) {
            b.m_listed = 1;
            m_loadedList.push_back(i);
        }
        if (b.m_loaded) continue;
        if (!b.m_headRead && !ReadBlockHead(i)) {
            DamageBlock(b);
            continue;
        }
        b.m_loading = 1;
        if (!ReadBlockBody(b)) DamageBlock(b);
    }
}

bool CMapData::IsBlockOnScreen(const MapBlock& block) const {
    const IsoPoint p = m_pMap->MapToScreen(block.m_firstCellX * MAP_CELL_W, block.m_firstCellY * MAP_CELL_H);
    // The picture's edges come from the file and may lie near the 32-bit limits, so the sums are
    // made in 64 bits. With the margin, a right edge at -95 still counts as on screen and one at
    // -96 does not.
    const int64_t left = int64_t(p.x) + block.m_picLeft, right = int64_t(p.x) + block.m_picRight;
    const int64_t top = int64_t(p.y) + block.m_picTop, bottom = int64_t(p.y) + block.m_picBottom;
    return right > -kScreenMargin && left < m_pMap->GetScreenWidth() + kScreenMargin &&
           bottom > -kScreenMargin && top < m_pMap->GetScreenHeight() + kScreenMargin;
}

// Tells whether nothing visible is still waiting: unread blocks off screen do not count. It may
// read heads, since the picture's edges are needed for that test, and marks a block damaged if its
// head fails.
bool CMapData::IsWindowLoaded() {
    int32_t bx = 0, by = 0;
    GetFocusBlock(&bx, &by);
    const int32_t n = m_pMap->GetLoadWindow();
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            const int32_t x = bx - n / 2 + c, y = by - n / 2 + r;
            if (x < 0 || y < 0 || x >= m_blocksAcross || y >= m_blocksDown) continue;
            const int32_t index = y * m_blocksAcross + x;
            MapBlock& b = *GetBlock(index);
            if (b.m_loaded) continue;
            if (!b.m_headRead && !ReadBlockHead(index)) {
                DamageBlock(b);
                continue;
            }
            if (IsBlockOnScreen(b)) return false;
        }
    return true;
}

void CMapData::LoadBlock(int32_t index) {
    MapBlock& block = *GetBlock(index);
    // The block may have been forgotten and made anew since its record failed, so the mark is
    // taken from the set of damaged indices.
    if (m_damagedBlocks.count(index)) block.m_damaged = 1;
    if (block.m_damaged) {
        // A record that did not read is not read again: the block stays empty.
        block.m_loaded = 1;
        return;
    }
    if (!ReadBlockHead(index)) {
        DamageBlock(block);
        return;
    }
    if (!IsBlockOnScreen(block)) {
        block.m_loadRequested = 1;  // read when it comes into view
        return;
    }
    block.m_loading = 1;
    if (!ReadBlockBody(block)) DamageBlock(block);
}

bool CMapData::ReadBlockHead(int32_t index) {
    MapBlock& block = *GetBlock(index);
    const std::vector<uint32_t>& offsets = m_pMap->BlockOffsets();
    if (size_t(index) >= offsets.size()) return false;
    MapRecordReader reader(m_pMap->MapFile());
    uint16_t w = 0, h = 0, pw = 0, ph = 0;
    int32_t px = 0, py = 0;
    if (!reader.Seek(offsets[size_t(index)]) || !reader.U16(w) || !reader.U16(h) || !reader.U16(pw) ||
        !reader.U16(ph) || !reader.I32(px) || !reader.I32(py))
        return false;
    // The size must be the block's own: 13, or what is left at the edges.
    const int32_t expectW = std::min(MAP_BLOCK_CELLS, m_width - block.m_firstCellX);
    // On a map 30 cells high, the blocks starting at row 26 must be min(13, 4) = 4 cells high.
    const int32_t expectH = std::min(MAP_BLOCK_CELLS, m_height - block.m_firstCellY);
    if (w != expectW || h != expectH) return false;
    // The picture's origin may lie anywhere, but its edges must still be numbers
    // we can hold: a hostile origin near the 32-bit limit is a damaged block.
    const int64_t right = int64_t(pw) - px, bottom = int64_t(ph) - py;
    // INT32_MIN is refused by itself because its negation, needed below, does not fit in 32 bits.
    if (px == INT32_MIN || py == INT32_MIN || right > INT32_MAX || bottom > INT32_MAX) return false;
    block.m_width = w;
    block.m_height = h;
    // The edges are relative to the screen position of the block's first cell: a picture 800 wide
    // with its origin at 300 reaches from -300 to 500.
    block.m_picLeft = -px;
    block.m_picTop = -py;
    block.m_picRight = int32_t(right);
    block.m_picBottom = int32_t(bottom);
    block.m_headRead = 1;
    return true;
}

bool CMapData::ReadBlockBody(MapBlock& block) {
    // What the block held before is let go only after the new contents are in,
    // so that a block read again keeps its definitions and field objects.
    const std::vector<MapGroundObject> oldGround = std::move(block.m_groundObjects);
    const std::vector<int32_t> oldPlaced = std::move(block.m_placed);
    block.m_groundObjects.clear();
    block.m_placed.clear();
    block.m_placedAt.clear();
    const bool read = ReadBlockRecord(block);
    // The ground objects the block holds now, by (definition, cell), so that
    // each old one is looked up once.
    const auto keyOf = [](const MapGroundObject& g) {
        // The definition fills the upper 32 bits and the cell the lower ones, 16 each: definition
        // 5 at cell (2, 3) gives 0x500020003.
        return uint64_t(g.m_definition) << 32 | uint32_t(g.m_cellX) << 16 | g.m_cellY;
    };
    std::unordered_set<uint64_t> now;
    std::vector<FieldPicture> pictures;
    std::vector<FieldAnimationPlace> quiet;
    if (read) {
        if (!oldGround.empty()) now.reserve(block.m_groundObjects.size());
        pictures.reserve(std::min<size_t>(block.m_groundObjects.size(), FIELD_OBJECTS_MAX));
        for (const MapGroundObject& g : block.m_groundObjects) {
            // A ground object goes one of three ways: pictures and quiet animations are gathered
            // and handed to the ground layer together, while the rest go to CreateFieldObject,
            // which makes nothing unless the definition is a loaded animation.
            const int32_t x = g.m_cellX * MAP_CELL_W, y = g.m_cellY * MAP_CELL_H;
            if (CImageFileResource* picture = GroundPicture(g.m_definition))
                pictures.push_back({picture, x, y});
            else if (IsQuietGroundAnimation(g.m_definition))
                quiet.push_back({g.m_definition, x, y});
            else
                CreateFieldObject(g.m_definition, x, y);
            if (!oldGround.empty()) now.insert(keyOf(g));
        }
    }
    // The animations take their room before the pictures, in the block's order.
    m_groundLayer.SetBlockAnimations(
        block.m_index, quiet, [&](uint32_t definition) { return MakeFieldAnimation(definition, 0, 0); });
    quiet = {};
    m_groundLayer.SetBlockPictures(block.m_index, std::move(pictures));
    for (const MapGroundObject& g : oldGround)
        if (!now.contains(keyOf(g)))
            m_groundLayer.Deactivate(g.m_definition, g.m_cellX * MAP_CELL_W, g.m_cellY * MAP_CELL_H);
    // The new record took its uses first, so a definition found in both goes from 1 to 2 and back
    // to 1 and is never unloaded in between.
    for (int32_t def : oldPlaced) m_defs.DropUse(def);
    // Uses taken before the record failed are listed in m_placed, and the caller gives them back
    // through DamageBlock.
    if (!read) return false;
    block.m_loaded = 1;
    block.m_loading = 0;
    block.m_loadRequested = 0;
    block.m_unloadRequested = 0;
    return true;
}

bool CMapData::ReadBlockRecord(MapBlock& block) {
    ++m_blockReads;
    MapRecordReader reader(m_pMap->MapFile());
    // The head must have been read before: that check also proved that the offset table reaches
    // this index.
    if (!reader.Seek(m_pMap->BlockOffsets()[size_t(block.m_index)] + MAP_BLOCK_HEADER_SIZE)) return false;
    uint16_t count = 0;
    // A ground object takes 2 + 2 + 4 = 8 bytes. Testing the count against what is left comes
    // before the resize, so a false count reserves nothing.
    if (!reader.U16(count) || uint32_t(count) * 8 > reader.Left()) return false;
    block.m_groundObjects.resize(count);
    for (MapGroundObject& g : block.m_groundObjects)
        if (!reader.U16(g.m_cellX) || !reader.U16(g.m_cellY) || !reader.U32(g.m_definition)) return false;

    // Eleven bytes is the least a placed object can take: its kind, a two-byte definition number
    // and two four-byte coordinates.
    if (!reader.U16(count) || uint32_t(count) * 11 > reader.Left()) return false;
    for (uint16_t i = 0; i < count; ++i) {
        int32_t def = -1, x = 0, y = 0;
        if (!ReadPlacedObject(reader, &def, &x, &y)) return false;
        // The same condition under which ReadPlacedObject took a use, so m_placed holds one entry
        // for each use to be given back. m_placedAt runs parallel to it.
        if (m_defs.Get(def)) {
            block.m_placed.push_back(def);
            block.m_placedAt.emplace_back(x, y);
        }
    }

    const uint32_t cellCount = uint32_t(block.m_width) * block.m_height;
    // The room for all cells is tested at once, which is why the results of the reads below are
    // not looked at.
    if (uint64_t(cellCount) * MAP_FILE_CELL_SIZE > reader.Left()) return false;
    block.m_cells.assign(cellCount, MapCell());
    for (MapCell& cell : block.m_cells) {
        uint16_t ignored = 0;
        reader.U16(cell.m_ground);
        reader.U16(ignored);
        reader.U16(cell.m_attributes);
        reader.U16(ignored);
    }
    return true;
}

// Empties the block and gives back what a partial read took. It is marked loaded so that neither
// the streaming nor IsWindowLoaded waits for it, and its index is remembered to keep LoadBlock
// from reading it again.
void CMapData::DamageBlock(MapBlock& block) {
    m_pMap->ReportFileDamage("block");
    m_groundLayer.DropBlockPictures(block.m_index);
    m_groundLayer.SetBlockAnimations(block.m_index, {}, {});
    for (int32_t def : block.m_placed) m_defs.DropUse(def);
    block.m_placed.clear();
    block.m_placedAt.clear();
    block.m_groundObjects.clear();
    block.m_cells.clear();
    block.m_damaged = 1;
    m_damagedBlocks.insert(block.m_index);
    block.m_loaded = 1;
    block.m_loading = 0;
    block.m_loadRequested = 0;
}

void CMapData::UnloadBlock(MapBlock& block) {
    block.m_unloadRequested = 1;
    block.m_unloading = 1;
    // The field objects are found by definition and position, so this must run before the block's
    // own list is cleared.
    for (const MapGroundObject& g : block.m_groundObjects)
        m_groundLayer.Deactivate(g.m_definition, g.m_cellX * MAP_CELL_W, g.m_cellY * MAP_CELL_H);
    m_groundLayer.ParkBlockAnimations(block.m_index);
    m_groundLayer.DropBlockPictures(block.m_index);
    for (int32_t def : block.m_placed) m_defs.DropUse(def);
    block.m_placed.clear();
    block.m_placedAt.clear();
    block.m_groundObjects.clear();
    block.m_groundObjects.shrink_to_fit();
    block.m_cells.clear();
    block.m_cells.shrink_to_fit();
    block.m_loaded = block.m_loading = block.m_unloading = 0;
    block.m_loadRequested = block.m_unloadRequested = 0;
}

// ---- Object records ----

bool CMapData::LoadPicture(MapRecordReader& reader, int32_t definition, int32_t kind, bool load) {
    const bool palettised = kind == MAP_OBJ_IMAGE8;
    // The size is needed even when nothing is loaded, because it is the only way to the record
    // after the picture.
    const uint32_t size = reader.MeasurePicture(palettised);
    if (size == 0) return false;
    if (load && g_pImageMgr && g_pImageCache) {
        CFileResource& file = reader.File();
        // The file keeps a position apart from the reader's, so it is moved to the picture before
        // the image is made from it.
        file.Seek(int32_t(reader.Position()), 0);
        CImageFileResource* image =
            palettised ? g_pImageMgr->CreateImage(&file) : g_pImageMgr->CreateImageEx(&file);
        if (image) {
            // This hold belongs to the definition; FreeDefinition gives it back through
            // ReleaseImage.
            g_pImageCache->AcquireEntry(image->GetId());
            MapObjectDef* d = m_defs.Get(definition);
            d->m_kind = kind;
            d->m_pImage = image;
            d->m_imageId = image->GetId();
            m_defs.MarkLoaded(definition, size);
        }
    }
    return reader.Skip(size);
}

// Reads an object record and its place, and takes one use of the definition. Coordinates beyond
// the limit fail the whole block. A record without a usable definition still has its coordinates
// read, so the next one starts in the right place.
bool CMapData::ReadPlacedObject(MapRecordReader& reader, int32_t* definition, int32_t* x, int32_t* y) {
    if (!ReadObjectRecord(reader, definition) || !reader.I32(*x) || !reader.I32(*y)) return false;
    const auto offMap = [](int32_t v) { return v < -MAP_MAX_PLACED_COORD || v > MAP_MAX_PLACED_COORD; };
    if (offMap(*x) || offMap(*y)) return false;
    if (MapObjectDef* d = m_defs.Get(*definition)) {
        m_defs.AddUse(*definition);
        d->m_x = *x;
        d->m_y = *y - 24;
    }
    return true;
}

// False means the record could not be read through. True leaves the reader behind the record, but
// the definition stays -1 if its number is out of range or nothing could be loaded for it.
bool CMapData::ReadObjectRecord(MapRecordReader& reader, int32_t* definition) {
    *definition = -1;
    uint8_t kind = 0;
    if (!reader.U8(kind)) return false;
    const int32_t count = m_defs.GetCount();
    switch (kind) {
        case MAP_OBJ_ANIMATION: {
            uint16_t def = 0, animation = 0, motion = 0, facing = 0;
            if (!reader.U16(def) || !reader.U16(animation) || !reader.U16(motion) || !reader.U16(facing))
                return false;
            MapObjectDef* d = m_defs.Get(def);
            if (!d) return true;
            if (!d->m_loaded) {
                auto* object = new CAniObject;
                if (!object->SetAnimation(animation)) {
                    delete object;
                    return true;  // the definition stays empty
                }
                // The definition owns the object from here on, and FreeDefinition deletes it.
                d->m_kind = MAP_OBJ_ANIMATION;
                d->m_pAniObject = object;
                d->m_animation = animation;
                d->m_motion = motion;
                d->m_facing = uint8_t(facing);
                m_defs.MarkLoaded(def, 0);
            }
            *definition = def;
            return true;
        }
        case MAP_OBJ_IMAGE:
        case MAP_OBJ_IMAGE8: {
            uint16_t def = 0;
            if (!reader.PeekU16(def)) return false;
            // The number is only peeked at, since the picture is measured from the same position.
            // A definition already loaded is kept and the picture merely skipped.
            const bool load = def < count && !m_defs.Get(def)->m_loaded;
            if (!LoadPicture(reader, def, kind, load)) return false;
            if (def < count && m_defs.Get(def)->m_loaded) *definition = def;
            return true;
        }
        case MAP_OBJ_VARIANT:
        case MAP_OBJ_VARIANT8: {
            uint16_t def = 0, base = 0;
            if (!reader.U16(def) || !reader.U16(base)) return false;
            const int32_t baseKind = kind == MAP_OBJ_VARIANT ? MAP_OBJ_IMAGE : MAP_OBJ_IMAGE8;
            MapObjectDef* d = m_defs.Get(def);
            MapObjectDef* b = m_defs.Get(base);
            // The base must exist, be another definition and not be a variant itself.
            const bool usable = d && b && def != base && !(b->m_loaded && !IsMapImageKind(b->m_kind));
            // The base's picture is part of the variant's record, so it must be passed over even
            // if the base is unusable or already loaded.
            if (!LoadPicture(reader, base, baseKind, usable && !b->m_loaded)) return false;
            if (!usable || !b->m_loaded) return true;
            b->m_isBase = 1;
            if (!d->m_loaded) {
                d->m_kind = kind;
                d->m_base = base;
                // Taken only when the variant is newly loaded, to match the single use
                // FreeDefinition drops. Two loaded variants hold their base twice.
                m_defs.AddUse(base);  // a variant holds its base
                m_defs.MarkLoaded(def, 0);
            }
            if (d->m_loaded) *definition = def;
            return true;
        }
        default:
            return false;  // an unknown kind leaves no way to the next record
    }
}

// ---- Field objects ----

CFieldObject* CMapData::CreateFieldObject(uint32_t definition, int32_t x, int32_t y) {
    // Numbers too large for a signed index become INT32_MAX instead of wrapping; no count exceeds
    // that, so Get answers null.
    const MapObjectDef* d = m_defs.Get(int32_t(std::min<uint32_t>(definition, INT32_MAX)));
    if (!d || !d->m_loaded || d->m_kind != MAP_OBJ_ANIMATION) return nullptr;
    // An object of the same definition at the same place is taken over, so reading a block again
    // does not double it.
    if (CFieldObject* found = m_groundLayer.FindOrReuse(definition, x, y)) return found;
    if (!m_groundLayer.MakeRoom()) return nullptr;
    CFieldObject* object = MakeFieldAnimation(definition, x, y);
    return m_groundLayer.AddActive(object) ? object : nullptr;
}

// Builds the object and sets it playing but does not add it to the ground layer; that is left to
// the caller. Returns null if the definition is no loaded animation or the animation cannot be
// set.
CFieldObject* CMapData::MakeFieldAnimation(uint32_t definition, int32_t x, int32_t y) {
    const MapObjectDef* d = m_defs.Get(int32_t(std::min<uint32_t>(definition, INT32_MAX)));
    if (!d || !d->m_loaded || d->m_kind != MAP_OBJ_ANIMATION) return nullptr;
    auto* object = new CFieldObject;
    object->ClearOwner();
    if (!object->SetAnimation(d->m_animation)) {
        delete object;
        return nullptr;
    }
    object->SetMotion(uint8_t(d->m_motion));
    object->SetDirection(d->m_facing);
    object->SetUnderlay(true);
    object->ResetLayers();
    object->Play(true);
    object->NoteQuiet();
    object->m_fieldX = x;
    object->m_fieldY = y;
    object->m_hidden = 0;
    PlaceOnField(*object, m_pMap->View(), x, y, 0);
    object->m_values[0] = d->m_eventPair[0];
    object->m_values[1] = d->m_eventPair[1];
    object->SetKindId(definition);
    return object;
}

bool CMapData::IsQuietGroundAnimation(uint32_t definition) {
    // Looked up without making an entry for a definition the file never named.
    const MapObjectDef* known = std::as_const(m_defs).Get(int32_t(std::min<uint32_t>(definition, INT32_MAX)));
    if (!known || !known->m_loaded || known->m_kind != MAP_OBJ_ANIMATION || !known->m_pAniObject)
        return false;
    MapObjectDef* d = m_defs.Get(int32_t(definition));
    // A negative value means not yet worked out; the answer is found once from the definition's
    // animation and then kept.
    if (d->m_quiet < 0) d->m_quiet = IsQuietAnimation(d->m_pAniObject->GetAni()) ? 1 : 0;
    return d->m_quiet == 1;
}

CImageFileResource* CMapData::GroundPicture(uint32_t definition) {
    const MapObjectDef* d = m_defs.Get(int32_t(std::min<uint32_t>(definition, INT32_MAX)));
    if (!d || !d->m_loaded || (!IsMapImageKind(d->m_kind) && !IsMapVariantKind(d->m_kind))) return nullptr;
    return m_defs.GetPicture(int32_t(definition));
}

// Only a slot out of range gives false; a zero level with skipZero succeeds without touching the
// slot. Triggering a slot that is already active starts its timer again at the new level.
bool CMapData::TriggerEffectSlot(uint32_t slot, uint32_t level, bool skipZero) {
    if (slot >= uint32_t(MAP_EFFECT_SLOTS)) return false;
    if (skipZero && level == 0) return true;
    MapEffectSlot& s = m_effectSlots[slot];
    s.m_active = 1;
    s.m_timer = 0;
    s.m_level = level;
    m_settled = 0;
    return true;
}

// ---- The path file ----

void CPathData::Clear() {
    m_width = m_height = 0;
    m_nodes.clear();
}

const PathNode* CPathData::GetNode(int32_t blockX, int32_t blockY) const {
    if (blockX < 0 || blockY < 0 || blockX >= m_width || blockY >= m_height) return nullptr;
    // Nodes lie row by row: with a width of 4, block (1, 2) is node 9. Empty data has zero width,
    // so the test above refuses every position.
    return &m_nodes[size_t(blockY) * size_t(m_width) + size_t(blockX)];
}

size_t CPathData::GetPortalCount() const {
    size_t n = 0;
    for (const PathNode& node : m_nodes) n += node.m_portals.size();
    return n;
}

// Takes all or nothing: the nodes are built aside and moved in at the end, while a failure clears
// the data and reports which part did not read.
bool CPathData::LoadBytes(const uint8_t* data, size_t size, const char* name) {
    Clear();
    CMemorySource src(data, size);
    uint16_t header = 0;
    uint32_t width = 0, height = 0;
    const auto fail = [&](const char* part) {
        Clear();
        ShowFileReadError(name, part);
        return false;
    };
    if (!src.ReadU16(header) || !src.ReadU32(width) || !src.ReadU32(height)) return fail("header");
    // Every node takes at least its u32 count.
    const uint64_t nodesLeft = src.Remaining() / 4;
    // Dividing avoids a product that could overflow. With 400 bytes left there is room for 100
    // nodes: 20 by 5 passes, but 20 by 6 fails because 100 / 20 is 5.
    if (width && height && (width > nodesLeft || height > nodesLeft / width)) return fail("header");
    std::vector<PathNode> nodes(size_t(width) * height);
    for (PathNode& node : nodes) {
        uint32_t portals = 0;
        // A portal takes at least 8 bytes, two cell numbers and a neighbour count, so the claim is
        // tested before memory is reserved for it.
        if (!src.ReadU32(portals) || portals > PATH_MAX_PORTALS || uint64_t(portals) * 8 > src.Remaining())
            return fail("portals");
        node.m_portals.resize(portals);
        for (PathLink& link : node.m_portals) {
            uint32_t neighbours = 0;
            if (!src.ReadU16(link.m_cellX) || !src.ReadU16(link.m_cellY) || !src.ReadU32(neighbours) ||
                neighbours > PATH_MAX_NEIGHBOURS || uint64_t(neighbours) * 4 > src.Remaining())
                return fail("portals");
            link.m_neighbours.resize(neighbours);
            for (auto& [x, y] : link.m_neighbours)
                if (!src.ReadU16(x) || !src.ReadU16(y)) return fail("portals");
        }
    }
    // If either side is zero both stay zero, so GetNode never sees a width without nodes; that
    // still counts as success.
    if (width && height) {
        m_width = int32_t(width);
        m_height = int32_t(height);
        m_nodes = std::move(nodes);
    }
    return true;
}

// Returns true whether the file is missing, refused, damaged or good, so the outcome shows only in
// whether there are nodes. Clearing first makes sure nothing of an earlier map remains.
bool CPathData::Load(const std::string& path) {
    Clear();
    std::vector<uint8_t> bytes;
    switch (ReadDataFileIfPresent(path, bytes, PATH_MAX_FILE_BYTES)) {
        case DataFileRead::Missing:
            databox::Ok(path, GetTableText(0, 13));
            return true;
        case DataFileRead::Refused:
            return true;  // its box was shown; the path data stays empty
        case DataFileRead::Read:
            break;
    }
    LoadBytes(bytes.data(), bytes.size(), path.c_str());
    return true;
}
