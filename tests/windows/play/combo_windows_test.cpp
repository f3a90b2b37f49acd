// The combo windows and the combo timer: the combo in use shown pressed
// (the pending request's combo first), choosing and refusing through the
// input queue, the set-up window opened by a double click with the slots,
// candidates and finishes of the character, filling and dropping into
// slots, the finish list's availability from the server, the save's
// requests, the preview's motions, and the timer's marker around its 500 ms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "anim/render_queue.h"
#include "data/skill_table_mgr.h"
#include "net/handlers/char_records.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "tests/anim/ani_test_util.h"
#include "tests/windows/play/items_fixture.h"
#include "ui/button.h"
#include "windows/play/combo_setup_window.h"
#include "windows/play/combo_timer_window.h"
#include "windows/play/combo_window.h"
#include "world/chars/char_mgr.h"

namespace {

using namespace itemwin;

// Skill rows: six combo skills (column 6) of types 0-5 and one plain skill.
enum : int32_t { kJab, kKick, kSweep, kSpin, kDash, kLeap, kHeal, kRows };
constexpr const char* kNames[] = {"Jab", "Kick", "Sweep", "Spin", "Dash", "Leap", "Heal"};

qmtest::TableBuilder ComboSkillTable() {
    qmtest::TableBuilder t(kRows, 63);
    t.U32(SKILL_COL_ID).Text(SKILL_COL_NAME).U8(SKILL_COL_BYTE_5).U8(SKILL_COL_BYTE_6).U8(SKILL_COL_BYTE_16);
    t.Ref(SKILL_COL_REF_12).Nested(SKILL_COL_LEVELS);
    for (int32_t row = 0; row < kRows; ++row) {
        t.Set(SKILL_COL_ID, row, SKILL_ID_BASE + uint32_t(row)).Set(SKILL_COL_NAME, row, kNames[row]);
        t.Set(SKILL_COL_REF_12, row, {5, 0, 0});
        // Kick plays motion 13 in the preview, Sweep none.
        t.Set(SKILL_COL_BYTE_5, row, row == kKick ? 6 : row == kSweep ? 9 : 0);
        t.Set(SKILL_COL_BYTE_6, row, row == kHeal ? 0 : 1);
        // Jab's type and Kick's level kind are past the tags.
        t.Set(SKILL_COL_BYTE_16, row, row == kJab ? 9 : row);
        qmtest::TableBuilder levels(2, 33);
        levels.U16(28).U8(30).U16(31).U16(32);
        for (int level = 0; level < 2; ++level)
            levels.Set(28, level, 3 + level)
                .Set(30, level, row == kKick ? 6 : 2)
                .Set(31, level, 5)
                .Set(32, level, 7);
        t.Set(SKILL_COL_LEVELS, row, levels.Layout());
    }
    return t;
}

class ComboWindowsTest : public ItemsFixture {
protected:
    void SetUp() override {
        m_db.Write(SKILL_TABLE_FILE, ComboSkillTable());
        for (int file : {13, 31}) m_db.Write(file, qmtest::TableBuilder(0, 1));
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        ItemsFixture::SetUp();
        // The skills' icons and the finishes' pictures.
        for (uint32_t animation : {5u, COMBO_FINISH_ANIMATION})
            m_ani.Write(animation, anitest::OneLayer({anitest::Image(0)}));
        // The first combo skill learned fills the combos: Jab four times.
        for (int32_t row : {kJab, kKick, kHeal, kSweep, kSpin, kDash, kLeap})
            Data()->AddOrUpdateSkill(SKILL_ID_BASE + uint32_t(row), 1, 1, uint8_t(10 + row));
        Data()->SetComboLength(3);
        const uint32_t second[5] = {kKick, kSweep, kSpin, kJab, 0};
        Data()->SetComboEntry(1, 25, second);
        m_combos = Hud<CComboWindow>(HUD_COMBO);
        m_setup = Hud<CComboSetupWindow>(HUD_COMBO_SETUP);
        ASSERT_TRUE(m_combos && m_setup);
        m_combos->Show();
        m_combos->SetPosition(100, 100);
        for (int32_t c = 0; c < COMBO_COUNT; ++c) m_combos->GetComboButton(c)->SetImage(20, 20, "");
        Sent();
    }
    void TearDown() override {
        ItemsFixture::TearDown();
        g_pSkillTableMgr = nullptr;
        m_skills.reset();
    }
    void Click(CBaseWindow* control) {
        m_driver.Click(0, control->GetX() + 5, control->GetY() + 5);
        m_driver.Frame();
    }
    void Busy() {
        Data()->m_actionStart[CCharData::DELAY_SKILL_AFTER] = plat::timeGetTime();
        Data()->m_actionDelay[CCharData::DELAY_SKILL_AFTER] = 1000;
    }
    int32_t MessageBoxes() {
        std::vector<CBaseWindow*> boxes;
        return m_driver.Mgr().FindAllWindowsByName(MESSAGE_BOX_NAME, &boxes);
    }
    std::vector<int32_t> PressedButtons() {
        m_combos->Draw();
        std::vector<int32_t> pressed;
        for (int32_t c = 0; c < COMBO_COUNT; ++c)
            if (m_combos->GetComboButton(c)->GetState() == 2) pressed.push_back(c);
        return pressed;
    }
    // Opens the set-up window on the combo with a double click on its row.
    void OpenSetup(int32_t combo) {
        m_driver.DoubleClick(0, 100 + 100, 100 + 25 + 44 * combo + 20);
        m_driver.Frame();
        ASSERT_TRUE(m_setup->IsDrawOn());
        m_openedAt = {m_setup->GetX(), m_setup->GetY()};
        m_setup->SetPosition(200, 150);
        for (int32_t i = 0; i < 3; ++i) m_setup->GetControlButton(i)->SetImage(50, 16, "");
        for (int32_t i = 0; i < 4; ++i) m_setup->GetTabButton(i)->SetImage(40, 12, "");
    }
    // The middle of a list row and of a slot of the set-up window.
    int32_t ListY(int32_t row) const { return 150 + 28 + 32 * row + 16; }
    int32_t SlotX(int32_t slot) const { return 200 + 181 + 37 * slot + 18; }

