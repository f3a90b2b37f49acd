/*
 * Lets the player edit one combo: a working copy of its skill rows and finish is loaded from the
 * player's data, changed by double-click or drag, and written back and sent only on Save.
 * LoadCombo fills the copy and the candidate list, the hit tests turn the pointer into list items
 * or slots, and Draw reads the same state. A separate preview character, found by its id and
 * dressed like the player, acts the sequence out, one motion for each slot, driven from Update.
 * Item numbers depend on the tab: candidates count from 0, finishes from 1.
 */
#include "windows/play/combo_setup_window.h"

#include <algorithm>
#include <cstdio>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "data/skill_table_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "net/handlers/char_records.h"
#include "net/handlers/item_records.h"
#include "net/handlers/window_records.h"
#include "ui/button.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "windows/play/play_windows.h"
#include "windows/play/skill_window.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_events.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr int kComboSetupTipTable = 14;
// Rows of the tip table, used as bases to which a type, kind or finish number is added. The eight
// type names take rows 37 to 44, directly before the finish names at 45, so a type must be checked
// against the tag count before it is added.
constexpr int kTypeNameRow = 37, kFinishNameRow = 45, kKindNameRow = 536, kSkillTabText = 533,
              kFinishTabText = 534, kCandidateText = 535, kFinishHoverRow = 545, kSlotAreaText = 557;
constexpr int32_t kComboSetupRowStep = 33;
// Factors that turn a pixel offset into a row or slot number by truncation: an offset of 70 in the
// list gives 70/32, row 2; an offset of 80 in the slot strip gives 80/37, slot 2.
constexpr float kListScale = 1.0f / 32.0f, kSlotScale = 1.0f / 37.0f;
// The preview model faces this way; its idle motion loops.
constexpr uint8_t kPreviewDirection = 8, kPreviewIdleMotion = 1;
constexpr int kWornSlots = 13;

constexpr const char* kTypeTags[] = {"[S]", "[H]", "[C]", "[M]", "[R]", "[MS]", "[MH]", "[MC]"};
constexpr const char* kKindTags[] = {"[S]", "[H]", "[C]", "[M]", "[R]"};
constexpr int32_t kPreviewMotions[] = {4, 5, 6, 7, 11, 12, 13};

// The picture held by the cursor lets go of it before it goes.
void Drop(std::unique_ptr<CAniObject>& image) {
    if (!image) return;
    // The cursor holds a plain pointer to a picture this window owns, so destroying the picture in
    // mid-drag would leave that pointer dangling.
    if (ICursorObject* cursor = WindowCursor(); cursor && cursor->GetHeldObject() == image.get())
        cursor->SetPointedObject(nullptr);
    image.reset();
}

// Both ends are excluded: with low 5 and high 10 only 6 to 9 pass. The hit tests rely on this, as
// the offset they then scale is at least 1 and never negative.
bool Within(int32_t v, int32_t low, int32_t high) {
    return v > low && v < high;
}

// The skill's level in use, 0 when the player has not learned it.
int32_t LevelInUse(uint32_t row) {
    CCharData* data = PlayerData();
    return data ? int32_t(data->GetSkillLevel(int32_t(row))) : 0;
}

}  // namespace

const char* ComboSkillTypeTag(uint32_t type) {
    return type < std::size(kTypeTags) ? kTypeTags[type] : "";
}

const char* ComboLevelKindTag(uint32_t kind) {
    return kind < std::size(kKindTags) ? kKindTags[kind] : "";
}

// Maps a skill's kind to the motion the preview model plays, for example kind 3 to motion 7 and
// kind 4 to motion 11. Any kind past the table gives -1, which StepPreview takes as no motion; it
// passes 0xFF when there is no skill table.
int32_t ComboPreviewMotion(uint32_t kind) {
    return kind < std::size(kPreviewMotions) ? kPreviewMotions[kind] : -1;
}

CComboSetupWindow::CComboSetupWindow() {
    // The class is named explicitly because a virtual call in a constructor does not reach a
    // derived class; the destructor does the same with Release.
    CComboSetupWindow::Create();
}

CComboSetupWindow::~CComboSetupWindow() {
    CComboSetupWindow::Release();
}

