// The album view window driven through the input queue: the counter and the
// arrows, paging by buttons and keys, deleting with its question, copying
// (and the full album's warning), the album list, and a picture that does not
// verify.
#include "windows/features/album_view_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/config.h"
#include "graphics/dib.h"
#include "platform/bmp_file.h"
#include "platform/keyboard.h"
#include "platform/local_time.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/features/feature_fixture.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "windows/features/album_picture.h"
#include "windows/features/album_store.h"

namespace {

namespace fs = std::filesystem;

constexpr char kViewOwn[] = "Hero@Sample";

std::map<int, std::vector<std::string>> ViewTexts() {
    std::vector<std::string> rows(700);
    rows[632] = "Album";
    rows[633] = "Delete this picture?";
    rows[676] = "The album is full.";
    rows[687] = "%s - %s %s";  // one conversion more than the row's two texts
    return {{14, rows}};
}

std::string NameAt(int second) {
    plat::LocalTime time{2026, 12, 12, 1, 0, 0, 0};
    time.minute = second / 60;
    time.second = second % 60;
    return FormatAlbumPictureName(time);
}

uint8_t ScanCode(uint8_t virtualKey) {
    switch (virtualKey) {
        case plat::VK_UP:
            return 0x48;
        case plat::VK_DOWN:
            return 0x50;
        case plat::VK_PRIOR:
            return 0x49;
        case plat::VK_NEXT:
            return 0x51;
        case plat::VK_DELETE:
            return 0x53;
        default:
            return 0x01;  // Escape
    }
}

std::vector<uint8_t> Picture(int width, int height, uint32_t colour) {
    plat::RgbPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * size_t(height), colour);
    return plat::EncodeBmp(picture);
}

class AlbumViewTest : public featuretest::FeatureFixture {
protected:
    AlbumViewTest() : FeatureFixture(ViewTexts()) {}
    void SetUp() override {
        FeatureFixture::SetUp();
        std::strcpy(g_currentCharName, "Hero");
        std::memset(g_options.m_block + OPT_TEXT_2, 0, OPT_TEXT_3 - OPT_TEXT_2);
        std::strcpy(reinterpret_cast<char*>(g_options.m_block + OPT_TEXT_2), "Sample");
    }
    void TearDown() override {
        FeatureFixture::TearDown();
        std::memset(g_options.m_block + OPT_TEXT_2, 0, OPT_TEXT_3 - OPT_TEXT_2);
        g_currentCharName[0] = 0;
    }

    // Stores count pictures in the folder, the first one second after the
    // last stored so far.
    void Store(const std::string& folder, int count, int width = 60, int height = 50) {
        fs::create_directories(m_dir.Path() + "/Album");
        CAlbumStore store;
        store.ScanIndexFiles();
        for (int i = 0; i < count; ++i, ++m_stored) {
            const std::vector<uint8_t> bytes = Picture(width, height, 0x203040u + uint32_t(i));
            CAlbumEntry record;
            record.m_pictureSize = uint32_t(bytes.size());
            ASSERT_TRUE(
                store.WritePicture(folder, NameAt(m_stored), record, bytes.data(), record.m_pictureSize));
        }
        ASSERT_TRUE(store.SaveIndexFile());
    }
    CPetAlbumViewWindow* Open() {
        m_view = m_driver.Add(new CPetAlbumViewWindow);
        m_view->Show();
        m_driver.Mgr().BringToFront(m_view);
        m_driver.Frame();
        return m_view;
    }
    void Click(const char* name) {
        CBaseWindow* control = m_view->GetControl(name);
        ASSERT_NE(control, nullptr) << name;
        ClickControl(control);
    }
    bool Shown(const char* name) { return m_view->GetControl(name)->IsDrawOn(); }
    void Key(uint8_t virtualKey, bool ctrl = false) {
        m_driver.Keys().SetKeyDown(plat::VK_CONTROL, ctrl);
        m_driver.Key(ScanCode(virtualKey), virtualKey, virtualKey != plat::VK_ESCAPE);
        m_driver.Frame();
        m_driver.Keys().SetKeyDown(plat::VK_CONTROL, false);
    }
    void GoTo(int32_t index) { m_view->StepPicture(index - m_view->GetIndex()); }

