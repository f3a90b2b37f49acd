// Fuzzes a stored album picture as the view window shows it: the file's
// bytes read as a picture in either 16-bit kind, then copied into the
// picture area, once where the view stands and once hanging over the
// screen's corner, clipped to the area and the screen.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/dib.h"
#include "platform/raster/surface.h"
#include "windows/features/album_store.h"
#include "windows/features/album_view_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The store reads no picture larger than the largest page.
    if (size > ALBUM_MAX_PICTURE_SIZE) return 0;
    for (int32_t kind : {1, 2}) {
        const std::unique_ptr<CDib> picture = LoadAlbumPicture(data, size, kind);
        if (!picture) continue;
        plat::raster::Surface screen(800, 600, plat::raster::PixelFormat::kRgb565);
        DrawAlbumPicture(*picture, screen, 24 + ALBUM_VIEW_AREA_X, 20 + ALBUM_VIEW_AREA_Y);
        DrawAlbumPicture(*picture, screen, 500, 400);
        DrawAlbumPicture(*picture, screen, -300, -200);
    }
    return 0;
}
