// The emoticon window and the chat macro window on the driver's input queue,
// with the user's character "Me" whose files they keep.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/paths.h"
#include "tests/anim/ani_test_util.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/community/club_fixture.h"
#include "ui/button.h"
#include "windows/community/chat_macro_window.h"
#include "windows/community/community_draw.h"
#include "windows/community/emoticon_window.h"

namespace {

constexpr uint32_t kGroupAni = 7100;

// Text table 14: the group animations' names, a few emoticon texts (the
// fixture's emoticon table knows "hi" for everyone and "dance" only for
// another type), the macros' first text.
std::map<int, std::vector<std::string>> Texts() {
    std::vector<std::string> rows(800);
    for (int g : {160, 161, 162, 163}) rows[size_t(g)] = "Group" + std::to_string(g - 160);
    rows[745] = "Group4";
    rows[189 + 13] = "hi";    // group 1, cell 13
    rows[189 + 0] = "dance";  // group 1, cell 0
    rows[189 + 7] = "never";  // cell 7 of group 1 has no text whatever the table says
    rows[269] = "Macro ";
    return {{14, rows}};
}

class EmoticonMacroTest : public clubtest::ClubFixture {
protected:
    void SetUp() override {
        ClubFixture::SetUp();
        // Five group animations with the cells' motions and directions.
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        for (uint32_t m = 0; m < 7; ++m) {
            std::vector<AniFileDirection> directions;
            for (uint8_t d : EMOTICON_DIRECTIONS) directions.push_back(Direction(d, {Layer({Image(0)})}, 20));
            motions.push_back(Motion(m, directions));
        }
        qmtest::TableBuilder names(5, 2);
        names.Text(0).U32(1);
        for (int g = 0; g < 5; ++g) {
            m_ani.Write(kGroupAni + uint32_t(g), anitest::File(14, motions));
            names.Set(0, g, "Group" + std::to_string(g)).Set(1, g, kGroupAni + uint32_t(g));
        }
        m_db.Write(PLAY_NAME_TABLE_FILE, names);
        m_play.Init();
        m_macros = m_driver.Add(new CChatMacroWindow);
        for (int i = 0; i < CHAT_MACROS; ++i) {
            m_boxes[i] = m_driver.Add(new CChatMacroEditBox(i));
            m_boxes[i]->LinkWindow(m_macros);
        }
        m_macros->Hide();  // as the game's set makes it
        m_emoticons = m_driver.Add(new CEmoticonWindow);
        m_emoticons->LinkWindow(m_macros);
        m_emoticons->SetPosition(100, 100);
        m_emoticons->Show();
        m_emoticons->SetActive(true, false);
        m_driver.Frame();
        Sent();
    }

