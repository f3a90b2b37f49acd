/*
 * Brings finished 16-bit frames to the window. SdlDisplay first takes each frame into a
 * ShownFrame, a 5-6-5 copy that remembers which rows changed, and then decides whether the window
 * has to be drawn at all. If so, the changed rows go into a texture and are presented; if not, the
 * frame still waits its turn, because PresentPacer keeps the rate steady either way.
 * RecordingDisplay keeps the frames in memory instead, and SetDisplay chooses the display that
 * GetDisplay returns.
 */
#include "platform/display.h"

#include <SDL.h>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/bmp_file.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/raster/simd_spans.h"
#include "platform/window_native.h"

namespace plat {

namespace {

// Rows [first, end) of frame into out, a 16-bit picture of the same size.
void ConvertRowsToRgb565(const raster::Surface& frame, raster::Surface& out, int first, int end) {
    // The range is clamped to the frame, so a caller may pass rows that reach past either edge.
    // The size and format of out must already be right.
    for (int y = std::max(first, 0); y < std::min(end, frame.Height()); ++y) {
        const uint16_t* s = frame.Row(y);
        uint16_t* d = out.Row(y);
        if (frame.Format() == raster::PixelFormat::kRgb565) {
            std::memcpy(d, s, size_t(frame.Width()) * 2);
        } else {
            for (int x = 0; x < frame.Width(); ++x) d[x] = raster::ToRgb565(frame.Format(), s[x]);
        }
    }
}

#if defined(__x86_64__)
// 64 pixels a step, then 16; each step's pixels written only when one of
// them differs. Gives the pixels done; changed is set when any differed.
__attribute__((target("avx2"))) size_t CopyChangedAvx2(uint16_t* to, const uint16_t* from, size_t count,
                                                       bool& changed) {
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const auto* s = reinterpret_cast<const __m256i*>(from + i);
        auto* d = reinterpret_cast<__m256i*>(to + i);
        const __m256i s0 = _mm256_loadu_si256(s), s1 = _mm256_loadu_si256(s + 1);
        const __m256i s2 = _mm256_loadu_si256(s + 2), s3 = _mm256_loadu_si256(s + 3);
        // Equal pixels give all-one bits, and the four results are combined with AND. The mask has
        // one bit for each of the 32 bytes, so -1 means that all 64 pixels match, and a single
        // different pixel is enough to have the step written.
        const __m256i same =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi16(s0, _mm256_loadu_si256(d)),
                                              _mm256_cmpeq_epi16(s1, _mm256_loadu_si256(d + 1))),
                             _mm256_and_si256(_mm256_cmpeq_epi16(s2, _mm256_loadu_si256(d + 2)),
                                              _mm256_cmpeq_epi16(s3, _mm256_loadu_si256(d + 3))));
        if (_mm256_movemask_epi8(same) == -1) continue;
        _mm256_storeu_si256(d, s0);
        _mm256_storeu_si256(d + 1, s1);
        _mm256_storeu_si256(d + 2, s2);
        _mm256_storeu_si256(d + 3, s3);
        changed = true;
    }
    for (; i + 16 <= count; i += 16) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        auto* d = reinterpret_cast<__m256i*>(to + i);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(s0, _mm256_loadu_si256(d))) == -1) continue;
        _mm256_storeu_si256(d, s0);
        changed = true;
    }
    // Up to 15 pixels remain, which the caller compares and copies.
    return i;
}
#endif

}  // namespace

// Makes to equal to from and tells whether any pixel differed. Both must hold count pixels; a
// count of 0 gives false.
bool CopyChangedPixels(uint16_t* to, const uint16_t* from, size_t count) {
    bool changed = false;
    size_t i = 0;
#if defined(__x86_64__)
    // The AVX2 code is compiled in whatever the build's own target is, so this check at run time
    // has to guard the call.
    if (raster::ActiveSimdLevel() == raster::SimdLevel::kAvx2) i = CopyChangedAvx2(to, from, count, changed);
#endif
    // The rest (the whole row without AVX2) compared, then copied.
    const size_t rest = (count - i) * sizeof(uint16_t);
    if (rest && std::memcmp(to + i, from + i, rest) != 0) {
        std::memcpy(to + i, from + i, rest);
        changed = true;
    }
    return changed;
}

