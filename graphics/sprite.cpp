/*
 * Draws textured sprites tile by tile and keeps them in named sets. Create takes a counted
 * reference to a sheet and Build prepares the tile grid with two vertex sets, one for the sprite
 * and one for its shadow. SetPosition mainly records where the sprite should go; LayOut turns that
 * record into vertices when they are needed. Draw and DrawShadow share the one record, so
 * whichever comes first does the work and the other finds it done. The device and the texture
 * manager are globals that may be null.
 */
#include "graphics/sprite.h"

#include <algorithm>
#include <cstdio>

#include "core/error_box.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/image_resource.h"
#include "graphics/math3d.h"
#include "graphics/tex_image.h"
#include "platform/message_box.h"

CObjSpriteMgr* g_pObjSpriteMgr = nullptr;

namespace {
constexpr uint32_t kSpriteDiffuse = 0x80FFFFFFu;
constexpr uint32_t kShadowDiffuse = 0x80000000u;
// Two triangles that share the diagonal from corner 0 to corner 2, the corners running round the
// tile in order.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
}  // namespace

CSpriteBase::~CSpriteBase() = default;

// ---- CSprite ----

CSprite::CSprite(CObjSprite* owner) : m_pOwner(owner) {}

CSprite::~CSprite() {
    // The reference taken in Create can be handed back only while the manager still exists.
    if (g_pTexImageMgr && m_pTexImage) g_pTexImageMgr->ReleaseTexImage(m_pTexImage->m_number);
    m_pTexImage = nullptr;
}

bool CSprite::Create(uint32_t number, uint32_t unit, bool mirror) {
    m_mirror = mirror;
    CTexImage* image = g_pTexImageMgr ? g_pTexImageMgr->CreateNewTexImage(number) : nullptr;
    if (!image) {
        plat::MessageBox("Can't Create TexImage", "CSprite::Create() Error");
        return false;
    }
    // Counted before Build can fail, so that a sprite destroyed after a failed Build has a
    // reference to give back.
    ++image->m_refCount;
    m_pTexImage = image;
    m_unit = unit;
    m_repeatable = false;
    const DtxUnit* u = image->GetUnit(int32_t(unit));
    m_hasUnit = u != nullptr;
    // Unit() answers from this copy, so sizes and anchors are read without going back to the
    // sheet.
    if (u) m_unitCopy = *u;
    return Build(image);
}

bool CSprite::IsTexImageReady() const {
    return m_pTexImage && m_pTexImage->m_sheet3D;
}

const DtxUnit* CSprite::Unit() const {
    return m_hasUnit ? &m_unitCopy : nullptr;
}

bool CSprite::Build(CTexImage* image) {
    const DtxUnit* unit = image ? image->GetUnit(int32_t(m_unit)) : nullptr;
    if (!unit || !BuildSpriteGrid(*unit, image->m_tileColumns, image->m_tileRows, m_grid)) {
        ReportError("CSprite::Build() Error, unit[%u] of Texture[%s] lies outside its sheet", m_unit,
                    image ? image->m_fileName : "");
        return false;
    }
    // Every unit's shadow base line follows the sheet's first unit.
    m_shadow = MakeShadowParams(*unit, image->GetUnit(0)->y);
    const size_t corners = m_grid.tiles.size() * 4;
    // Tiles share no vertices, since each may have a texture of its own. LayOut later replaces the
    // sprite's diffuse colour with the requested one, but the shadow set keeps the colour filled
    // in here.
    m_vertices.assign(corners, {0.0f, 0.0f, 0.0f, 0, kSpriteDiffuse, 0, 0.0f, 0.0f});
    m_shadowVertices.assign(corners, {0.0f, 0.0f, 0.0f, 0, kShadowDiffuse, 0, 0.0f, 0.0f});
    for (size_t t = 0; t < m_grid.tiles.size(); ++t) {
        const SpriteTile& tile = m_grid.tiles[t];
        const float us[4] = {tile.u, tile.u + tile.du, tile.u + tile.du, tile.u};
        const float vs[4] = {tile.v, tile.v, tile.v + tile.dv, tile.v + tile.dv};
        for (int i = 0; i < 4; ++i) {
            m_vertices[t * 4 + i].tu = m_shadowVertices[t * 4 + i].tu = us[i];
            m_vertices[t * 4 + i].tv = m_shadowVertices[t * 4 + i].tv = vs[i];
        }
    }
    // Records made for an earlier grid no longer apply. Clearing m_repeatable also keeps the
    // SetPosition below from returning early.
    m_hasPending = m_hasLaidOut = false;
    m_layoutCount = 0;
    m_repeatable = false;
    // Parks the sprite far up and to the left until it is placed. A 64 by 64 unit with anchor 0
    // fails the screen test, as -1000 + 128 is below 0, so it starts hidden and LayOut finds
    // nothing to do. A unit large enough to pass the test is laid out at once.
    SetPosition(-1000, -1000, 0, nullptr, 0xFFFFFFFFu, SPRITE_SHADOW_PROJECTED, 0, 0);
    LayOut();
    return true;
}