    std::unique_ptr<CSkillTableMgr> m_skills;
    std::pair<int32_t, int32_t> m_openedAt;
    CComboWindow* m_combos = nullptr;
    CComboSetupWindow* m_setup = nullptr;
};

TEST_F(ComboWindowsTest, TheCombosOfTheCharacterAndTheOneInUse) {
    EXPECT_EQ(m_combos->SlotCount(), 3);
    EXPECT_EQ(m_combos->SlotRow(0, 3), uint32_t(kJab));
    EXPECT_EQ(m_combos->SlotRow(1, 0), uint32_t(kKick));
    EXPECT_TRUE(m_combos->HasSlotIcon(1, 2));
    EXPECT_FALSE(m_combos->HasSlotIcon(1, 3));
    // The first combo skill made combo 0 current; a pending request shows
    // its combo pressed whatever the current one, as hot key 22 reads it.
    EXPECT_EQ(PressedButtons(), std::vector<int32_t>{0});
    Data()->m_comboRequestPending = 1;
    Data()->m_comboRequested = 2;
    EXPECT_EQ(PressedButtons(), std::vector<int32_t>{2});
    Data()->m_comboRequestPending = 0;
    // A combo button chooses through the input queue; busy, the refusal shows instead.
    Click(m_combos->GetComboButton(1));
    EXPECT_EQ(Data()->m_selectedCombo, 1);
    EXPECT_EQ(PressedButtons(), std::vector<int32_t>{1});
    Busy();
    const int32_t boxes = MessageBoxes();
    Click(m_combos->GetComboButton(2));
    EXPECT_EQ(Data()->m_selectedCombo, 1);
    EXPECT_EQ(MessageBoxes(), boxes + 1);
}

TEST_F(ComboWindowsTest, ADoubleClickOpensTheSetUpOnTheCombo) {
    OpenSetup(1);
    // The first opening places it in the middle of the 800 x 600 screen.
    EXPECT_EQ(m_openedAt, std::make_pair(400 - 412 / 2, 300 - 232 / 2));
    EXPECT_EQ(m_setup->Combo(), 1);
    EXPECT_EQ(m_setup->SelectedSlot(), 0);
    // The finishes are asked for on opening.
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({34, 0})}));
    EXPECT_EQ(m_setup->SlotCount(), 3);
    EXPECT_EQ(std::vector<uint32_t>({m_setup->Slot(0), m_setup->Slot(1), m_setup->Slot(2), m_setup->Slot(3)}),
              std::vector<uint32_t>({kKick, kSweep, kSpin, kKick}));
    // Six combo skills learned: the first four in learned order are offered.
    ASSERT_EQ(m_setup->CandidateCount(), COMBO_CANDIDATES);
    EXPECT_EQ(std::vector<uint32_t>({m_setup->CandidateRow(0), m_setup->CandidateRow(1),
                                     m_setup->CandidateRow(2), m_setup->CandidateRow(3)}),
              std::vector<uint32_t>({kJab, kKick, kSweep, kSpin}));
    // The list's lines; a type or level kind past the tags has an empty tag.
    EXPECT_EQ(m_setup->CandidateLine(2, 0), "[C]Sweep [Lv 1]");
    EXPECT_EQ(m_setup->CandidateLine(2, 1), "[C]ADP : 30/50/70");
    EXPECT_EQ(m_setup->CandidateLine(0, 0), "Jab [Lv 1]");
    EXPECT_EQ(m_setup->CandidateLine(1, 1), "ADP : 30/50/70");
    EXPECT_EQ(m_setup->CandidateHoverText(2), "14/535");
}

