// Readers fed the damaged and hostile inputs their budgets are for: the time
// each takes, and what it makes (counters): speech texts with a server row
// that names itself, item tables (sparse, plain and nested), a crafted pack
// index, a pack entry past its reader's maximum and a large configuration key
// file. Then what loaded data costs afterwards: a frame of an event of
// 100,000 commands, a map block of 65,065 ground objects, every text of a
// speech file looked up, a crowd's signs under the pointer, its texts past
// the text cache, a window of crowded map blocks, of pictures and of
// animations; each reports its cost per command, object or text
// against a sample-sized one's in the same run (ratio_to_sample: 1 is
// linear). Run in the Release build:
//   build/bench/bench/bench_hostile_input --benchmark_repetitions=3
// and quote the medians; /usr/bin/time -v of a run gives its peak memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/bench_world.h"
#include "bench/headless_screen.h"
#include "bench/thread_clock.h"
#include "core/key_file.h"
#include "data/data_table.h"
#include "data/file_resource.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/meta_cache.h"
#include "data/pack_archive.h"
#include "data/pack_format.h"
#include "data/pack_writer.h"
#include "effects/base/effect_player_mgr.h"
#include "graphics/display_settings.h"
#include "graphics/image_resource.h"
#include "graphics/span_image_format.h"
#include "graphics/text_atlas.h"
#include "platform/clock.h"
#include "script/event_file.h"
#include "script/event_script.h"
#include "ui/window_mgr.h"
#include "windows/community/char_sign_window.h"
#include "world/map/field_object.h"
#include "world/map/map_data.h"
#include "world/map/speech_data.h"

namespace {

// A sign board's picture: a box standing on its screen point.
struct BenchBox : IAniDrawable {
    BenchBox(int32_t width, int32_t height) : w(width), h(height) {}
    int32_t GetWidth() override { return w; }
    int32_t GetHeight() override { return h; }
    int32_t GetOffsetX() override { return -w / 2; }
    int32_t GetOffsetY() override { return -h; }
    int32_t w, h;
};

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

// ---- Data tables ----

// The item table "0007.Z5D" in a database folder of its own.
struct ItemDatabase {
    std::filesystem::path dir = ScratchDir();
    std::string previous = GetDatabaseFolder();