bool CComboSetupWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, COMBO_SETUP_WINDOW_NAME, COMBO_SETUP_PICTURE_NAME);
    m_keepOnScreen = 1;
    m_close = MakeTipButton(this, "COMBOSETUP_WIN_CLOSE_BUTTON", FindAniByName("CommonIcons"),
                            TITLE_CLOSE_MOTION, TITLE_TIP_CLOSE);
    for (int32_t i = 0; i < 3; ++i) {
        m_controls[i] = MakeChildButton("COMBOSETUP_CONTROL_BUTTON", this, image, uint8_t(1 + i));
        // The three buttons share one name, so the kind id and the index in m_controls tell them
        // apart. OnControlEvent compares the pointers.
        if (m_controls[i]) m_controls[i]->SetKindId(uint32_t(i));
    }
    const char* tabNames[4] = {"COMBOSETUP_TAB_BUTTON_SKILL_DISABLED", "COMBOSETUP_TAB_BUTTON_SKILL_ENABLED",
                               "COMBOSETUP_TAB_BUTTON_FINISH_DISABLED",
                               "COMBOSETUP_TAB_BUTTON_FINISH_ENABLED"};
    // Tabs come in pairs, a disabled and an enabled picture for each: 0 and 1 for skills, 2 and 3
    // for finishes. SetTab shows one of each pair.
    for (int32_t i = 0; i < 4; ++i) m_tabs[i] = MakeChildButton(tabNames[i], this, image, uint8_t(4 + i));
    // The list's bar keeps the chat window's identifiers: it is found by pointer only.
    m_listBar = MakeChildScrollBar(
        this, "CHAT_WIN_SCROLLBAR",
        {"CHAT_WIN_SCROLL_BUTTON_UP", "CHAT_WIN_SCROLL_BUTTON_DN", "CHAT_WIN_SCROLL_BUTTON_DRAG"});
    if (m_listBar) m_listBar->SetMaximum(1);
    m_lockedSlotImage = image ? MakeWindowImage(image, 8, 2) : nullptr;
    m_listHighlight = image ? MakeWindowImage(image, 9, 2) : nullptr;
    m_slotHighlight = image ? MakeWindowImage(image, 10, 2) : nullptr;
    if (const uint32_t skillImage = FindAniByName(SKILL_WINDOW_PICTURE_NAME))
        m_iconFrame = MakeWindowImage(skillImage, 7, 0);
    for (auto& icon : m_candidateIcons) Drop(icon);
    for (auto& finish : m_finishImages) Drop(finish);
    // Must follow the creation of the tab buttons, since it shows and hides them. SetPosition
    // below likewise needs the buttons and the scroll bar to exist in order to place them.
    SetTab(TAB_SKILLS);
    m_previewChar.Assign(nullptr);
    m_previewPlaying = 0;
    m_selectedSlot = 0;
    std::fill(std::begin(m_finishFlags), std::end(m_finishFlags), uint8_t(0));
    m_visibleRows = COMBO_VISIBLE_ROWS;
    m_finish = -1;
    SetPosition(0, 0);
    return true;
}

bool CComboSetupWindow::Release() {
    for (auto& icon : m_candidateIcons) Drop(icon);
    for (auto& finish : m_finishImages) Drop(finish);
    for (auto* image : {&m_lockedSlotImage, &m_listHighlight, &m_iconFrame, &m_slotHighlight}) Drop(*image);
    return CBaseWindow::Release();
}

bool CComboSetupWindow::UpdateRect() {
    if (m_pAniObject) return CBaseWindow::UpdateRect();
    // Without a panel picture there is no size to take, so a fixed 412 by 232 area keeps the
    // window's rectangle usable for hit tests.
    m_rect = WindowRect{m_x, m_y, m_x + 412, m_y + 232};
    return true;
}

// Children hold screen positions, so each move of the window has to place them again. The two
// pictures of a tab share one spot because only one of them is shown at a time.
bool CComboSetupWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    for (int32_t i = 0; i < 3; ++i)
        if (m_controls[i]) m_controls[i]->SetPosition(m_x + 242 + 60 * i, m_y + 172);
    if (m_close) m_close->SetPosition(m_x + 388, m_y + 4);
    for (int32_t i = 0; i < 2; ++i)
        if (m_tabs[i]) m_tabs[i]->SetPosition(m_x + 185, m_y + 15);
    for (int32_t i = 2; i < 4; ++i)
        if (m_tabs[i]) m_tabs[i]->SetPosition(m_x + 234, m_y + 15);
    if (m_listBar) m_listBar->SetBarRect(m_x + 395, m_y + 30, m_x + 406, m_y + 156);
    return true;
}

bool CComboSetupWindow::Show() {
    CBaseWindow::Show();
    m_opened = 1;
    // Opened again on another combo while a preview played: the model goes
    // back to idling for the new one.
    EndPreview();
    GameSession().SendComboListRequest();
    // The model kept from before takes what the player wears now.
    if (!FindPreviewChar()) DressPreviewChar();
    LoadCombo();
    return true;
}

