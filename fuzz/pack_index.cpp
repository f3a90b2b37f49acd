// Fuzzes the pack archive: the header check, the index walk of lookups and of
// the listing, and the opening (inflation) of the entries found.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/file_resource.h"
#include "data/pack_archive.h"
#include "fuzz/fuzz_file.h"

// The largest entry opened: past it the refusal is what runs.
constexpr uint32_t kEntryMax = 1u << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallSilentBoxes();
    // What the entries opened may inflate to in all, so that the run stays
    // linear in the input however many entries name a large one.
    uint64_t inflateBudget = 16 * uint64_t(size) + kEntryMax;
    fuzz::InputFile input("pack");
    if (!input.Write(data, size)) return 0;
    CPackFile pack;
    if (!pack.OpenPack(input.c_str())) return 0;

    std::vector<std::string> files;
    pack.ForEachEntry([&](const CPackFile::EntryInfo& e) {
        if (!e.isDirectory && files.size() < 64) files.push_back(e.path);
    });
    for (const char* fixed : {"a", "A/B", "DATABASE/0037.Z5D", ".\\x\\y\\z.txt", "/", "R/R/a.txt"})
        files.push_back(fixed);
    for (const std::string& f : files) {
        uint32_t unpacked = 0, stored = 0;
        // Only what the pack holds is opened: a miss would read the disk.
        if (!pack.FindPackEntry(f.c_str(), &unpacked, &stored)) continue;
        const uint64_t cost = std::min(unpacked, kEntryMax + 1);
        if (cost > inflateBudget) continue;
        inflateBudget -= cost;
        CFileResource file;
        if (file.OpenFile(f.c_str(), kFileStream, "rb", true, &pack, kEntryMax)) {
            uint8_t buf[64];
            while (file.ReadBytes(buf, 1, sizeof buf) != 0) {
            }
        }
    }
    return 0;
}
