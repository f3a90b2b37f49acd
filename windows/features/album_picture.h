// The album's picture files: a page read back from the screen as a 24-bit BMP
// with its 150 x 113 thumbnail, and the names new pictures are saved under.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/local_time.h"

namespace plat::raster {
class Surface;
}
class CAlbumStore;

constexpr int ALBUM_PAGE_MAX_WIDTH = 615;
constexpr int ALBUM_PAGE_MAX_HEIGHT = 434;
constexpr int ALBUM_PICTURE_MIN_SIZE = 50;
constexpr int ALBUM_THUMBNAIL_WIDTH = 150;
constexpr int ALBUM_THUMBNAIL_HEIGHT = 113;
// The 16-bit colour key 0xF81F as 24 bits: the thumbnail's background.
constexpr uint32_t ALBUM_THUMBNAIL_BACKGROUND = 0xF800F8;

// Where the scaled page lies in the thumbnail.
struct AlbumThumbnailFit {
    int width = ALBUM_THUMBNAIL_WIDTH, height = ALBUM_THUMBNAIL_HEIGHT;
    int left = 0, top = 0;
};
AlbumThumbnailFit FitAlbumThumbnail(uint32_t pageWidth, uint32_t pageHeight);

struct AlbumPageFiles {
    std::vector<uint8_t> page;       // the whole BMP file
    std::vector<uint8_t> thumbnail;  // 51,130 bytes
};
// Reads the page whose top-left corner is (left, top) on the surface, its
// 5-6-5 or 5-5-5 pixels widened with the low bits 0, the rectangle clipped to
// the surface. False when nothing of it is on the surface.
bool CaptureAlbumPage(const plat::raster::Surface& surface, int left, int top, int width, int height,
                      AlbumPageFiles& out);

// Stores the page and its thumbnail as the entry name of folder, keeping the
// entry's other fields: both files or neither. When the thumbnail cannot be
// written the page is taken back (a new entry forgotten with its file, a
// stored one's old picture written back), so that no entry points at a
// thumbnail that is not there. The catalogue files are the caller's to save,
// and only after a true result.
bool StoreAlbumPage(CAlbumStore& store, const std::string& folder, const std::string& name,
                    const AlbumPageFiles& files);

// "QM_Album_YYYY-MM-DD_hh-mm-ss.bmp".
std::string FormatAlbumPictureName(const plat::LocalTime& time);
// The name of a new picture saved at time in folder: the next second whose
// name the folder does not hold yet, so that a second picture of the same
// second does not replace the first.
std::string NewAlbumPictureName(const CAlbumStore& store, const std::string& folder,
                                const plat::LocalTime& time);