void CComboSetupWindow::Close() {
    EndPreview();
    Hide();
    SetActive(false, false);
}

// ---- The preview model ----

CChar* CComboSetupWindow::PreviewChar() const {
    return m_previewChar.GetAs<CChar>();
}

// Refreshes the link to the preview character from the character manager, clearing it when the
// manager has none. Returns true only when a model other than the one held was found, so the
// dressing is done once for each new model and not at every call.
bool CComboSetupWindow::FindPreviewChar() {
    CChar* model = g_pCharMgr ? g_pCharMgr->GetChar(COMBO_PREVIEW_CHAR_ID) : nullptr;
    const bool found = model && m_previewChar.Get() != model;
    m_previewChar.Assign(model);
    if (found) DressPreviewChar();
    return found;
}

// Asks the character manager for a character with the preview's own id and the player's resource
// id. The link m_previewChar is not set here: Update calls FindPreviewChar until the new character
// turns up. The start point is scaled by 4 to get tiles, so a start point of 100 becomes tile 400.
void CComboSetupWindow::MakePreviewChar() {
    CChar* player = PlayerChar();
    if (!g_pCharMgr || !player) return;
    CCharCreateMsg create;
    create.m_charId = COMBO_PREVIEW_CHAR_ID;
    CopyRecordText(create.m_name, COMBO_PREVIEW_CHAR_NAME);
    CopyRecordText(create.m_secondName, COMBO_PREVIEW_CHAR_NAME);
    create.m_resourceId = player->GetResourceId();
    create.m_tileX = uint32_t(4 * g_config.m_startPointX);
    create.m_tileY = uint32_t(4 * g_config.m_startPointY);
    g_pCharMgr->HandleMessage(create);
}

// Copies the player's look by posting one item event to the model for each worn slot, 1 to 13,
// that holds an item. The model's controller is then run at once, before the idle motion is
// started, instead of waiting for a later pass.
void CComboSetupWindow::DressPreviewChar() {
    auto* model = m_previewChar.GetAs<CChar>();
    CChar* player = PlayerChar();
    if (!model) return;
    if (CCharController* worn = player ? player->GetController() : nullptr) {
        for (int slot = 1; slot <= kWornSlots; ++slot) {
            CItemObject* item = worn->GetItemInSlot(slot);
            if (!item) continue;
            auto record = std::make_unique<CCharItemMsg>();
            record->Set(item->GetItemId(), item->GetItemId(), 0, "");
            PostMessageTo(0, model, 0, CHAR_EVENT_ITEM, MsgDataPtr(record.release()), nullptr);
        }
        if (CCharController* controller = model->GetController()) controller->ProcessMessages();
    }
    if (CAniObject* ani = model->GetAniObject()) {
        ani->SetMotion(kPreviewIdleMotion);
        ani->Play(true);
    }
}

// Starts at step -1 and stops the idle loop, because StepPreview moves on only when the animation
// has stopped; its first advance then lands on slot 0. The preview button is hidden but switched
// back to drawn, so it stays visible while the preview runs. EndPreview restores it.
void CComboSetupWindow::StartPreview() {
    auto* model = m_previewChar.GetAs<CChar>();
    CAniObject* ani = model ? model->GetAniObject() : nullptr;
    if (!ani) return;
    if (m_controls[CONTROL_PREVIEW]) {
        m_controls[CONTROL_PREVIEW]->Hide();
        m_controls[CONTROL_PREVIEW]->SetDrawOn(true);
    }
    m_previewPlaying = 1;
    m_previewStep = -1;
    ani->Stop();
}

// Also called by Show and Close when nothing is playing, so it has to work from any state: it
// resets the step, brings the button back and, if there is a model, loops the idle motion.
void CComboSetupWindow::EndPreview() {
    m_previewPlaying = 0;
    m_previewStep = -1;
    ShowControl(m_controls[CONTROL_PREVIEW], true);
    auto* model = m_previewChar.GetAs<CChar>();
    if (CAniObject* ani = model ? model->GetAniObject() : nullptr) {
        ani->SetMotion(kPreviewIdleMotion);
        ani->Play(true);
    }
}