TEST_F(ComboWindowsTest, SlotsFillAndWrapAndLockedSlotsTakeNothing) {
    OpenSetup(1);
    // Slots 3 and 4 are beyond the slot count.
    for (int32_t slot : {0, 2, 3, 4}) {
        MouseAt(SlotX(slot), 150 + 210);
        EXPECT_EQ(m_setup->HitTestSlot(), slot < 3 ? slot : -1) << slot;
    }
    // Double clicks on Jab, Jab and Sweep fill slots 0-2 and wrap to 0.
    for (int32_t row : {0, 0, 2}) {
        m_driver.DoubleClick(0, 200 + 250, ListY(row));
        m_driver.Frame();
    }
    EXPECT_EQ(std::vector<uint32_t>({m_setup->Slot(0), m_setup->Slot(1), m_setup->Slot(2)}),
              std::vector<uint32_t>({kJab, kJab, kSweep}));
    EXPECT_EQ(m_setup->SelectedSlot(), 0);
    // Kick's icon dragged from the list and let go over slot 1.
    m_driver.Press(0, 200 + 250, ListY(1));
    m_driver.Frame();
    m_driver.MoveTo(200 + 260, ListY(1) + 4);
    m_driver.Frame();
    CDragObject* held = m_driver.Cursor().GetHeldObject();
    ASSERT_TRUE(held);
    ASSERT_EQ(held, m_setup->CandidateIcon(1));
    m_driver.MoveTo(SlotX(1), 150 + 210);
    m_driver.Frame();
    ScopedAniWindows drops(m_driver.Mgr());
    held->EndDrag();
    EXPECT_EQ(m_setup->Slot(1), uint32_t(kKick));
    EXPECT_EQ(m_setup->SelectedSlot(), 2);
    // Over no slot, or an object of another kind, nothing changes.
    MouseAt(200 + 100, 150 + 100);
    m_setup->DropIcon(m_setup->CandidateIcon(0));
    MouseAt(SlotX(1), 150 + 210);
    m_setup->DropIcon(nullptr);
    EXPECT_EQ(m_setup->Slot(1), uint32_t(kKick));
}

