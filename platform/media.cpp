/*
 * Decodes sound files and movies with FFmpeg into stereo 16-bit sound at the mix rate and 16-bit
 * pictures. A MediaInput feeds a Container, which picks the demuxer by the leading bytes;
 * OpenDecoder then makes a decoder for the chosen stream. Packets go in and frames come out in one
 * pull loop, SoundReader::DecodeMore for sound files and MovieSource::NextFrame for movies, and
 * AudioConverter brings the sound of both to the mix format. Whole-file decoding and
 * AudioStreamDecoder share SoundReader. Opening a stream or movie again starts from a fresh Impl,
 * so no state of the earlier file remains.
 */
#include "platform/media.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/paths.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {

// The FFmpeg wrappers the decoders below hold (named, so that the decoders
// may hold them as members).
namespace ffmpeg {

// ---- Inputs ----

class FileInput : public MediaInput {
public:
    // Takes over the open file and closes it at the end. The size is measured by seeking to the
    // end; where that fails it stays 0, and Seek then accepts position 0 alone.
    explicit FileInput(FILE* file) : m_file(file) {
        if (std::fseek(m_file, 0, SEEK_END) == 0) {
            const long size = std::ftell(m_file);
            m_size = size > 0 ? uint64_t(size) : 0;
        }
        std::fseek(m_file, 0, SEEK_SET);
    }
    ~FileInput() override { std::fclose(m_file); }
    int64_t Read(void* buffer, size_t count) override {
        const size_t n = std::fread(buffer, 1, count, m_file);
        // fread gives 0 both at the end and on an error; only ferror tells them apart. Bytes read
        // before an error are still handed over.
        if (n == 0 && std::ferror(m_file)) return -1;
        return int64_t(n);
    }
    bool Seek(uint64_t position) override {
        return position <= m_size && std::fseek(m_file, long(position), SEEK_SET) == 0;
    }
    uint64_t Size() override { return m_size; }

private:
    FILE* m_file;
    uint64_t m_size = 0;
};

// Reads bytes it does not own: they must outlive the input.
class MemoryInput : public MediaInput {
public:
    MemoryInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int64_t Read(void* buffer, size_t count) override {
        // m_pos never passes m_size, as Seek refuses it and Read stops there, so the subtraction
        // cannot wrap.
        const size_t n = std::min(count, m_size - m_pos);
        if (n) std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        return int64_t(n);
    }
    bool Seek(uint64_t position) override {
        if (position > m_size) return false;
        m_pos = size_t(position);
        return true;
    }
    uint64_t Size() override { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// ---- FFmpeg set-up ----

// The libraries say nothing, and no block they allocate passes kMaxAllocation:
// a few hundred bytes of a hostile file could otherwise make the demuxer ask
// for gigabytes (a chunk's size read from the file) before it finds the file
// short. Our own sounds and movies need blocks of a few megabytes at most.
constexpr size_t kMaxAllocation = size_t(64) << 20;

// Both settings hold for the whole process, so the first file opened makes them, whichever thread
// opens it.
static void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(kMaxAllocation);
    });
}

constexpr int kIoBufferSize = 32768;

static int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    const int64_t n = static_cast<MediaInput*>(opaque)->Read(buffer, size_t(size));
    if (n < 0) return AVERROR(EIO);
    // The library wants the end reported as AVERROR_EOF; a count of 0 does not mean the end to it.
    if (n == 0) return AVERROR_EOF;
    return int(n);
}

// The library's seek callback. AVSEEK_SIZE asks for the size without moving, and the AVSEEK_FORCE
// bit is taken off first so that the comparisons match. With a size of 1000, SEEK_END and -10 lead
// to 990, while a target of 1001 is refused.
static int64_t SeekInput(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<MediaInput*>(opaque);
    const int64_t size = int64_t(input->Size());
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return size;
    int64_t target = offset;
    if (whence == SEEK_END)
        target = size + offset;
    else if (whence != SEEK_SET)
        return -1;  // the library tracks the position itself and asks absolutely
    if (target < 0 || target > size || !input->Seek(uint64_t(target))) return -1;
    return target;
}

// ---- Containers by their leading bytes ----

static bool IsRiff(const uint8_t* head, size_t size, const char* form) {
    // A RIFF header is a four-byte id, a four-byte length and the four-byte form at offset 8,
    // hence the 12 bytes.
    if (size < 12 || std::memcmp(head + 8, form, 4) != 0) return false;
    return std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 ||
           std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
}

