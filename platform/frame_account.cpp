#include "platform/frame_account.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/checking.h"

namespace plat {

FrameAccount* FrameAccount::s_current = nullptr;

FrameAccount::FrameAccount() : m_checking(kCheckingBuild) {}

FrameAccount::~FrameAccount() {
    if (m_inFrame) {
        Unwatch();
        if (m_recording) WatchTarget(false);
    }
    if (s_current == this) s_current = nullptr;
}

void FrameAccount::SetEnabled(bool on) {
    m_enabled = on;
    m_drawnInARow = 0;
    if (!on) {
        if (m_inFrame) Untracked();
        m_lastComplete = false;
    }
}

void FrameAccount::WatchTarget(bool on) {
    if (m_target)
        m_target->SetWatch(
            on ? uint8_t(raster::kWatchRead | raster::kWatchWrite) : uint8_t(raster::kWatchNone), this);
}

void FrameAccount::Unwatch() {
    for (const raster::Surface* s : m_watched) s->SetWatch(uint8_t(s->Watch() & ~raster::kWatchWrite), this);
    m_watched.clear();
}

void FrameAccount::Touched(const raster::Surface& surface, bool write) {
    (void)write;
    if (m_busy) return;
    if (&surface == m_target)
        Untracked();
    else if (m_deferring)
        // A surface a noted op reads is about to change or go.
        CatchUp();
    else
        surface.SetWatch(raster::kWatchNone, nullptr);
}

void FrameAccount::BeginFrame(raster::Surface* target) {
    if (m_inFrame) EndFrame();
    m_inFrame = true;
    s_current = this;
    m_target = target;
    m_ops.clear();
    m_used = 0;
    m_noted = 0;
    const uint32_t phase = m_frameCount++ % kProbeFrames;
    m_recording = m_enabled && target && target->Valid() && (m_drawnInARow < kBusyFrames || phase < 2);
    // The target must still hold the last frame's picture for this one to be
    // left out: nothing has written it since.
    m_deferring = m_recording && m_lastComplete && m_lastTarget == target && !m_lastOps.empty() &&
                  target->Version() == m_endVersion;
    if (m_recording) WatchTarget(true);
}

bool FrameAccount::SameKey(const uint8_t* key, const KeyTail* tails, int tailCount) const {
    if (std::memcmp(key, m_key.data(), m_key.size()) != 0) return false;
    key += m_key.size();
    for (int t = 0; t < tailCount; ++t) {
        const KeyTail& tail = tails[t];
        if (tail.stride == tail.rowBytes) {
            // Rows one after another: one run.
            if (std::memcmp(key, tail.data, tail.Size()) != 0) return false;
            key += tail.Size();
            continue;
        }
        const uint8_t* row = tail.data;
        for (size_t r = 0; r < tail.rows; ++r, row += tail.stride, key += tail.rowBytes)
            if (std::memcmp(key, row, tail.rowBytes) != 0) return false;
    }
    return true;
}

namespace {

void AppendTails(std::vector<uint8_t>& bytes, const FrameAccount::KeyTail* tails, int tailCount) {
    for (int t = 0; t < tailCount; ++t) {
        const FrameAccount::KeyTail& tail = tails[t];
        size_t at = bytes.size();
        if (tail.stride == tail.rowBytes) {
            bytes.insert(bytes.end(), tail.data, tail.data + tail.Size());
            continue;
        }
        bytes.resize(at + tail.Size());
        const uint8_t* row = tail.data;
        for (size_t r = 0; r < tail.rows; ++r, row += tail.stride, at += tail.rowBytes)
            std::memcpy(bytes.data() + at, row, tail.rowBytes);
    }
}

}  // namespace

int FrameAccount::Submit(Runner run, void* context, const raster::Surface* const* sources, int sourceCount,
                         bool covers, const KeyTail* tails, int tailCount) {
    size_t size = m_key.size();
    for (int t = 0; t < tailCount; ++t) size += tails[t].Size();
    Op op{run, context, 0, size, 0, -1};
    bool readsTarget = false;
    for (int i = 0; i < sourceCount; ++i) readsTarget = readsTarget || sources[i] == m_target;
    if (!m_recording || m_busy || readsTarget || !m_target) {
        raster::Surface* target = m_target;
        // An op that reads the target's own pixels is not compared by them.
        if (readsTarget) Untracked();
        if (!target) return 0;
        AppendTails(m_key, tails, tailCount);
        return run(op, m_key.data(), Mode::kRun, *target);
    }
    // Each key starts on a 16-byte boundary, for the records runners read from it.
    op.offset = (m_used + 15) & ~size_t(15);
    const size_t index = m_ops.size();
    if (m_deferring) {
        // Every op before this one matched its last-frame op, size for size:
        // the last frame's op of this place has its key at this offset.
        const Op* last = index < m_lastOps.size() ? &m_lastOps[index] : nullptr;
        const bool same = last && last->run == run && last->context == context && last->size == op.size &&
                          last->offset == op.offset && op.offset + op.size <= m_bytes.size() &&
                          (index > 0 || covers) && SameKey(KeyOf(m_bytes, op), tails, tailCount);
        if (same) {
            op.result = last->result;
            op.slot = last->slot;
            m_ops.push_back(op);
            m_used = op.offset + op.size;
            ++m_noted;
            m_ops.back().run(m_ops.back(), KeyOf(m_bytes, op), Mode::kSkip, *m_target);
            for (int i = 0; i < sourceCount; ++i) {
                const raster::Surface* s = sources[i];
                if (!s || (s->Watch() & raster::kWatchWrite)) continue;
                s->SetWatch(uint8_t(s->Watch() | raster::kWatchWrite), this);
                m_watched.push_back(s);
            }
            return op.result;
        }
    }
    // The op's key goes into the frame's bytes before the noted ops are
    // carried out (their keys lie before this offset), so that nothing they
    // do can change it: a runner may reuse the key buffer, or write what a
    // tail points at.
    m_bytes.resize(op.offset);
    m_bytes.insert(m_bytes.end(), m_key.begin(), m_key.end());
    AppendTails(m_bytes, tails, tailCount);
    m_used = m_bytes.size();
    CatchUp();
    m_ops.push_back(op);
    Op& added = m_ops.back();
    WatchTarget(false);
    m_busy = true;
    added.result = run(added, KeyOf(m_bytes, added), Mode::kRun, *m_target);
    m_busy = false;
    WatchTarget(m_recording);
    return added.result;
}

void FrameAccount::CatchUp() {
    if (!m_deferring) return;
    m_deferring = false;
    Unwatch();
    WatchTarget(false);
    m_busy = true;
    for (size_t i = 0; i < m_noted; ++i) {
        Op& op = m_ops[i];
        op.run(op, KeyOf(m_bytes, op), Mode::kReplay, *m_target);
    }
    m_busy = false;
    m_counts.opsCaughtUp += m_noted;
    m_noted = 0;
    WatchTarget(m_recording);
}

void FrameAccount::Untracked() {
    if (!m_inFrame || m_busy || !m_recording) return;
    CatchUp();
    WatchTarget(false);
    m_recording = false;
    // It may be going: nothing of this frame looks at it again.
    m_target = nullptr;
}

void FrameAccount::Check() {
    const raster::Surface& target = *m_target;
    m_busy = true;
    // Kept from check to check: a new frame's worth of pixels each time
    // costs the allocation and its pages' first touch, more than the copy.
    m_scratch = target;
    raster::Surface& scratch = m_scratch;
    for (Op& op : m_ops) {
        const int result = op.run(op, KeyOf(m_bytes, op), Mode::kCheck, scratch);
        (void)result;
    }
    const size_t rowBytes = size_t(target.Width()) * 2;
    const raster::Surface& drawn = scratch;
    for (int y = 0; y < target.Height(); ++y) {
        const uint16_t* a = target.Row(y);
        const uint16_t* b = drawn.Row(y);
        if (std::memcmp(a, b, rowBytes) == 0) continue;
        int x = 0;
        while (a[x] == b[x]) ++x;
        std::fprintf(stderr,
                     "frame account: a frame left out as the same as the last (%zu ops) differs from its ops "
                     "drawn again, first at (%d,%d): %04x kept, %04x drawn\n",
                     m_ops.size(), x, y, unsigned(a[x]), unsigned(b[x]));
        std::abort();
    }
    m_busy = false;
    ++m_counts.framesChecked;
}

bool FrameAccount::EndFrame() {
    if (!m_inFrame) return false;
    bool skipped = false;
    if (m_recording) {
        skipped = m_deferring && m_ops.size() == m_lastOps.size();
        if (skipped) {
            Unwatch();
            WatchTarget(false);
            ++m_skippedInARow;
            if (m_checking && CheckedInARow(m_skippedInARow)) Check();
            m_deferring = false;
        }
        CatchUp();
        Unwatch();
        WatchTarget(false);
        m_lastComplete = true;
        m_lastTarget = m_target;
        m_endVersion = m_target->Version();
        m_ops.swap(m_lastOps);
        // This frame's keys, for the next to compare with.
        m_bytes.resize(m_used);
        ++(skipped ? m_counts.framesSkipped : m_counts.framesDrawn);
        m_drawnInARow = skipped ? 0 : m_drawnInARow + 1;
        if (!skipped) m_skippedInARow = 0;
    } else {
        if (m_enabled) ++m_drawnInARow;
        m_skippedInARow = 0;
        m_lastComplete = false;
        m_lastTarget = nullptr;
        m_lastOps.clear();
        m_bytes.clear();
    }
    m_ops.clear();
    m_used = 0;
    m_noted = 0;
    m_deferring = m_recording = m_inFrame = false;
    if (s_current == this) s_current = nullptr;
    return skipped;
}

}  // namespace plat
