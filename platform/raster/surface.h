// Owned 16-bit pixel buffers and the 2D operations on them: clipped copies,
// nearest-neighbour stretches, source colour keys and colour fills.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster/pixel.h"

namespace plat::raster {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

Rect Intersect(const Rect& a, const Rect& b);

class Surface;

// Watching a surface: its watcher hears of an access before the surface's
// pixels (or its colour key) are touched, while the surface carries a watch.
// kWatchRead asks for every access, kWatchWrite for writable accesses,
// changes of the key, a Reset and the surface's end. The watcher (the frame's
// account of the render target's writes) takes its watches off before it goes.
enum WatchFlags : uint8_t { kWatchNone = 0, kWatchRead = 1, kWatchWrite = 2 };
class ISurfaceWatcher {
public:
    virtual ~ISurfaceWatcher() = default;
    virtual void Touched(const Surface& surface, bool write) = 0;
};

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, PixelFormat format);
    // A copy holds the pixels, never the watch; a surface written over by
    // another counts as written.
    Surface(const Surface& other);
    Surface(Surface&& other) noexcept;
    Surface& operator=(const Surface& other);
    Surface& operator=(Surface&& other) noexcept;
    ~Surface() {
        if (m_watch) Touched(true);
    }

    void SetWatch(uint8_t flags, ISurfaceWatcher* watcher) const {
        m_watch = watcher ? flags : uint8_t(kWatchNone);
        m_watcher = m_watch ? watcher : nullptr;
    }
    uint8_t Watch() const { return m_watch; }

    // Reallocates (contents cleared to 0).
    void Reset(int width, int height, PixelFormat format);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Bytes from one row to the next.
    int Pitch() const { return m_pitch; }
    PixelFormat Format() const { return m_format; }
    bool Valid() const { return m_width > 0 && m_height > 0; }
    Rect Bounds() const { return {0, 0, m_width, m_height}; }

    // Writable access forgets that the surface is uniform (and its alpha extents).
    // Any access to the pixels makes a fill put off (FillLater) first.
    uint16_t* Row(int y) {
        if (m_watch) Touched(true);
        if (m_fillPending) ApplyPendingFill();
        MarkWritten();
        return reinterpret_cast<uint16_t*>(m_bytes.data() + size_t(y) * m_pitch);
    }
    const uint16_t* Row(int y) const {
        if (m_watch) Touched(false);
        if (m_fillPending) ApplyPendingFill();
        return reinterpret_cast<const uint16_t*>(m_bytes.data() + size_t(y) * m_pitch);
    }
    uint16_t& At(int x, int y) { return Row(y)[x]; }
    uint16_t At(int x, int y) const { return Row(y)[x]; }
    uint8_t* Bits() {
        if (m_watch) Touched(true);
        if (m_fillPending) ApplyPendingFill();
        MarkWritten();
        return m_bytes.data();
    }
    // The pixels were written through a pointer handed out before (a lock's,
    // given back at its unlock): as a writable access now, so that a version
    // read while the pointer was out is not taken for these pixels.
    void MarkWritten() {
        if (m_watch) Touched(true);
        m_uniform = false;
        m_alphaExtentsValid = false;
        m_changed = true;
    }
    const uint8_t* Bits() const {
        if (m_watch) Touched(false);
        if (m_fillPending) ApplyPendingFill();
        return m_bytes.data();
    }

    // True while every pixel is known to hold UniformValue(): after Reset and
    // after a Fill of the whole surface, until the next writable access. (A
    // uniform texture is sampled once per triangle.)
    bool IsUniform() const {
        if (m_watch) Touched(false);
        return m_uniform && Valid();
    }
    uint16_t UniformValue() const { return m_uniformValue; }
    void MarkUniform(uint16_t value) {
        if (m_watch) Touched(true);
        m_uniform = true;
        m_uniformValue = value;
    }
    // Every pixel holds the value from now on; the writing is put off until
    // the pixels are first read or written, and left out when a copy over
    // the whole surface comes first (the clear of a frame that a full-screen
    // picture then covers).
    void FillLater(uint16_t value) {
        if (m_watch) Touched(true);
        MarkUniform(value);
        m_alphaExtentsValid = false;
        m_fillPending = true;
        m_changed = true;
    }
    // The whole surface is about to be written over: a fill put off is dropped.
    void DropPendingFill() {
        if (m_watch) Touched(true);
        m_fillPending = false;
    }

    // A number that stands for the pixels as they are: it changes after any
    // writable access (or Reset, or FillLater) and is never handed to two
    // states of any surface, so a picture drawn from a texture can be known
    // to be the same by the texture's address and this number.
    uint64_t Version() const;
    // A4R4G4B4 only: for row y, the columns [first, end) from the first to the
    // last texel whose alpha is not 0 (an empty range for a wholly clear row),
    // worked out when first asked after a change.
    void AlphaExtent(int y, int& first, int& end) const {
        if (m_watch) Touched(false);
        if (!m_alphaExtentsValid) FindAlphaExtents();
        first = m_alphaExtents[size_t(y) * 2];
        end = m_alphaExtents[size_t(y) * 2 + 1];
    }
    // The same for every row at once: first and end of row y at entries 2y
    // and 2y + 1, good until the pixels next change.
    const int32_t* AlphaExtents() const {
        if (m_watch) Touched(false);
        if (!m_alphaExtentsValid) FindAlphaExtents();
        return m_alphaExtents.data();
    }

    // Source colour key: pixels with a raw value in [low, high] are skipped by
    // keyed blits (and, for textures, dropped by the triangle rasteriser).
    void SetColorKey(uint16_t low, uint16_t high) {
        if (m_watch) Touched(true);
        m_hasKey = true;
        m_keyLow = low;
        m_keyHigh = high;
    }
    void ClearColorKey() {
        if (m_watch) Touched(true);
        m_hasKey = false;
    }
    bool HasColorKey() const { return m_hasKey; }
    uint16_t KeyLow() const { return m_keyLow; }
    uint16_t KeyHigh() const { return m_keyHigh; }

    // About to be written by an operation that works state out before its
    // first pixel (the triangle rasteriser): whoever watches the surface
    // hears of it now, before any of that state exists, not in the middle.
    void WillWrite() const {
        if (m_watch) Touched(true);
    }