    qmtest::TempDir m_dir;
    qmtest::ScopedWorkingFolder m_folder{m_dir.Path()};
    CPetAlbumViewWindow* m_view = nullptr;
    int m_stored = 0;
};

TEST_F(AlbumViewTest, TheCounterAndTheArrowsFollowTheIndex) {
    struct Case {
        int pictures, from;
        const char* button;
        int to;
        const char* counter;
        bool left, right;
    } cases[] = {
        {1, 0, nullptr, 0, "1/1", false, false},
        {0, 0, nullptr, 0, "0/0", false, false},
        {8, 5, "ALBUM_VIEW_FAST_RIGHT_BUTTON", 7, "8/8", true, false},  // not 15
        {8, 3, "ALBUM_VIEW_FAST_LEFT_BUTTON", 0, "1/8", false, true},
        {8, 3, "ALBUM_VIEW_RIGHT_BUTTON", 4, "5/8", true, true},
        {8, 3, "ALBUM_VIEW_LEFT_BUTTON", 2, "3/8", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pictures) + " from " + std::to_string(c.from));
        fs::remove_all(m_dir.Path() + "/Album");
        m_driver.Mgr().DeleteAllChildren();
        if (c.pictures) Store(kViewOwn, c.pictures);
        Open();
        ASSERT_EQ(m_view->GetPictureCount(), c.pictures);
        GoTo(c.from);
        if (c.button) Click(c.button);
        EXPECT_EQ(m_view->GetIndex(), c.to);
        EXPECT_EQ(m_view->CounterText(), c.counter);
        EXPECT_EQ(Shown("ALBUM_VIEW_LEFT_BUTTON"), c.left);
        EXPECT_EQ(Shown("ALBUM_VIEW_FAST_LEFT_BUTTON"), c.left);
        EXPECT_EQ(Shown("ALBUM_VIEW_RIGHT_BUTTON"), c.right);
        EXPECT_EQ(Shown("ALBUM_VIEW_FAST_RIGHT_BUTTON"), c.right);
    }
}

TEST_F(AlbumViewTest, KeysPageThroughTheAlbum) {
    Store(kViewOwn, 8);
    Open();
    struct Step {
        uint8_t key;
        bool ctrl;
        int index;
    } steps[] = {
        {plat::VK_NEXT, true, 7},   {plat::VK_PRIOR, true, 0}, {plat::VK_DOWN, false, 1},
        {plat::VK_UP, false, 0},    {plat::VK_UP, false, 0},   {plat::VK_NEXT, false, 7},
        {plat::VK_PRIOR, false, 0},
    };
    for (const Step& s : steps) {
        Key(s.key, s.ctrl);
        EXPECT_EQ(m_view->GetIndex(), s.index) << int(s.key) << (s.ctrl ? " with Ctrl" : "");
    }
}

// Once the player has clicked elsewhere, the keys are no longer the album's:
// Backspace or Delete typed for another window must not ask to delete a
// picture, nor the arrows page. A click on the album takes them back.
TEST_F(AlbumViewTest, KeysReachTheAlbumOnlyWhileItIsActive) {
    Store(kViewOwn, 3);
    Open();
    ASSERT_TRUE(m_view->IsActive());
    // A corner of the screen that neither the album nor its buttons cover.
    ASSERT_FALSE(m_view->HitTest(2, 2));
    m_driver.Click(0, 2, 2);
    m_driver.Frame();
    ASSERT_FALSE(m_view->IsActive());
    for (uint8_t key : {plat::VK_DOWN, plat::VK_NEXT, plat::VK_DELETE}) Key(key);
    m_driver.Key(0x0E, plat::VK_BACK);
    m_driver.Frame();
    EXPECT_EQ(m_view->GetIndex(), 0);
    EXPECT_FALSE(m_view->GetDeleteBox()->IsDrawOn());

    Click("ALBUM_VIEW_RIGHT_BUTTON");
    ASSERT_TRUE(m_view->IsActive());
    EXPECT_EQ(m_view->GetIndex(), 1);
    Key(plat::VK_DOWN);
    EXPECT_EQ(m_view->GetIndex(), 2);
}

