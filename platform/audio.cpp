/*
 * Provides the sound output behind the Audio interface: an SDL device, a recording device driven
 * by its caller, and a dump device that drives the recording one from its own thread. The program
 * reaches whichever is installed through one shared slot, filled on the first GetAudio and swapped
 * by SetAudio. Open stores the render callback and leaves the device paused; after Pause(false)
 * the callback supplies the samples until Close. For a dump, Close also stops the thread and
 * passes the recorded mix to WriteWavFile.
 */
#include "platform/audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace plat {

namespace {

bool ValidFormat(int frequency, int bits, int channels) {
    return frequency > 0 && frequency <= 192000 && (bits == 8 || bits == 16) && channels >= 1 &&
           channels <= 8;
}

// While it lives, what the audio libraries write to standard error goes
// nowhere: on a machine without a sound card they print a dozen lines of
// their own on every attempt. The program says it in one line instead.
class QuietStandardError {
public:
    QuietStandardError() {
        // Flushed first so that text buffered earlier still reaches the real standard error, whose
        // descriptor is then duplicated for the destructor to put back.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        // Flushed before the restore, so that text still buffered from the quiet period does not
        // appear afterwards.
        std::fflush(stderr);
        if (m_saved < 0) return;
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

std::atomic<bool> g_silenceReported{false};

// The program runs without sound: said once a run, with SDL's reason.
void ReportNoSound(const char* reason) {
    if (g_silenceReported.exchange(true)) return;
    std::string line = "no sound device could be opened; running without sound";
    if (reason && *reason) line += std::string(" (") + reason + ")";
    WriteConsoleLine(line);
}

class SdlAudio : public Audio {
public:
    ~SdlAudio() override { SdlAudio::Close(); }

    bool Open(int frequency, int bits, int channels, AudioRender render) override {
        if (m_device || !ValidFormat(frequency, bits, channels) || !render) return false;
        // The callback and frame size are set before the device exists, so the audio thread finds
        // them ready. For 16-bit stereo a frame is 16 / 8 * 2 = 4 bytes.
        m_render = std::move(render);
        m_frameBytes = bits / 8 * channels;
        std::string failure;
        {
            // This scope ends before ReportNoSound runs, or the program's own line could be lost
            // with the libraries' output.
            QuietStandardError quiet;
            failure = OpenDevice(frequency, bits, channels);
        }
        if (failure.empty()) return true;
        m_render = nullptr;
        ReportNoSound(failure.c_str());
        return false;
    }

    void Close() override {
        // The device is closed before m_render is cleared, because the audio thread may be inside
        // the callback until SDL_CloseAudioDevice returns.
        if (m_device) SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_render = nullptr;
        QuitSubsystem();
    }

    bool IsOpen() const override { return m_device != 0; }
    void Lock() override {
        if (m_device) SDL_LockAudioDevice(m_device);
    }
    void Unlock() override {
        if (m_device) SDL_UnlockAudioDevice(m_device);
    }
    void Pause(bool paused) override {
        if (m_device) SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
    }

private:
    // Opens SDL's audio and the default device; SDL's reason when it fails.
    std::string OpenDevice(int frequency, int bits, int channels) {
        if (!m_audioInit) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
            m_audioInit = true;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = frequency;
        want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
        want.channels = uint8_t(channels);
        want.samples = 1024;
        want.callback = &SdlAudio::Callback;
        want.userdata = this;
        // The 0 for allowed changes makes SDL convert to the hardware's format itself, so the
        // callback gets the format asked for and m_frameBytes holds.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device) return {};
        // Copied before QuitSubsystem, which could change SDL's error text. An empty result would
        // mean success to Open, hence the substitute below.
        const std::string reason = SDL_GetError();
        QuitSubsystem();
        return reason.empty() ? "no device" : reason;
    }

    static void Callback(void* user, Uint8* stream, int length) {
        auto* self = static_cast<SdlAudio*>(user);
        if (self->m_render && self->m_frameBytes > 0)
            self->m_render(stream, length / self->m_frameBytes);
        else
            std::memset(stream, 0, size_t(length));
    }

    void QuitSubsystem() {
        if (m_audioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioInit = false;
    }

    SDL_AudioDeviceID m_device = 0;
    AudioRender m_render;
    int m_frameBytes = 0;
    bool m_audioInit = false;
};

std::unique_ptr<Audio>& AudioSlot() {
    static std::unique_ptr<Audio> audio;
    return audio;
}

// Low byte first whatever the host's order: 0x1234 is stored as 34 12. The vector must already
// reach past at + 1.
void PutLe16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    PutLe16(out, at, v & 0xFFFF);
    PutLe16(out, at + 2, v >> 16);
}

}  // namespace

std::unique_ptr<Audio> CreateSdlAudio() {
    return std::make_unique<SdlAudio>();
}

Audio& GetAudio() {
    auto& slot = AudioSlot();
    if (!slot) {
        const char* dump = std::getenv("QM_AUDIO_DUMP");
        if (dump && *dump)
            slot = std::make_unique<DumpAudio>(dump);
        else
            slot = CreateSdlAudio();
    }
    return *slot;
}

// Returns null when no device was in the slot; with null installed, the next GetAudio creates a
// default device. References taken from GetAudio earlier belong to the returned device and last
// only as long as the caller keeps it.
std::unique_ptr<Audio> SetAudio(std::unique_ptr<Audio> audio) {
    std::unique_ptr<Audio> old = std::move(AudioSlot());
    AudioSlot() = std::move(audio);
    return old;
}

// ---- RecordingAudio ----

bool RecordingAudio::Open(int frequency, int bits, int channels, AudioRender render) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_failOpen || m_open || !ValidFormat(frequency, bits, channels) || !render) return false;
    m_render = std::move(render);
    m_frequency = frequency;
    m_bits = bits;
    m_channels = channels;
    m_open = true;
    m_paused = true;
    ++m_openCount;
    return true;
}

