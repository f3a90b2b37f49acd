// The character select window: the list it builds from the server's, paging
// and keys, entering the game, and the two ways of deleting a character.
#include "windows/play/char_select_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "anim/ani_mgr.h"
#include "anim/ani_object.h"
#include "anim/ani_object_hooks.h"
#include "core/app_state.h"
#include "core/config.h"
#include "data/char_resource_mgr.h"
#include "net/handlers/login_records.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "tests/anim/ani_test_util.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/table_builder.h"
#include "tests/windows/play/play_fixture.h"
#include "ui/message_box.h"
#include "windows/play/email_edit_window.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"

using playtest::PlayWindowTest;

namespace {

// The numeric keypad's 4 and 6 share these scan codes, which is why Key also marks the arrows as
// extended.
constexpr uint8_t kScanLeft = 0x4B, kScanRight = 0x4D;

// The rows are read by index, so the table is filled up to 40 with empty texts. Row 34 shows while
// a deletion waits for its answer, and row 36 is the question, with the name in place of %s.
std::map<int, std::vector<std::string>> SelectTexts() {
    std::vector<std::string> rows(40);
    rows[34] = "Deleting";
    rows[35] = "Choose a character";
    rows[36] = "Delete %s?";
    return {{14, rows}};
}

// The byte decides how a deletion goes: with 0 the question is enough, while the tests' 11, 15 and
// 20 also ask for a text. The optional slots hold item numbers, so they start at -1 and not at 0.
CCharListEntry Entry(const char* name, uint32_t id, uint8_t byte = 0) {
    CCharListEntry e;
    CopyRecordText(e.m_name, name);
    e.m_charId = id;
    e.m_value = CHAR_PLAYER_BASE;
    e.m_byte = byte;
    for (int32_t& item : e.m_optional) item = -1;
    return e;
}

// The window covers the screen as its picture does in the program.
class ScreenSelectWindow : public CCharSelectWindow {
public:
    // A fixed rectangle keeps the slot coordinates of ClickSlot inside the window without a
    // picture being loaded.
    bool UpdateRect() override {
        m_rect = WindowRect{0, 0, 799, 599};
        return true;
    }
};

// Tests hand a list to the session, let a frame pass so that the window takes it, then press keys
// or click and read the message queue of the session. Answers of the server are played through
// Answer, so each step from request to result runs in the test's own order.
class CharSelectTest : public PlayWindowTest {
protected:
    // The driver's window manager holds the window, and m_window just points at it. The buttons
    // get a face so that clicks find them.
    CharSelectTest() {
        Connect();
        m_window = m_driver.Add(new ScreenSelectWindow);
        for (int i = 0; i < CCharSelectWindow::kButtonCount; ++i)
            Face(m_window->GetButton(CCharSelectWindow::Button(i)));
    }
    // The list as the session keeps it for the window; taken next frame.
    void Load(const std::vector<CCharListEntry>& entries, const char* account = "account") {
        // The list waits in the session until the window's next frame picks it up, which leaves
        // the session's pointer null.
        auto list = std::make_unique<CCharListMsg>();
        list->SetAccount(account);
        for (const CCharListEntry& e : entries) list->AddChar(e);
        GameSession().m_charList = std::move(list);
        m_driver.Frame();
    }
    // The ids follow the index, so sorting by id keeps c0, c1, c2 and so on in place.
    void Load(int count) {
        std::vector<CCharListEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(Entry(("c" + std::to_string(i)).c_str(), uint32_t(i)));
        Load(entries);
    }
    void Key(uint8_t vk) {
        // Any key other than the two arrows and Enter falls through to the scan code of Escape, so
        // a new key needs a branch of its own here.
        const uint8_t scan = vk == plat::VK_LEFT     ? kScanLeft
                             : vk == plat::VK_RIGHT  ? kScanRight
                             : vk == plat::VK_RETURN ? playtest::kScanEnter
                                                     : playtest::kScanEscape;
        PlayWindowTest::Key(scan, vk, vk == plat::VK_LEFT || vk == plat::VK_RIGHT);
    }
    // The click is put 5 pixels inside the button, and the frame after it lets the window act on
    // it.
    void ClickButton(CCharSelectWindow::Button which) {
        CButton* button = m_window->GetButton(which);
        m_driver.Click(0, button->GetX() + 5, button->GetY() + 5);
        m_driver.Frame();
    }
    void ClickSlot(int slot) {
        // Slots lie 183 pixels apart from x 131, so slot 2 is clicked at 131 + 366 + 20 = 517. The
        // slot counts from the first character on the page: with the page at 1, slot 2 is
        // character 3.
        m_driver.Click(0, 131 + 183 * slot + 20, 180);
        m_driver.Frame();
    }
    // A held button is still drawn but takes no input, so both states are asked for.
    bool TakesInput(CCharSelectWindow::Button which) {
        CButton* button = m_window->GetButton(which);
        return button->IsDrawOn() && button->IsInputOn();
    }
    size_t Queued() { return GameSession().QueuedMessages(); }
    // Needs at least one queued message: with none, the unsigned index would wrap around. The
    // tests check the count first.
    std::vector<uint8_t> LastQueued() { return GameSession().QueuedMessage(Queued() - 1); }
    // Tests compare this with a count taken earlier, since the delete question is a message box
    // too and may be among those found.
    int32_t MessageBoxes() {
        std::vector<CBaseWindow*> boxes;
        return m_driver.Mgr().FindAllWindowsByName(MESSAGE_BOX_NAME, &boxes);
    }
    // The result is stored before the notice goes out, so both are in place when the window
    // handles the notice in the frame. Any result but 0 stands for a refusal here; 3 is the one
    // used.
    void Answer(bool accepted, const char* text) {
        GameSession().m_loginResult = accepted ? 0 : 3;
        GameSession().PostSessionNotice(1, accepted ? 1 : 0, text);
        m_driver.Frame();
    }
    // The delete question answered through the box's buttons.
    void AnswerQuestion(bool ok) {
        // The box's button gets its face just before the click. Two frames leave time for the
        // click and then for the window to act on the box's answer.
        CMessageBox* box = m_window->GetDeleteBox();
        CButton* button = ok ? box->GetOkButton() : box->GetCancelButton();
        Face(button);
        m_driver.Click(0, button->GetX() + 5, button->GetY() + 5);
        m_driver.Frame(2);
    }

