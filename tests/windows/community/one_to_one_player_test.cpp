// The one-to-one chat and the messenger with the player's own character and
// the session's requests: who may be talked to, the answer a sixth partner
// gets, the options window's names, the messenger's drags and group
// deletion, and the edit dialog's limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/config.h"
#include "graphics/display_settings.h"
#include "net/handlers/scene_records.h"
#include "tests/support/box_typing.h"
#include "tests/support/player_clicks.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/community/club_fixture.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "windows/community/chat_log_list.h"
#include "windows/community/messenger_edit_window.h"
#include "windows/community/messenger_window.h"
#include "windows/community/one_to_one_chat_window.h"
#include "windows/community/one_to_one_option_window.h"

namespace {

using clubtest::Bytes;
using clubtest::Request;
using clubtest::Text;
using clubtest::operator+;

// The texts of the message boxes shown.
std::vector<std::string> ShownBoxTexts(qmtest::WindowDriver& driver) {
    std::vector<std::string> texts;
    for (CMsgObject* w : driver.Mgr().Children())
        if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn()) {
            std::string text;
            for (const auto& run : box->Text().Row(0)) text += run.text;
            texts.push_back(text);
        }
    return texts;
}

// A chat window whose picture (the test has no art) covers 280 x 145 pixels.
class SizedChatWin : public C1V1ChatWin {
public:
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 280, m_y + 145};
        return true;
    }
};

// The options window as its picture (absent in the test) makes it: 250 x 220.
class SizedOptionWin : public C1V1OptionWin {
public:
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 250, m_y + 220};
        return true;
    }
};

class OneToOnePlayerTest : public clubtest::ClubFixture {
protected:
    void SetUp() override {
        ClubFixture::SetUp();
        for (int i = 0; i < ONE_TO_ONE_WINDOWS; ++i) {
            m_wins[i] = m_driver.Add(new SizedChatWin);
            for (int kind : {0, 1}) m_driver.Add(new C1V1ChatEditBox(kind))->LinkWindow(m_wins[i]);
            m_wins[i]->Hide();
        }
        m_options = m_driver.Add(new SizedOptionWin);
        m_optionBox = m_driver.Add(new C1V1ChatEditBox(2));
        m_optionBox->LinkWindow(m_options);
        m_list = std::make_unique<CChatLogList>();
        for (C1V1ChatWin* w : m_wins) m_list->LinkWindow(w);
        m_list->LinkWindow(m_options);
        Sent();
    }
    void TearDown() override {
        m_list.reset();
        ClubFixture::TearDown();
    }

    std::vector<std::string> BoxTexts() { return ShownBoxTexts(m_driver); }
    int32_t Shown() const {
        int32_t shown = 0;
        for (C1V1ChatWin* w : m_wins) shown += w->IsOpen();
        return shown;
    }
    void AddName(const std::string& name) {
        m_optionBox->SetText(name.c_str());
        m_options->AddName();
    }

    qmtest::TempDir m_dir;
    qmtest::ScopedWorkingFolder m_folder{m_dir.Path()};
    C1V1ChatWin* m_wins[ONE_TO_ONE_WINDOWS] = {};
    C1V1OptionWin* m_options = nullptr;
    C1V1ChatEditBox* m_optionBox = nullptr;
    std::unique_ptr<CChatLogList> m_list;
};

TEST_F(OneToOnePlayerTest, OnCommandOpensRaisesOrRefuses) {
    // The own character ("Me") is nobody to talk to; another opens a window
    // on the screen, and asking again raises it.
    EXPECT_FALSE(m_list->OnCommand(6, "Me"));
    EXPECT_EQ(Shown(), 0);
    EXPECT_TRUE(m_list->OnCommand(6, "Mira"));
    EXPECT_EQ(m_wins[0]->GetDisplayState(), CHAT_OPEN);
    EXPECT_FALSE(m_list->OnCommand(6, "Mira"));
    EXPECT_EQ(Shown(), 1);
    // An incoming conversation opens as a bar, in the next dock slot.
    EXPECT_TRUE(m_list->OnCommand(1, "Ann"));
    EXPECT_EQ(m_wins[1]->GetSlot(), 0);
    EXPECT_TRUE(m_list->OnCommand(1, "Bo"));
    EXPECT_EQ(m_wins[2]->GetSlot(), 1);
    for (const char* name : {"Cy", "Dee"}) m_list->OnCommand(2, name);
    EXPECT_EQ(Shown(), 5);
    EXPECT_TRUE(BoxTexts().empty());
    // All five open: the player asking for a sixth is told so; an incoming
    // one opens nothing and shows nothing.
    struct Case {
        int32_t code;
        const char* name;
        size_t boxes;
    };
    const Case cases[] = {{6, "Eve", 1}, {2, "", 2}, {1, "Eve", 2}, {2, "Eve", 2}};
    for (const Case& c : cases) {
        EXPECT_TRUE(m_list->OnCommand(c.code, c.name)) << c.code << c.name;
        EXPECT_EQ(BoxTexts().size(), c.boxes) << c.code << c.name;
    }
    EXPECT_EQ(BoxTexts().back(), "14/156");
    EXPECT_EQ(Shown(), 5);
}