void ConvertToRgb565(const raster::Surface& frame, raster::Surface& out) {
    // The surface is set up anew only when its size or format differs, so repeated frames reuse
    // its memory.
    if (out.Width() != frame.Width() || out.Height() != frame.Height() ||
        out.Format() != raster::PixelFormat::kRgb565)
        out.Reset(frame.Width(), frame.Height(), raster::PixelFormat::kRgb565);
    ConvertRowsToRgb565(frame, out, 0, frame.Height());
}

bool SaveFrameBmp(const raster::Surface& frame, std::string_view path) {
    if (!frame.Valid()) return false;
    RgbPicture picture;
    picture.width = frame.Width();
    picture.height = frame.Height();
    picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const uint16_t* s = frame.Row(y);
        uint32_t* d = picture.pixels.data() + size_t(y) * size_t(picture.width);
        for (int x = 0; x < picture.width; ++x) {
            raster::Argb c = raster::Unpack(frame.Format(), s[x]);
            // Packed as 0x00RRGGBB, the layout WriteBmp expects; the alpha is dropped.
            d[x] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
    }
    return WriteBmp(path, picture);
}

// Both functions work in microseconds. They are passed in, so the pacing can run on a time source
// other than the real one.
PresentPacer::PresentPacer(Clock clock, Sleep sleep) : m_clock(std::move(clock)), m_sleep(std::move(sleep)) {}

void PresentPacer::Reset(int refreshRate, bool vsync) {
    // The time per frame in microseconds: 60 Hz gives 1000000 / 60 = 16666. A rate of 0 or less
    // counts as 60.
    m_period = 1000000 / uint64_t(refreshRate > 0 ? refreshRate : 60);
    // With vertical sync the display is expected to do the waiting; AfterPresent measures whether
    // it does.
    m_pacing = !vsync;
    m_started = false;
    m_due = m_probeStart = 0;
    m_probed = 0;
}

void PresentPacer::WaitUntilDue() {
    // Before the first frame there is no due time to wait for.
    if (!m_started) return;
    const uint64_t now = m_clock();
    if (now < m_due) m_sleep(m_due - now);
}

void PresentPacer::AdvanceDue(uint64_t now) {
    // One period after the frame was due, so that sleeping a little long
    // does not slow the rate down; no burst of frames after a late one.
    const int64_t late = int64_t(now) - int64_t(m_due);
    // With a period of 16666 and a frame due at 100000, one shown at 103000 makes the next due at
    // 116666, which wins back the 3000 lost. One shown at 120000 is more than a period late, so
    // the schedule starts again from there, at 136666.
    m_due = m_started && late < int64_t(m_period) ? m_due + m_period : now + m_period;
    m_started = true;
}

void PresentPacer::BeforePresent() {
    if (m_pacing) WaitUntilDue();
}

void PresentPacer::AfterPresent() {
    const uint64_t now = m_clock();
    // The first frame only starts the measurement, without being counted. After that, each full
    // run of kProbeFrames is measured and a new run begins, until the pacing takes over.
    if (!m_pacing && (!m_started || ++m_probed == kProbeFrames)) {
        // A run of frames shown at more than twice the refresh rate: the
        // vertical sync does not wait, so the pacing takes over for good.
        if (m_started && now - m_probeStart < uint64_t(kProbeFrames) * m_period / 2) m_pacing = true;
        m_probeStart = now;
        m_probed = 0;
    }
    AdvanceDue(now);
}

void PresentPacer::SkipFrame() {
    // Waits even when the vertical sync does the pacing: a frame that is not presented meets no
    // sync, and the caller's loop would otherwise run unchecked.
    WaitUntilDue();
    AdvanceDue(m_clock());
}

void ShownFrame::MarkChanged(int first, int end) {
    // An empty range is replaced, not merged; otherwise the 0 it is reset to would pull each new
    // range up to the top row. Ranges that are merged also cover the rows between them: rows 5 and
    // 90 give 5 to 91.
    if (m_firstChanged >= m_endChanged) {
        m_firstChanged = first;
        m_endChanged = end;
    } else {
        m_firstChanged = std::min(m_firstChanged, first);
        m_endChanged = std::max(m_endChanged, end);
    }
    m_changed = true;
}

