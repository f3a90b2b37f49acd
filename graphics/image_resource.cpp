/*
 * Loads span-coded pictures and draws them, clipped, onto 16-bit surfaces. CImageFileResource
 * holds one picture that can be discarded and reloaded by name; its draws onto the frame's target
 * are noted in the frame account as a key and carried out by RunImage, and others lock the surface
 * and draw at once. CImageResource holds many frames and draws into a lock the caller already
 * holds, after CheckFrame has accepted the index. Both end in the same span blitters. Shadows go
 * through the 3D device when soft ones are chosen and possible, else straight into memory.
 */
#include "graphics/image_resource.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/error_box.h"
#include "data/file_resource.h"
#include "data/file_source.h"
#include "data/pack_archive.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/image_mgr.h"
#include "graphics/math3d.h"
#include "graphics/pixel_ops.h"
#include "graphics/span_image_format.h"
#include "graphics/surface_resource.h"
#include "graphics/texture_resource.h"
#include "platform/clock.h"

namespace {

// Byte of the user options that chooses the soft shadow (1, the default) over the hard one.
constexpr size_t kOptionSoftShadow = 31;

// Rows of text table 9 with the frame blitters' error messages.
enum : int32_t {
    // The values are the table's row numbers themselves, so they cannot be renumbered without
    // changing the table.
    kRowBlitFrame = 0,
    kRowShadow = 1,
    kRowMirrored = 2,
    kRowShadowMirrored = 3,
    kRowIndexed = 4,
};

}  // namespace

// Falls back to 565 so that pictures can be loaded before a display exists.
int32_t GetDisplayPixelKind() {
    return g_pDirectDraw ? g_pDirectDraw->GetPixelKind() : PIXEL_KIND_565;
}

// Without the image manager the colour is worked out by the same function that CImageMgr::Init
// uses.
uint16_t GetTransparentColor() {
    return g_pImageMgr ? g_pImageMgr->GetTransparentColor() : TransparentColorForKind(GetDisplayPixelKind());
}

ClipRect FormClipRect(const plat::raster::Rect* clip, const PixelTarget& target) {
    const CDisplaySettings& s = GetDisplaySettings();
    if (!clip) return MakeClipRect(nullptr, target, s.screenWidth, s.screenHeight);
    const ClipRect c{clip->left, clip->top, clip->right, clip->bottom};
    return MakeClipRect(&c, target, s.screenWidth, s.screenHeight);
}

// ---- CImageFileResource ----

CImageFileResource::CImageFileResource(const char* fileName, int32_t kind) : m_kind(kind) {
    // Without a name the picture stays empty until LoadImage or LoadFromFile is called.
    if (fileName) LoadFromFile(fileName, kind, 128);
}

// Free comes first: through Changing it tells the frame account that this picture is about to go,
// while the pixels a noted draw may need are still there.
CImageFileResource::~CImageFileResource() {
    Free();
    if (m_surfaceId && g_pDirectDraw) g_pDirectDraw->DestroySurface(m_surfaceId);
    m_surfaceId = 0;
}

// Has to run before the spans or pixels are touched. The counter is shared by all pictures, so a
// new picture at the address of a deleted one still gets another generation and its key cannot
// match the old one's.
void CImageFileResource::Changing() {
    static uint64_t next = 0;
    m_generation = ++next;
    // A draw of the frame noted and not yet carried out may read the picture.
    if (g_pDirectDraw && g_pDirectDraw->Device()) g_pDirectDraw->Device()->Frames().SourceChanging();
}

// A clear alone keeps the vectors' capacity, so shrink_to_fit asks for the memory back. The file
// name and kind stay, since Restore needs them.
void CImageFileResource::Free() {
    Changing();
    m_picture.spans.clear();
    m_picture.spans.shrink_to_fit();
    m_picture.pixels.clear();
    m_picture.pixels.shrink_to_fit();
    m_picture.dataSize = 0;
}

// Changing is called here as well as in LoadImage because a failed open clears the picture without
// getting that far. After such a failure the picture is empty, not what it was before.
bool CImageFileResource::LoadFromFile(const char* fileName, int32_t kind, uint8_t alpha) {
    Changing();
    m_fileName = fileName ? fileName : "";
    CFileResource file;
    if (!fileName || !file.OpenFile(fileName, kFileStream, "rb", g_bUsePackFile, g_pPackFile,
                                    SPAN_PICTURE_MAX_FILE_BYTES)) {
        m_picture.Clear();
        m_kind = kind;
        m_size = 0;
        m_loaded = false;
        return false;
    }
    const bool ok = LoadImage(&file, kind, alpha);
    file.CloseFile();
    return ok;
}

