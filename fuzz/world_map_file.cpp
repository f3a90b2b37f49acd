// Fuzzes the world map's location file reader and looks each location up.
#include "world/map/world_map_file.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorldMapFile file;
    volatile uint32_t sink = 0;
    if (ReadWorldMapFile(data, size, file))
        for (const WorldMapLocation& l : file.locations) sink = sink + l.id + l.markerX + l.markerY;
    (void)sink;
    return 0;
}