TEST_F(AlbumViewTest, DeletingAsksFirstAndKeepsTheIndexInTheAlbum) {
    Store(kViewOwn, 3);
    Open();
    GoTo(2);
    const std::string last = m_view->GetPictureNames()[2];
    Key(plat::VK_DELETE);
    CMessageBox* box = m_view->GetDeleteBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsDrawOn());
    // CANCEL keeps the picture.
    ClickControl(box->GetCancelButton());
    EXPECT_FALSE(box->IsDrawOn());
    EXPECT_EQ(m_view->GetPictureCount(), 3);

    Click("ALBUM_VIEW_DELETE_BUTTON");
    ASSERT_TRUE(box->IsDrawOn());
    ClickControl(box->GetOkButton());
    m_driver.Frame();
    EXPECT_FALSE(box->IsDrawOn());
    EXPECT_EQ(m_view->GetPictureCount(), 2);
    EXPECT_EQ(m_view->GetIndex(), 1) << "the new last picture";
    EXPECT_FALSE(fs::exists(m_dir.Path() + "/Album/" + kViewOwn + "/" + last));
    CAlbumStore reread;
    reread.ScanIndexFiles();
    CAlbumEntry entry;
    EXPECT_FALSE(reread.GetEntry(kViewOwn, last, entry)) << "the index no longer names it";
}