bool CImageFileResource::LoadImage(CFileResource* stream, int32_t kind, uint8_t alpha) {
    if (!stream) {
        // No stream reads as no data: the picture is refused, not kept as it was.
        CMemorySource nothing(nullptr, 0);
        return LoadImage(nothing, kind, alpha);
    }
    CFileSource source(*stream);
    return LoadImage(source, kind, alpha);
}

// The size is taken from the bytes read even when the picture is refused, so m_loaded and not
// m_size tells whether it can be used.
bool CImageFileResource::LoadImage(CByteSource& source, int32_t kind, uint8_t alpha) {
    Changing();
    m_kind = kind;
    m_loaded = ReadSpanPicture(source, kind, alpha, GetDisplayPixelKind(), m_picture);
    m_size = m_picture.bytesRead;
    return m_loaded;
}

// Does nothing unless Discard ran before. It returns true even when the file no longer loads;
// m_loaded holds that result.
bool CImageFileResource::Restore() {
    if (m_discarded) {
        // Reloaded as it was loaded: a palettised picture stays palettised.
        LoadFromFile(m_fileName.c_str(), m_kind, 128);
        m_discarded = false;
    }
    return true;
}

// Refuses a picture without a file name, such as one CImageMgr::CreateImage read from a stream,
// because Restore could not bring it back.
bool CImageFileResource::Discard() {
    if (m_discarded || m_fileName.empty()) return false;
    Free();
    m_discarded = true;
    return true;
}

namespace {

// One picture drawn onto 16-bit memory, clipped, at (x, y) with its origin added.
void DrawPicture(const SpanPicture& picture, const PixelTarget& target, const ClipRect& clip, int32_t x,
                 int32_t y, const SpanStyle& style) {
    // x and y already include the picture's origin. For a palettised picture only the mirroring is
    // taken from the style; its opacity, tint and highlight have no effect.
    const SpanImageView view = ViewOf(picture);
    if (view.indexed) {
        IndexedStyle indexed;
        indexed.mirrored = style.mirrored;
        BlitSpansIndexed(target, clip, view, x, y, picture.palette.data(), indexed);
        return;
    }
    BlitSpans(target, clip, view, x, y, style);
}

// A picture drawn onto the frame's target: the picture by address and
// generation, where it lands and how, in a record whose padding is cleared.
struct ImageKey {
    // Holds the picture's address and not a copy of its pixels, so the picture must stay alive and
    // unchanged until the draw is carried out or Changing has announced the change.
    const CImageFileResource* image;
    uint64_t generation;
    ClipRect clip;
    int32_t x, y;
    SpanStyle style;
};

// Carries out a draw noted by DrawLocked. The target's bits are fetched only now, since the key
// was made without them.
int RunImage(plat::FrameAccount::Op&, const uint8_t* bytes, plat::FrameAccount::Mode mode,
             plat::raster::Surface& target) {
    if (mode == plat::FrameAccount::Mode::kSkip) return 0;
    ImageKey key;
    // Copied out of the buffer because plain bytes need not be aligned for an ImageKey.
    std::memcpy(static_cast<void*>(&key), bytes, sizeof key);
    const PixelTarget to{target.Bits(), target.Pitch(), target.Width(), target.Height()};
    DrawPicture(key.image->Picture(), to, key.clip, key.x, key.y, key.style);
    // The pixels were written straight into memory, so the surface has to be told that its content
    // changed.
    target.MarkWritten();
    return 0;
}

}  // namespace