namespace {

// The unit's size with the pixels added to it, and its anchor: left of the
// drawing position by the mirrored width when mirrored.
int32_t UnitWidth(const DtxUnit* u, float extra) {
    return u ? int32_t(float(u->width) + extra) : 0;
}
int32_t UnitHeight(const DtxUnit* u, float extra) {
    return u ? int32_t(float(u->height) + extra) : 0;
}
int32_t UnitOffsetX(const DtxUnit* u, bool mirror, float extraWidth) {
    if (!u) return 0;
    // Mirroring reflects the box about the drawing position. With width 40 and anchorX -10 the
    // plain box spans -10 to 30, and the mirrored offset -(40 - 10) = -30 makes it span -30 to 10.
    return mirror ? -(int32_t(uint16_t(UnitWidth(u, extraWidth))) + u->anchorX) : u->anchorX;
}

}  // namespace

// Includes the pixels last added through the size argument of SetPosition.
int32_t CSprite::GetWidth() const {
    return UnitWidth(Unit(), m_extraWidth);
}

int32_t CSprite::GetHeight() const {
    return UnitHeight(Unit(), m_extraHeight);
}

int32_t CSprite::GetOffsetX() const {
    return UnitOffsetX(Unit(), m_mirror, m_extraWidth);
}

int32_t CSprite::GetOffsetY() const {
    const DtxUnit* u = Unit();
    return u ? u->anchorY : 0;
}

namespace {

// How much of the vertices a layout in a shadow mode writes: every mode the
// sprite's places and colours, all but position-only also the texture
// coordinates, the two shadow modes also the shadow's places.
int LayoutReach(uint8_t mode) {
    // Each higher number covers all that the lower ones write, so two modes can be compared by it.
    // A pending shadow layout must not be dropped for a position-only one, or the shadow would
    // stay at an older place.
    if (mode == SPRITE_POSITION_ONLY) return 0;
    return mode == SPRITE_SHADOW_PROJECTED || mode == SPRITE_SHADOW_OFFSET ? 2 : 1;
}

}  // namespace

