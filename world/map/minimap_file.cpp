/*
 * Converts minimap files between bytes and memory. Reading goes strictly in file order through one
 * source: the places first, then the name plate, then the map picture, so each part starts where
 * the one before it stopped. Results are built in locals and moved to the caller at the end, which
 * leaves the output empty after any failure.
 */
#include "world/map/minimap_file.h"

#include <cstdio>
#include <cstring>

#include "core/byte_source.h"
#include "core/util.h"
#include "graphics/image_resource.h"

MinimapFile::MinimapFile() = default;
MinimapFile::~MinimapFile() = default;
MinimapFile::MinimapFile(MinimapFile&&) noexcept = default;
MinimapFile& MinimapFile::operator=(MinimapFile&&) noexcept = default;

std::string MinimapFilePath(const std::string& folder, int32_t number) {
    char name[16];
    // Number 12 becomes two blanks and "12", then "0012", so the file name is "0012.DMM".
    std::snprintf(name, sizeof name, "%4d", number);
    SpacesToZeros(name);
    return folder + "/" + name + ".DMM";
}

bool ReadMinimapPlaces(CByteSource& src, std::vector<MinimapPlace>& out, std::string* error) {
    out.clear();
    uint8_t count = 0;
    if (!src.ReadU8(count)) {
        if (error) *error = "the place count is missing";
        return false;
    }
    // Checked before the vector is sized: a count of 3 needs 3 * 54 = 162 bytes.
    if (!src.FitsCount(count, MINIMAP_PLACE_SIZE)) {
        if (error) *error = "the file holds fewer than its " + std::to_string(count) + " places";
        return false;
    }
    std::vector<MinimapPlace> places(count);
    for (MinimapPlace& p : places) {
        char label[MINIMAP_LABEL_FIELD];
        // The reads follow the record's layout: 8 bytes of corners, 41 of label, 4 kept and 1
        // marker row make 54.
        if (!src.ReadU16(p.x1) || !src.ReadU16(p.y1) || !src.ReadU16(p.x2) || !src.ReadU16(p.y2) ||
            !src.ReadExact(label, sizeof label) || !src.ReadExact(p.kept, sizeof p.kept) ||
            !src.ReadU8(p.markerRow)) {
            if (error) *error = "a place is cut short";
            return false;
        }
        // At most the first 40 bytes, always ended.
        const size_t n = strnlen(label, MINIMAP_LABEL_KEPT);
        std::memcpy(p.label, label, n);
        // n is at most 40, so the end mark fits the 41-byte array even when the field has no zero
        // byte.
        p.label[n] = '\0';
    }
    out = std::move(places);
    return true;
}

bool ReadMinimapFile(const uint8_t* data, size_t size, MinimapFile& out, std::string* error) {
    out = MinimapFile{};
    CMemorySource src(data, size);
    MinimapFile file;
    if (!ReadMinimapPlaces(src, file.places, error)) return false;
    file.plate = std::make_unique<CImageFileResource>();
    file.map = std::make_unique<CImageFileResource>();
    if (!file.plate->LoadImage(src, MINIMAP_PICTURE_KIND, 128)) {
        if (error) *error = "the name plate does not read";
        return false;
    }
    if (!file.map->LoadImage(src, MINIMAP_PICTURE_KIND, 128)) {
        if (error) *error = "the map picture does not read";
        return false;
    }
    out = std::move(file);
    return true;
}

std::vector<uint8_t> WriteMinimapFile(const std::vector<MinimapPlace>& places,
                                      const std::vector<uint8_t>& platePicture,
                                      const std::vector<uint8_t>& mapPicture) {
    CByteWriter w;
    w.U8(uint8_t(places.size()));
    for (const MinimapPlace& p : places) {
        w.U16(p.x1);
        w.U16(p.y1);
        w.U16(p.x2);
        w.U16(p.y2);
        // Zeroed first, so the bytes after the label, including the 41st, are written as zeros.
        char label[MINIMAP_LABEL_FIELD] = {};
        std::memcpy(label, p.label, strnlen(p.label, MINIMAP_LABEL_KEPT));
        w.Bytes(label, sizeof label);
        w.Bytes(p.kept, sizeof p.kept);
        w.U8(p.markerRow);
    }
    w.Bytes(platePicture.data(), platePicture.size());
    w.Bytes(mapPicture.data(), mapPicture.size());
    return w.Take();
}