// Draws either by noting a key for the frame's account or under a lock of its own. It returns true
// in each case, also for an empty picture, a missing surface or a refused lock, so the result does
// not show that anything was drawn.
bool CImageFileResource::DrawLocked(CSurfaceResource* surface, int32_t x, int32_t y,
                                    const plat::raster::Rect* clip, int32_t opacity, bool mirrored) {
    if (m_picture.spans.empty() || !surface) return true;
    plat::DrawDevice* device = g_pDirectDraw ? g_pDirectDraw->Device() : nullptr;
    plat::DrawSurface* drawn = surface->Surface();
    // Only a draw onto the very pixels the frame accounts for is noted. A surface the caller has
    // locked, or one whose lock would be refused, takes the path below.
    if (device && drawn && device->Frames().Target() == &drawn->Pixels() && !surface->IsLocked() &&
        !device->LockRefused(drawn)) {
        // Onto the frame's target, as a lock of it for the draw would.
        plat::FrameAccount& account = device->Frames();
        ImageKey key;
        // The key is handed on as raw bytes. Without the clearing, its padding would hold leftover
        // stack contents and two equal draws would give different keys.
        std::memset(static_cast<void*>(&key), 0, sizeof key);
        key.image = this;
        key.generation = m_generation;
        const plat::raster::Surface& pixels = drawn->Pixels();
        // Only the pitch and size matter for the clip, so the bits stay null and no pixel is
        // touched here.
        const PixelTarget geometry{nullptr, pixels.Pitch(), pixels.Width(), pixels.Height()};
        key.clip = FormClipRect(clip, geometry);
        key.x = x + m_originX;
        key.y = y + m_originY;
        FillStyle(key.style, opacity, mirrored);
        std::vector<uint8_t>& bytes = account.KeyBuffer();
        const auto* from = reinterpret_cast<const uint8_t*>(&key);
        // Submit is not passed the key, so the account's buffer has to be filled before the call.
        bytes.assign(from, from + sizeof key);
        account.Submit(&RunImage, nullptr, nullptr, 0, false);
        return true;
    }
    plat::LockInfo lock;
    if (!surface->Lock(&lock)) return true;
    DrawTo(lock, x, y, clip, opacity, mirrored);
    surface->Unlock();
    return true;
}

bool CImageFileResource::Draw(CSurfaceResource* surface, int32_t x, int32_t y, const plat::raster::Rect* clip,
                              int32_t opacity) {
    return DrawLocked(surface, x, y, clip, opacity, false);
}

bool CImageFileResource::DrawMirrored(CSurfaceResource* surface, int32_t x, int32_t y,
                                      const plat::raster::Rect* clip, int32_t opacity) {
    return DrawLocked(surface, x, y, clip, opacity, true);
}

// Copies the picture's tint, highlight and the transparent colour at the time of the draw, so a
// later change of them does not alter a draw that was already noted.
void CImageFileResource::FillStyle(SpanStyle& style, int32_t opacity, bool mirrored) const {
    style.kind = m_kind;
    style.transparent = GetTransparentColor();
    style.opacity = opacity;
    style.mirrored = mirrored;
    style.highlight = m_highlight;
    style.tint = m_tint;
    std::copy(m_tintFactors, m_tintFactors + 3, style.tintFactors);
}

// Draws into a lock the caller holds and leaves the unlocking to the caller. The origin is added
// here because DrawPicture expects it included.
bool CImageFileResource::DrawTo(const plat::LockInfo& lock, int32_t x, int32_t y,
                                const plat::raster::Rect* clip, int32_t opacity, bool mirrored) {
    if (m_picture.spans.empty()) return true;
    const PixelTarget target = TargetOf(lock);
    SpanStyle style;
    FillStyle(style, opacity, mirrored);
    DrawPicture(m_picture, target, FormClipRect(clip, target), x + m_originX, y + m_originY, style);
    return true;
}

// ---- CImageResource ----

CImageResource::CImageResource() = default;
CImageResource::~CImageResource() = default;

// A null stream returns false and leaves the frames already loaded as they are, unlike
// CImageFileResource::LoadImage.
bool CImageResource::Load(CFileResource* stream, int32_t kind, bool palettised) {
    if (!stream) return false;
    CFileSource source(*stream);
    return Load(source, kind, palettised);
}

// The source's name is kept for the message CheckFrame reports; nothing is reloaded by it here.
bool CImageResource::Load(CByteSource& source, int32_t kind, bool palettised) {
    m_fileName = source.Name();
    m_kind = kind;
    return ReadFramePicture(source, kind, palettised, GetDisplayPixelKind(), m_picture);
}

// An index outside the picture gives 0 without a report, so sizes can be asked for before the
// index is known to be good.
int32_t CImageResource::GetFrameWidth(int32_t frame) const {
    return frame >= 0 && frame < GetFrameCount() ? m_picture.frames[size_t(frame)].width : 0;
}

int32_t CImageResource::GetFrameHeight(int32_t frame) const {
    return frame >= 0 && frame < GetFrameCount() ? m_picture.frames[size_t(frame)].height : 0;
}