// The delete question holds the album: nothing the player presses under it
// pages on, so OK deletes the picture he sees, and every other picture stays
// on disk. Left free, ">" showed picture 2 of 3 and OK deleted picture 1.
TEST_F(AlbumViewTest, NothingPressedUnderTheDeleteQuestionPagesOn) {
    struct Case {
        const char* name;
        std::function<void()> under;
    } const cases[] = {
        {"the > button", [&] { Click("ALBUM_VIEW_RIGHT_BUTTON"); }},
        {"the >> button", [&] { Click("ALBUM_VIEW_FAST_RIGHT_BUTTON"); }},
        {"the album list", [&] { Click("ALBUM_VIEW_SELECT_ALBUM_BUTTON"); }},
        {"the down key", [&] { Key(plat::VK_DOWN); }},
        {"the page-down key", [&] { Key(plat::VK_NEXT); }},
        {"the Delete key again", [&] { Key(plat::VK_DELETE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store(kViewOwn, 3);
        Open();
        const std::vector<std::string> names = m_view->GetPictureNames();
        ASSERT_EQ(names.size(), 3u);
        Click("ALBUM_VIEW_DELETE_BUTTON");
        CMessageBox* box = m_view->GetDeleteBox();
        ASSERT_TRUE(box->IsDrawOn());
        c.under();
        EXPECT_EQ(m_view->GetIndex(), 0);
        EXPECT_FALSE(m_view->IsListOpen());
        ASSERT_TRUE(box->IsDrawOn());
        const std::string shown = names[size_t(m_view->GetIndex())];
        ClickControl(box->GetOkButton());
        m_driver.Frame();
        EXPECT_FALSE(box->IsDrawOn());
        for (const std::string& name : names)
            EXPECT_EQ(fs::exists(m_dir.Path() + "/Album/" + kViewOwn + "/" + name), name != shown) << name;
        m_driver.Mgr().DeleteAllChildren();
        fs::remove_all(m_dir.Path() + "/Album");
    }
}

// The delete question goes with the window: closed with it open and opened
// again, the album shows no question and the picture asked about stays.
TEST_F(AlbumViewTest, ClosingPutsTheDeleteQuestionAway) {
    Store(kViewOwn, 2);
    Open();
    const std::vector<std::string> names = m_view->GetPictureNames();
    Key(plat::VK_DELETE);
    CMessageBox* box = m_view->GetDeleteBox();
    ASSERT_TRUE(box->IsDrawOn());
    Click("ALBUM_VIEW_EXIT_BUTTON");
    ASSERT_FALSE(m_view->IsDrawOn());
    m_view->Show();
    m_driver.Frame();
    EXPECT_FALSE(box->IsDrawOn());
    // Were it still there, its OK would delete a picture asked about in a
    // visit the player has closed.
    if (box->IsDrawOn()) ClickControl(box->GetOkButton());
    m_driver.Frame();
    EXPECT_EQ(m_view->GetPictureNames(), names);
    EXPECT_TRUE(fs::exists(m_dir.Path() + "/Album/" + kViewOwn + "/" + names[0]));
}

// Every file outside the player's album folder, with its bytes.
std::map<std::string, std::string> FilesOutside(const std::string& top, const std::string& album) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::string path = entry.path().string();
        if (!entry.is_regular_file() || path.rfind(album + "/", 0) == 0) continue;
        std::ifstream in(path, std::ios::binary);
        files[path] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST_F(AlbumViewTest, DeletingADamagedEntryTouchesNoFileOutsideTheAlbum) {
    Store(kViewOwn, 1);
    // A damaged index names files beside the folder, with the separator
    // every file operation reads as one.
    const std::string album = m_dir.Path() + "/Album/" + kViewOwn;
    {
        std::ofstream index(album + "/index.dat", std::ios::binary | std::ios::app);
        index << "+++\nName: ..\\..\\victim.txt\nSize0: 10\nSize1: 10\n---\n"
              << "+++\nName: ..\\x.bmp\n---\n";
    }
    for (const char* victim : {"victim.txt", "victim.txt.thumb.bmp", "Album/x.bmp", "Album/x.bmp.thumb.bmp"})
        m_dir.WriteFile(victim, "not the album's");
    const std::map<std::string, std::string> before = FilesOutside(m_dir.Path(), album);
    Open();
    ASSERT_EQ(m_view->GetPictureCount(), 3);
    CMessageBox* box = m_view->GetDeleteBox();
    ASSERT_NE(box, nullptr);
    // The damaged names sort first: each Delete takes the one shown.
    for (const char* damaged : {"..\\..\\victim.txt", "..\\x.bmp"}) {
        SCOPED_TRACE(damaged);
        ASSERT_EQ(m_view->GetPictureNames().at(size_t(m_view->GetIndex())), damaged);
        Click("ALBUM_VIEW_DELETE_BUTTON");
        ASSERT_TRUE(box->IsDrawOn());
        ClickControl(box->GetOkButton());
        m_driver.Frame();
        ASSERT_FALSE(box->IsDrawOn());
        EXPECT_EQ(FilesOutside(m_dir.Path(), album), before);
    }
    // The entries are gone from the index; the album's own picture stays.
    EXPECT_EQ(m_view->GetPictureCount(), 1);
    CAlbumStore reread;
    reread.ScanIndexFiles();
    std::vector<std::string> names;
    reread.ListEntries(kViewOwn, names);
    EXPECT_EQ(names, std::vector<std::string>{NameAt(0)});
}

// A folder of the album root, or one inside an album folder, that is a link
// to a folder elsewhere is no part of the album: nothing there is listed,
// deleted or written over.
TEST_F(AlbumViewTest, ALinkedFolderLeadsNowhereOutsideTheAlbum) {
    Store(kViewOwn, 1);
    const std::string root = m_dir.Path() + "/Album", album = root + "/" + kViewOwn;
    m_dir.WriteFile("Elsewhere/index.dat", "+++\nName: victim.txt\nSize0: 4\n---\n");
    m_dir.WriteFile("Elsewhere/victim.txt", "kept");
    m_dir.WriteFile(std::string("Elsewhere/victim.txt") + ALBUM_THUMBNAIL_SUFFIX, "kept");
    fs::create_directory_symlink(m_dir.Path() + "/Elsewhere", root + "/Linked@Sample");
    fs::create_directory_symlink(m_dir.Path() + "/Elsewhere", album + "/link");
    {
        std::ofstream index(album + "/index.dat", std::ios::binary | std::ios::app);
        index << "+++\nName: link/victim.txt\nSize0: 4\n---\n";
    }
    const std::map<std::string, std::string> before = FilesOutside(m_dir.Path(), album);
    Open();
    EXPECT_FALSE(m_view->GetStore()->HasFolder("Linked@Sample"));
    // The own album's entry through the link: shown as damaged, and deleting
    // it removes the entry only.
    ASSERT_EQ(m_view->GetPictureCount(), 2);
    GoTo(1);
    ASSERT_EQ(m_view->GetPictureNames().at(1), "link/victim.txt");
    Click("ALBUM_VIEW_DELETE_BUTTON");
    ClickControl(m_view->GetDeleteBox()->GetOkButton());
    m_driver.Frame();
    EXPECT_EQ(m_view->GetPictureCount(), 1);
    // Nor is anything written there.
    const std::vector<uint8_t> bytes = Picture(60, 50, 0x102030u);
    CAlbumEntry record;
    record.m_pictureSize = uint32_t(bytes.size());
    EXPECT_FALSE(m_view->GetStore()->WritePicture("Linked@Sample", NameAt(9), record, bytes.data(),
                                                  record.m_pictureSize));
    EXPECT_FALSE(m_view->GetStore()->WritePicture(kViewOwn, "link/" + NameAt(9), record, bytes.data(),
                                                  record.m_pictureSize));
    m_view->GetStore()->SaveIndexFile();
    EXPECT_EQ(FilesOutside(m_dir.Path(), album), before);
}

TEST_F(AlbumViewTest, AnEmptyAlbumDeletesCopiesAndEditsNothing) {
    Open();
    for (const char* button :
         {"ALBUM_VIEW_DELETE_BUTTON", "ALBUM_VIEW_COPY_BUTTON", "ALBUM_VIEW_EDIT_BUTTON"})
        Click(button);
    EXPECT_FALSE(m_view->GetDeleteBox()->IsDrawOn());
    EXPECT_EQ(m_view->GetPictureCount(), 0);
    EXPECT_FALSE(m_view->DeleteCurrentPicture());
}

TEST_F(AlbumViewTest, CopyMakesTheNextFreeNameAndAFullAlbumWarns) {
    Store(kViewOwn, 2);
    Open();
    // The copy is made in the second of the first picture: it takes the next free one.
    plat::ScopedLocalTime now({2026, 12, 12, 1, 0, 0, 0});
    Click("ALBUM_VIEW_COPY_BUTTON");
    ASSERT_EQ(m_view->GetPictureCount(), 3);
    EXPECT_EQ(m_view->GetPictureNames()[2], NameAt(2));
    EXPECT_TRUE(fs::exists(m_dir.Path() + "/Album/" + kViewOwn + "/" + NameAt(2)));

    // 1,000 pictures: the warning instead of a copy.
    std::string index;
    for (int i = 0; i < ALBUM_MAX_PICTURES; ++i) index += "+++\nName: " + NameAt(100 + i) + "\n---\n";
    m_view->GetStore()->ReadIndexFile(kViewOwn, std::vector<uint8_t>(index.begin(), index.end()));
    m_view->OpenAlbum(kViewOwn);
    const int32_t count = m_view->GetPictureCount();
    ASSERT_GE(count, ALBUM_MAX_PICTURES);
    Click("ALBUM_VIEW_COPY_BUTTON");
    EXPECT_EQ(m_view->GetPictureCount(), count);
    CBaseWindow* warning = m_driver.Mgr().FindWindowByName(ALBUM_WARNING_BOX_NAME);
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->IsDrawOn());
    // A second time the same box shows again.
    warning->Hide();
    Click("ALBUM_VIEW_COPY_BUTTON");
    EXPECT_EQ(m_driver.Mgr().FindWindowByName(ALBUM_WARNING_BOX_NAME), warning);
    EXPECT_TRUE(warning->IsDrawOn());
}

TEST_F(AlbumViewTest, APictureThatFailsToVerifyIsNotReadAgainUntilTheIndexMoves) {
    Store(kViewOwn, 2);
    Open();
    const std::string path = m_dir.Path() + "/Album/" + kViewOwn + "/" + m_view->GetPictureNames()[0];
    std::vector<uint8_t> good(fs::file_size(path));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(good.data()), std::streamsize(good.size()));
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("album_picture", "page", good));
    std::vector<uint8_t> bad = good;
    bad[100] ^= 0xFF;
    auto put = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    put(bad);
    m_view->LoadCurrentPicture();
    EXPECT_EQ(m_view->GetPicture(), nullptr);
    put(good);
    m_view->LoadCurrentPicture();
    EXPECT_EQ(m_view->GetPicture(), nullptr) << "the failure is remembered";
    EXPECT_EQ(m_view->CounterText(), "1/2") << "and still counted";
    Key(plat::VK_DOWN);
    Key(plat::VK_UP);
    m_view->LoadCurrentPicture();
    ASSERT_NE(m_view->GetPicture(), nullptr);
    EXPECT_EQ(m_view->GetPicture()->GetWidth(), 60);
}