static bool IsWave(const uint8_t* head, size_t size) {
    return IsRiff(head, size, "WAVE");
}

// A tag in front of the frames, or a frame's sync bits at the start.
static bool IsMp3(const uint8_t* head, size_t size) {
    if (size >= 3 && std::memcmp(head, "ID3", 3) == 0) return true;
    // The sync is eleven set bits: all of the first byte and the top three of the second. 0xFF
    // 0xFB passes, as 0xFB & 0xE0 is 0xE0.
    return size >= 4 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

static bool IsAvi(const uint8_t* head, size_t size) {
    return IsRiff(head, size, "AVI ") || IsRiff(head, size, "AVIX");
}

static bool IsBink(const uint8_t* head, size_t size) {
    return size >= 4 && (std::memcmp(head, "BIK", 3) == 0 || std::memcmp(head, "KB2", 3) == 0);
}

struct ContainerSignature {
    const char* name;  // the library's name of the container
    bool (*matches)(const uint8_t* head, size_t size);
};

// The name serves twice: it is matched against the caller's list and handed to the library to find
// its demuxer. A new container needs an entry here as well as in such a list.
constexpr ContainerSignature kContainerSignatures[] = {
    {"wav", IsWave},
    {"mp3", IsMp3},
    {"avi", IsAvi},
    {"bink", IsBink},
};
// As many bytes as the longest check, IsRiff, needs; a signature reaching further must raise it.
constexpr size_t kSignatureBytes = 12;

// The first container of the list ("wav,mp3") whose signature the file's
// leading bytes carry, or null. The library is told the container instead
// of trying every one it knows on the file.
static const AVInputFormat* ContainerOf(const uint8_t* head, size_t size, std::string_view formats) {
    while (!formats.empty()) {
        // The last name has no comma: substr up to npos takes all of it, and the emptied list ends
        // the loop. The order of the caller's list decides, not that of the table.
        const size_t comma = formats.find(',');
        const std::string_view name = formats.substr(0, comma);
        formats = comma == std::string_view::npos ? std::string_view() : formats.substr(comma + 1);
        for (const ContainerSignature& signature : kContainerSignatures)
            if (name == signature.name && signature.matches(head, size))
                return av_find_input_format(signature.name);
    }
    return nullptr;
}

// The container and codecs of one opened file.
struct Container {
    // The I/O context holds a plain pointer to this input, so the input must live as long as io
    // does.
    std::unique_ptr<MediaInput> input;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    ~Container() { Close(); }

    // Expects a fresh Container. A failure at any step leaves what was made so far in the members,
    // for Close to free.
    bool Open(std::unique_ptr<MediaInput> in, const char* formats, const char* codecs) {
        QuietLibraries();
        if (!in) return false;
        input = std::move(in);
        uint8_t head[kSignatureBytes] = {};
        const int64_t got = input->Read(head, sizeof head);
        // The demuxer must see the file from its first byte, so the bytes read for the signature
        // are given back. A file shorter than 12 bytes is judged by what it has.
        if (got <= 0 || !input->Seek(0)) return false;
        const AVInputFormat* container = ContainerOf(head, size_t(got), formats);
        if (!container) return false;
        // Allocated with av_malloc because the library may free this buffer and put another in its
        // place.
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
        if (!buffer) return false;
        io = avio_alloc_context(buffer, kIoBufferSize, 0, input.get(), &ReadPacket, nullptr, &SeekInput);
        if (!io) {
            // Without an I/O context the buffer has no other owner yet.
            av_free(buffer);
            return false;
        }
        format = avformat_alloc_context();
        if (!format) return false;
        format->pb = io;
        // Tells the library that the I/O context is ours: closing the format leaves it alone, and
        // Close frees it.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The format context frees both lists with itself, so it gets copies.
        format->format_whitelist = av_strdup(formats);
        format->codec_whitelist = av_strdup(codecs);
        // Bounds the search for stream parameters to 1 MiB and five seconds of the file.
        format->probesize = 1 << 20;
        format->max_analyze_duration = 5 * AV_TIME_BASE;
        if (avformat_open_input(&format, nullptr, container, nullptr) < 0) {
            format = nullptr;  // freed by the failed open
            return false;
        }
        // Some containers leave codec parameters out of the header; this reads, and if need be
        // decodes, the first packets to find them.
        return avformat_find_stream_info(format, nullptr) >= 0;
    }

    // The order matters: the demuxer may still use io while it closes, and io points to the input.
    // The buffer is taken from io, not from Open's pointer, as the library may have replaced it.
    // Each pointer ends null, so a second call does nothing.
    void Close() {
        if (format) avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        input.reset();
    }
};

// The caller owns the context. Null when there is no decoder for the codec or it does not open:
// avcodec_free_context also nulls the pointer that is returned.
static AVCodecContext* OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    // Decoding stays on the calling thread, and no frames are held back for parallel decoding.
    context->thread_count = 1;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

// The allocation can fail, so whoever holds one must check p before use; the same goes for
// FramePtr.
struct PacketPtr {
    AVPacket* p = av_packet_alloc();
    ~PacketPtr() { av_packet_free(&p); }
};

struct FramePtr {
    AVFrame* p = av_frame_alloc();
    ~FramePtr() { av_frame_free(&p); }
};

// Turns decoded audio frames of any layout, format and rate into stereo
// 16-bit frames at the mix rate. The resampler is made again whenever the
// input changes (a file may change its rate from one frame to the next).
class AudioConverter {
public:
    ~AudioConverter() { swr_free(&m_swr); }

    bool Convert(const AVFrame* frame, std::vector<int16_t>& out) {
        if (!Prepare(frame)) return false;
        // Planar sound has one buffer per channel, interleaved sound a single one. Eight pointers
        // suffice because Prepare refuses more channels.
        const int planes = av_sample_fmt_is_planar(AVSampleFormat(frame->format)) ? m_channels : 1;
        const uint8_t* in[8] = {};
        for (int i = 0; i < planes; ++i) in[i] = frame->extended_data[i];
        return Run(in, frame->nb_samples, out);
    }
    // The samples the resampler still holds.
    void Flush(std::vector<int16_t>& out) {
        // Null input makes the resampler give out its delayed tail.
        if (m_swr) Run(nullptr, 0, out);
    }
    // Forgets the samples the resampler holds, as a fresh one would start.
    // The context is set up again in place: it stays for the next frames of
    // the same layout, format and rate instead of being made anew.
    void Reset() {
        // Where the set-up fails the context is dropped, and the next Prepare makes a new one.
        if (m_swr && swr_init(m_swr) < 0) swr_free(&m_swr);
    }

private:
    bool Prepare(const AVFrame* frame) {
        const int channels = frame->ch_layout.nb_channels;
        // The channel limit also protects the array of eight plane pointers in Convert.
        if (channels < 1 || channels > 8 || frame->sample_rate < 1000 || frame->sample_rate > 384000)
            return false;
        if (m_swr && frame->sample_rate == m_rate && frame->format == m_format && channels == m_channels)
            return true;
        swr_free(&m_swr);
        AVChannelLayout in{};
        // Some files give a channel count without saying which speakers; the library's usual
        // layout for that count stands in, left and right for 2.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, channels);
        else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0)
            return false;
        AVChannelLayout outLayout{};
        // Mono stays mono through the resampler; Run then copies each sample to both sides.
        av_channel_layout_default(&outLayout, channels == 1 ? 1 : 2);
        const int r = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, kMixFrequency, &in,
                                          AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&outLayout);
        if (r < 0 || swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            return false;
        }
        m_rate = frame->sample_rate;
        m_format = frame->format;
        m_channels = channels;
        m_outChannels = channels == 1 ? 1 : 2;
        return true;
    }

    // Converts straight into the end of out: a stereo result is in place as
    // it comes; a mono one is spread from its last sample back, so that each
    // sample is read before the pairs written after it reach its place.
    bool Run(const uint8_t** in, int inCount, std::vector<int16_t>& out) {
        // An upper bound that includes samples held from earlier calls. The vector grows by that
        // much and is cut to the real count after the conversion.
        const int room = swr_get_out_samples(m_swr, inCount);
        if (room <= 0) return true;
        const size_t start = out.size();
        out.resize(start + size_t(room) * 2);
        int16_t* tail = out.data() + start;
        uint8_t* dest = reinterpret_cast<uint8_t*>(tail);
        const int got = swr_convert(m_swr, &dest, room, in, inCount);
        if (got < 0) {
            // Takes back the room added above, so that a failed conversion leaves out as it was.
            out.resize(start);
            return false;
        }
        // Three samples a b c become a a b b c c: c goes to places 4 and 5, b to 2 and 3, a to 0
        // and 1. Going forwards, a would overwrite b at place 1 before b was read.
        if (m_outChannels == 1)
            for (size_t i = size_t(got); i-- > 0;) tail[2 * i] = tail[2 * i + 1] = tail[i];
        out.resize(start + size_t(got) * 2);
        return true;
    }

    SwrContext* m_swr = nullptr;
    int m_rate = 0, m_format = -1, m_channels = 0, m_outChannels = 2;
};