    // As a member this is built before the constructor body runs, so the texts are there when the
    // window is created.
    qmtest::ScopedTextTables m_texts{SelectTexts()};
    CCharSelectWindow* m_window = nullptr;
};

TEST_F(CharSelectTest, TheListIsSortedByIdAndHoldsTheFirstSix) {
    const auto names = [this] {
        std::vector<std::string> out;
        for (int i = 0; i < m_window->GetCount(); ++i) out.push_back(m_window->GetName(i));
        return out;
    };
    // "g" comes third but has the highest id, 90. It is the one left out, which shows that the
    // list is sorted before it is cut to six.
    Load({Entry("e", 5, 5), Entry("b", 2, 2), Entry("g", 90), Entry("a", 1, 1), Entry("d", 4), Entry("f", 9),
          Entry("c", 3)},
         "the account");
    ASSERT_TRUE(m_window->IsListReady());
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    // The bytes move with their entries: "a" brings its 1 to the front, and "e" its 5 to index 4.
    EXPECT_EQ(m_window->GetCharByte(0), 1);
    EXPECT_EQ(m_window->GetCharByte(4), 5);
    EXPECT_STREQ(m_window->GetListText(), "the account");
    EXPECT_EQ(m_window->GetSelected(), 0);
    EXPECT_EQ(m_window->GetChar(6), nullptr);
    // The window has taken the list over from the session.
    EXPECT_EQ(GameSession().m_charList, nullptr);
    // Equal ids: the smaller one met later trades places with the first
    // entry, which so goes behind its twin.
    Load({Entry("first", 5), Entry("second", 5), Entry("one", 1)});
    EXPECT_EQ(names(), (std::vector<std::string>{"one", "second", "first"}));
}

TEST_F(CharSelectTest, MakeAndTheArrowsFollowTheCount) {
    struct Case {
        int count;
        bool make, rightArrow;
    };
    // A page shows three characters: 3 fit without an arrow, 5 need the right one. At 6 the list
    // is full, so Make stays visible but stops taking input.
    for (const Case& c : {Case{3, true, false}, Case{5, true, true}, Case{6, false, true}}) {
        Load(c.count);
        EXPECT_EQ(TakesInput(CCharSelectWindow::kMake), c.make) << c.count;
        EXPECT_TRUE(m_window->GetButton(CCharSelectWindow::kMake)->IsDrawOn()) << c.count;
        EXPECT_EQ(m_window->GetButton(CCharSelectWindow::kRightArrow)->IsDrawOn(), c.rightArrow) << c.count;
        EXPECT_FALSE(m_window->GetButton(CCharSelectWindow::kLeftArrow)->IsDrawOn()) << c.count;
    }
    // Make stays without input when the buttons come back.
    m_window->ShowButtons(false);
    // Six characters are still loaded from the last case, so giving the buttons back must not
    // revive Make.
    m_window->ShowButtons(true);
    EXPECT_FALSE(TakesInput(CCharSelectWindow::kMake));
    EXPECT_TRUE(TakesInput(CCharSelectWindow::kBack));
}

TEST_F(CharSelectTest, ArrowKeysWrapAndMoveThePage) {
    Load(5);
    struct Step {
        uint8_t key;
        int selected, first;
        bool left, right;
    };
    // With five characters the page starts at 0, 1 or 2. The left arrow shows when the start is
    // above 0, the right one while start + 3 is below 5. The page moves just far enough to hold
    // the selection, so at start 1 both arrows show.
    const Step steps[] = {
        {plat::VK_LEFT, 4, 2, true, false},  // from the first to the last
        {plat::VK_LEFT, 3, 2, true, false},  {plat::VK_LEFT, 2, 2, true, false},
        {plat::VK_LEFT, 1, 1, true, true},  // before the page: one page left
        {plat::VK_RIGHT, 2, 1, true, true},  {plat::VK_RIGHT, 3, 1, true, true},
        {plat::VK_RIGHT, 4, 2, true, false},  // beyond the page: one page right
        {plat::VK_RIGHT, 0, 0, false, true},  // from the last to the first, the page to the start
    };
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(m_window->GetSelected(), s.selected);
        EXPECT_EQ(m_window->GetFirst(), s.first) << s.selected;
        EXPECT_EQ(m_window->GetButton(CCharSelectWindow::kLeftArrow)->IsDrawOn(), s.left) << s.selected;
        EXPECT_EQ(m_window->GetButton(CCharSelectWindow::kRightArrow)->IsDrawOn(), s.right) << s.selected;
    }
}

