// Drawing of image nodes: the sprite of a texture sheet's unit, or, without a
// sprite, the frame of the texture image's 8-bit picture blitted in software
// into the owner's drawing target; and their shadows in the underlay pass.
//
// How the owner's switches reach the blitters: flag 148 or 149 draws in grey,
// flag bit 6 of the node mirrors the frame once more and bit 7 turns it upside
// down; the owner's colour mode 1 blends the frame half with what is there,
// mode 2 makes a palettised frame glow and mode 3 washes it with the owner's
// colour (weight: the low byte of the colour value / 255); a highlighted
// owner brightens its 16-bit frames.
#include <algorithm>
#include <utility>

#include "anim/ani_node.h"
#include "anim/ani_object.h"
#include "anim/obj_ani.h"
#include "core/config.h"
#include "data/char_resource_mgr.h"
#include "graphics/direct3d.h"
#include "graphics/image_resource.h"
#include "graphics/sprite.h"
#include "graphics/surface_resource.h"
#include "graphics/tex_image.h"
#include "graphics/texture_resource.h"

namespace {

// Null without a manager, so callers have to test the result.
CTexImage* TexImageOf(uint16_t number) {
    return g_pTexImageMgr ? g_pTexImageMgr->CreateNewTexImage(number) : nullptr;
}

bool DirectionMirrors(uint8_t direction) {
    return direction == 4 || direction == 6 || direction == 8;
}

// The frame is mirrored by the direction or by flag bit 6, not by both.
bool FrameMirrored(const CAniObject* owner, uint8_t flags) {
    // The inequality works as an exclusive or: direction 4 alone mirrors, direction 4 with bit 6
    // does not, and direction 0 with bit 6 does.
    return DirectionMirrors(owner->m_direction) != ((flags & ANI_IMAGE_SWITCH6) != 0);
}

// The 8-bit picture of the node's texture image and its frame, or null.
CImageResource* PictureOf(uint16_t texture, uint32_t unit) {
    CTexImage* image = TexImageOf(texture);
    CImageResource* picture = image ? image->GetPicture() : nullptr;
    // Rejecting units past the last frame here spares DrawUnit and DrawShadow their own range
    // check.
    if (!picture || unit >= uint32_t(picture->GetFrameCount())) return nullptr;
    return picture;
}

uint8_t Scale(uint8_t value, uint8_t factor) {
    // Rounds down, and a factor of 255 changes nothing: 200 scaled by 128 is 25600 / 255 = 100.
    return uint8_t(uint32_t(value) * factor / 255);
}

}  // namespace

void CAniImageNode::AttachSprite(CObjSprite* sprites) {
    // Passing null detaches the sprite, which switches Draw and DrawShadow to the software
    // picture.
    m_pSprite = sprites ? sprites->AddSprite(m_texture, int32_t(m_unit), m_mirror != 0) : nullptr;
}

// Asks the sprite first, then the sheet unit, then the picture frame. When none of them applies,
// the default metrics are returned.
AniImageMetrics CAniImageNode::GetMetrics() {
    if (m_pSprite)
        return {m_pSprite->GetWidth(), m_pSprite->GetHeight(), m_pSprite->GetOffsetX(),
                m_pSprite->GetOffsetY()};
    AniImageMetrics m;
    CTexImage* image = TexImageOf(m_texture);
    if (!image) return m;
    const int32_t unit = int32_t(m_unit);
    if (const DtxUnit* u = image->IsSheet() ? image->GetUnit(unit) : nullptr) {
        m = {u->width, u->height, u->anchorX, u->anchorY};
    } else if (image->GetPicture() && unit >= 0 && unit < image->TotalUnits()) {
        m = {image->GetFrameWidth(unit), image->GetFrameHeight(unit), image->GetFrameValue(unit, 0),
             image->GetFrameValue(unit, 1)};
    }
    CAniObject* owner = GetOwner();
    // Reflects the box about the anchor: offset -10 with width 30 spans -10 to 20, and mirrored it
    // starts at -(-10 + 30) = -20 and spans -20 to 10. Sprite metrics returned above do not pass
    // through this step.
    if (owner && DirectionMirrors(owner->m_direction)) m.offsetX = -(m.offsetX + m.width);
    return m;
}