TEST_F(AlbumViewTest, TheAlbumListPicksAnotherFolder) {
    Store(kViewOwn, 2);
    Store("Aria@Sample", 1);
    Store("Zed@Other", 3);
    Open();
    m_driver.MoveTo(400, 300);
    m_driver.Frame();
    Click("ALBUM_VIEW_SELECT_ALBUM_BUTTON");
    ASSERT_TRUE(m_view->IsListOpen());
    const std::vector<std::string> folders = {"Aria@Sample", kViewOwn, "Zed@Other"};
    EXPECT_EQ(m_view->GetListFolders(), folders);
    EXPECT_EQ(m_view->ListRowText(2), "Other - Zed %s");  // the extra conversion stays as written
    EXPECT_EQ(m_view->GetHighlighted(), 1);
    // The mouse goes back to its anchor; half its movement scrolls the list.
    const int32_t x = m_driver.Input().m_mouseX, y = m_driver.Input().m_mouseY;
    m_driver.MoveTo(x, y + 32);
    m_driver.Frame();
    EXPECT_EQ(m_view->GetHighlighted(), 2);
    EXPECT_EQ(m_driver.Input().m_mouseY, y);
    m_driver.MoveTo(x, y + 400);  // held at the last row
    m_driver.Frame();
    EXPECT_EQ(m_view->GetHighlighted(), 2);
    m_driver.Click(1, x, y);  // a right click cancels
    m_driver.Frame();
    EXPECT_FALSE(m_view->IsListOpen());
    EXPECT_EQ(m_view->GetAlbum(), kViewOwn);

    Click("ALBUM_VIEW_SELECT_ALBUM_BUTTON");
    m_driver.MoveTo(m_driver.Input().m_mouseX, m_driver.Input().m_mouseY - 32);
    m_driver.Frame();
    EXPECT_EQ(m_view->GetHighlighted(), 0);
    m_driver.Click(0, m_driver.Input().m_mouseX, m_driver.Input().m_mouseY);
    m_driver.Frame();
    EXPECT_FALSE(m_view->IsListOpen());
    EXPECT_EQ(m_view->GetAlbum(), "Aria@Sample");
    EXPECT_EQ(m_view->CounterText(), "1/1");
}

