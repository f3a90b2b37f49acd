// Fuzzes the minimap file reader: the place records and both pictures.
#include "world/map/minimap_file.h"

#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_file.h"
#include "graphics/image_resource.h"

// Parses the input straight from memory and, if it is accepted, feeds label lengths and picture
// sizes to a volatile sink so the compiler keeps those reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallSilentBoxes();
    MinimapFile file;
    volatile size_t sink = 0;
    if (ReadMinimapFile(data, size, file)) {
        for (const MinimapPlace& p : file.places) sink = sink + std::strlen(p.label) + p.markerRow;
        // Neither pointer is tested first, so a true return must mean both pictures are set.
        sink = sink + size_t(file.plate->GetWidth()) + size_t(file.map->GetHeight());
    }
    (void)sink;
    return 0;
}