constexpr const char* kSoundFormats = "wav,mp3";
// The names are of decoders, not codecs: mp3float and mp3 both decode MP3, and the library may
// choose either.
constexpr const char* kSoundCodecs = "pcm_u8,pcm_s16le,adpcm_ima_wav,mp3float,mp3";

// Container and codec must fit together: MP3 data inside a WAV file gives kNone, which makes
// SoundReader::Open refuse the file.
static SoundFileKind KindOf(const AVFormatContext* format, const AVStream* stream) {
    const char* name = format->iformat ? format->iformat->name : "";
    const AVCodecID id = stream->codecpar->codec_id;
    if (std::strcmp(name, "wav") == 0) {
        if (id == AV_CODEC_ID_PCM_U8 || id == AV_CODEC_ID_PCM_S16LE) return SoundFileKind::kPcmWav;
        if (id == AV_CODEC_ID_ADPCM_IMA_WAV) return SoundFileKind::kAdpcmWav;
    } else if (std::strcmp(name, "mp3") == 0 && id == AV_CODEC_ID_MP3) {
        return SoundFileKind::kMp3;
    }
    return SoundFileKind::kNone;
}

// One opened sound file with its decoder: the part the whole-file and the
// piecewise decoding share.
struct SoundReader {
    Container container;
    AVCodecContext* decoder = nullptr;
    int stream = -1;
    SoundFileKind kind = SoundFileKind::kNone;
    AudioConverter converter;
    PacketPtr packet;
    FramePtr frame;
    // The stages of the end, in order: the demuxer has no more packets, the decoder has been told
    // so, nothing more will come. Only a seek takes them back.
    bool inputDone = false, flushSent = false, drained = false;

