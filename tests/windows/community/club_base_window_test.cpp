// The club window: its rules (the permission word, the member order, the
// level progress, the emblems, the level range, the notice page), how it
// takes the server's club messages, which page controls each standing sees,
// the popup entries, and the requests it sends through the input queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/main_mgr.h"
#include "data/data_table.h"
#include "graphics/display_settings.h"
#include "net/handlers/window_records.h"
#include "tests/support/player_clicks.h"
#include "tests/ui/test_chat.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/community/club_fixture.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/game_scene_windows.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/window_messages.h"
#include "windows/community/club_dialogs.h"
#include "windows/community/club_rules.h"

namespace {

using clubtest::Bytes;
using clubtest::ClubFixture;
using clubtest::Entry;
using clubtest::Request;
using clubtest::Text;
using clubtest::operator+;

// The main tab a page lies under.
int32_t TabOfPage(int32_t page) {
    return page <= CLUB_PAGE_INTRO ? 0 : page <= CLUB_PAGE_APPLICANTS ? 1 : page == CLUB_PAGE_POWER ? 2 : 3;
}

// ---- Rules ----

TEST(ClubRules, PermissionWord) {
    struct Case {
        uint32_t mask;
        int32_t category, action;
        bool allowed;
    } cases[] = {
        {1u << 3, 9, 4, true},     {0, 9, 4, false},          {1u << 31, 0, 0, true},
        {1u << 4, 5, 37, true},    {0, 2, 0, true},           {0, 2, 6, true},
        {0, 2, 7, true},           {1u << 14, 2, 1, true},    {0, 2, 1, false},
        {1u << 8, 2, 3, true},     {1u << 1, 2, 5, true},     {0xFFFFFFFF, 2, 8, false},
        {0, 3, 0, true},           {0, 3, 2, true},           {1, 3, 1, true},
        {0, 3, 1, false},          {0xFFFFFFFF, 3, 3, false}, {0xFFFFFFFF, 1, 1, false},
        {0xFFFFFFFF, 4, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClubActionAllowed(c.mask, c.category, c.action), c.allowed)
            << c.mask << " " << c.category << " " << c.action;
}

TEST(ClubRules, MemberOrder) {
    auto member = [](const char* name, uint32_t grade, uint32_t order) {
        ClubMember m;
        std::strcpy(m.name, name);
        m.grade = grade;
        m.order = order;
        return m;
    };
    struct Case {
        std::vector<ClubMember> in;
        std::vector<std::string> names;
        std::vector<uint32_t> orders;
    } cases[] = {
        {{}, {}, {}},
        // The master first even with a key of its own; keys 0 take 1001 + place.
        {{member("a", 3, 0), member("m", 1, 9), member("b", 3, 5), member("c", 2, 0)},
         {"m", "c", "b", "a"},
         {0, 1004, 5, 1001}},
        // Equal grade and key keep their order.
        {{member("x", 3, 7), member("y", 3, 7), member("z", 3, 7)}, {"x", "y", "z"}, {7, 7, 7}},
        // Keys compare signed: a key above 0x7FFFFFFF comes first.
        {{member("p", 3, 2), member("q", 3, 0x80000000u)}, {"q", "p"}, {0x80000000u, 2}},
    };
    for (Case& c : cases) {
        SortMembers(c.in);
        std::vector<std::string> names;
        std::vector<uint32_t> orders;
        for (const ClubMember& m : c.in) names.push_back(m.name), orders.push_back(m.order);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(orders, c.orders);
    }
}

TEST(ClubRules, LevelProgress) {
    qmtest::ScopedDatabase db;
    db.Write(CLUB_LEVEL_TABLE, clubtest::LevelTable());
    CDataTable levels;
    ASSERT_TRUE(levels.LoadDataTable(CLUB_LEVEL_TABLE));
    struct Case {
        uint32_t level, points;
        uint32_t percent;
        bool textSet;
        const char* text;
    } cases[] = {
        {0, 500, 0, false, ""},                                       // no level: nothing
        {4, 700, 100, true, "100%"},                                  // no next threshold
        {2, 200, 50, true, "50.0%"},                                  // 100 -> 300
        {2, 299, 99, true, "99.5%"},   {2, 300, 100, true, "99.9%"},  // at or past the next threshold
        {2, 5000, 100, true, "99.9%"}, {2, 40, 0, true, "0.0%"},      // below the level's own threshold
        {9, 10, 100, true, "100%"},                                   // past the table
    };
    for (const Case& c : cases) {
        const ClubProgress p = ComputeClubProgress(c.level, c.points, &levels);
        EXPECT_EQ(p.percent, c.percent) << c.level << " " << c.points;
        EXPECT_EQ(p.textSet, c.textSet) << c.level << " " << c.points;
        if (c.textSet) {
            EXPECT_EQ(p.text, c.text) << c.level << " " << c.points;
        }
    }
}

TEST(ClubRules, EmblemCells) {
    struct Case {
        uint32_t emblem, sheet;
        uint8_t motion, direction;
        const char* name;
    } cases[] = {
        {1, 1, 0, 2, "Club_Mark#1"},   {5, 1, 0, 10, "Club_Mark#1"}, {7, 1, 1, 0, "Club_Mark#1"},
        {25, 1, 4, 10, "Club_Mark#1"}, {26, 2, 0, 2, "Club_Mark#2"}, {75, 3, 4, 10, "Club_Mark#3"},
    };
    for (const Case& c : cases) {
        const ClubMarkCell cell = ClubMarkCellOf(c.emblem);
        EXPECT_EQ(cell.sheet, c.sheet) << c.emblem;
        EXPECT_EQ(cell.motion, c.motion) << c.emblem;
        EXPECT_EQ(cell.direction, c.direction) << c.emblem;
        EXPECT_EQ(ClubMarkName(c.emblem), c.name);
    }
}

TEST(ClubRules, LevelTexts) {
    struct Case {
        const char* text;
        uint16_t level;
    } cases[] = {{"1", 1},     {"255", 255}, {"999", 255}, {"1000", 255},
                 {"256", 255}, {"", 0},      {"x", 0},     {"-5", 0}};
    for (const Case& c : cases) EXPECT_EQ(ClubLevelOfText(c.text), c.level) << c.text;
}

TEST(ClubRules, ClubTexts) {
    EXPECT_EQ(ClubTextMarkup("a\r\nb\tc", true, 1024), "a</n>b</n>c");
    EXPECT_EQ(ClubTextMarkup("a\r\nb\tc", false, 1024), "a</n>b\tc");
    // A text that grows past the buffer stops below it, never in a break.
    const std::string lines(600, '\n');
    const std::string out = ClubTextMarkup(lines.c_str(), true, 1024);
    EXPECT_LE(out.size(), 1023u);
    EXPECT_EQ(out.size() % 4, 0u);
}

TEST(ClubRules, NoticePageStopsAt1023) {
    std::vector<CDatedLine> lines(6);
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].m_date = 86400 * 1000;
        std::memset(lines[i].m_text, char('a' + i), 200);
    }
    const std::string page = FormatClubNotices(lines);
    const std::time_t when = 86400 * 1000;
    const std::tm* local = std::localtime(&when);
    char head[64];
    std::snprintf(head, sizeof head, "[%4d.%02d.%02d]</n>", local->tm_year + 1900, local->tm_mon + 1,
                  local->tm_mday);
    const std::string entry = std::string(head) + std::string(200, 'a') + "</n></n>";
    // Each entry is 224 bytes: four fit in 1,023, the fifth does not.
    ASSERT_EQ(entry.size(), 224u);
    EXPECT_EQ(page.size(), 896u);
    EXPECT_EQ(page.substr(0, entry.size()), entry);
    EXPECT_EQ(page.find('e'), std::string::npos);
}

// ---- The window and the server's messages ----

TEST_F(ClubFixture, ClubInformationAsksForTheTextsOnce) {
    Join(1);
    EXPECT_EQ(m_club->GetState(), CLUB_STATE_MEMBER);
    EXPECT_EQ(m_club->GetClubNumber(), 7);
    EXPECT_EQ(m_club->GetEmblem(), 26u);
    EXPECT_EQ(m_club->GetProgressText(), "50.0%");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 20, {7, 3}), Request(61, 20, {7, 2}),
                                          Request(61, 20, {7, 1}), Request(61, 20, {7, 0})}));
    Join(1);
    EXPECT_TRUE(Sent().empty());
    // Grade 4: the application waits; grade 0: no club.
    Join(4);
    EXPECT_EQ(m_club->GetState(), CLUB_STATE_APPLICANT);
    EXPECT_EQ(m_club->GetStatusLine(), "14/417");
    Join(0);
    EXPECT_EQ(m_club->GetState(), CLUB_STATE_NONE);
}

TEST_F(ClubFixture, MemberListOfApplicantsOnly) {
    Join(1);
    Members({Entry("ann", 4), Entry("bob", 4), Entry("cid", 4)});
    EXPECT_TRUE(m_club->Members().empty());
    ASSERT_EQ(m_club->Applicants().size(), 3u);
    EXPECT_STREQ(m_club->Applicants()[1].name, "bob");
    EXPECT_EQ(m_club->Applicants()[1].level, 12u);
    EXPECT_EQ(m_club->Applicants()[1].date, ClubApplicationDate(86400 * 400));
    EXPECT_LE(m_club->GetScrollMaximum(), 0) << "an empty member list has nothing to scroll";
    EXPECT_EQ(m_club->GetScrollTop(), 0);
}