bool ShownFrame::Take(const raster::Surface& frame) {
    return TakeRows(frame, 0, frame.Height());
}

bool ShownFrame::TakeRows(const raster::Surface& frame, int first, int end) {
    // Without a kept frame of this size there is nothing for the other rows to fall back on, so
    // the whole frame is taken whatever range was asked for.
    if (m_frame.Width() != frame.Width() || m_frame.Height() != frame.Height() ||
        m_frame.Format() != raster::PixelFormat::kRgb565) {
        ConvertToRgb565(frame, m_frame);
        MarkChanged(0, m_frame.Height());
        return true;
    }
    bool changed = false;
    for (int y = std::max(first, 0); y < std::min(end, frame.Height()); ++y) {
        const uint16_t* s = frame.Row(y);
        uint16_t* d = m_frame.Row(y);
        bool rowChanged = false;
        if (frame.Format() == raster::PixelFormat::kRgb565) {
            if (!CopyChangedPixels(d, s, size_t(frame.Width()))) continue;
            rowChanged = true;
        } else {
            for (int x = 0; x < frame.Width(); ++x) {
                // The comparison is made after conversion, so source pixels that differ but give
                // the same 5-6-5 value do not count as a change.
                const uint16_t p = raster::ToRgb565(frame.Format(), s[x]);
                rowChanged |= d[x] != p;
                d[x] = p;
            }
        }
        if (rowChanged) MarkChanged(y, y + 1);
        changed |= rowChanged;
    }
    return changed;
}

void ConvertRowToXrgb8888(const uint16_t* row, int width, uint32_t* out) {
    int x = 0;
#if defined(__SSE2__)
    // Eight pixels a step: each channel widened by repeating its top bits,
    // green and blue into the low half of each 32-bit pixel, opaque alpha
    // and red into the high half.
    const __m128i blueMask = _mm_set1_epi16(0x1F), greenHigh = _mm_set1_epi16(0xFC),
                  greenLow = _mm_set1_epi16(0x03), redHigh = _mm_set1_epi16(0xF8),
                  alpha = _mm_set1_epi16(int16_t(0xFF00));
    for (; x + 8 <= width; x += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i b5 = _mm_and_si128(p, blueMask);
        // Five bits become eight: 16 gives 128 + 4 = 132, and 31 gives 248 + 7 = 255, so full
        // brightness stays full.
        const __m128i b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
        // Green sits in bits 5 to 10. The shift by 3 brings it to the top of the byte, and the
        // shift by 9 leaves its two highest bits at the bottom: 63 gives 0xFC + 0x03 = 255.
        const __m128i g = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 3), greenHigh),
                                       _mm_and_si128(_mm_srli_epi16(p, 9), greenLow));
        // Red needs no mask after the shift by 13, since only its three highest bits are left.
        const __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 8), redHigh), _mm_srli_epi16(p, 13));
        const __m128i low = _mm_or_si128(_mm_slli_epi16(g, 8), b), high = _mm_or_si128(r, alpha);
        // Interleaving the halves yields 0xFFRRGGBB for each pixel, the first four from the low
        // unpack and the last four from the high one.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(low, high));
    }
#endif
    // Handles the last pixels of the row, at most seven after the SSE2 loop, or the whole row
    // without it.
    for (; x < width; ++x) {
        const uint32_t p = row[x];
        out[x] = 0xFF000000u | uint32_t(raster::Expand5(p >> 11)) << 16 |
                 uint32_t(raster::Expand6((p >> 5) & 63)) << 8 | raster::Expand5(p & 31);
    }
}

bool ShownFrame::NeedsShowing(uint32_t nowMs) const {
    // The unsigned difference stays right when the tick wraps: shown at 0xFFFFFFF0 and asked at
    // 0x10, it is 32 ms.
    return !m_valid || m_changed || nowMs - m_shownAt >= kRefreshMs;
}

// Forgets the changed rows, so it may be called only once they are in the texture and presented.
// When an upload fails it is not reached, and the rows stay marked for the next try.
void ShownFrame::Shown(uint32_t nowMs) {
    m_valid = true;
    m_changed = false;
    m_shownAt = nowMs;
    m_firstChanged = m_endChanged = 0;
}

