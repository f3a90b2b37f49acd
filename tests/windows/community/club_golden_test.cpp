// The club window drawn on the demo data (its animations and texture sheets
// of demo/pack, the animation names of table 2, text table 14 and the club
// levels as the demo holds them) and compared with the stored pictures;
// QM_REFRESH_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "anim/ani_object.h"
#include "core/config.h"
#include "core/main_window.h"
#include "data/char_resource_mgr.h"
#include "data/data_table_text.h"
#include "data/item_table_mgr.h"
#include "data/meta_cache.h"
#include "net/handlers/window_records.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/golden_image.h"
#include "tests/support/meta_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/demo_art_build.h"
#include "tests/ui/ui_picture_fixture.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/items/item_icon.h"
#include "windows/community/club_base_window.h"
#include "windows/community/club_deposit_win.h"
#include "windows/community/club_dialogs.h"
#include "windows/community/club_forms.h"
#include "windows/community/club_grade_input.h"
#include "windows/community/club_mark_window.h"
#include "windows/community/ctf_room_windows.h"
#include "windows/community/fight_club_config.h"
#include "windows/community/fight_club_windows.h"
#include "windows/community/fortress_board_win.h"
#include "windows/community/tjs_room_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint16_t kBackground = 0x8410;
const std::string kPack = qmtest::SourceDir() + "/demo/pack/";

TablePlan DemoTable(const std::string& file) {
    TablePlan plan;
    std::string error;
    const std::string path = kPack + "DATABASE/" + file;
    std::vector<TableRowsText> parts;
    EXPECT_TRUE(ReadTableSource(path, parts, &error) &&
                ParseTableText(qmtest::ReadTextFile(path), parts, plan, &error))
        << file << ": " << error;
    return plan;
}

std::map<int, std::vector<std::string>> DemoTexts() {
    const TablePlan plan = DemoTable("0092.Z5D.txt");
    return {{14, plan.columns.empty() ? std::vector<std::string>{} : plan.columns[0].texts}};
}

CClubMemberRecord MemberEntry(const char* name, uint8_t grade, uint16_t order, uint32_t resource,
                              uint8_t online, uint32_t points) {
    CClubMemberRecord r;
    std::strncpy(r.m_firstName, name, sizeof r.m_firstName - 1);
    r.m_a = grade;
    r.m_e = order;
    r.m_f = online;
    r.m_b = resource;
    r.m_k = uint16_t(10 + order);
    r.m_h = points;
    return r;
}

class ClubGoldenTest : public UiPictureFixture {
protected:
    void SetUp() override {
        UiPictureFixture::SetUp();
        BringUpAnimations(m_freetype);
        demoart::LinkDemoArt(
            m_dir.Path(),
            {"2123", "4002", "5100", "5101", "5102", "5103", "5104", "5105", "5106", "5107", "5108",
             "5109", "5110", "5111", "5112", "5113", "5114", "5115", "3399", "4100", "4106", "3011",
             "3014", "3240", "3569", "3703", "3704", "3705", "3013", "3015", "3821", "3824", "3826",
             "5210", "1510", "1511", "1512", "1513", "1514", "1410", "1413", "1923", "1940", "1520",
             "1521", "1533", "1522", "1523", "1524", "1525", "1526"});
        WriteTable(CLUB_LEVEL_TABLE, DemoTable("0102.Z5D.txt"));
        WriteTable(FORTRESS_TABLE, DemoTable("0117.Z5D.txt"));
        WriteTable(CTF_MAP_TABLE, DemoTable("0128.Z5D.txt"));
        StartPlay(DemoTable("0002.Z5D.txt"));
        g_config.m_useServer = true;
        Frame()->FillSurface(kBackground, nullptr);
    }
    void TearDown() override {
        g_config.m_useServer = false;
        // A window's box that took the keyboard without a window manager to
        // give it back (the storage's, the lobbies'): the tests after these
        // press keys again.
        g_textFocus = false;
        UiPictureFixture::TearDown();
    }
    qmtest::RgbImage Picture() { return qmtest::ToRgb(Frame()->Surface()->Pixels(), 800, 600); }