TEST_F(ClubFixture, SixteenByteNamesAreFound) {
    Join(1);
    Members({Entry("Sixteen_bytes_ab", 2, 3), Entry("mast", 1, 0)});
    EXPECT_EQ(m_club->FindMemberKey("Sixteen_bytes_ab"), 3u);
    EXPECT_STREQ(m_club->FindMasterName(), "mast");
}

// The main interface, counting its notice icon's blinks and stops.
struct BlinkingMainWindow : uitest::TestWindow, IMainInterfaceWindow {
    BlinkingMainWindow() : TestWindow("Z5MAINWIN") {}
    int blinks = 0, stops = 0;
    void StartBlink() override { ++blinks; }
    void StopBlink() override { ++stops; }
    void ShakeItemButton() override {}
    bool GetInventoryButtonPosition(int32_t*, int32_t*) override { return false; }
    void SetSkillIcon(int32_t) override {}
    void SetStyle(uint8_t) override {}
    uint8_t GetStyle() override { return 4; }
    void Minimize() override {}
    void Restore() override {}
};

TEST_F(ClubFixture, OwnEntryFlags) {
    Join(3);
    Sent();
    const uint32_t notice = 1u << 3, vote = 1u << 5, secession = 1u << 6, applicants = 1u << 7,
                   seeApplicants = 1u << 18;
    // Flag 4 without the main interface: the window manager keeps the blink for it.
    const int32_t waiting = m_driver.Mgr().GetPort()->Count();
    Members({Entry("Me", 3, 0, notice), Entry("boss", 1, 0, 0, 0)});
    EXPECT_EQ(m_driver.Mgr().GetPort()->Count(), waiting + 1);
    EXPECT_EQ(m_driver.Mgr().GetPort()->Peek()->m_eventId, uint32_t(WM_MSG_NOTICE_BLINK));
    EXPECT_EQ(m_club->GetFlagWord(), notice);
    // With it, the main interface blinks at once.
    auto* main = m_driver.Add(new BlinkingMainWindow);
    Members({Entry("Me", 3, 0, notice), Entry("boss", 1, 0, 0, 0)});
    EXPECT_EQ(main->blinks, 1);
    // Flag 6: the vote marker; flag 7 marks only the master's secession.
    Members({Entry("Me", 3, 0, vote | secession), Entry("boss", 1, 0, 0, 0)});
    EXPECT_TRUE(m_club->HasVoteMarker());
    EXPECT_FALSE(m_club->HasSecessionMarker());
    // Flag 8: read at once while the master is away and flag 19 is clear...
    Members({Entry("Me", 3, 0, applicants), Entry("boss", 1, 0, 0, 0)});
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 14, {7, 8})}));
    // ... blinking for one who sees the applicants.
    main->blinks = 0;
    Members({Entry("Me", 3, 0, applicants | seeApplicants), Entry("boss", 1, 0, 0, 0)});
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(main->blinks, 1);
    // The master online: read at once again.
    Members({Entry("Me", 3, 0, applicants | seeApplicants), Entry("boss", 1, 0, 0, 1)});
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 14, {7, 8})}));
    EXPECT_TRUE(m_club->IsMasterOnline());
    // The master's own icon blinks; nothing is marked read until he looks.
    Members({Entry("Me", 1)});
    main->blinks = 0;
    Members({Entry("Me", 1, 0, applicants | notice)});
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(main->blinks, 2);
    // The master is always online while he plays: the applicant page and the
    // notice page mark what he was told of read, and the icon stops.
    m_club->Show();
    ClickControl("CLUBBASE_MEMBERTAB_BTN");
    EXPECT_TRUE(Sent().empty());
    const int32_t stops = main->stops;
    ClickControl("CLUBBASE_JOIN_SUBTAB_BTN");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 14, {7, 8})}));
    EXPECT_GT(main->stops, stops);
    ClickControl("CLUBBASE_ETCTAB_BTN");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 14, {7, 4})}));
}

// A sub-leader who handles the notices and the applicants while the master
// is away: opening their page marks them read and stops the notice icon's
// blinking. With the master online his flags grant nothing, but what he was
// told of is still his to mark read.
TEST_F(ClubFixture, OpeningANotifiedPageMarksItRead) {
    auto* main = m_driver.Add(new BlinkingMainWindow);
    const uint32_t flags = 1u << 3 | 1u << 7 | 1u << 18;  // notices, applicants, seeing the applicants
    Join(2);
    m_club->Show();
    Members({Entry("Me", 2, 0, flags), Entry("boss", 1, 0, 0, 0)});
    EXPECT_EQ(main->blinks, 2);
    Sent();
    ClickControl("CLUBBASE_ETCTAB_BTN");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 14, {7, 4})}));
    EXPECT_EQ(main->stops, 1);
    ClickControl("CLUBBASE_MEMBERTAB_BTN");
    EXPECT_TRUE(Sent().empty());
    ClickControl("CLUBBASE_JOIN_SUBTAB_BTN");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 14, {7, 8})}));
    EXPECT_EQ(main->stops, 2);
    // The master comes online (the applicants are marked read at once).
    Members({Entry("Me", 2, 0, flags), Entry("boss", 1, 0, 0, 1)});
    Sent();
    ClickControl("CLUBBASE_ETCTAB_BTN");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 14, {7, 4})}));
    EXPECT_EQ(main->stops, 3);
}

TEST_F(ClubFixture, OwnGradeChangeAndFlagLock) {
    Join(3);
    Members({Entry("Me", 3, 0, 0x10), Entry("boss", 1)});
    EXPECT_EQ(m_club->GetMyGrade(), 3u);
    // Promoted: the grade follows the list and the leader tab shows.
    Members({Entry("Me", 2, 0, 0x10), Entry("boss", 1)});
    EXPECT_EQ(m_club->GetMyGrade(), 2u);
    EXPECT_TRUE(m_club->GetButton("CLUBBASE_SUBLEADERTAB_BTN")->IsDrawOn());
    // The master editing the rights: a reloaded list keeps the edit.
    Join(1);
    Members({Entry("Me", 1, 0, 0x10)});
    m_club->SetEditedFlagWord(0x810);
    m_club->SetPage(2, CLUB_PAGE_POWER);
    EXPECT_TRUE(m_club->IsFlagWordLocked());
    Members({Entry("Me", 1, 0, 0x20)});
    EXPECT_EQ(m_club->GetFlagWord(), 0x10u);
    EXPECT_EQ(m_club->GetEditedFlagWord(), 0x810u);
}

// Single member records (message 121) add their names up to the hundred a
// member list brings, members and applicants alike.
TEST_F(ClubFixture, SingleRecordsKeepAHundredNames) {
    Join(1);
    Members({Entry("Me", 1)});
    for (int grade : {3, 4})
        for (int i = 0; i < 120; ++i) {
            auto record = std::make_unique<CClubMemberMsg>();
            std::snprintf(record->m_name, sizeof record->m_name, "n%d", i);
            record->m_kind = uint8_t(grade);
            PostMessageToPort(0, m_driver.Mgr().GetPort(), 0, WM_MSG_CLUB_MEMBER, std::move(record), nullptr);
        }
    m_driver.Frame();
    EXPECT_EQ(m_club->Members().size(), 100u);
    EXPECT_EQ(m_club->Applicants().size(), 100u);
}

TEST_F(ClubFixture, RemovingEntries) {
    Join(1);
    Members({Entry("Me", 1), Entry("bob", 3), Entry("ann", 4)});
    m_club->SetPage(1, CLUB_PAGE_APPLICANTS);
    m_club->SetScrollTop(0);
    // The only applicant goes: the list is empty, the selection stays.
    m_club->RemoveMemberByName("ann");
    EXPECT_TRUE(m_club->Applicants().empty());
    // A member goes.
    m_club->RemoveMemberByName("bob");
    EXPECT_EQ(MemberNames(), (std::vector<std::string>{"Me"}));
    EXPECT_EQ(m_club->GetSelected(), -1);
    // An unknown name changes nothing; the player's own leaves the club.
    m_club->RemoveMemberByName("nobody");
    EXPECT_EQ(m_club->Members().size(), 1u);
    m_club->RemoveMemberByName("Me");
    EXPECT_EQ(m_club->GetState(), CLUB_STATE_NONE);
    EXPECT_EQ(m_club->GetClubNumber(), 0);
}

TEST_F(ClubFixture, OfflinePlayerIsMasterOfTenMembers) {
    g_config.m_useServer = false;
    auto* offline = m_driver.Add(new CClubBaseWindow);
    EXPECT_EQ(offline->GetClubLevel(), 10u);
    EXPECT_TRUE(offline->IsMaster());
    offline->SetMemberList(0, 0, nullptr);
    ASSERT_EQ(offline->Members().size(), 10u);
    EXPECT_STREQ(offline->Members()[0].name, "master");
    // No club number: nothing goes out.
    offline->SetAutoRank(true, 0);
    EXPECT_TRUE(Sent().empty());
}