    ItemDatabase(const std::vector<uint8_t>& bytes, uint64_t length) {
        std::filesystem::create_directories(dir / "DATABASE");
        const std::filesystem::path file = dir / "DATABASE" / "0007.Z5D";
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
        if (length > bytes.size()) std::filesystem::resize_file(file, length);
        SetDatabaseFolder((dir / "DATABASE").string());
    }
    ~ItemDatabase() {
        SetDatabaseFolder(previous);
        std::filesystem::remove_all(dir);
    }
};

void RunItemTable(benchmark::State& state, const std::vector<uint8_t>& bytes, uint64_t length) {
    ItemDatabase db(bytes, length);
    int templates = 0;
    for (auto _ : state) {
        CItemTableMgr manager;  // loads the table and builds the templates
        templates = manager.GetTemplateCount();
    }
    state.counters["file_bytes"] = double(length ? length : bytes.size());
    state.counters["templates"] = double(templates);
}

// Ten bytes written, 2 GiB long: a column of no data, 2^31 - 1 rows.
void BM_ItemTableSparse2GiB(benchmark::State& state) {
    RunItemTable(state, {1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 5}, 2ull << 30);
}
BENCHMARK(BM_ItemTableSparse2GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten bytes written, 2 GiB long: a column that skips a byte for each of
// 2^31 - 2^16 rows, bytes that are passed over and never read.
void BM_ItemTableSparseSkipped(benchmark::State& state) {
    RunItemTable(state, {1, 0, 0, 0, 0, 0, 0xff, 0x7f, 8, 1, 0}, 2ull << 30);
}
BENCHMARK(BM_ItemTableSparseSkipped)->Unit(benchmark::kMillisecond)->Iterations(1);

// A plain 16 MiB table of a byte a row.
void BM_ItemTablePlain16MiB(benchmark::State& state) {
    const uint32_t rows = (16u << 20) - 9;
    std::vector<uint8_t> bytes = {1, 0, 0, 0, uint8_t(rows), uint8_t(rows >> 8), uint8_t(rows >> 16), 0, 2};
    bytes.resize(bytes.size() + rows, 0);
    RunItemTable(state, bytes, 0);
}
BENCHMARK(BM_ItemTablePlain16MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 16 MiB table of 1,398,101 rows of a 4-byte text and an empty nested
// table: refused once what it would build passes the table's ceiling.
void BM_ItemTableNested16MiB(benchmark::State& state) {
    const uint32_t rows = 1398101;
    std::vector<uint8_t> bytes = {2, 0, 0, 0};
    PutU32(bytes, rows);
    bytes.insert(bytes.end(), {kColText, 4, 0});
    bytes.resize(bytes.size() + size_t(rows) * 4, 'a');
    bytes.push_back(kColTable);
    bytes.resize(bytes.size() + size_t(rows) * 8, 0);
    RunItemTable(state, bytes, 0);
}
BENCHMARK(BM_ItemTableNested16MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- A pack entry past its reader's maximum ----

// An item table entry of 1 MB stored that states 1,000 MB (what deflate
// could make of it): refused before anything is allocated or inflated,
// against opening a sample-sized 36 KB table entry.
void BM_PackEntryPastItsMaximum(benchmark::State& state) {
    PackDirPlan root{"R", {}, {}};
    std::vector<uint8_t> noise(1u << 20);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13);
    PackFilePlan& big = root.AddFile("DATABASE/0007.Z5D", std::vector<uint8_t>{});
    big.storedOverride = std::move(noise);
    big.sizeOverride = 1000u << 20;
    root.AddFile("DATABASE/0006.Z5D", std::vector<uint8_t>(36u << 10, 1));
    const std::filesystem::path dir = ScratchDir();
    const std::string path = (dir / "QuillMarrow.DAT").string();
    {
        const std::vector<uint8_t> bytes = BuildPack(root, 0);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (bytes.empty() || !f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            std::abort();
        std::fclose(f);
    }
    CPackFile pack;
    if (!pack.OpenPack(path.c_str())) std::abort();
    uint32_t size = 0, stored = 0;
    if (!pack.FindPackEntry("DATABASE/0007.Z5D", &size, &stored)) std::abort();
    bool opened = false;
    for (auto _ : state) {
        CFileResource file;
        opened =
            file.OpenFile("DATABASE\\0007.Z5D", kFileStream, "rb", true, &pack, DATA_TABLE_MAX_FILE_BYTES);
        CFileResource sample;
        if (!sample.OpenFile("DATABASE\\0006.Z5D", kFileStream, "rb", true, &pack, DATA_TABLE_MAX_FILE_BYTES))
            std::abort();
    }
    std::filesystem::remove_all(dir);
    state.counters["stored_bytes"] = double(stored);
    state.counters["stated_bytes"] = double(size);
    state.counters["opened"] = opened ? 1 : 0;
}
BENCHMARK(BM_PackEntryPastItsMaximum)->Unit(benchmark::kMillisecond);

// ---- What loaded data costs afterwards ----

// The thread's processor seconds of one call of work, the least of a few
// (the time it waits for a core on a shared machine left out).
double Seconds(const std::function<void()>& work, int rounds) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const double start = bench::ThreadSeconds();
        work();
        best = std::min(best, bench::ThreadSeconds() - start);
    }
    return best;
}

// The cost per unit of the large case against the sample's, as a counter.
void ReportRatio(benchmark::State& state, double sampleSeconds, double sampleUnits, double largeSeconds,
                 double largeUnits) {
    state.counters["sample_ns_per_unit"] = sampleSeconds * 1e9 / sampleUnits;
    state.counters["large_ns_per_unit"] = largeSeconds * 1e9 / largeUnits;
    state.counters["ratio_to_sample"] = (largeSeconds / largeUnits) / (sampleSeconds / sampleUnits);
}

// An event whose first function holds commands idle commands (they never
// finish nor hold the function), each with a point parameter as a file
// would carry (about 10 bytes a command).
struct IdleEvent {
    plat::FakeClock clock{100000};
    plat::ScopedClock scoped{clock};
    CEventScript event;

    explicit IdleEvent(size_t commands) {
        EventFileData data;
        data.functions.emplace_back();
        data.functions[0].name = "StartEvent";
        EventParam point{};
        point.type = 4;
        for (size_t i = 0; i < commands; ++i) data.functions[0].commands.push_back({3, {point}});
        if (!event.LoadData(EVENT_FIELD_SCRIPT, "0001.EVT", data) || !event.StartFunction("StartEvent"))
            std::abort();
        event.Running()->Update();  // every command starts
    }
    void Frame() {
        clock.Advance(33);
        event.Running()->Update();
    }
};

// One frame of an event of 100,000 commands against one of 40 (a sample
// field script's size).
void BM_EventFrameOfManyCommands(benchmark::State& state) {
    IdleEvent sample(40), large(100000);
    double sampleSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        sampleSeconds = Seconds([&] { sample.Frame(); }, 200);
        largeSeconds = Seconds([&] { large.Frame(); }, 5);
    }
    ReportRatio(state, sampleSeconds, 40, largeSeconds, 100000);
}
BENCHMARK(BM_EventFrameOfManyCommands)->Unit(benchmark::kMillisecond)->Iterations(1);

// The ground layer taking a block's objects: each looked up (none is
// there), made and listed; then the block dropped (parked) and entered
// again (taken back). 65,065 objects against a sample block's 169.
double EnterBlock(size_t objects) {
    CFieldObjectList list;
    const auto key = [](size_t i) {
        return std::tuple(uint32_t(2 + i / 169), int32_t(i % 13 * 96), int32_t(i / 13 % 13 * 48));
    };
    return Seconds(
        [&] {
            list.Release();
            for (size_t i = 0; i < objects; ++i) {
                const auto [d, x, y] = key(i);
                if (list.FindOrReuse(d, x, y)) continue;
                auto* object = new CFieldObject;
                object->SetKindId(d);
                object->m_fieldX = x;
                object->m_fieldY = y;
                list.AddActive(object);
            }
            for (size_t i = 0; i < objects; ++i) {
                const auto [d, x, y] = key(i);
                list.Deactivate(d, x, y);
            }
            for (size_t i = 0; i < objects; ++i) {
                const auto [d, x, y] = key(i);
                benchmark::DoNotOptimize(list.FindOrReuse(d, x, y));
            }
        },
        3);
}

// The seconds of some work at a sample size and at a large one, reported
// as the ratio of their costs per unit.
void SampleAgainstLarge(benchmark::State& state, double (*work)(size_t), size_t sample, size_t large) {
    double sampleSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        sampleSeconds = work(sample);
        largeSeconds = work(large);
    }
    ReportRatio(state, sampleSeconds, double(sample), largeSeconds, double(large));
}