TEST_F(CharSelectTest, ArrowButtonsPageWithinTheList) {
    Load(4);
    ClickButton(CCharSelectWindow::kRightArrow);
    EXPECT_EQ(m_window->GetFirst(), 1);
    // 1 + 3 reaches the count of 4, so there is no page further right.
    EXPECT_FALSE(m_window->GetButton(CCharSelectWindow::kRightArrow)->IsDrawOn());
    ClickSlot(2);
    EXPECT_EQ(m_window->GetSelected(), 3);
    ClickButton(CCharSelectWindow::kLeftArrow);
    EXPECT_EQ(m_window->GetFirst(), 0);
    EXPECT_FALSE(m_window->GetButton(CCharSelectWindow::kLeftArrow)->IsDrawOn());
    // Paging leaves the selection alone, even though character 3 is now outside the page of 0 to
    // 2.
    EXPECT_EQ(m_window->GetSelected(), 3);
}

TEST_F(CharSelectTest, AnEmptySlotOrABusyWindowIgnoresClicks) {
    Load(2);
    ClickSlot(2);  // no third character
    EXPECT_EQ(m_window->GetSelected(), 0);
    ClickSlot(1);
    EXPECT_EQ(m_window->GetSelected(), 1);
    Key(plat::VK_RETURN);  // the enter request goes out
    ASSERT_TRUE(m_window->IsEntering());
    // While the enter request is out, neither a click nor a key may change the selection, or the
    // window would show another character than the one asked for.
    ClickSlot(0);
    Key(plat::VK_LEFT);
    EXPECT_EQ(m_window->GetSelected(), 1);
}

TEST_F(CharSelectTest, EnterSendsTheNameAndARefusalGivesTheButtonsBack) {
    Load({Entry("alice", 1), Entry("bob", 2)});
    Key(plat::VK_RIGHT);
    const size_t queued = Queued();
    Key(plat::VK_RETURN);
    ASSERT_EQ(Queued(), queued + 1);
    // The request is 43, the length of the name and its bytes, without a closing zero.
    EXPECT_EQ(LastQueued(), (std::vector<uint8_t>{43, 3, 'b', 'o', 'b'}));
    EXPECT_EQ(m_window->GetAction(), CHAR_SELECT_ENTER);
    // The name is already stored when the request goes out, before any answer.
    EXPECT_STREQ(g_currentCharName, "bob");
    EXPECT_FALSE(TakesInput(CCharSelectWindow::kSelect));
    EXPECT_TRUE(m_window->GetButton(CCharSelectWindow::kSelect)->IsDrawOn());
    Key(plat::VK_RETURN);  // waiting: nothing more
    EXPECT_EQ(Queued(), queued + 1);
    // A refusal ends the entering state and gives the buttons their input again.
    Answer(false, "no");
    EXPECT_FALSE(m_window->IsEntering());
    EXPECT_TRUE(TakesInput(CCharSelectWindow::kSelect));
}

