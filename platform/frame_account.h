// The account of a frame's writes onto the render target. Each write (an op)
// comes with a key holding everything its pixels depend on: its kind and
// parameters, the device state it runs under and each surface it reads, by
// address and version. While the ops of a frame are the same as the last
// frame's, one by one and in order, they are noted and not carried out: the
// target still holds the picture they left the frame before. At the first op
// that differs, or when the target is touched other than by an op, or before a
// surface a noted op reads is written or goes, the noted ops are carried out
// in order (catching up) and every later op of the frame at once. A frame
// whose ops all matched, as many as the last frame's, was not drawn at all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster/surface.h"

namespace plat {

class FrameAccount : private raster::ISurfaceWatcher {
public:
    enum class Mode : uint8_t {
        kRun,     // carry it out now, under the device's state as it is
        kReplay,  // carry it out later, under the state its key holds (then put back)
        kCheck,   // the same onto a scratch target, without any kept pictures
        kSkip,    // not carried out: note what carrying it out would have noted
    };
    struct Op;
    // Carries out an op onto target from its key; returns the op's result
    // (for kSkip, the result it had the last time).
    using Runner = int (*)(Op& op, const uint8_t* key, Mode mode, raster::Surface& target);
    struct Op {
        Runner run = nullptr;
        void* context = nullptr;
        size_t offset = 0, size = 0;  // its key in the frame's key bytes
        int result = 0;
        int slot = -1;  // the runner's own note, kept from frame to frame
    };

    struct Counts {
        uint64_t framesSkipped = 0;  // frames not drawn: the target held their picture
        uint64_t framesDrawn = 0;    // frames accounted for and drawn
        uint64_t opsCaughtUp = 0;    // ops noted and carried out later
        uint64_t framesChecked = 0;  // skipped frames drawn anyway and compared (checking)
    };

    FrameAccount();
    ~FrameAccount() override;
    FrameAccount(const FrameAccount&) = delete;
    FrameAccount& operator=(const FrameAccount&) = delete;

    // Off: every op is carried out at once and nothing is kept.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_enabled; }
    // Checking: a frame that is not drawn is drawn anyway onto a scratch copy
    // and compared with the target; a difference ends the program with a
    // report. On in the test builds, for the frames left out in a row that
    // CheckedInARow picks (platform/checking.h).
    void SetChecking(bool on) { m_checking = on; }
    bool IsChecking() const { return m_checking; }

    // The frame's writes onto target begin (before its clear).
    void BeginFrame(raster::Surface* target);
    // They end (before the present): true when the frame was not drawn and the
    // target holds the same picture as after the last frame.
    bool EndFrame();
    bool InFrame() const { return m_inFrame; }
    // The target ops are taken for while a frame is open and noted (null: none).
    const raster::Surface* Target() const { return m_recording ? m_target : nullptr; }

    // An op's key is built here (cleared), then handed to Submit.
    std::vector<uint8_t>& KeyBuffer() {
        m_key.clear();
        return m_key;
    }
    // The end of a key that the op's caller holds already (the rows of a
    // picture, the vertices of a draw): `rows` runs of `rowBytes` bytes,
    // `stride` bytes apart, following what KeyBuffer() holds. A key that
    // matches the last frame's is compared from there and never copied.
    struct KeyTail {
        const uint8_t* data = nullptr;
        size_t rowBytes = 0, stride = 0, rows = 0;
        size_t Size() const { return rowBytes * rows; }
    };
    // Notes (or carries out) the op whose key is in KeyBuffer(), followed by
    // the tails given. sources: the surfaces it reads. covers: it leaves every
    // pixel of the target set whatever was there, as a frame's first op must
    // for the frame to be left out. Returns the op's result.
    int Submit(Runner run, void* context, const raster::Surface* const* sources, int sourceCount, bool covers,
               const KeyTail* tails = nullptr, int tailCount = 0);

    // Something an op noted may read, that is no surface, is about to change or
    // go: what is noted is carried out first.
    void SourceChanging() {
        if (m_deferring && !m_busy) CatchUp();
    }

    // Something other than an op is about to touch the target: what is noted
    // is carried out and this frame is not compared with the next.
    void Untracked();

    const Counts& GetCounts() const { return m_counts; }

    // After this many frames drawn in a row (a crowd that never stands
    // still), keys cost more than they save: only two frames of every
    // kProbeFrames are accounted for, the second compared with the first,
    // until a frame is left out again.
    static constexpr uint32_t kBusyFrames = 8;
    static constexpr uint32_t kProbeFrames = 16;
    // The account a frame of which is open, if any.
    static FrameAccount* Current() { return s_current; }

private:
    // A surface this account watches is about to be touched.
    void Touched(const raster::Surface& surface, bool write) override;
    void CatchUp();
    void Check();
    void Unwatch();
    void WatchTarget(bool on);
    const uint8_t* KeyOf(const std::vector<uint8_t>& bytes, const Op& op) const {
        return bytes.data() + op.offset;
    }

    // Whether the key in KeyBuffer() and the tails match the bytes at key.
    bool SameKey(const uint8_t* key, const KeyTail* tails, int tailCount) const;

    raster::Surface* m_target = nullptr;
    std::vector<Op> m_ops, m_lastOps;
    // The keys of the frame's ops, each where the last frame's op of the same
    // place had its own: while the ops match, one by one, the last frame's
    // keys are this frame's and are only compared; from the first op that
    // differs on (when no key of the last frame is read any more), this
    // frame's are written over them. m_used: the bytes of this frame's keys.
    std::vector<uint8_t> m_bytes, m_key;
    size_t m_used = 0;
    std::vector<const raster::Surface*> m_watched;
    size_t m_noted = 0;  // ops noted and not carried out yet
    uint64_t m_endVersion = 0;
    const raster::Surface* m_lastTarget = nullptr;
    bool m_lastComplete = false;
    // Frames drawn in a row, and a count of frames that picks, while they keep
    // coming, the two of every kProbeFrames that are still accounted for.
    uint32_t m_drawnInARow = 0, m_frameCount = 0;
    uint32_t m_skippedInARow = 0;  // frames left out since the last drawn
    bool m_enabled = true;
    bool m_checking = false;
    bool m_inFrame = false;
    bool m_recording = false;  // keys are kept for the next frame
    bool m_deferring = false;  // ops that match are noted, not carried out
    bool m_busy = false;       // carrying ops out: the hook leaves it alone
    Counts m_counts;
    raster::Surface m_scratch;  // what a check draws the frame left out onto
    static FrameAccount* s_current;
};

}  // namespace plat