// The combos come with the first combo skill the character learns and the
// set-up offers each combo skill learned: windows open at that moment show
// them, and the slots being edited stay as the player left them.
TEST_F(ComboWindowsTest, OpenWindowsFollowTheComboSkillsLearned) {
    // A character that has learned no combo skill yet, both windows open.
    Data()->m_skillCount = 0;
    Data()->m_selectedCombo = -1;
    Data()->SetComboLength(0);
    m_combos->Show();
    OpenSetup(2);
    ASSERT_EQ(m_combos->SlotCount(), 0);
    ASSERT_EQ(m_setup->SlotCount(), 0);
    ASSERT_EQ(m_setup->CandidateCount(), 0);
    // Kick fills every combo.
    Data()->AddOrUpdateSkill(SKILL_ID_BASE + kKick, 1, 1, 11);
    ASSERT_EQ(m_combos->SlotCount(), 4);
    for (int32_t c = 0; c < COMBO_COUNT; ++c) {
        EXPECT_EQ(m_combos->SlotRow(c, 3), uint32_t(kKick)) << c;
        EXPECT_TRUE(m_combos->HasSlotIcon(c, 3)) << c;
    }
    EXPECT_EQ(m_setup->SlotCount(), 4);
    EXPECT_EQ(m_setup->Slot(0), uint32_t(kKick));
    ASSERT_EQ(m_setup->CandidateCount(), 1);
    // Spin learned: offered, and chosen for slot 0.
    Data()->AddOrUpdateSkill(SKILL_ID_BASE + kSpin, 1, 1, 13);
    ASSERT_EQ(m_setup->CandidateCount(), 2);
    EXPECT_EQ(m_setup->CandidateRow(1), uint32_t(kSpin));
    m_driver.DoubleClick(0, 200 + 250, ListY(1));
    m_driver.Frame();
    ASSERT_EQ(m_setup->Slot(0), uint32_t(kSpin));
    // A plain skill offers nothing; Dash is offered, slot 0 keeps Spin.
    Data()->AddOrUpdateSkill(SKILL_ID_BASE + kHeal, 1, 1, 16);
    EXPECT_EQ(m_setup->CandidateCount(), 2);
    Data()->AddOrUpdateSkill(SKILL_ID_BASE + kDash, 1, 1, 14);
    EXPECT_EQ(m_setup->CandidateCount(), 3);
    EXPECT_EQ(m_setup->Slot(0), uint32_t(kSpin));
    EXPECT_EQ(m_setup->SelectedSlot(), 1);
    // Spin taken away (message 33): no longer offered.
    ASSERT_TRUE(Data()->RemoveSkill(true, 13));
    EXPECT_EQ(m_setup->CandidateCount(), 2);
    EXPECT_EQ(m_setup->CandidateRow(1), uint32_t(kDash));
}

// The pointer rests on a candidate, the button goes down and the hand
// reaches the next row before the first move is seen: the pressed
// candidate's icon is the one carried.
TEST_F(ComboWindowsTest, TheListDragsThePressedCandidate) {
    OpenSetup(1);
    struct Case {
        int32_t row, dy;
    };
    for (const Case& c : {Case{0, 4}, Case{0, 30}, Case{2, -30}}) {
        m_driver.MoveTo(200 + 250, ListY(c.row));
        m_driver.Frame(2);
        m_driver.Press(0, 200 + 250, ListY(c.row));
        m_driver.Frame();
        m_driver.MoveTo(200 + 254, ListY(c.row) + c.dy);
        m_driver.Frame();
        CDragObject* held = m_driver.Cursor().GetHeldObject();
        EXPECT_EQ(held, m_setup->CandidateIcon(c.row)) << c.row << " " << c.dy;
        // Let go over nothing that takes it.
        m_driver.MoveTo(200 + 100, 150 + 100);
        m_driver.Frame();
        ScopedAniWindows drops(m_driver.Mgr());
        if (held) held->EndDrag();
        m_driver.Release(0, 200 + 100, 150 + 100);
        m_driver.Frame();
    }
}