void BM_CrowdedMapBlock(benchmark::State& state) {
    SampleAgainstLarge(state, EnterBlock, 169, 65065);
}
BENCHMARK(BM_CrowdedMapBlock)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every text of a speech file looked up by its id (a talk line's look-up):
// 65,535 texts against a sample map's 200.
double LookEveryTextUp(size_t texts) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < texts; ++i) lines.push_back("line " + std::to_string(i));
    const std::vector<uint8_t> file = SpeechFile(lines);
    CSpeechData speech;
    speech.LoadBytes(file.data(), file.size(), "0001.SPC", {}, false);
    return Seconds(
        [&] {
            for (int32_t i = 0; i < speech.GetTextCount(); ++i)
                benchmark::DoNotOptimize(speech.GetText(speech.GetId(i)));
        },
        3);
}

void BM_SpeechLookUpEveryText(benchmark::State& state) {
    SampleAgainstLarge(state, LookEveryTextUp, 200, 65535);
}
BENCHMARK(BM_SpeechLookUpEveryText)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Look-ups per object ----

// An event's actors and a message's characters looked up among a crowd:
// each monster by its resource, and a player's type that none has (which
// walked every character), 5,000 characters against a sample field's 40.
double LookEveryCharacterUp(size_t count) {
    benchworld::World world(0);
    for (size_t i = 0; i < count; ++i)
        if (!world.mgr->CreateCharAt(CHAR_MONSTER_BASE + uint32_t(i), uint32_t(i + 1), -1, uint32_t(i % 50),
                                     uint32_t(i / 50), CHAR_KIND_MONSTER, 1))
            std::abort();
    return Seconds(
        [&] {
            for (size_t i = 0; i < count; ++i) {
                benchmark::DoNotOptimize(world.mgr->FindCharByResourceId(
                    CHAR_KIND_MONSTER, CHAR_MONSTER_BASE + uint32_t(i), false));
                benchmark::DoNotOptimize(
                    world.mgr->FindCharByType(uint16_t(i % 14), CHAR_KIND_PLAYER, false));
            }
        },
        3);
}