// ---- Pages ----

TEST_F(ClubFixture, PageControlsByStanding) {
    struct Case {
        const char* what;
        uint8_t grade;
        uint32_t flags;
        bool masterOnline;
        uint32_t permissions;
        uint8_t option;  // bit 2 dissolution, bit 1 vote (the master's)
        uint16_t count;
        int32_t page;
        std::vector<const char*> shown;
        std::vector<const char*> drawnOnly;
        std::vector<const char*> hidden;
    } cases[] = {
        {"master general",
         1,
         0,
         true,
         ~0u,
         0,
         4,
         CLUB_PAGE_GENERAL,
         {"CLUBBASE_OK_BTN", "CLUBBASE_INTRO_SUBTAB_BTN", "CLUBBASE_SUBLEADERTAB_BTN"},
         {},
         {"CLUBBASE_SECESSION_BTN", "CLUBBASE_GENERAL_SUBTAB_BTN"}},
        {"member general",
         3,
         0,
         false,
         ~0u,
         0,
         4,
         CLUB_PAGE_GENERAL,
         {"CLUBBASE_SECESSION_BTN"},
         {},
         {"CLUBBASE_OK_BTN", "CLUBBASE_SUBLEADERTAB_BTN"}},
        {"flag 12 general",
         3,
         1u << 11,
         false,
         ~0u,
         0,
         4,
         CLUB_PAGE_GENERAL,
         {"CLUBBASE_OK_BTN"},
         {},
         {"CLUBBASE_SECESSION_BTN"}},
        {"flag 12, master online",
         2,
         1u << 11,
         true,
         ~0u,
         0,
         4,
         CLUB_PAGE_GENERAL,
         {"CLUBBASE_SECESSION_BTN", "CLUBBASE_SUBLEADERTAB_BTN"},
         {},
         {"CLUBBASE_OK_BTN"}},
        {"member list, flag 19",
         3,
         1u << 18,
         false,
         ~0u,
         0,
         4,
         CLUB_PAGE_MEMBERS,
         {"CLUBBASE_JOIN_SUBTAB_BTN"},
         {},
         {}},
        {"member list, master online",
         3,
         1u << 18,
         true,
         ~0u,
         0,
         4,
         CLUB_PAGE_MEMBERS,
         {},
         {},
         {"CLUBBASE_JOIN_SUBTAB_BTN"}},
        {"notice, master",
         1,
         0,
         true,
         ~0u,
         0,
         4,
         CLUB_PAGE_NOTICE,
         {"CLUBBASE_SEND_BTN", "CLUBBASE_LOG_SUBTAB_BTN", "CLUBBASE_DISSOLUTION_SUBTAB_BTN"},
         {},
         {}},
        {"notice, member",
         3,
         0,
         false,
         ~0u,
         0,
         4,
         CLUB_PAGE_NOTICE,
         {"CLUBBASE_DISSOLUTION_SUBTAB_BTN"},
         {},
         {"CLUBBASE_SEND_BTN", "CLUBBASE_LOG_SUBTAB_BTN", "CLUBBASE_SECESSION_SUBTAB_BTN"}},
        {"notice, flag 15", 3, 1u << 14, false, ~0u, 0, 4, CLUB_PAGE_NOTICE, {"CLUBBASE_SEND_BTN"}, {}, {}},
        {"secession without 0x10",
         1,
         0,
         true,
         ~0u & ~0x10u,
         0,
         4,
         CLUB_PAGE_SECESSION,
         {},
         {"CLUBBASE_REQUEST_SECESSION_BTN"},
         {"CLUBBASE_CANCEL_SECESSION_BTN"}},
        {"secession with 0x10",
         1,
         0,
         true,
         0x10,
         0,
         4,
         CLUB_PAGE_SECESSION,
         {"CLUBBASE_REQUEST_SECESSION_BTN"},
         {"CLUBBASE_CANCEL_SECESSION_BTN"},
         {}},
        {"secession requested",
         1,
         1u << 6,
         true,
         0x10,
         0,
         4,
         CLUB_PAGE_SECESSION,
         {"CLUBBASE_CANCEL_SECESSION_BTN"},
         {"CLUBBASE_REQUEST_SECESSION_BTN"},
         {}},
        {"dissolution without 0x4",
         1,
         0,
         true,
         0,
         0,
         4,
         CLUB_PAGE_DISSOLUTION,
         {},
         {"CLUBBASE_REQUEST_DISSOLUTION_BTN", "CLUBBASE_CANCEL_DISSOLUTION_BTN"},
         {"CLUBBASE_CLUB_DISSOLUTION_BTN"}},
        {"dissolution without 0x4, count 0",
         1,
         0,
         true,
         0,
         0,
         0,
         CLUB_PAGE_DISSOLUTION,
         {},
         {"CLUBBASE_CLUB_DISSOLUTION_BTN"},
         {"CLUBBASE_REQUEST_DISSOLUTION_BTN"}},
        {"dissolution with 0x4",
         1,
         0,
         true,
         0x4,
         0,
         4,
         CLUB_PAGE_DISSOLUTION,
         {"CLUBBASE_REQUEST_DISSOLUTION_BTN"},
         {"CLUBBASE_CANCEL_DISSOLUTION_BTN"},
         {"CLUBBASE_CLUB_DISSOLUTION_BTN"}},
        {"dissolution marked",
         1,
         0,
         true,
         0x4,
         4,
         4,
         CLUB_PAGE_DISSOLUTION,
         {"CLUBBASE_CANCEL_DISSOLUTION_BTN", "CLUBBASE_CLUB_DISSOLUTION_BTN"},
         {},
         {"CLUBBASE_REQUEST_DISSOLUTION_BTN"}},
        {"vote marked",
         1,
         0,
         true,
         0x4,
         2,
         4,
         CLUB_PAGE_DISSOLUTION,
         {"CLUBBASE_CANCEL_DISSOLUTION_BTN"},
         {"CLUBBASE_REQUEST_DISSOLUTION_BTN"},
         {}},
        {"dissolution with 0x4, count 0",
         1,
         0,
         true,
         0x4,
         0,
         0,
         CLUB_PAGE_DISSOLUTION,
         {"CLUBBASE_CLUB_DISSOLUTION_BTN"},
         {},
         {"CLUBBASE_REQUEST_DISSOLUTION_BTN"}},
        {"member's dissolution, no vote",
         3,
         0,
         false,
         ~0u,
         0,
         4,
         CLUB_PAGE_DISSOLUTION,
         {"CLUBBASE_NOTICE_SUBTAB_BTN"},
         {"CLUBBASE_DISSOLUTION_OK_BTN"},
         {"CLUBBASE_LOG_SUBTAB_BTN"}},
        {"member's dissolution, vote",
         3,
         1u << 5,
         false,
         ~0u,
         0,
         4,
         CLUB_PAGE_DISSOLUTION,
         {"CLUBBASE_DISSOLUTION_OK_BTN"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CClubInfoMsg info;
        info.m_a = 7;
        info.m_mode = c.grade;
        std::strcpy(info.m_text1, "Oak");
        info.m_value4 = c.count;
        info.m_value9 = c.permissions;
        info.m_value11 = c.option;
        m_club->SetClubInfo(info);
        if (c.grade == 1)
            Members({Entry("Me", 1, 0, c.flags)});
        else
            Members({Entry("Me", c.grade, 0, c.flags), Entry("boss", 1, 0, 0, c.masterOnline)});
        m_club->SetPage(TabOfPage(c.page), c.page);
        for (const char* name : c.shown) EXPECT_TRUE(m_club->GetButton(name)->IsInputOn()) << name;
        for (const char* name : c.drawnOnly) {
            EXPECT_TRUE(m_club->GetButton(name)->IsDrawOn()) << name;
            EXPECT_FALSE(m_club->GetButton(name)->IsInputOn()) << name;
        }
        for (const char* name : c.hidden) EXPECT_FALSE(m_club->GetButton(name)->IsDrawOn()) << name;
        // Start the next case without a club.
        m_club->OnClubRemoved("Oak");
    }
}

TEST_F(ClubFixture, PopupEntriesByTargetAndBits) {
    struct Case {
        const char* what;
        uint8_t myGrade;
        uint32_t permissions;
        const char* target;
        std::vector<int> allowed;
    } cases[] = {
        {"master on a member", 1, ~0u, "cid", {0, 1, 2, 3, 4, 5, 6}},
        {"master on a sub-leader", 1, ~0u, "sub", {0, 1, 2, 3, 4, 5, 7}},
        {"master on itself", 1, ~0u, "Me", {0, 1}},
        {"no club bits", 1, 0, "cid", {0, 6}},
        {"sub-leader on a member", 2, ~0u, "cid", {0, 1, 2, 3, 4, 5}},
        {"sub-leader on the master", 2, ~0u, "boss", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Join(c.myGrade, c.permissions);
        if (c.myGrade == 1)
            Members({Entry("Me", 1), Entry("sub", 2, 1), Entry("cid", 3, 2)});
        else
            Members({Entry("boss", 1), Entry("Me", 2, 1), Entry("cid", 3, 2)});
        m_club->Show();
        m_club->SetPage(1, CLUB_PAGE_MEMBERS);
        const auto& members = m_club->Members();
        for (size_t i = 0; i < members.size(); ++i)
            if (std::strcmp(members[i].name, c.target) == 0) {
                // Select the row through the window's own click.
                m_driver.Click(0, 100 + 60, 100 + 74 + 31 * int32_t(i) + 10);
                m_driver.Frame();
            }
        std::vector<int> allowed;
        for (int e = 0; e < CLUB_MEMBER_POPUP_ENTRIES; ++e)
            if (m_club->IsPopupEntryAllowed(e)) allowed.push_back(e);
        EXPECT_EQ(allowed, c.allowed);
        m_club->OnClubRemoved("Oak");
    }
}

// ---- Through the input queue ----

TEST_F(ClubFixture, RightClickOnAMemberAndThePopup) {
    Join(1);
    Members({Entry("Me", 1), Entry("sub", 2, 1), Entry("cid", 3, 2)});
    m_club->Show();
    ClickControl("CLUBBASE_MEMBERTAB_BTN");
    EXPECT_EQ(m_club->GetSubTab(), CLUB_PAGE_MEMBERS);
    Sent();
    // Row 2 (cid) by the right button: the popup opens at the pointer.
    const int32_t x = 100 + 60, y = 100 + 74 + 31 * 2 + 10;
    m_driver.Click(1, x, y);
    m_driver.Frame();
    ASSERT_TRUE(m_club->IsPopupOpen());
    EXPECT_EQ(m_club->GetSelected(), 2);
    // Entry 3 (unmark) lies 30 + 3 x 15 pixels under the popup's top.
    m_driver.Click(0, x + 20, y + 30 + 3 * 15 + 5);
    m_driver.Frame();
    EXPECT_FALSE(m_club->IsPopupOpen());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 9, Bytes{7} + Text("cid") + Bytes{0})}));
    // A click past the list selects nothing.
    m_driver.Click(0, x, 100 + 74 + 31 * 4 + 10);
    m_driver.Frame();
    EXPECT_EQ(m_club->GetSelected(), -1);
}