// Asking to talk to a partner whose window is still sliding in, docking or
// opening brings that window open, in front.
TEST_F(OneToOnePlayerTest, APartnersMovingWindowIsRaisedToo) {
    struct Case {
        const char* what;
        int32_t state;
    } cases[] = {{"sliding in", CHAT_SLIDING_IN}, {"shrinking", CHAT_SHRINKING}, {"opening", CHAT_OPENING}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_list->OnCommand(1, "Ann"));
        C1V1ChatWin* w = m_wins[0];
        if (c.state != CHAT_SLIDING_IN) {
            m_driver.Frame(80);
            ASSERT_EQ(w->GetDisplayState(), CHAT_BAR);
            w->Undock();
            if (c.state == CHAT_SHRINKING) {
                m_driver.Frame(20);
                ASSERT_EQ(w->GetDisplayState(), CHAT_OPEN);
                w->Dock();
            }
        }
        ASSERT_EQ(w->GetDisplayState(), c.state);
        EXPECT_FALSE(m_list->OnCommand(6, "Ann"));
        m_driver.Frame(20);
        EXPECT_EQ(w->GetDisplayState(), CHAT_OPEN);
        EXPECT_EQ(Shown(), 1);
        w->Hide();
    }
}

TEST_F(OneToOnePlayerTest, WithoutItsWindowsTheListOpensNothing) {
    CChatLogList bare;
    EXPECT_FALSE(bare.OnCommand(2, "Mira"));
    bare.LinkWindow(m_wins[0]);
    EXPECT_FALSE(bare.OnCommand(2, "Mira"));
    EXPECT_EQ(Shown(), 0);
}

TEST_F(OneToOnePlayerTest, AnEventOpensAChatWithoutAPartnerThroughTheList) {
    auto* shown = dynamic_cast<IEventShownWindow*>(m_wins[0]);
    ASSERT_NE(shown, nullptr);
    shown->OpenForEvent();
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(m_wins[0]->GetDisplayState(), CHAT_OPEN);
    EXPECT_STREQ(m_wins[0]->GetPartner(), "");
    shown->OpenForEvent();  // the first window is taken: the next one opens
    EXPECT_EQ(Shown(), 2);
}

TEST_F(OneToOnePlayerTest, ASixthPartnerIsAnsweredAutomatically) {
    for (const char* name : {"A", "B", "C", "D", "E"}) m_list->OnServerChat(name, 3, "hi");
    Sent();
    m_list->OnServerChat("F", 3, "hello");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(25, 19) + Text("F") + Text("14/157")}));
    EXPECT_EQ(Shown(), 5);
    // Reports of other kinds for a partner without a window change nothing.
    m_list->OnServerChat("F", 0, "");
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(OneToOnePlayerTest, TalkingToOneselfFromTheWindowSendsNothing) {
    m_list->OnCommand(2, "Mira");
    m_wins[0]->SendLine("Me", "hello");
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(m_wins[0]->IsPartnerFixed());
    EXPECT_EQ(m_wins[0]->Lines().m_count, 1);  // the notice of row 155
    m_wins[0]->SendLine("Mira", "hello");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(25, 19) + Text("Mira") + Text("hello")}));
}

// Enter on an empty message sends nothing and leaves the partner open to
// correction: Tab then reaches the name box.
TEST_F(OneToOnePlayerTest, AnEmptyMessageLeavesTheTypedPartnerOpen) {
    m_list->OnCommand(2, nullptr);
    C1V1ChatWin* chat = m_wins[0];
    ASSERT_TRUE(chat->IsOpen());
    chat->FocusNameEdit();
    m_driver.Type("Mira");
    m_driver.Frame();
    m_driver.Key(0x1C, plat::VK_RETURN);  // on to the message box
    m_driver.Frame();
    ASSERT_TRUE(chat->GetTalkEdit()->IsActiveFlag());
    m_driver.Key(0x1C, plat::VK_RETURN);  // an empty message
    m_driver.Frame();
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(chat->IsPartnerFixed());
    m_driver.Key(0x0F, plat::VK_TAB);
    m_driver.Frame();
    EXPECT_TRUE(chat->GetNameEdit()->IsActiveFlag());
}