TEST_F(CharSelectTest, AnEntryTheSceneGivesUpLeavesTheWindowFreeToChooseAgain) {
    // The connect scene stops waiting for the world (its time limit) and
    // takes the choice back: the window must not stay busy with the old entry.
    Load({Entry("alice", 1), Entry("bob", 2)});
    Key(plat::VK_RETURN);
    ASSERT_TRUE(m_window->IsEntering());
    // Taking the action back has to end the entering state too. Otherwise the arrow key and the
    // second Enter below would be ignored.
    m_window->SetAction(CHAR_SELECT_NONE);
    m_window->ShowButtons(true);
    EXPECT_FALSE(m_window->IsEntering());
    Key(plat::VK_RIGHT);
    EXPECT_EQ(m_window->GetSelected(), 1);
    const size_t queued = Queued();
    Key(plat::VK_RETURN);
    ASSERT_EQ(Queued(), queued + 1);
    EXPECT_EQ(LastQueued(), (std::vector<uint8_t>{43, 3, 'b', 'o', 'b'}));
}

TEST_F(CharSelectTest, AnUnansweredDeleteEndsAfterAMinuteOrALostConnection) {
    // The file shows whether a deletion was carried out: without an accepted answer it has to
    // stay.
    m_dir.WriteFile("alice.CMD", "m");
    // The wait ends in two ways, by time and by a lost connection, and both must leave the window
    // in the same state.
    for (const bool lost : {false, true}) {
        Load({Entry("alice", 1)});
        // Frames take no time from here on, so the steps before the wait use up none of it.
        m_driver.SetFrameTime(0);
        ClickButton(CCharSelectWindow::kDelete);
        AnswerQuestion(true);
        ASSERT_TRUE(m_window->IsDeleting()) << lost;
        const int32_t boxes = MessageBoxes();
        EndWaitUnanswered(lost, SESSION_ANSWER_WAIT_MS, [this] { return m_window->IsDeleting(); });
        EXPECT_FALSE(m_window->IsDeleting()) << lost;
        // The player is told with one more box, and the character stays in the list.
        EXPECT_EQ(MessageBoxes(), boxes + 1) << lost;
        EXPECT_TRUE(TakesInput(CCharSelectWindow::kBack)) << lost;
        EXPECT_EQ(m_window->GetCount(), 1) << lost;
        EXPECT_TRUE(plat::FileExists(m_dir.Path() + "/alice.CMD")) << lost;
        // A late answer is no longer this window's.
        Answer(true, "late");
        EXPECT_TRUE(plat::FileExists(m_dir.Path() + "/alice.CMD")) << lost;
        // The second round loses its connection, and a new round needs one to send its request.
        Connect();
    }
}

TEST_F(CharSelectTest, ADoubleClickOnACharacterEntersWithIt) {
    // This list comes as a message and not through the session, the other way the window receives
    // one.
    auto list = std::make_unique<CCharListMsg>();
    list->AddChar(Entry("amy", 1));
    list->AddChar(Entry("ben", 2));
    // The server's handler posts the list when the window is open.
    PostMessageTo(0, m_window, 0, MSG_CHAR_LIST, std::move(list), nullptr);
    m_driver.Frame();
    ASSERT_EQ(m_window->GetCount(), 2);
    const size_t queued = Queued();
    // The point lies on the second slot while the first character is selected, so the double click
    // has to select "ben" before it enters.
    m_driver.DoubleClick(0, 131 + 183 + 20, 180);
    m_driver.Frame();
    ASSERT_EQ(Queued(), queued + 1);
    EXPECT_EQ(LastQueued(), (std::vector<uint8_t>{43, 3, 'b', 'e', 'n'}));
    EXPECT_TRUE(m_window->IsEntering());
}

TEST_F(CharSelectTest, NothingSelectedGivesTheBoxAndSendsNothing) {
    Load(0);
    const size_t queued = Queued();
    const int32_t boxes = MessageBoxes();
    // With an empty list Enter opens a box instead of sending a request without a name.
    Key(plat::VK_RETURN);
    EXPECT_EQ(Queued(), queued);
    EXPECT_EQ(MessageBoxes(), boxes + 1);
    EXPECT_EQ(m_window->GetAction(), CHAR_SELECT_NONE);
    ClickButton(CCharSelectWindow::kDelete);  // no one to delete: no question
    EXPECT_FALSE(m_window->GetDeleteBox()->IsDrawOn());
}

TEST_F(CharSelectTest, BackAndMakeEndTheWindowsPart) {
    Load(1);
    // A value other than 0 is needed here to see that going back resets it.
    GameSession().m_loginFlow = 1;
    ClickButton(CCharSelectWindow::kMake);
    EXPECT_EQ(m_window->GetAction(), CHAR_SELECT_CREATE);
    EXPECT_FALSE(TakesInput(CCharSelectWindow::kBack));
    // Make has taken the input from the buttons, but Escape still works and replaces the create
    // action with back.
    Key(plat::VK_ESCAPE);
    EXPECT_EQ(m_window->GetAction(), CHAR_SELECT_BACK);
    EXPECT_EQ(GameSession().m_loginFlow, 0);
}