    ~SoundReader() { avcodec_free_context(&decoder); }

    // The decoder is made last, so a decoder that is not null means the whole opening succeeded;
    // Read and Seek of the stream test just that.
    bool Open(std::unique_ptr<MediaInput> input) {
        if (!container.Open(std::move(input), kSoundFormats, kSoundCodecs)) return false;
        AVFormatContext* f = container.format;
        stream = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream < 0) return false;
        kind = KindOf(f, f->streams[stream]);
        if (kind == SoundFileKind::kNone || !packet.p || !frame.p) return false;
        decoder = OpenDecoder(f->streams[stream]);
        return decoder != nullptr;
    }

    // Valid only after a successful Open; before it the index is -1.
    const AVStream* Stream() const { return container.format->streams[stream]; }

    // Decodes the next piece of audio into out (appended). The timestamp of
    // the first frame it produced, in stream time base, goes to firstPts when
    // asked for. False at the end.
    bool DecodeMore(std::vector<int16_t>& out, int64_t* firstPts = nullptr) {
        while (!drained) {
            // The decoder is asked for a frame before it is fed, since one packet may hold
            // several. EAGAIN means that it needs another packet.
            const int r = avcodec_receive_frame(decoder, frame.p);
            if (r == 0) {
                if (firstPts) *firstPts = frame.p->best_effort_timestamp;
                const bool ok = converter.Convert(frame.p, out);
                av_frame_unref(frame.p);
                // True does not promise samples: the resampler may have kept them all for the next
                // frame. Callers must look at the size of out.
                if (ok) return true;
                continue;
            }
            if (r == AVERROR_EOF) {
                // The resampler's tail is one last piece. When there is one the call returns true,
                // and the next call finds drained set and returns false.
                drained = true;
                const size_t before = out.size();
                converter.Flush(out);
                return out.size() > before;
            }
            if (r != AVERROR(EAGAIN)) {
                // A broken decoder state: end here.
                drained = true;
                return false;
            }
            if (inputDone) {
                // A decoder still asking for input after the flush would keep this loop going for
                // ever.
                if (flushSent) {
                    drained = true;
                    return false;
                }
                flushSent = true;
                // A null packet tells the decoder that the input is over, so that it gives out the
                // frames it delayed.
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            // A read error counts as the end of the file: the sound decoded so far stands.
            if (av_read_frame(container.format, packet.p) < 0) {
                inputDone = true;
                continue;
            }
            if (packet.p->stream_index == stream)
                avcodec_send_packet(decoder, packet.p);  // bad packets are skipped
            av_packet_unref(packet.p);
        }
        return false;
    }
};