// which runs from 0 to 3; anything else gives 0, as a bad frame does.
int16_t CImageResource::GetFrameValue(int32_t frame, int32_t which) const {
    if (frame < 0 || frame >= GetFrameCount() || which < 0 || which > 3) return 0;
    return m_picture.frames[size_t(frame)].HeadValue(which);
}

// Frames count from 0, so frame 5 of a picture with 5 frames is refused. The row only chooses the
// wording of the message.
bool CImageResource::CheckFrame(int32_t frame, int32_t row) const {
    if (frame >= 0 && frame < GetFrameCount()) return true;
    const char* format = GetTableText(9, row);
    if (!format || !*format) format = "CImageResource frame error, iIndex[%d] TotalFrame[%d] [%s]";
    // The finished text goes through "%s" so that a percent sign in a file name is not read as a
    // format.
    ReportError("%s", FormatTableText(format, {frame, GetFrameCount(), m_fileName}).c_str());
    return false;
}

namespace {

// The palette and wash colour are kept as the caller's pointers, not copied, so they must last
// until the draw is done.
CImageResource::FrameDraw MakeFrameDraw(int32_t opacity, bool blendHalf, bool grey, bool flipVertical,
                                        const uint16_t* palette, bool glow, bool wash, float washWeight,
                                        const uint8_t* washColor, bool mirrored) {
    CImageResource::FrameDraw d;
    d.opacity = opacity;
    d.blendHalf = blendHalf;
    d.grey = grey;
    d.flipVertical = flipVertical;
    d.palette = palette;
    d.glow = glow;
    d.wash = wash;
    d.washWeight = washWeight;
    d.washColor = washColor;
    d.mirrored = mirrored;
    return d;
}

// The lock a caller holds on a surface; empty when it is not locked.
plat::LockInfo LockOf(CSurfaceResource* surface) {
    // An empty lock gives the blitters no pixels to write, and DrawFrameUnchecked and DrawShadow
    // then leave without drawing.
    return surface && surface->IsLocked() ? surface->LockDesc() : plat::LockInfo{};
}

}  // namespace

// The caller must hold the lock on dest; this neither locks nor unlocks it. The index is checked
// first, so a bad frame is reported even when the surface is not locked.
void CImageResource::BlitFrame(int32_t frame, CSurfaceResource* dest, int32_t x, int32_t y,
                               const plat::raster::Rect* clip, int32_t opacity, bool blendHalf, bool grey,
                               bool flipVertical, const uint16_t* palette, bool glow, bool wash,
                               float washWeight, const uint8_t* washColor) {
    const FrameDraw d = MakeFrameDraw(opacity, blendHalf, grey, flipVertical, palette, glow, wash, washWeight,
                                      washColor, false);
    if (!CheckFrame(frame, IsPalettised() ? kRowIndexed : kRowBlitFrame)) return;
    DrawFrameUnchecked(frame, TargetOf(LockOf(dest)), x, y, clip, d);
}

void CImageResource::BlitFrameMirrored(int32_t frame, CSurfaceResource* dest, int32_t x, int32_t y,
                                       const plat::raster::Rect* clip, int32_t opacity, bool blendHalf,
                                       bool grey, bool flipVertical, const uint16_t* palette, bool glow,
                                       bool wash, float washWeight, const uint8_t* washColor) {
    const FrameDraw d = MakeFrameDraw(opacity, blendHalf, grey, flipVertical, palette, glow, wash, washWeight,
                                      washColor, true);
    if (!CheckFrame(frame, kRowMirrored)) return;
    DrawFrameUnchecked(frame, TargetOf(LockOf(dest)), x, y, clip, d);
}

// Same as BlitFrame: whether the palette path is taken depends on the picture's data, not on which
// of the two is called.
void CImageResource::BlitFrameIndexed(int32_t frame, CSurfaceResource* dest, int32_t x, int32_t y,
                                      const plat::raster::Rect* clip, int32_t opacity, bool blendHalf,
                                      bool grey, bool flipVertical, const uint16_t* palette, bool glow,
                                      bool wash, float washWeight, const uint8_t* washColor) {
    BlitFrame(frame, dest, x, y, clip, opacity, blendHalf, grey, flipVertical, palette, glow, wash,
              washWeight, washColor);
}