// A player's clicks on an open chat: the pointer rests on the point,
// presses, and lets go a frame later. The log button logs the partner; the
// message box, clicked next while the cursor holds the chat (the pointer
// rests on the active window), keeps the keyboard through the frames the
// held window is kept active: the typed line goes out with Enter.
TEST_F(OneToOnePlayerTest, TheMessageBoxClickedOnTheHeldChatTakesTheLine) {
    m_list->OnCommand(2, "Mira");
    C1V1ChatWin* chat = m_wins[0];
    ASSERT_EQ(chat->GetDisplayState(), CHAT_OPEN);
    CButton* log = chat->Button("1V1CHAT_LOG_BUTTON");
    ASSERT_NE(log, nullptr);
    log->SetImage(30, 14, "");
    log->UpdateRect();
    // True when the cursor held the chat while the button was down.
    auto click = [&](int32_t x, int32_t y) {
        m_driver.Press(0, x, y);
        m_driver.Frame();
        const bool held = m_driver.Cursor().GetHeldObject() == chat;
        m_driver.Release(0, x, y);
        m_driver.Frame();
        return held;
    };
    click(log->GetRect().left + 3, log->GetRect().top + 3);
    EXPECT_TRUE(m_list->IsChatLogged("Mira"));
    EXPECT_TRUE(click(chat->GetX() + 100, chat->GetY() + 129));  // the message box
    EXPECT_TRUE(chat->GetTalkEdit()->IsActiveFlag());
    m_driver.Type("hello");
    m_driver.Frame();
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(25, 19) + Text("Mira") + Text("hello")}));
}

// Two chats minimised one right after the other: the second takes the slot
// beside the first, still on its way to the bars, not the same one.
TEST_F(OneToOnePlayerTest, ChatsMinimisedInTurnTakeSlotsOfTheirOwn) {
    m_list->OnCommand(2, "Ann");
    m_list->OnCommand(2, "Bo");
    C1V1ChatWin* ann = m_wins[0];
    C1V1ChatWin* bo = m_wins[1];
    // Ann was dragged aside; Bo stands where chats open.
    ann->SetPosition(100, 300);
    m_driver.Frame();
    for (C1V1ChatWin* chat : {bo, ann}) {
        CButton* minimise = chat->Button("1V1CHAT_MINIMAL_BUTTON");
        ASSERT_NE(minimise, nullptr);
        qmtest::PlayerClickButton(m_driver, minimise);
        m_driver.Frame();
    }
    EXPECT_EQ(bo->GetSlot(), 0);
    EXPECT_EQ(ann->GetSlot(), 1);
    m_driver.Frame(60);
    ASSERT_EQ(bo->GetDisplayState(), CHAT_BAR);
    ASSERT_EQ(ann->GetDisplayState(), CHAT_BAR);
    EXPECT_EQ(bo->GetX() - ann->GetX(), CHAT_BAR_WIDTH);
}

TEST_F(OneToOnePlayerTest, TheOptionsAddANameOnlyOnceAndNeverTheOwn) {
    // The refusal tab: a listed name, the own name and a full list send nothing.
    CNameListMsg list;
    const char* names[] = {"Bo"};
    list.Set(0, 1, names, names, nullptr);
    m_options->SetList(list);
    for (const char* name : {"Bo", "Me", ""}) {
        AddName(name);
        EXPECT_TRUE(Sent().empty()) << name;
        EXPECT_STREQ(m_optionBox->GetCurrentText(), "") << name;
    }
    AddName("Cy");
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(26, 0) + Text("Cy") + Bytes{0}}));
    CNameListMsg full;
    std::vector<std::string> hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back("n" + std::to_string(i));
    std::vector<const char*> pointers;
    for (const std::string& n : hundred) pointers.push_back(n.c_str());
    full.Set(0, 100, pointers.data(), pointers.data(), nullptr);
    m_options->SetList(full);
    AddName("Dee");
    EXPECT_TRUE(Sent().empty());

    // The logged tab: the own name and a name logged already are not added.
    m_options->SelectMode(1);
    for (const char* name : {"Mira", "Mira", "Me"}) AddName(name);
    EXPECT_EQ(m_list->LoggedNames(), (std::vector<std::string>{"Mira"}));
    EXPECT_TRUE(Sent().empty());
}