// With the window at the bottom of the screen, the popup of its last member
// row and of its last applicant row stands wholly on the screen: its last
// entry is found under the pointer and acts on the row's name.
TEST_F(ClubFixture, APopupNearTheScreensBottomKeepsEveryEntryInReach) {
    struct Case {
        int32_t width, height;
        bool applicants;
    } cases[] = {{800, 600, false}, {1024, 768, false}, {1024, 768, true}};
    const int32_t oldWidth = g_config.m_screenWidth, oldHeight = g_config.m_screenHeight;
    CDisplaySettings& screen = GetDisplaySettings();
    const CDisplaySettings before = screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.applicants ? " applicants" : " members"));
        g_config.m_screenWidth = screen.screenWidth = c.width;
        g_config.m_screenHeight = screen.screenHeight = c.height;
        m_driver.Input().Init(c.width, c.height);  // the pointer's reach, as the screen's size sets it
        Join(1);
        std::vector<CClubMemberRecord> list = {Entry("Me", 1)};
        for (int i = 1; i <= 8; ++i)
            list.push_back(Entry(("m" + std::to_string(i)).c_str(), c.applicants ? 4 : 3, uint16_t(i)));
        Members(list);
        const int32_t left = 100, top = c.height - CLUB_WINDOW_HEIGHT;
        m_club->SetPosition(left, top);
        m_club->Show();
        ClickControl("CLUBBASE_MEMBERTAB_BTN");
        if (c.applicants) ClickControl("CLUBBASE_JOIN_SUBTAB_BTN");
        Sent();
        // The last row shown: the fifth member ("m4") or the eighth applicant ("m8").
        const int32_t x = left + 70;
        const int32_t y = c.applicants ? top + 74 + 19 * 7 + 9 : top + 74 + 31 * 4 + 10;
        qmtest::PlayerClick(m_driver, 1, x, y);
        ASSERT_TRUE(m_club->IsPopupOpen());
        // The last entry: promote the member, or refuse the applicant.
        const int32_t last = c.applicants ? CLUB_APPLICANT_POPUP_ENTRIES - 1 : 6;
        int32_t found = -1;
        for (int32_t py = c.height - 1; py >= y - 200 && found < 0; py -= 5) {
            m_driver.MoveTo(x + 20, py);
            m_driver.Frame();
            if (m_club->GetPopupEntry() == last) found = py;
        }
        ASSERT_GE(found, 0) << "the popup's last entry lies off the screen";
        qmtest::PlayerClick(m_driver, 0, x + 20, found);
        EXPECT_FALSE(m_club->IsPopupOpen());
        const Bytes expected = c.applicants ? Request(61, 6, Bytes{7} + Text("Oak") + Text("m8"))
                                            : Request(61, 8, Bytes{7} + Text("m4") + Bytes{2});
        EXPECT_EQ(Sent(), (std::vector<Bytes>{expected}));
        m_club->OnClubRemoved("Oak");
    }
    g_config.m_screenWidth = oldWidth;
    g_config.m_screenHeight = oldHeight;
    m_driver.Input().Init(oldWidth, oldHeight);
    screen = before;
}

// The master takes an applicant in by the popup's Accept; once the server's
// record names him a member his row leaves the applicant page (where Refuse,
// 61/6, would now expel him without a question) and he is listed among the
// members.
TEST_F(ClubFixture, AnApplicantTakenInLeavesTheApplicantPage) {
    Join(1);
    Members({Entry("Me", 1), Entry("ann", 4), Entry("bob", 4)});
    const int32_t left = 100, top = 100;
    m_club->SetPosition(left, top);
    m_club->Show();
    ClickControl("CLUBBASE_MEMBERTAB_BTN");
    ClickControl("CLUBBASE_JOIN_SUBTAB_BTN");
    Sent();
    auto choose = [&](int32_t row, int32_t entry) {
        const int32_t x = left + 70, y = top + 74 + 19 * row + 9;
        qmtest::PlayerClick(m_driver, 1, x, y);
        if (!m_club->IsPopupOpen()) return false;
        for (int32_t py = y; py < y + 120; py += 2) {
            m_driver.MoveTo(x + 20, py);
            m_driver.Frame();
            if (m_club->GetPopupEntry() == entry) {
                qmtest::PlayerClick(m_driver, 0, x + 20, py);
                return true;
            }
        }
        return false;
    };
    ASSERT_EQ(m_club->Applicants().size(), 2u);
    const std::string first = m_club->Applicants()[0].name;
    ASSERT_TRUE(choose(0, 1));  // Accept
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 8, Bytes{7} + Text(first.c_str()) + Bytes{3})}));
    auto record = std::make_unique<CClubMemberMsg>();
    std::strcpy(record->m_name, first.c_str());
    record->m_kind = CLUB_GRADE_MEMBER;
    PostMessageToPort(0, m_driver.Mgr().GetPort(), 0, WM_MSG_CLUB_MEMBER, std::move(record), nullptr);
    m_driver.Frame();
    ASSERT_EQ(m_club->Applicants().size(), 1u);
    EXPECT_STRNE(m_club->Applicants()[0].name, first.c_str());
    const std::vector<std::string> members = MemberNames();
    EXPECT_NE(std::find(members.begin(), members.end(), first), members.end());
    // The first row is the other applicant now: Refuse acts on him.
    ASSERT_TRUE(choose(0, 2));
    EXPECT_EQ(
        Sent(),
        (std::vector<Bytes>{Request(61, 6, Bytes{7} + Text("Oak") + Text(m_club->Applicants()[0].name))}));
    // The second row, where the member stood, is empty.
    qmtest::PlayerClick(m_driver, 1, left + 70, top + 74 + 19 + 9);
    EXPECT_FALSE(m_club->IsPopupOpen());
}

// The popup's first entry opens the game scene's one-to-one chat with the
// member's name; without a scene it does nothing.
TEST_F(ClubFixture, ThePopupsFirstEntryOpensTheOneToOneChat) {
    uitest::ChatScene scene;
    CMainMgr main;
    main.AddChild(&scene);
    g_pMainMgr = &main;
    Join(1);
    Members({Entry("Me", 1), Entry("sub", 2, 1), Entry("cid", 3, 2)});
    m_club->Show();
    ClickControl("CLUBBASE_MEMBERTAB_BTN");
    const int32_t x = 100 + 60, y = 100 + 74 + 31 * 2 + 10;
    m_driver.Click(1, x, y);
    m_driver.Frame();
    ASSERT_TRUE(m_club->IsPopupOpen());
    m_driver.Click(0, x + 20, y + 30 + 5);
    m_driver.Frame();
    EXPECT_FALSE(m_club->IsPopupOpen());
    EXPECT_EQ(scene.chat.calls, (std::vector<std::pair<int32_t, std::string>>{{6, "cid"}}));
    main.DetachChild(&scene);
    g_pMainMgr = nullptr;
    // No scene: the entry does nothing.
    m_driver.Click(1, x, y);
    m_driver.Frame();
    m_driver.Click(0, x + 20, y + 30 + 5);
    m_driver.Frame();
    EXPECT_EQ(scene.chat.calls.size(), 1u);
}