TEST_F(ComboWindowsTest, FinishesFollowTheServersFlags) {
    OpenSetup(0);
    Sent();
    Click(m_setup->GetTabButton(2));
    EXPECT_EQ(m_setup->Tab(), CComboSetupWindow::TAB_FINISHES);
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{Bytes({34, 0})}));
    // The server allows finishes 1 and 2 (message 114 form 0).
    auto options = std::make_unique<CComboOptionsMsg>();
    options->m_bits[0] = options->m_bits[1] = 1;
    PostMessageTo(0, m_setup, 0, MSG_COMBO_OPTIONS, MsgDataPtr(options.release()), nullptr);
    m_driver.Frame();
    EXPECT_TRUE(m_setup->IsFinishAvailable(2));
    EXPECT_FALSE(m_setup->IsFinishAvailable(3));
    // Finish 3 takes neither hover nor double click; finish 2 is chosen.
    MouseAt(200 + 250, ListY(2));
    EXPECT_EQ(m_setup->HitTestList(), -1);
    m_driver.DoubleClick(0, 200 + 250, ListY(2));
    m_driver.Frame();
    EXPECT_EQ(m_setup->Finish(), 0);
    m_driver.DoubleClick(0, 200 + 250, ListY(1));
    m_driver.Frame();
    EXPECT_EQ(m_setup->Finish(), 2);
    // Finish 1's picture dropped on the finish box.
    MouseAt(200 + 390, 150 + 210);
    m_setup->DropIcon(m_setup->FinishImage(1));
    EXPECT_EQ(m_setup->Finish(), 1);
    Click(m_setup->GetTabButton(0));
    EXPECT_EQ(m_setup->Tab(), CComboSetupWindow::TAB_SKILLS);
}

TEST_F(ComboWindowsTest, SavingSendsTheSlotsAndTheFinish) {
    // Busy: the refusal, nothing stored or sent.
    OpenSetup(1);
    Sent();
    m_driver.DoubleClick(0, 200 + 250, ListY(0));
    m_driver.Frame();
    Busy();
    const int32_t boxes = MessageBoxes();
    Click(m_setup->GetControlButton(CComboSetupWindow::CONTROL_SAVE));
    EXPECT_EQ(MessageBoxes(), boxes + 1);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Data()->m_combos[1][0], uint32_t(kKick));
    Data()->m_actionDelay[CCharData::DELAY_SKILL_AFTER] = 0;
    // The slots with their flag bytes (27 bytes of request 13); no finish
    // chosen (the combo had finish 0): 34/1 with it.
    Click(m_setup->GetControlButton(CComboSetupWindow::CONTROL_SAVE));
    auto slot = [](uint8_t row, uint8_t flag) {
        return std::vector<uint8_t>{0x00, 0x2D, 0xC6, uint8_t(0xC0 + row), flag};
    };
    std::vector<uint8_t> set{13, 1};
    for (auto part : {slot(kJab, 10), slot(kSweep, 12), slot(kSpin, 13), slot(kKick, 11), slot(kKick, 11)})
        set.insert(set.end(), part.begin(), part.end());
    ASSERT_EQ(set.size(), 27u);
    EXPECT_EQ(Sent(), (std::vector<chattest::Bytes>{chattest::Bytes(set), Bytes({34, 1, 1, 0})}));
    EXPECT_FALSE(m_setup->IsDrawOn());
    EXPECT_EQ(Data()->m_combos[1][0], uint32_t(kJab));
    EXPECT_EQ(m_combos->SlotRow(1, 0), uint32_t(kJab));
    // A combo without a finish (-1) sends the 27 bytes only.
    Data()->m_comboValues[2] = 9;
    OpenSetup(2);
    EXPECT_EQ(m_setup->Finish(), -1);
    Sent();
    Click(m_setup->GetControlButton(CComboSetupWindow::CONTROL_SAVE));
    const std::vector<chattest::Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 27u);
}

