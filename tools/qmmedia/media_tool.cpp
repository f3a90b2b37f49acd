/*
 * Makes sound, movie and music list files from short text descriptions and reports what such files
 * hold. SplitLines cuts a description into numbered keyword lines, from which the parsers fill a
 * ToneFile, a MoviePlan or a list of tracks for the platform encoders or the list writer. Info and
 * "list dump" go the other way, from file to printed text. A parser returns false with a message,
 * which the command prints before it returns 1; wrong usage gives 2. RunMediaTool takes a trailing
 * key off before it chooses the command.
 */
#include "tools/qmmedia/media_tool.h"

#include <cmath>
#include <memory>
#include <sstream>

#include "data/data_file_read.h"
#include "platform/media.h"
#include "platform/media_encode.h"
#include "platform/paths.h"
#include "sound/movie_reader.h"
#include "tools/tool_batch.h"

namespace {

// The descriptions are lines of "keyword values..."; '#' starts a comment.
struct Line {
    // Counted from 1 over the whole text, blank and comment lines included, so that messages match
    // what an editor shows.
    int number;
    std::string keyword;
    std::vector<std::string> values;
};

// Words are separated by white space. If the third line is "tone 440 500 # low", the result holds
// number 3, keyword "tone" and the values "440" and "500".
std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The cut is made at the first '#' wherever it stands, even inside a word, so a colour
        // cannot be written as "#FF0000".
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        Line l{number, {}, {}};
        // A line with no words left is dropped, but it has already been counted.
        if (!(words >> l.keyword)) continue;
        for (std::string w; words >> w;) l.values.push_back(w);
        lines.push_back(std::move(l));
    }
    return lines;
}

// Always returns false, so a parser can report and leave in one statement. A null error drops the
// message.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The whole word has to be a finite number: "12x", an empty word, "inf" and "nan" are refused.
// value is overwritten even when the result is false.
bool ToNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(value);
}

// Both bounds are allowed. Reading goes through double, so "2.0" and "1e3" pass as 2 and 1000
// while "2.5" fails. The range test comes before the cast, which keeps the cast within what long
// long can hold; value is left alone on failure.
bool ToInt(const std::string& text, long long low, long long high, long long& value) {
    double v = 0;
    if (!ToNumber(text, v) || v != std::floor(v) || v < double(low) || v > double(high)) return false;
    value = static_cast<long long>(v);
    return true;
}

std::string Where(const Line& l) {
    return "line " + std::to_string(l.number) + ": ";
}

// ---- Tones ----

struct ToneFile {
    // These values hold for a description that leaves the matching line out.
    plat::SoundEncoding encoding = plat::SoundEncoding::kPcm16Wav;
    int frequency = 22050, channels = 1;
    double amplitude = 0.5;
    std::vector<int16_t> samples;  // interleaved
};

// Names are matched exactly, case included, and encoding keeps its value when none fits.
bool ParseEncoding(const std::string& name, plat::SoundEncoding& encoding) {
    static const std::pair<const char*, plat::SoundEncoding> kNames[] = {
        {"pcm8", plat::SoundEncoding::kPcm8Wav},       {"pcm16", plat::SoundEncoding::kPcm16Wav},
        {"adpcm", plat::SoundEncoding::kAdpcmWav},     {"mp3", plat::SoundEncoding::kMp3},
        {"mp3-plain", plat::SoundEncoding::kMp3Plain}, {"ogg", plat::SoundEncoding::kOggVorbis}};
    for (const auto& [n, e] : kNames)
        if (name == n) {
            encoding = e;
            return true;
        }
    return false;
}

