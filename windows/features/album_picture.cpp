/*
 * Turns a rectangle of the screen surface into two BMP files, the page and its thumbnail, and puts
 * them into the album store under one name. CaptureAlbumPage works in memory only, using
 * FitAlbumThumbnail for the scaled size; StoreAlbumPage then writes both files and tries to undo
 * the first write if the second fails. The naming functions supply a time-based name that is still
 * free in the folder.
 */
#include "windows/features/album_picture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/bmp_file.h"
#include "platform/raster/surface.h"
#include "windows/features/album_store.h"

// Fits the page into the thumbnail with its shape kept, and centres it. Were the thumbnail 100 by
// 80, a 300 by 300 page would become 80 by 80 with left at 10. An empty page returns the default
// fit, which also avoids dividing by zero.
AlbumThumbnailFit FitAlbumThumbnail(uint32_t pageWidth, uint32_t pageHeight) {
    AlbumThumbnailFit fit;
    if (pageWidth == 0 || pageHeight == 0) return fit;
    if (double(pageWidth) / double(pageHeight) * ALBUM_THUMBNAIL_HEIGHT <= ALBUM_THUMBNAIL_WIDTH) {
        // Exactly the thumbnail's own shape keeps the whole thumbnail.
        if (double(pageHeight) / double(pageWidth) * ALBUM_THUMBNAIL_WIDTH > ALBUM_THUMBNAIL_HEIGHT)
            fit.width = int(uint64_t(pageWidth) * ALBUM_THUMBNAIL_HEIGHT / pageHeight);
    } else {
        fit.height = int(uint64_t(pageHeight) * ALBUM_THUMBNAIL_WIDTH / pageWidth);
    }
    fit.left = (ALBUM_THUMBNAIL_WIDTH - fit.width) / 2;
    fit.top = (ALBUM_THUMBNAIL_HEIGHT - fit.height) / 2;
    return fit;
}

namespace {

// Gives 0xRRGGBB with the missing low bits left at 0: white 0xFFFF in 565 becomes 0xF8FCF8.
// Formats other than 565 are read as 555.
uint32_t Widened(uint16_t p, bool is565) {
    const uint32_t red = is565 ? uint32_t(p >> 11) << 3 : uint32_t((p >> 10) & 31) << 3;
    const uint32_t green = is565 ? uint32_t((p >> 5) & 63) << 2 : uint32_t((p >> 5) & 31) << 3;
    const uint32_t blue = uint32_t(p & 31) << 3;
    return red << 16 | green << 8 | blue;
}

}  // namespace

bool CaptureAlbumPage(const plat::raster::Surface& surface, int left, int top, int width, int height,
                      AlbumPageFiles& out) {
    // The page as far as it lies on the surface.
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    // Clipping shrinks the page: left -10 and width 100 give columns 0 to 89. A negative size
    // counts as 0 and ends in false, with out untouched.
    const int x1 = std::min(left + std::max(width, 0), surface.Width());
    const int y1 = std::min(top + std::max(height, 0), surface.Height());
    if (!surface.Valid() || x1 <= x0 || y1 <= y0) return false;
    const int w = x1 - x0, h = y1 - y0;
    const bool is565 = surface.Format() == plat::raster::PixelFormat::kRgb565;

    plat::RgbPicture page;
    page.width = w;
    page.height = h;
    page.pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint16_t* row = surface.Row(y0 + y) + x0;
        uint32_t* to = page.pixels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) to[x] = Widened(row[x], is565);
    }

    const AlbumThumbnailFit fit = FitAlbumThumbnail(uint32_t(w), uint32_t(h));
    plat::RgbPicture thumbnail;
    thumbnail.width = ALBUM_THUMBNAIL_WIDTH;
    thumbnail.height = ALBUM_THUMBNAIL_HEIGHT;
    // Filled with the background first, so the strips beside or above and below a fitted page keep
    // that colour.
    thumbnail.pixels.assign(size_t(ALBUM_THUMBNAIL_WIDTH) * ALBUM_THUMBNAIL_HEIGHT,
                            ALBUM_THUMBNAIL_BACKGROUND);
    for (int y = 0; y < fit.height; ++y)
        for (int x = 0; x < fit.width; ++x) {
            // Takes the nearest source pixel, rounded down: with w 300 and fit.width 80, x 79
            // reads column 296. The result stays below w and h. A very thin page may fit to 0
            // pixels, and then the loop body, with its division, never runs.
            const size_t from = size_t(y * h / fit.height) * size_t(w) + size_t(x * w / fit.width);
            thumbnail.pixels[size_t(fit.top + y) * ALBUM_THUMBNAIL_WIDTH + size_t(fit.left + x)] =
                page.pixels[from];
        }

    out.page = plat::EncodeBmp(page);
    out.thumbnail = plat::EncodeBmp(thumbnail);
    return true;
}