// The preview model is the setup window's own: the field's character pass
// leaves it out (its field caption with it) and the pointer never points at
// it, in the window or where it stands on the map.
TEST_F(ComboWindowsTest, TheFieldNeitherDrawsNorPointsAtThePreviewModel) {
    OpenSetup(1);
    m_driver.Frame();
    CChar* model = m_setup->PreviewChar();
    ASSERT_TRUE(model);
    CRenderQueue queue;
    CRenderQueue* const before = std::exchange(g_pRenderQueue, &queue);
    g_pCharMgr->RefreshCharDisplay();
    g_pRenderQueue = before;
    for (const RenderQueueNode& node : queue.Nodes()) EXPECT_NE(node.m_object.Get(), model);
    CAniObject* ani = model->GetAniObject();
    ASSERT_TRUE(ani);
    const AniRect box = ani->GetBounds(false, false);
    float distance = 9999.0f;
    EXPECT_NE(g_pCharMgr->PickCharAt((box.left + box.right) / 2, (box.top + box.bottom) / 2, false, &distance,
                                     false),
              model);
}

TEST_F(ComboWindowsTest, ThePreviewPlaysEachSlotsMotion) {
    EXPECT_EQ(std::vector<int32_t>({ComboPreviewMotion(0), ComboPreviewMotion(3), ComboPreviewMotion(4),
                                    ComboPreviewMotion(6), ComboPreviewMotion(7)}),
              std::vector<int32_t>({4, 7, 11, 13, -1}));
    const uint32_t slots[5] = {kJab, kKick, kSweep, 0, 0};
    Data()->SetComboEntry(2, 0, slots);
    OpenSetup(2);
    m_driver.Frame();
    CChar* model = m_setup->PreviewChar();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetCharId(), COMBO_PREVIEW_CHAR_ID);
    EXPECT_EQ(model->m_direction, 8);
    CAniObject* ani = model->GetAniObject();
    ASSERT_TRUE(ani);
    // Each frame steps on when the motion ended: Jab (kind 0) and Kick
    // (kind 6); Sweep's kind has no motion and the step waits.
    Click(m_setup->GetControlButton(CComboSetupWindow::CONTROL_PREVIEW));
    ASSERT_TRUE(m_setup->IsPreviewPlaying());
    EXPECT_FALSE(m_setup->GetControlButton(CComboSetupWindow::CONTROL_PREVIEW)->IsInputOn());
    std::vector<int32_t> motions, steps;
    for (int frame = 0; frame < 3; ++frame) {
        motions.push_back(ani->GetCurrentMotionId());
        steps.push_back(m_setup->PreviewStep());
        ani->Stop();
        m_driver.Frame();
    }
    EXPECT_EQ(motions, (std::vector<int32_t>{4, 13, 13}));
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_EQ(m_setup->PreviewTypeName(), "14/38");
    EXPECT_EQ(m_setup->PreviewTimes(), "30/50/70");
    // Sweep made plain: the last step plays, then the preview ends.
    const uint32_t plain[5] = {kJab, kKick, kJab, 0, 0};
    Data()->SetComboEntry(2, 0, plain);
    m_setup->LoadCombo();
    m_driver.Frame();
    EXPECT_EQ(m_setup->PreviewStep(), 2);
    ani->Stop();
    m_driver.Frame();
    EXPECT_FALSE(m_setup->IsPreviewPlaying());
    EXPECT_TRUE(m_setup->GetControlButton(CComboSetupWindow::CONTROL_PREVIEW)->IsInputOn());
}