// The chat's partner and message boxes and the options' name box are each
// chosen by a press on them (not only by Tab or Enter) and take the typing.
TEST_F(OneToOnePlayerTest, EachBoxOfAChatAndOfTheOptionsTakesAPressAndTheTyping) {
    m_list->OnCommand(2, nullptr);  // a chat with no partner yet
    C1V1ChatWin* chat = m_wins[0];
    ASSERT_TRUE(chat->IsOpen());
    m_driver.Frame();
    qmtest::ExpectEachBoxTakesAPressAndTheTyping(m_driver, {chat->GetTalkEdit(), chat->GetNameEdit()});
    chat->Hide();
    m_options->Open();
    m_driver.Frame();
    ASSERT_TRUE(m_optionBox->IsDrawOn());
    qmtest::PlayerClick(m_driver, 0, 790, 590);  // the keys elsewhere first
    qmtest::ExpectEachBoxTakesAPressAndTheTyping(m_driver, {m_optionBox});
}

// A chat's log button changes the logged names under the options' logged
// tab: the bar stays on the name chosen, which Remove takes, and goes when
// that name goes.
TEST_F(OneToOnePlayerTest, TheOptionsSelectionStaysOnItsName) {
    for (const char* name : {"Ann", "Bo", "Cy", "Dee"}) m_list->AddLoggedName(name);
    m_options->Open();
    m_driver.Frame();
    const auto rowY = [](int row) { return 150 + 125 + 17 * row; };
    qmtest::PlayerClick(m_driver, 0, 250 + 110, 150 + 35);  // the logged tab
    qmtest::PlayerClick(m_driver, 0, 250 + 50, rowY(1));    // "Bo"
    ASSERT_EQ(m_options->GetSelectedName(), "Bo");
    m_list->RemoveLoggedName("Ann");
    m_driver.Frame();
    EXPECT_EQ(m_options->GetSelectedRow(), 0);
    qmtest::PlayerClickButton(m_driver, m_options->Button("1V1CHAT_REMOVE_BUTTON_2"));
    EXPECT_EQ(m_list->LoggedNames(), (std::vector<std::string>{"Cy", "Dee"}));
    // Chosen, then gone: nothing stays chosen.
    qmtest::PlayerClick(m_driver, 0, 250 + 50, rowY(0));  // "Cy"
    m_list->RemoveLoggedName("Cy");
    m_driver.Frame();
    EXPECT_EQ(m_options->GetSelectedRow(), -1);
    EXPECT_EQ(m_options->GetSelectedName(), "");
}

// Names logged while the logged tab shows, typed into its box or from a
// chat's log button, lengthen its list: the wheel brings the later ones into
// view, and the first press on a row after typing picks it. Names let go
// shorten the list again, and the first ones come back.
TEST_F(OneToOnePlayerTest, TheLoggedTabScrollsOverNamesLoggedWhileItShows) {
    m_options->Open();
    m_driver.Frame();
    qmtest::PlayerClick(m_driver, 0, 250 + 110, 150 + 35);  // the logged tab, empty
    ASSERT_EQ(m_options->GetMode(), 1);
    const auto rowY = [](int row) { return 150 + 125 + 17 * row; };
    for (const char* name : {"Ann", "Bo", "Cy", "Dee", "Eve", "Fay"}) {
        qmtest::PlayerClick(m_driver, 0, 250 + 50, 150 + 80);  // the name box
        m_driver.Type(name);
        m_driver.Key(0x1C, plat::VK_RETURN);
        m_driver.Frame();
    }
    m_list->AddLoggedName("Gus");  // a chat's log button
    m_driver.Frame();
    ASSERT_EQ(m_list->LoggedNames().size(), 7u);
    m_driver.MoveTo(250 + 50, rowY(2));
    m_driver.Frame();
    m_driver.Wheel(250 + 50, rowY(2), -5);
    m_driver.Frame();
    qmtest::PlayerClick(m_driver, 0, 250 + 50, rowY(4));
    EXPECT_EQ(m_options->GetSelectedName(), "Gus") << "the last row shows the last name";
    // Gus and Fay let go: five names fill the rows from the first.
    qmtest::PlayerClickButton(m_driver, m_options->Button("1V1CHAT_REMOVE_BUTTON_2"));
    m_list->RemoveLoggedName("Fay");
    m_driver.Frame();
    qmtest::PlayerClick(m_driver, 0, 250 + 50, rowY(0));
    EXPECT_EQ(m_options->GetSelectedName(), "Ann");
}

// ---- The messenger ----

// The edit dialog as its picture (absent in the test) makes it: 272 x 95.
class SizedEditWin : public CQMMEditWin {
public:
    bool UpdateRect() override {
        m_rect = WindowRect{m_x, m_y, m_x + 272, m_y + 95};
        return true;
    }
};