void RecordingAudio::Close() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_open = false;
    m_render = nullptr;
}

void RecordingAudio::Pause(bool paused) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_paused = paused;
}

std::vector<int16_t> RecordingAudio::Render(int frames) {
    // Held through the callback too, which is how Lock keeps rendering out. The mutex is
    // recursive, so a thread that holds Lock can still call Render.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<int16_t> out;
    if (!m_open || frames <= 0) return out;
    const size_t samples = size_t(frames) * size_t(m_channels);
    out.assign(samples, 0);
    if (!m_paused && m_render) {
        if (m_bits == 16) {
            m_render(out.data(), frames);
        } else {
            std::vector<uint8_t> bytes(samples, 128);
            m_render(bytes.data(), frames);
            // Unsigned 8-bit samples centre on 128: 128 becomes 0, 0 becomes -32768 and 255
            // becomes 32512.
            for (size_t i = 0; i < samples; ++i) out[i] = int16_t((int(bytes[i]) - 128) * 256);
        }
    }
    m_recording.insert(m_recording.end(), out.begin(), out.end());
    return out;
}

// ---- DumpAudio ----

DumpAudio::~DumpAudio() {
    // The thread must be joined before m_thread is destroyed, since destroying a joinable
    // std::thread ends the program.
    DumpAudio::Close();
}

bool DumpAudio::Open(int frequency, int bits, int channels, AudioRender render) {
    if (!RecordingAudio::Open(frequency, bits, channels, std::move(render))) return false;
    std::lock_guard<std::mutex> state(m_stateMutex);
    // Set before the thread starts, or Run could see false at its first check and return at once.
    m_running = true;
    const uint32_t start = Clock().Milliseconds();
    m_thread = std::thread([this, start] { Run(start); });
    return true;
}

void DumpAudio::Run(uint32_t start) {
    uint64_t rendered = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> state(m_stateMutex);
            if (!m_running) return;
        }
        // Worked out from the total time, so rounding does not add up: at 44100 Hz, 15 ms gives
        // 661 frames and 30 ms gives 1323, not 1322.
        const uint64_t due = uint64_t(Clock().Milliseconds() - start) * uint64_t(Frequency()) / 1000;
        while (rendered < due) {
            // Rendering in pieces frees the device lock between them: 10000 frames due become
            // 4096, 4096 and 1808.
            const int chunk = int(std::min<uint64_t>(due - rendered, 4096));
            Render(chunk);
            rendered += uint64_t(chunk);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void DumpAudio::Stop() {
    {
        // Released before the join, because Run needs this mutex to see the flag and would
        // otherwise never finish.
        std::lock_guard<std::mutex> state(m_stateMutex);
        m_running = false;
    }
    if (m_thread.joinable()) m_thread.join();
}

void DumpAudio::Close() {
    if (!IsOpen()) return;
    // The thread is joined first, so nothing is appended to the mix while it is read by reference.
    // The caller must not hold Lock here: the thread may be waiting for it in Render, and the join
    // would never return.
    Stop();
    const std::vector<int16_t>& mix = Recording();
    const int channels = Channels();
    WriteWavFile(m_path, mix.data(), channels > 0 ? mix.size() / size_t(channels) : 0, Frequency(), channels);
    RecordingAudio::Close();
}

bool WriteWavFile(const std::string& path, const int16_t* samples, size_t frameCount, int frequency,
                  int channels) {
    if (channels <= 0 || frequency <= 0) return false;
    const uint64_t dataBytes = uint64_t(frameCount) * uint64_t(channels) * 2;
    // The RIFF size field has 32 bits and counts the data plus 36 header bytes, so longer data is
    // refused.
    if (dataBytes > 0xFFFFFFFFull - 36) return false;
    std::vector<uint8_t> out(44 + size_t(dataBytes));
    std::memcpy(out.data(), "RIFF", 4);
    PutLe32(out, 4, uint32_t(36 + dataBytes));
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    PutLe32(out, 16, 16);
    PutLe16(out, 20, 1);
    PutLe16(out, 22, uint32_t(channels));
    PutLe32(out, 24, uint32_t(frequency));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    PutLe32(out, 28, uint32_t(frequency * channels * 2));
    PutLe16(out, 32, uint32_t(channels * 2));
    PutLe16(out, 34, 16);
    std::memcpy(out.data() + 36, "data", 4);
    PutLe32(out, 40, uint32_t(dataBytes));
    for (size_t i = 0; i < size_t(frameCount) * size_t(channels); ++i)
        PutLe16(out, 44 + i * 2, uint16_t(samples[i]));
    return WriteFileAtomic(path, out.data(), out.size());
}

}  // namespace plat
