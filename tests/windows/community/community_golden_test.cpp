// The messenger and the one-to-one chat as they look on the demo data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "data/char_resource_mgr.h"
#include "net/handlers/scene_records.h"
#include "tests/support/scoped_screen.h"
#include "tests/support/window_driver.h"
#include "tests/windows/community/community_art_fixture.h"
#include "windows/community/char_sign_window.h"
#include "windows/community/chat_log_list.h"
#include "windows/community/chat_macro_window.h"
#include "windows/community/emoticon_window.h"
#include "windows/community/messenger_edit_window.h"
#include "windows/community/messenger_window.h"
#include "windows/community/name_memo_window.h"
#include "windows/community/one_to_one_chat_window.h"
#include "windows/community/one_to_one_option_window.h"
#include "windows/community/sign_extend_window.h"
#include "world/chars/char.h"

namespace {

// Draws the community windows on the demo data and compares the frame with stored pictures, with
// direct checks of positions, rows and pixels where a picture says too little. The helpers build
// windows through m_driver, which lives from SetUp to TearDown, and link boxes, windows and chat
// list before returning them. A picture test then sets the window's state, calls Clear, draws the
// windows it wants from back to front and calls Golden. Golden reads whatever the shared frame
// holds at that moment, so a forgotten Clear leaves the previous picture underneath.
class CommunityGoldenTest : public communityart::CommunityArtTest {
protected:
    void SetUp() override {
        CommunityArtTest::SetUp();
        m_driver = std::make_unique<qmtest::WindowDriver>();
        // The options are global, so the byte set here would reach later tests if TearDown did not
        // assign a fresh COptions.
        g_options.SetByte(14, 1);
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the windows go first, then the driver that
        // holds them, and the base's display last.
        m_driver->Mgr().DeleteAllChildren();
        m_driver.reset();
        g_options = COptions{};
        CommunityArtTest::TearDown();
    }

    ::testing::AssertionResult Golden(const std::string& name) {
        // Neither clears nor draws; the caller must have done both. The name "messenger" gives the
        // path tests/windows/golden/community_messenger.png.
        return qmtest::MatchesGolden(Picture(), "tests/windows/golden/community_" + name + ".png");
    }

    // Builds a messenger filled through the same record types the network handlers use, groups
    // before buddies. It comes back shown but not drawn, and it stays among the driver's windows
    // until TearDown deletes them.
    CQMMessengerWindow* Messenger() {
        auto* messenger = m_driver->Add(new CQMMessengerWindow);
        CSceneTextListMsg groups;
        groups.m_count = 2;
        groups.m_bytes[0] = 0;
        std::strcpy(groups.m_texts[0], "Buddies");
        groups.m_bytes[1] = 1;
        std::strcpy(groups.m_texts[1], "Friends");
        messenger->SetGroupList(groups);
        CSceneListMsg buddies;
        buddies.m_count = 3;
        const char* names[] = {"Mira", "Tester", "Quill"};
        for (int i = 0; i < 3; ++i) {
            std::strcpy(buddies.m_names[i], names[i]);
            std::strcpy(buddies.m_seconds[i], names[i]);
            buddies.m_values[i] = 2000000 + uint32_t(i);
            // The loop gives types 1, 0, 1 and m_bytes1 values 1, 0, 0, so no two of the three
            // buddies have the same pair of states.
            buddies.m_types[i] = i == 1 ? 0 : 1;
            buddies.m_bytes1[i] = i == 0 ? 1 : 0;
        }
        messenger->SetBuddyList(buddies);
        messenger->Show();
        return messenger;
    }

    // A chat window with its two boxes, tied to the chat list.
    C1V1ChatWin* Chat(CChatLogList& list, C1V1ChatEditBox** nameBox, C1V1ChatEditBox** talkBox) {
        // The boxes are windows of their own, linked to the chat but not drawn by it here: a test
        // that wants them in its picture draws them after the chat. Either out pointer may be null
        // when the caller has no use for that box.
        auto* chat = m_driver->Add(new C1V1ChatWin);
        auto* name = m_driver->Add(new C1V1ChatEditBox(0));
        auto* talk = m_driver->Add(new C1V1ChatEditBox(1));
        name->LinkWindow(chat);
        talk->LinkWindow(chat);
        list.LinkWindow(chat);
        if (nameBox) *nameBox = name;
        if (talkBox) *talkBox = talk;
        return chat;
    }

