// The swing-trail file ("NNNN.MTD" in the 3D-object folder): a header with
// the texture, the colour, the trail's length and anchor, then keys of the
// blade's point, radii, angle, distance along the trail and time. One
// description of the layout reads and writes the binary file and its
// readable form (qmmodel builds and dumps it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t MTD_HEADER_BYTES = 1060;
inline constexpr size_t MTD_NAME_BYTES = 1024;
inline constexpr size_t MTD_KEYS_OFFSET = 1066;
inline constexpr size_t MTD_KEY_BYTES = 40;
// The largest trail file read: a trail keys its blade about once a frame for
// a swing of a second or two, a few hundred keys; 65,536 keys would last
// over half an hour at thirty frames a second.
inline constexpr size_t MTD_FILE_MAX = MTD_KEYS_OFFSET + 65536 * MTD_KEY_BYTES;

struct MtdKey {
    uint32_t unused0 = 0;
    int32_t x = 0, y = 0;
    uint32_t unused12 = 0;
    float outerRadius = 0.0f, innerRadius = 0.0f;
    float angle = 0.0f;     // degrees
    float distance = 0.0f;  // along the trail
    int32_t timeMs = 0;     // from the start of the motion
    uint32_t unused36 = 0;
};

struct MtdFile {
    uint16_t lead = 0;  // read and not used
    uint8_t textured = 0;
    std::string textureName;  // with its extension
    uint8_t coloured = 0;
    uint16_t padding = 0;
    int32_t red = 255, green = 255, blue = 255;  // the low byte is used
    uint32_t unused[2] = {};
    uint32_t lengthMs = 0;
    int32_t anchorX = 0, anchorY = 0;
    std::vector<MtdKey> keys;  // ascending by time
};

template <class IO>
void Transfer(IO& io, MtdFile& file);

// Reads the file's bytes: false with the reason for data shorter than the
// header, a key count the data does not hold exactly (short or long), or a
// texture name without its end within its 1,024 bytes.
bool LoadMtdFile(const uint8_t* data, size_t size, MtdFile& file, std::string* error = nullptr);
std::vector<uint8_t> WriteMtdFile(const MtdFile& file);

// "BITMAPFOLDER/BASE.EXT" for the stored name: only the name's base (after
// its last '\' or '/') and extension reach the path, which is upper-cased.
std::string MtdTexturePath(const std::string& bitmapFolder, const std::string& name);