    void ClickButton(CBaseWindow* window, const char* name, int button = 0) {
        CButton* b = FindChildButton(window, name);
        ASSERT_NE(b, nullptr) << name;
        if (!b->GetImage()) b->SetImage(20, 14, "");
        b->UpdateRect();
        const WindowRect r = b->GetRect();
        m_driver.Click(button, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_driver.Frame(2);
    }
    // The centre of palette cell c and of quick slot i.
    static int32_t CellX(int c) { return 100 + 85 + 31 * (c % 8) + 12; }
    static int32_t CellY(int c) { return 100 + 35 + 31 * (c / 8) + 12; }
    static int32_t SlotX(int i) { return 100 + 22 + 31 * i + 12; }
    static constexpr int32_t kSlotY = 100 + 171 + 12;
    void Drag(int cell, int slot) {
        m_driver.Press(0, CellX(cell), CellY(cell));
        m_driver.Frame();
        m_driver.MoveTo(SlotX(slot), kSlotY);
        m_driver.Frame();
        m_driver.Release(0, SlotX(slot), kSlotY);
        m_driver.Frame(2);
    }
    std::vector<uint8_t> ReadFile(const char* name) {
        std::vector<uint8_t> bytes;
        plat::ReadWholeFile(name, bytes);
        return bytes;
    }

    qmtest::TempDir m_dir;
    qmtest::ScopedWorkingFolder m_folder{m_dir.Path()};
    qmtest::ScopedTextTables m_ownTexts{Texts()};
    CEmoticonWindow* m_emoticons = nullptr;
    CChatMacroWindow* m_macros = nullptr;
    CChatMacroEditBox* m_boxes[CHAT_MACROS] = {};
};

TEST_F(EmoticonMacroTest, ACellDraggedToASlotIsKeptInTheFileAndSentByItsSlot) {
    ClickButton(m_emoticons, "EMOTICON_GROUP_BUTTON1");
    ASSERT_EQ(m_emoticons->GetGroup(), 1);
    // Cell 13 of group 1 onto slot 4: motion 2, direction index 3.
    Drag(13, 4);
    EXPECT_EQ(m_emoticons->Slots()[4], (EmoticonSlot{1, 2, 3}));
    const std::vector<uint8_t> file = ReadFile("Me.EMD");
    ASSERT_EQ(file.size(), 120u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 48, file.begin() + 60),
              (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_TRUE(m_emoticons->UseSlot(4));
    EXPECT_EQ(Sent(), std::vector<qmreq::Bytes>{qmreq::Bytes({35, 7})});

    // "dance" is another type's: the slot counts as used and sends nothing;
    // cell 7 has no text at all, and an empty slot is no slot.
    Drag(0, 1);
    Drag(7, 2);
    EXPECT_TRUE(m_emoticons->UseSlot(1));
    EXPECT_FALSE(m_emoticons->UseSlot(2));
    EXPECT_FALSE(m_emoticons->UseSlot(9));
    EXPECT_TRUE(Sent().empty());

    // The tip names the cell under the mouse, none for cell 7.
    m_driver.MoveTo(CellX(13), CellY(13));
    m_driver.Frame(2);
    EXPECT_STREQ(m_emoticons->GetToolTipText(), "hi");
    m_driver.MoveTo(CellX(7), CellY(7));
    m_driver.Frame(2);
    EXPECT_STREQ(m_emoticons->GetToolTipText(), "");

    // A right click empties a slot and writes the file; on an empty slot it
    // writes nothing.
    m_driver.Click(1, SlotX(4), kSlotY);
    m_driver.Frame(2);
    EXPECT_TRUE(m_emoticons->Slots()[4].Empty());
    EXPECT_TRUE(ReadFile("Me.EMD") != file);
    ASSERT_TRUE(plat::RemoveFile("Me.EMD"));
    m_driver.Click(1, SlotX(9), kSlotY);
    m_driver.Frame(2);
    EXPECT_FALSE(plat::FileExists("Me.EMD"));
}

TEST_F(EmoticonMacroTest, SlotsComeFromTheFileWhenShownAndAnUnsetFieldLeavesTheSlot) {
    EmoticonSlots slots;
    slots[0] = {1, 2, 3};
    slots[2] = {0, EMOTICON_NONE, 0};
    std::vector<uint8_t> bytes = BuildEmoticonSlots(slots);
    ASSERT_TRUE(plat::WriteFileAtomic("Me.EMD", bytes.data(), bytes.size()));
    m_emoticons->Hide();
    m_emoticons->Show();
    EXPECT_EQ(m_emoticons->Slots()[0], (EmoticonSlot{1, 2, 3}));
    EXPECT_TRUE(m_emoticons->Slots()[2].Empty());
    // The chat macro button opens the macro window.
    ClickButton(m_emoticons, "EMOTICON_CHAT_MACRO");
    EXPECT_TRUE(m_macros->IsVisibleInTree());
    EXPECT_EQ(m_macros->GetX(), 250);
}

// A character's file longer than any the windows write is read as none: the
// slots stay empty and the macros start from the table.
TEST_F(EmoticonMacroTest, FilesLongerThanTheWindowsWriteAreNotRead) {
    EmoticonSlots slots;
    slots[0] = {1, 2, 3};
    std::vector<uint8_t> emoticons = BuildEmoticonSlots(slots);
    emoticons.resize(EMOTICON_FILE_MAX + 1, 0xFF);
    ASSERT_TRUE(plat::WriteFileAtomic("Me.EMD", emoticons.data(), emoticons.size()));
    m_emoticons->Hide();
    m_emoticons->Show();
    EXPECT_TRUE(m_emoticons->Slots()[0].Empty());
    ChatMacros macros;
    for (std::string& m : macros) m = std::string(CHAT_MACRO_MAX, 'm');
    std::vector<uint8_t> longest = BuildChatMacros(macros);
    ASSERT_EQ(longest.size(), CHAT_MACRO_FILE_MAX);
    ASSERT_TRUE(plat::WriteFileAtomic("Me.CMD", longest.data(), longest.size()));
    m_macros->LoadChatMacros();
    EXPECT_EQ(m_macros->GetMacro(9), macros[9]);
    longest.push_back(0);
    ASSERT_TRUE(plat::WriteFileAtomic("Me.CMD", longest.data(), longest.size()));
    m_macros->LoadChatMacros();
    EXPECT_STREQ(m_macros->GetMacro(9), "Macro 9");
}

TEST_F(EmoticonMacroTest, MacrosStartFromTheTableAreWrittenOnHideAndEditedInTheirBoxes) {
    m_macros->LoadChatMacros();
    EXPECT_STREQ(m_macros->GetMacro(0), "Macro 0");
    EXPECT_STREQ(m_macros->GetMacro(9), "Macro 9");
    EXPECT_FALSE(plat::FileExists("Me.CMD"));  // written only when the window is hidden
    m_macros->Open();
    m_driver.Frame();
    // A press on the first row types into box 0; Tab moves on, and from the
    // sixth visible row back to the first.
    m_driver.Click(0, 250 + 100, 150 + 39 + 5);
    m_driver.Frame(2);
    ASSERT_TRUE(m_boxes[0]->IsActiveFlag());
    g_pEditMgr->SetText("%d and %s");
    m_driver.Key(0x0F, plat::VK_TAB);
    m_driver.Frame(2);
    EXPECT_TRUE(m_boxes[1]->IsActiveFlag());
    EXPECT_STREQ(m_macros->GetMacro(0), "%d and %s");
    m_boxes[1]->SetActive(false, false);
    m_boxes[5]->SetActive(true, false);
    m_driver.Key(0x0F, plat::VK_TAB);
    m_driver.Frame(2);
    EXPECT_TRUE(m_boxes[0]->IsActiveFlag());
    g_pEditMgr->SetText("");
    m_driver.Key(0x1C, plat::VK_RETURN);
    m_driver.Frame(2);
    EXPECT_FALSE(m_boxes[0]->IsActiveFlag());
    EXPECT_STREQ(m_macros->GetMacro(0), "");

    ClickButton(m_macros, "CHAT_MACRO_CLOSE_BUTTON");
    EXPECT_FALSE(m_macros->IsVisibleInTree());
    ChatMacros back;
    const std::vector<uint8_t> file = ReadFile("Me.CMD");
    ASSERT_TRUE(ParseChatMacros(file.data(), file.size(), &back));
    EXPECT_EQ(back[0], "");
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(back[1], "Macro 1");
}

// Each press on a row types into that row's box, though the one before
// went to another box or beside the window; a press beside the window is
// the field's.
TEST_F(EmoticonMacroTest, EachPressOnARowTypesIntoItAndOneBesideIsTheFields) {
    auto* field = new uitest::FieldStandIn;
    m_driver.Mgr().AddChild(field);
    field->Show();
    m_macros->Open();
    m_driver.Frame();
    const int32_t rowX = 250 + 100, rowY = 150 + 39 + 5;
    struct Step {
        const char* what;
        int32_t x, y;
        int box;  // the box typed into after the press, -1 none
        int reaching;
    } const steps[] = {
        {"the first row", rowX, rowY, 0, 0},
        {"the second row, right after", rowX, rowY + 19, 1, 0},
        {"beside the window", 700, 550, -1, 1},
        {"the third row", rowX, rowY + 19 * 2, 2, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        m_driver.Click(0, s.x, s.y);
        m_driver.Frame(2);
        for (int i = 0; i < CHAT_MACROS; ++i) EXPECT_EQ(m_boxes[i]->IsActiveFlag(), i == s.box) << i;
        EXPECT_EQ(field->m_presses, s.reaching);
    }
}

TEST_F(EmoticonMacroTest, AMacroIsSentAtMostOnceASecond) {
    EXPECT_FALSE(m_macros->CanUseMacro());  // within a second of the window's making
    m_driver.Clock().Advance(1001);
    EXPECT_TRUE(m_macros->CanUseMacro());
    m_driver.Clock().Advance(999);
    EXPECT_FALSE(m_macros->CanUseMacro());
    m_driver.Clock().Advance(2);
    EXPECT_TRUE(m_macros->CanUseMacro());
}

}  // namespace