// Lines take effect in order. The amplitude may change between tones, but rate and channels belong
// before the first tone or silence: samples already made are not made again, while the file is
// written with the last values given.
bool ParseToneFile(const std::string& text, ToneFile& file, std::string* error) {
    for (const Line& l : SplitLines(text)) {
        long long n = 0;
        double v = 0;
        if (l.keyword == "format" && l.values.size() == 1) {
            if (!ParseEncoding(l.values[0], file.encoding))
                return Fail(error, Where(l) + "format is pcm8, pcm16, adpcm, mp3, mp3-plain or ogg");
        } else if (l.keyword == "rate" && l.values.size() == 1 && ToInt(l.values[0], 8000, 48000, n)) {
            file.frequency = int(n);
        } else if (l.keyword == "channels" && l.values.size() == 1 && ToInt(l.values[0], 1, 2, n)) {
            file.channels = int(n);
        } else if (l.keyword == "amplitude" && l.values.size() == 1 && ToNumber(l.values[0], v) && v >= 0 &&
                   v <= 1) {
            file.amplitude = v;
        } else if ((l.keyword == "tone" && l.values.size() == 2 && ToNumber(l.values[0], v) && v > 0 &&
                    v < file.frequency / 2.0 && ToInt(l.values[1], 1, 600000, n)) ||
                   (l.keyword == "silence" && l.values.size() == 1 && ToInt(l.values[0], 1, 600000, n))) {
            // The condition above has already filled v and n. A tone must lie below half the
            // sample rate, under 11025 Hz at the default 22050; silence is made as a tone of 0 Hz,
            // and the pieces follow each other without a gap.
            const double hz = l.keyword == "tone" ? v : 0.0;
            const std::vector<int16_t> piece =
                plat::SineTone(hz, int(n), file.frequency, file.channels, file.amplitude);
            file.samples.insert(file.samples.end(), piece.begin(), piece.end());
        } else {
            // A known keyword with a bad value ends here too: "rate 100" fails the 8000 to 48000
            // test and gets this message.
            return Fail(error,
                        Where(l) + "expected format, rate, channels, amplitude, tone HZ MS or silence MS");
        }
    }
    if (file.samples.empty()) return Fail(error, "no tone or silence");
    return true;
}

// ---- Movies ----

bool ParseMovieFile(const std::string& text, plat::MoviePlan& plan, std::string* error) {
    // The colours are only collected in the loop, because the frames need the size, and the size
    // line may come after them.
    std::vector<uint32_t> colours;
    // Set by the condition of the tone line itself, which is why that branch is empty. The last
    // tone line counts, and 0 leaves the movie without sound.
    double tone = 0;
    for (const Line& l : SplitLines(text)) {
        long long n = 0, m = 0;
        if (l.keyword == "size" && l.values.size() == 2 && ToInt(l.values[0], 2, 1920, n) &&
            ToInt(l.values[1], 2, 1080, m)) {
            plan.width = int(n);
            plan.height = int(m);
        } else if (l.keyword == "rate" && l.values.size() == 1 && ToInt(l.values[0], 1, 60, n)) {
            plan.frameRate = int(n);
        } else if (l.keyword == "tone" && l.values.size() == 1 && ToNumber(l.values[0], tone) && tone >= 0 &&
                   tone < 20000) {
        } else if (l.keyword == "frame" && (l.values.size() == 1 || l.values.size() == 2)) {
            char* end = nullptr;
            // The colour is read as hexadecimal, so "FF8000" becomes 0xFF8000. The word must be
            // six characters long and be read to its end, which refuses "F00" and "GG0000".
            const unsigned long colour = std::strtoul(l.values[0].c_str(), &end, 16);
            long long count = 1;
            if (l.values[0].size() != 6 || *end ||
                (l.values.size() == 2 && !ToInt(l.values[1], 1, 10000, count)))
                return Fail(error, Where(l) + "frame RRGGBB [COUNT]");
            // One entry for each repeat: "frame FF0000 30" adds the same colour thirty times.
            colours.insert(colours.end(), size_t(count), uint32_t(colour));
        } else {
            return Fail(error, Where(l) + "expected size W H, rate FPS, tone HZ or frame RRGGBB [COUNT]");
        }
    }
    if (colours.empty()) return Fail(error, "no frames");
    // A width of 0 is tested by itself because it would pass as even.
    if (plan.width % 2 || plan.height % 2 || plan.width == 0) return Fail(error, "size must be given, even");
    for (uint32_t colour : colours) plan.frames.push_back(plat::SolidFrame(plan.width, plan.height, colour));
    if (tone > 0) {
        // The sound is made as long as the pictures, in whole milliseconds: 45 frames at 15 a
        // second give 45 * 1000 / 15 = 3000 ms.
        plan.audio = plat::SineTone(tone, int(colours.size()) * 1000 / plan.frameRate, 44100, 1, 0.4);
        plan.audioFrequency = 44100;
        plan.audioChannels = 1;
    }
    return true;
}

// ---- Commands ----