void BM_CrowdLookedUpByResource(benchmark::State& state) {
    SampleAgainstLarge(state, LookEveryCharacterUp, 40, 5000);
}
BENCHMARK(BM_CrowdLookedUpByResource)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every template of an item table looked up by its id (a message's item, a
// window's row): 32,768 templates against a sample table's 400.
double LookEveryItemUp(size_t rows) {
    std::vector<uint8_t> bytes;
    PutU32(bytes, ITEM_COL_ITEM_ID + 1);
    PutU32(bytes, uint32_t(rows));
    // A text of 64 bytes a row (what a row's other columns would hold), no
    // other column but the id.
    bytes.push_back(kColText);
    PutU16(bytes, 64);
    bytes.resize(bytes.size() + rows * 64, 'a');
    for (int column = 1; column < ITEM_COL_ITEM_ID; ++column) {
        bytes.push_back(kColSkip);
        PutU16(bytes, 0);
    }
    bytes.push_back(kColDword);
    for (size_t row = 0; row < rows; ++row) PutU32(bytes, uint32_t(1000 + row));
    ItemDatabase db(bytes, 0);
    CItemTableMgr manager;
    if (manager.GetTemplateCount() != int(rows)) std::abort();
    return Seconds(
        [&] {
            for (size_t row = 0; row < rows; ++row)
                benchmark::DoNotOptimize(manager.FindTemplateById(uint32_t(1000 + row)));
        },
        3);
}

void BM_ItemTemplatesLookedUpById(benchmark::State& state) {
    SampleAgainstLarge(state, LookEveryItemUp, 400, 32768);
}
BENCHMARK(BM_ItemTemplatesLookedUpById)->Unit(benchmark::kMillisecond)->Iterations(1);

// A frame of a crowd's skill uses each asking after its effect (as each
// use's update does), then every effect ending in that frame: 4,000 effects
// against a sample field's 20.
double FrameOfSkillEffects(size_t count) {
    benchworld::World world(1);
    constexpr uint32_t kQuietRow = 120;  // a row given an effect that does nothing
    double seconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        CEffectPlayerMgr effects;
        effects.Factory().Set(kQuietRow, CEffectFactory::MakeOf<CEffectPlayer>);
        std::vector<ISkillEffect*> started;
        for (size_t i = 0; i < count; ++i)
            started.push_back(effects.StartNewEffect(kQuietRow, world.chars[0]));
        seconds = std::min(seconds, Seconds(
                                        [&] {
                                            for (ISkillEffect* e : started)
                                                benchmark::DoNotOptimize(effects.IsRunning(e));
                                            for (ISkillEffect* e : started) effects.RemoveEffect(e);
                                            effects.ProcessAll();
                                        },
                                        1));
    }
    return seconds;
}

void BM_CrowdsSkillEffects(benchmark::State& state) {
    SampleAgainstLarge(state, FrameOfSkillEffects, 20, 4000);
}
BENCHMARK(BM_CrowdsSkillEffects)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- A crowd's signs, texts and ground objects ----