// Unknown and negative times give 0, and times too large for 32 bits the largest value. 22050
// ticks of 1/44100 second are 500 ms.
static uint32_t MsOf(int64_t value, AVRational base) {
    if (value == AV_NOPTS_VALUE || value < 0) return 0;
    const int64_t ms = av_rescale_q(value, base, AVRational{1, 1000});
    return ms > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(ms);
}

}  // namespace ffmpeg

bool HasDecoder(const char* name) {
    return name && avcodec_find_decoder_by_name(name) != nullptr;
}

std::unique_ptr<MediaInput> OpenFileInput(std::string_view path) {
    FILE* file = OpenFile(path, "rb");
    if (!file) return nullptr;
    return std::make_unique<ffmpeg::FileInput>(file);
}

std::unique_ptr<MediaInput> OpenMemoryInput(const uint8_t* data, size_t size) {
    return std::make_unique<ffmpeg::MemoryInput>(data, size);
}

// The reader is gone when this returns, so the bytes need to stay only for the call.
bool DecodeSoundFile(const uint8_t* data, size_t size, DecodedSound& out) {
    out = DecodedSound{};
    if (!data || size == 0) return false;
    return DecodeSoundFile(OpenMemoryInput(data, size), out);
}

bool DecodeSoundFile(std::unique_ptr<MediaInput> input, DecodedSound& out) {
    out = DecodedSound{};
    ffmpeg::SoundReader reader;
    if (!input || !reader.Open(std::move(input))) return false;
    out.kind = reader.kind;
    out.sourceFrequency = reader.decoder->sample_rate;
    out.sourceChannels = reader.decoder->ch_layout.nb_channels;
    // samples counts both channels, so half of it is the number of frames. The last piece may pass
    // the limit, hence the cut after the loop. A file that opens but breaks off later still counts
    // as decoded.
    while (out.samples.size() / 2 < kMaxDecodedFrames && reader.DecodeMore(out.samples)) {
    }
    if (out.samples.size() / 2 > kMaxDecodedFrames) out.samples.resize(kMaxDecodedFrames * 2);
    return true;
}

// ---- AudioStreamDecoder ----

struct AudioStreamDecoder::Impl {
    ffmpeg::SoundReader reader;
    uint32_t lengthMs = 0;
    std::vector<int16_t> pending;  // decoded frames not yet read
    // Counted in samples, two to a frame, so it is always even.
    size_t pendingAt = 0;
    bool atEnd = false;

    void ScanLength() {
        AVFormatContext* f = reader.container.format;
        const AVStream* s = reader.Stream();
        // A length worked out from the bit rate is a guess, wrong for files whose rate varies, so
        // such files go on to the packet count below.
        if (f->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
            if (s->duration != AV_NOPTS_VALUE && s->duration > 0) {
                lengthMs = ffmpeg::MsOf(s->duration, s->time_base);
                return;
            }
            if (f->duration != AV_NOPTS_VALUE && f->duration > 0) {
                lengthMs = ffmpeg::MsOf(f->duration, AVRational{1, AV_TIME_BASE});
                return;
            }
        }
        // No header gives it: add up the packets, then go back to the start.
        int64_t total = 0;
        ffmpeg::PacketPtr packet;
        while (packet.p && av_read_frame(f, packet.p) >= 0) {
            if (packet.p->stream_index == reader.stream && packet.p->duration > 0)
                total += packet.p->duration;
            av_packet_unref(packet.p);
        }
        lengthMs = ffmpeg::MsOf(total, s->time_base);
        // Counting used up the packets. The decoder has received none of them, so only the demuxer
        // has to go back.
        av_seek_frame(f, reader.stream, 0, AVSEEK_FLAG_BACKWARD);
        reader.inputDone = false;
    }
};

AudioStreamDecoder::AudioStreamDecoder() : m_impl(std::make_unique<Impl>()) {}
AudioStreamDecoder::~AudioStreamDecoder() = default;

bool AudioStreamDecoder::Open(std::unique_ptr<MediaInput> input) {
    m_impl = std::make_unique<Impl>();
    if (!m_impl->reader.Open(std::move(input))) {
        // A failed opening leaves an empty Impl, so the other methods still find m_impl set and
        // answer 0, kNone or false.
        m_impl = std::make_unique<Impl>();
        return false;
    }
    m_impl->ScanLength();
    return true;
}

SoundFileKind AudioStreamDecoder::Kind() const {
    return m_impl->reader.kind;
}

uint32_t AudioStreamDecoder::LengthMs() const {
    return m_impl->lengthMs;
}