void CSprite::SetPosition(int32_t x, int32_t y, int32_t z, const int32_t* size, uint32_t colour, uint8_t mode,
                          uint8_t /*unused*/, uint32_t additive) {
    const CDisplaySettings& screen = GetDisplaySettings();
    // The screen size is part of the comparison, so a change of resolution makes the same call
    // count as new.
    const Placing placing{x,      y,        z,    size != nullptr,    size ? size[0] : 0, size ? size[1] : 0,
                          colour, additive, mode, screen.screenWidth, screen.screenHeight};
    // The record from the last call still holds, so it is only marked pending again. LayOut then
    // checks it against the current view, which may have moved although the sprite has not.
    if (m_repeatable && placing == m_lastPlacing) {
        if (!m_hidden && !m_grid.tiles.empty()) m_hasPending = true;
        return;
    }
    m_lastPlacing = placing;
    // Must be worked out before the new size is stored. The anchor below uses the old size, so a
    // changed size moves the next identical call: a mirrored unit 40 wide that gains 10 is offset
    // by 40 now and by 50 next time.
    m_repeatable = !size || (m_extraWidth == float(size[0]) && m_extraHeight == float(size[1]));
    // The unit is looked up once for the anchor (at the size it had) and for
    // the extent tested against the screen (at the size given now).
    const DtxUnit* u = Unit();
    // Height z is taken off y, which moves the sprite up the screen.
    const int32_t sx = x + UnitOffsetX(u, m_mirror, m_extraWidth), sy = y + (u ? u->anchorY : 0) - z;
    m_screenX = sx;
    m_screenY = sy;
    m_z = z;
    m_hidden = false;
    if (size) {
        m_extraWidth = float(size[0]);
        m_extraHeight = float(size[1]);
    }
    // The left edge allows twice the width: a sprite 40 wide is kept at x -70, where -70 + 80 is
    // 10, and hidden at -100. A sprite that starts exactly on the right or bottom limit is kept.
    if (sx > screen.screenWidth || sx + 2 * int32_t(uint16_t(UnitWidth(u, m_extraWidth))) < 0 ||
        sy > screen.screenHeight || sy + int32_t(uint16_t(UnitHeight(u, m_extraHeight))) < 0) {
        m_hidden = true;  // keeps its old vertices
        return;
    }
    if (m_grid.tiles.empty()) return;
    // A place not laid out yet may be passed over only when this one writes
    // everything it would have written.
    if (m_hasPending && LayoutReach(m_pending.mode) > LayoutReach(mode)) LayOut();
    m_pending.x = sx;
    m_pending.y = sy;
    m_pending.extraWidth = size ? size[0] : 0;
    m_pending.extraHeight = size ? size[1] : 0;
    m_pending.colour = colour;
    m_pending.additive = additive;
    m_pending.mode = mode;
    m_hasPending = true;
}

// Turns the pending record into vertices, and skips the work when every input equals that of the
// last layout.
void CSprite::LayOut() {
    if (!m_hasPending) return;
    m_hasPending = false;
    CDirect3D* d3d = g_pDirect3D;
    LayoutInputs in = m_pending;
    const CDisplaySettings& screen = GetDisplaySettings();
    in.screenWidth = screen.screenWidth;
    in.screenHeight = screen.screenHeight;
    if (d3d) {
        // The vertices hold world coordinates, so the device and its view belong to the inputs:
        // when the view moves, the same screen place needs new vertices.
        in.device = d3d;
        in.worldX0 = d3d->ScreenToWorldX(0);
        in.worldY0 = d3d->ScreenToWorldY(0);
        in.viewWidth = d3d->GetViewWidth();
        in.viewHeight = d3d->GetViewHeight();
    }
    if (m_hasLaidOut && in == m_laidOut) return;
    m_laidOut = in;
    m_hasLaidOut = true;
    ++m_layoutCount;
    const uint8_t mode = in.mode;
    m_quads.resize(m_grid.tiles.size());
    m_shadowQuads.resize(m_grid.tiles.size());
    LayoutSprite(m_grid, m_shadow, m_mirror, in.x, in.y, in.extraWidth, in.extraHeight, mode, m_quads,
                 m_shadowQuads);
    // Without a device the screen pixels serve as coordinates unchanged.
    auto wx = [&](int32_t px) { return d3d ? float(d3d->ScreenToWorldX(px)) : float(px); };
    auto wy = [&](int32_t py) { return d3d ? float(d3d->ScreenToWorldY(py)) : float(py); };
    // Only tiles that have their four vertices in both sets are placed.
    const size_t placed = std::min({m_grid.tiles.size(), m_vertices.size() / 4, m_shadowVertices.size() / 4});
    for (size_t t = 0; t < placed; ++t) {
        const ScreenQuad& q = m_quads[t];
        const ScreenQuad& s = m_shadowQuads[t];
        for (int i = 0; i < 4; ++i) {
            plat::raster::LitVertex& v = m_vertices[t * 4 + i];
            plat::raster::LitVertex& sv = m_shadowVertices[t * 4 + i];
            // What is written here must agree with LayoutReach: a mode that comes to write more
            // needs a higher reach there, or SetPosition may drop a layout that was still needed.
            if (mode != SPRITE_POSITION_ONLY) {
                if (mode == SPRITE_SHADOW_PROJECTED || mode == SPRITE_SHADOW_OFFSET) {
                    sv.x = wx(s.x[i]);
                    sv.y = wy(s.y[i]);
                }
                v.tu = sv.tu = q.u[i];
                v.tv = sv.tv = q.v[i];
            }
            v.x = wx(q.x[i]);
            v.y = wy(q.y[i]);
            v.diffuse = in.colour;
            v.specular = in.additive;
        }
    }
}