    // The options window with its name box, tied to the chat list and opened.
    C1V1OptionWin* Options(CChatLogList& list, C1V1ChatEditBox** nameBox) {
        // Box number 2 belongs to this window, as 0 and 1 belong to the chat. Both links are made
        // before Open, so the window opens with its box and its list already in place.
        auto* options = m_driver->Add(new C1V1OptionWin);
        auto* box = m_driver->Add(new C1V1ChatEditBox(2));
        box->LinkWindow(options);
        list.LinkWindow(options);
        options->Open();
        if (nameBox) *nameBox = box;
        return options;
    }

    // Held by pointer so that it can be made after the base's SetUp and destroyed before the
    // base's TearDown; a plain member would outlive the display.
    std::unique_ptr<qmtest::WindowDriver> m_driver;
};

TEST_F(CommunityGoldenTest, TheMessengerWithItsGroupsAndItsMenu) {
    CQMMessengerWindow* messenger = Messenger();
    Clear();
    ASSERT_TRUE(messenger->Draw());
    EXPECT_TRUE(Golden("messenger"));
    // The buddy menu of Mira (row 1), opened beside the list.
    messenger->OpenMenu(1, 200, 260);
    Clear();
    messenger->Draw();
    EXPECT_TRUE(Golden("messenger_menu"));
}

TEST_F(CommunityGoldenTest, TheEditDialogAsksForANameAndForAGroup) {
    CQMMessengerWindow* messenger = Messenger();
    auto* edit = m_driver->Add(new CQMMEditWin);
    auto* box = m_driver->Add(new CQMMEditBox);
    edit->SetMode(1, 0);
    box->SetText("Guild");
    box->SetActive(false, false);
    Clear();
    edit->Draw();
    // The box is drawn after the dialog so that its text lies on top. The second picture leaves
    // the box out and shows the dialog with its choice list alone.
    box->Draw();
    EXPECT_TRUE(Golden("edit_name"));
    // The buddy row is selected before the dialog changes to mode 5, so the group question is
    // asked with a buddy already picked.
    messenger->SelectRow(1);
    edit->SetMode(5, 0);
    edit->ToggleChoiceList();
    Clear();
    edit->Draw();
    EXPECT_TRUE(Golden("edit_choice"));
}

TEST_F(CommunityGoldenTest, AChatOpenAndAsABar) {
    CChatLogList list;
    C1V1ChatEditBox *name = nullptr, *talk = nullptr;
    C1V1ChatWin* chat = Chat(list, &name, &talk);
    chat->Open(0, 2, "Mira");
    chat->OnChatReply("Mira", 3, "Hello there! This line is long enough to wrap onto a second line.");
    chat->OnChatReply("Mira", 0, "");
    talk->SetActive(false, false);
    Clear();
    chat->Draw();
    name->Draw();
    talk->Draw();
    EXPECT_TRUE(Golden("chat_open"));
    chat->Hide();
    // The second argument picks the form: 2 opened the whole chat above, 1 brings it in as a bar
    // that slides into place over several updates.
    chat->Open(0, 1, "Mira");
    // The cap of 30 updates makes a bar that never arrives fail at the assertion below instead of
    // looping forever.
    for (int i = 0; i < 30 && chat->GetDisplayState() != CHAT_BAR; ++i) chat->Update();
    ASSERT_EQ(chat->GetDisplayState(), CHAT_BAR);
    EXPECT_EQ(chat->GetY(), 0);
    Clear();
    chat->Draw();
    EXPECT_TRUE(Golden("chat_bar"));
}

// However a chat comes to open, from a bar that slid in, from a bar clicked
// while it still slides, or anew after it was a bar, it stands where a chat
// the player opens stands: its frame whole on the screen, 18 pixels from the
// right edge, at each screen width.
TEST_F(CommunityGoldenTest, AChatFromABarOpensWhereTheChatOpens) {
    CChatLogList list;
    C1V1ChatWin* chat = Chat(list, nullptr, nullptr);
    // Frames as the program draws them: each updates, then draws.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            chat->Update();
            chat->Draw();
        }
    };
    // Thirty frames let the bar finish its slide, while three leave it on the way when Undock
    // comes. The thirty frames after Undock give the window time to settle before it is measured.
    auto barThenOpen = [&](bool waitForTheBar) {
        chat->Open(0, 1, "Mira");
        frames(waitForTheBar ? 30 : 3);
        chat->Undock();
        frames(30);
    };
    // The parameter is ignored; it is there so that both lambdas fit the same std::function in the
    // table of cases.
    auto reopened = [&](bool) {
        chat->Open(0, 1, "Mira");
        frames(30);
        chat->Hide();
        chat->Open(0, 2, "Mira");
    };
    struct Case {
        const char* how;
        std::function<void(bool)> open;
        bool arg;
    } cases[] = {{"from the bar", barThenOpen, true},
                 {"from the bar still sliding in", barThenOpen, false},
                 {"anew after a bar", reopened, false}};
    qmtest::ScopedScreen screen;
    for (int32_t width : {800, 1024}) {
        screen.Set(width, width == 800 ? 600 : 768);
        chat->Open(0, 2, "Mira");
        chat->Draw();
        // The place of a chat opened directly is the reference for all three cases at this width.
        // With a frame 250 pixels wide, for example, an 800 pixel screen gives 800 - 250 - 18 =
        // 532.
        const int32_t openX = chat->GetX(), frame = chat->ImageWidth();
        EXPECT_EQ(openX, width - frame - 18) << width;
        // If the bar were as wide as the frame, a position worked out from the bar's width would
        // equal the right one, and the cases below could not tell them apart.
        EXPECT_GT(frame, CHAT_BAR_WIDTH);
        chat->Hide();
        for (const Case& c : cases) {
            c.open(c.arg);
            // The position is read after a draw, as it was for the reference.
            chat->Draw();
            EXPECT_EQ(chat->GetDisplayState(), CHAT_OPEN) << c.how << " " << width;
            EXPECT_EQ(chat->GetX(), openX) << c.how << " " << width;
            EXPECT_EQ(chat->GetY(), 21) << c.how << " " << width;
            // Each case has to start from a closed chat, or it would inherit the state the one
            // before it left.
            chat->Hide();
        }
    }
}