TEST_F(ClubFixture, SettingsAreClampedAndSent) {
    Join(1);
    m_club->Show();
    Sent();
    struct Case {
        const char* low;
        const char* high;
        uint8_t sentLow, sentHigh;
    } cases[] = {{"5", "999", 5, 255}, {"200", "100", 100, 200}, {"", "30", 0, 30}};
    for (const Case& c : cases) {
        m_club->GetEditBox(0)->SetText(c.low);
        m_club->GetEditBox(1)->SetText(c.high);
        ClickControl("CLUBBASE_OK_BTN");
        const Bytes body = Bytes{7, 0, c.sentLow, 0, c.sentHigh} + Text("http://oak") + Text("We grow.");
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 3, body)})) << c.low << " " << c.high;
    }
}

// The settings' boxes take a press and what is typed only for whom may
// change them: the master, or a holder of the right flag while the master is
// away (12 the levels, 13 the homepage, 14 the introduction).
TEST_F(ClubFixture, OnlyTheRightsHoldersTypeInTheSettingsBoxes) {
    struct Case {
        const char* what;
        uint8_t grade;
        uint32_t flags;
        bool masterOnline;
        int32_t page;
        int box;
        int32_t x, y;  // a point of the box's field, from the window's corner
        bool takes;
    } cases[] = {
        {"master, the lowest level", 1, 0, true, CLUB_PAGE_GENERAL, 0, 150, 131, true},
        {"member, the lowest level", 3, 0, false, CLUB_PAGE_GENERAL, 0, 150, 131, false},
        {"member, the highest level", 3, 0, false, CLUB_PAGE_GENERAL, 1, 270, 131, false},
        {"flag 12, the highest level", 3, 1u << 11, false, CLUB_PAGE_GENERAL, 1, 270, 131, true},
        {"flag 12, the homepage", 3, 1u << 11, false, CLUB_PAGE_GENERAL, 2, 200, 160, false},
        {"flag 13, the homepage", 3, 1u << 12, false, CLUB_PAGE_GENERAL, 2, 200, 160, true},
        {"flag 13, master online", 2, 1u << 12, true, CLUB_PAGE_GENERAL, 2, 200, 160, false},
        {"member, the introduction", 3, 0, false, CLUB_PAGE_INTRO, 3, 200, 150, false},
        {"flag 14, the introduction", 3, 1u << 13, false, CLUB_PAGE_INTRO, 3, 200, 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Join(c.grade);
        if (c.grade == 1)
            Members({Entry("Me", 1, 0, c.flags)});
        else
            Members({Entry("Me", c.grade, 0, c.flags), Entry("boss", 1, 0, 0, c.masterOnline)});
        m_club->Show();
        m_club->SetActive(true, false);
        m_club->SetPage(TabOfPage(c.page), c.page);
        CEditBox* box = m_club->GetEditBox(c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsDrawOn());
        const std::string before = box->GetCurrentText();
        m_driver.MoveTo(100 + c.x, 100 + c.y);
        m_driver.Frame();
        m_driver.Click(0, 100 + c.x, 100 + c.y);
        m_driver.Frame();
        m_driver.Type("7");
        m_driver.Frame();
        EXPECT_EQ(box->GetCurrentText() != before, c.takes) << box->GetCurrentText();
        m_club->OnClubRemoved("Oak");
    }
}

// The introduction and the notice take several lines: Enter breaks the line
// (it never empties the box), up to the box's lines, and the text goes to the
// server with its breaks.
TEST_F(ClubFixture, EnterBreaksTheLineOfTheClubTexts) {
    constexpr uint8_t kScanEnter = 0x1C;
    struct Case {
        const char* what;
        int32_t page, box, x, y;
        const char* button;
        std::vector<std::string> lines;  // typed with Enter between them
        std::string kept;
        Bytes request;
    } cases[] = {
        {"the introduction",
         CLUB_PAGE_INTRO,
         3,
         200,
         150,
         "CLUBBASE_OK_BTN",
         {"Tall trees.", "Deep roots."},
         "Tall trees.\r\nDeep roots.",
         Request(61, 3, Bytes{7, 0, 5, 0, 90} + Text("http://oak") + Text("Tall trees.\r\nDeep roots."))},
        // The notice box's line limit: an Enter that would open its last line is not taken.
        {"the notice",
         CLUB_PAGE_NOTICE,
         4,
         200,
         200,
         "CLUBBASE_SEND_BTN",
         {"a", "b", "c"},
         "a\r\nbc",
         Request(61, 19, Bytes{7, 1} + Text("a\r\nbc"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Join(1);
        Members({Entry("Me", 1)});
        m_club->Show();
        m_club->SetActive(true, false);
        ClickControl(c.page == CLUB_PAGE_INTRO ? "CLUBBASE_INFOTAB_BTN" : "CLUBBASE_ETCTAB_BTN");
        if (c.page == CLUB_PAGE_INTRO) ClickControl("CLUBBASE_INTRO_SUBTAB_BTN");
        Sent();
        m_driver.MoveTo(100 + c.x, 100 + c.y);
        m_driver.Frame();
        m_driver.Click(0, 100 + c.x, 100 + c.y);
        m_driver.Frame();
        CEditBox* box = m_club->GetEditBox(c.box);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->IsActiveFlag());
        box->SetText("");
        for (size_t i = 0; i < c.lines.size(); ++i) {
            if (i > 0) {
                m_driver.Key(kScanEnter, plat::VK_RETURN);
                m_driver.Chars("\r");  // what the system sends after the key
            }
            m_driver.Type(c.lines[i]);
            m_driver.Frame();
        }
        m_driver.Frame();
        EXPECT_EQ(box->GetCurrentText(), c.kept);
        ClickControl(c.button);
        EXPECT_EQ(Sent(), (std::vector<Bytes>{c.request}));
        m_club->OnClubRemoved("Oak");
    }
}

TEST_F(ClubFixture, LeavingAsksFirst) {
    Join(3);
    Members({Entry("Me", 3), Entry("boss", 1)});
    m_club->Show();
    Sent();
    ClickControl("CLUBBASE_SECESSION_BTN");
    EXPECT_TRUE(Sent().empty());
    auto* box = dynamic_cast<CMessageBox*>(m_driver.Mgr().FindWindowByName("MESSAGE_BOX", CLUB_BOX_LEAVE));
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->SetImage(40, 14, "");
    box->GetOkButton()->UpdateRect();
    const WindowRect r = box->GetOkButton()->GetRect();
    m_driver.Click(0, r.left + 5, r.top + 5);
    m_driver.Frame();
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 6, Bytes{7} + Text("Oak") + Text("Me"))}));
}

// An expel or leave question still open when the club window goes (its close
// button, the club removed) goes with it: answered later, after the player
// closed the window or joined another club, it expelled or left all the same.
TEST_F(ClubFixture, QuestionsGoWithTheWindow) {
    enum Way { kClosed, kRemovedThenJoined };
    struct Case {
        bool expel;
        Way way;
    } cases[] = {{false, kClosed}, {true, kClosed}, {false, kRemovedThenJoined}, {true, kRemovedThenJoined}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expel ? "expel" : "leave") +
                     (c.way == kClosed ? ", closed" : ", removed"));
        Join(c.expel ? 1 : 3);
        // The master expels "cid"; a member leaves the master's club.
        Members({Entry("Me", c.expel ? 1 : 3), Entry("cid", c.expel ? 3 : 1)});
        m_club->Show();
        m_club->SetActive(true, false);
        if (c.expel) {
            m_club->SetPage(1, CLUB_PAGE_MEMBERS);
            const int32_t x = 160, y = 100 + 74 + 31 * 1 + 10;  // the second row: cid
            qmtest::PlayerClick(m_driver, 1, x, y);
            ASSERT_TRUE(m_club->IsPopupOpen());
            qmtest::PlayerClick(m_driver, 0, x + 20, y + 30 + 15 * 5 + 5);
        } else {
            ClickControl("CLUBBASE_SECESSION_BTN");
        }
        auto* asked = dynamic_cast<CMessageBox*>(
            m_driver.Mgr().FindWindowByName("MESSAGE_BOX", c.expel ? CLUB_BOX_EXPEL : CLUB_BOX_LEAVE));
        ASSERT_NE(asked, nullptr);
        ASSERT_TRUE(asked->IsDrawOn());
        CWeakRef question(asked);
        if (c.way == kClosed) {
            qmtest::PlayerClickButton(m_driver, m_club->GetButton("CLUBBASE_CLOSE_BUTTON"));
        } else {
            auto removed = std::make_unique<CClubRemovedMsg>();
            std::strcpy(removed->m_name, "Oak");
            PostMessageToPort(0, m_club->GetPort(), 0, MSG_CLUB_REMOVED, std::move(removed), nullptr);
            m_driver.Frame();
            Join(1);
            Members({Entry("Me", 1), Entry("cid", 3)});
        }
        ASSERT_FALSE(m_club->IsDrawOn());
        EXPECT_TRUE(SentByALateOk(question).empty());
        m_club->OnClubRemoved("Oak");
        m_driver.Mgr().CloseMessageBoxes();
        m_driver.Frame();
    }
}

