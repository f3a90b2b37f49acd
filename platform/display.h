// Presentation of finished 16-bit frames. The real display shows them in the
// main window (or a window of its own while there is none) through one
// streaming RGB565 texture, at most one a display refresh (with vertical sync
// where the display offers it; 30 a second where the video driver shows
// nothing); the recording display only
// keeps them. Either way the last presented frame can be read back, and the
// setting QM_FRAME_DUMP=<file.bmp> writes it to a picture file (at most once a
// second) for looking at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/raster/surface.h"

namespace plat {

class Display {
public:
    virtual ~Display() = default;
    // Prepares the output for frames of width x height (full screen or in the
    // main window). False when no output can be made.
    virtual bool Open(int width, int height, bool fullScreen) = 0;
    virtual void Close() = 0;
    // Shows the frame (any 16-bit layout; converted to RGB565). False when it
    // could not be shown.
    virtual bool Present(const raster::Surface& frame) = 0;
    // Shows again the frame presented last, unchanged since (a still
    // picture): a display that kept it need not read it again.
    virtual bool PresentAgain(const raster::Surface& frame) { return Present(frame); }
    // Shows a frame that differs from the one presented last only in the rows
    // [first, end): a display that kept the last need read only those.
    virtual bool PresentRows(const raster::Surface& frame, int first, int end) {
        (void)first;
        (void)end;
        return Present(frame);
    }
    // The last presented frame in RGB565, or null before the first.
    virtual const raster::Surface* LastFrame() const = 0;
    virtual int PresentCount() const = 0;
};

// The display the program presents through (the SDL one unless replaced).
Display& GetDisplay();
// Replaces the display (tests install a RecordingDisplay); returns the old one.
std::unique_ptr<Display> SetDisplay(std::unique_ptr<Display> display);

std::unique_ptr<Display> CreateSdlDisplay();

// Makes count pixels at to the same as those at from (two rows that do not
// overlap), writing only blocks that differ; true when any pixel differed.
// One pass over both rows: a changed row is not read again to be copied.
bool CopyChangedPixels(uint16_t* to, const uint16_t* from, size_t count);

class RecordingDisplay : public Display {
public:
    bool Open(int width, int height, bool fullScreen) override;
    void Close() override { m_open = false; }
    bool Present(const raster::Surface& frame) override;
    bool PresentAgain(const raster::Surface& frame) override;
    // Reads only those rows, as a display that kept the last frame does.
    bool PresentRows(const raster::Surface& frame, int first, int end) override;
    const raster::Surface* LastFrame() const override { return m_count ? &m_last : nullptr; }
    int PresentCount() const override { return m_count; }
    // How many of the presents were of the last frame again.
    int RepeatCount() const { return m_repeats; }
    // How many were of the last frame with some of its rows changed.
    int RowPresentCount() const { return m_rowPresents; }

    bool IsOpen() const { return m_open; }
    bool FullScreen() const { return m_fullScreen; }
    int OpenWidth() const { return m_width; }
    int OpenHeight() const { return m_height; }
    // Makes the next n presents fail.
    void FailPresents(int n) { m_failures = n; }

private:
    bool m_open = false, m_fullScreen = false;
    int m_width = 0, m_height = 0, m_count = 0, m_failures = 0, m_repeats = 0, m_rowPresents = 0;
    raster::Surface m_last;
};

// Keeps a window from showing more frames than the display does. Where the
// renderer waits for the vertical blank in its present, it does nothing;
// where it does not (no vertical sync, or one that returns at once, as on a
// virtual X server), each present waits until a refresh period has passed
// since the one before. Frames that come slower than the display are never
// held back. Times are microseconds of the clock given.
class PresentPacer {
public:
    using Clock = std::function<uint64_t()>;
    using Sleep = std::function<void(uint64_t micros)>;
    // Presents that show whether the vertical sync really waits.
    static constexpr int kProbeFrames = 16;
    // The rate of a window nobody sees (a video driver with no screen, as the
    // tests' runs have): the program's own target frame rate, since a
    // display's 60 would only draw twice the frames for no one.
    static constexpr int kUnseenRate = 30;