TEST_F(CharSelectTest, TheQuestionNamesTheCharacterAndCancelOnlyHidesIt) {
    Load({Entry("alice", 1), Entry("bob", 2)});
    ClickButton(CCharSelectWindow::kDelete);
    CMessageBox* box = m_window->GetDeleteBox();
    ASSERT_TRUE(box->IsDrawOn());
    EXPECT_EQ(box->GetKindId(), CHAR_DELETE_BOX_KIND);
    std::string text;
    // The box may split a row into several runs, so they are joined before the text is compared.
    for (const auto& run : box->Text().Row(0)) text += run.text;
    EXPECT_EQ(text, "Delete alice?");
    // The selection stays the one the box names: neither the arrow key nor a
    // click on the other pedestal picks bob under the question.
    Key(plat::VK_RIGHT);
    EXPECT_EQ(m_window->GetSelected(), 0);
    ClickSlot(1);
    EXPECT_EQ(m_window->GetSelected(), 0);
    const size_t queued = Queued();
    AnswerQuestion(false);
    EXPECT_FALSE(box->IsDrawOn());
    EXPECT_EQ(Queued(), queued);
    EXPECT_FALSE(m_window->IsBusy());
}

TEST_F(CharSelectTest, FilesGoOnlyAfterTheServerAcceptsAndNeverForUnsafeNames) {
    // The program works in "work"; a name reaching out of it finds files beside it.
    m_dir.WriteFile("work/keep", "");
    // The file written just before creates the folder, which has to exist before the program can
    // work in it.
    qmtest::ScopedWorkingFolder work(m_dir.Path() + "/work");
    struct Case {
        const char* name;
        const char* file;  // the character's files, from the temporary folder
        bool accepted, filesGo;
    };
    // Two characters whose names differ only in a trail byte that looks like a
    // letter (0x83 0x41 and 0x83 0x61) are two characters with files of their own.
    plat::ScopedCodePage cp(plat::CP_SHIFT_JIS);
    // The refused case comes first and leaves the files, then the accepted one removes them. For
    // "../x" and "C:x" the deletion is accepted as well, but the files stay, because the name
    // could point to another place than the working folder.
    for (const Case& c : {Case{"alice", "work/alice", false, false}, Case{"alice", "work/alice", true, true},
                          Case{"../x", "x", true, false}, Case{"C:x", "work/C:x", true, false},
                          Case{"\x83\x41", "work/\x83\x61", true, false}}) {
        for (const char* ext : {".CMD", ".EMD"}) m_dir.WriteFile(std::string(c.file) + ext, "m");
        Load({Entry(c.name, 1)});
        ClickButton(CCharSelectWindow::kDelete);
        const size_t queued = Queued();
        AnswerQuestion(true);
        ASSERT_EQ(Queued(), queued + 1) << c.name;
        // The request is 45, the length and bytes of the name, then the length of the confirmation
        // text. Nothing was typed here, so that length is 0 and no text follows.
        std::vector<uint8_t> expected{45, uint8_t(std::strlen(c.name))};
        expected.insert(expected.end(), c.name, c.name + std::strlen(c.name));
        expected.push_back(0);
        EXPECT_EQ(LastQueued(), expected) << c.name;
        EXPECT_TRUE(m_window->IsDeleting());
        EXPECT_STREQ(m_window->GetMessageText(), "Deleting");
        // Asked, not yet answered: the files stay.
        EXPECT_TRUE(plat::FileExists(m_dir.Path() + "/" + c.file + ".CMD")) << c.name;
        Answer(c.accepted, "answer");
        EXPECT_FALSE(m_window->IsDeleting());
        EXPECT_STREQ(m_window->GetMessageText(), "answer");
        // The list follows the server's answer alone: a character goes from it even when its files
        // are kept.
        EXPECT_EQ(m_window->GetCount(), c.accepted ? 0 : 1) << c.name;
        for (const char* ext : {".CMD", ".EMD"})
            EXPECT_EQ(plat::FileExists(m_dir.Path() + "/" + c.file + ext), !c.filesGo) << c.name << ext;
    }
}