TEST_F(CommunityGoldenTest, BothTabsOfTheOptions) {
    CChatLogList list;
    C1V1ChatEditBox* box = nullptr;
    C1V1OptionWin* options = Options(list, &box);
    CNameListMsg refusals;
    refusals.m_count = 2;
    std::strcpy(refusals.m_names[0], "Pest");
    // Only the first entry gets a second name, so the picture shows a pair beside a name alone.
    std::strcpy(refusals.m_seconds[0], "PestChar");
    std::strcpy(refusals.m_names[1], "Gone");
    options->SetList(refusals);
    options->SelectRow(0);
    options->Update();
    box->SetActive(false, false);
    Clear();
    options->Draw();
    box->Draw();
    EXPECT_TRUE(Golden("options_refusals"));
    // The name goes to the chat list, not to the window: the second tab gets it through the link
    // made in Options.
    list.AddLoggedName("Mira");
    options->SelectMode(1);
    options->Update();
    Clear();
    options->Draw();
    box->Draw();
    EXPECT_TRUE(Golden("options_logged"));
    list.ClearLoggedNames();
}

// The bar under the name picked lies on that name's row, the fifth as well as
// the first: a press on the fifth name lights the whole of its row and no
// part of the fourth's.
TEST_F(CommunityGoldenTest, TheOptionsBarLiesOnTheRowPicked) {
    CChatLogList list;
    C1V1OptionWin* options = Options(list, nullptr);
    CNameListMsg refusals;
    refusals.m_count = 5;
    for (int i = 0; i < 5; ++i) {
        std::snprintf(refusals.m_names[i], sizeof refusals.m_names[i], "Pest%d", i);
        std::snprintf(refusals.m_seconds[i], sizeof refusals.m_seconds[i], "Char%d", i);
    }
    options->SetList(refusals);
    const int32_t x = options->GetX(), y = options->GetY();
    // A row takes presses from 120 to 130 below the window's top, 17 apart.
    const auto rowTop = [&](int row) { return y + 120 + 17 * row; };
    // For row 4 the press lands at y + 120 + 68 + 5 = y + 193, in the middle of the row's range of
    // y + 188 to y + 198.
    m_driver->Click(0, x + 60, rowTop(4) + 5);
    m_driver->Frame();
    ASSERT_EQ(options->GetSelectedRow(), 4);
    Clear();
    options->Draw();
    const qmtest::RgbImage picture = Picture();
    // The bar's left edge, left of the names' text.
    const auto at = [&](int py) {
        const size_t i = (size_t(py) * size_t(picture.width) + size_t(x + 17)) * 3;
        return std::vector<uint8_t>(picture.rgb.begin() + long(i), picture.rgb.begin() + long(i) + 3);
    };
    // Row 2 serves as the sample of an unlit row, being neither the picked row nor its neighbour.
    // The comparison is exact, so it relies on the background having one colour down this column.
    const std::vector<uint8_t> unlit = at(rowTop(2) + 5);
    for (int py = rowTop(4); py <= rowTop(4) + 10; ++py)
        EXPECT_NE(at(py), unlit) << "the fifth row at " << py;
    // This covers y + 171 to y + 181. The six lines between the two rows, y + 182 to y + 187, are
    // not judged.
    for (int py = rowTop(3); py <= rowTop(3) + 10; ++py)
        EXPECT_EQ(at(py), unlit) << "the fourth row at " << py;
}

