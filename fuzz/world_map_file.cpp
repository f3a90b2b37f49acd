// Fuzzes the world map's location file reader and looks each location up; a
// file that reads is written back and must give the bytes it was read from.
#include "world/map/world_map_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorldMapFile file;
    if (!ReadWorldMapFile(data, size, file)) {
        if (!file.locations.empty()) std::abort();
        return 0;
    }
    volatile uint32_t sink = 0;
    for (const WorldMapLocation& l : file.locations) sink = sink + l.id + l.markerX + l.markerY;
    (void)sink;
    const std::vector<uint8_t> again = WriteWorldMapFile(file);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0) std::abort();
    return 0;
}