// Reads the owner without a null test, so the caller must pass a valid one.
AniRect CAniImageNode::GetBounds(CAniObject* owner) {
    const AniImageMetrics m = GetMetrics();
    AniRect r;
    r.left = owner->m_screenX + owner->m_drawOffsetX + m.offsetX + m_x;
    r.top = owner->m_screenY + owner->m_drawOffsetY + m.offsetY + m_y;
    // The underlay doubles the width to the right: left 100 and width 40 give a right edge of 180
    // instead of 140.
    r.right = r.left + m.width * (owner->m_underlayOn ? 2 : 1);
    r.bottom = r.top + m.height;
    return r;
}

// Places the sprite at a position the caller chooses, where Execute and Draw use the owner's
// screen position.
void CAniImageNode::PrepareSprite(int32_t x, int32_t y) {
    CAniObject* owner = GetOwner();
    if (!m_pSprite || !owner) return;
    PlaceSprite(owner, x, y);
}

// Gathers position, colour, alpha and additive value from the owner, its layer record and the
// node, and passes them to the sprite in one SetPosition call. The sprite must be set; the callers
// test that.
void CAniImageNode::PlaceSprite(CAniObject* owner, int32_t x, int32_t y) {
    if (m_flags & ANI_IMAGE_OFFSET) {
        x += m_x;
        y += m_y;
    }
    uint8_t rgb[3] = {255, 255, 255};
    if (owner->m_colorSwitch) std::copy(owner->m_drawColor, owner->m_drawColor + 3, rgb);
    // Comes after the owner's colour is copied, so it dims that colour too; 255 becomes 127.
    if (owner->m_flag126)
        for (uint8_t& c : rgb) c = uint8_t(c / 2);
    if (!(m_color[1] == 255 && m_color[2] == 255 && m_color[3] == 255))
        for (int i = 0; i < 3; ++i) rgb[i] = Scale(rgb[i], m_color[1 + i]);
    const AniFrameLayer* record = RecordOf(owner);
    const uint32_t ownerAlpha = std::min<uint16_t>(owner->m_alpha, 255);
    // Without a layer record the layer counts as fully opaque, and further down as adding no
    // light. The clamps keep wider values from spilling into neighbouring channels when the colour
    // is packed.
    const uint32_t layerAlpha = record ? std::min<uint32_t>(record->m_alpha, 255) : 255;
    // All three whole, as on nearly every sprite of a frame: the product below
    // is 255 exactly, without its three divisions.
    const uint32_t alpha = ownerAlpha == 255 && layerAlpha == 255 && m_color[0] == 255
                               ? 255
                               : uint32_t(255.0 * (double(ownerAlpha) / 255.0) *
                                          (double(layerAlpha) / 255.0) * (double(m_color[0]) / 255.0));
    // Packed as alpha, red, green, blue from the top byte down. Owner alpha 128, a full layer and
    // node alpha 128 give 64, so white becomes 0x40FFFFFF.
    const uint32_t colour = alpha << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    const uint32_t v = record ? std::min<uint32_t>(record->m_value, 255) : 0;
    // The same value in the three colour channels makes a grey: 0x20 becomes 0x202020.
    const uint32_t additive = v << 16 | v << 8 | v;
    const int32_t size[2] = {m_x2, m_y2};
    m_pSprite->SetPosition(x + owner->m_drawOffsetX, y + owner->m_drawOffsetY, owner->m_screenZ, size, colour,
                           owner->m_underlayMode, owner->m_spriteSwitch == 0, additive);
}

bool CAniImageNode::Execute(bool) {
    if (!m_pSprite) return false;
    // Frames without a sprite need no placing here, since Draw works out their position itself.
    if (CAniObject* owner = GetOwner()) PlaceSprite(owner, owner->m_screenX, owner->m_screenY);
    return false;
}