class MessengerPlayerTest : public clubtest::ClubFixture {
protected:
    void SetUp() override {
        ClubFixture::SetUp();
        g_options.SetByte(14, 1);
        m_window = m_driver.Add(new CQMMessengerWindow);
        m_edit = m_driver.Add(new SizedEditWin);
        m_box = m_driver.Add(new CQMMEditBox);
        CSceneTextListMsg groups;
        groups.m_count = 2;
        groups.m_bytes[0] = 0;
        std::strcpy(groups.m_texts[0], "Zero");
        groups.m_bytes[1] = 1;
        std::strcpy(groups.m_texts[1], "One");
        m_window->SetGroupList(groups);
        // Rows: Zero, a, b, One, c.
        CSceneListMsg buddies;
        const std::tuple<const char*, uint8_t> entries[] = {{"a", 0}, {"b", 0}, {"c", 1}};
        buddies.m_count = 3;
        for (int i = 0; i < 3; ++i) {
            std::strcpy(buddies.m_names[i], std::get<0>(entries[i]));
            std::strcpy(buddies.m_seconds[i], std::get<0>(entries[i]));
            buddies.m_bytes1[i] = std::get<1>(entries[i]);
            buddies.m_types[i] = 1;
        }
        m_window->SetBuddyList(buddies);
        m_window->Show();
        m_window->SetActive(true, false);
        m_window->SetPosition(100, 200);
        m_driver.Frame();
        Sent();
    }
    void TearDown() override {
        g_options = COptions{};
        ClubFixture::TearDown();
    }
    static int32_t RowY(int32_t row) { return 200 + 36 + 31 * row + 10; }
    // The requests since the last call but the list's own refreshes (55/0, 55/1).
    std::vector<Bytes> Asked() {
        std::vector<Bytes> out;
        for (Bytes& b : Sent())
            if (!(b.size() == 2 && b[0] == 55 && b[1] <= 1)) out.push_back(std::move(b));
        return out;
    }
    void Drag(int32_t from, int32_t to) {
        m_driver.Press(0, 150, RowY(from));
        m_driver.Frame();
        m_driver.MoveTo(150, RowY(to));
        m_driver.Frame();
        m_driver.Release(0, 150, RowY(to));
        m_driver.Frame(2);
    }

    // Another player's buddy request, as the server's message brings it.
    void BuddyRequestFrom(const char* name) {
        auto entry = std::make_unique<CSceneEntryMsg>(MSG_SCENE_ENTRY_107);
        entry->Set(name, (std::string(name) + "M").c_str(), 2000003, 2);
        PostMessageToPort(0, m_window->GetPort(), 0, MSG_SCENE_ENTRY_107, std::move(entry), nullptr);
        m_driver.Frame();
    }
    // The box shown that asks about the player's request, or null.
    CMessageBox* QuestionAbout(const char* name) {
        const std::string question = std::string(name) + "14/371";
        for (CMsgObject* w : m_driver.Mgr().Children()) {
            auto* box = dynamic_cast<CMessageBox*>(w);
            if (!box || !box->IsDrawOn()) continue;
            std::string text;
            for (const auto& run : box->Text().Row(0)) text += run.text;
            if (text == question) return box;
        }
        return nullptr;
    }
    void Answer(const char* name, bool ok) {
        CMessageBox* box = QuestionAbout(name);
        if (!box) {
            ADD_FAILURE() << "no box asks about " << name;
            return;
        }
        qmtest::PlayerClickButton(m_driver, ok ? box->GetOkButton() : box->GetCancelButton());
        m_driver.Frame(2);
    }
    static Bytes Accepted(const char* name) {
        return Request(55, 3) + Text(std::string(name) + "M") + Text(name) + qmreq::U32(2000003) + Bytes{2};
    }
    static Bytes Refused(const char* name) {
        return Request(55, 4) + Text(std::string(name) + "M") + Text(name);
    }

    CQMMessengerWindow* m_window = nullptr;
    CQMMEditWin* m_edit = nullptr;
    CQMMEditBox* m_box = nullptr;
    std::vector<std::string> BoxTexts() { return ShownBoxTexts(m_driver); }
};

// The dialog's box (a group's or a buddy's name) is chosen by a press on it
// once a press elsewhere took the keys, and takes the typing.
TEST_F(MessengerPlayerTest, TheDialogsBoxTakesAPressAndTheTyping) {
    m_edit->SetPosition(200, 150);
    m_edit->SetMode(1, 0);
    m_driver.Frame();
    ASSERT_TRUE(m_box->IsDrawOn());
    qmtest::PlayerClick(m_driver, 0, 790, 590);
    qmtest::ExpectEachBoxTakesAPressAndTheTyping(m_driver, {m_box});
}

