// Fuzzes a stored album picture as the view window shows it: the bytes are
// stored as a picture of the player's own album (an album root of its own in
// memory-backed /dev/shm when there is one, so that each input's write is
// cheap, else in the temporary folder), the view window reads the current
// picture back through its store, and the picture is copied into the picture
// area, once where the view stands and once hanging over the screen's
// corner, clipped to the area and the screen. The same bytes are also read
// as a 5-5-5 picture.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/app_state.h"
#include "core/config.h"
#include "data/data_table.h"
#include "data/data_table_writer.h"
#include "data/file_resource.h"
#include "data/text_tables.h"
#include "graphics/dib.h"
#include "platform/raster/surface.h"
#include "windows/features/album_store.h"
#include "windows/features/album_view_window.h"

namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "QM_Album_2026-12-12_01-00-00.bmp";

fs::path g_folder;

void RemoveFolder() {
    std::error_code error;
    if (!g_folder.empty()) fs::remove_all(g_folder, error);
}

// The new folder becomes the working folder, the album root's text (table 14,
// row 632) "Album" inside it (a root must be a path inside the working
// folder), the player "Hero" on "Fuzz". scripts/run_fuzz gives libFuzzer only
// absolute paths, so its corpus and artifacts stay where they were asked for.
CPetAlbumViewWindow* MakeView() {
    std::error_code error;
    const fs::path shm("/dev/shm");
    g_folder = (fs::is_directory(shm, error) ? shm : fs::temp_directory_path(error)) /
               ("fuzz_album_picture." + std::to_string(getpid()));
    fs::create_directories(g_folder, error);
    if (error || chdir(g_folder.c_str()) != 0) std::abort();
    std::atexit(RemoveFolder);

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
    CAlbumStore* store = view->GetStore();
    const std::string own = store->OwnFolder();
    CAlbumEntry record;
    record.m_pictureSize = uint32_t(size);
    if (!store->WritePicture(own, kName, record, data, record.m_pictureSize)) std::abort();
    if (!view->OpenAlbum(own) || view->GetPictureCount() != 1) std::abort();
    view->LoadCurrentPicture();
    plat::raster::Surface screen(800, 600, plat::raster::PixelFormat::kRgb565);
    if (const CDib* picture = view->GetPicture()) {
        DrawAlbumPicture(*picture, screen, 24 + ALBUM_VIEW_AREA_X, 20 + ALBUM_VIEW_AREA_Y);
        DrawAlbumPicture(*picture, screen, 500, 400);
        DrawAlbumPicture(*picture, screen, -300, -200);
    }
    if (const std::unique_ptr<CDib> picture = LoadAlbumPicture(data, size, 1))
        DrawAlbumPicture(*picture, screen, -300, -200);
    return 0;
}
