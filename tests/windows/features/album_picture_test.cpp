// The album's picture files: the BMP bytes of a page read from the screen in
// either 16-bit format, the thumbnail's fit, the rectangle clipped to the
// screen, a capture stored and read back, and new pictures' names.
#include "windows/features/album_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bmp_file.h"
#include "platform/raster/surface.h"
#include "tests/support/temp_dir.h"
#include "windows/features/album_store.h"

namespace {

using plat::raster::PixelFormat;
using plat::raster::Surface;

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Each pixel's value is its position, so any pixel taken from the wrong place shows.
Surface Patterned(int width, int height, PixelFormat format) {
    Surface surface(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) surface.At(x, y) = uint16_t(y * 97 + x * 3 + 1);
    return surface;
}

plat::RgbPicture Decoded(const std::vector<uint8_t>& bytes) {
    plat::RgbPicture picture;
    std::string error;
    EXPECT_TRUE(plat::DecodeBmp(bytes.data(), bytes.size(), picture, error)) << error;
    return picture;
}

TEST(AlbumPictureTest, ThumbnailFit) {
    struct Case {
        uint32_t w, h;
        int width, height, left, top;
    } cases[] = {
        {615, 434, 150, 105, 0, 4},                               // the largest page: bands above and below
        {300, 300, 113, 113, 18, 0}, {150, 113, 150, 113, 0, 0},  // the thumbnail's own shape
        {50, 434, 13, 113, 68, 0},   {615, 50, 150, 12, 0, 50},
    };
    for (const Case& c : cases) {
        const AlbumThumbnailFit fit = FitAlbumThumbnail(c.w, c.h);
        EXPECT_EQ(fit.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(fit.height, c.height) << c.w << "x" << c.h;
        EXPECT_EQ(fit.left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(fit.top, c.top) << c.w << "x" << c.h;
    }
}

TEST(AlbumPictureTest, PageFilesInEitherPixelFormat) {
    // A 3 x 2 page: rows of 9 pixel bytes and 3 padding bytes, bottom row first.
    for (PixelFormat format : {PixelFormat::kRgb565, PixelFormat::kRgb555}) {
        Surface screen(10, 10, format);
        screen.At(4, 5) = 0xFFFF;
        screen.At(5, 5) = format == PixelFormat::kRgb565 ? 0xF800 : 0x7C00;  // red
        screen.At(6, 5) = format == PixelFormat::kRgb565 ? 0x07E0 : 0x03E0;  // green
        screen.At(4, 6) = 0x001F;                                            // blue
        AlbumPageFiles files;
        ASSERT_TRUE(CaptureAlbumPage(screen, 4, 5, 3, 2, files));
        ASSERT_EQ(files.page.size(), 78u);
        EXPECT_EQ(files.page[0], 'B');
        EXPECT_EQ(Get32(files.page, 2), 78u);   // file size
        EXPECT_EQ(Get32(files.page, 10), 54u);  // pixels' offset
        EXPECT_EQ(Get32(files.page, 18), 3u);
        EXPECT_EQ(Get32(files.page, 22), 2u);
        EXPECT_EQ(Get32(files.page, 34), 24u);  // image size
        // Bottom row (screen row 6): blue, then black; then the top row.
        const uint8_t bottom[12] = {0xF8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(files.page.data() + 54, bottom, 12));
        const uint8_t white565[3] = {0xF8, 0xFC, 0xF8}, white555[3] = {0xF8, 0xF8, 0xF8};
        EXPECT_EQ(
            0, std::memcmp(files.page.data() + 66, format == PixelFormat::kRgb565 ? white565 : white555, 3));
        const uint8_t red[3] = {0, 0, 0xF8};
        EXPECT_EQ(0, std::memcmp(files.page.data() + 69, red, 3));
        const uint8_t green565[3] = {0, 0xFC, 0}, green555[3] = {0, 0xF8, 0};
        EXPECT_EQ(
            0, std::memcmp(files.page.data() + 72, format == PixelFormat::kRgb565 ? green565 : green555, 3));
        EXPECT_EQ(files.thumbnail.size(), size_t(ALBUM_MAX_THUMBNAIL_SIZE));
        EXPECT_EQ(Get32(files.thumbnail, 34), 51076u);
    }
}

TEST(AlbumPictureTest, TheThumbnailSamplesThePageInsideItsBands) {
    const Surface screen = Patterned(800, 600, PixelFormat::kRgb565);
    AlbumPageFiles files;
    ASSERT_TRUE(CaptureAlbumPage(screen, 92, 83, 615, 434, files));
    EXPECT_EQ(files.page.size(), size_t(ALBUM_MAX_PICTURE_SIZE));
    const plat::RgbPicture page = Decoded(files.page);
    const plat::RgbPicture thumb = Decoded(files.thumbnail);
    ASSERT_EQ(thumb.width, 150);
    ASSERT_EQ(thumb.height, 113);
    // Rows 0-3 and 109-112 are the key colour; row 4 starts the page.
    EXPECT_EQ(thumb.pixels[3 * 150 + 70], ALBUM_THUMBNAIL_BACKGROUND);
    EXPECT_EQ(thumb.pixels[109 * 150 + 70], ALBUM_THUMBNAIL_BACKGROUND);
    // Thumbnail pixel (x, y) of the scaled page is page pixel (x * 615 / 150, y * 434 / 105).
    for (auto [x, y] : {std::pair{0, 0}, {149, 104}, {75, 50}})
        EXPECT_EQ(thumb.pixels[size_t(4 + y) * 150 + size_t(x)],
                  page.pixels[size_t(y * 434 / 105) * 615 + size_t(x * 615 / 150)])
            << x << "," << y;
}

TEST(AlbumPictureTest, APageReachingOffTheScreenIsClippedToIt) {
    const Surface screen = Patterned(100, 80, PixelFormat::kRgb565);
    AlbumPageFiles files;
    ASSERT_TRUE(CaptureAlbumPage(screen, -10, 60, 60, 50, files));
    const plat::RgbPicture page = Decoded(files.page);
    EXPECT_EQ(page.width, 50);
    EXPECT_EQ(page.height, 20);
    AlbumPageFiles none;
    EXPECT_FALSE(CaptureAlbumPage(screen, 100, 0, 50, 50, none));
    EXPECT_FALSE(CaptureAlbumPage(screen, 0, 0, 0, 50, none));
}

TEST(AlbumPictureTest, ACaptureIsStoredAndReadBack) {
    qmtest::TempDir dir;
    std::filesystem::create_directory(dir.Path() + "/Album");
    CAlbumStore store(dir.Path() + "/Album", "Tester@World1");
    const Surface screen = Patterned(800, 600, PixelFormat::kRgb565);
    AlbumPageFiles files;
    ASSERT_TRUE(CaptureAlbumPage(screen, 300, 200, 120, 90, files));
    const std::string name = NewAlbumPictureName(store, "Tester@World1", {2026, 12, 11, 21, 30, 0, 0});
    ASSERT_TRUE(StoreAlbumPage(store, "Tester@World1", name, files));
    ASSERT_TRUE(store.SaveIndexFile());

    CAlbumStore again(dir.Path() + "/Album", "Tester@World1");
    again.ScanIndexFiles();
    ASSERT_TRUE(again.CanRead("Tester@World1", name, false));
    std::vector<uint8_t> back(files.page.size());
    ASSERT_TRUE(again.ReadPicture("Tester@World1", name, back.data(), uint32_t(back.size())));
    EXPECT_EQ(back, files.page);
}

// A page is stored with its thumbnail or not at all: a thumbnail that cannot
// be written (a folder in its place) takes the page back.
TEST(AlbumPictureTest, APageIsStoredWithItsThumbnailOrNotAtAll) {
    qmtest::TempDir dir;
    const std::string own = "Tester@World1", folder = dir.Path() + "/Album/" + own + "/";
    std::filesystem::create_directories(folder);
    CAlbumStore store(dir.Path() + "/Album", own);
    const Surface screen = Patterned(800, 600, PixelFormat::kRgb565);
    AlbumPageFiles first, second;
    ASSERT_TRUE(CaptureAlbumPage(screen, 300, 200, 120, 90, first));
    ASSERT_TRUE(CaptureAlbumPage(screen, 10, 10, 60, 70, second));

    // A new page: forgotten, its file gone.
    std::filesystem::create_directory(folder + "new.bmp.thumb.bmp");
    EXPECT_FALSE(StoreAlbumPage(store, own, "new.bmp", first));
    CAlbumEntry entry;
    EXPECT_FALSE(store.GetEntry(own, "new.bmp", entry));
    EXPECT_FALSE(std::filesystem::exists(folder + "new.bmp"));
    EXPECT_EQ(store.IndexFileText(own), "");

    // A stored page saved again: the old picture and its record come back.
    ASSERT_TRUE(StoreAlbumPage(store, own, "old.bmp", first));
    CAlbumEntry before;
    ASSERT_TRUE(store.GetEntry(own, "old.bmp", before));
    const std::string index = store.IndexFileText(own);
    std::filesystem::remove(folder + "old.bmp.thumb.bmp");
    std::filesystem::create_directory(folder + "old.bmp.thumb.bmp");
    EXPECT_FALSE(StoreAlbumPage(store, own, "old.bmp", second));
    EXPECT_EQ(store.IndexFileText(own), index);
    std::vector<uint8_t> back(first.page.size());
    ASSERT_TRUE(store.CanRead(own, "old.bmp", false));
    EXPECT_TRUE(store.ReadPicture(own, "old.bmp", back.data(), uint32_t(back.size())));
    EXPECT_EQ(back, first.page);

    // With its thumbnail's place free again the new page replaces both.
    std::filesystem::remove(folder + "old.bmp.thumb.bmp");
    ASSERT_TRUE(StoreAlbumPage(store, own, "old.bmp", second));
    ASSERT_TRUE(store.GetEntry(own, "old.bmp", entry));
    EXPECT_EQ(entry.m_pictureSize, second.page.size());
    std::vector<uint8_t> thumbnail(entry.m_thumbnailSize);
    EXPECT_TRUE(store.ReadThumbnail(own, "old.bmp", thumbnail.data(), entry.m_thumbnailSize));
    EXPECT_EQ(thumbnail, second.thumbnail);
}

TEST(AlbumPictureTest, ANewPictureTakesTheNextFreeSecond) {
    qmtest::TempDir dir;
    std::filesystem::create_directory(dir.Path() + "/Album");
    CAlbumStore store(dir.Path() + "/Album", "Tester@World1");
    const plat::LocalTime late{2026, 12, 31, 23, 59, 59, 500};
    EXPECT_EQ(FormatAlbumPictureName(late), "QM_Album_2026-12-31_23-59-59.bmp");
    EXPECT_EQ(NewAlbumPictureName(store, "Tester@World1", late), "QM_Album_2026-12-31_23-59-59.bmp");
    const std::vector<uint8_t> bytes(10, 1);
    CAlbumEntry record;
    record.m_pictureSize = 10;
    for (const char* taken : {"QM_Album_2026-12-31_23-59-59.bmp", "QM_Album_2027-01-01_00-00-00.bmp"})
        ASSERT_TRUE(store.WritePicture("Tester@World1", taken, record, bytes.data(), 10));
    EXPECT_EQ(NewAlbumPictureName(store, "Tester@World1", late), "QM_Album_2027-01-01_00-00-01.bmp");
    // Another folder's names do not count.
    EXPECT_EQ(NewAlbumPictureName(store, "Other@World1", late), "QM_Album_2026-12-31_23-59-59.bmp");
}

}  // namespace
