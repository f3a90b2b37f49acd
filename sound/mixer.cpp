/*
 * Mixes voices held in a map by id. Control calls change a voice under the device lock, while the
 * render callback adds the playing voices into 32-bit sums and clamps them to 16 bits. Stream
 * voices are filled by Feed, which notes what is wanted under the lock, decodes without it and
 * locks again to store the frames. A generation number ties the two locked halves together, so
 * frames decoded before a seek are thrown away. The feeder sleeps on its own mutex and is woken by
 * a flag.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A growing first-in first-out store of stereo frames.
class CMixer::Ring {
public:
    size_t Count() const { return m_count; }
    void Clear() { m_head = m_count = 0; }
    // Copies in up to two runs when the free space wraps. With a capacity of 4,096, head 4,000 and
    // 50 frames held, the tail is 4,050: of 100 new frames 46 go to the end and 54 to the start.
    void Push(const int16_t* frames, size_t count) {
        if (m_count + count > Capacity()) Grow(m_count + count);
        const size_t cap = Capacity();
        size_t tail = (m_head + m_count) % cap;
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(count - done, cap - tail);
            std::memcpy(&m_data[tail * 2], frames + done * 2, n * 2 * sizeof(int16_t));
            done += n;
            tail = (tail + n) % cap;
        }
        m_count += count;
    }
    // The longest run of frames that lies in one piece at the front.
    const int16_t* Front(size_t& count) const {
        // Frames past the wrap are left for the next call: with head 4,000 of 4,096 and 150 held,
        // this gives 96, and after popping those the other 54. The pointer holds only until the
        // next Push, which may move the store.
        count = m_count ? std::min(m_count, Capacity() - m_head) : 0;
        return m_count ? &m_data[m_head * 2] : nullptr;
    }
    void Pop(size_t count) {
        count = std::min(count, m_count);
        m_head = Capacity() ? (m_head + count) % Capacity() : 0;
        m_count -= count;
    }

private:
    size_t Capacity() const { return m_data.size() / 2; }
    void Grow(size_t need) {
        // More than doubling keeps regrowth rare while a queue fills: 4,096 frames first, then
        // 12,288 unless more is needed at once.
        const size_t cap = std::max(need, Capacity() * 2 + 4096);
        std::vector<int16_t> data(cap * 2);
        size_t got = 0;
        // Popping front runs into the new store straightens out a wrapped ring, so the head can
        // restart at 0.
        while (m_count) {
            size_t n = 0;
            const int16_t* f = Front(n);
            std::memcpy(&data[got * 2], f, n * 2 * sizeof(int16_t));
            got += n;
            Pop(n);
        }
        m_data.swap(data);
        m_head = 0;
        m_count = got;
    }

    std::vector<int16_t> m_data;
    size_t m_head = 0, m_count = 0;
};

// The decoder of a stream voice; only the feeder touches it.
struct CMixer::StreamFeed {
    std::unique_ptr<plat::AudioStreamDecoder> decoder;
};

// Shared by the main, render and feeder threads; once the voice is in the map, its fields are
// touched under the device lock, apart from the decoder inside feed.
struct CMixer::Voice {
    enum Kind : uint8_t { kSample, kStream, kQueue } kind = kSample;
    VoiceStatus status = VoiceStatus::kDone;
    int32_t volume = 127, pan = 64;
    float distanceGain = 1.0f;
    int32_t gainLeft = 65536, gainRight = 65536;
    // Counts down as loops finish: 1 is the last pass, 0 never counts down and so repeats forever.
    uint32_t loops = 1;
    uint64_t position = 0;  // frames from the start
    // Samples.
    std::shared_ptr<const PcmFrames> frames;
    // Streams and queues.
    Ring ring;
    std::shared_ptr<StreamFeed> feed;
    uint32_t generation = 0;  // raised by every seek; older decoded frames are dropped
    bool seekPending = false;
    uint32_t seekMs = 0;
    bool endOfFile = false;

    void UpdateGains() { Gains(volume, pan, distanceGain, gainLeft, gainRight); }
    // Needs the device lock. The old sound is dropped and the position moved at once, but the
    // decoder is only sought later by Feed, which reads seekPending and seekMs. Raising the
    // generation makes a read already under way discard its result. For 1,500 ms the position
    // becomes frame 66,150.
    void SeekTo(uint32_t ms) {
        ring.Clear();
        position = uint64_t(ms) * uint64_t(kFrequency) / 1000;
        seekPending = true;
        seekMs = ms;
        endOfFile = false;
        ++generation;
    }
};

CMixer::CMixer() = default;

CMixer::~CMixer() {
    Close();
}

// Gives 16.16 fixed-point factors, 65,536 being full level. Volume 64 at pan 96 gives 64/127 ×
// 31/63, so 16,251 on the left, and 64/127, so 33,026 on the right. The clamps keep both at or
// below 65,536, which AddScaled relies on.
void CMixer::Gains(int32_t volume, int32_t pan, float distanceGain, int32_t& left, int32_t& right) {
    volume = std::clamp(volume, 0, 127);
    pan = std::clamp(pan, 0, 127);
    const double gain = volume / 127.0 * std::clamp(double(distanceGain), 0.0, 1.0);
    const double l = pan <= 64 ? 1.0 : (127 - pan) / 63.0;
    const double r = pan <= 64 ? pan / 64.0 : 1.0;
    left = int32_t(std::lround(gain * l * 65536.0));
    right = int32_t(std::lround(gain * r * 65536.0));
}

bool CMixer::Open() {
    if (m_audio) return true;
    plat::Audio& audio = plat::GetAudio();
    if (!audio.Open(kFrequency, 16, kChannels,
                    [this](void* out, int frames) { Mix(static_cast<int16_t*>(out), frames); }))
        return false;
    // Set before the feeder starts and the device is let run, because both reach the device lock
    // through it.
    m_audio = &audio;
    m_synchronousFeed = audio.RendersOnCallerThread();
    if (!m_synchronousFeed) {
        m_feederRun = true;
        m_feeder = std::thread([this] { FeederLoop(); });
    }
    audio.Pause(false);
    return true;
}

void CMixer::Close() {
    if (!m_audio) return;
    {
        // Changing the flag under the mutex keeps the feeder from missing it between testing its
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(m_feederMutex);
        m_feederRun = false;
    }
    m_feederWake.notify_all();
    // The feeder must be gone before the device closes and m_audio is cleared, since its rounds
    // lock through m_audio. The voices go last, when neither thread uses them.
    if (m_feeder.joinable()) m_feeder.join();
    m_audio->Close();
    m_audio = nullptr;
    m_voices.clear();
}

// Takes no lock itself; the callers hold the device lock.
std::shared_ptr<CMixer::Voice> CMixer::Find(VoiceId voice) const {
    auto it = m_voices.find(voice);
    return it == m_voices.end() ? nullptr : it->second;
}

CMixer::VoiceId CMixer::Add(std::shared_ptr<Voice> voice) {
    if (!m_audio) return 0;
    // Done before the voice enters the map, while no other thread can see it.
    voice->UpdateGains();
    plat::AudioLock lock(*m_audio);
    const VoiceId id = m_nextId++;
    // 0 means no voice, so the counter skips it when it wraps.
    if (m_nextId == 0) m_nextId = 1;
    m_voices[id] = std::move(voice);
    return id;
}

CMixer::VoiceId CMixer::CreateSampleVoice(std::shared_ptr<const PcmFrames> frames) {
    if (!frames) return 0;
    auto v = std::make_shared<Voice>();
    v->kind = Voice::kSample;
    v->frames = std::move(frames);
    return Add(std::move(v));
}

CMixer::VoiceId CMixer::CreateStreamVoice(std::unique_ptr<plat::AudioStreamDecoder> decoder) {
    if (!decoder) return 0;
    auto v = std::make_shared<Voice>();
    v->kind = Voice::kStream;
    // Not kDone, because Start seeks a finished stream back to 0 and would throw away what the
    // feeder has read ahead by then.
    v->status = VoiceStatus::kStopped;
    v->feed = std::make_shared<StreamFeed>();
    v->feed->decoder = std::move(decoder);
    const VoiceId id = Add(std::move(v));
    WakeFeeder();
    return id;
}

CMixer::VoiceId CMixer::CreateQueueVoice() {
    auto v = std::make_shared<Voice>();
    v->kind = Voice::kQueue;
    v->status = VoiceStatus::kStopped;
    return Add(std::move(v));
}

// A feeding round may still hold the voice in its list; the voice and its decoder then live until
// that round lets go.
void CMixer::ReleaseVoice(VoiceId voice) {
    if (!m_audio) return;
    std::shared_ptr<Voice> gone;  // freed after the lock (a stream's decoder with it)
    {
        plat::AudioLock lock(*m_audio);
        auto it = m_voices.find(voice);
        if (it == m_voices.end()) return;
        gone = std::move(it->second);
        m_voices.erase(it);
    }
}

size_t CMixer::VoiceCount() const {
    // Read without the lock, as the map itself is changed only by calls on the main thread.
    return m_voices.size();
}

// An unknown id is ignored. The change runs with the device held, so it must stay short and must
// not decode.
template <class F>
void CMixer::WithVoice(VoiceId voice, F change) {
    if (!m_audio) return;
    plat::AudioLock lock(*m_audio);
    if (std::shared_ptr<Voice> v = Find(voice)) change(*v);
}

template <class T, class F>
T CMixer::ReadVoice(VoiceId voice, T fallback, F read) const {
    if (!m_audio) return fallback;
    plat::AudioLock lock(*m_audio);
    std::shared_ptr<Voice> v = Find(voice);
    return v ? read(*v) : fallback;
}

void CMixer::Start(VoiceId voice, uint32_t loops) {
    WithVoice(voice, [loops](Voice& v) {
        v.loops = loops;
        // A sample rewinds even while it plays. A stream is sought only from kDone; a stopped one
        // keeps its position and its decoded frames.
        if (v.kind == Voice::kSample)
            v.position = 0;
        else if (v.kind == Voice::kStream && v.status == VoiceStatus::kDone)
            v.SeekTo(0);
        v.status = VoiceStatus::kPlaying;
    });
    WakeFeeder();
}

void CMixer::SetLoopCount(VoiceId voice, uint32_t loops) {
    WithVoice(voice, [loops](Voice& v) { v.loops = loops; });
}

uint32_t CMixer::GetLoopCount(VoiceId voice) const {
    return ReadVoice(voice, 0u, [](const Voice& v) { return v.loops; });
}

void CMixer::Stop(VoiceId voice) {
    WithVoice(voice, [](Voice& v) {
        // A finished voice stays kDone, so a later Start still takes a stream back to its
        // beginning.
        if (v.status == VoiceStatus::kPlaying) v.status = VoiceStatus::kStopped;
    });
}

// Decoded frames of a stream stay in its ring here; the next Start sees kDone and clears them
// through SeekTo.
void CMixer::End(VoiceId voice) {
    WithVoice(voice, [](Voice& v) {
        v.status = VoiceStatus::kDone;
        v.position = 0;
    });
}

VoiceStatus CMixer::GetStatus(VoiceId voice) const {
    return ReadVoice(voice, VoiceStatus::kDone, [](const Voice& v) { return v.status; });
}

void CMixer::SetVolume(VoiceId voice, int32_t volume) {
    WithVoice(voice, [volume](Voice& v) {
        v.volume = std::clamp(volume, 0, 127);
        v.UpdateGains();
    });
}

int32_t CMixer::GetVolume(VoiceId voice) const {
    return ReadVoice(voice, -1, [](const Voice& v) { return v.volume; });
}

void CMixer::SetPan(VoiceId voice, int32_t pan) {
    WithVoice(voice, [pan](Voice& v) {
        v.pan = std::clamp(pan, 0, 127);
        v.UpdateGains();
    });
}

int32_t CMixer::GetPan(VoiceId voice) const {
    return ReadVoice(voice, -1, [](const Voice& v) { return v.pan; });
}

void CMixer::SetDistanceGain(VoiceId voice, float gain) {
    WithVoice(voice, [gain](Voice& v) {
        v.distanceGain = std::clamp(gain, 0.0f, 1.0f);
        v.UpdateGains();
    });
}

uint32_t CMixer::GetPositionMs(VoiceId voice) const {
    return ReadVoice(voice, 0u, [](const Voice& v) {
        // The product is taken in 64 bits, and the result is held at the 32-bit limit instead of
        // wrapping.
        return uint32_t(std::min<uint64_t>(v.position * 1000 / kFrequency, UINT32_MAX));
    });
}

void CMixer::SetPositionMs(VoiceId voice, uint32_t ms) {
    // A sample position past the end is held to the length, so the next mix loops or finishes it.
    // Queue voices have no position to set and are left alone.
    WithVoice(voice, [ms](Voice& v) {
        if (v.kind == Voice::kStream)
            v.SeekTo(ms);
        else if (v.kind == Voice::kSample)
            v.position = std::min<uint64_t>(uint64_t(ms) * kFrequency / 1000, v.frames->size() / 2);
    });
    WakeFeeder();
}

void CMixer::QueueFrames(VoiceId voice, const int16_t* frames, size_t count) {
    if (!frames || !count) return;
    WithVoice(voice, [frames, count](Voice& v) {
        if (v.kind == Voice::kQueue) v.ring.Push(frames, count);
    });
}

size_t CMixer::QueuedFrames(VoiceId voice) const {
    return ReadVoice(voice, size_t(0), [](const Voice& v) { return v.ring.Count(); });
}

// ---- Mixing (on the device's thread, under its lock) ----

namespace {

// The shift divides by 65,536: a value of 20,000 at gain 33,026 adds 10,078. The extreme product,
// -32,768 × 65,536, is exactly the lowest int32_t, so a larger gain would overflow.
inline void AddScaled(int32_t* sums, const int16_t* frames, size_t count, int32_t left, int32_t right) {
    for (size_t i = 0; i < count; ++i) {
        sums[i * 2] += (int32_t(frames[i * 2]) * left) >> 16;
        sums[i * 2 + 1] += (int32_t(frames[i * 2 + 1]) * right) >> 16;
    }
}

}  // namespace

// Fills as much of the piece as the voice can give and leaves the rest silent. A 300-frame sample
// with 2 loops in a 1,024-frame piece adds 300 frames, drops to 1 loop, adds 300 more and becomes
// kDone, leaving 424 frames untouched.
void CMixer::MixVoice(Voice& v, int32_t* sums, int frames) {
    if (v.status != VoiceStatus::kPlaying) return;
    size_t done = 0;
    const size_t want = size_t(frames);
    while (done < want && v.status == VoiceStatus::kPlaying) {
        if (v.kind == Voice::kSample) {
            const size_t total = v.frames->size() / 2;
            if (v.position < total) {
                const size_t n = std::min(want - done, size_t(total - v.position));
                AddScaled(sums + done * 2, v.frames->data() + v.position * 2, n, v.gainLeft, v.gainRight);
                v.position += n;
                done += n;
                continue;
            }
            // At the end: another loop or done.
            if (v.loops != 1 && total > 0) {
                if (v.loops > 1) --v.loops;
                v.position = 0;
            } else {
                v.status = VoiceStatus::kDone;
            }
            continue;
        }
        size_t n = 0;
        const int16_t* f = v.ring.Front(n);
        if (n) {
            n = std::min(n, want - done);
            AddScaled(sums + done * 2, f, n, v.gainLeft, v.gainRight);
            // Only after mixing, since f points into the ring.
            v.ring.Pop(n);
            v.position += n;
            done += n;
            continue;
        }
        // An empty ring alone is no end: the feeder may just be late, and a queue may get more
        // frames, so both stay kPlaying. Only a stream read to its end loops or finishes.
        if (v.kind == Voice::kStream && v.endOfFile) {
            if (v.loops != 1) {
                if (v.loops > 1) --v.loops;
                v.SeekTo(0);
            } else {
                v.status = VoiceStatus::kDone;
            }
        }
        // After a loop's seek the ring is empty until the next feeding, so going on here would
        // only spin.
        break;  // nothing more to play now
    }
}

void CMixer::Mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    if (m_voices.empty()) {  // silence, and nothing to feed
        std::memset(out, 0, size_t(frames) * kChannels * sizeof(int16_t));
        return;
    }
    int at = 0;
    while (at < frames) {
        const int n = std::min(kMixPiece, frames - at);
        // Fed before every piece, as no feeder thread runs in this mode and a long render call
        // could drain the rings.
        if (m_synchronousFeed) FeedStreams();
        m_sums.assign(size_t(n) * 2, 0);
        for (auto& [id, voice] : m_voices) MixVoice(*voice, m_sums.data(), n);
        // Clamped only after all voices are summed: two at 30,000 give 60,000, written as 32,767
        // instead of wrapping to a negative value.
        for (size_t i = 0; i < size_t(n) * 2; ++i)
            out[size_t(at) * 2 + i] = int16_t(std::clamp(m_sums[i], -32768, 32767));
        at += n;
    }
    if (m_synchronousFeed) return;
    // One wake is enough, because a round visits every stream. This also covers the seek MixVoice
    // asks for when a stream loops.
    for (auto& [id, voice] : m_voices)
        if (WantsFeeding(*voice)) {
            WakeFeeder();
            break;
        }
}

// ---- Feeding streams ----

void CMixer::Feed(const std::shared_ptr<Voice>& voice) {
    if (!m_audio) return;
    uint32_t generation = 0;
    bool seek = false;
    uint32_t seekMs = 0;
    size_t want = 0;
    std::shared_ptr<StreamFeed> feed;
    {
        plat::AudioLock lock(*m_audio);
        // At the end of the file there is nothing to read unless a seek is waiting.
        if (voice->endOfFile && !voice->seekPending) return;
        generation = voice->generation;
        seek = voice->seekPending;
        seekMs = voice->seekMs;
        // Cleared before decoding, so a seek made meanwhile sets it again and is handled in the
        // next round.
        voice->seekPending = false;
        const size_t have = voice->ring.Count();
        // Tops up to the full second: with 10,000 frames held, 34,100 are wanted.
        want = have < kStreamAhead ? kStreamAhead - have : 0;
        feed = voice->feed;
    }
    if (!feed || (!seek && want == 0)) return;
    plat::AudioStreamDecoder& decoder = *feed->decoder;
    if (seek) decoder.Seek(seekMs);
    std::vector<int16_t> decoded(want * 2);
    const int got = want ? decoder.Read(decoded.data(), int(want)) : 0;
    // A short read is taken as the end of the file; endOfFile then stops further reads until a
    // seek.
    const bool atEnd = size_t(got) < want;
    plat::AudioLock lock(*m_audio);
    if (voice->generation != generation) return;  // sought meanwhile: the next round reads again
    voice->ring.Push(decoded.data(), size_t(got));
    if (atEnd) voice->endOfFile = true;
}

bool CMixer::WantsFeeding(const Voice& v) {
    return v.kind == Voice::kStream && (v.seekPending || (!v.endOfFile && v.ring.Count() < kStreamLowWater));
}

void CMixer::FeedStreams() {
    // The list is copied so that decoding runs without the lock, and its shared pointers keep
    // voices alive if they are released during the round.
    std::vector<std::shared_ptr<Voice>> streams;
    {
        plat::AudioLock lock(*m_audio);
        for (auto& [id, voice] : m_voices)
            if (voice->kind == Voice::kStream) streams.push_back(voice);
    }
    for (const auto& voice : streams) Feed(voice);
}

void CMixer::WakeFeeder() {
    if (m_synchronousFeed || !m_audio) return;
    {
        std::lock_guard<std::mutex> lock(m_feederMutex);
        // The flag outlasts the notification, so a wake during a round leads to another round
        // instead of being lost. Several wakes may merge into one.
        m_feederKick = true;
    }
    m_feederWake.notify_one();
}

void CMixer::FeederLoop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_feederMutex);
            // Woken by whatever gives a stream something to read: a new
            // stream, a start, a seek, or a playing one running low.
            m_feederWake.wait(lock, [this] { return m_feederKick || !m_feederRun; });
            if (!m_feederRun) return;
            m_feederKick = false;
        }
        // Runs with the feeder mutex released. The render callback takes that mutex while holding
        // the device lock, so holding it here while asking for the device lock could deadlock.
        FeedStreams();
    }
}