namespace {

uint64_t MonotonicMicros() {
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void SleepMicros(uint64_t micros) {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

// Writes presented frames to the file named by QM_FRAME_DUMP, once a second at most.
void MaybeDumpFrame(const raster::Surface& frame) {
    // Looked up on the first call only; a later change of the environment has no effect.
    static const char* path = std::getenv("QM_FRAME_DUMP");
    static uint32_t last = 0;
    static bool first = true;
    if (!path || !*path) return;
    uint32_t now = timeGetTime();
    // The first flag is needed because 0 is an ordinary tick value and cannot stand for "never
    // dumped".
    if (!first && now - last < 1000) return;
    first = false;
    last = now;
    SaveFrameBmp(frame, path);
}

// Draws into the program's main window if there is one, otherwise into a window it creates and
// owns. Open builds window, renderer and texture in that order and keeps what still fits, so it
// can be called again for a new size or mode.
class SdlDisplay : public Display {
public:
    ~SdlDisplay() override { Close(); }

    bool Open(int width, int height, bool fullScreen) override {
        if (width <= 0 || height <= 0) return false;
        // The video subsystem is started once and paired with the single quit in Close.
        if (!m_videoInit) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
            m_videoInit = true;
            detail::WatchDisplayLoss();
        }
        SDL_Window* window = detail::NativeMainWindow();
        if (!window) {
            if (!m_ownWindow) {
                m_ownWindow = SDL_CreateWindow("Quillmarrow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                               width, height, fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
                if (!m_ownWindow) return false;
            }
            window = m_ownWindow;
        }
        // A renderer is bound to its window, so a different window needs a new renderer and
        // texture.
        if (window != m_window) {
            DestroyRenderer();
            m_window = window;
        }
        if (!m_watching) {
            SDL_AddEventWatch(WatchWindow, this);
            m_watching = true;
        }
        SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
        if (!fullScreen) SDL_SetWindowSize(window, width, height);
        if (!m_renderer) {
            // The frame is finished in memory; showing it is one copy to the
            // window. The software renderer, writing the window's own
            // framebuffer, does that without loading a 3D driver (a software
            // one alone costs 30-40 MB of private memory); an accelerated
            // renderer is the fallback. With vertical sync where the display
            // offers it.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            // Tried in order of preference; the last entry, with no flags, leaves the choice to
            // SDL.
            for (Uint32 flags :
                 {Uint32(SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC), Uint32(SDL_RENDERER_SOFTWARE),
                  Uint32(SDL_RENDERER_PRESENTVSYNC), Uint32(0)}) {
                m_renderer = SDL_CreateRenderer(window, -1, flags);
                if (m_renderer) break;
            }
            if (!m_renderer) return false;
            SDL_RendererInfo info;
            // Asking for vertical sync does not mean getting it, so the renderer is asked what it
            // really has.
            const bool vsync =
                SDL_GetRendererInfo(m_renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            SDL_DisplayMode mode;
            // 0 stands for an unknown rate, which Reset turns into 60.
            const int refresh = SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
            if (detail::IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()))
                m_pacer.Reset(PresentPacer::kUnseenRate, false);
            else
                m_pacer.Reset(refresh, vsync);
        }
        if (!m_texture || width != m_width || height != m_height) {
            if (m_texture) SDL_DestroyTexture(m_texture);
            m_texture = CreateTexture(window, width, height);
            if (!m_texture) return false;
            m_width = width;
            m_height = height;
            // SDL scales a frame of this size to the window and keeps its proportions, which is
            // where margins come from.
            SDL_RenderSetLogicalSize(m_renderer, width, height);
            m_shown.Invalidate();  // the new texture holds no frame yet
        }
        return true;
    }

    void Close() override {
        // The watch goes first, since it holds a pointer to this object and reads m_window. The
        // renderer has to go before its window, and only a window created here is destroyed.
        // Everything is cleared, so the destructor can run Close a second time.
        if (m_watching) SDL_DelEventWatch(WatchWindow, this);
        m_watching = false;
        DestroyRenderer();
        if (m_ownWindow) SDL_DestroyWindow(m_ownWindow);
        m_ownWindow = nullptr;
        m_window = nullptr;
        if (m_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_videoInit = false;
    }

    bool Present(const raster::Surface& frame) override {
        if (!frame.Valid()) return false;
        m_shown.Take(frame);
        return Show(frame);
    }

    bool PresentAgain(const raster::Surface& frame) override {
        if (!frame.Valid()) return false;
        // The caller says that the frame is a repeat, so comparing its pixels is left out unless
        // the kept copy does not belong to such a frame.
        if (!m_shown.HasFrameOf(frame)) m_shown.Take(frame);
        return Show(frame);
    }

    bool PresentRows(const raster::Surface& frame, int first, int end) override {
        if (!frame.Valid()) return false;
        m_shown.TakeRows(frame, first, end);
        return Show(frame);
    }

    // Null until a frame has been presented; afterwards it is the kept 5-6-5 copy, which the next
    // present overwrites.
    const raster::Surface* LastFrame() const override { return m_count ? &m_shown.Frame() : nullptr; }
    int PresentCount() const override { return m_count; }

private:
    // Shows the last frame taken (that of the frame given) when it has to be shown.
    bool Show(const raster::Surface& frame) {
        const raster::Surface& last = m_shown.Frame();
        // Counted and dumped before the window is touched, so frames that turn out unchanged or
        // fail to show are included.
        ++m_count;
        MaybeDumpFrame(last);
        // Also opens the display on the first frame if nobody has done so, in a window rather than
        // full screen.
        if (!m_texture || frame.Width() != m_width || frame.Height() != m_height) {
            if (!Open(frame.Width(), frame.Height(), false)) return false;
        }
        const uint32_t now = timeGetTime();
        // Reading and clearing the flag is one step, so a loss noted just afterwards is kept for
        // the next frame.
        if (m_contentsLost.exchange(false)) m_shown.Invalidate();
        if (!m_shown.NeedsShowing(now)) {
            m_pacer.SkipFrame();
            return true;
        }
        if (!Upload(last)) return false;
        // The frame covers the window unless the window is larger (the
        // margins of a scaled frame): only then is the window cleared first.
        int outWidth = 0, outHeight = 0;
        if (SDL_GetRendererOutputSize(m_renderer, &outWidth, &outHeight) != 0 || outWidth != m_width ||
            outHeight != m_height)
            SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        // The wait comes after the drawing, so that only the presentation itself is left to do at
        // the due time.
        m_pacer.BeforePresent();
        SDL_RenderPresent(m_renderer);
        m_pacer.AfterPresent();
        m_shown.Shown(now);
        return true;
    }

    // A texture in the window's own 32-bit layout, so that showing it is a
    // plain copy and only the rows that changed are widened, once; 5-6-5
    // where the window has another layout.
    SDL_Texture* CreateTexture(SDL_Window* window, int width, int height) {
        const Uint32 own = SDL_GetWindowPixelFormat(window);
        // Both layouts keep red, green and blue where ConvertRowToXrgb8888 writes them; they
        // differ only in whether the top byte is alpha.
        if (own == SDL_PIXELFORMAT_RGB888 || own == SDL_PIXELFORMAT_ARGB8888) {
            if (SDL_Texture* texture =
                    SDL_CreateTexture(m_renderer, own, SDL_TEXTUREACCESS_STREAMING, width, height)) {
                // The frame replaces what is in the window, so nothing needs to be blended.
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
                m_textureFormat = own;
                return texture;
            }
        }
        m_textureFormat = SDL_PIXELFORMAT_RGB565;
        return SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width,
                                 height);
    }

    // Puts the rows of the frame that the texture does not hold yet into it.
    bool Upload(const raster::Surface& last) {
        // The kept frame is already in this layout, so it is handed over whole without conversion.
        if (m_textureFormat == SDL_PIXELFORMAT_RGB565)
            return SDL_UpdateTexture(m_texture, nullptr, last.Bits(), last.Pitch()) == 0;
        const auto [first, end] = m_shown.ChangedRows();
        // Nothing changed since the last upload, as when a still frame is only shown again after
        // kRefreshMs; the texture already holds it.
        if (first >= end) return true;
        const SDL_Rect rows{0, first, m_width, end - first};
        void* pixels = nullptr;
        int pitch = 0;
        // The pointer given back is that of the first locked row, not of the texture's top. With
        // rows 5 to 8 locked, row 5 is written at offset 0, hence y - first below. The pitch may
        // be larger than a row of pixels.
        if (SDL_LockTexture(m_texture, &rows, &pixels, &pitch) != 0) return false;
        // Every pixel of the locked rows is written.
        for (int y = first; y < end; ++y)
            ConvertRowToXrgb8888(
                last.Row(y), m_width,
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (y - first) * pitch));
        SDL_UnlockTexture(m_texture);
        return true;
    }

    // Notes when the window's contents are lost, so that the next frame is
    // shown even when it did not change.
    static int WatchWindow(void* self, SDL_Event* event) {
        auto* display = static_cast<SdlDisplay*>(self);
        // The watch sees the events of the whole program, so those of other windows are passed
        // over. SDL ignores the value a watch returns.
        if (event->type != SDL_WINDOWEVENT || !display->m_window ||
            event->window.windowID != SDL_GetWindowID(display->m_window))
            return 0;
        switch (event->window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                // Only a flag is set here, because SDL may call a watch from another thread; Show
                // acts on it before the next drawing.
                display->m_contentsLost = true;
                break;
            default:
                break;
        }
        return 0;
    }

    void DestroyRenderer() {
        m_shown.Invalidate();
        // Destroying a renderer frees its textures as well, so the texture has to be destroyed
        // before it.
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        m_texture = nullptr;
        m_renderer = nullptr;
        m_width = m_height = 0;
    }

    bool m_videoInit = false;
    SDL_Window* m_ownWindow = nullptr;
    // The window in use: either the main window, which is not owned, or m_ownWindow.
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    Uint32 m_textureFormat = SDL_PIXELFORMAT_RGB565;
    int m_width = 0, m_height = 0, m_count = 0;
    PresentPacer m_pacer{MonotonicMicros, SleepMicros};
    ShownFrame m_shown;
    bool m_watching = false;
    std::atomic<bool> m_contentsLost{false};
};

// Created on first use, so it does not depend on the order in which other files' globals are set
// up.
std::unique_ptr<Display>& DisplaySlot() {
    static std::unique_ptr<Display> display;
    return display;
}

}  // namespace

std::unique_ptr<Display> CreateSdlDisplay() {
    return std::make_unique<SdlDisplay>();
}

// The reference is good only until SetDisplay puts another display in place.
Display& GetDisplay() {
    auto& slot = DisplaySlot();
    if (!slot) slot = CreateSdlDisplay();
    return *slot;
}

// Hands the old display to the caller, who can put it back later. After a null, the next
// GetDisplay creates an SDL display.
std::unique_ptr<Display> SetDisplay(std::unique_ptr<Display> display) {
    std::unique_ptr<Display> old = std::move(DisplaySlot());
    DisplaySlot() = std::move(display);
    return old;
}

bool RecordingDisplay::Open(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) return false;
    m_open = true;
    m_width = width;
    m_height = height;
    m_fullScreen = fullScreen;
    return true;
}