TEST_F(ClubFixture, PortMessages) {
    Join(1);
    Members({Entry("Me", 1), Entry("cid", 3)});
    auto post = [this](std::unique_ptr<CMsgPayload> record) {
        const uint32_t id = record->m_id;
        PostMessageToPort(0, m_club->GetPort(), 0, id, std::move(record), nullptr);
        m_driver.Frame();
    };
    auto value = std::make_unique<CClubMemberValueMsg>();
    std::strcpy(value->m_name, "cid");
    value->m_a = 77;
    value->m_b = 250;
    value->m_c = 2;
    post(std::move(value));
    EXPECT_EQ(m_club->Members()[1].points, 77u);
    EXPECT_EQ(m_club->GetProgressText(), "75.0%");
    auto text = std::make_unique<CClubTextMsg>();
    text->m_kind = 2;
    std::strcpy(text->m_text, "one\r\ntwo");
    post(std::move(text));
    EXPECT_EQ(m_club->GetClubText(0), "one</n>two");
    auto gone = std::make_unique<CClubRemovedMsg>();
    std::strcpy(gone->m_name, "Pine");
    post(std::move(gone));
    EXPECT_EQ(m_club->GetState(), CLUB_STATE_MEMBER);
    gone = std::make_unique<CClubRemovedMsg>();
    std::strcpy(gone->m_name, "Oak");
    post(std::move(gone));
    EXPECT_EQ(m_club->GetState(), CLUB_STATE_NONE);
    EXPECT_TRUE(m_club->Members().empty());
}

// Hidden, the window is docked (its detach button shows); the pointer resting
// on its detach buttons leaves it docked and they switch the modes, and the
// pointer over the rest of the window frees it (the close button shows).
TEST_F(ClubFixture, PresentationModes) {
    Join(1);
    m_club->Hide();
    EXPECT_EQ(m_club->GetStateValue(), WINDOW_STATE_DOCKED);
    m_club->Show();
    m_driver.MoveTo(700, 500);
    m_driver.Frame();
    EXPECT_EQ(m_club->GetStateValue(), WINDOW_STATE_DOCKED);
    EXPECT_TRUE(m_club->GetButton("CLUBBASE_DETACH_BUTTON")->IsDrawOn());
    ClickControl("CLUBBASE_DETACH_BUTTON");
    EXPECT_EQ(m_club->GetStateValue(), WINDOW_STATE_DETACHED);
    EXPECT_TRUE(m_club->GetButton("CLUBBASE_DETACHED_BUTTON")->IsDrawOn());
    EXPECT_FALSE(m_club->GetButton("CLUBBASE_DETACH_BUTTON")->IsDrawOn());
    ClickControl("CLUBBASE_DETACHED_BUTTON");
    EXPECT_EQ(m_club->GetStateValue(), WINDOW_STATE_DOCKED);
    EXPECT_TRUE(m_club->GetButton("CLUBBASE_DETACH_BUTTON")->IsDrawOn());
    EXPECT_FALSE(m_club->GetButton("CLUBBASE_CLOSE_BUTTON")->IsDrawOn());
    CButton* tab = m_club->GetButton("CLUBBASE_MEMBERTAB_BTN");  // elsewhere on the window
    ASSERT_NE(tab, nullptr);
    if (!tab->GetImage()) tab->SetImage(40, 14, "");
    tab->UpdateRect();
    m_driver.MoveTo((tab->GetRect().left + tab->GetRect().right) / 2,
                    (tab->GetRect().top + tab->GetRect().bottom) / 2);
    m_driver.Frame();
    EXPECT_EQ(m_club->GetStateValue(), WINDOW_STATE_FREE);
    EXPECT_TRUE(m_club->GetButton("CLUBBASE_CLOSE_BUTTON")->IsDrawOn());
}

// Escape puts the free window away (it docks) under a pointer that rests on
// it, and its side button shows it again there as its menu: docked, it stays
// so until the pointer moves over it, and the next Escape passes it by. Freed
// by the resting pointer alone, it would take every Escape, hide and come
// back, and Escape would never reach the system window.
TEST_F(ClubFixture, ShownDockedUnderTheRestingPointerItComesFreeOnlyByAMove) {
    Join(1);
    m_club->Hide();
    m_club->Show();
    CButton* tab = m_club->GetButton("CLUBBASE_MEMBERTAB_BTN");  // elsewhere on the window
    ASSERT_NE(tab, nullptr);
    if (!tab->GetImage()) tab->SetImage(40, 14, "");
    tab->UpdateRect();
    const int32_t x = (tab->GetRect().left + tab->GetRect().right) / 2,
                  y = (tab->GetRect().top + tab->GetRect().bottom) / 2;
    m_driver.MoveTo(x, y);
    m_driver.Frame();
    ASSERT_EQ(m_club->GetStateValue(), WINDOW_STATE_FREE);
    qmtest::PlayerEscape(m_driver);
    ASSERT_FALSE(m_club->IsDrawOn());
    EXPECT_EQ(m_club->GetStateValue(), WINDOW_STATE_DOCKED);
    m_club->Show();  // its side button's menu, under the resting pointer
    m_driver.Frame(3);
    EXPECT_EQ(m_club->GetStateValue(), WINDOW_STATE_DOCKED);
    qmtest::PlayerEscape(m_driver);
    EXPECT_TRUE(m_club->IsDrawOn());
    EXPECT_EQ(m_club->GetStateValue(), WINDOW_STATE_DOCKED);
    m_driver.MoveTo(x + 2, y);
    m_driver.Frame();
    EXPECT_EQ(m_club->GetStateValue(), WINDOW_STATE_FREE);
    EXPECT_TRUE(m_club->GetButton("CLUBBASE_CLOSE_BUTTON")->IsDrawOn());
}

// ---- The dialogs ----

TEST_F(ClubFixture, AutoRankSettings) {
    Join(1);
    Members({Entry("Me", 1), Entry("cid", 3, 2)});
    auto* rank = m_driver.Add(new CClubAutoRankWindow);
    rank->GetOkButton()->SetImage(40, 14, "");
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> clicks;  // from the dialog's corner
        uint8_t value;
    } cases[] = {
        {{}, 4},
        {{{20, 55}, {20, 117}}, 6},  // choice 0, checked
        {{{20, 80}}, 8},             // choice 1
        {{{20, 80}, {20, 117}}, 10},
        {{{20, 80}, {20, 117}, {20, 117}}, 8},  // checked twice
    };
    for (const Case& c : cases) {
        delete rank;
        rank = m_driver.Add(new CClubAutoRankWindow);
        rank->GetOkButton()->SetImage(40, 14, "");
        rank->Show();
        rank->SetActive(true, false);
        Sent();
        for (const auto& [x, y] : c.clicks) {
            m_driver.Click(0, 100 + x, 100 + y);
            m_driver.Frame();
        }
        rank->GetOkButton()->UpdateRect();
        const WindowRect r = rank->GetOkButton()->GetRect();
        m_driver.Click(0, r.left + 3, r.top + 3);
        m_driver.Frame();
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 9, Bytes{7} + Text("Me") + Bytes{c.value})}))
            << int(c.value);
        EXPECT_FALSE(rank->IsDrawOn());
    }
    // A member without flag 17 sets nothing; with it, while the master is away, it does.
    Join(3);
    Members({Entry("Me", 3), Entry("boss", 1, 0, 0, 0)});
    m_club->SetAutoRank(false, 0);
    EXPECT_TRUE(Sent().empty());
    Members({Entry("Me", 3, 0, 1u << 16), Entry("boss", 1, 0, 0, 0)});
    m_club->SetAutoRank(false, 1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 9, Bytes{7} + Text("boss") + Bytes{8})}));
}

TEST_F(ClubFixture, NicknameForTheChosenMember) {
    Join(1);
    Members({Entry("Me", 1), Entry("cid", 3, 2)});
    auto* nick = m_driver.Add(new CClubEditNickWindow);
    nick->GetOkButton()->SetImage(40, 14, "");
    m_club->Show();
    m_club->SetPage(1, CLUB_PAGE_MEMBERS);
    Sent();
    // The popup's entry 1 on the second row opens the dialog at the window.
    const int32_t x = 160, y = 100 + 74 + 31 + 10;
    m_driver.Click(1, x, y);
    m_driver.Frame();
    m_driver.Click(0, x + 20, y + 30 + 15 + 5);
    m_driver.Frame();
    ASSERT_TRUE(nick->IsDrawOn());
    EXPECT_EQ(nick->GetX(), 100);
    nick->GetEditBox()->SetText("Spark");
    nick->GetOkButton()->UpdateRect();
    const WindowRect r = nick->GetOkButton()->GetRect();
    m_driver.Click(0, r.left + 3, r.top + 3);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 7, Bytes{7} + Text("cid") + Text("Spark"))}));
    EXPECT_FALSE(nick->IsDrawOn());
    // Twenty bytes go; twenty-one do not.
    m_club->SetNickname(std::string(20, 'n').c_str());
    EXPECT_EQ(Sent().size(), 1u);
    m_club->SetNickname(std::string(21, 'n').c_str());
    EXPECT_TRUE(Sent().empty());
}