// Per frame, the window manager's update and each sign under the pointer
// asking whether a window stands there, with count signs stacked at the
// pointer among 100 ordinary windows: 3,500 signs against a sample field's 20.
double FrameOfSignsUnderThePointer(size_t count) {
    benchworld::World world(1);
    WriteBenchAnimations(world.folder, {0}, 2, {"0171"});
    CWindowMgr windows;
    g_pWindowMgr = &windows;
    for (int i = 0; i < 100; ++i) {
        auto* window = new CBaseWindow;
        window->SetPosition(200 + i, 200);
        windows.AddChild(window);
    }
    std::vector<CCharSignWindow*> signs;
    for (size_t i = 0; i < count; ++i) {
        auto* sign = new CCharSignWindow;
        windows.AddChild(sign);
        if (CAniObject* board = sign->GetBoard()) board->SetDrawable(new BenchBox(130, 40));
        sign->SetSign(0, ("Player" + std::to_string(i) + " sells").c_str(), false);
        sign->SetPosition(0, 40);  // the board over the pointer at (0, 0)
        signs.push_back(sign);
    }
    const double seconds = Seconds(
        [&] {
            windows.Update();
            for (CCharSignWindow* sign : signs) benchmark::DoNotOptimize(sign->UpdateHover());
        },
        3);
    size_t hovered = 0;
    for (CCharSignWindow* sign : signs) hovered += sign->IsHovered();
    if (hovered != count) std::abort();
    windows.Release();
    g_pWindowMgr = nullptr;
    return seconds;
}

void BM_CrowdsSignsUnderThePointer(benchmark::State& state) {
    SampleAgainstLarge(state, FrameOfSignsUnderThePointer, 20, 3500);
}
BENCHMARK(BM_CrowdsSignsUnderThePointer)->Unit(benchmark::kMillisecond)->Iterations(1);

// One frame of the text cache of a font (8 pages of rows 14 high) over count
// distinct texts of about width pixels that share their endings ("Player17
// says: hello!!!!!"): each one's width looked up (measured once), the text
// looked up, and on a miss room made, taken and the text stored. 3,500 texts
// (past the cache's pages) against 875 (also past them: the cost per text
// grows only with the crowd's size), and the sample's 100 (all kept) in
// large_vs_100_ratio. Then the same past the pages at four times the crowd
// (14,000 against 875, x4_ratio_to_sample), and with texts as long as a sign
// takes (99 bytes, some 600 pixels: three rows of a page each), 3,500
// against 875 (longest_ratio_to_sample).
double FrameOfCrowdsTextsOf(size_t count, int32_t width) {
    CTextAtlas atlas(14);
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i) {
        std::string text = "Player" + std::to_string(i) + " says: hello!!!!!";
        if (width > 150) text.resize(99, '!');
        texts.push_back(std::move(text));
    }
    uint32_t now = 0;
    const auto frame = [&] {
        ++now;
        for (const std::string& text : texts) {
            if (!atlas.FindWidth(text, now)) atlas.AddWidth(text, width, now);
            if (atlas.FindString(text, 0, now)) continue;
            const int32_t need = width + CTextAtlas::MARGIN;
            std::vector<TextSpan> spans;
            if (!atlas.ReserveSpans(need, nullptr) || !atlas.TakeSpans(need, &spans)) std::abort();
            atlas.AddString(text, 0, std::move(spans), now);
        }
    };
    frame();
    return Seconds(frame, 5);
}
double FrameOfCrowdsTexts(size_t count) {
    return FrameOfCrowdsTextsOf(count, 150);
}
double FrameOfCrowdsLongestTexts(size_t count) {
    return FrameOfCrowdsTextsOf(count, 600);
}

void BM_CrowdsTextsPastTheCache(benchmark::State& state) {
    SampleAgainstLarge(state, FrameOfCrowdsTexts, 875, 3500);
    const double sample = FrameOfCrowdsTexts(100), large = FrameOfCrowdsTexts(3500);
    state.counters["large_vs_100_ratio"] = (large / 3500) / (sample / 100);
    const double past = FrameOfCrowdsTexts(875), x4 = FrameOfCrowdsTexts(14000);
    state.counters["x4_ratio_to_sample"] = (x4 / 14000) / (past / 875);
    const double longSample = FrameOfCrowdsLongestTexts(875), longLarge = FrameOfCrowdsLongestTexts(3500);
    state.counters["longest_ratio_to_sample"] = (longLarge / 3500) / (longSample / 875);
    state.counters["longest_ns_per_text"] = longLarge * 1e9 / 3500;
}
BENCHMARK(BM_CrowdsTextsPastTheCache)->Unit(benchmark::kMillisecond)->Iterations(1);

