/*
 * Loads numbered DTX files either as a sheet of 256 x 256 textures or as one multi-frame picture,
 * and shares each loaded image through a slot table indexed by number. The slot owns the image;
 * creating one runs LoadDtxTexture, which builds a picture at once but for a sheet only sizes the
 * tile tables. The first GetTile then reopens the file by its kept name and reads the tiles.
 * Nothing here raises m_refCount: the image's user does that, and ReleaseTexImage lowers it. The
 * textures themselves belong to g_pDirect3D, where a use count on each one decides when its id is
 * given back.
 */
#include "graphics/tex_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/util.h"
#include "data/file_resource.h"
#include "data/file_source.h"
#include "data/pack_archive.h"
#include "graphics/direct3d.h"
#include "graphics/dtx_format.h"
#include "graphics/image_resource.h"
#include "graphics/texture_resource.h"
#include "platform/message_box.h"

CTexImageMgr* g_pTexImageMgr = nullptr;

namespace {
// Creation switches of the tile textures.
constexpr uint32_t kTileSwitches = 16;
}  // namespace

// ---- CTexImage ----

CTexImage::CTexImage() = default;

CTexImage::~CTexImage() {
    ReleaseTextures();
}

// Brings the image back to empty, both for the destructor and at the start of a load. The pointers
// in m_tiles are only borrowed, so textures are given back through their ids.
void CTexImage::ReleaseTextures() {
    m_picture.reset();
    m_units.clear();
    // A zero id is a tile that was not read, as in a sheet never drawn. The use count sits on the
    // texture: one with 2 uses drops to 1 and stays, one with 1 use drops to 0 and is released.
    for (uint32_t id : m_tileIds) {
        if (!id || !g_pDirect3D) continue;
        CTextureResource* tex = g_pDirect3D->GetTexture(id);
        if (!tex) continue;
        if (tex->m_tileUses > 0) --tex->m_tileUses;
        if (tex->m_tileUses == 0) g_pDirect3D->ReleaseTexture(id);
    }
    m_tileIds.clear();
    m_tiles.clear();
    m_tilesPending = false;
    m_tileCount = m_tileColumns = m_tileRows = 0;
    m_sheet3D = 0;
    m_kind = 0;
    m_sheetWidth = m_sheetHeight = 0;
}

// The number is padded to four places: 7 prints as three spaces and a 7, which become "0007".
bool CTexImage::Load(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "%4d", number);
    SpacesToZeros(name);
    if (!LoadDtxTexture(name)) return false;
    // Set only after success, because LoadDtxTexture clears the number as it starts.
    m_number = uint16_t(number);
    return true;
}

bool CTexImage::OpenDtx(CFileResource& file) const {
    const std::string& folder = g_config.m_folders[FOLDER_TEXTURE];
    const std::string path = (folder.empty() ? std::string(".\\TEX") : folder) + "/" + m_fileName +
                             (g_bUseCompressedFiles ? ".DTX.ZIP" : ".DTX");
    return file.OpenFile(path.c_str(), kFileCompressed, "rb", g_bUsePackFile, g_pPackFile,
                         DTX_MAX_FILE_BYTES);
}

bool CTexImage::LoadDtxTexture(const char* name) {
    ReleaseTextures();
    m_number = 0;
    m_refCount = 0;
    // The name must outlive this call: LoadTiles builds the path from it again when the sheet is
    // first drawn.
    std::snprintf(m_fileName, sizeof m_fileName, "%s", name ? name : "");
    CFileResource file;
    if (!OpenDtx(file)) return false;
    CFileSource source(file);
    DtxHeader header;
    if (!ReadDtxHeader(source, header)) return false;
    m_version = header.version;
    m_kind = header.kind;
    // A picture is read at once from the same open file, going on from where the header ended.
    if (!header.sheet) return CreateImage2D(&file);

    // The header has checked that the file holds every tile's pixels; the
    // tiles themselves are read when the sheet is first drawn, so that the
    // sheets of windows that stay closed take no memory.
    m_units = std::move(header.units);
    m_sheetWidth = int32_t(header.width);
    m_sheetHeight = int32_t(header.height);
    m_tileColumns = uint8_t(header.columns);
    m_tileRows = uint8_t(header.rows);
    m_tileCount = uint8_t(header.TileCount());
    // Sized now with nulls, so that GetTile can check an index against the table before any tile
    // has been read.
    m_tiles.assign(m_tileCount, nullptr);
    m_tileIds.assign(m_tileCount, 0);
    m_tilesPending = true;
    m_sheet3D = 1;
    return true;
}

