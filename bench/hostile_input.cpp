// Readers fed the damaged and hostile inputs their budgets are for: the time
// each takes, and what it makes (counters). Run in the Release build:
//   build/bench/bench/bench_hostile_input --benchmark_repetitions=3
// and quote the medians; /usr/bin/time -v of a run gives its peak memory.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "data/meta_cache.h"
#include "world/map/speech_data.h"

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
void PutU16Be(std::vector<uint8_t>& out, size_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

std::filesystem::path ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qm_bench_hostile.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

// ---- Speech texts ----

// The server's substitution table of two rows that name themselves (K adds
// 61,000 bytes a time, J 2,000), as it arrives: a zlib stream of the binary
// rows, stored through the table cache.
struct SpeechTable {
    std::filesystem::path dir = ScratchDir();
    CMetaCache cache{(dir / "cache.dat").string()};
    size_t sent = 0;

    SpeechTable() {
        std::vector<uint8_t> rows;
        PutU16Be(rows, 2);
        for (const auto& [key, replacement] :
             {std::pair<std::string, std::string>{"K", std::string(61000, 'k') + "<[K]>"},
              std::pair<std::string, std::string>{"J", std::string(2000, 'j') + "<[J]>"}}) {
            rows.push_back(uint8_t(key.size()));
            rows.insert(rows.end(), key.begin(), key.end());
            PutU16Be(rows, 2);
            PutU16Be(rows, replacement.size());
            rows.insert(rows.end(), replacement.begin(), replacement.end());
            PutU16Be(rows, 0);  // the dropped last cell
        }
        uLongf size = compressBound(uLong(rows.size()));
        std::vector<uint8_t> stream(size);
        if (compress2(stream.data(), &size, rows.data(), uLong(rows.size()), 9) != Z_OK) std::abort();
        sent = size;
        if (!cache.StoreTable(SPEECH_SUBSTITUTION_TABLE, uint16_t(size), stream.data())) std::abort();
        g_pMetaCache = &cache;
    }
    ~SpeechTable() {
        g_pMetaCache = nullptr;
        std::filesystem::remove_all(dir);
    }
};

std::vector<uint8_t> SpeechFile(const std::vector<std::string>& texts) {
    std::vector<uint8_t> file = {0};
    PutU32(file, uint32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        PutU16(file, uint32_t(i + 1));
        PutU32(file, uint32_t(texts[i].size()));
        file.insert(file.end(), texts[i].begin(), texts[i].end());
    }
    return file;
}

void ReportTexts(benchmark::State& state, const CSpeechData& speech, size_t fileBytes) {
    size_t made = 0;
    for (int32_t i = 0; i < speech.GetTextCount(); ++i)
        if (const char* t = speech.GetTextAt(i)) made += std::strlen(t);
    state.counters["file_bytes"] = double(fileBytes);
    state.counters["text_bytes"] = double(made);
}

// "Hello <[K]>" with the server's row that names itself, in 16 texts.
void BM_SpeechSelfNamingRow(benchmark::State& state) {
    SpeechTable table;
    const std::vector<uint8_t> file = SpeechFile(std::vector<std::string>(16, "Hello <[K]>"));
    CSpeechData speech;
    for (auto _ : state) {
        speech.Release();
        speech.LoadBytes(file.data(), file.size(), "0001.SPC", LoadSpeechSubstitutions());
        benchmark::DoNotOptimize(speech.GetTextCount());
    }
    state.counters["row_sent_bytes"] = double(table.sent);
    ReportTexts(state, speech, file.size());
}
BENCHMARK(BM_SpeechSelfNamingRow)->Unit(benchmark::kMillisecond);

// A damaged 8 MB speech file: one text of 4 MB of markers no row holds, then
// as many short texts that name the row J as the rest holds.
void BM_SpeechDamagedFile(benchmark::State& state) {
    SpeechTable table;
    std::vector<std::string> texts;
    std::string markers;
    while (markers.size() < (4u << 20)) markers += "<[?]>";
    texts.push_back(markers);
    size_t bytes = 5 + 6 + markers.size();
    while (bytes + 11 <= SPEECH_MAX_FILE_BYTES) {
        texts.emplace_back("<[J]>");
        bytes += 11;
    }
    const std::vector<uint8_t> file = SpeechFile(texts);
    CSpeechData speech;
    for (auto _ : state) {
        speech.Release();
        speech.LoadBytes(file.data(), file.size(), "0002.SPC", LoadSpeechSubstitutions());
        benchmark::DoNotOptimize(speech.GetTextCount());
    }
    ReportTexts(state, speech, file.size());
}
BENCHMARK(BM_SpeechDamagedFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