bool AudioStreamDecoder::AtEnd() const {
    return m_impl->atEnd;
}

// Jumps to an earlier place, then decodes and drops frames up to the target. A target past the end
// succeeds too, with atEnd set and nothing pending.
bool AudioStreamDecoder::Seek(uint32_t ms) {
    Impl& m = *m_impl;
    ffmpeg::SoundReader& r = m.reader;
    if (!r.decoder) return false;
    const AVStream* s = r.Stream();
    // A little before the target, so that a decoder that needs the frames
    // before has them; the frames before the target are dropped below.
    const int64_t from = ms > 200 ? int64_t(ms) - 200 : 0;
    // For 1000 ms the search starts at 800 ms, which is 35280 in a time base of 1/44100.
    const int64_t ts = av_rescale_q(from, AVRational{1, 1000}, s->time_base);
    // Where the library cannot seek by time, the file is read again from its first byte, and the
    // loop below drops all that lies before the target.
    if (av_seek_frame(r.container.format, r.stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(r.container.format, r.stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) < 0)
        return false;
    // Decoder and resampler still hold sound from the old place. The flush also lets a decoder
    // that was drained take packets again.
    avcodec_flush_buffers(r.decoder);
    r.converter.Reset();
    r.inputDone = r.flushSent = r.drained = false;
    m.pending.clear();
    m.pendingAt = 0;
    m.atEnd = false;
    // Multiplied in 64 bits, as a large ms times the mix rate does not fit in 32.
    const int64_t target = int64_t(ms) * kMixFrequency / 1000;
    int64_t position = -1;  // in output frames, of the first frame of pending
    while (true) {
        std::vector<int16_t> piece;
        int64_t pts = AV_NOPTS_VALUE;
        if (!r.DecodeMore(piece, &pts)) {
            m.atEnd = true;
            return true;
        }
        // Only the first piece is placed by its timestamp; from there the position is counted in
        // converted frames.
        if (position < 0) {
            position =
                pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, s->time_base, AVRational{1, kMixFrequency});
        }
        const int64_t frames = int64_t(piece.size() / 2);
        // With the target at 1000 and pieces of 600 frames from 0, the first is dropped; the
        // second starts at 600, loses 400 and leaves 200 pending.
        if (position + frames <= target) {
            position += frames;
            continue;
        }
        // Zero when the first piece already starts behind the target, as a negative skip would
        // point before the piece.
        const int64_t skip = std::max<int64_t>(0, target - position);
        m.pending.assign(piece.begin() + skip * 2, piece.end());
        return true;
    }
}

// Gives fewer frames than asked only at the end of the sound. AtEnd turns true when a read runs
// out of frames, not when it takes exactly the last one.
int AudioStreamDecoder::Read(int16_t* out, int frames) {
    Impl& m = *m_impl;
    if (!m.reader.decoder || frames <= 0) return 0;
    int done = 0;
    while (done < frames) {
        const size_t available = (m.pending.size() - m.pendingAt) / 2;
        if (available == 0) {
            m.pending.clear();
            m.pendingAt = 0;
            if (m.atEnd || !m.reader.DecodeMore(m.pending)) {
                m.atEnd = true;
                break;
            }
            // The new piece may be empty, so the count is taken again.
            continue;
        }
        const size_t n = std::min(available, size_t(frames - done));
        std::memcpy(out + size_t(done) * 2, m.pending.data() + m.pendingAt, n * 2 * sizeof(int16_t));
        m.pendingAt += n * 2;
        done += int(n);
    }
    return done;
}

// ---- MovieSource ----

namespace {

constexpr const char* kMovieFormats = "avi,bink";
// The scaler's rows are padded to this (and its buffer by as much again).
constexpr int kScaleAlign = 64;
// The most sound (samples) one NextFrame collects on its way to a frame: ten seconds.
constexpr size_t kMaxAudioPerFrame = size_t(kMixFrequency) * 2 * 10;
constexpr const char* kMovieCodecs =
    "binkvideo,binkaudio_rdft,binkaudio_dct,mpeg4,msmpeg4v1,msmpeg4v2,msmpeg4,cinepak,indeo2,indeo3,indeo4,"
    "indeo5,mjpeg,h264,wmv1,wmv2,wmv3,mp3float,mp3,pcm_u8,pcm_s16le,adpcm_ima_wav,adpcm_ms";

AVPixelFormat AvFormatOf(raster::PixelFormat format) {
    switch (format) {
        case raster::PixelFormat::kRgb555:
            return AV_PIX_FMT_RGB555LE;
        case raster::PixelFormat::kBgr565:
            return AV_PIX_FMT_BGR565LE;
        // Every format not named above, kRgb565 among them, is drawn as 5-6-5 with red on top.
        default:
            return AV_PIX_FMT_RGB565LE;
    }
}

}  // namespace