// Every action on a member or applicant names the one it was chosen for,
// whatever happens before it is answered: a member list from the server that
// re-sorts the rows, another row clicked meanwhile, a second expel question
// opened on another member, or the target gone (then nothing goes out). The
// popup's entries act on the row it opened on; the expel question and the
// nickname dialog on the member they were opened for.
TEST_F(ClubFixture, MemberActionsNameTheChosenMember) {
    enum Action { kExpel, kNick, kFlag, kPromote, kDemote, kAccept, kRefuse };
    enum Meanwhile { kResorted, kOtherRow, kGone, kSecondQuestion };
    struct Case {
        Action action;
        Meanwhile meanwhile;
        const char* target;
    } cases[] = {
        {kExpel, kResorted, "cid"}, {kExpel, kOtherRow, "cid"},
        {kExpel, kGone, "cid"},     {kExpel, kSecondQuestion, "cid"},
        {kNick, kResorted, "cid"},  {kNick, kOtherRow, "cid"},
        {kNick, kGone, "cid"},      {kFlag, kResorted, "cid"},
        {kFlag, kGone, "cid"},      {kPromote, kResorted, "cid"},
        {kPromote, kGone, "cid"},   {kDemote, kResorted, "sub"},
        {kDemote, kGone, "sub"},    {kAccept, kResorted, "eve"},
        {kAccept, kGone, "eve"},    {kRefuse, kResorted, "eve"},
        {kRefuse, kGone, "eve"},
    };
    // Through the window manager, as the server's club messages arrive.
    auto memberList = [this](const std::vector<CClubMemberRecord>& entries) {
        auto list = std::make_unique<CClubMemberListMsg>();
        list->m_count = uint16_t(entries.size());
        std::copy(entries.begin(), entries.end(), list->m_records);
        PostMessageToPort(0, m_driver.Mgr().GetPort(), 0, WM_MSG_CLUB_MEMBER_LIST, std::move(list), nullptr);
        m_driver.Frame();
    };
    auto playerClick = [this](int button, int32_t x, int32_t y) {
        qmtest::PlayerClick(m_driver, button, x, y);
    };
    auto memberRowY = [](int32_t row) { return 100 + 74 + 31 * row + 10; };
    auto applicantRowY = [](int32_t row) { return 100 + 74 + 19 * row + 9; };
    auto* nick = m_driver.Add(new CClubEditNickWindow);
    nick->GetOkButton()->SetImage(40, 14, "");
    // The target is on the second row, where the popup's last entries are
    // inside the window; "ann" and "abe" come before "sub" and "cid" of their
    // grades.
    const std::vector<CClubMemberRecord> resorted = {Entry("Me", 1),     Entry("ann", 2, 1),
                                                     Entry("sub", 2, 2), Entry("abe", 3, 1),
                                                     Entry("cid", 3, 2), Entry("dan", 3, 3)};
    const std::vector<CClubMemberRecord> gone = {Entry("Me", 1), Entry("dan", 3, 3)};
    // Applicants ("eve" on the second row) come in the order the server
    // lists them.
    const std::vector<CClubMemberRecord> applicantsResorted = {Entry("Me", 1), Entry("abe", 4),
                                                               Entry("zed", 4), Entry("eve", 4)};
    const std::vector<CClubMemberRecord> applicantsGone = {Entry("Me", 1), Entry("zed", 4)};
    auto expelBoxes = [this] {
        std::vector<CMessageBox*> boxes;
        for (CMsgObject* w : m_driver.Mgr().Children())
            if (auto* box = dynamic_cast<CMessageBox*>(w);
                box && box->IsDrawOn() && box->GetKindId() == CLUB_BOX_EXPEL)
                boxes.push_back(box);
        return boxes;
    };
    for (const Case& c : cases) {
        const char* actions[] = {"expel", "nickname", "flag", "promote", "demote", "accept", "refuse"};
        const char* meanwhiles[] = {"re-sorted", "another row", "gone", "a second question"};
        SCOPED_TRACE(std::string(actions[c.action]) + ", " + meanwhiles[c.meanwhile]);
        const bool applicant = c.action == kAccept || c.action == kRefuse;
        auto rowY = [&](int32_t row) { return applicant ? applicantRowY(row) : memberRowY(row); };
        Join(1);
        m_club->Show();
        m_club->SetPage(1, applicant ? CLUB_PAGE_APPLICANTS : CLUB_PAGE_MEMBERS);
        nick->Hide();
        Sent();
        const int32_t x = 160, y = rowY(1);
        if (applicant)
            memberList({Entry("Me", 1), Entry("zed", 4), Entry("eve", 4)});
        else if (std::strcmp(c.target, "sub") == 0)
            memberList({Entry("Me", 1), Entry("sub", 2, 1), Entry("dan", 3, 3)});
        else
            memberList({Entry("Me", 1), Entry("cid", 3, 2), Entry("dan", 3, 3)});
        playerClick(1, x, y);
        ASSERT_TRUE(m_club->IsPopupOpen());
        auto entryAt = [&](int32_t rowTop, int32_t e) { playerClick(0, x + 20, rowTop + 30 + 15 * e + 5); };
        auto entry = [&](int32_t e) { entryAt(y, e); };
        auto meanwhile = [&] {
            if (c.meanwhile == kResorted) memberList(applicant ? applicantsResorted : resorted);
            if (c.meanwhile == kGone) memberList(applicant ? applicantsGone : gone);
            if (c.meanwhile == kOtherRow) playerClick(0, x, rowY(2));
            if (c.meanwhile == kSecondQuestion) {
                // The expel question on "dan", the third row, while the first shows.
                playerClick(1, x, rowY(2));
                entryAt(rowY(2), 5);
            }
        };
        Bytes expected;
        switch (c.action) {
            case kExpel: {
                entry(5);
                meanwhile();
                // The question holds the window: no second one opens under it.
                const std::vector<CMessageBox*> boxes = expelBoxes();
                ASSERT_EQ(boxes.size(), 1u);
                qmtest::PlayerClickButton(m_driver, boxes[0]->GetOkButton());
                m_driver.Frame();
                expected = Request(61, 6, Bytes{7} + Text("Oak") + Text(c.target));
                break;
            }
            case kAccept:
            case kRefuse:
                meanwhile();
                entry(c.action == kAccept ? 1 : 2);
                expected = c.action == kAccept ? Request(61, 8, Bytes{7} + Text(c.target) + Bytes{3})
                                               : Request(61, 6, Bytes{7} + Text("Oak") + Text(c.target));
                break;
            case kNick: {
                entry(1);
                ASSERT_TRUE(nick->IsDrawOn());
                // Moved aside, as a player would, to reach the rows.
                nick->SetPosition(450, 420);
                meanwhile();
                nick->GetEditBox()->SetText("Spark");
                qmtest::PlayerClickButton(m_driver, nick->GetOkButton());
                expected = Request(61, 7, Bytes{7} + Text(c.target) + Text("Spark"));
                break;
            }
            case kFlag:
                meanwhile();
                entry(2);
                expected = Request(61, 9, Bytes{7} + Text(c.target) + Bytes{1});
                break;
            case kPromote:
            case kDemote:
                meanwhile();
                entry(c.action == kPromote ? 6 : 7);
                expected =
                    Request(61, 8, Bytes{7} + Text(c.target) + Bytes{uint8_t(c.action == kPromote ? 2 : 3)});
                break;
        }
        if (c.meanwhile == kGone)
            EXPECT_TRUE(Sent().empty());
        else
            EXPECT_EQ(Sent(), std::vector<Bytes>{expected});
        m_club->OnClubRemoved("Oak");
        m_driver.Mgr().CloseMessageBoxes();
    }
}

}  // namespace

TEST_F(ClubFixture, TheEmblemSquareByBitAndMoney) {
    // The master clicks the emblem square of the general page (336-359,
    // 86-109 in the window): without the club's emblem bit a notice; with an
    // emblem already chosen, a new one costs 1,000,000 and the picker opens
    // only with that much money.
    struct Case {
        const char* what;
        uint32_t permissions, emblem, money;
        const char* notice;  // null: no notice
        bool picker;
    } cases[] = {
        {"no emblem yet, no money", ~0u, 0, 0, nullptr, true},  // first: an emblem is never taken away
        {"no emblem bit", ~0u & ~0x1000u, 26, 5000000, "14/432", false},
        {"an emblem, too little money", ~0u, 26, 999999, "14/428", false},
        {"an emblem, enough money", ~0u, 26, 1000000, "14/429", true},
    };
    for (const Case& c : cases) {
        Join(1, c.permissions, 0, c.emblem);
        Members({Entry("Me", 1)});
        g_pCharMgr->GetPlayer()->GetData()->m_values[VALUE_MONEY] = c.money;
        m_club->Show();
        m_club->SetActive(true, false);
        m_driver.Click(0, 100 + 347, 100 + 97);
        m_driver.Frame();
        auto* box = dynamic_cast<CMessageBox*>(m_driver.Mgr().FindWindowByName("MESSAGE_BOX"));
        if (c.notice) {
            ASSERT_NE(box, nullptr) << c.what;
            EXPECT_EQ(std::string(box->Text().Row(0).front().text).substr(0, 6), c.notice) << c.what;
        } else {
            EXPECT_EQ(box, nullptr) << c.what;
        }
        CBaseWindow* marks = m_driver.Mgr().FindWindowByName(CLUB_MARK_WINDOW_NAME);
        EXPECT_EQ(marks && marks->IsDrawOn(), c.picker) << c.what;
        // Tidy up for the next case.
        if (box) m_driver.Mgr().RemoveWindow(box);
        if (marks) marks->Hide();
    }
}

