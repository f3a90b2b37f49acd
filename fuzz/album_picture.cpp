// Fuzzes an album picture as the view window shows it: the bytes are read as
// a 5-6-5 and a 5-5-5 picture and copied into the picture area, clipped to
// the area and the screen, where the view stands and hanging over the
// screen's corner. A small picture that reads is also stored as a picture of
// the player's own album (an album root of its own in a scratch folder, made
// once), read back by the view window through its store and taken out again,
// the view opening the empty album, so that each input finds the album empty
// and the view holding no picture, and frees what it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/config.h"
#include "data/data_table.h"
#include "data/data_table_writer.h"
#include "data/file_resource.h"
#include "data/text_tables.h"
#include "fuzz/fuzz_file.h"
#include "graphics/dib.h"
#include "graphics/direct_draw.h"
#include "platform/raster/surface.h"
#include "windows/features/album_store.h"
#include "windows/features/album_view_window.h"

namespace {

constexpr char kName[] = "QM_Album_2026-12-12_01-00-00.bmp";

// The store's round trip gives the view the bytes stored, which it reads with
// the reader above: what it checks (the view finds, reads and shows what was
// stored) does not depend on the picture's size, while each byte costs two
// signatures, a write and a read. A picture of any layout fits in this, as
// the seed of a small page does; the wide seed's pictures do not.
constexpr size_t kRoundTripBytes = 16384;

// The new folder becomes the working folder, the album root's text (table 14,
// row 632) "Album" inside it (a root must be a path inside the working
// folder), the player "Hero" on "Fuzz". scripts/run_fuzz gives libFuzzer only
// absolute paths, so its corpus and artifacts stay where they were asked for.
CPetAlbumViewWindow* MakeView() {
    fuzz::EnterScratchFolder("album_picture");

    static CTextTableSet texts;
    texts.Create(CTextTableSet::kTableCount);
    TablePlan plan;
    plan.rows = 633;
    ColumnPlan column;
    column.type = kColText;
    column.width = 256;
    column.texts.assign(plan.rows, "");
    column.texts[632] = "Album";
    plan.columns.push_back(column);
    std::vector<uint8_t> bytes = WriteDataTable(plan);
    CFileResource file;
    file.OpenMemory(bytes.data(), uint32_t(bytes.size()));
    if (!texts.GetTable(14) || !texts.GetTable(14)->ReadTableBinary(file)) std::abort();
    g_pTextTables = &texts;

    std::strcpy(g_currentCharName, "Hero");
    std::memset(g_options.m_block + OPT_TEXT_2, 0, OPT_TEXT_3 - OPT_TEXT_2);
    std::strcpy(reinterpret_cast<char*>(g_options.m_block + OPT_TEXT_2), "Fuzz");
    return new CPetAlbumViewWindow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The store reads no picture larger than the largest page.
    if (size == 0 || size > ALBUM_MAX_PICTURE_SIZE) return 0;
    static CPetAlbumViewWindow* view = MakeView();
    static plat::raster::Surface screen(800, 600, plat::raster::PixelFormat::kRgb565);
    if (const std::unique_ptr<CDib> picture = LoadAlbumPicture(data, size, kPixel555))
        DrawAlbumPicture(*picture, screen, -300, -200);
    const std::unique_ptr<CDib> decoded = LoadAlbumPicture(data, size, kPixel565);
    if (!decoded) return 0;

    // A small picture that reads goes the view's way too: stored in the album,
    // read back through the store and drawn where the view shows it. Bytes
    // that are no picture stop at the reader above: storing them (two
    // signatures over the file) would only test the store, which
    // fuzz_album_index does.
    const CDib* picture = decoded.get();
    if (size <= kRoundTripBytes) {
        CAlbumStore* store = view->GetStore();
        const std::string own = store->OwnFolder();
        CAlbumEntry record;
        record.m_pictureSize = uint32_t(size);
        if (!store->WritePicture(own, kName, record, data, record.m_pictureSize)) std::abort();
        if (!view->OpenAlbum(own) || view->GetPictureCount() != 1) std::abort();
        view->LoadCurrentPicture();
        picture = view->GetPicture();
        if (!picture || picture->GetWidth() != decoded->GetWidth() ||
            picture->GetHeight() != decoded->GetHeight())
            std::abort();
    }
    DrawAlbumPicture(*picture, screen, 24 + ALBUM_VIEW_AREA_X, 20 + ALBUM_VIEW_AREA_Y);
    DrawAlbumPicture(*picture, screen, 500, 400);
    DrawAlbumPicture(*picture, screen, -300, -200);
    if (picture != decoded.get()) {
        // The picture goes from the album, and the view, opening the album
        // again, lets go of it and finds the album empty.
        CAlbumStore* store = view->GetStore();
        const std::string own = store->OwnFolder();
        store->DeleteEntry(own, kName);
        if (!view->OpenAlbum(own) || view->GetPictureCount() != 0) std::abort();
    }
    return 0;
}