// Called on each Update, but advances only once the current motion has run out. With three slots
// the step goes 0, 1, 2, and on reaching 3 the preview ends. With no slots the first advance
// already ends it.
void CComboSetupWindow::StepPreview() {
    auto* model = m_previewChar.GetAs<CChar>();
    CAniObject* ani = model ? model->GetAniObject() : nullptr;
    if (!m_previewPlaying) return;
    if (!ani) {
        m_previewPlaying = 0;
        return;
    }
    if (!ani->m_stopped) return;
    ++m_previewStep;
    if (m_previewStep >= m_slotCount) {
        EndPreview();
        return;
    }
    const uint32_t row = m_sequence[m_previewStep];
    const int32_t motion =
        ComboPreviewMotion(g_pSkillTableMgr ? g_pSkillTableMgr->GetByte5(int32_t(row)) : 0xFF);
    // A kind without a motion leaves the step waiting.
    if (motion < 0) {
        --m_previewStep;
        return;
    }
    ani->SetMotion(uint8_t(motion));
    // Played once and not looped: the motion has to stop by itself for the next step to begin.
    ani->Play(false);
}

// ---- The combo ----

void CComboSetupWindow::LoadCombo() {
    CCharData* data = PlayerData();
    // The length comes from the player's data, so it is clamped to the size of m_sequence before
    // it bounds any loop over the slots.
    m_slotCount = data ? std::clamp(data->m_comboLength, 0, COMBO_SLOTS) : 0;
    if (!m_previewChar.Get()) MakePreviewChar();
    m_candidateCount = 0;
    for (auto& icon : m_candidateIcons) Drop(icon);
    for (auto& finish : m_finishImages) Drop(finish);
    if (!data || m_combo < 0 || m_combo >= COMBO_COUNT) return;
    // Every slot first gets the combo's first skill, then the slots in use get their own. With a
    // length of 3 and skills 10, 11, 12, the slots past the third hold 10. Save passes on the
    // whole array, so the unused slots need a defined value too.
    for (int32_t k = 0; k < COMBO_SLOTS; ++k) m_sequence[k] = data->m_combos[m_combo][0];
    for (int32_t k = 0; k < m_slotCount; ++k) m_sequence[k] = data->m_combos[m_combo][k];
    LoadCandidates(*data);
    MakeFinishImages(m_finishImages);
    const uint32_t finish = data->m_comboValues[m_combo];
    // Finish numbers up to COMBO_FINISHES are kept and anything larger becomes -1, which Save
    // takes as no finish to store or send. The comparison is unsigned, so no stored value can come
    // out as another negative number.
    m_finish = finish <= uint32_t(COMBO_FINISHES) ? int32_t(finish) : -1;
}

// Rebuilds the offered skills from the rows the player has, in their order, keeping those for
// which the skill table's HasByte6 holds. m_candidateRows and m_candidateIcons run in parallel:
// DropIcon finds the row by the index of the matching icon.
void CComboSetupWindow::LoadCandidates(const CCharData& data) {
    m_candidateCount = 0;
    for (auto& icon : m_candidateIcons) Drop(icon);
    // More combo skills than the list holds: the first four are offered.
    for (int32_t n = 0; n < data.m_skillCount && m_candidateCount < COMBO_CANDIDATES; ++n) {
        const uint32_t row = data.m_skillRows[n];
        if (!g_pSkillTableMgr || !g_pSkillTableMgr->HasByte6(int32_t(row))) continue;
        m_candidateRows[m_candidateCount] = row;
        m_candidateIcons[m_candidateCount] = MakeSkillIconImage(int32_t(row));
        ++m_candidateCount;
    }
    if (m_listBar) m_listBar->SetMaximum(m_candidateCount - COMBO_VISIBLE_ROWS);
}

// Takes up changed player data while the window is open. When slots are being edited only the
// candidate list is rebuilt, because a full LoadCombo would overwrite the player's unsaved
// sequence and finish.
void CComboSetupWindow::OnCombosChanged() {
    CCharData* data = PlayerData();
    if (!IsDrawOn() || !data) return;
    // No slots yet: nothing of the player's is being edited.
    if (m_slotCount == 0) {
        LoadCombo();
        return;
    }
    LoadCandidates(*data);
}

void CComboSetupWindow::SetTab(int32_t tab) {
    m_tab = tab;
    const bool skills = tab == TAB_SKILLS;
    ShowControl(m_tabs[0], !skills);
    ShowControl(m_tabs[1], skills);
    ShowControl(m_tabs[2], skills);
    ShowControl(m_tabs[3], !skills);
}

void CComboSetupWindow::SetFinishFlags(const uint8_t flags[COMBO_FINISHES]) {
    std::copy(flags, flags + COMBO_FINISHES, m_finishFlags);
}