// The emblem picker opens in the middle of the screen, and the leave question
// in the middle of its width, 100 above half its height, whatever the screen.
TEST_F(ClubFixture, ThePickerAndTheLeaveQuestionCentreOnTheScreen) {
    struct Case {
        int32_t width, height;
    } cases[] = {{800, 600}, {1024, 768}};
    const int32_t oldWidth = g_config.m_screenWidth, oldHeight = g_config.m_screenHeight;
    CDisplaySettings& screen = GetDisplaySettings();
    const CDisplaySettings before = screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        g_config.m_screenWidth = screen.screenWidth = c.width;
        g_config.m_screenHeight = screen.screenHeight = c.height;
        // The master clicks the emblem square of a club without an emblem.
        Join(1, ~0u, 0, 0);
        Members({Entry("Me", 1), Entry("cid", 3)});
        m_club->Show();
        m_club->SetActive(true, false);
        qmtest::PlayerClick(m_driver, 0, 100 + 347, 100 + 97);
        CBaseWindow* marks = m_driver.Mgr().FindWindowByName(CLUB_MARK_WINDOW_NAME);
        ASSERT_NE(marks, nullptr);
        ASSERT_TRUE(marks->IsDrawOn());
        EXPECT_EQ(marks->GetX() + marks->ImageWidth() / 2, c.width / 2);
        EXPECT_EQ(marks->GetY() + marks->ImageHeight() / 2, c.height / 2);
        marks->Hide();
        m_club->OnClubRemoved("Oak");
        // A member's leave button asks first.
        Join(3);
        Members({Entry("Me", 3), Entry("boss", 1)});
        m_club->Show();
        ClickControl("CLUBBASE_SECESSION_BTN");
        auto* box =
            dynamic_cast<CMessageBox*>(m_driver.Mgr().FindWindowByName("MESSAGE_BOX", CLUB_BOX_LEAVE));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetX() + box->BackgroundWidth() / 2, c.width / 2);
        EXPECT_EQ(box->GetY(), c.height / 2 - 100);
        m_driver.Mgr().CloseMessageBoxes();
        m_driver.Frame();
        m_club->OnClubRemoved("Oak");
    }
    g_config.m_screenWidth = oldWidth;
    g_config.m_screenHeight = oldHeight;
    screen = before;
}

// Each list and text page scrolls by the wheel to what lies past its rows,
// and a popup acts on the name it was opened on, however the list scrolls
// under it.
TEST_F(ClubFixture, PagesScrollToWhatLiesPastTheirRows) {
    auto memberRowY = [](int32_t row) { return 100 + 74 + 31 * row + 10; };
    auto applicantRowY = [](int32_t row) { return 100 + 74 + 19 * row + 9; };
    auto scrollBar = [this]() -> CBaseWindow* {
        for (CBaseWindow* child : *m_club->Children())
            if (auto* bar = dynamic_cast<CScrollBar*>(child)) return bar;
        return nullptr;
    };
    auto expelBox = [this]() -> CMessageBox* {
        for (CMsgObject* w : m_driver.Mgr().Children())
            if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) return box;
        return nullptr;
    };
    auto wheel = [this](int32_t x, int32_t y, int notches) {
        m_driver.MoveTo(x, y);
        m_driver.Frame();
        for (int i = 0; i < std::abs(notches); ++i) {
            m_driver.Wheel(x, y, notches < 0 ? -1 : 1);
            m_driver.Frame();
        }
    };
    const int32_t x = 160;
    // A club of seven: the sixth member is expelled after a scroll.
    {
        SCOPED_TRACE("members");
        Join(1);
        std::vector<CClubMemberRecord> seven = {Entry("Me", 1)};
        for (int i = 1; i <= 6; ++i)
            seven.push_back(Entry(("m" + std::to_string(i)).c_str(), 3, uint16_t(i)));
        Members(seven);
        m_club->Show();
        ClickControl("CLUBBASE_MEMBERTAB_BTN");
        ASSERT_NE(scrollBar(), nullptr);
        EXPECT_TRUE(scrollBar()->IsDrawOn());
        Sent();
        wheel(x, memberRowY(2), -2);
        EXPECT_EQ(m_club->GetScrollTop(), 2);
        // "m5" is the sixth member, on the fourth row now.
        qmtest::PlayerClick(m_driver, 1, x, memberRowY(3) - 9);
        ASSERT_TRUE(m_club->IsPopupOpen());
        // Entry 5 asks first; its OK expels the member.
        qmtest::PlayerClick(m_driver, 0, x + 20, memberRowY(3) - 9 + 30 + 15 * 5 + 5);
        CMessageBox* box = expelBox();
        ASSERT_NE(box, nullptr);
        qmtest::PlayerClickButton(m_driver, box->GetOkButton());
        m_driver.Frame();
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 6, Bytes{7} + Text("Oak") + Text("m5"))}));
        m_club->OnClubRemoved("Oak");
        m_driver.Mgr().CloseMessageBoxes();
    }
    // Ten applicants: the tenth is reached; a popup opened on "ap1" accepts
    // "ap1" after a notch of the wheel moved the list under it.
    struct Case {
        const char* what;
        int notchesBefore;
        int32_t row;
        int notchesUnder;
        const char* accepted;
    } cases[] = {
        {"the tenth applicant", -2, 7, 0, "ap9"},
        {"a notch under the popup", 0, 1, -1, "ap1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Join(1);
        std::vector<CClubMemberRecord> list = {Entry("Me", 1)};
        for (int i = 0; i < 10; ++i) list.push_back(Entry(("ap" + std::to_string(i)).c_str(), 4));
        Members(list);
        m_club->Show();
        ClickControl("CLUBBASE_MEMBERTAB_BTN");
        ClickControl("CLUBBASE_JOIN_SUBTAB_BTN");
        ASSERT_EQ(m_club->GetSubTab(), CLUB_PAGE_APPLICANTS);
        EXPECT_TRUE(scrollBar()->IsDrawOn());
        Sent();
        wheel(x, applicantRowY(1), c.notchesBefore);
        const int32_t y = applicantRowY(c.row);
        qmtest::PlayerClick(m_driver, 1, x, y);
        ASSERT_TRUE(m_club->IsPopupOpen());
        wheel(x + 20, y + 30 + 15 + 5, c.notchesUnder);
        qmtest::PlayerClick(m_driver, 0, x + 20, y + 30 + 15 + 5);
        EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(61, 8, Bytes{7} + Text(c.accepted) + Bytes{3})}));
        m_club->OnClubRemoved("Oak");
    }
    // The notice board's lines past its ten rows.
    {
        SCOPED_TRACE("notices");
        Join(3, 0);
        Members({Entry("boss", 1), Entry("Me", 3, 1)});
        std::vector<CDatedLine> lines(6);
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i].m_date = 86400 * 1000;
            std::snprintf(lines[i].m_text, sizeof lines[i].m_text, "notice %zu", i);
        }
        m_club->FormatNotice(1, lines);
        m_club->Show();
        ClickControl("CLUBBASE_ETCTAB_BTN");
        ASSERT_EQ(m_club->GetSubTab(), CLUB_PAGE_NOTICE);
        EXPECT_TRUE(scrollBar()->IsDrawOn());
        wheel(x, 100 + 120, -3);
        EXPECT_EQ(m_club->GetScrollTop(), 3);
    }
    // The club's two further texts, shown on the secession and dissolution
    // pages: fifteen lines, sent before the page is opened or while it shows.
    struct TextCase {
        const char* what;
        uint8_t kind;
        const char* subTab;
        bool whileShown;
    } texts[] = {
        {"secession page", 2, "CLUBBASE_SECESSION_SUBTAB_BTN", false},
        {"dissolution page", 3, "CLUBBASE_DISSOLUTION_SUBTAB_BTN", true},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.what);
        Join(1);
        Members({Entry("Me", 1)});
        std::string text;
        for (int i = 0; i < 15; ++i) text += "line " + std::to_string(i) + "\n";
        if (!c.whileShown) m_club->SetClubText(c.kind, text.c_str());
        m_club->Show();
        ClickControl("CLUBBASE_ETCTAB_BTN");
        ClickControl(c.subTab);
        if (c.whileShown) m_club->SetClubText(c.kind, text.c_str());
        EXPECT_TRUE(scrollBar()->IsDrawOn());
        EXPECT_GE(m_club->GetScrollMaximum(), 5);
        wheel(x, 100 + 120, -4);
        EXPECT_EQ(m_club->GetScrollTop(), 4);
        m_club->OnClubRemoved("Oak");
    }
}