// The flag belongs to the sprite and covers all messages, so a fault that recurs with each drawing
// is reported once, and later ones of another kind stay silent.
void CSprite::ReportOnce(const char* text) {
    if (m_errorReported) return;
    m_errorReported = true;
    ReportError("%s", text);
}

// Issues one draw call for each tile. False means that there is no device or unit; a tile that
// fails is passed over and does not change the result.
bool CSprite::DrawTiles(const std::vector<plat::raster::LitVertex>& vertices, bool report) {
    CDirect3D* d3d = g_pDirect3D;
    const DtxUnit* unit = Unit();
    // A unit is present only after Create has set m_pTexImage, which is used unchecked below.
    if (!d3d || !unit) return false;
    // The vertices are in world coordinates already, so the world transform must not move them
    // again.
    Matrix identity;
    SetIdentityMatrix(&identity);
    d3d->SetWorldTransform(identity);
    const int columns = m_grid.columns;
    for (int r = 0; r < m_grid.rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (m_pTexImage->m_sheet3D) {
                // Tiles are numbered row by row over the whole sheet. With 4 tile columns,
                // firstRow 1 and firstColumn 2, the grid's tile at r 0, c 1 is 4 * 1 + 2 + 1 = 7.
                const int32_t sheetTile =
                    m_pTexImage->m_tileColumns * (m_grid.firstRow + r) + m_grid.firstColumn + c;
                CTextureResource* tile = m_pTexImage->GetTile(sheetTile);
                if (!tile) {
                    if (report) ReportOnce("SetTexture Failed");
                    continue;
                }
                d3d->SetTexture(0, tile);
            }
            // The tile's four vertices, as many of them as there are.
            const size_t first = size_t(columns * r + c) * 4;
            const int count = first < vertices.size() ? int(std::min<size_t>(4, vertices.size() - first)) : 0;
            const plat::HResult hr =
                d3d->DrawIndexedPrimitive(count ? &vertices[first] : nullptr, count, kQuadIndices, 6);
            if (hr != plat::kOk && report) {
                char text[512];
                const char* name = DirectXErrorName(hr);
                std::snprintf(text, sizeof text, "DrawIndexedPrimitive Failed [Error : %s]",
                              name ? name : "?");
                ReportOnce(text);
            }
        }
    return true;
}

// Clamps a copy of the vertices to the clip rectangle, given in screen pixels, and shifts the
// texture coordinates in proportion so that the picture is cut and not squeezed. LayOut must have
// run first, because the corner places come from m_quads.
std::vector<plat::raster::LitVertex> CSprite::ClippedVertices(const plat::raster::Rect& clip) const {
    std::vector<plat::raster::LitVertex> out = m_vertices;
    CDirect3D* d3d = g_pDirect3D;
    auto wx = [&](float px) { return d3d ? float(d3d->ScreenToWorldX(int32_t(px))) : px; };
    auto wy = [&](float py) { return d3d ? float(d3d->ScreenToWorldY(int32_t(py))) : py; };
    const size_t quads = std::min(m_quads.size(), out.size() / 4);
    for (size_t t = 0; t < quads; ++t) {
        const ScreenQuad& q = m_quads[t];
        // The quads are upright rectangles: u follows x and v follows y.
        const plat::raster::LitVertex* corner = &m_vertices[t * 4];
        // Texture change per pixel. For x from 10 to 50 and u from 0 to 1 it is 0.025, so a clip
        // at 20 moves the left corner's u to 0.25. A quad without width or height keeps 0 and
        // avoids a division by zero.
        float dudx = 0, dvdy = 0;
        for (int j = 1; j < 4; ++j) {
            if (q.y[j] == q.y[0] && q.x[j] != q.x[0])
                dudx = (corner[j].tu - corner[0].tu) / float(q.x[j] - q.x[0]);
            if (q.x[j] == q.x[0] && q.y[j] != q.y[0])
                dvdy = (corner[j].tv - corner[0].tv) / float(q.y[j] - q.y[0]);
        }
        for (int i = 0; i < 4; ++i) {
            plat::raster::LitVertex& v = out[t * 4 + i];
            // The inner max keeps the bounds in order when the rectangle is inverted, as
            // std::clamp is undefined otherwise. A tile wholly outside shrinks to nothing on the
            // clip's edge.
            const float x =
                float(std::clamp(q.x[i], int32_t(clip.left), int32_t(std::max(clip.left, clip.right))));
            const float y =
                float(std::clamp(q.y[i], int32_t(clip.top), int32_t(std::max(clip.top, clip.bottom))));
            v.tu = corner[i].tu + (x - float(q.x[i])) * dudx;
            v.tv = corner[i].tv + (y - float(q.y[i])) * dvdy;
            v.x = wx(x);
            v.y = wy(y);
        }
    }
    return out;
}