// Writes the picture, then the thumbnail. Returns true only if both were stored, and false even
// when the old picture was put back.
bool StoreAlbumPage(CAlbumStore& store, const std::string& folder, const std::string& name,
                    const AlbumPageFiles& files) {
    CAlbumEntry old;
    const bool existed = store.GetEntry(folder, name, old);
    // Copied before anything is overwritten. Left empty, it means there is nothing to put back.
    std::vector<uint8_t> oldPicture;
    if (existed && store.CanRead(folder, name, false)) {
        oldPicture.resize(old.m_pictureSize);
        if (!store.ReadPicture(folder, name, oldPicture.data(), old.m_pictureSize)) oldPicture.clear();
    }
    CAlbumEntry record = old;
    record.m_pictureSize = uint32_t(files.page.size());
    if (!store.WritePicture(folder, name, record, files.page.data(), record.m_pictureSize)) return false;
    // Reads the record back after the first write, so the thumbnail is added to what the store now
    // holds.
    store.GetEntry(folder, name, record);
    record.m_thumbnailSize = uint32_t(files.thumbnail.size());
    if (store.WriteThumbnail(folder, name, record, files.thumbnail.data(), record.m_thumbnailSize))
        return true;
    // A new entry is removed so that no page is left without its thumbnail; an overwritten one
    // gets its old picture and record again.
    if (!existed)
        store.DeleteEntry(folder, name);
    else if (!oldPicture.empty())
        // The same bytes in the same folder sign as before: the old record comes back whole.
        store.WritePicture(folder, name, old, oldPicture.data(), old.m_pictureSize);
    return false;
}

std::string FormatAlbumPictureName(const plat::LocalTime& time) {
    // Zero-padded fields from year to second make names with four-digit years sort by time as
    // plain text.
    char name[64];
    std::snprintf(name, sizeof(name), "QM_Album_%04d-%02d-%02d_%02d-%02d-%02d.bmp", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return name;
}

std::string NewAlbumPictureName(const CAlbumStore& store, const std::string& folder,
                                const plat::LocalTime& time) {
    using namespace std::chrono;
    // Calendar arithmetic only: the seconds are counted without a time zone.
    const sys_days day{year{time.year} / month{unsigned(time.month)} / std::chrono::day{unsigned(time.day)}};
    sys_seconds at = day + hours{time.hour} + minutes{time.minute} + seconds{time.second};
    CAlbumEntry unused;
    // Tries one second later until a name is free, carrying over into the next minute, day or
    // year: after 2023-12-31 23:59:59 comes 2024-01-01 00:00:00. The name may thus be later than
    // the time passed in.
    for (;; at += seconds{1}) {
        const sys_days date = floor<days>(at);
        const year_month_day ymd{date};
        const hh_mm_ss<seconds> clock{at - date};
        plat::LocalTime candidate = time;
        candidate.year = int(ymd.year());
        candidate.month = int(unsigned(ymd.month()));
        candidate.day = int(unsigned(ymd.day()));
        candidate.hour = int(clock.hours().count());
        candidate.minute = int(clock.minutes().count());
        candidate.second = int(clock.seconds().count());
        const std::string name = FormatAlbumPictureName(candidate);
        if (!store.GetEntry(folder, name, unused)) return name;
    }
}