// The server refuses a delete: Delete takes clicks again, and the player
// can ask once more about the same character.
TEST_F(CharSelectTest, ARefusedDeleteCanBeAskedAgain) {
    Load({Entry("alice", 1), Entry("bob", 2)});
    ClickButton(CCharSelectWindow::kDelete);
    AnswerQuestion(true);
    ASSERT_TRUE(m_window->IsDeleting());
    EXPECT_FALSE(TakesInput(CCharSelectWindow::kDelete)) << "held while the server is asked";
    Answer(false, "refused");
    ASSERT_FALSE(m_window->IsDeleting());
    EXPECT_EQ(m_window->GetCount(), 2);
    EXPECT_TRUE(TakesInput(CCharSelectWindow::kDelete));
    ClickButton(CCharSelectWindow::kDelete);
    ASSERT_TRUE(m_window->GetDeleteBox()->IsDrawOn());
    // The count is taken again after the refusal, so the check shows that the second question
    // sends a request of its own.
    const size_t queued = Queued();
    AnswerQuestion(true);
    ASSERT_EQ(Queued(), queued + 1);
    EXPECT_EQ(LastQueued(), (std::vector<uint8_t>{45, 5, 'a', 'l', 'i', 'c', 'e', 0}));
    EXPECT_TRUE(m_window->IsDeleting());
}

// The server answers a deletion and sends the list without the character;
// both read in one frame, the list holds the characters left.
TEST_F(CharSelectTest, TheListThatComesWithTheDeletionsAnswerStays) {
    Load({Entry("alice", 1), Entry("bob", 2)});
    ClickButton(CCharSelectWindow::kDelete);
    AnswerQuestion(true);
    ASSERT_TRUE(m_window->IsDeleting());
    auto list = std::make_unique<CCharListMsg>();
    list->SetAccount("account");
    list->AddChar(Entry("bob", 2));
    // The list is placed before the answer is posted, so the window meets both in the same frame.
    // Alice stood at index 0, where bob stands now: removing whoever is at the old index would
    // empty the list.
    GameSession().m_charList = std::move(list);
    Answer(true, "deleted");
    EXPECT_FALSE(m_window->IsDeleting());
    ASSERT_EQ(m_window->GetCount(), 1);
    EXPECT_STREQ(m_window->GetName(0), "bob");
}

TEST_F(CharSelectTest, ANewListWhileAskingDeletesOnlyTheCharacterAskedAbout) {
    // The list comes again while the question (or the confirmation text)
    // is open: the answer deletes the character it named, never the one
    // that now stands in its place or is selected.
    for (const uint8_t value : {uint8_t(0), uint8_t(15)}) {
        SCOPED_TRACE(int(value));
        Load({Entry("alice", 1), Entry("bob", 2, value)});
        Key(plat::VK_RIGHT);
        ClickButton(CCharSelectWindow::kDelete);
        const size_t queued = Queued();
        if (value != 0) {
            AnswerQuestion(true);
            ASSERT_TRUE(m_window->IsConfirming());
        }
        // Bob was at index 1 and is now at 2, with alice in his old place. A deletion that kept
        // the index would name alice.
        Load({Entry("aaron", 0), Entry("alice", 1), Entry("bob", 2, value)});
        if (value != 0) {
            m_window->GetConfirmWindow()->Confirm();
            m_driver.Frame();
        } else {
            AnswerQuestion(true);
        }
        ASSERT_EQ(Queued(), queued + 1);
        EXPECT_EQ(LastQueued(), (std::vector<uint8_t>{45, 3, 'b', 'o', 'b', 0}));
        // The refusal ends the deletion, so Delete can be clicked again for the next part.
        Answer(false, "no");
        // Gone from the new list: nothing is sent.
        ClickButton(CCharSelectWindow::kDelete);
        Load({Entry("alice", 1)});
        AnswerQuestion(true);
        EXPECT_EQ(Queued(), queued + 1);
    }
}

TEST_F(CharSelectTest, AProtectedCharacterNeedsTheConfirmationText) {
    // Both values lead to the confirmation text, so accepting the question alone must not send a
    // request.
    for (uint8_t value : {uint8_t(11), uint8_t(20)}) {
        Load({Entry("alice", 1, value)});
        ClickButton(CCharSelectWindow::kDelete);
        const size_t queued = Queued();
        AnswerQuestion(true);
        CEMailEditWindow* confirm = m_window->GetConfirmWindow();
        ASSERT_TRUE(confirm->IsDrawOn()) << int(value);
        EXPECT_TRUE(m_window->IsConfirming());
        EXPECT_EQ(Queued(), queued);
        // Cancelled: nothing sent, the buttons back.
        confirm->Cancel();
        m_driver.Frame();
        EXPECT_FALSE(m_window->IsConfirming());
        EXPECT_EQ(Queued(), queued);
        EXPECT_TRUE(TakesInput(CCharSelectWindow::kDelete));
        // Confirmed: the text goes with the request.
        ClickButton(CCharSelectWindow::kDelete);
        AnswerQuestion(true);
        confirm->GetBox()->SetText("me@example.org");
        confirm->Confirm();
        m_driver.Frame();
        ASSERT_EQ(Queued(), queued + 1);
        // The 14 is the length of the text that follows, in the place where an unconfirmed
        // deletion has 0.
        std::vector<uint8_t> expected{45, 5, 'a', 'l', 'i', 'c', 'e', 14};
        for (char ch : std::string("me@example.org")) expected.push_back(uint8_t(ch));
        EXPECT_EQ(LastQueued(), expected);
        EXPECT_TRUE(m_window->IsDeleting());
        Answer(false, "no");
    }
}