// Puts a skill row into a slot and selects the next one, wrapping to the first: with 3 slots,
// filling slot 2 selects slot 0. Locked slots and negative numbers are ignored.
void CComboSetupWindow::FillSlot(int32_t slot, uint32_t row) {
    if (slot < 0 || slot >= m_slotCount) return;
    m_sequence[slot] = row;
    m_selectedSlot = slot + 1 >= m_slotCount ? 0 : slot + 1;
}

void CComboSetupWindow::Save() {
    CChar* player = PlayerChar();
    CCharController* controller = player ? player->GetController() : nullptr;
    CCharData* data = PlayerData();
    if (!controller || !data || !g_pSkillTableMgr) return;
    // Checked before anything is written, so a refusal leaves both the stored combo and the edited
    // copy as they were, and the window stays open.
    if (!controller->CanActNow()) {
        ShowRefusal(this, COMBO_BUSY_TEXT);
        return;
    }
    data->SetComboEntry(m_combo, 0, m_sequence);
    if (m_finish != -1) data->SetComboValue(m_combo, uint32_t(m_finish));
    uint32_t ids[COMBO_SLOTS];
    uint8_t flags[COMBO_SLOTS];
    for (int32_t k = 0; k < COMBO_SLOTS; ++k) {
        // The sequence holds rows of the skill table, while the message carries skill ids, so each
        // row is translated. The player's flag for each skill goes with it in the same order.
        ids[k] = g_pSkillTableMgr->GetSkillId(int32_t(m_sequence[k]));
        flags[k] = data->GetSkillFlag(int32_t(m_sequence[k]));
    }
    GameSession().SendComboSet(uint8_t(m_combo), ids, flags);
    if (m_finish != -1) GameSession().SendComboFinish(uint8_t(m_combo), uint8_t(m_finish));
    // The combo window is reloaded after the player's data has been changed above, so that it
    // picks up the new values.
    if (g_pWindowMgr)
        if (auto* combos = dynamic_cast<CComboWindow*>(g_pWindowMgr->FindWindowByName(COMBO_WINDOW_NAME)))
            combos->Reload();
    Close();
}

// ---- Hit tests ----

int32_t CComboSetupWindow::ListPosition() const {
    // Clamped at 0 because the bar's maximum, candidates less visible rows, is negative for a
    // short list, and the result is used as an index.
    return m_listBar ? std::max(0, int32_t(m_listBar->GetScrollPos())) : 0;
}

bool CComboSetupWindow::IsBlocked(int32_t item) const {
    if (m_tab == TAB_SKILLS) return item < 0 || item >= m_candidateCount;
    return !IsFinishAvailable(item);
}

// Returns the unlocked slot under the pointer, or -1. While a preview plays no slot is hit, so a
// skill cannot be dropped into the sequence that is being acted out.
int32_t CComboSetupWindow::HitTestSlot() const {
    if (m_previewPlaying) return -1;
    const int32_t x = WindowMouseX(), y = WindowMouseY();
    if (!Within(x, m_x + 181, m_x + 404) || !Within(y, m_y + 198, m_y + 225)) return -1;
    const int32_t slot = int32_t(float(x - m_x - 181) * kSlotScale);
    return slot >= 0 && slot < m_slotCount ? slot : -1;
}

int32_t CComboSetupWindow::HitTestList() const {
    return ListItemAt(WindowMouseX(), WindowMouseY());
}

// Turns a screen point into an item of the current tab. At 70 pixels into the list the row is 2:
// with the skill list scrolled by 1 that is candidate 3, and on the finish tab, which does not
// scroll, it is finish 3. Rows past the visible ones and blocked items give -1.
int32_t CComboSetupWindow::ListItemAt(int32_t x, int32_t y) const {
    if (!Within(x, m_x + 181, m_x + 383) || !Within(y, m_y + 28, m_y + 158)) return -1;
    const int32_t row = int32_t(float(y - m_y - 28) * kListScale);
    const int32_t item = row + (m_tab == TAB_SKILLS ? ListPosition() : 1);
    if (row >= m_visibleRows || IsBlocked(item)) return -1;
    return item;
}

// ---- Texts ----