private:
    // Calls the watch hook when the surface's watch asks for this access.
    void Touched(bool write) const;
    void TakeFrom(const Surface& other);
    void FindAlphaExtents() const;
    void ApplyPendingFill() const;

    int m_width = 0, m_height = 0, m_pitch = 0;
    PixelFormat m_format = PixelFormat::kRgb565;
    // Mutable for a fill put off, which a read carries out.
    mutable std::vector<uint8_t> m_bytes;
    mutable bool m_fillPending = false;
    bool m_hasKey = false;
    uint16_t m_keyLow = 0, m_keyHigh = 0;
    bool m_uniform = false;
    uint16_t m_uniformValue = 0;
    mutable std::vector<int32_t> m_alphaExtents;  // first and end of each row
    mutable bool m_alphaExtentsValid = false;
    // Written since Version() was last asked: the next call hands out a new one.
    mutable bool m_changed = true;
    mutable uint64_t m_version = 0;
    mutable uint8_t m_watch = kWatchNone;
    mutable ISurfaceWatcher* m_watcher = nullptr;
};

enum BlitFlags : uint32_t {
    kBlitNone = 0,
    kBlitSourceKey = 1,  // skip pixels matching the source's colour key
};

// Copies srcRect of src onto dstRect of dst. Equal sizes copy; different sizes
// stretch with nearest sampling. Both rectangles are clipped to their surfaces
// (a clipped part of one is cut from the other in proportion). Pixels are
// converted when the two layouts differ. Returns false for empty or invalid
// rectangles (nothing drawn).
bool Blit(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect, uint32_t flags);

// Fills rect (clipped) of dst with a raw 16-bit value.
void Fill(Surface& dst, const Rect& rect, uint16_t value);

}  // namespace plat::raster