// The player types the confirmation text and presses Enter, as in the other
// dialogs of the way in: the text goes with the request, not into thin air.
TEST_F(CharSelectTest, EnterInTheConfirmationTextSendsWhatWasTyped) {
    Load({Entry("alice", 1, 15)});
    ClickButton(CCharSelectWindow::kDelete);
    const size_t queued = Queued();
    AnswerQuestion(true);
    CEMailEditWindow* confirm = m_window->GetConfirmWindow();
    // The box has the focus as soon as the window opens, so the typed characters reach it without
    // a click.
    ASSERT_TRUE(confirm->GetBox()->IsFocused());
    m_driver.Type("me@example.org");
    m_driver.Frame();
    // Enter has to go to the confirmation window. If the select window took it, it would ask to
    // enter the game instead.
    Key(plat::VK_RETURN);
    m_driver.Frame();
    EXPECT_FALSE(confirm->IsDrawOn());
    ASSERT_EQ(Queued(), queued + 1);
    std::vector<uint8_t> expected{45, 5, 'a', 'l', 'i', 'c', 'e', 14};
    for (char ch : std::string("me@example.org")) expected.push_back(uint8_t(ch));
    EXPECT_EQ(LastQueued(), expected);
    EXPECT_TRUE(m_window->IsDeleting());
}

