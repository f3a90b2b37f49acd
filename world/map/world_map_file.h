// The world map's location file ("%s\%4d.DWM" in the world map folder),
// little-endian: an unused byte, a u16 record count N, then N records of 14
// bytes: u16 location id, two u16 kept as they are, u16 marker x and y (from
// the map window's top left) and a u32 kept as it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t WORLD_MAP_RECORD_SIZE = 14;
// The largest location file read: a full count of records takes under
// 1 MiB. A larger file shows the read-error box and leaves no locations.
inline constexpr uint32_t WORLD_MAP_MAX_FILE_BYTES = 1u << 20;

struct WorldMapLocation {
    uint16_t id = 0;
    uint16_t kept1 = 0, kept2 = 0;
    uint16_t markerX = 0, markerY = 0;
    uint32_t kept3 = 0;
    bool operator==(const WorldMapLocation&) const = default;
};

struct WorldMapFile {
    uint8_t head = 0;
    std::vector<WorldMapLocation> locations;
};

// The file of a world map number: the folder, a backslash, the number as
// "%4d" with its blanks turned into zeros, ".DWM".
std::string WorldMapFilePath(const std::string& folder, int32_t number);
// Reads the whole file; a count that the bytes do not hold, or a record cut
// short, refuses it (false, out empty, the reason in error).
bool ReadWorldMapFile(const uint8_t* data, size_t size, WorldMapFile& out, std::string* error = nullptr);
std::vector<uint8_t> WriteWorldMapFile(const WorldMapFile& file);