void CTexImage::LoadTiles() {
    // Cleared before anything can fail, so a sheet that cannot be read is tried once and not at
    // every draw. Its tiles then stay null until the image is loaded again.
    m_tilesPending = false;
    CFileResource file;
    if (!OpenDtx(file)) return;
    CFileSource source(file);
    DtxHeader header;
    // The file changed since its header was read: no tiles, the sprites draw nothing.
    if (!ReadDtxHeader(source, header) || !header.sheet || header.columns != m_tileColumns ||
        header.rows != m_tileRows)
        return;
    // The ids are gathered here first and reach the members only when every tile exists. A failure
    // half way gives back what was made and leaves the sheet with no tiles rather than some.
    std::vector<uint32_t> ids(m_tileCount, 0);
    auto dropLoaded = [&] {
        for (uint32_t id : ids)
            if (id && g_pDirect3D) g_pDirect3D->ReleaseTexture(id);
    };
    for (int r = 0; r < m_tileRows; ++r)
        for (int c = 0; c < m_tileColumns; ++c) {
            // Tiles go row by row. In a sheet of 3 columns, row 1 and column 2 give the rectangle
            // 512,256 to 768,512 and index 3 * 1 + 2 = 5.
            const plat::raster::Rect rect{256 * c, 256 * r, 256 * c + 256, 256 * r + 256};
            const uint32_t id =
                g_pDirect3D ? g_pDirect3D->CreateTextureFromData(&file, kTileSwitches, 256, 256, rect) : 0;
            if (!id || !g_pDirect3D->GetTexture(id)) {
                // This id is not in the list yet, so dropLoaded would miss it.
                if (id) g_pDirect3D->ReleaseTexture(id);
                dropLoaded();
                return;
            }
            ids[size_t(m_tileColumns) * size_t(r) + size_t(c)] = id;
        }
    for (size_t t = 0; t < ids.size(); ++t) {
        CTextureResource* tex = g_pDirect3D->GetTexture(ids[t]);
        // Older sheets mark their transparent pixels in magenta.
        if (m_version < 4) CTextureResource::ColorKeyToAlpha(tex->Surface(), 255, 0, 255, 0);
        // The use taken here is the one ReleaseTextures gives back.
        ++tex->m_tileUses;
        m_tileIds[t] = ids[t];
        m_tiles[t] = tex;
    }
}

// Leaves m_picture null on failure, which the frame queries below answer with 0.
bool CTexImage::CreateImage2D(CFileResource* stream) {
    m_picture = std::make_unique<CImageResource>();
    if (!m_picture->Load(stream, GetDisplayPixelKind(), m_kind == 2)) {
        m_picture.reset();
        return false;
    }
    return true;
}

int32_t CTexImage::TotalUnits() const {
    if (m_sheet3D) return int32_t(m_units.size());
    return m_picture ? m_picture->GetFrameCount() : 0;
}

const DtxUnit* CTexImage::GetUnit(int32_t index) const {
    return index >= 0 && size_t(index) < m_units.size() ? &m_units[size_t(index)] : nullptr;
}

// Not const, since the first valid index triggers the load of the whole sheet. An index outside
// the table returns before that and costs no file access.
CTextureResource* CTexImage::GetTile(int32_t t) {
    if (t < 0 || size_t(t) >= m_tiles.size()) return nullptr;
    if (m_tilesPending) LoadTiles();
    return m_tiles[size_t(t)];
}

int32_t CTexImage::GetFrameWidth(int32_t frame) const {
    return m_picture ? m_picture->GetFrameWidth(frame) : 0;
}

int32_t CTexImage::GetFrameHeight(int32_t frame) const {
    return m_picture ? m_picture->GetFrameHeight(frame) : 0;
}

int16_t CTexImage::GetFrameValue(int32_t frame, int32_t which) const {
    return m_picture ? m_picture->GetFrameValue(frame, which) : 0;
}

// ---- CTexImageMgr ----

CTexImageMgr::CTexImageMgr() {
    CTexImageMgr::Init();
}

CTexImageMgr::~CTexImageMgr() {
    CTexImageMgr::Release();
}

// Clearing first deletes any images still held; the table then has 2000 null slots.
bool CTexImageMgr::Init() {
    m_slots.clear();
    m_slots.resize(MAX_TEXIMAGE);
    return true;
}

// The table keeps its length, so numbers stay valid and an image asked for later is simply loaded
// anew.
bool CTexImageMgr::Release() {
    for (auto& slot : m_slots) slot.reset();
    return true;
}

CTexImage* CTexImageMgr::CreateNewTexImage(uint32_t number) {
    if (number >= MAX_TEXIMAGE) {
        plat::MessageBox("TexImage Index Overflow.", "CTexImageMgr::CreateNewTexImage() error");
        return nullptr;
    }
    if (m_slots.size() < MAX_TEXIMAGE) m_slots.resize(MAX_TEXIMAGE);
    std::unique_ptr<CTexImage>& slot = m_slots[number];
    // The result of Load is not looked at: a failed image stays in its slot, so the file is not
    // tried again at each request.
    if (!slot) {
        slot = std::make_unique<CTexImage>();
        slot->Load(int32_t(number));
    }
    return slot.get();
}

// An empty slot counts as success. An image whose count is already 0 is left in place, since only
// the step from 1 to 0 deletes it.
bool CTexImageMgr::ReleaseTexImage(uint32_t number) {
    if (number >= MAX_TEXIMAGE) {
        plat::MessageBox("TexImage Index Overflow.", "CTexImageMgr::ReleaseTexImage() error");
        return false;
    }
    if (number >= m_slots.size() || !m_slots[number]) return true;
    CTexImage* image = m_slots[number].get();
    // The count never goes below 0; the last user's release deletes the image.
    if (image->m_refCount > 0 && --image->m_refCount == 0) m_slots[number].reset();
    return true;
}

CTexImage* CTexImageMgr::GetTexImage(uint32_t number) const {
    return number < m_slots.size() ? m_slots[number].get() : nullptr;
}
