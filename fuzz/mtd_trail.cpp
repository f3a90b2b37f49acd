// The swing-trail file reader on hostile bytes. An accepted file is dumped
// and read back in its text form, then played: its points are built and its
// vertices made at times before, within and past its keys, plain and
// mirrored, so that an accepted file is also a safe one.
#include "effects/trails/mtd_trail.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/model_io.h"
#include "effects/trails/mtd_file.h"
#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallSilentBoxes();
    MtdFile file;
    if (!LoadMtdFile(data, size, file)) return 0;
    const std::string text = DumpModelText(file);
    MtdFile again;
    ParseModelText(text, again, nullptr);
    MtdTexturePath("BMP", file.textureName);
    CMtdTrail trail(nullptr, 1, file);
    const uint32_t end = trail.GetDuration();
    for (uint32_t t : {0u, end / 3, end / 2, end, end + 1, 0xFFFFFFFFu}) {
        trail.MakeVertices(t, 400, 300, false, 0);
        trail.MakeVertices(t, -5000, 5000, true, 123456);
    }
    return 0;
}