struct MovieSource::Impl {
    ffmpeg::Container container;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1, audioStream = -1;
    SwsContext* scaler = nullptr;
    uint8_t* scaled = nullptr;  // the scaler's output rows (av_malloc)
    size_t scaledSize = 0;
    ffmpeg::AudioConverter converter;
    ffmpeg::PacketPtr packet;
    ffmpeg::FramePtr frame;
    raster::PixelFormat format = raster::PixelFormat::kRgb565;
    int outWidth = 0, outHeight = 0;
    bool inputDone = false, flushSent = false, videoDrained = false;
    int64_t framesOut = 0;

    ~Impl() {
        av_free(scaled);
        sws_freeContext(scaler);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
    }

    const AVStream* Video() const { return container.format->streams[videoStream]; }

    // A null packet drains the decoder at the end of the file. The frame is the one NextFrame uses
    // for pictures; it is empty here, as sound is decoded only while no picture waits in it.
    void DecodeAudio(const AVPacket* p, std::vector<int16_t>& out) {
        if (avcodec_send_packet(audio, p) < 0) return;
        while (avcodec_receive_frame(audio, frame.p) == 0) {
            converter.Convert(frame.p, out);
            av_frame_unref(frame.p);
        }
    }

    bool ConvertFrame(raster::Surface& out, int64_t& timeMs) {
        const AVFrame* f = frame.p;
        // Checked for each frame, not just in Open: a stream may change its picture size on the
        // way.
        if (f->width <= 0 || f->height <= 0 || f->width > kMaxMovieSide || f->height > kMaxMovieSide)
            return false;
        // Gives back the same scaler while sizes and formats stay the same; otherwise it frees the
        // old one and makes another, so the result must replace the pointer.
        scaler = sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format), outWidth,
                                      outHeight, AvFormatOf(format), SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        // The scaler writes whole blocks of pixels, past the end of a row and
        // of the last one (up to 16 bytes), so it writes into padded rows of
        // our own that are then copied into the frame.
        const int pitch = (outWidth * 2 + kScaleAlign - 1) / kScaleAlign * kScaleAlign;
        // For 100 x 50 pixels a row's 200 bytes are padded to 256, and the buffer takes 256 * 50 +
        // 64 = 12864 bytes.
        const size_t need = size_t(pitch) * size_t(outHeight) + kScaleAlign;
        // The buffer only grows. After a failed allocation its size is 0, so that the next frame
        // tries again.
        if (need > scaledSize) {
            av_free(scaled);
            scaled = static_cast<uint8_t*>(av_malloc(need));
            scaledSize = scaled ? need : 0;
            if (!scaled) return false;
        }
        uint8_t* dest[4] = {scaled, nullptr, nullptr, nullptr};
        const int pitches[4] = {pitch, 0, 0, 0};
        if (sws_scale(scaler, f->data, f->linesize, 0, f->height, dest, pitches) <= 0) return false;
        if (out.Width() != outWidth || out.Height() != outHeight || out.Format() != format)
            out.Reset(outWidth, outHeight, format);
        // Copied row by row, as the surface's pitch may differ from the scaler's; a pixel has two
        // bytes.
        for (int y = 0; y < outHeight; ++y)
            std::memcpy(out.Bits() + size_t(y) * size_t(out.Pitch()), scaled + size_t(y) * size_t(pitch),
                        size_t(outWidth) * 2);
        const AVStream* s = Video();
        const int64_t pts = f->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            timeMs = av_rescale_q(pts, s->time_base, AVRational{1, 1000});
        } else {
            // Without a timestamp the time follows from the frames delivered so far, at 25 a
            // second if the rate is unknown: frame 50 then comes at 2000 ms.
            const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : AVRational{25, 1};
            timeMs = av_rescale_q(framesOut, av_inv_q(rate), AVRational{1, 1000});
        }
        ++framesOut;
        return true;
    }
};

MovieSource::MovieSource() : m_impl(std::make_unique<Impl>()) {}
MovieSource::~MovieSource() = default;

