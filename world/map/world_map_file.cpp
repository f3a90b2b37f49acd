/*
 * Converts between the bytes of a location file and a WorldMapFile, and builds the path of such a
 * file. Reader and writer handle the fields in the same order, so a change to one needs the same
 * change in the other.
 */
#include "world/map/world_map_file.h"

#include <cstdio>

#include "core/byte_source.h"
#include "core/util.h"

std::string WorldMapFilePath(const std::string& folder, int32_t number) {
    char name[16];
    // Number 7 becomes three blanks and a 7, then 0007.
    std::snprintf(name, sizeof name, "%4d", number);
    SpacesToZeros(name);
    return folder + "\\" + name + ".DWM";
}

bool ReadWorldMapFile(const uint8_t* data, size_t size, WorldMapFile& out, std::string* error) {
    out = WorldMapFile{};
    CMemorySource src(data, size);
    uint8_t head = 0;
    uint16_t count = 0;
    if (!src.ReadU8(head) || !src.ReadU16(count)) {
        if (error) *error = "the header is cut short";
        return false;
    }
    // Checked before the resize, so a false count allocates nothing: 2 locations need 28 bytes
    // after the header.
    if (!src.FitsCount(count, WORLD_MAP_RECORD_SIZE)) {
        if (error) *error = "the file holds fewer than its " + std::to_string(count) + " locations";
        return false;
    }
    WorldMapFile file;
    file.head = head;
    file.locations.resize(count);
    for (WorldMapLocation& l : file.locations)
        if (!src.ReadU16(l.id) || !src.ReadU16(l.kept1) || !src.ReadU16(l.kept2) || !src.ReadU16(l.markerX) ||
            !src.ReadU16(l.markerY) || !src.ReadU32(l.kept3)) {
            if (error) *error = "a location is cut short";
            return false;
        }
    // Filled aside and moved only when complete, which keeps out empty on failure.
    out = std::move(file);
    return true;
}

std::vector<uint8_t> WriteWorldMapFile(const WorldMapFile& file) {
    CByteWriter w;
    w.U8(file.head);
    // The count field has 16 bits, so file may hold at most 65535 locations.
    w.U16(uint16_t(file.locations.size()));
    for (const WorldMapLocation& l : file.locations) {
        w.U16(l.id);
        w.U16(l.kept1);
        w.U16(l.kept2);
        w.U16(l.markerX);
        w.U16(l.markerY);
        w.U32(l.kept3);
    }
    return w.Take();
}
