/*
 * Plays a drawing device over 16-bit surfaces in memory and passes the primary one to the display.
 * SetDisplayMode and SetClientSize open the display and fix the size CreateSurface gives the next
 * primary. Drawing goes through Blt: onto the open frame's target it is handed to the frame
 * account as a record that RunBlit can carry out, anywhere else it is done at once, and onto the
 * primary it ends in PresentPrimary. What was last copied and last presented is remembered, so
 * that a repeated frame costs little. Codes queued by InjectFault are returned by the calls in
 * place of their work.
 */
#include "platform/draw_device.h"

#include <cstring>

#include "platform/display.h"

namespace plat {

// Gives a description that LayoutOf can turn back into the same layout: the alpha flag is set just
// when the layout has an alpha mask, which is what LayoutOf goes by.
PixelFormatDesc DescribeFormat(raster::PixelFormat format) {
    PixelFormatDesc d;
    raster::PixelMasks m = raster::MasksOf(format);
    d.flags = kPfRgb | (m.alpha ? uint32_t(kPfAlphaPixels) : 0u);
    d.bitCount = 16;
    d.redMask = m.red;
    d.greenMask = m.green;
    d.blueMask = m.blue;
    d.alphaMask = m.alpha;
    return d;
}

// Finds the layout by its masks alone, since the bit count is 16 for them all. On false, out is
// left unwritten, so a caller has to choose a layout itself.
bool LayoutOf(const PixelFormatDesc& desc, raster::PixelFormat* out) {
    using raster::PixelFormat;
    if (desc.bitCount != 16) return false;
    for (PixelFormat f :
         {PixelFormat::kRgb565, PixelFormat::kRgb555, PixelFormat::kBgr565, PixelFormat::kArgb4444}) {
        raster::PixelMasks m = raster::MasksOf(f);
        // Without kPfAlphaPixels the description's alphaMask is ignored and counts as 0, so it can
        // match only a layout that has no alpha.
        if (m.red == desc.redMask && m.green == desc.greenMask && m.blue == desc.blueMask &&
            m.alpha == ((desc.flags & kPfAlphaPixels) ? desc.alphaMask : 0u)) {
            *out = f;
            return true;
        }
    }
    return false;
}

namespace {
DrawMachine& MachineSlot() {
    static DrawMachine machine;
    return machine;
}
}  // namespace

DrawMachine& Machine() {
    return MachineSlot();
}
// Assigns into the one machine rather than making another, so references already got from
// Machine() stay valid and see the default values.
void ResetMachine() {
    MachineSlot() = DrawMachine{};
}

// The guid only has to be that of one of the machine's drivers; the device made does not depend on
// which. Null when none matches.
std::unique_ptr<DrawDevice> DrawDevice::Create(const uint8_t guid[16]) {
    for (const DriverInfo& d : Machine().drivers)
        if (std::memcmp(d.guid, guid, 16) == 0) return std::make_unique<DrawDevice>();
    return nullptr;
}

// Codes queue up for each point and come out in the order put in: a count of 2 at kLock makes the
// next two locks that reach the check fail, and the third goes through. A count of 0 or less adds
// nothing.
void DrawDevice::InjectFault(FaultPoint point, HResult code, int count) {
    for (int i = 0; i < count; ++i) m_faults[point].push_back(code);
}

// Uses up one queued fault. The code is written only when the result is true, which is why callers
// may leave theirs uninitialised.
bool DrawDevice::TakeFault(FaultPoint point, HResult* code) {
    auto it = m_faults.find(point);
    if (it == m_faults.end() || it->second.empty()) return false;
    *code = it->second.front();
    it->second.pop_front();
    return true;
}

// Only looks: the fault stays queued for the call that will take it.
bool DrawDevice::FaultWaits(FaultPoint point) const {
    auto it = m_faults.find(point);
    return it != m_faults.end() && !it->second.empty();
}

// Opens no display; the full-screen flag decides later whether the mode's size or the window's
// counts.
HResult DrawDevice::SetCooperativeLevel(void* window, uint32_t flags) {
    m_window = window;
    m_fullScreen = (flags & kCoopFullScreen) != 0;
    return kOk;
}

HResult DrawDevice::SetDisplayMode(int width, int height, int bits, int refreshRate) {
    HResult fault;
    if (TakeFault(FaultPoint::kSetDisplayMode, &fault)) return fault;
    if (width <= 0 || height <= 0 || bits != 16) return dderr::kUnsupportedMode;
    // A rate of 0 asks for no particular one and is accepted on every machine. Another rate is
    // only checked here, not passed to the display.
    if (refreshRate != 0 && !Machine().refreshRatesSupported) return dderr::kUnsupportedMode;
    m_modeWidth = width;
    m_modeHeight = height;
    m_modeBits = bits;
    return GetDisplay().Open(width, height, true) ? kOk : dderr::kUnsupportedMode;
}

// Any of the pointers may be null. The mode's size is given only while full screen with a mode
// set; otherwise it is the desktop's. Depth and format come from the machine in both cases.
HResult DrawDevice::GetDisplayMode(int* width, int* height, int* bits, PixelFormatDesc* format) const {
    const DrawMachine& m = Machine();
    bool modeSet = m_fullScreen && m_modeWidth > 0;
    if (width) *width = modeSet ? m_modeWidth : m.desktopWidth;
    if (height) *height = modeSet ? m_modeHeight : m.desktopHeight;
    if (bits) *bits = m.reportedBits ? m.reportedBits : int(m.desktopFormat.bitCount);
    if (format) *format = m.desktopFormat;
    return kOk;
}

// The size is kept even in full screen, for a primary created in a window later. A width or height
// of 0 or less opens nothing, and CreateSurface then takes the desktop's in its place.
void DrawDevice::SetClientSize(int width, int height) {
    m_clientWidth = width;
    m_clientHeight = height;
    if (!m_fullScreen && width > 0 && height > 0) GetDisplay().Open(width, height, false);
}

HResult DrawDevice::CreateSurface(const SurfaceDesc& desc, SurfacePtr* out) {
    *out = nullptr;
    HResult fault;
    if (TakeFault(FaultPoint::kCreateSurface, &fault)) return fault;
    auto s = std::make_shared<DrawSurface>();
    s->m_caps = (desc.flags & kDescCaps) ? desc.caps : 0;
    int w = 0, h = 0;
    PixelFormatDesc format = Machine().desktopFormat;
    if (s->m_caps & kCapsPrimarySurface) {
        // The device does not keep the primary alive: once its last owner lets go, another may be
        // created.
        if (!m_primary.expired()) return dderr::kPrimarySurfaceAlreadyExists;
        m_presented = nullptr;  // a new primary, perhaps where the old one was
        if (m_fullScreen) {
            w = m_modeWidth;
            h = m_modeHeight;
        } else {
            w = m_clientWidth > 0 ? m_clientWidth : Machine().desktopWidth;
            h = m_clientHeight > 0 ? m_clientHeight : Machine().desktopHeight;
        }
    } else {
        // Other surfaces need both sizes given, each from 1 to 16384.
        if (!(desc.flags & kDescWidth) || !(desc.flags & kDescHeight)) return kErrInvalidArg;
        w = desc.width;
        h = desc.height;
        if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return kErrInvalidArg;
        // A primary does not come this way, so it has the desktop's format whatever the
        // description asks for.
        if (desc.flags & kDescPixelFormat) format = desc.pixelFormat;
    }
    raster::PixelFormat layout;
    if (s->m_caps & kCapsZBuffer) {
        // Depth surfaces keep 16-bit values; the layout is only a container.
        layout = raster::PixelFormat::kRgb565;
    } else if (!LayoutOf(format, &layout)) {
        // A desktop with an unknown layout still gets 5-6-5 buffers.
        if (desc.flags & kDescPixelFormat) return dderr::kInvalidPixelFormat;
        layout = raster::PixelFormat::kRgb565;
    }
    // The format asked for is kept beside the pixels' real layout. The two differ for a depth
    // surface and for a desktop of unknown layout.
    s->m_format = format;
    s->m_pixels.Reset(w, h, layout);
    // One back buffer is made however many are asked for. The primary owns it, and it has the same
    // size and layout.
    if ((s->m_caps & kCapsPrimarySurface) && (s->m_caps & kCapsFlip) && desc.backBufferCount > 0) {
        auto back = std::make_shared<DrawSurface>();
        back->m_caps = kCapsBackBuffer | kCapsVideoMemory | kCaps3DDevice;
        back->m_format = format;
        back->m_pixels.Reset(w, h, layout);
        s->m_attached = back;
    }
    // Set only after every check has passed, so a failed call does not leave the device believing
    // it has a primary.
    if (s->m_caps & kCapsPrimarySurface) m_primary = s;
    *out = s;
    return kOk;
}

// Hands out just the back buffer made with the primary. A depth surface joined by
// AddAttachedSurface is kept apart and cannot be fetched here.
HResult DrawDevice::GetAttachedSurface(const SurfacePtr& surface, uint32_t caps, SurfacePtr* out) {
    *out = nullptr;
    if (!surface || !surface->m_attached) return kErrInvalidArg;
    if ((caps & kCapsBackBuffer) == 0) return kErrInvalidArg;
    *out = surface->m_attached;
    return kOk;
}

HResult DrawDevice::AddAttachedSurface(const SurfacePtr& surface, const SurfacePtr& zbuffer) {
    if (!surface || !zbuffer) return kErrInvalidArg;
    surface->m_zbuffer = zbuffer;
    return kOk;
}

HResult DrawDevice::SetClipWindow(const SurfacePtr& primary, void* window) {
    if (!primary) return kErrInvalidArg;
    m_window = window;
    return kOk;
}

// True while the display's last frame came from this primary: it was the last one shown, it has
// not been locked since, the display is the same object, and nobody else has presented there. If
// the count was 7 after our present and is now 8, another frame has taken its place.
bool DrawDevice::DisplayShowsPrimary(const DrawSurface* primary) const {
    const Display& display = GetDisplay();
    return primary == m_presented && !m_primaryWritten && &display == m_presentedOn &&
           display.PresentCount() == m_presentedCount;
}

// Also asks that the pixels are still those presented. Blt must ask this before it copies new rows
// in, because afterwards the version may have moved on.
bool DrawDevice::DisplayHoldsPrimary(const DrawSurface* primary) const {
    return DisplayShowsPrimary(primary) && primary->m_pixels.Version() == m_presentedVersion;
}

// Picks the cheapest present that is still right. The two short ways count on the display having
// kept this primary's last frame, so without that the whole frame is sent, even if the blit
// changed nothing.
void DrawDevice::PresentPrimary(DrawSurface* primary, bool unchanged, const RowSpan* changedRows) {
    ++m_primaryBlits;
    Display& display = GetDisplay();
    const raster::Surface& pixels = primary->m_pixels;
    bool shown;
    if (unchanged && DisplayShowsPrimary(primary))
        shown = display.PresentAgain(pixels);
    else if (changedRows && DisplayShowsPrimary(primary))
        shown = display.PresentRows(pixels, changedRows->first, changedRows->end);
    else
        shown = display.Present(pixels);
    // After a failed present nothing counts as shown, so the next one sends the whole frame.
    m_presented = shown ? primary : nullptr;
    m_presentedOn = &display;
    // Read after the present, so that our own present is not taken for somebody else's.
    m_presentedCount = display.PresentCount();
    m_presentedVersion = pixels.Version();
    m_primaryWritten = false;
}

namespace {

// A plain copy of one rectangle onto another of the same size and layout,
// both inside their surfaces (the finished frame onto the primary).
bool IsPlainCopy(const raster::Surface& dst, const raster::Rect& dr, const raster::Surface& src,
                 const raster::Rect& sr, uint32_t flags) {
    const auto inside = [](const raster::Surface& s, const raster::Rect& r) {
        return r.left >= 0 && r.top >= 0 && r.right <= s.Width() && r.bottom <= s.Height();
    };
    // CopyChangedRows moves raw 16-bit values, so whatever needs a key test, conversion, scaling
    // or clipping must go to raster::Blit. A surface copied onto itself is ruled out because
    // CopyChangedPixels needs rows that do not overlap.
    return !(flags & kBltKeySrc) && dst.Format() == src.Format() && dr.Width() == sr.Width() &&
           dr.Height() == sr.Height() && inside(dst, dr) && inside(src, sr) && &dst != &src;
}

// Copies the rows of a plain copy that differ; gives the span of the
// destination's rows that did (empty when none).
DrawDevice::RowSpan CopyChangedRows(raster::Surface& dst, const raster::Rect& dr, const raster::Surface& src,
                                    const raster::Rect& sr) {
    DrawDevice::RowSpan changed{0, 0};
    const size_t width = size_t(dr.Width());
    for (int y = 0; y < dr.Height(); ++y) {
        uint16_t* d = dst.Row(dr.top + y) + dr.left;
        const uint16_t* s = src.Row(sr.top + y) + sr.left;
        if (!CopyChangedPixels(d, s, width)) continue;
        // An empty span means no change so far, so first is set once and end moves on with each
        // changed row. If only rows 3 and 7 differ, the span is [3, 8), with the equal rows
        // between them included.
        if (changed.first == changed.end) changed.first = dr.top + y;
        changed.end = dr.top + y + 1;
    }
    return changed;
}

}  // namespace

// Injected faults come first, then lost surfaces, then locked ones; a call refused by one of these
// draws and presents nothing. A null dstRect or srcRect means the whole surface.
HResult DrawDevice::Blt(DrawSurface* dst, const raster::Rect* dstRect, DrawSurface* src,
                        const raster::Rect* srcRect, uint32_t flags, uint16_t fill) {
    if (!dst) return kErrInvalidArg;
    HResult fault;
    if (TakeFault(dst->IsPrimary() ? FaultPoint::kBltToPrimary : FaultPoint::kBlt, &fault)) return fault;
    if (dst->m_lost || (src && src->m_lost)) return dderr::kSurfaceLost;
    if (dst->m_locked || (src && src->m_locked)) return dderr::kWasStillDrawing;
    raster::Rect dr = dstRect ? *dstRect : dst->m_pixels.Bounds();
    // Writes to the open frame's target must go through the account, which may put them off;
    // drawing here at once would put them out of order.
    if (m_frames.Target() == &dst->m_pixels) return AccountedBlt(dst, dr, src, srcRect, flags, fill);
    bool unchanged = false;
    // The rows a plain copy changed, when the display holds what the primary
    // held before it: the display need read only those.
    RowSpan changedRows{0, 0};
    bool rowsKnown = false;
    if (flags & kBltColorFill) {
        raster::Fill(dst->m_pixels, dr, fill);
    } else {
        if (!src) return kErrInvalidArg;
        raster::Rect sr = srcRect ? *srcRect : src->m_pixels.Bounds();
        if (sr.Empty() || dr.Empty()) return kErrInvalidArg;
        if (dst->IsPrimary() && IsPlainCopy(dst->m_pixels, dr, src->m_pixels, sr, flags)) {
            // The frame's target while the frame is open: its version does
            // not show the writes put off, which are carried out first.
            if (m_frames.Target() == &src->m_pixels) m_frames.Untracked();
            // A frame that matches the one on the screen need not be copied
            // (nor compared again by the display).
            PrimaryCopy& last = m_lastCopy;
            const auto same = [](const raster::Rect& a, const raster::Rect& b) {
                return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
            };
            // The same copy as last time, with neither surface written since: the primary already
            // holds these pixels and not even a comparison is needed.
            unchanged = last.dst == dst && last.src == &src->m_pixels && same(last.dr, dr) &&
                        same(last.sr, sr) && last.srcVersion == src->m_pixels.Version() &&
                        last.dstVersion == dst->m_pixels.Version();
            if (!unchanged) {
                rowsKnown = DisplayHoldsPrimary(dst);
                changedRows = CopyChangedRows(dst->m_pixels, dr, src->m_pixels, sr);
                // A source drawn anew with the same picture has a new version but gives an empty
                // span, and so still counts as unchanged.
                unchanged = changedRows.first == changedRows.end;
            }
            // The versions are noted after the copy, so that the copy's own writes do not make the
            // next, identical one look different.
            last = {dst, &src->m_pixels, dr, sr, dst->m_pixels.Version(), src->m_pixels.Version()};
        } else {
            raster::Blit(dst->m_pixels, dr, src->m_pixels, sr,
                         (flags & kBltKeySrc) ? uint32_t(raster::kBlitSourceKey) : 0u);
        }
    }
    // Each successful blit or fill onto the primary presents it. Without known rows the pointer is
    // null and, unless nothing changed, the whole frame is sent.
    if (dst->IsPrimary()) PresentPrimary(dst, unchanged, rowsKnown ? &changedRows : nullptr);
    return kOk;
}

namespace {

// A blit or fill onto the frame's target: everything its pixels depend on, in
// a record whose padding is cleared so that two compare as bytes.
struct BlitKey {
    const raster::Surface* src;  // null: a fill
    // Decides how RunBlit gets its pixels when the operation was put off: from the source itself,
    // or from the copy behind the record.
    uint64_t version;            // 0: the source's pixels under srcRect follow the record
    int width, height;
    raster::PixelFormat format;
    bool hasKey;
    uint16_t keyLow, keyHigh, fill;
    raster::Rect dr, sr;
    uint32_t flags;
};

// A source rectangle of at most this many pixels is known by its pixels
// rather than its surface's version: a picture drawn anew each frame into
// the same scratch surface (a text) is then the same op while it looks the
// same, and the op reads its pixels from the record.
constexpr int kPixelsKept = 32768;

// Carries out one recorded fill or blit on the target, or nothing when the account skips it. The
// record is copied out first, since plain bytes need not be aligned for a BlitKey.
int RunBlit(FrameAccount::Op&, const uint8_t* bytes, FrameAccount::Mode mode, raster::Surface& target) {
    if (mode == FrameAccount::Mode::kSkip) return 0;
    BlitKey key;
    std::memcpy(static_cast<void*>(&key), bytes, sizeof key);
    if (!key.src) {
        raster::Fill(target, key.dr, key.fill);
    } else if (key.version || mode == FrameAccount::Mode::kRun) {
        // (Carried out at once, the source still holds what the record keeps.)
        raster::Blit(target, key.dr, *key.src, key.sr, key.flags);
    } else {
        // The kept pixels in a surface of their own, with the source's layout
        // and key: the source rectangle lies inside the source, so the blit
        // reads and clips the same from there.
        static raster::Surface source;
        const int width = key.sr.Width(), height = key.sr.Height();
        if (source.Width() != width || source.Height() != height || source.Format() != key.format)
            source.Reset(width, height, key.format);
        // The scratch surface is reused from one operation to the next, so an earlier key has to
        // be removed as well as a new one set.
        if (key.hasKey)
            source.SetColorKey(key.keyLow, key.keyHigh);
        else
            source.ClearColorKey();
        // The kept rows are packed at two bytes a pixel with no gaps, while the surface may have a
        // wider pitch; hence the copy row by row.
        const size_t rowBytes = size_t(width) * 2;
        const uint8_t* from = bytes + sizeof key;
        for (int y = 0; y < height; ++y, from += rowBytes) std::memcpy(source.Row(y), from, rowBytes);
        // The scratch holds only the rectangle, so it now starts at the origin: (10, 20)-(42, 36)
        // becomes (0, 0)-(32, 16). The destination stays as it was.
        key.sr = raster::Rect{0, 0, width, height};
        raster::Blit(target, key.dr, source, key.sr, key.flags);
    }
    return 0;
}

}  // namespace

// Turns a blit or fill into a record for the frame account instead of drawing it. Its argument
// checks match those in Blt, which has already dealt with faults, locks and losses.
HResult DrawDevice::AccountedBlt(DrawSurface* dst, const raster::Rect& dr, DrawSurface* src,
                                 const raster::Rect* srcRect, uint32_t flags, uint16_t fill) {
    BlitKey key;
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    key.dr = dr;
    const raster::Surface* source = nullptr;
    bool covers = false;
    if (flags & kBltColorFill) {
        key.fill = fill;
        const raster::Rect all = dst->m_pixels.Bounds();
        // Only a fill over the whole target is reported as covering it, since nothing drawn before
        // can show through. A blit does not claim this, even when its rectangle is as large.
        covers = dr.left <= 0 && dr.top <= 0 && dr.right >= all.right && dr.bottom >= all.bottom;
    } else {
        if (!src) return kErrInvalidArg;
        const raster::Rect sr = srcRect ? *srcRect : src->m_pixels.Bounds();
        if (sr.Empty() || dr.Empty()) return kErrInvalidArg;
        source = &src->m_pixels;
        key.src = source;
        key.version = source->Version();
        key.width = source->Width();
        key.height = source->Height();
        key.format = source->Format();
        key.hasKey = source->HasColorKey();
        key.keyLow = source->KeyLow();
        key.keyHigh = source->KeyHigh();
        key.sr = sr;
        key.flags = (flags & kBltKeySrc) ? uint32_t(raster::kBlitSourceKey) : 0u;
        const bool inside = sr.left >= 0 && sr.top >= 0 && sr.right <= key.width && sr.bottom <= key.height;
        // The rows are read directly, without clipping, so the rectangle must lie inside the
        // source. The target itself is left out because its writes may still be put off. A 200 x
        // 100 text (20000 pixels) is kept by its pixels; a 640 x 480 picture (307200) goes by its
        // version.
        if (inside && sr.Width() * sr.Height() <= kPixelsKept && source != m_frames.Target()) {
            key.version = 0;
            // The operation no longer depends on the surface's version, so no source is named to
            // the account. key.src stays set, or RunBlit would take the record for a fill.
            source = nullptr;
        }
    }
    std::vector<uint8_t>& bytes = m_frames.KeyBuffer();
    const auto* from = reinterpret_cast<const uint8_t*>(&key);
    bytes.assign(from, from + sizeof key);
    // The source's pixels under srcRect follow the record, row by row.
    FrameAccount::KeyTail pixels;
    // Describes the rows where they lie in the source: a 32 x 16 rectangle gives 16 rows of 64
    // bytes, a pitch apart.
    if (key.src && !key.version) {
        pixels.data = reinterpret_cast<const uint8_t*>(key.src->Row(key.sr.top) + key.sr.left);
        pixels.rowBytes = size_t(key.sr.Width()) * 2;
        pixels.stride = size_t(key.src->Pitch());
        pixels.rows = size_t(key.sr.Height());
    }
    m_frames.Submit(&RunBlit, this, &source, source ? 1 : 0, covers, &pixels, pixels.rows ? 1 : 0);
    return kOk;
}

// The destination takes the source rectangle's size, so nothing is scaled: 32 x 16 pixels at (10,
// 20) fill (10, 20)-(42, 36). src is checked here because its bounds are read before Blt is
// called; dst is left to Blt's own check.
HResult DrawDevice::BltFast(DrawSurface* dst, int x, int y, DrawSurface* src, const raster::Rect* srcRect,
                            uint32_t flags) {
    if (!src) return kErrInvalidArg;
    raster::Rect sr = srcRect ? *srcRect : src->m_pixels.Bounds();
    raster::Rect dr{x, y, x + sr.Width(), y + sr.Height()};
    (void)flags;
    return Blt(dst, &dr, src, &sr, 0);
}

// Gives direct access to the pixels until Unlock. Meanwhile a second lock, or a blit from or to
// the surface, returns kWasStillDrawing.
HResult DrawDevice::Lock(DrawSurface* surface, LockInfo* out) {
    if (!surface || !out) return kErrInvalidArg;
    HResult fault;
    if (TakeFault(FaultPoint::kLock, &fault)) return fault;
    if (surface->m_lost) return dderr::kSurfaceLost;
    if (surface->m_locked) return dderr::kWasStillDrawing;
    surface->m_locked = true;
    // Writes through the pointer are not seen here, so the display is taken to be out of date
    // until the next present.
    if (surface->IsPrimary()) m_primaryWritten = true;
    out->bits = surface->m_pixels.Bits();
    out->pitch = surface->m_pixels.Pitch();
    out->width = surface->m_pixels.Width();
    out->height = surface->m_pixels.Height();
    return kOk;
}

// Fails for a surface that is not locked. Unlocking the primary does not present it; what was
// written is shown with the next blit onto it.
HResult DrawDevice::Unlock(DrawSurface* surface) {
    if (!surface || !surface->m_locked) return kErrInvalidArg;
    surface->m_locked = false;
    // What was written through the lock's pointer is a change of the pixels.
    surface->m_pixels.MarkWritten();
    return kOk;
}

// A null surface counts as not lost.
HResult DrawDevice::IsLost(const DrawSurface* surface) const {
    return surface && surface->m_lost ? dderr::kSurfaceLost : kOk;
}

// Only clears the mark and leaves the pixels as they are. The call is counted even if the surface
// was not lost.
HResult DrawDevice::Restore(DrawSurface* surface) {
    if (!surface) return kErrInvalidArg;
    ++m_restores;
    surface->m_lost = false;
    return kOk;
}

// key points to two values, the low and the high end, each cut to 16 bits; null removes the key.
HResult DrawDevice::SetColorKey(DrawSurface* surface, uint32_t flags, const uint32_t* key) {
    if (!surface) return kErrInvalidArg;
    (void)flags;
    if (!key)
        surface->m_pixels.ClearColorKey();
    else
        surface->m_pixels.SetColorKey(uint16_t(key[0]), uint16_t(key[1]));
    return kOk;
}

// An empty list has two meanings, told apart by result: a fault code, or kOk on a machine without
// a depth format.
std::vector<PixelFormatDesc> DrawDevice::EnumZBufferFormats(Device3DKind kind, HResult* result) {
    (void)kind;
    HResult fault;
    if (TakeFault(FaultPoint::kEnumZBuffer, &fault)) {
        *result = fault;
        return {};
    }
    *result = kOk;
    if (!Machine().zBufferFormat) return {};
    PixelFormatDesc z;
    z.flags = kPfZBuffer;
    z.bitCount = 16;
    return {z};
}

// The device gets a plain pointer to the target's pixels and does not own them, so the target has
// to outlive it. On failure out is left as it was.
HResult DrawDevice::CreateDevice3D(Device3DKind kind, const SurfacePtr& target,
                                   std::unique_ptr<raster::Device3D>* out) {
    (void)kind;
    HResult fault;
    if (TakeFault(FaultPoint::kCreateDevice3D, &fault)) return fault;
    if (!target) return kErrInvalidArg;
    auto dev = std::make_unique<raster::Device3D>();
    dev->SetRenderTarget(&target->m_pixels);
    *out = std::move(dev);
    return kOk;
}

}  // namespace plat