// A double click on another combo while the preview plays opens that combo:
// the preview stops and the model idles again.
TEST_F(ComboWindowsTest, OpeningAnotherComboStopsThePreview) {
    OpenSetup(2);
    m_driver.Frame();
    CChar* model = m_setup->PreviewChar();
    ASSERT_TRUE(model);
    CAniObject* ani = model->GetAniObject();
    ASSERT_TRUE(ani);
    Click(m_setup->GetControlButton(CComboSetupWindow::CONTROL_PREVIEW));
    ani->Stop();
    m_driver.Frame();
    ASSERT_TRUE(m_setup->IsPreviewPlaying());
    ASSERT_EQ(ani->GetCurrentMotionId(), 4);
    // Combo 1's row, beside the set-up window.
    m_driver.MoveTo(100 + 50, 100 + 25 + 44 + 20);
    m_driver.Frame();
    m_driver.DoubleClick(0, 100 + 50, 100 + 25 + 44 + 20);
    m_driver.Frame();
    ASSERT_EQ(m_setup->Combo(), 1);
    EXPECT_FALSE(m_setup->IsPreviewPlaying());
    EXPECT_EQ(m_setup->PreviewStep(), -1);
    EXPECT_EQ(ani->GetCurrentMotionId(), 1);
    EXPECT_TRUE(ani->m_loop);
    EXPECT_TRUE(m_setup->GetControlButton(CComboSetupWindow::CONTROL_PREVIEW)->IsInputOn());
}

// The model kept from an earlier opening takes what the player wears now.
TEST_F(ComboWindowsTest, TheModelWearsWhatThePlayerWearsAtEachOpening) {
    OpenSetup(0);
    m_driver.Frame();
    CChar* model = m_setup->PreviewChar();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->GetController()->GetItemInSlot(2), nullptr);
    Click(m_setup->GetControlButton(CComboSetupWindow::CONTROL_CANCEL));
    ASSERT_FALSE(m_setup->IsDrawOn());
    ASSERT_TRUE(Wear(kSword));
    OpenSetup(0);
    m_driver.Frame();
    ASSERT_EQ(m_setup->PreviewChar(), model);
    CItemObject* worn = model->GetController()->GetItemInSlot(2);
    ASSERT_TRUE(worn);
    EXPECT_EQ(worn->GetItemId(), kIds[kSword]);
}

TEST(ComboTags, PastTheTablesTheTagIsEmpty) {
    EXPECT_STREQ(ComboSkillTypeTag(7), "[MC]");
    EXPECT_STREQ(ComboSkillTypeTag(8), "");
    EXPECT_STREQ(ComboLevelKindTag(4), "[R]");
    EXPECT_STREQ(ComboLevelKindTag(5), "");
}

TEST_F(ComboWindowsTest, TheTimersMarkerRunsForFiveHundredMilliseconds) {
    CComboTimerWindow timer;
    // The flag clear: only the bar.
    EXPECT_EQ(timer.MarkerX(plat::timeGetTime() + 10), -1);
    // The server starts the player's timer (manager message 25, from its 43).
    auto started = std::make_unique<CCharTimerMsg>();
    started->Set(0, g_pCharMgr->GetPlayer()->GetCharId(), 0);
    g_pCharMgr->PostRecord(std::move(started), 0);
    g_pCharMgr->Update();
    const uint32_t start = plat::timeGetTime();
    // No pictures here: a cell is 0 wide, the marker at the bar's start.
    EXPECT_EQ(timer.MarkerX(start), 4);
    EXPECT_EQ(timer.MarkerX(start + 500), 4);
    EXPECT_EQ(timer.MarkerX(start + 501), -1);
    // A start still to come reads as long past.
    EXPECT_EQ(timer.MarkerX(start - 1), -1);
    // Cells 6 wide: at 500 ms the marker stands on cell 29.
    EXPECT_EQ(CComboTimerWindow::MarkerOffset(250, 6), 4 + 87);
    EXPECT_EQ(CComboTimerWindow::MarkerOffset(500, 6), 4 + 6 * 29);
    EXPECT_EQ(CComboTimerWindow::MarkerOffset(501, 6), -1);
}

}  // namespace
