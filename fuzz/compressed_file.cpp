// Fuzzes the compressed loose file: u32 inflated size, then one zlib stream.
#include <algorithm>
#include <cstdint>
#include <string>

#include "data/file_resource.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallSilentBoxes();
    fuzz::InputFile input("zip");
    if (!input.Write(data, size)) return 0;
    // What the file may inflate to: linear in the input (past it the
    // refusal is what runs).
    const uint32_t kMax = uint32_t(std::min<uint64_t>(16 * uint64_t(size) + 65536, 64u << 20));
    CFileResource file;
    if (!file.OpenFile(input.c_str(), kFileCompressed, "rb", false, nullptr, kMax)) return 0;
    uint8_t buf[256];
    file.Seek(-3, 2);
    file.ReadBytes(buf, 4, 4);
    file.Seek(0, 0);
    while (file.ReadBytes(buf, 3, 50) != 0) {
    }
    return 0;
}