std::string CComboSetupWindow::CandidateLine(int32_t n, int line) const {
    const int32_t row = int32_t(CandidateRow(n));
    if (n < 0 || n >= m_candidateCount || !g_pSkillTableMgr) return "";
    const int32_t level = LevelInUse(uint32_t(row));
    if (line == 0) {
        const char* name = g_pSkillTableMgr->GetName(row);
        // A missing name is replaced by an empty text, since adding a null pointer to a
        // std::string is undefined. A skill of type 1 at level 3 shows as "[H]", its name and "
        // [Lv 3]".
        return std::string(ComboSkillTypeTag(g_pSkillTableMgr->GetByte16(row))) + (name ? name : "") +
               " [Lv " + std::to_string(level) + "]";
    }
    char times[64];
    // The level tables are asked with the level less one, so level 1 reads entry 0. With kind 2
    // and values 10, 20 and 30 the line reads "[C]ADP : 10/20/30".
    std::snprintf(times, sizeof times, "ADP : %d/%d/%d",
                  int(g_pSkillTableMgr->GetLevelTime28(PlayerChar(), row, level - 1)),
                  int(g_pSkillTableMgr->GetLevelTime31(row, level - 1)),
                  int(g_pSkillTableMgr->GetLevelTime32(row, level - 1)));
    return std::string(ComboLevelKindTag(g_pSkillTableMgr->GetLevelByte30(row, level - 1))) + times;
}

std::string CComboSetupWindow::CandidateHoverText(int32_t n) const {
    const int32_t row = int32_t(CandidateRow(n));
    if (n < 0 || n >= m_candidateCount || !g_pSkillTableMgr) return "";
    const int32_t level = LevelInUse(uint32_t(row));
    const uint32_t type = g_pSkillTableMgr->GetByte16(row);
    const uint32_t kind = g_pSkillTableMgr->GetLevelByte30(row, level - 1);
    // Each name is a text of the table, never a format.
    const std::string first = GetTableText(kComboSetupTipTable, int(kKindNameRow + type));
    const std::string second = GetTableText(kComboSetupTipTable, int(kKindNameRow + kind));
    return FormatTableText(GetTableText(kComboSetupTipTable, kCandidateText), {first, second});
}

std::string CComboSetupWindow::PreviewTypeName() const {
    if (!m_previewPlaying || m_previewStep < 0 || m_previewStep >= m_slotCount || !g_pSkillTableMgr)
        return "";
    const uint32_t type = g_pSkillTableMgr->GetByte16(int32_t(m_sequence[m_previewStep]));
    // The bound matters because the finish names follow directly: type 8 would read row 45, the
    // first finish name.
    return type < std::size(kTypeTags) ? GetTableText(kComboSetupTipTable, int(kTypeNameRow + type)) : "";
}

std::string CComboSetupWindow::PreviewTimes() const {
    if (!m_previewPlaying || m_previewStep < 0 || m_previewStep >= m_slotCount || !g_pSkillTableMgr)
        return "";
    const int32_t row = int32_t(m_sequence[m_previewStep]);
    const int32_t level = LevelInUse(uint32_t(row)) - 1;
    char text[64];
    std::snprintf(
        text, sizeof text, "%d/%d/%d", int(g_pSkillTableMgr->GetLevelTime28(PlayerChar(), row, level)),
        int(g_pSkillTableMgr->GetLevelTime31(row, level)), int(g_pSkillTableMgr->GetLevelTime32(row, level)));
    return text;
}

// ---- Drawing ----

bool CComboSetupWindow::Draw() {
    // Drawing the base window may destroy or hide this one, so a weak reference is taken first and
    // checked before any member is touched.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || !IsDrawOn()) return true;
    const int32_t hovered = HitTestList();
    if (m_tab == TAB_SKILLS)
        DrawSkillList(hovered);
    else
        DrawFinishList(hovered);
    DrawSlots();
    DrawPreview();
    return true;
}

void CComboSetupWindow::DrawSkillList(int32_t hovered) {
    const int32_t first = ListPosition();
    // The hovered number is a candidate, not a row, so the scroll position is taken off: candidate
    // 3 with the list scrolled by 1 is drawn at row 2, 96 pixels down.
    if (hovered >= 0)
        DrawImageAt(m_listHighlight.get(), m_x + 213, m_y + 30 + kComboSetupRowStep * (hovered - first));
    for (int32_t n = first, index = 0; n < m_candidateCount && index < m_visibleRows; ++n, ++index) {
        DrawItemText(m_x + 216, m_y + 32 + kComboSetupRowStep * index, CandidateLine(n, 0), kWhite);
        DrawItemText(m_x + 216, m_y + 44 + kComboSetupRowStep * index, CandidateLine(n, 1), kWhite);
        DrawImageAt(m_candidateIcons[n].get(), m_x + 196, m_y + 44 + kComboSetupRowStep * index);
    }
}