bool CAniImageNode::Draw() {
    CAniObject* owner = GetOwner();
    if (!owner) return true;
    if (!m_pSprite) {
        // Colour: the owner's draw colour, dimmed under flag 126, times the node's.
        uint8_t colour[4] = {255, 255, 255, 255};
        // Stays false when nothing tints the frame, and DrawUnit then gets null and turns the
        // picture's tint off.
        bool hasColour = false;
        if (owner->m_colorSwitch) {
            std::copy(owner->m_drawColor, owner->m_drawColor + 4, colour);
            hasColour = true;
        }
        if (owner->m_flag126) {
            for (int i = 0; i < 3; ++i) colour[i] = uint8_t(colour[i] / 2);
            hasColour = true;
        }
        if (!(m_color[1] == 255 && m_color[2] == 255 && m_color[3] == 255)) {
            for (int i = 0; i < 3; ++i) colour[i] = Scale(colour[i], m_color[1 + i]);
            hasColour = true;
        }
        int32_t x = owner->m_screenX + owner->m_drawOffsetX;
        // The software blit has no depth argument, so the height is taken off y here; PlaceSprite
        // hands m_screenZ to the sprite instead.
        int32_t y = owner->m_screenY + owner->m_drawOffsetY - owner->m_screenZ;
        if (m_flags & ANI_IMAGE_OFFSET) {
            x += m_x;
            y += m_y;
        }
        DrawUnit(x, y, hasColour ? colour : nullptr);
        return true;
    }
    // Placed again at draw time, so changes to the owner since Execute still show.
    PlaceSprite(owner, owner->m_screenX, owner->m_screenY);
    if (!m_pSprite->IsTexImageReady() || !g_pDirect3D) return true;
    if (owner->m_targetExplicit) {
        DrawSpriteSilhouette();
        return true;
    }
    const AniFrameLayer* record = GetRecord();
    // The blend mode is device state, so it is put back to 0 after the draw to keep it from
    // affecting later ones.
    g_pDirect3D->SetBlendMode(record ? record->m_blendMode : 0);
    const plat::raster::Rect clip{owner->m_clip.left, owner->m_clip.top, owner->m_clip.right,
                                  owner->m_clip.bottom};
    m_pSprite->Draw(owner->m_flag148 || owner->m_flag149, owner->m_clipOn ? &clip : nullptr);
    g_pDirect3D->SetBlendMode(0);
    return true;
}

// Writes the sprite's shape into the explicit target texture on the CPU, texel by texel, skipping
// whatever falls outside the locked area. Texels that are transparent in the sheet leave the
// target as it was.
void CAniImageNode::DrawSpriteSilhouette() {
    CAniObject* owner = GetOwner();
    CTexImage* image = m_pSprite->GetTexImage();
    const DtxUnit* unit = image ? image->GetUnit(int32_t(m_pSprite->GetUnitIndex())) : nullptr;
    CTextureResource* texture = g_pDirect3D->GetTexture(owner->m_explicitTarget);
    if (!unit || !texture || m_pSprite->IsHidden()) return;
    plat::LockInfo lock;
    if (!texture->Lock(&lock)) return;
    const int32_t x0 = m_pSprite->GetScreenX(), y0 = m_pSprite->GetScreenY();
    for (int32_t j = 0; j < unit->height; ++j) {
        const int32_t y = y0 + j, sy = unit->y + j;
        if (y < 0 || y >= lock.height) continue;
        auto* row = reinterpret_cast<uint16_t*>(lock.bits + ptrdiff_t(y) * lock.pitch);
        for (int32_t i = 0; i < unit->width; ++i) {
            // Mirroring flips the destination column while the source still runs left to right: in
            // a unit 10 wide, source column 0 lands at x0 + 9.
            const int32_t x = x0 + (m_pSprite->IsMirrored() ? unit->width - 1 - i : i), sx = unit->x + i;
            if (x < 0 || x >= lock.width) continue;
            // The sheet is cut into square tiles numbered row by row. With 4 tile columns, tile
            // row 2 and column 1 give index 9; the remainders used below address the texel inside
            // that tile.
            CTextureResource* tile =
                image->GetTile(image->m_tileColumns * (sy / DTX_TILE_SIDE) + sx / DTX_TILE_SIDE);
            if (!tile || !tile->Surface()) continue;
            // Sheet texels are A4R4G4B4: any alpha makes the silhouette opaque white.
            if (std::as_const(tile->Surface()->Pixels()).At(sx % DTX_TILE_SIDE, sy % DTX_TILE_SIDE) & 0xF000)
                row[x] = 0xFFFF;
        }
    }
    texture->Unlock();
}