TEST_F(CommunityGoldenTest, TheNameMemoWithNamesAnAddressAndASelection) {
    auto* memo = m_driver->Add(new CNameMemoWin);
    memo->AddName("Slime", 2);
    memo->AddName("Keeper", 1);
    memo->AddName("Mira", 0);
    // The address stands inside a sentence, so the scan has to find where it begins.
    memo->ScanUrls("the map: http://www.quill.example/maps/the-sample-field.html");
    memo->Show();
    memo->ClickRow(1);
    Clear();
    memo->Draw();
    EXPECT_TRUE(Golden("name_memo"));
}

TEST_F(CommunityGoldenTest, TheEmoticonsWithTwoSlotsAndTheChatMacros) {
    auto* macros = m_driver->Add(new CChatMacroWindow);
    CChatMacroEditBox* boxes[CHAT_MACROS];
    for (int i = 0; i < CHAT_MACROS; ++i) {
        boxes[i] = m_driver->Add(new CChatMacroEditBox(i));
        boxes[i]->LinkWindow(macros);
    }
    macros->Hide();
    auto* emoticons = m_driver->Add(new CEmoticonWindow);
    emoticons->LinkWindow(macros);
    emoticons->SetPosition(100, 100);
    emoticons->Show();
    emoticons->SetActive(true, false);
    m_driver->Frame();
    // Cells 13 and 2 of the first group onto slots 0 and 4, through the mouse.
    for (const auto& [cell, slot] : {std::pair{13, 0}, std::pair{2, 4}}) {
        // Cells lie 31 pixels apart, eight to a row, and the 12 aims inside the cell. Cell 13 is
        // column 5 of row 1, pressed at (352, 178) and released on slot 0 at (134, 283). The
        // offsets count from the window's position of (100, 100), so moving it means changing
        // them.
        m_driver->Press(0, 100 + 85 + 31 * (cell % 8) + 12, 100 + 35 + 31 * (cell / 8) + 12);
        // A frame runs after the press and another after the release, so the window handles them
        // as two separate steps of a drag.
        m_driver->Frame();
        m_driver->Release(0, 100 + 22 + 31 * slot + 12, 100 + 171 + 12);
        m_driver->Frame();
    }
    // A drag that missed stops the test here, with a clearer message than a picture that differs.
    ASSERT_FALSE(emoticons->Slots()[4].Empty());
    // The pointer is taken off slot 4, where the last drag ended, before the picture is drawn.
    m_driver->MoveTo(700, 500);
    m_driver->Frame();
    Clear();
    emoticons->Draw();
    EXPECT_TRUE(Golden("emoticons"));

    macros->SetMacro(0, "Hello, everyone!");
    macros->SetMacro(1, "/dance");
    // A percent sign in a macro must show as typed and not be taken for a format.
    macros->SetMacro(9, "%d stays as it is");
    macros->Open();
    boxes[1]->SetActive(true, false);
    Clear();
    macros->Draw();
    EXPECT_TRUE(Golden("chat_macros"));
}