void CComboSetupWindow::DrawFinishList(int32_t hovered) {
    // Finishes count from 1, so the offset is one row step less than in the skill list: finish 1
    // lands at -3 + 33 = 30, the same height as the first skill row. The 11 used for the pictures
    // below works the same way, giving 44.
    if (hovered >= 0) DrawImageAt(m_listHighlight.get(), m_x + 213, m_y - 3 + kComboSetupRowStep * hovered);
    for (int32_t k = 0; k < COMBO_FINISHES; ++k)
        DrawItemText(m_x + 216, m_y + 32 + kComboSetupRowStep * k,
                     GetTableText(kComboSetupTipTable, kFinishNameRow + k),
                     IsFinishAvailable(k + 1) ? kWhite : kBlack);
    for (int32_t f = 1; f <= COMBO_FINISHES; ++f) {
        CAniObject* image = m_finishImages[f].get();
        if (!image) continue;
        image->SetFlag148(IsFinishAvailable(f) ? 0 : 1);
        DrawImageAt(image, m_x + 196, m_y + 11 + kComboSetupRowStep * f);
        // The flag is cleared after drawing because DrawSlots and dragging use the same picture,
        // and the list's unavailable look must not carry over to them.
        image->SetFlag148(0);
    }
}

void CComboSetupWindow::DrawSlots() {
    for (int32_t i = 0; i < COMBO_SLOTS; ++i) {
        if (i >= m_slotCount) {
            DrawImageAt(m_lockedSlotImage.get(), m_x + 184 + 37 * i, m_y + 199);
            continue;
        }
        // The slots have no pictures of their own: each borrows the icon of the candidate with the
        // same row. A slot whose skill is not among the candidates shows no icon.
        for (int32_t n = 0; n < m_candidateCount; ++n)
            if (m_candidateRows[n] == m_sequence[i]) {
                DrawImageAt(m_candidateIcons[n].get(), m_x + 196 + 37 * i, m_y + 211);
                break;
            }
        if (i == m_selectedSlot) DrawImageAt(m_slotHighlight.get(), m_x + 181 + 37 * i, m_y + 196);
    }
    // Finish 0 and -1 both mean that no picture is drawn here.
    if (m_finish >= 1 && m_finish <= COMBO_FINISHES)
        DrawImageAt(m_finishImages[m_finish].get(), m_x + 390, m_y + 211);
}

void CComboSetupWindow::DrawPreview() {
    auto* model = m_previewChar.GetAs<CChar>();
    if (CAniObject* ani = model ? model->GetAniObject() : nullptr) {
        // Set before each draw, so the model follows the window when it is moved.
        ani->SetScreenPosition(m_x + 82, m_y + 134, 0);
        ani->Draw();
    }
    if (!m_previewPlaying) return;
    // The step's number line waits for a table that names it.
    DrawItemText(m_x + 76, m_y + 180, PreviewTypeName(), kWhite);
    DrawItemText(m_x + 76, m_y + 212, PreviewTimes(), kWhite);
}

bool CComboSetupWindow::Update() {
    CBaseWindow::Update();
    if (!IsDrawOn()) return true;
    if (!m_previewChar.Get()) FindPreviewChar();
    if (auto* model = m_previewChar.GetAs<CChar>()) {
        // The model is this window's: the field neither draws it (with the
        // caption of a field's character) nor points at it.
        if (model->IsDrawOn()) model->SetDrawOn(false);
        if (model->m_direction != kPreviewDirection) model->SetDirection(kPreviewDirection);
        // The animation is advanced here before StepPreview runs, so a motion that ends in this
        // update is followed by the next one without a frame's delay.
        if (CAniObject* ani = model->GetAniObject()) ani->Update();
    }
    StepPreview();
    ICursorObject* cursor = WindowCursor();
    if (!cursor) return true;
    const int32_t x = WindowMouseX(), y = WindowMouseY();
    std::string text;
    if (y >= m_y + 15 && y <= m_y + 27 && x >= m_x + 185 && x <= m_x + 228)
        text = GetTableText(kComboSetupTipTable, kSkillTabText);
    else if (y >= m_y + 15 && y <= m_y + 27 && x >= m_x + 234 && x <= m_x + 277)
        text = GetTableText(kComboSetupTipTable, kFinishTabText);
    else if (x >= m_x + 182 && x <= m_x + 403 && y >= m_y + 168 && y <= m_y + 224)
        text = GetTableText(kComboSetupTipTable, kSlotAreaText);
    m_hovered = HitTestList();
    // Tested last, so the hovered item's text replaces any area text chosen above. Finishes count
    // from 1, so their hover texts begin at row 546.
    if (m_hovered >= 0)
        text = m_tab == TAB_SKILLS
                   ? CandidateHoverText(m_hovered)
                   : std::string(GetTableText(kComboSetupTipTable, kFinishHoverRow + m_hovered));
    if (!text.empty()) cursor->SetText(text.c_str(), kWhite);
    return true;
}