TEST_F(AlbumViewTest, ASingleFolderListScrollsWithinOneRow) {
    Store(kViewOwn, 1);
    Open();
    Click("ALBUM_VIEW_SELECT_ALBUM_BUTTON");
    ASSERT_EQ(m_view->GetListFolders().size(), 1u);
    const int32_t x = m_driver.Input().m_mouseX, y = m_driver.Input().m_mouseY;
    for (int32_t dy : {300, -300}) {
        m_driver.MoveTo(x, y + dy);
        m_driver.Frame();
        EXPECT_GE(m_view->GetListOffset(), -8.0f);
        EXPECT_LE(m_view->GetListOffset(), 7.0f);
        EXPECT_EQ(m_view->GetHighlighted(), 0);
    }
    Key(plat::VK_ESCAPE);
    EXPECT_FALSE(m_view->IsListOpen());
}

TEST_F(AlbumViewTest, ARootThatLeavesTheWorkingFolderIsRefused) {
    Store(kViewOwn, 2);
    // Each text names the same album, but by a path that leaves the working
    // folder (or steps up on the way): the view reads and makes nothing.
    const std::string here = fs::path(m_dir.Path()).filename().string();
    for (const std::string& root : {m_dir.Path() + "/Album", "../" + here + "/Album",
                                    std::string("Album/../Album"), "../" + here + "/Made"}) {
        std::map<int, std::vector<std::string>> texts = ViewTexts();
        texts[14][632] = root;
        qmtest::ScopedTextTables hostile(texts);
        Open();
        EXPECT_EQ(m_view->GetStore()->Root(), "") << root;
        EXPECT_EQ(m_view->GetPictureCount(), 0) << root;
        m_driver.Mgr().DeleteAllChildren();
    }
    EXPECT_FALSE(fs::exists(m_dir.Path() + "/Made"));
}

TEST_F(AlbumViewTest, WithoutAnOwnFolderTheAlbumIsEmpty) {
    Store(kViewOwn, 2);
    std::strcpy(reinterpret_cast<char*>(g_options.m_block + OPT_TEXT_2), "../up");
    Open();
    EXPECT_EQ(m_view->GetPictureCount(), 0);
    EXPECT_EQ(m_view->CounterText(), "0/0");
}

}  // namespace