// Returns true even when hidden or without a device, so the result does not tell whether anything
// was drawn.
bool CSprite::Draw(bool grey, const plat::raster::Rect* clip) {
    if (m_hidden || !g_pDirect3D) return true;
    LayOut();
    if (grey) g_pDirect3D->SetGrayscaleStages();
    if (clip)
        DrawTiles(ClippedVertices(*clip), true);
    else
        DrawTiles(m_vertices, true);
    // The stages are device state and would otherwise stay in force for whatever is drawn next.
    if (grey) {
        g_pDirect3D->SetStageModulate(0);
        g_pDirect3D->DisableStage(1);
    }
    return true;
}

bool CSprite::DrawShadow() {
    if (m_hidden || !g_pDirect3D) return true;
    LayOut();
    g_pDirect3D->SetBlendMode(0);
    // With report off, a missing tile is skipped without a message.
    DrawTiles(m_shadowVertices, false);
    return true;
}

// ---- CObjSprite ----

CObjSprite::CObjSprite() {
    // Named with its class because a virtual call made during construction would not reach a
    // derived override anyway.
    CObjSprite::Create();
}

CObjSprite::~CObjSprite() {
    CObjSprite::Release();
}

bool CObjSprite::Create() {
    m_sprites.clear();
    m_name[0] = 0;
    return true;
}

bool CObjSprite::Release() {
    // Destroys the sprites, which hand back their sheets, so pointers obtained from AddSprite are
    // invalid afterwards.
    m_sprites.clear();
    return true;
}

void CObjSprite::SetName(const char* name) {
    std::snprintf(m_name, sizeof m_name, "%s", name ? name : "");
}

CSprite* CObjSprite::AddSprite(uint32_t number, int32_t index, bool mirror) {
    // Fetched here only to check the index and the sheet's type; Create asks for the sheet again
    // and takes the counted reference.
    CTexImage* image = g_pTexImageMgr ? g_pTexImageMgr->CreateNewTexImage(number) : nullptr;
    if (!image) return nullptr;
    const int32_t total = image->TotalUnits();
    if (index < 0 || index >= total) {
        ReportError("CObjSprite::AddSprite() Error, iIndex[%d]>=Texture[%s].TotalUnit[%d]", index,
                    image->m_fileName, total);
        return nullptr;
    }
    if (!image->m_sheet3D) return nullptr;  // an 8-bit picture is drawn by its nodes, not as sprites
    auto sprite = std::make_unique<CSprite>(this);
    // On failure the unique_ptr destroys the sprite, and its destructor returns any reference
    // already taken.
    if (!sprite->Create(number, uint32_t(index), mirror)) return nullptr;
    m_sprites.push_back(std::move(sprite));
    // The set keeps ownership; the caller only borrows the pointer.
    return m_sprites.back().get();
}

CObjSprite* CreateObjSprite(CObjSpriteMgr* manager, const char* name) {
    auto* set = new CObjSprite();
    set->SetName(name);
    // A set that the manager turns down is deleted here. With a null manager the new set is left
    // to the caller.
    if (manager && !manager->AddChild(set)) {
        delete set;
        return nullptr;
    }
    return set;
}

// ---- CObjSpriteMgr ----

CObjSpriteMgr::~CObjSpriteMgr() {
    DeleteAllChildren();
}

bool CObjSpriteMgr::DeleteChild(uint32_t id) {
    // An unknown id gives false before the base class is asked to delete anything.
    if (!FindChild(id)) return false;
    return CObjectMgr::DeleteChild(id);
}