TEST_F(MessengerPlayerTest, ABuddyDraggedToItsOwnGroupSendsNothingToAnotherItsMove) {
    Drag(1, 0);  // a onto its own group's row
    Drag(1, 2);  // and onto b, of the same group
    EXPECT_TRUE(Asked().empty());
    Drag(1, 4);  // onto c, of group One
    EXPECT_EQ(Asked(), (std::vector<Bytes>{Request(55, 8) + Text("a") + Bytes{1}}));
}

TEST_F(MessengerPlayerTest, AnEventOpensTheMessengerOnlyWhileItIsSwitchedOn) {
    auto* shown = dynamic_cast<IEventShownWindow*>(m_window);
    ASSERT_NE(shown, nullptr);
    shown->OpenForEvent();  // already open: stays open
    EXPECT_TRUE(m_window->IsVisibleInTree());
    m_window->Hide();
    shown->OpenForEvent();
    EXPECT_TRUE(m_window->IsVisibleInTree());
    m_window->Hide();
    g_options.SetByte(14, 0);
    shown->OpenForEvent();
    EXPECT_FALSE(m_window->IsVisibleInTree());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"14/349"}));
}

TEST_F(MessengerPlayerTest, AnInvitationsAnswerGoesToTheServerFreesItsSlotAndClosesTheBox) {
    m_window->OnBuddyInvite("Bo", "BoMember", 2000003, 2);
    for (int i = 0; i < 3; ++i) m_window->OnBuddyInvite("Bo", "BoMember", 2000003, 2);
    EXPECT_STREQ(m_window->BuddyRequest(1).charName, "");
    auto* box =
        dynamic_cast<CMessageBox*>(m_driver.Mgr().FindWindowByName("MESSAGE_BOX", MESSENGER_BUDDY_BOX));
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->SetImage(40, 14, "");
    box->GetOkButton()->UpdateRect();
    const WindowRect r = box->GetOkButton()->GetRect();
    m_driver.Click(0, r.left + 5, r.top + 5);
    m_driver.Frame(3);
    EXPECT_EQ(Asked(), (std::vector<Bytes>{Request(55, 3) + Text("BoMember") + Text("Bo") +
                                           qmreq::U32(2000003) + Bytes{2}}));
    EXPECT_STREQ(m_window->BuddyRequest(0).charName, "");
    EXPECT_FALSE(box->IsDrawOn()) << "the answered box closes";
    // Answered, the same question may be asked again.
    m_window->OnBuddyInvite("Bo", "BoMember", 2000003, 2);
    EXPECT_STREQ(m_window->BuddyRequest(0).charName, "Bo");
}

// Each buddy request's box answers its own player, whatever happens while
// it shows: the messenger put away and shown again (what its hot key does),
// another player's request; once answered, the same player's next request
// shows a box again.
TEST_F(MessengerPlayerTest, EachRequestsBoxAnswersItsOwnPlayer) {
    auto toggleTwice = [this] {
        m_window->Hide();
        m_window->Show();
        m_driver.Frame();
    };
    // One request, the messenger shown again before OK.
    BuddyRequestFrom("Bo");
    toggleTwice();
    Answer("Bo", true);
    EXPECT_EQ(Asked(), std::vector<Bytes>{Accepted("Bo")});
    // Answered: Bo's next request shows a box again.
    BuddyRequestFrom("Bo");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Bo14/371"});
    // Two requesters, the messenger shown again between them.
    toggleTwice();
    BuddyRequestFrom("Cy");
    Answer("Cy", false);
    Answer("Bo", true);
    EXPECT_EQ(Asked(), (std::vector<Bytes>{Refused("Cy"), Accepted("Bo")}));
    EXPECT_TRUE(BoxTexts().empty());
}

// Another player's request asks in a box of its own: the windows that close
// while it stands, the messenger among them and one whose own question goes
// with it, leave it up and unanswered, and it still answers its player.
TEST_F(MessengerPlayerTest, AnotherPlayersQuestionStaysWhenOtherWindowsClose) {
    BuddyRequestFrom("Bo");
    CMessageBox* question = QuestionAbout("Bo");
    ASSERT_NE(question, nullptr);
    auto* other = m_driver.Add(new uitest::TestWindow("OtherWindow"));
    other->Show();
    other->SetActive(true, false);
    CMessageBox* itsOwn = ShowOkBox(other, "its own notice");
    ASSERT_NE(itsOwn, nullptr);
    m_driver.Frame();
    other->Hide();
    m_driver.Frame();
    EXPECT_FALSE(itsOwn->IsDrawOn()) << "a window's own box goes with it";
    EXPECT_TRUE(question->IsDrawOn()) << "the other window took the question";
    m_window->Hide();
    m_edit->Hide();
    m_driver.Frame();
    EXPECT_TRUE(question->IsDrawOn()) << "the messenger took the question";
    EXPECT_TRUE(Asked().empty()) << "the question was answered as it closed";
    Answer("Bo", true);
    EXPECT_EQ(Asked(), std::vector<Bytes>{Accepted("Bo")});
}