// Centres the view on the middle block of a window of edge x edge map
// blocks (13 x 13 cells of 96 x 48 map units) and gives the blocks' indexes
// (row by row) with the middle one first.
std::vector<int> MiddleFirst(CIsoView& view, int edge) {
    const int middle = edge / 2;
    const int32_t mid = middle * 13 * 96 + 6 * 96, midY = middle * 13 * 48 + 6 * 48;
    for (int pass = 0; pass < 2; ++pass) {
        const IsoPoint p = view.MapToScreen(mid, midY);
        view.m_cameraX += p.x - GetDisplaySettings().screenWidth / 2;
        view.m_cameraY += p.y - GetDisplaySettings().screenHeight / 2;
    }
    std::vector<int> order;
    for (int b = 0; b < edge * edge; ++b) order.push_back(b);
    std::swap(order[0], order[size_t(middle * edge + middle)]);
    return order;
}

// A window of map blocks around the screen (13 x 13 cells of 96 x 48 map
// units a block). The sample: 5 x 5 blocks with a picture on each cell (4,225
// records). The crowd: the most a map allows, 10 x 10 blocks (the widest
// load window) of 65,535 ground records each (a block's count is 16 bits),
// 6,553,500 records, the middle block first so that the pictures within the
// ceiling stand on the screen. Each block keeps its records as the map does
// (8 bytes each) and hands its pictures to the ground layer as the map's
// block read does (past the ceiling none are kept); then a frame is timed in
// the thread's processor time: the layer's update, its queue, the queue
// drawn on an 800 x 600 screen and cleared. The heap taken is reported
// against the 8 bytes a map file spends on each record.
struct GroundWindow {
    bench::HeadlessScreen screen;
    benchworld::World world{1};
    CImageFileResource picture{nullptr, 2};
    CFieldObjectList list;
    std::vector<std::vector<MapGroundObject>> records;
    size_t bytes = 0;
    size_t kept = 0;
    size_t drawn = 0;  // queued in the last frame

    GroundWindow(int edge, size_t perBlock) {
        std::vector<uint16_t> grid(48 * 64, 0x07E0);
        const std::vector<uint8_t> file =
            WriteSpanPicture(MakeSpanPicture(grid.data(), 48, 64, 0xF81F), false);
        CMemorySource source(file);
        if (!picture.LoadImage(source, GetDisplayPixelKind(), 128)) std::abort();
        const std::vector<int> order = MiddleFirst(world.field.view, edge);
        const size_t before = mallinfo2().uordblks;
        for (int b : order) {
            const int bx = b % edge, by = b / edge;
            std::vector<MapGroundObject>& block = records.emplace_back(perBlock);
            for (size_t i = 0; i < perBlock; ++i)
                block[i] = {uint16_t(bx * 13 + int(i % 13)), uint16_t(by * 13 + int(i / 13 % 13)),
                            uint32_t(1 + i / 169)};
            std::vector<FieldPicture> pictures;
            pictures.reserve(std::min<size_t>(perBlock, FIELD_OBJECTS_MAX));
            for (const MapGroundObject& g : block)
                pictures.push_back({&picture, g.m_cellX * 96, g.m_cellY * 48});
            kept += list.SetBlockPictures(b, std::move(pictures));
        }
        bytes = mallinfo2().uordblks - before;
    }
    ~GroundWindow() { list.Release(); }
    void Frame() {
        list.UpdateAll();
        list.QueueAll();
        drawn = world.queue.GetCount();
        world.queue.Draw();
        world.queue.Clear();
    }
    // The least processor time of rounds frames.
    double FrameSeconds(int rounds) {
        return Seconds([&] { Frame(); }, rounds);
    }
};