TEST_F(CharSelectTest, PetsCarryTheirEightColours) {
    CCharListEntry e = Entry("alice", 1);
    e.m_value2 = CHAR_MONSTER_BASE + 7;
    // Colours 1..7 and 0 from the low bit up; the top byte is not a colour.
    e.m_value3 =
        0xFF000000u | (1u << 0) | (2u << 3) | (3u << 6) | (4u << 9) | (5u << 12) | (6u << 15) | (7u << 18);
    Load({e, Entry("bob", 2)});
    ASSERT_NE(m_window->GetPet(0), nullptr);
    // Bob's entry sets no second value, so he has no pet and its pointer is null.
    EXPECT_EQ(m_window->GetPet(1), nullptr);
    const uint8_t* colours = m_window->GetPet(0)->m_colours;
    // Each colour takes three bits. In octal the low 24 bits read 07654321, one digit for each
    // colour from the right, so the eighth is 0. For the third, shifting right by 6 and keeping
    // three bits gives 3.
    EXPECT_EQ(std::vector<uint8_t>(colours, colours + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(m_window->GetPet(0)->m_direction, 8);
    EXPECT_EQ(m_window->GetChar(0)->m_direction, 8);
}

TEST_F(CharSelectTest, ReleaseHandsTheListBackToTheSession) {
    Load(2);
    // On its release the window puts the list back into the session, where the next select window
    // can find it.
    m_driver.Mgr().RemoveWindow(m_window);
    m_driver.Frame();
    ASSERT_NE(GameSession().m_charList, nullptr);
    EXPECT_EQ(GameSession().m_charList->Count(), 2u);
}

TEST_F(CharSelectTest, DrawingLeavesTheCharacterOptionAsItWas) {
    CCharListEntry e = Entry("alice", 1);
    e.m_value2 = CHAR_MONSTER_BASE + 7;
    Load({e, Entry("bob", 2), Entry("carol", 3), Entry("dave", 4)});
    // The option is set to a known value first. Drawing may change it on the way but has to put it
    // back.
    g_options.SetByte(32, 0);
    // Drawing is switched on here, since the characters' drawing code is what the test is about.
    m_driver.DrawFrames(true);
    m_driver.Frame(2);
    EXPECT_EQ(g_options.GetByte(32), 0);
}

// Characters with an animation of their own: the selected one plays motion 2.
class CharSelectAnimatedTest : public CharSelectTest {
protected:
    static constexpr uint32_t kCharAni = 100;
    // The animation file and all tables are written before the resource manager is created, so it
    // finds them complete. The global pointers refer to members of this fixture and have to be
    // cleared in the destructor.
    CharSelectAnimatedTest() {
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        // Motions 0 and 2 are enough: 0 for a character at rest and 2 for the selected one.
        for (uint32_t m : {0u, 2u})
            motions.push_back(anitest::Motion(m, {Direction(0, {Layer({Image(0)})}, 80)}));
        const std::vector<uint8_t> bytes = WriteAniFile(File(14, motions));
        // The file name is the animation's id, 100, filled up to four digits.
        m_aniDir.WriteFile("0100.z5a", std::vector<unsigned char>(bytes.begin(), bytes.end()));
        g_config.m_folders[FOLDER_ANIMATION] = m_aniDir.Path();
        g_pAniMgr = &m_aniMgr;
        // Two rows cover CHAR_PLAYER_BASE and the one after it, which the second character uses.
        // Both point to the same animation.
        qmtest::TableBuilder players(2, 6);
        players.Text(2).Ref(5).Set(5, 0, {kCharAni, 0, 0}).Set(5, 1, {kCharAni, 0, 0});
        m_db.Write(CCharResourceMgr::PLAYER_FILE, players);
        qmtest::TableBuilder monsters(8, 16);
        monsters.Ref(3);
        // Eight rows reach up to CHAR_MONSTER_BASE + 7, and the pet below uses the one at + 3.
        for (int r = 0; r < 8; ++r) monsters.Set(3, r, {kCharAni, 0, 0}).Set(15, r, 3);
        m_db.Write(CCharResourceMgr::MONSTER_FILE, monsters);
        // These tables are present but have no rows, so nothing in them changes how the characters
        // look.
        for (int file : {int(CCharResourceMgr::NPC_FILE), int(CCharResourceMgr::CLASS_ANI_FILE),
                         int(CCharResourceMgr::ID_ANI_FILE), int(CCharResourceMgr::LEVEL_COLOR_FILE),
                         int(CCharResourceMgr::GROUP_FILE)})
            m_db.Write(file, qmtest::TableBuilder(0, 1));
        m_resources = std::make_unique<CCharResourceMgr>();
        g_pCharResourceMgr = m_resources.get();
    }
    ~CharSelectAnimatedTest() override {
        // The windows go first, while the managers behind their characters' animations still
        // exist. Clearing the pointers before this would leave the characters without them during
        // their own destruction.
        m_driver.Mgr().DeleteAllChildren();
        g_pCharResourceMgr = nullptr;
        g_pAniMgr = nullptr;
        g_config.m_folders[FOLDER_ANIMATION] = m_oldFolder;
    }
    // Gives -1 for a character without an animation, which no real motion id here equals.
    int32_t MotionOf(int index) {
        CAniObject* ani = m_window->GetChar(index)->GetAniObject();
        return ani ? ani->GetCurrentMotionId() : -1;
    }

    // Initialised before the constructor body puts the temporary folder into the configuration, so
    // the old path can be restored at the end.
    std::string m_oldFolder = g_config.m_folders[FOLDER_ANIMATION];
    qmtest::TempDir m_aniDir;
    CAniMgr m_aniMgr;
    ScopedAniObjectHooks m_hooks{AniObjectHooks()};
    qmtest::ScopedDatabase m_db;
    std::unique_ptr<CCharResourceMgr> m_resources;
};

TEST_F(CharSelectAnimatedTest, TheSelectedCharacterPlaysMotionTwo) {
    CCharListEntry first = Entry("amy", 1);
    first.m_value2 = CHAR_MONSTER_BASE + 3;  // a pet shown beside her
    CCharListEntry second = Entry("ben", 2);
    second.m_value = CHAR_PLAYER_BASE + 1;
    // The unknown item must not keep the character from getting its animation.
    second.m_optional[0] = 5000;  // an item the table does not know: nothing worn
    Load({first, second});
    ASSERT_NE(m_window->GetChar(0)->GetAniObject(), nullptr);
    ASSERT_NE(m_window->GetPet(0)->GetAniObject(), nullptr);
    EXPECT_EQ(MotionOf(0), 2);
    EXPECT_EQ(MotionOf(1), 0);
    // One key press changes both: the character left behind returns to motion 0, and the new
    // choice starts motion 2.
    Key(plat::VK_RIGHT);
    EXPECT_EQ(MotionOf(0), 0);
    EXPECT_EQ(MotionOf(1), 2);
    EXPECT_EQ(m_window->GetPet(0)->GetAniObject()->GetCurrentMotionId(), 0);
    // Drawing runs here with real animations, a pet included, which the tests without the resource
    // tables do not reach.
    m_driver.DrawFrames(true);
    m_driver.Frame(2);
}

}  // namespace