// ---- Messages and input ----

bool CComboSetupWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // Pop hands over ownership, so each message is deleted at the end of its turn, including
        // those with an event this window does not handle.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == MSG_COMBO_OPTIONS)
            if (auto* options = ReadRecord<CComboOptionsMsg>(msg->m_pPayload.get()))
                SetFinishFlags(options->m_bits);
    }
    return true;
}

// Returns false when a click was used and true when it was not, for instance when it missed the
// button or the button's input is off. Only the disabled tab pictures, 0 and 2, switch tabs; the
// enabled ones stand for the tab already open and fall through to their own handler.
bool CComboSetupWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    const bool on = IsClickOn(control, x, y) && control->IsInputOn();
    if (control == m_close || control == m_controls[CONTROL_CANCEL]) {
        if (on) Close();
        return !on;
    }
    if (control == m_controls[CONTROL_PREVIEW]) {
        if (on) StartPreview();
        return !on;
    }
    if (control == m_controls[CONTROL_SAVE]) {
        if (on) Save();
        return !on;
    }
    if (control == m_tabs[0]) {
        if (on) SetTab(TAB_SKILLS);
        return !on;
    }
    if (control == m_tabs[2]) {
        if (on && m_tab != TAB_FINISHES) {
            SetTab(TAB_FINISHES);
            GameSession().SendComboListRequest();
        }
        return !on;
    }
    return control->OnControlEvent(button, x, y, nullptr);
}

void CComboSetupWindow::StartDrag(CAniObject* icon) {
    ICursorObject* cursor = WindowCursor();
    // A second drag is refused while the cursor holds something, so the object already carried is
    // not replaced. The icon stays owned by this window; the cursor gets only a pointer, which
    // Drop takes back.
    if (!icon || !cursor || cursor->GetHeldObject()) return;
    icon->BeginDrag(0);
    icon->SetDragState(1);
    cursor->SetPointedObject(icon);
}

bool CComboSetupWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    UpdateRect();
    if (!HitTest(x, y)) return true;
    // The item pressed is the one carried, however far the hand went
    // before the first move.
    const int32_t item =
        GetHeldPressButton() == 0 ? ListItemAt(m_x + m_pressOffsetX, m_y + m_pressOffsetY) : -1;
    // An item under the press starts an icon drag and returns false. Otherwise the move goes to
    // DragItemOrWindow with no item, so the window itself can be dragged by its free areas.
    if (item >= 0) {
        HandPressToDrag(x, y);
        StartDrag(m_tab == TAB_SKILLS ? m_candidateIcons[item].get() : m_finishImages[item].get());
        return false;
    }
    return !DragItemOrWindow(this, nullptr, 0, nullptr, x, y);
}

bool CComboSetupWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    UpdateRect();
    if (button != 0 || !IsDrawOn() || !HitTest(x, y))
        return CBaseWindow::OnDoubleClick(button, x, y, nullptr);
    const int32_t item = HitTestList();
    if (item < 0) return true;
    if (m_tab == TAB_SKILLS)
        FillSlot(m_selectedSlot, m_candidateRows[item]);
    else
        m_finish = item;
    return false;
}

void CComboSetupWindow::DropIcon(CAniObject* object) {
    if (!object || object->GetType() != int32_t(ANI_DRAW_TYPE)) return;
    const int32_t x = WindowMouseX(), y = WindowMouseY();
    // The finish box is tested first because it lies inside the area HitTestSlot accepts: 377
    // pixels from the left would count as slot 5 (196/37). The return keeps a skill dropped on the
    // box from filling that slot.
    if (Within(x, m_x + 376, m_x + 404) && Within(y, m_y + 198, m_y + 225)) {
        for (int32_t f = 1; f <= COMBO_FINISHES; ++f)
            if (m_finishImages[f].get() == object) m_finish = f;
        return;
    }
    const int32_t slot = HitTestSlot();
    if (slot < 0) return;
    // The dropped object is recognised by its address among this window's own icons, so an icon
    // dragged from another window changes nothing.
    for (int32_t n = 0; n < m_candidateCount; ++n)
        if (m_candidateIcons[n].get() == object) FillSlot(slot, m_candidateRows[n]);
}