// A sign keeps its texts, its board's size and its text's layout from one
// frame to the next: each change given to a sign drawn before shows as on a
// sign made with it afresh, and differs from what was drawn before it.
TEST_F(CommunityGoldenTest, ASignDrawnAgainAfterAChangeLooksAsOneMadeWithIt) {
    struct Sign {
        const char* text;
        bool expanded;
        int32_t kind;
    };
    struct Case {
        const char* change;
        Sign before, after;
    };
    const char* kLong = "Potions, bread and rope: ask inside!";
    // Each case changes something a kept layout could overlook. "field" and "fjeld" differ in one
    // letter at equal length, so comparing lengths is not enough; the two long texts share their
    // first 29 bytes, so comparing only a beginning of twenty is not enough either. The others
    // change the folding, the length or the board's kind, in both directions for the folding and
    // the dark and light boards.
    const Case cases[] = {
        {"another text of the same length",
         {"Keeper of the field", false, 0},
         {"Keeper of the fjeld", false, 0}},
        {"a shorter text", {"Keeper of the field", false, 0}, {"Keeper", false, 0}},
        {"the long text expanded", {kLong, false, 0}, {kLong, true, 0}},
        {"the long text folded", {kLong, true, 0}, {kLong, false, 0}},
        {"another long text past its first twenty bytes",
         {kLong, true, 0},
         {"Potions, bread and rope: ask the keeper!", true, 0}},
        {"a dark board with white text",
         {"Keeper of the field", false, 0},
         {"Keeper of the field", false, 9}},
        {"a light board again", {kLong, true, 10}, {kLong, true, 3}},
        {"another text on a dark board", {"Keeper", false, 9}, {"Keeper of the field", false, 9}},
    };
    // The used sign and the fresh one get the same calls in the same order, so a difference
    // between their pictures can only come from what the used one kept.
    auto give = [](CCharSignWindow* sign, const Sign& s) {
        sign->SetSign(0, s.text, s.expanded);
        sign->SetSignKind(s.kind);
        sign->SetPosition(300, 300);
    };
    // The screen's rows about the sign, as they are.
    auto drawn = [&](CCharSignWindow* sign) {
        Clear();
        sign->Draw();
        const plat::raster::Surface& screen = Frame()->Surface()->Pixels();
        std::vector<uint16_t> rows;
        // Copies 250 rows of 800 pixels as raw 16-bit values. A copy is needed because the next
        // call draws over the same surface.
        for (int32_t y = 150; y < 400; ++y) rows.insert(rows.end(), screen.Row(y), screen.Row(y) + 800);
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        auto* sign = m_driver->Add(new CCharSignWindow);
        give(sign, c.before);
        // Drawn twice, as frame after frame: the second draw takes what the first kept.
        drawn(sign);
        const std::vector<uint16_t> before = drawn(sign);
        give(sign, c.after);
        const std::vector<uint16_t> after = drawn(sign);
        // An unchanged sign must also draw the same from what it has just stored, not only right
        // after the change.
        EXPECT_EQ(drawn(sign), after) << "drawn again unchanged";
        m_driver->Mgr().RemoveWindow(sign);
        auto* fresh = m_driver->Add(new CCharSignWindow);
        give(fresh, c.after);
        EXPECT_EQ(after, drawn(fresh));
        // Without this, a case whose change is invisible, or a sign that draws nothing at all,
        // would pass the comparison with the fresh one.
        EXPECT_NE(after, before) << "the change shows";
        m_driver->Mgr().RemoveWindow(fresh);
    }
}

TEST_F(CommunityGoldenTest, TheKeepersSignALongSignAndThePopup) {
    auto* keeper = m_driver->Add(new CCharSignWindow);
    keeper->SetSign(0, "Keeper of the field", false);
    keeper->SetSignKind(8);
    keeper->SetPosition(200, 200);
    auto* shop = m_driver->Add(new CCharSignWindow);
    shop->SetSign(0, "Potions, bread and rope: ask inside!", true);
    shop->SetSignKind(9);
    shop->SetPosition(400, 320);
    Clear();
    keeper->Draw();
    shop->Draw();
    EXPECT_TRUE(Golden("signs"));

    // Mira plays the demo's mystic: the popup shows its portrait beside her name.
    WriteTable(CCharResourceMgr::PLAYER_FILE, demoart::DemoTable("0011.Z5D.txt"));
    CCharResourceMgr resources;
    // The global points at a local object. Restore is declared after it and is therefore destroyed
    // first, so the pointer is cleared while the manager still exists, even when an assertion
    // leaves the test early.
    g_pCharResourceMgr = &resources;
    struct Restore {
        ~Restore() { g_pCharResourceMgr = nullptr; }
    } restore;
    CPlayerChar mira;
    std::strcpy(mira.m_info, "Mira");
    mira.SetResourceId(CHAR_PLAYER_BASE + 1);
    auto* popup = m_driver->Add(new CStoreInterfaceWindowEXT);
    popup->ShowSign(&mira, "Selling potions", "Selling potions, cheap and fresh");
    popup->SetPosition(300, 200);
    // The rows begin 59 pixels below the popup's top and are 20 apart, so y = 284 is 5 pixels into
    // row 1. The row under the pointer is read only after the next frame has handled the move.
    m_driver->MoveTo(320, 200 + 59 + 20 + 5);  // over the second row
    m_driver->Frame();
    ASSERT_EQ(popup->GetHoverRow(), 1);
    Clear();
    popup->Draw();
    EXPECT_TRUE(Golden("sign_popup"));
    // The popup stays with the driver until TearDown, longer than mira, whose address it was
    // given, so it is hidden while she still exists.
    popup->Hide();
}

}  // namespace