void BM_CrowdedGroundWindow(benchmark::State& state) {
    double sampleSeconds = 0, largeSeconds = 0;
    size_t sampleBytes = 0, largeBytes = 0, largeKept = 0, sampleDrawn = 0, largeDrawn = 0;
    constexpr int kLargeEdge = 10;
    constexpr size_t kLargePerBlock = 65535;
    for (auto _ : state) {
        {
            GroundWindow sample(5, 169);
            sampleSeconds = sample.FrameSeconds(20);
            sampleBytes = sample.bytes;
            sampleDrawn = sample.drawn;
        }
        GroundWindow large(kLargeEdge, kLargePerBlock);
        largeSeconds = large.FrameSeconds(5);
        largeBytes = large.bytes;
        largeKept = large.kept;
        largeDrawn = large.drawn;
    }
    // The frame's work is that of the objects kept; the memory is that of
    // every record the blocks hold.
    const double sampleObjects = 25 * 169, largeRecords = double(kLargeEdge * kLargeEdge) * kLargePerBlock;
    ReportRatio(state, sampleSeconds, sampleObjects, largeSeconds, double(largeKept));
    state.counters["large_kept"] = double(largeKept);
    state.counters["sample_drawn"] = double(sampleDrawn);
    state.counters["large_drawn"] = double(largeDrawn);
    state.counters["drawn_ratio_to_sample"] = (largeSeconds / double(std::max<size_t>(largeDrawn, 1))) /
                                              (sampleSeconds / double(std::max<size_t>(sampleDrawn, 1)));
    state.counters["large_frame_ms"] = largeSeconds * 1e3;
    state.counters["sample_frame_ms"] = sampleSeconds * 1e3;
    state.counters["sample_bytes_per_input_byte"] = double(sampleBytes) / (8 * sampleObjects);
    state.counters["large_bytes_per_input_byte"] = double(largeBytes) / (8 * largeRecords);
    state.counters["large_mb"] = double(largeBytes) / (1 << 20);
}
BENCHMARK(BM_CrowdedGroundWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

// Animated ground objects (eight image frames each, nothing else: they only
// show their own frames) over a window of map blocks around the screen, one
// on each cell: the sample 5 x 5 blocks (4,225), the crowd the widest window
// of 10 x 10 blocks (16,900), the middle block first, of which the ceiling
// keeps 8,192. Each block hands its animations to the ground layer as the
// map's block read does (records sharing a player a block); whole, each is
// an animation object of its own in the active list (the form of one that
// sounds or acts on the field). A frame is timed in the thread's processor
// time after the clock moves on a frame: the layer's update, its queue, the
// queue drawn on an 800 x 600 screen and cleared. The heap taken is reported
// an object and against the 8 bytes of its record in the map file.
struct GroundAnimations {
    bench::HeadlessScreen screen;
    benchworld::World world{1};
    CFieldObjectList list;
    size_t kept = 0;
    size_t drawn = 0;
    size_t bytes = 0;

    static CFieldObject* Make() {
        auto* object = new CFieldObject;
        object->ClearOwner();
        if (!object->SetAnimation(1)) std::abort();
        object->SetMotion(0);
        object->SetDirection(1);
        object->ResetLayers();
        object->Play(true);
        object->NoteQuiet();
        object->SetKindId(1);
        return object;
    }

    GroundAnimations(int edge, bool whole) {
        const std::vector<int> order = MiddleFirst(world.field.view, edge);
        CFieldObject* warm = Make();  // the animation loaded, as the map's definition holds it
        const size_t before = mallinfo2().uordblks;
        for (int b : order) {
            std::vector<FieldAnimationPlace> places;
            for (int cell = 0; cell < 169; ++cell)
                places.push_back({1, (b % edge * 13 + cell % 13) * 96, (b / edge * 13 + cell / 13) * 48});
            if (!whole) {
                kept += list.SetBlockAnimations(b, places, [](uint32_t) { return Make(); });
                continue;
            }
            for (const FieldAnimationPlace& place : places) {
                if (!list.MakeRoom()) break;
                CFieldObject* object = Make();
                object->m_fieldX = place.m_fieldX;
                object->m_fieldY = place.m_fieldY;
                if (list.AddActive(object)) ++kept;
            }
        }
        bytes = mallinfo2().uordblks - before;
        delete warm;
    }
    ~GroundAnimations() { list.Release(); }
    // The least processor time of rounds frames, the clock a frame on before each.
    double FrameSeconds(int rounds) {
        return Seconds(
            [&] {
                world.clock.Advance(33);
                list.UpdateAll();
                list.QueueAll();
                drawn = world.queue.GetCount();
                world.queue.Draw();
                world.queue.Clear();
            },
            rounds);
    }
};

void BM_CrowdedGroundAnimations(benchmark::State& state) {
    const bool whole = state.range(0) != 0;
    double sampleSeconds = 0, largeSeconds = 0;
    size_t sampleKept = 0, largeKept = 0, sampleDrawn = 0, largeDrawn = 0, sampleBytes = 0, largeBytes = 0;
    for (auto _ : state) {
        {
            GroundAnimations sample(5, whole);
            sampleSeconds = sample.FrameSeconds(20);
            sampleKept = sample.kept;
            sampleDrawn = sample.drawn;
            sampleBytes = sample.bytes;
        }
        GroundAnimations large(10, whole);
        largeSeconds = large.FrameSeconds(10);
        largeKept = large.kept;
        largeDrawn = large.drawn;
        largeBytes = large.bytes;
    }
    ReportRatio(state, sampleSeconds, double(sampleKept), largeSeconds, double(largeKept));
    state.counters["large_kept"] = double(largeKept);
    state.counters["sample_drawn"] = double(sampleDrawn);
    state.counters["large_drawn"] = double(largeDrawn);
    state.counters["sample_frame_ms"] = sampleSeconds * 1e3;
    state.counters["large_frame_ms"] = largeSeconds * 1e3;
    state.counters["sample_bytes_per_object"] = double(sampleBytes) / double(std::max<size_t>(sampleKept, 1));
    state.counters["large_bytes_per_object"] = double(largeBytes) / double(std::max<size_t>(largeKept, 1));
    state.counters["large_bytes_per_record_byte"] =
        double(largeBytes) / (8.0 * double(std::max<size_t>(largeKept, 1)));
}
BENCHMARK(BM_CrowdedGroundAnimations)
    ->ArgName("whole")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- The pack index ----

// A 64 MB pack whose root holds nothing but file records of empty names
// (16 bytes each): opened and looked into once.
void BM_PackCraftedIndex(benchmark::State& state) {
    const uint32_t files = (64u << 20) / 16;
    std::vector<uint8_t> bytes(pack::kMagic, pack::kMagic + pack::kMagicSize);
    bytes.resize(pack::kRootOffset, 0);
    bytes.insert(bytes.end(), {1, 0, 0, 0, 'R', 0, 0, 0, 0});
    PutU32(bytes, files);
    bytes.resize(bytes.size() + size_t(files) * 16, 0);
    const std::filesystem::path dir = ScratchDir();
    const std::string path = (dir / "QuillMarrow.DAT").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    bytes = {};
    uint64_t read = 0, kept = 0;
    for (auto _ : state) {
        CPackFile pack;
        if (!pack.OpenPack(path.c_str())) std::abort();
        uint32_t size = 0, stored = 0;
        uint64_t offset = 0;
        benchmark::DoNotOptimize(pack.LocatePackEntry("MISSING.TXT", &size, &stored, &offset));
        read = pack.GetIndexBytesRead();
        kept = pack.GetIndexMemory();
    }
    std::filesystem::remove_all(dir);
    state.counters["index_bytes"] = double(read);
    state.counters["index_memory"] = double(kept);
}
BENCHMARK(BM_PackCraftedIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The configuration key file ----

// Forty keys read from a 64 MB file in which they are all missing.
void BM_KeyFile64MB(benchmark::State& state) {
    const std::filesystem::path dir = ScratchDir();
    const std::string path = (dir / "Cardane.INI").string();
    {
        std::string line = "FILLER " + std::string(120, 'f') + "\n";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        for (size_t n = 0; n < (64u << 20) / line.size(); ++n) std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        CKeyFile ini(path.c_str());
        for (int key = 0; key < 40; ++key)
            benchmark::DoNotOptimize(ini.ReadIniLong(("KEY_" + std::to_string(key)).c_str(), 0));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_KeyFile64MB)->Unit(benchmark::kMillisecond);

}  // namespace