bool RecordingDisplay::Present(const raster::Surface& frame) {
    // Each failure asked for uses up one present, which records nothing.
    if (m_failures > 0) {
        --m_failures;
        return false;
    }
    if (!frame.Valid()) return false;
    ConvertToRgb565(frame, m_last);
    ++m_count;
    MaybeDumpFrame(m_last);
    return true;
}

bool RecordingDisplay::PresentRows(const raster::Surface& frame, int first, int end) {
    // Single rows make sense only on top of a recorded frame of the same size; otherwise the whole
    // frame is taken and not counted as a row present. This comes before the failure check because
    // Present has its own, and one failure would otherwise be used up twice.
    if (!m_count || !frame.Valid() || frame.Width() != m_last.Width() || frame.Height() != m_last.Height())
        return Present(frame);
    if (m_failures > 0) {
        --m_failures;
        return false;
    }
    ConvertRowsToRgb565(frame, m_last, first, end);
    ++m_count;
    ++m_rowPresents;
    MaybeDumpFrame(m_last);
    return true;
}

bool RecordingDisplay::PresentAgain(const raster::Surface& frame) {
    // Taken whole all the same, so that a repeat that was not one shows.
    if (!Present(frame)) return false;
    // Reached only when Present succeeded, so a failed repeat is not counted.
    ++m_repeats;
    return true;
}

}  // namespace plat
