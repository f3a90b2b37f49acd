// The minimap's file ("%s/%4d.DMM" in the minimap folder), little-endian: a
// u8 place count n, n place records of 54 bytes, then the name plate and the
// map picture, each an 8-bit palettised span picture.
//
// Place record: u16 x1, y1, x2, y2 (tiles), a 41-byte label, four bytes kept
// as they are, the u8 marker row (of the marker table).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CByteSource;
class CImageFileResource;

inline constexpr size_t MINIMAP_PLACE_SIZE = 54;
inline constexpr size_t MINIMAP_LABEL_FIELD = 41;
// The window keeps at most this many bytes of a label.
inline constexpr size_t MINIMAP_LABEL_KEPT = 40;
// How the pictures are read: palettised, for the display, at alpha 128.
inline constexpr int32_t MINIMAP_PICTURE_KIND = 6;
// The largest minimap file read: two palettised pictures of a map take a
// small part of it. A larger file shows the read-error box and the window
// keeps what it showed.
inline constexpr uint32_t MINIMAP_MAX_FILE_BYTES = 16u << 20;

struct MinimapPlace {
    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    char label[MINIMAP_LABEL_KEPT + 1] = {};
    uint8_t kept[4] = {};
    uint8_t markerRow = 0;
};

struct MinimapFile {
    MinimapFile();
    ~MinimapFile();
    MinimapFile(MinimapFile&&) noexcept;
    MinimapFile& operator=(MinimapFile&&) noexcept;

    std::vector<MinimapPlace> places;
    std::unique_ptr<CImageFileResource> plate;
    std::unique_ptr<CImageFileResource> map;
};

// "%s/%4d.DMM" with the blanks of the number turned into zeros.
std::string MinimapFilePath(const std::string& folder, int32_t number);
// Reads the place records; a count the bytes do not hold refuses them.
bool ReadMinimapPlaces(CByteSource& src, std::vector<MinimapPlace>& out, std::string* error = nullptr);
// Reads the whole file: places and both pictures. A short place list or a
// picture that does not read refuses the file (false, out empty).
bool ReadMinimapFile(const uint8_t* data, size_t size, MinimapFile& out, std::string* error = nullptr);
// The file from the places and the two pictures as stored (span pictures).
std::vector<uint8_t> WriteMinimapFile(const std::vector<MinimapPlace>& places,
                                      const std::vector<uint8_t>& platePicture,
                                      const std::vector<uint8_t>& mapPicture);