    // The sample club with its master, two members and an applicant.
    void Fill(CClubBaseWindow& club) {
        CClubInfoMsg info;
        info.m_a = 1;
        info.m_mode = 1;
        std::strcpy(info.m_text1, "Lantern");
        info.m_value1 = 420;
        info.m_value4 = 4;
        info.m_value5 = 3;
        info.m_value6 = 3;
        info.m_value7 = 1;
        info.m_value8 = 60;
        std::strcpy(info.m_text3, "Founded by the river");
        std::strcpy(info.m_text4, "http://lantern.example");
        std::strcpy(info.m_text5, "We light the way.");
        info.m_value9 = 0xFFFFFFFF;
        info.m_value12 = 7;
        club.SetClubInfo(info);
        const std::vector<CClubMemberRecord> members = {
            MemberEntry("Tester", 1, 0, 2000000, 1, 900), MemberEntry("Ardent", 3, 0, 2000001, 1, 120),
            MemberEntry("Birch", 2, 2, 2000004, 0, 300), MemberEntry("Wren", 4, 0, 2000002, 1, 0)};
        club.SetMemberList(uint16_t(members.size()), 0, members.data());
    }

    plat::FreeTypeFontBackend m_freetype;
    qmtest::TempDir m_work;
    qmtest::ScopedWorkingFolder m_folder{m_work.Path()};
    qmtest::ScopedTextTables m_texts{DemoTexts()};
};

TEST_F(ClubGoldenTest, Pages) {
    struct Case {
        const char* name;
        int32_t mainTab, page;
    } cases[] = {{"demo_club_information", 0, CLUB_PAGE_GENERAL},
                 {"demo_club_members", 1, CLUB_PAGE_MEMBERS},
                 {"demo_club_applicants", 1, CLUB_PAGE_APPLICANTS}};
    for (const Case& c : cases) {
        Frame()->FillSurface(kBackground, nullptr);
        CClubBaseWindow club;
        club.Show();
        club.SetPosition(200, 150);
        Fill(club);
        club.SetPage(c.mainTab, c.page);
        club.SetPosition(200, 150);
        ASSERT_TRUE(club.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + c.name + ".png"))
            << c.name;
    }
}