// The server's updates rebuild the rows while the player answers the
// dialog: the buddy chosen is deleted, not the one that came to its row;
// a buddy gone meanwhile is deleted by nobody.
TEST_F(MessengerPlayerTest, TheDialogActsOnTheBuddyChosenWhateverRowItMovedTo) {
    auto entry = std::make_unique<CSceneEntryMsg>(MSG_SCENE_ENTRY_108);
    entry->Set("x", "x", 2000001, 0);
    PostMessageToPort(0, m_window->GetPort(), 0, MSG_SCENE_ENTRY_108, std::move(entry), nullptr);
    m_driver.Frame();
    struct Case {
        int32_t row;
        const char* removed;
        std::vector<Bytes> asked;
    };
    // Rows: Zero, a, b, x, One, c; then Zero, b, x, One, c.
    const Case cases[] = {{2, "a", {Request(55, 5) + Text("b") + Bytes{0}}}, {2, "x", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        // The player right-clicks the row and picks the menu's second
        // item, deleting the buddy.
        qmtest::PlayerClick(m_driver, 1, 150, RowY(c.row));
        m_driver.Frame();
        ASSERT_EQ(m_window->GetMenuKind(), 1);
        qmtest::PlayerClick(m_driver, 0, 160, RowY(c.row) + 34 + 15 + 5);
        m_driver.Frame();
        ASSERT_EQ(m_edit->GetMode(), 7);
        // Before OK, the server reports a buddy gone: the rows move up.
        auto gone = std::make_unique<CSceneTextMsg>(MSG_SCENE_TEXT);
        std::strcpy(gone->m_text1, c.removed);
        PostMessageToPort(0, m_window->GetPort(), 0, MSG_SCENE_TEXT, std::move(gone), nullptr);
        m_driver.Frame();
        CButton* ok = m_edit->Button("QMMEDITWIN_OK_BUTTON");
        ASSERT_NE(ok, nullptr);
        qmtest::PlayerClickButton(m_driver, ok);
        m_driver.Frame(2);
        EXPECT_EQ(Asked(), c.asked);
    }
}

// Moving a buddy among ten groups: the dialog's list shows six at a time;
// its thumb, dragged, and the wheel bring the others into view. Its last
// rows hang below the dialog over the messenger's rows, and a click on them
// chooses there and leaves the buddy chosen in the messenger as it was.
TEST_F(MessengerPlayerTest, TheMoveDialogsListReachesEveryGroupAndKeepsItsClicks) {
    CSceneTextListMsg groups;
    groups.m_count = 10;
    for (int i = 0; i < 10; ++i) {
        groups.m_bytes[i] = uint8_t(i);
        std::snprintf(groups.m_texts[i], sizeof groups.m_texts[i], "G%d", i);
    }
    m_window->SetGroupList(groups);
    m_driver.Frame();
    // The list's rows: the thumb's column at 110, rows 13 pixels apart from 55.
    const auto entryY = [](int row) { return 200 + 55 + 13 * row + 5; };
    auto openMove = [this] {
        qmtest::PlayerClick(m_driver, 1, 150, RowY(1));  // buddy "a"
        ASSERT_EQ(m_window->GetMenuKind(), 1);
        qmtest::PlayerClick(m_driver, 0, 160, RowY(1) + 34 + 30 + 5);  // "move"
        ASSERT_EQ(m_edit->GetMode(), 5);
        ASSERT_EQ(m_edit->Choices().size(), 10u);
        qmtest::PlayerClickButton(m_driver, m_edit->Button("QMMEDITWIN_COMBO_BUTTON"));
        ASSERT_TRUE(m_edit->IsListOpen());
        ASSERT_TRUE(m_edit->HasScrollThumb());
    };
    auto okAndAsked = [this] {
        qmtest::PlayerClickButton(m_driver, m_edit->Button("QMMEDITWIN_OK_BUTTON"));
        m_driver.Frame();
        return Asked();
    };

    // The thumb taken at its top and dragged to the bottom of its travel.
    openMove();
    m_driver.MoveTo(200 + 112, 200 + 55 + 3);
    m_driver.Frame();
    m_driver.Press(0, 200 + 112, 200 + 55 + 3);
    m_driver.Frame();
    for (int y = 20; y <= 60; y += 20) {
        m_driver.MoveTo(200 + 112, 200 + 55 + 3 + y);
        m_driver.Frame();
    }
    m_driver.Release(0, 200 + 112, 200 + 55 + 63);
    m_driver.Frame();
    EXPECT_EQ(m_edit->GetFirstVisible(), 4);
    EXPECT_TRUE(m_edit->IsListOpen());
    qmtest::PlayerClick(m_driver, 0, 200 + 30, entryY(5));  // G9, below the dialog
    EXPECT_EQ(m_edit->GetChoice(), 9);
    EXPECT_FALSE(m_edit->IsListOpen());
    EXPECT_EQ(m_window->GetSelected(), 1) << "the click stays the dialog's";
    EXPECT_EQ(okAndAsked(), (std::vector<Bytes>{Request(55, 8) + Text("a") + Bytes{9}}));

    // The wheel over the open list.
    openMove();
    m_driver.MoveTo(200 + 30, entryY(2));
    m_driver.Frame();
    m_driver.Wheel(200 + 30, entryY(2), -3);
    m_driver.Frame();
    EXPECT_EQ(m_edit->GetFirstVisible(), 3);
    qmtest::PlayerClick(m_driver, 0, 200 + 30, entryY(4));  // G7
    EXPECT_EQ(m_window->GetSelected(), 1);
    EXPECT_EQ(okAndAsked(), (std::vector<Bytes>{Request(55, 8) + Text("a") + Bytes{7}}));
}

// The menu of a row near the screen's edge opens to the left of and above
// the point, at either screen size: its last item can be pressed.
TEST_F(MessengerPlayerTest, ARowsMenuNearTheScreensEdgeStaysOnIt) {
    CDisplaySettings& screen = GetDisplaySettings();
    const CDisplaySettings before = screen;
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1024, 768}}) {
        SCOPED_TRACE(w);
        screen.screenWidth = w;
        screen.screenHeight = h;
        m_window->SetPosition(w - 260, h - 180);  // buddy "c", row 4, at the bottom
        m_driver.Frame();
        const int32_t x = w - 20, y = h - 180 + 36 + 31 * 4 + 10;
        qmtest::PlayerClick(m_driver, 1, x, y);
        ASSERT_EQ(m_window->GetMenuKind(), 1);
        // The last item, "choice", found where the pointer can reach it.
        int32_t itemY = -1;
        for (int32_t py = h - 1; py >= 0 && itemY < 0; --py)
            if (m_window->MenuItemAt(w - 40, py) == 4) itemY = py;
        ASSERT_GE(itemY, 0) << "the last item lies off the screen";
        qmtest::PlayerClick(m_driver, 0, w - 40, itemY);
        EXPECT_EQ(m_edit->GetMode(), 8);
        m_edit->Hide();
        m_driver.Frame();
    }
    screen = before;
}