void CImageResource::BlitFrameIndexedMirrored(int32_t frame, CSurfaceResource* dest, int32_t x, int32_t y,
                                              const plat::raster::Rect* clip, int32_t opacity, bool blendHalf,
                                              bool grey, bool flipVertical, const uint16_t* palette,
                                              bool glow, bool wash, float washWeight,
                                              const uint8_t* washColor) {
    BlitFrameMirrored(frame, dest, x, y, clip, opacity, blendHalf, grey, flipVertical, palette, glow, wash,
                      washWeight, washColor);
}

// False means only that the frame index was refused. An empty frame or a lock without pixels draws
// nothing and still returns true.
bool CImageResource::DrawFrame(int32_t frame, const plat::LockInfo& dest, int32_t x, int32_t y,
                               const plat::raster::Rect* clip, const FrameDraw& draw) {
    const int32_t row = draw.mirrored ? kRowMirrored : IsPalettised() ? kRowIndexed : kRowBlitFrame;
    if (!CheckFrame(frame, row)) return false;
    DrawFrameUnchecked(frame, TargetOf(dest), x, y, clip, draw);
    return true;
}

// The index must have passed CheckFrame, since it is used here as it comes. Palettised frames
// ignore the draw's opacity and half blending; the other frames ignore its palette, glow and wash.
void CImageResource::DrawFrameUnchecked(int32_t frame, const PixelTarget& target, int32_t x, int32_t y,
                                        const plat::raster::Rect* clip, const FrameDraw& d) {
    const SpanImageView view = ViewOf(m_picture, size_t(frame));
    if (view.runCount == 0 || !target.bits) return;
    const ClipRect c = FormClipRect(clip, target);
    if (view.indexed) {
        // Tint, grey and glow are worked out on colours, so a kind without colour arithmetic is
        // replaced by the display's.
        const int32_t kind = HasColorArithmetic(m_kind) ? m_kind : GetDisplayPixelKind();
        // Read once, so the glow phase and the style's time belong to the same moment.
        const uint32_t now = plat::timeGetTime();
        IndexedStyle style;
        style.kind = kind;
        style.mirrored = d.mirrored;
        style.flipVertical = d.flipVertical;
        style.outline = m_outline;
        style.wash = d.wash;
        style.washWeight = d.washWeight;
        style.glowPhase = GlowPhase(now);
        style.washColor = d.washColor;
        style.timeMs = now;
        // The effects go into a copy that lasts for this draw. Written into the picture's own
        // palette they would add up from draw to draw.
        uint16_t working[256];
        PrepareIndexedPalette(d.palette ? d.palette : m_picture.palette.data(), working, kind, d.glow,
                              style.glowPhase, m_tint, m_tintFactors, d.grey);
        BlitSpansIndexed(target, c, view, x, y, working, style);
        return;
    }
    SpanStyle style;
    style.kind = m_kind;
    style.transparent = GetTransparentColor();
    style.opacity = d.opacity;
    style.mirrored = d.mirrored;
    style.flipVertical = d.flipVertical;
    style.outline = m_outline;
    style.grey = d.grey;
    style.highlight = m_highlight;
    style.tint = m_tint;
    std::copy(m_tintFactors, m_tintFactors + 3, style.tintFactors);
    style.blendHalf = d.blendHalf;
    BlitSpans(target, c, view, x, y, style);
}

// Only the shape and the mirroring reach the blitter; tint, outline and highlight play no part.
bool CImageResource::BlitFrameSolid(int32_t frame, const plat::LockInfo& dest, int32_t x, int32_t y,
                                    const plat::raster::Rect* clip) {
    if (!CheckFrame(frame, kRowBlitFrame)) return false;
    const PixelTarget target = TargetOf(dest);
    BlitSpansSolid(target, FormClipRect(clip, target), ViewOf(m_picture, size_t(frame)), x, y, false);
    return true;
}

bool CImageResource::BlitFrameSolidMirrored(int32_t frame, const plat::LockInfo& dest, int32_t x, int32_t y,
                                            const plat::raster::Rect* clip) {
    if (!CheckFrame(frame, kRowMirrored)) return false;
    const PixelTarget target = TargetOf(dest);
    BlitSpansSolid(target, FormClipRect(clip, target), ViewOf(m_picture, size_t(frame)), x, y, true);
    return true;
}

// The opacity is accepted but not used: a shadow's strength is the same whatever is passed.
bool CImageResource::BlitFrameShadow(int32_t frame, CSurfaceResource* dest, int32_t x, int32_t y,
                                     const plat::raster::Rect* clip, int32_t /*opacity*/) {
    return DrawShadow(frame, LockOf(dest), x, y, clip, false);
}