bool ReadText(const std::string& path, std::string& text, FILE* err) {
    std::vector<uint8_t> bytes;
    if (!ReadInputFile(path, bytes)) {
        std::fprintf(err, "qmmedia: cannot read %s\n", path.c_str());
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

int Usage(FILE* err) {
    std::fprintf(err,
                 "usage: qmmedia tone OUT PLAN [OUT PLAN...]\n"
                 "       qmmedia list build TEXT OUT [TEXT OUT...]\n"
                 "       qmmedia list dump FILE\n"
                 "       qmmedia movie OUT PLAN [--key TEXT]\n"
                 "       qmmedia info FILE [--key TEXT]\n"
                 "       qmmedia batch FILE                  (its commands, one a line)\n");
    return 2;
}

const char* KindName(plat::SoundFileKind kind) {
    switch (kind) {
        case plat::SoundFileKind::kPcmWav:
            return "PCM WAV";
        case plat::SoundFileKind::kAdpcmWav:
            return "IMA ADPCM WAV";
        case plat::SoundFileKind::kMp3:
            return "MPEG layer 3";
        default:
            return "none";
    }
}

// Nothing is encoded unless the whole plan has been parsed. Parse errors are reported under the
// plan's name, encoding errors under the output's.
int Tone(const std::string& outPath, const std::string& planPath, FILE* err) {
    std::string text, error;
    if (!ReadText(planPath, text, err)) return 1;
    ToneFile file;
    if (!ParseToneFile(text, file, &error)) {
        std::fprintf(err, "qmmedia: %s: %s\n", planPath.c_str(), error.c_str());
        return 1;
    }
    if (!plat::EncodeSoundFile(outPath, file.encoding, file.samples, file.frequency, file.channels, &error)) {
        std::fprintf(err, "qmmedia: %s: %s\n", outPath.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// Takes the text first and the output second, the opposite of Tone and Movie.
int BuildList(const std::string& textPath, const std::string& outPath, FILE* err) {
    std::string text, error;
    if (!ReadText(textPath, text, err)) return 1;
    std::vector<MusicTrack> tracks;
    std::vector<uint8_t> bytes;
    // The || stops before WriteMusicList when parsing fails, so error holds the message of the
    // step that failed; both are reported under the text's name.
    if (!ParseMusicListText(text, tracks, &error) || !WriteMusicList(tracks, bytes, &error)) {
        std::fprintf(err, "qmmedia: %s: %s\n", textPath.c_str(), error.c_str());
        return 1;
    }
    if (!plat::WriteFileAtomic(outPath, bytes.data(), bytes.size())) {
        std::fprintf(err, "qmmedia: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

// A null key leaves the movie as the encoder wrote it.
int Movie(const std::string& outPath, const std::string& planPath, const std::string* key, FILE* err) {
    std::string text, error;
    if (!ReadText(planPath, text, err)) return 1;
    plat::MoviePlan plan;
    if (!ParseMovieFile(text, plan, &error)) {
        std::fprintf(err, "qmmedia: %s: %s\n", planPath.c_str(), error.c_str());
        return 1;
    }
    if (!plat::EncodeMovieFile(outPath, plan, &error)) {
        std::fprintf(err, "qmmedia: %s: %s\n", outPath.c_str(), error.c_str());
        return 1;
    }
    if (!key) return 0;
    std::vector<uint8_t> bytes;
    // The encoder writes to a path, so to apply the key the finished file is read back, changed in
    // memory and written over itself.
    if (!ReadInputFile(outPath, bytes)) return 1;
    CMovieReader::CryptAt(bytes, MovieKey(key->c_str()));
    if (!plat::WriteFileAtomic(outPath, bytes.data(), bytes.size())) {
        std::fprintf(err, "qmmedia: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

// Tries the file as a sound first and then as a movie; when neither opens, it is refused with
// status 1.
int Info(const std::string& path, const std::string* key, FILE* out, FILE* err) {
    std::vector<uint8_t> bytes;
    if (!ReadInputFile(path, bytes)) {
        std::fprintf(err, "qmmedia: cannot read %s\n", path.c_str());
        return 1;
    }
    plat::DecodedSound sound;
    // With a key the sound attempt is skipped, since keys are only used for movies.
    if (!key && plat::DecodeSoundFile(bytes.data(), bytes.size(), sound)) {
        int peak = 0;
        // Widened to int so that the lowest sample, -32768, gives a peak of 32768, which int16_t
        // cannot hold.
        for (int16_t s : sound.samples) peak = std::max(peak, std::abs(int(s)));
        // The length is worked out from the decoded frames at 44100 Hz, not from the source rate:
        // 22050 frames are 22050 * 1000 / 44100 = 500 ms.
        std::fprintf(
            out, "sound %s\nsource %d Hz, %d channel%s\nlength %zu ms (%zu frames at 44100 Hz)\npeak %d\n",
            KindName(sound.kind), sound.sourceFrequency, sound.sourceChannels,
            sound.sourceChannels == 1 ? "" : "s", sound.FrameCount() * 1000 / 44100, sound.FrameCount(),
            peak);
        // Opens the same bytes a second time with the streaming decoder and prints the length it
        // reports. If that fails, the line is left out and the status is still 0.
        plat::AudioStreamDecoder stream;
        if (stream.Open(plat::OpenMemoryInput(bytes.data(), bytes.size())))
            std::fprintf(out, "stream length %u ms\n", stream.LengthMs());
        return 0;
    }
    const std::vector<uint8_t> movieKey = key ? MovieKey(key->c_str()) : std::vector<uint8_t>{};
    plat::MovieSource movie;
    if (movie.Open(
            std::make_unique<CMovieReader>(plat::OpenMemoryInput(bytes.data(), bytes.size()), movieKey),
            plat::raster::PixelFormat::kRgb565)) {
        // Counted by decoding to the end, and printed beside the count the movie itself states, so
        // that a difference shows.
        int frames = 0;
        size_t audio = 0;
        plat::raster::Surface frame;
        int64_t time = 0;
        std::vector<int16_t> movieSound;
        while (movie.NextFrame(frame, time, movieSound)) ++frames;
        // Two samples make one moment of stereo sound: 88200 samples are 44100 pairs, or 1000 ms
        // at 44100 Hz.
        audio = movieSound.size() / 2;
        std::fprintf(out, "movie %d x %d at %.3g frames a second\nframes %d (%lld said)\nsound %s, %zu ms\n",
                     movie.Width(), movie.Height(), movie.FrameRate(), frames,
                     static_cast<long long>(movie.FrameCount()), movie.HasAudio() ? "yes" : "none",
                     audio * 1000 / 44100);
        return 0;
    }
    std::fprintf(err, "qmmedia: %s: refused: no sound or movie the client takes%s\n", path.c_str(),
                 key ? " (or a wrong key)" : "");
    return 1;
}

}  // namespace

// Writes the form that ParseMusicListText reads, one track a line. The casts to int print the mode
// and its value as numbers, where a uint8_t would come out as a character.
std::string MusicListToText(const std::vector<MusicTrack>& tracks) {
    std::ostringstream out;
    for (const MusicTrack& t : tracks) {
        out << "track " << t.m_streamId << " start " << t.m_start << " end " << t.m_end << " mode "
            << int(t.m_mode);
        // Left out for this mode because the parser refuses a value there.
        if (t.m_mode != MUSIC_MODE_ONCE) out << " value " << int(t.m_modeValue);
        out << "\n";
    }
    return out.str();
}

// Empties tracks first; after a failure it holds the tracks parsed before the bad line. Fields may
// come in any order, and a repeated one takes the last number.
bool ParseMusicListText(const std::string& text, std::vector<MusicTrack>& tracks, std::string* error) {
    tracks.clear();
    for (const Line& l : SplitLines(text)) {
        if (l.keyword != "track" || l.values.empty())
            return Fail(error, Where(l) + "expected 'track STREAM'");
        MusicTrack t;
        long long stream = 0;
        if (!ToInt(l.values[0], 0, 0xFFFF, stream))
            return Fail(error, Where(l) + "stream id outside 0-65535");
        t.m_streamId = uint32_t(stream);
        bool hasValue = false;
        // Value 0 is the stream id, so the name and number pairs start at 1. In "track 5 end 1200"
        // i is 1, the name is "end" and 1200 is its number.
        for (size_t i = 1; i < l.values.size(); i += 2) {
            long long v = 0;
            const std::string& field = l.values[i];
            // The size is tested first, so a name without a number, as in "track 5 end", is
            // refused before the missing word is read. This limit is shared by all fields; mode
            // and value must also be at most 255, which makes the cast to uint8_t exact.
            if (i + 1 >= l.values.size() || !ToInt(l.values[i + 1], 0, 655350, v))
                return Fail(error, Where(l) + "'" + field + "' needs a number");
            if (field == "start" || field == "end") {
                if (v % 10) return Fail(error, Where(l) + "times are multiples of 10 ms");
                (field == "start" ? t.m_start : t.m_end) = uint32_t(v);
            } else if ((field == "mode" || field == "value") && v <= 255) {
                (field == "mode" ? t.m_mode : t.m_modeValue) = uint8_t(v);
                hasValue |= field == "value";
            } else {
                return Fail(error, Where(l) + "unknown field or value '" + field + "'");
            }
        }
        // Tested after the whole line is read, because value may stand before mode.
        if (t.m_mode == MUSIC_MODE_ONCE && hasValue) return Fail(error, Where(l) + "mode 0 has no value");
        tracks.push_back(t);
    }
    if (tracks.empty()) return Fail(error, "no tracks");
    if (tracks.size() > size_t(MAX_MUSIC_TRACKS)) return Fail(error, "more than 100 tracks");
    return true;
}

// Batch is handled before the key is looked for, and gets this same function to run its lines
// with.
int RunMediaTool(const std::vector<std::string>& args, FILE* out, FILE* err) {
    if (!args.empty() && args[0] == "batch") return toolbatch::Run("qmmedia", args, RunMediaTool, out, err);
    // A trailing "--key TEXT" goes with movie and info.
    std::vector<std::string> words = args;
    std::string key;
    bool hasKey = false;
    // The key is recognised only as the last two words. They are removed here, so the word counts
    // tested below do not include them.
    if (words.size() >= 2 && words[words.size() - 2] == "--key") {
        key = words.back();
        hasKey = true;
        words.resize(words.size() - 2);
    }
    // Null means that no key was given.
    const std::string* keyText = hasKey ? &key : nullptr;
    // Several files in one go: tone OUT PLAN [OUT PLAN ...].
    if (words.size() >= 3 && words.size() % 2 == 1 && words[0] == "tone" && !hasKey) {
        // The odd count means "tone" plus whole pairs: with two pairs there are 5 words and i
        // takes 1 and 3. The first failure ends the run, and files made before it stay.
        for (size_t i = 1; i < words.size(); i += 2)
            if (const int status = Tone(words[i], words[i + 1], err); status != 0) return status;
        return 0;
    }
    if (words.size() == 3 && words[0] == "movie") return Movie(words[1], words[2], keyText, err);
    if (words.size() == 2 && words[0] == "info") return Info(words[1], keyText, out, err);
    if (words.size() >= 4 && words.size() % 2 == 0 && words[0] == "list" && words[1] == "build" && !hasKey) {
        // Here the count is even, as two command words come before the pairs. It stops at the
        // first failure in the same way.
        for (size_t i = 2; i < words.size(); i += 2)
            if (const int status = BuildList(words[i], words[i + 1], err); status != 0) return status;
        return 0;
    }
    if (words.size() == 3 && words[0] == "list" && words[1] == "dump" && !hasKey) {
        std::vector<uint8_t> bytes;
        if (!ReadInputFile(words[2], bytes)) {
            std::fprintf(err, "qmmedia: cannot read %s\n", words[2].c_str());
            return 1;
        }
        std::vector<MusicTrack> tracks;
        if (!ParseMusicList(bytes.data(), bytes.size(), tracks)) {
            std::fprintf(err, "qmmedia: %s: not a music list the client reads (no whole track)\n",
                         words[2].c_str());
            return 1;
        }
        const std::string text = MusicListToText(tracks);
        std::fwrite(text.data(), 1, text.size(), out);
        // What the client leaves unread.
        if (bytes.size() >= 2 && size_t(bytes[1]) != tracks.size())
            std::fprintf(err, "qmmedia: %s: the header says %d tracks, %zu read\n", words[2].c_str(),
                         bytes[1], tracks.size());
        // A differing track count is only a warning: the tracks that were read have been printed,
        // and the status stays 0.
        return 0;
    }
    // A key given with tone or list, or a file name without its partner, ends here too.
    return Usage(err);
}