bool MovieSource::Open(std::unique_ptr<MediaInput> input, raster::PixelFormat format) {
    m_impl = std::make_unique<Impl>();
    Impl& m = *m_impl;
    m.format = format;
    bool ok = m.packet.p && m.frame.p && m.container.Open(std::move(input), kMovieFormats, kMovieCodecs);
    // Null when the container did not open; it is used only while ok holds.
    AVFormatContext* f = m.container.format;
    if (ok) {
        m.videoStream = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        ok = m.videoStream >= 0;
    }
    if (ok) {
        const AVCodecParameters* p = f->streams[m.videoStream]->codecpar;
        ok = p->width > 0 && p->height > 0 && p->width <= kMaxMovieSide && p->height <= kMaxMovieSide;
    }
    if (ok) {
        m.video = ffmpeg::OpenDecoder(f->streams[m.videoStream]);
        ok = m.video != nullptr;
    }
    if (!ok) {
        m_impl = std::make_unique<Impl>();
        return false;
    }
    // The output starts at the movie's own size. As Open makes a new Impl, SetOutputSize has to
    // come after it.
    m.outWidth = m.video->width;
    m.outHeight = m.video->height;
    // Asks for the sound that belongs to the chosen picture stream. A movie without one opens all
    // the same.
    m.audioStream = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, m.videoStream, nullptr, 0);
    if (m.audioStream >= 0) {
        m.audio = ffmpeg::OpenDecoder(f->streams[m.audioStream]);
        if (!m.audio) m.audioStream = -1;  // plays silent
    }
    return true;
}

int MovieSource::Width() const {
    return m_impl->video ? m_impl->video->width : 0;
}

int MovieSource::Height() const {
    return m_impl->video ? m_impl->video->height : 0;
}

double MovieSource::FrameRate() const {
    if (!m_impl->video) return 0.0;
    const AVRational r = m_impl->Video()->avg_frame_rate;
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0;
}

// The count in the file if there is one, else an estimate from length and rate, rounded to the
// nearest: 10 seconds at 25 frames give 250. 0 means unknown.
int64_t MovieSource::FrameCount() const {
    if (!m_impl->video) return 0;
    const AVStream* s = m_impl->Video();
    if (s->nb_frames > 0) return s->nb_frames;
    const double rate = FrameRate();
    if (s->duration > 0 && rate > 0) return int64_t(double(s->duration) * av_q2d(s->time_base) * rate + 0.5);
    return 0;
}

bool MovieSource::HasAudio() const {
    return m_impl->audio != nullptr;
}

// A size out of range is ignored and the former one stays. A new size takes effect with the next
// frame, when ConvertFrame finds that its scaler no longer fits.
void MovieSource::SetOutputSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxMovieSide || height > kMaxMovieSide) return;
    m_impl->outWidth = width;
    m_impl->outHeight = height;
}

// Reads on until one picture is ready and appends to audio the sound that lies before it in the
// file. audio is not cleared here, so what the caller leaves in it counts towards the limit.
bool MovieSource::NextFrame(raster::Surface& frame, int64_t& timeMs, std::vector<int16_t>& audio) {
    Impl& m = *m_impl;
    if (!m.video) return false;
    while (!m.videoDrained) {
        const int r = avcodec_receive_frame(m.video, m.frame.p);
        if (r == 0) {
            const bool ok = m.ConvertFrame(frame, timeMs);
            av_frame_unref(m.frame.p);
            if (ok) return true;
            // A picture that cannot be converted is passed over, not taken for the end.
            continue;
        }
        // Both the regular end and a decoder error end the movie.
        if (r != AVERROR(EAGAIN)) {
            m.videoDrained = true;
            break;
        }
        if (m.inputDone) {
            if (m.flushSent) {
                m.videoDrained = true;
                break;
            }
            m.flushSent = true;
            avcodec_send_packet(m.video, nullptr);
            continue;
        }
        if (av_read_frame(m.container.format, m.packet.p) < 0) {
            m.inputDone = true;
            // Runs once, as inputDone is set only here: it fetches the sound the decoder still
            // held.
            if (m.audio) m.DecodeAudio(nullptr, audio);
            continue;
        }
        if (m.packet.p->stream_index == m.videoStream)
            avcodec_send_packet(m.video, m.packet.p);  // bad packets are skipped
        else if (m.audio && m.packet.p->stream_index == m.audioStream && audio.size() < kMaxAudioPerFrame)
            m.DecodeAudio(m.packet.p, audio);  // a file of sound and hardly a frame is not read whole
        av_packet_unref(m.packet.p);
    }
    // The resampler's last samples come with the false result, so the caller must take audio from
    // that call too.
    m.converter.Flush(audio);
    return false;
}

}  // namespace plat