bool CImageResource::BlitFrameShadowMirrored(int32_t frame, CSurfaceResource* dest, int32_t x, int32_t y,
                                             const plat::raster::Rect* clip, int32_t /*opacity*/) {
    return DrawShadow(frame, LockOf(dest), x, y, clip, true);
}

// Tries the soft shadow when the option is on and falls back to the hard one when DrawSoftShadow
// returns false. An empty frame or an unlocked surface counts as done; only a refused index
// returns false.
bool CImageResource::DrawShadow(int32_t frame, const plat::LockInfo& dest, int32_t x, int32_t y,
                                const plat::raster::Rect* clip, bool mirrored) {
    if (!CheckFrame(frame, mirrored ? kRowShadowMirrored : kRowShadow)) return false;
    const SpanImageView view = ViewOf(m_picture, size_t(frame));
    const PixelTarget target = TargetOf(dest);
    if (view.runCount == 0 || !target.bits) return true;
    const ClipRect c = FormClipRect(clip, target);
    // The soft shadow needs the image manager's work texture and the 3D device;
    // without them the shadow is drawn hard.
    if (g_options.GetByte(kOptionSoftShadow) && DrawSoftShadow(frame, x, y, clip, target, mirrored))
        return true;
    BlitHardShadow(target, c, view, x, y, mirrored);
    return true;
}

// Renders the shadow's shape into the work texture and draws that as one quad through the 3D
// device. The target gives only the clip here; its pixels are not written through the lock. False
// asks the caller for a hard shadow, so it is returned only before anything has been drawn.
bool CImageResource::DrawSoftShadow(int32_t frame, int32_t x, int32_t y, const plat::raster::Rect* clip,
                                    const PixelTarget& target, bool mirrored) {
    CTextureResource* work = g_pImageMgr ? g_pImageMgr->GetWorkTexture() : nullptr;
    CDirect3D* d3d = g_pDirect3D;
    if (!work || !d3d) return false;
    plat::LockInfo lock;
    if (!work->Lock(&lock)) return false;
    const int32_t side = g_pImageMgr->GetWorkTextureSide();
    SoftShadowQuad q;
    const bool any = RenderSoftShadow(TargetOf(lock), side, FormClipRect(clip, target),
                                      ViewOf(m_picture, size_t(frame)), x, y, mirrored, q);
    // Unlocked before the quad uses it as a texture, and before either way out below, so the lock
    // is never left held.
    work->Unlock();
    // Nothing of the shadow is visible. True keeps the caller from drawing a hard one instead.
    if (!any) return true;
    plat::raster::LitVertex v[4];
    // A copy, so the manager's shared quad keeps its values; what the draw takes over from it is
    // mainly the colour.
    std::copy(g_pImageMgr->m_vertices, g_pImageMgr->m_vertices + 4, v);
    // The corners run from top left to top right, bottom right and bottom left. With x = 100, minS
    // = 4 and maxS = 20 the x values are 104, 120, 120, 104.
    const int32_t xs[4] = {x + q.minS, x + q.maxS, x + q.maxS, x + q.minS};
    const int32_t ys[4] = {y + q.minT, y + q.minT, y + q.maxT, y + q.maxT};
    // The shadow may fill only part of the square work texture, so the coordinates end at q.u and
    // q.v and not at 1.
    const float us[4] = {0.0f, q.u, q.u, 0.0f}, vs[4] = {0.0f, 0.0f, q.v, q.v};
    for (int i = 0; i < 4; ++i) {
        v[i].x = float(d3d->ScreenToWorldX(xs[i]));
        v[i].y = float(d3d->ScreenToWorldY(ys[i]));
        v[i].tu = us[i];
        v[i].tv = vs[i];
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
    Matrix identity;
    SetIdentityMatrix(&identity);
    // The vertices are already in world coordinates, so a transform left by an earlier draw would
    // move the shadow.
    d3d->SetWorldTransform(identity);
    d3d->SetTexture(0, work);
    d3d->SetTextureFilter(g_config.m_bilinearFiltering);
    d3d->DrawIndexed(v, 4, kIndices, 6);
    // Only the filter is switched back. The identity world transform and the work texture in stage
    // 0 stay set, so a later draw must set its own.
    d3d->SetTextureFilter(false);
    return true;
}