// Software path for nodes without a sprite. x and y are the anchor position, to which the frame's
// own offset is added; a null colour means no tint.
void CAniImageNode::DrawUnit(int32_t x, int32_t y, const uint8_t* colour) {
    CAniObject* owner = GetOwner();
    CImageResource* picture = owner ? PictureOf(m_texture, m_unit) : nullptr;
    if (!picture || !g_pDirect3D) return;
    const bool mirrored = FrameMirrored(owner, m_flags);
    const AniImageMetrics m = GetMetrics();
    x += m.offsetX;
    y += m.offsetY;
    // The picture is shared between nodes, so outline and tint are set on each draw, also when
    // off; otherwise the previous user's settings would carry over.
    picture->m_outline = owner->m_fadeBits != 0;
    picture->m_tint = colour != nullptr;
    if (colour)
        for (int i = 0; i < 3; ++i) picture->m_tintFactors[i] = float(colour[i]) / 255.0f;
    const plat::raster::Rect clipRect{owner->m_clip.left, owner->m_clip.top, owner->m_clip.right,
                                      owner->m_clip.bottom};
    const plat::raster::Rect* clip = owner->m_clipOn ? &clipRect : nullptr;
    const int32_t frame = int32_t(m_unit);
    plat::LockInfo lock;
    if (owner->m_targetExplicit) {
        // A texture target (an afterimage being captured) takes the frame's silhouette.
        CTextureResource* texture = g_pDirect3D->GetTexture(owner->m_explicitTarget);
        if (!texture || !texture->Lock(&lock)) return;
        if (mirrored)
            picture->BlitFrameSolidMirrored(frame, lock, x, y, clip);
        else
            picture->BlitFrameSolid(frame, lock, x, y, clip);
        texture->Unlock();
        // Must end here: the effects below are meant for the render target, and the capture takes
        // just the shape.
        return;
    }
    CSurfaceResource* target = g_pDirect3D->GetRenderTarget();
    if (!target || !target->Lock(&lock)) return;
    CImageResource::FrameDraw draw;
    draw.opacity = 255;
    draw.mirrored = mirrored;
    draw.grey = owner->m_flag148 || owner->m_flag149;
    draw.flipVertical = (m_flags & ANI_IMAGE_SWITCH7) != 0;
    draw.blendHalf = owner->m_colorMode == 1;
    draw.glow = owner->m_colorMode == 2;
    draw.wash = owner->m_colorMode == 3;
    // A colour value of 0x133 has the low byte 0x33 = 51, giving a weight of 0.2.
    draw.washWeight = float(owner->m_colorValue & 0xFF) / 255.0f;
    draw.washColor = owner->m_color;
    // The owner's highlight holds for this frame only: the picture is shared.
    const bool wasHighlighted = picture->m_highlight;
    // Raises the flag but does not clear it, so a picture that was already highlighted stays so
    // for owners without a highlight.
    if (owner->m_highlight) picture->m_highlight = true;
    picture->DrawFrame(frame, lock, x, y, clip, draw);
    picture->m_highlight = wasHighlighted;
    target->Unlock();
}

// Picks one of three shadows in this order: the shared circle, the sprite's own, or one blitted
// from the picture frame.
void CAniImageNode::DrawShadow() {
    CAniObject* owner = GetOwner();
    if (!owner || !(m_flags & ANI_IMAGE_SHADOW)) return;
    // While a visual event runs the circle option is ignored, and the shadow follows the image's
    // shape.
    if (g_options.GetByte(ANI_OPT_CIRCLE_SHADOW) && !IsVisualEventRunning()) {
        IAniCharacters* chars = GetAniCharacters();
        // Size 1 serves objects without an m_pOwner, or when no character interface is present.
        const int32_t size = (owner->m_pOwner && chars) ? chars->GetShadowSize(owner->m_pOwner) : 1;
        if (g_pCharResourceMgr) g_pCharResourceMgr->DrawShadow(owner->m_screenX, owner->m_screenY, size);
        return;
    }
    if (m_pSprite) {
        m_pSprite->DrawShadow();
        return;
    }
    CImageResource* picture = PictureOf(m_texture, m_unit);
    CSurfaceResource* target = g_pDirect3D ? g_pDirect3D->GetRenderTarget() : nullptr;
    if (!picture || !target) return;
    const AniImageMetrics m = GetMetrics();
    int32_t x = owner->m_screenX + owner->m_drawOffsetX + m.offsetX;
    // Unlike in Draw, m_screenZ is not subtracted, so the shadow stays in place while the object
    // rises.
    int32_t y = owner->m_screenY + owner->m_drawOffsetY + m.offsetY;
    if (m_flags & ANI_IMAGE_OFFSET) {
        x += m_x;
        y += m_y;
    }
    plat::LockInfo lock;
    if (!target->Lock(&lock)) return;
    // Uses the same mirroring as DrawUnit, so that the shadow matches the frame.
    picture->DrawShadow(int32_t(m_unit), lock, x, y, nullptr, FrameMirrored(owner, m_flags));
    target->Unlock();
}