TEST_F(MessengerPlayerTest, DeletingAGroupDeletesItsBuddiesFirst) {
    m_window->SelectRow(0);
    m_window->OpenDeleteGroup();  // group 0 cannot be deleted
    EXPECT_NE(m_edit->GetMode(), 6);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"14/367"}));
    m_window->SelectRow(3);
    m_window->OpenDeleteGroup();
    ASSERT_EQ(m_edit->GetMode(), 6);
    m_edit->RunChoiceAction();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Request(55, 5) + Text("c") + Bytes{1}, Request(55, 7, {1})}));
    // Without a group row the action is refused with a box.
    m_window->SelectRow(1);
    m_window->ApplyChoice(6, 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"14/367", "14/364"}));
}

TEST_F(MessengerPlayerTest, TheDialogSendsGroupNamesUpTo65BytesAndBuddyNamesUpTo15) {
    struct Case {
        int32_t mode;
        size_t length;
        bool sent;
    };
    // The box itself holds 42 bytes; a longer one shows the dialog's own limits.
    m_box->SetMaxLength(80);
    const Case cases[] = {{1, 66, false}, {1, 65, true}, {3, 16, false}, {3, 15, true}, {1, 0, false}};
    for (const Case& c : cases) {
        m_window->SelectRow(3);
        m_edit->SetMode(c.mode, 0);
        const std::string name(c.length, 'g');
        m_box->SetText(name.c_str());
        EXPECT_EQ(m_edit->Confirm(), c.sent) << c.mode << " " << c.length;
        const std::vector<Bytes> sent = Sent();
        EXPECT_EQ(sent.size(), c.sent ? 1u : 0u) << c.mode << " " << c.length;
        if (c.sent && c.mode == 1) {
            EXPECT_EQ(sent[0], Request(55, 6, {2}) + Text(name));
        }
        if (c.sent && c.mode == 3) {
            EXPECT_EQ(sent[0], Request(55, 2) + Text(name) + Bytes{0});
        }
    }
}

}  // namespace