    PresentPacer(Clock clock, Sleep sleep);
    // The display's refresh rate; 0 or less (unknown) counts as 60 Hz. The
    // renderer's claim that it waits for the vertical blank.
    void Reset(int refreshRate, bool vsync);
    // Waits, when pacing, until the frame may be shown.
    void BeforePresent();
    // Notes that a frame has been shown.
    void AfterPresent();
    // A frame that is not shown (nothing changed) takes the time showing it
    // would have taken, whoever does the waiting otherwise.
    void SkipFrame();

    uint64_t Period() const { return m_period; }
    bool Pacing() const { return m_pacing; }

private:
    void WaitUntilDue();
    // The next frame is due a period after this one was; a frame later than
    // a whole period starts the count afresh.
    void AdvanceDue(uint64_t now);

    Clock m_clock;
    Sleep m_sleep;
    uint64_t m_period = 1000000 / 60;
    bool m_pacing = true;
    bool m_started = false;  // a frame has passed since Reset
    uint64_t m_due = 0;      // when the next frame may be shown
    // Trusting the vertical sync: when the current run of kProbeFrames began.
    uint64_t m_probeStart = 0;
    int m_probed = 0;
};

// The display's last frame, in RGB565, and whether it has to be shown: one
// that differs from the frame on the screen, the first after the window's
// contents were lost (uncovered, resized) and, to be safe, one at least a
// second after the last shown. A still picture is then not sent to the screen
// again every frame. Taking a frame compares and copies it in one pass, row
// by row, so that the frame is not copied, compared and copied again.
class ShownFrame {
public:
    static constexpr uint32_t kRefreshMs = 1000;

    // The frame becomes the last frame; true when it differs from the one before.
    bool Take(const raster::Surface& frame);
    // The same for a frame of the last frame's size that differs from it only
    // in the rows [first, end): only those are compared and copied.
    bool TakeRows(const raster::Surface& frame, int first, int end);
    // Whether a frame of this size has been taken.
    bool HasFrameOf(const raster::Surface& frame) const {
        return m_frame.Valid() && m_frame.Width() == frame.Width() && m_frame.Height() == frame.Height();
    }
    const raster::Surface& Frame() const { return m_frame; }
    bool NeedsShowing(uint32_t nowMs) const;
    // The last frame is on the screen.
    void Shown(uint32_t nowMs);
    // The screen no longer shows the frame.
    void Invalidate() { m_valid = false; }
    // The rows [first, end) in which the last frame differs from the one on
    // the screen: every row when the screen shows no frame taken before.
    std::pair<int, int> ChangedRows() const {
        return m_valid ? std::make_pair(m_firstChanged, m_endChanged) : std::make_pair(0, m_frame.Height());
    }

private:
    void MarkChanged(int first, int end);

    raster::Surface m_frame;
    bool m_valid = false;    // the screen shows a frame taken earlier
    bool m_changed = false;  // the last frame differs from the one on the screen
    uint32_t m_shownAt = 0;
    int m_firstChanged = 0, m_endChanged = 0;  // the rows that differ, since the last shown
};

// One row of an RGB565 frame as 32-bit pixels 0xFFRRGGBB, each channel
// widened as raster::Unpack widens it.
void ConvertRowToXrgb8888(const uint16_t* row, int width, uint32_t* out);

// Converts any 16-bit frame to an RGB565 copy.
void ConvertToRgb565(const raster::Surface& frame, raster::Surface& out);
// Writes a 16-bit frame as a 24-bit BMP file (atomically). False on failure.
bool SaveFrameBmp(const raster::Surface& frame, std::string_view path);

}  // namespace plat
