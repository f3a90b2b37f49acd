// Reading every entry of a pack of a few thousand compressed entries through
// CFileResource::OpenFile, against zlib's uncompress of the same stored bytes
// already in memory. BM_PackReadRatio reports open time / uncompress time.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "data/file_resource.h"
#include "data/pack_archive.h"
#include "data/pack_writer.h"
#include "platform/paths.h"

namespace {

struct Entry {
    std::string path;
    uint32_t size;
    std::vector<uint8_t> stored;
};

// Writes the pack to a temporary directory, opens it, then keeps each entry's stored bytes in
// memory for the zlib side. Any failure aborts, since there would be nothing to measure.
struct Fixture {
    std::string dir;
    CPackFile pack;
    std::vector<Entry> entries;
    uint64_t totalBytes = 0;

    Fixture() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qm_bench_pack.XXXXXX").string();
        // mkdtemp overwrites the X's in place with the name it chose, so it needs the string's
        // writable buffer, and dir is taken only afterwards.
        if (!::mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        const char* words[] = {"sword", "shield", "potion", "0x1F", "monster", "level",
                               "quest", "npc",    "map",    "12",   "345",     "\x82\xa0\x82\xa2",
                               "ani",   "frame",  "x",      "y",    "layer",   "effect"};
        // A fixed seed gives the same entries in every run, so that runs can be compared.
        std::mt19937 rng(42);
        PackDirPlan root{"QuillMarrow", {}, {}};
        // 40 folders of 75 files make 3000 entries, named like Folder03/0012.Z5D.
        for (int folder = 0; folder < 40; ++folder) {
            for (int file = 0; file < 75; ++file) {
                char name[64];
                std::snprintf(name, sizeof name, "Folder%02d/%04d.Z5D", folder, file);
                std::string data;
                // Between 1000 and 3999 bytes; the loop below stops at the first word that reaches
                // the target, so an entry can run a little past it.
                size_t target = 1000 + rng() % 3000;
                while (data.size() < target) {
                    data += words[rng() % std::size(words)];
                    data += char(rng() % 7 == 0 ? '\n' : ' ');
                    // The repeated words compress well; a random byte after about one word in five
                    // keeps the data from being too regular.
                    if (rng() % 5 == 0) data += char(rng());
                }
                root.AddFile(name, data);
                entries.push_back({name, uint32_t(data.size()), {}});
                totalBytes += data.size();
            }
        }
        std::vector<uint8_t> bytes = BuildPack(root, 0x5a);
        std::string path = dir + "/QuillMarrow.DAT";
        if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size()) || !pack.OpenPack(path.c_str()))
            std::abort();
        for (Entry& e : entries) {
            uint32_t size = 0, stored = 0;
            if (!pack.FindPackEntry(e.path.c_str(), &size, &stored)) std::abort();
            // ReadStored is given only a length, so it has to follow the FindPackEntry of the same
            // entry.
            const uint8_t* p = pack.ReadStored(stored);
            e.stored.assign(p, p + stored);
        }
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

// The first benchmark to run builds the fixture, before its timed loop; the later ones share it.
Fixture& GetFixture() {
    static Fixture fixture;
    return fixture;
}

void OpenAll(Fixture& f) {
    for (const Entry& e : f.entries) {
        CFileResource file;
        if (!file.OpenFile(e.path.c_str(), kFileStream, "rb", true, &f.pack, UINT32_MAX)) std::abort();
        benchmark::DoNotOptimize(file.GetData());
    }
}

void UncompressAll(Fixture& f) {
    for (const Entry& e : f.entries) {
        // Plain new[] leaves the buffer unset; make_unique would zero it first and charge that
        // time to zlib.
        std::unique_ptr<uint8_t[]> out(new uint8_t[e.size]);
        // Goes in as the room in the buffer and comes back as the bytes written, so it is set anew
        // for each entry. With too little room uncompress fails.
        uLongf length = e.size;
        if (uncompress(out.get(), &length, e.stored.data(), uLong(e.stored.size())) != Z_OK) std::abort();
        benchmark::DoNotOptimize(out.get());
    }
}

void BM_PackOpenFile(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) OpenAll(f);
    // Counts uncompressed bytes, as BM_ZlibUncompress does, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations() * f.totalBytes));
    state.counters["entries"] = double(f.entries.size());
}
BENCHMARK(BM_PackOpenFile)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state) {
    Fixture& f = GetFixture();
    for (auto _ : state) UncompressAll(f);
    state.SetBytesProcessed(int64_t(state.iterations() * f.totalBytes));
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

// Both in each iteration, in alternating order; the counter is their ratio.
void BM_PackReadRatio(benchmark::State& state) {
    Fixture& f = GetFixture();
    // The labels follow the order of the two functions: opening first, uncompressing second.
    bench::SideBySide(
        state, [&] { OpenAll(f); }, [&] { UncompressAll(f); }, "open", "uncompress");
}
BENCHMARK(BM_PackReadRatio)->Unit(benchmark::kMillisecond)->MinTime(bench::RatioMinTime(2.0));

}  // namespace