// The auto-rank window with the second option chosen and the box checked.
TEST_F(ClubGoldenTest, AutoRank) {
    CClubAutoRankWindow rank;
    rank.Show();
    rank.SetPosition(300, 200);
    rank.OnControlEvent(0, 300 + 20, 200 + 80, nullptr);
    rank.OnControlEvent(0, 300 + 20, 200 + 117, nullptr);
    ASSERT_TRUE(rank.IsChecked());
    ASSERT_TRUE(rank.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_club_auto_rank.png"));
}

// The join window showing a club with its emblem and its introduction of
// two lines, as its box of lines took them.
TEST_F(ClubGoldenTest, Join) {
    CClubJoinWindow join;
    join.SetPosition(200, 120);
    CClubInfoMsg info;
    info.m_a = 2;
    std::strcpy(info.m_text1, "Riverside");
    std::strcpy(info.m_text2, "Heron");
    info.m_value3 = 30;
    info.m_value4 = 11;
    std::strcpy(info.m_text3, "Founded by the ford");
    std::strcpy(info.m_text4, "http://riverside.example");
    std::strcpy(info.m_text5,
                "We fish, we trade and we keep the bridge.\r\nEveryone over level five is welcome.");
    info.m_value6 = 4;
    info.m_value7 = 5;
    info.m_value8 = 80;
    info.m_value12 = 32;
    join.SetClubInfo(info);
    ASSERT_TRUE(join.IsDrawOn());
    ASSERT_TRUE(join.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_club_join.png"));
}

// The make window with its fields filled.
TEST_F(ClubGoldenTest, Make) {
    CClubMakeWindow make;
    make.Show();
    make.SetPosition(200, 120);
    make.GetEditBox(CLUB_MAKE_NAME)->SetText("Riverside");
    make.GetEditBox(CLUB_MAKE_MIN_LEVEL)->SetText("5");
    make.GetEditBox(CLUB_MAKE_HOMEPAGE)->SetText("http://riverside.example");
    make.GetEditBox(CLUB_MAKE_INTRO)->SetText("We keep the bridge.");
    ASSERT_TRUE(make.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_club_make.png"));
}

// The emblem picker over the three demo sheets: the first page with emblem 7
// framed; a click on the second page's cell in row 1, column 2 chooses 33.
TEST_F(ClubGoldenTest, Emblems) {
    CClubMarkWindow marks;
    EXPECT_EQ(marks.GetSheetCount(), 3u);
    EXPECT_EQ(marks.GetCellCount(), 25);
    marks.Show();
    marks.SetPosition(300, 150);
    marks.SetCurrentMark(7);
    ASSERT_TRUE(marks.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_club_emblems.png"));
    marks.SetPage(1);
    marks.OnControlEvent(0, 300 + 80, 150 + 70, nullptr);
    EXPECT_EQ(marks.GetChosen(), 33u);
    marks.OnControlEvent(0, 300 + 60, 150 + 60, nullptr);  // between the cells
    EXPECT_EQ(marks.GetChosen(), 0u);
}

// The grade prompt with a number typed.
TEST_F(ClubGoldenTest, GradeInput) {
    CClubGradeInputWin prompt;
    prompt.SetPosition(260, 240);
    prompt.Show();
    prompt.GetEditBox()->SetText("12");
    ASSERT_TRUE(prompt.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_club_grade_input.png"));
    // The prompt's box took the keyboard without a window manager to give it
    // back: the tests after this one type into windows again.
    g_textFocus = false;
}

// The fortress board with a name only (state 1), two clubs (state 2) and
// one club (state 4), with three proclaimed clubs; the portraits and the
// chosen guardian's name come from the demo monster rows.
TEST_F(ClubGoldenTest, FortressBoard) {
    WriteTable(CCharResourceMgr::MONSTER_FILE, DemoTable("0009.Z5D.txt"));
    CCharResourceMgr resources;
    g_pCharResourceMgr = &resources;
    struct Restore {
        ~Restore() { g_pCharResourceMgr = nullptr; }
    } restore;
    struct Case {
        const char* name;
        uint32_t id;
    } cases[] = {{"demo_fortress_board_name", MSG_FORTRESS_TEXT},
                 {"demo_fortress_board_two_clubs", MSG_FORTRESS_TWO_CLUBS},
                 {"demo_fortress_board_one_club", MSG_FORTRESS_ONE_CLUB}};
    for (const Case& c : cases) {
        Frame()->FillSurface(kBackground, nullptr);
        CFortressBoardWin board;
        board.SetPosition(220, 80);
        board.CBaseWindow::Show();
        CFortressBoardMsg record(c.id);
        std::strcpy(record.m_text, "North Keep");
        std::strcpy(record.m_first.m_name, "Lantern");
        record.m_first.m_flag = 1;
        record.m_first.m_b1 = 12;
        record.m_first.m_b2 = 3;
        record.m_first.m_value = 7;
        record.m_first.m_b3 = 4;
        record.m_first.m_b4 = 2;
        record.m_first.m_word = 420;
        record.m_first.m_b5 = 1;
        record.m_first.m_b6 = 5;
        std::strcpy(record.m_second.m_name, "Riverside");
        record.m_second.m_b1 = 9;
        record.m_second.m_value = 32;
        record.m_second.m_b4 = 3;
        board.SetBoard(record);
        board.SetProclaimed({"Riverside", "Birchwood", "Stonegate"});
        ASSERT_TRUE(board.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + c.name + ".png"))
            << c.name;
    }
}

// The storage as a member of rank 2 ("Ardent") sees it: his own sword
// with its drop-down open, an item only the master may take (black, greyed),
// one his rank may take and one for the master and sub only; the club's
// money and three lines of its log.
class MemberDeposit : public CClubDepositWin {
protected:
    bool FindViewer(ClubDepositViewer& viewer) const override {
        viewer.grade = CLUB_GRADE_MEMBER;
        viewer.orderKey = 2;
        viewer.name = "Ardent";
        return true;
    }
};

TEST_F(ClubGoldenTest, ClubStorage) {
    WriteTable(CItemTableMgr::ITEM_TABLE_FILE, DemoTable("0007.Z5D.txt"));
    CItemIconFactory factory;
    ScopedItemObjectFactory useFactory(factory);
    CItemTableMgr items;
    CItemTableMgr* previous = std::exchange(g_pItemTableMgr, &items);
    {
        MemberDeposit deposit;
        deposit.SetPosition(220, 120);
        deposit.CBaseWindow::Show();
        struct Stored {
            uint8_t slot;
            uint32_t id, count;
            const char* depositor;
            int32_t limit;
        } stored[] = {{1, 41001, 1, "Ardent", -2},
                      {2, 41006, 12, "Tester", 0},
                      {3, 51001, 5, "Birch", 3},
                      {4, 51002, 1, "Tester", -1}};
        for (const Stored& s : stored)
            deposit.AddItem(s.slot, s.id, s.count, nullptr, nullptr, CItemRecord(), s.depositor, s.limit, 0,
                            s.slot);
        ASSERT_EQ(deposit.Entries().size(), 4u);
        deposit.SetClubMoney(1234567);
        std::vector<CDatedLine> log(3);
        const char* lines[3] = {"Ardent put in an Oak Sword", "Tester put in 12 Red Potions",
                                "Birch took out 300 gold"};
        for (int i = 0; i < 3; ++i) {
            log[size_t(i)].m_date = 1767225600 + 86400 * uint32_t(i);
            std::strcpy(log[size_t(i)].m_text, lines[i]);
        }
        deposit.FormatDepositLogLine(log);
        deposit.OpenMenu(0);
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(deposit.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_club_storage.png"));
    }
    g_pItemTableMgr = previous;
}

// The fight club's manager with the arena's figures, the single waiting
// window shrunk to its small frame and the start notice's still picture.
TEST_F(ClubGoldenTest, FightClubManagerAndTheSmallWait) {
    CFightClubManager manager;
    manager.SetFigures1(12, 5, 3, 1);
    manager.SetFigures2(4, 2, 1, 0);
    manager.SetAmounts(10000, 250000);
    manager.Show();
    manager.SetPosition(285, 184);
    ASSERT_TRUE(manager.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fight_manager.png"));

    Frame()->FillSurface(kBackground, nullptr);
    CFightClubWaitWin wait;
    wait.Show();
    wait.SetPosition(325, 287);
    wait.SetMinimized(true);
    ASSERT_TRUE(wait.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fight_wait_small.png"));

    Frame()->FillSurface(kBackground, nullptr);
    wait.SetMinimized(false);
    wait.SetNumbers(2, 7);
    ASSERT_TRUE(wait.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fight_wait.png"));

    Frame()->FillSurface(kBackground, nullptr);
    CFightClubNoticeWin notice;
    notice.Reset();
    notice.Show();
    ASSERT_TRUE(notice.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fight_notice.png"));
}

// The TJS lobby's three windows: the list with a room selected, the form
// with the map names the server's table gives, the waiting room of its owner
// with members (one of a type without a portrait) and chat.
TEST_F(ClubGoldenTest, TjsLobby) {
    const std::string names = "\"Old Quarry\" \"River Ford\" \"Ash Hill\"";
    CMetaCache cache("");
    qmtest::PutMetaTable(cache, "TeamWarp.meta", std::vector<uint8_t>(names.begin(), names.end()));
    CMetaCache* previous = std::exchange(g_pMetaCache, &cache);
    CTJSMapNames::Clear();
    {
        CTJSRoomListWindow list;
        list.Show();
        const CTJSRoomListWindow::TJSRoomEntry rooms[] = {{1, "Friendly duels", 1, 99, 2, 8, 0, 9},
                                                          {2, "Veterans only", 40, 99, 5, 16, 2, 5},
                                                          {3, "Ford crossing", 10, 30, 1, 4, 1, 1}};
        for (const auto& room : rooms) list.AddRoom(room);
        list.SetPosition(82, 62);
        Frame()->FillSurface(kBackground, nullptr);
        // The second row, as a click there picks it.
        list.OnControlEvent(0, 82 + 100, 62 + 35 + 40 + 5, nullptr);
        ASSERT_TRUE(list.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_tjs_room_list.png"));
    }
    {
        CTJSNewRoomWindow form;
        form.Open();
        form.Box(0)->SetText("Evening match");
        form.Box(0)->SetActive(false, true);
        form.SetMode(1);
        form.SetPosition(285, 97);
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(form.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_tjs_new_room.png"));
    }
    {
        CTJSWaitRoomWindow room;
        room.Open();
        room.AddOrUpdateMember("Tester", 0, 0, 1, 0);
        room.AddOrUpdateMember("Ardent", 1, 1, 0, 0);
        room.AddOrUpdateMember("Birch", 4, 0, 0, 0);
        // A type past the fourteen portraits: the row without one.
        room.AddOrUpdateMember("Wren", 200, 0, 0, 0);
        room.SetOwnerMode(true);
        room.OnChat("Ardent", "Ready when you are.");
        room.OnChat("Tester", "Starting in a moment, one more to come.");
        room.ChatBox()->SetActive(false, true);
        room.SetPosition(280, 89);
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(room.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_tjs_wait_room.png"));
    }
    CTJSMapNames::Clear();
    g_pMetaCache = previous;
}

// The member picker of a club entry with its master, two free members and
// one on another map, and the club waiting window whole and small.
TEST_F(ClubGoldenTest, FightClubPickerAndTheClubWait) {
    {
        CFightClubConfig picker;
        picker.OpenFor(7);
        picker.SetLimit(4);
        picker.UpdateMember("Tester", 1, 2000000, 12, 1, 900, 0, true, 0);
        picker.UpdateMember("Ardent", 3, 2000001, 8, 3, 120, 0, true, 0);
        // Birch's order key is past the shown ones: no number in his row.
        picker.UpdateMember("Birch", 2, 2000004, 10, 1001, 300, 0, true, 0);
        picker.UpdateMember("Wren", 4, 2000002, 5, 4, 0, 0, true, 0);
        picker.UpdateMember("Rowan", 3, 2000003, 6, 5, 40, 9, true, 0);
        picker.SetAvailableOnly(false);
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(picker.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fight_picker.png"));
    }
    CFightClubCVCWaitWin wait;
    wait.Show();
    wait.SetPosition(315, 185);
    wait.SetNumbers(1, 3);
    wait.UpdateEntry("Birch", 0x400, 10);
    wait.UpdateEntry("Ardent", 0x400, 8);
    Frame()->FillSurface(kBackground, nullptr);
    ASSERT_TRUE(wait.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fight_club_wait.png"));
    wait.SetMinimized(true);
    Frame()->FillSurface(kBackground, nullptr);
    ASSERT_TRUE(wait.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fight_club_wait_small.png"));
}

// Figures the server sends as u32s, from 2^31 up, show whole, never as
// negative numbers: the arena's figures, a waiting window's two numbers, a
// picker member's score, the club's figure pair on its general page and a
// member's points.
TEST_F(ClubGoldenTest, FiguresFromTwoToTheThirtyOneUpShowWhole) {
    {
        CFightClubManager manager;
        manager.SetFigures1(2147483648u, 3000000000u, 4294967295u, 1);
        manager.SetFigures2(4000000000u, 2, 2500000000u, 0);
        manager.SetAmounts(10000, 250000);
        manager.Show();
        manager.SetPosition(150, 20);
        // The waiting window shows its numbers under the player's name.
        CCharMgr chars;
        CChar me;
        CChar::CopyText(me.m_info, "Tester");
        chars.SetPlayerChar(&me);
        struct Restore {
            CCharMgr& chars;
            CCharMgr* previous;
            ~Restore() {
                chars.SetPlayerChar(nullptr);
                g_pCharMgr = previous;
            }
        } restore{chars, std::exchange(g_pCharMgr, &chars)};
        CFightClubWaitWin wait;
        wait.Show();
        wait.SetPosition(420, 20);
        wait.SetNumbers(3000000000u, 4294967295u);
        CFightClubConfig picker;
        picker.OpenFor(7);
        picker.UpdateMember("Tester", 1, 2000000, 12, 1, 900, 0, true, 0);
        picker.UpdateMember("Ardent", 3, 2000001, 8, 3, 3000000000u, 0, true, 0);
        picker.SetAvailableOnly(false);
        picker.SetPosition(20, 300);
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(manager.Draw());
        ASSERT_TRUE(wait.Draw());
        ASSERT_TRUE(picker.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fight_large_figures.png"));
    }
    struct Case {
        const char* name;
        int32_t mainTab, page;
    } cases[] = {{"demo_club_information_large_figures", 0, CLUB_PAGE_GENERAL},
                 {"demo_club_members_large_points", 1, CLUB_PAGE_MEMBERS}};
    for (const Case& c : cases) {
        Frame()->FillSurface(kBackground, nullptr);
        CClubBaseWindow club;
        club.Show();
        club.SetPosition(200, 150);
        // A figure pair of 3,000,000,000 over 1.
        CClubInfoMsg info;
        info.m_a = 1;
        info.m_mode = 1;
        std::strcpy(info.m_text1, "Lantern");
        info.m_value1 = 3500000000u;
        info.m_value4 = 1;
        info.m_value5 = 30000000;
        info.m_value6 = 3;
        info.m_value7 = 1;
        info.m_value8 = 60;
        info.m_value9 = 0xFFFFFFFF;
        club.SetClubInfo(info);
        const std::vector<CClubMemberRecord> members = {MemberEntry("Tester", 1, 0, 2000000, 1, 4000000000u),
                                                        MemberEntry("Ardent", 3, 0, 2000001, 1, 2147483648u)};
        club.SetMemberList(uint16_t(members.size()), 0, members.data());
        club.SetPage(c.mainTab, c.page);
        club.SetPosition(200, 150);
        ASSERT_TRUE(club.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), std::string("tests/windows/golden/") + c.name + ".png"))
            << c.name;
    }
}

// The CTF lobby's three windows: the list with the filter panel open and a
// room picked (its detail beside the list), the form on the second map, the
// waiting room's teams with chat.
TEST_F(ClubGoldenTest, CtfLobby) {
    {
        CCTFRoomListWindow list;
        list.Show();
        CCTFRoomListWindow::CTFRoomEntry rooms[3];
        const char* titles[3] = {"Dusk raid", "Hold the ford", "Quarry brawl"};
        for (int i = 0; i < 3; ++i) {
            rooms[i].number = uint32_t(i + 1);
            rooms[i].title = titles[i];
            rooms[i].orderKey = uint32_t(9 - i);
            rooms[i].map = uint8_t(i);
            rooms[i].bet = 500u * uint32_t(i + 1);
            rooms[i].minLevel = 1;
            rooms[i].maxLevel = 60;
            rooms[i].mode = uint8_t(i % 2);
            rooms[i].listed = true;
            list.AddRoom(rooms[i]);
        }
        list.SetPosition(300, 150);
        list.OnControlEvent(0, 300 + 60, 150 + 66 + 25 + 5, nullptr);
        list.SetFilterOpen(true);
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(list.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_ctf_room_list.png"));
    }
    {
        CCTFNewRoomWindow form;
        form.ResetForm();
        form.StepMap(1);
        form.Box(0)->SetText("Hold the ford");
        form.Box(0)->SetActive(false, true);
        form.SetPosition(210, 127);
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(form.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_ctf_new_room.png"));
    }
    {
        CCTFWaitRoomWindow room;
        room.Open(1, 1500, 1, 60, 1);
        room.AddPlayer(false, true, 0, "Tester");
        room.AddPlayer(true, false, 0, "Ardent");
        room.AddPlayer(true, false, 1, "Birch");
        room.AddPlayer(false, false, 1, "Wren");
        room.AddChatMessage("Birch", "Blue team, hold the ford until the horn.");
        room.ChatBox()->SetActive(false, true);
        room.SetPosition(207, 47);
        Frame()->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(room.Draw());
        EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_ctf_wait_room.png"));
        // The view buttons' pictures follow the view: LEFT, MID and CLOSE.
        auto motions = [&room] {
            std::vector<int32_t> out;
            for (const char* name :
                 {"CTF_WAITROOM_LEFT_BUTTON", "CTF_WAITROOM_MID_BUTTON", "CTF_WAITROOM_CLOSE_BUTTON"})
                for (CBaseWindow* child : *room.Children())
                    if (std::strcmp(child->GetName(), name) == 0) {
                        auto* button = dynamic_cast<CButton*>(child);
                        out.push_back(button && button->GetImage() ? button->GetImage()->GetCurrentMotionId()
                                                                   : -1);
                    }
            return out;
        };
        EXPECT_EQ(motions(), (std::vector<int32_t>{11, 12, 10}));
        room.ShowChatView();
        EXPECT_EQ(motions(), (std::vector<int32_t>{16, 12, 10}));
        room.ShowInfoView();
        EXPECT_EQ(motions(), (std::vector<int32_t>{15, 8, 7}));
        room.ShowTeamView();
        EXPECT_EQ(motions(), (std::vector<int32_t>{11, 12, 10}));
    }
}

}  // namespace
