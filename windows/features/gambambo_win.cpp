/*
 * Runs a staked game of three-way choices between the player (side 0) and an opponent (side 1) as
 * a state machine. ProcessMessages turns the server's messages into stakes, readiness and results,
 * while clicks, drops and typed bets are sent to the server. m_state goes from staking through
 * intro, choosing, chosen and result to the play-again question, or back to the intro on a draw.
 * Update advances the timed steps and Draw paints what the state calls for. A filled
 * m_opponentName marks a running game that the server must be told about when the window closes.
 */
#include "windows/features/gambambo_win.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "core/message.h"
#include "core/util.h"
#include "data/item_table_mgr.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "net/handlers/item_records.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/text_colours.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kGambamboClose[] = "GAMBAMBOWIN_CLOSE_BUTTON";
constexpr char kStart[] = "GAMBAMBOWIN_START_BUTTON";
constexpr char kBetBox[] = "GAMBAMBOWIN_BET_EDITBOX";
constexpr int kGambamboTexts = 14, kReplayRow = 631;
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kBetChars = 16;
// The width and height serve when the window picture has no motion. The text helpers count 6
// pixels for each character, so their alignment depends on a font of that width.
constexpr int32_t kGambamboWidth = 440, kGambamboHeight = 330, kGambamboCharWidth = 6;
constexpr int32_t kStartX = 160, kStartY = 280, kGambamboCloseX = 414, kGambamboCloseY = 8;
constexpr int32_t kBetX = 34, kBetY = 120, kBetRight = 122, kBetBottom = 133, kBetTextY = 121;
// The stake rows: drawn 31 pixels apart, hit-tested 30 apart.
constexpr int32_t kOwnItemX = 37, kOppItemX = 283, kItemStep = 31, kGambamboItemY = 100, kCountY = 105;
// Right edges of the item counts, not left ones: the count "25" in the first own slot starts at 46
// - 2 * 6 = 34.
constexpr int32_t kOwnCountX = 46, kOppCountX = 293;
constexpr int32_t kOwnLeft = 14, kOwnRight = 180, kOppLeft = 259, kOppRight = 425, kGambamboRowTop = 68,
                  kRowBottom = 143;
// The row areas start left of these origins. Own x 14 to 24 gives a negative offset that integer
// division rounds to slot 0, while x 175 to 180 gives slot 5, which the range tests of the callers
// turn away.
constexpr int32_t kOwnSlotOrigin = 25, kOppSlotOrigin = 271, kGambamboSlotPitch = 30;
constexpr int32_t kChoiceX = 21, kChoiceY = 280, kChoiceRight = 147, kChoiceBottom = 318, kChoicePitch = 45;
constexpr int32_t kOppBetRight = 371, kOwnNameCentre = 91, kOppNameCentre = 347, kNameY = 33;
constexpr int32_t kOwnMarkX = 87, kOppMarkX = 356, kMarkY = 209, kTipOffset = 50;
constexpr int32_t kReplayAboveCentre = 100;
// Motions and directions of animation 3554.
constexpr uint8_t kGambamboMarkMotion = 1, kResultMotion = 7, kChoiceMotions[3] = {2, 3, 4};
constexpr uint8_t kShown = 2, kStopped = 10, kWinDirection = 12, kLossDirection = 10;
constexpr uint8_t kMarkDirections[3] = {2, 0, 14};
constexpr uint8_t kImageFrame = 0, kStartFrame = 5, kGambamboCloseFrame = 6;

// Returns an object even when the animation cannot be set; motion and direction are then left
// alone. The null tests on these animations matter after Release, which resets them.
std::unique_ptr<CAniObject> MakeAni(uint8_t motion) {
    auto ani = std::make_unique<CAniObject>();
    if (ani->SetAnimation(GAMBAMBO_ANIMATION)) {
        ani->SetMotion(motion);
        ani->SetDirection(kShown);
        ani->SetUnderlay(false);
    }
    return ani;
}

// Turns the animation only when it shows something else (a turn restarts it).
void Pose(CAniObject* ani, uint8_t motion, uint8_t direction) {
    if (!ani) return;
    if (ani->GetCurrentMotionId() != motion) ani->SetMotion(motion);
    if (ani->m_direction != direction) ani->SetDirection(direction);
}

// Starts the animation from its beginning even if it already shows this motion, unlike Pose.
// Clearing m_stopped matters for the intro: Update takes a set flag as the end, so one left from
// an earlier run would skip straight to choosing.
void PlayOnce(CAniObject* ani, uint8_t motion, uint8_t direction) {
    if (!ani) return;
    ani->SetMotion(motion);
    ani->SetDirection(direction);
    ani->ResetLayers();
    ani->Play(false);
    ani->m_stopped = 0;
}

// Leaves a control visible but out of use. Hide must come first, as the drawing is then switched
// back on by itself.
void DrawOnly(CBaseWindow* control) {
    if (!control) return;
    control->Hide();
    control->SetDrawOn(true);
}

// Without player data the money counts as 0.
uint32_t PlayerMoney() {
    CCharData* data = PlayerData();
    return data ? data->m_values[VALUE_MONEY] : 0;
}

// Subtracts the text's full width from the right edge, separators included: 1234567 becomes
// "1,234,567", 9 characters, and starts 54 pixels to the left of it.
void DrawRightAligned(int32_t right, int32_t y, uint32_t number) {
    const std::string text = FormatNumberWithCommas(number);
    DrawFeatureText(right - kGambamboCharWidth * int32_t(text.size()), y, text.c_str(), kWhite);
}

// Moves left by 3 pixels, half a character, for each character: a name of 8 letters starts 24
// pixels left of the centre.
void GambamboDrawCentred(int32_t centre, int32_t y, const char* text) {
    DrawFeatureText(centre - kGambamboCharWidth / 2 * int32_t(std::strlen(text)), y, text, kWhite);
}

}  // namespace

CGambamboWin::CGambamboWin() {
    CGambamboWin::Create();
}

CGambamboWin::~CGambamboWin() {
    CGambamboWin::Release();
}

// Builds the controls and animations and puts the game in its idle state with nothing staked. The
// placing comes last, because SetPosition also moves the buttons and the bet box, which must exist
// by then.
bool CGambamboWin::Create() {
    CBaseWindow::Create();
    CreateNamedWithAni(WINDOW_DRAG_TYPE, GAMBLE_WINDOW_NAME, GAMBAMBO_ANIMATION, false);
    ShowWindowPicture(*this, kImageFrame, kShown);
    // Items are dropped on it.
    m_pickable = 1;
    m_draggable = 1;
    SetKindId(0);
    CreateButtons();
    m_resultAni = MakeAni(0);
    for (int k = 0; k < 3; ++k) m_choiceAni[k] = MakeAni(kChoiceMotions[k]);
    for (auto& slot : m_slots) slot.reset();
    m_bets[0] = m_bets[1] = 0;
    m_ready[0] = m_ready[1] = 0;
    m_ownChoiceShown = m_opponentChoiceShown = 0;
    m_ownChoice = m_opponentChoice = 0;
    m_result = 0;
    m_opponentName[0] = '\0';
    m_state = GAMBAMBO_IDLE;
    if (auto* box = static_cast<CEditBox*>(MakeWindowControl(kBetBox, CONTROL_EDIT_BOX))) {
        box->SetNumeric(true);
        box->SetMaxLength(kBetChars);
        box->SetTextColor(kWhite);
        box->SetText("0");
        // The box reports to the window's own port, so the end of typing arrives in
        // ProcessMessages as EDIT_BOX_DEACTIVATED and leads to OnBetChanged.
        box->SetNotifyPort(GetPort());
        // The window sees its clicks and keys first (Enter ends the bet).
        box->m_forwardToParent = 1;
        AddChild(box);
        box->SetActive(false, true);
        m_betBox.Assign(box);
    }
    UpdateRect();
    const CDisplaySettings& screen = GetDisplaySettings();
    CGambamboWin::SetPosition(screen.screenWidth / 2 - ImageWidth() / 2,
                              screen.screenHeight / 2 - ImageHeight() / 2);
    return true;
}

void CGambamboWin::CreateButtons() {
    m_close.Assign(MakeChildButton(kGambamboClose, this, GAMBAMBO_ANIMATION, kGambamboCloseFrame));
    CButton* start = MakeChildButton(kStart, this, GAMBAMBO_ANIMATION, kStartFrame);
    // Nothing is staked yet, so the start button is only a picture until UpdateStartButton finds
    // stakes on both sides.
    DrawOnly(start);
    m_start.Assign(start);
}

// Drops the animations and staked items before the base class releases the rest. The drawing and
// update code must therefore accept null animations.
bool CGambamboWin::Release() {
    m_resultAni.reset();
    for (auto& ani : m_choiceAni) ani.reset();
    DeleteStakedItems();
    m_bets[0] = m_bets[1] = 0;
    if (CEditBox* box = GetBetBox()) box->SetText("0");
    return CBaseWindow::Release();
}

CButton* CGambamboWin::GetStartButton() const {
    return m_start.GetAs<CButton>();
}

CButton* CGambamboWin::GetCloseButton() const {
    return m_close.GetAs<CButton>();
}

CEditBox* CGambamboWin::GetBetBox() const {
    return m_betBox.GetAs<CEditBox>();
}

CMessageBox* CGambamboWin::GetReplayBox() const {
    return m_replayQuestion.Find(GAMBAMBO_REPLAY_BOX);
}

// Both sides share one array, the player's slots first: side 1, slot 2 is at GAMBAMBO_SLOTS + 2.
// Indexes out of range give null, so the -1 pair from SlotAt can be passed in directly.
CItemIcon* CGambamboWin::GetSlot(int side, int slot) const {
    if (side < 0 || side > 1 || slot < 0 || slot >= GAMBAMBO_SLOTS) return nullptr;
    return m_slots[side * GAMBAMBO_SLOTS + slot].get();
}

bool CGambamboWin::UpdateRect() {
    if (CAniObject* picture = GetAniObject(); picture && picture->HasMotion())
        return CBaseWindow::UpdateRect();
    // The right and bottom edges are inclusive: a window at x = 100 ends at 539, not 540.
    m_rect = WindowRect{m_x, m_y, m_x + kGambamboWidth - 1, m_y + kGambamboHeight - 1};
    return true;
}

// The children hold screen positions, so each move of the window must carry them along. The bet
// box's input rectangle is set separately and would otherwise stay at the old place.
bool CGambamboWin::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CButton* b = GetStartButton()) b->SetPosition(x + kStartX, y + kStartY);
    if (CButton* b = GetCloseButton()) b->SetPosition(x + kGambamboCloseX, y + kGambamboCloseY);
    if (CEditBox* box = GetBetBox()) {
        box->SetPosition(x + kBetX, y + kBetY);
        box->SetInputRect(true, x + kBetX, y + kBetY, x + kBetRight, y + kBetBottom);
    }
    return true;
}

// ---- The server's operations ----

void CGambamboWin::StartGame(uint32_t opponentId) {
    // The opponent may not be known to the character manager, or may have no name; a substitute
    // name is used then.
    CChar* opponent = g_pCharMgr ? g_pCharMgr->GetChar(opponentId) : nullptr;
    const char* name = opponent ? opponent->GetInfo(nullptr) : nullptr;
    std::snprintf(m_opponentName, sizeof m_opponentName, "%s", name ? name : GAMBAMBO_UNKNOWN_PLAYER);
    Show();
    // Items and bets are cleared here because ResetRound leaves both alone; it resets readiness,
    // choices, result and the bet box.
    DeleteStakedItems();
    m_bets[0] = m_bets[1] = 0;
    if (CEditBox* box = GetBetBox()) box->SetText("0");
    ResetRound();
}

// Builds the staked item from the server's record and puts it in its slot, replacing and freeing
// what was there. The start button is then judged again, since this may be the first stake of that
// side.
void CGambamboWin::SetSlotItem(uint8_t side, uint8_t slot, const CExchangeItemMsg& record) {
    // The side and slot come from the server: only the ten slots exist.
    if (side > 1 || slot >= GAMBAMBO_SLOTS || !g_pItemTableMgr) return;
    std::unique_ptr<CItemObject> made(g_pItemTableMgr->CreateItem(record.m_v1));
    auto* icon = dynamic_cast<CItemIcon*>(made.get());
    if (!icon) return;
    // Ownership passes from one pointer to the other here. The release must follow the cast test:
    // a created object that is no icon is still freed by made.
    made.release();
    std::unique_ptr<CItemIcon> item(icon);
    item->SetState(ITEM_LIKE_INVENTORY_20);
    item->SetAuxValue(uint16_t(record.m_v2));
    if (record.m_name[0]) item->SetName(record.m_name);
    item->Expiry().SetDate(record.m_expiry);
    CopyItemRecord(item->Record(), record.m_record);
    // A count of 0 in the record is shown as a single item.
    item->SetCount(record.m_word ? record.m_word : 1);
    m_slots[side * GAMBAMBO_SLOTS + slot] = std::move(item);
    UpdateStartButton();
}

void CGambamboWin::ClearSlotItem(uint8_t side, uint8_t slot) {
    if (side > 1 || slot >= GAMBAMBO_SLOTS) return;
    m_slots[side * GAMBAMBO_SLOTS + slot].reset();
    UpdateStartButton();
}

// Takes the server's word on a bet. For side 0 the box text is rewritten too, so the amount later
// read by OnBetChanged equals m_bets[0] and is not sent back.
void CGambamboWin::SetBet(uint8_t side, uint32_t amount) {
    if (side > 1) return;
    m_bets[side] = amount;
    if (side == 0)
        if (CEditBox* box = GetBetBox()) {
            char text[16];
            std::snprintf(text, sizeof text, "%u", amount);
            box->SetText(text);
        }
    UpdateStartButton();
}

// The intro begins once both sides are ready, in whichever order they confirmed. Confirm has
// already set the player's own flag, so the opponent's confirmation can be the one that starts it.
void CGambamboWin::SetConfirmed(uint8_t side) {
    if (side > 1) return;
    m_ready[side] = 1;
    if (m_ready[0] && m_ready[1]) BeginIntro();
}

// Returns the window to staking from whatever state it was in. If the play-again question was up,
// Update sees the changed state and closes it.
void CGambamboWin::ClearConfirmed(uint8_t side) {
    if (side > 1) return;
    m_ready[side] = 0;
    if (CButton* start = GetStartButton()) start->Show();
    m_state = GAMBAMBO_STAKING;
}

void CGambamboWin::SetResult(uint8_t result) {
    if (result > 2) return;
    m_result = result;
    ShowResult();
}

void CGambamboWin::CloseByServer() {
    // The name is emptied before hiding, so Hide does not send a leave message for a game the
    // server itself has ended.
    m_opponentName[0] = '\0';
    Hide();
}

// ---- Rounds ----

void CGambamboWin::ResetRound() {
    m_ready[0] = m_ready[1] = 0;
    m_ownChoiceShown = m_opponentChoiceShown = 0;
    m_ownChoice = m_opponentChoice = 0;
    m_result = 0;
    m_state = GAMBAMBO_STAKING;
    for (auto& ani : m_choiceAni)
        if (ani) {
            ani->SetDirection(kShown);
            ani->ResetLayers();
            ani->Stop();
        }
    if (CEditBox* box = GetBetBox()) {
        // The text goes to 0 before the box gives up the keyboard. With m_bets[0] also at 0, a
        // deactivation notice makes OnBetChanged send nothing.
        box->SetText("0");
        box->Show();
        if (box->IsActiveFlag()) box->SetActive(false, true);
        // The money is read afresh for each round, since it may have changed with the last one.
        box->SetValueRange(PlayerMoney(), 0);
    }
    DrawOnly(GetStartButton());
}

// A side counts as staked with a nonzero bet or at least one item. A bet of 500 against a single
// item is enough to make the button usable; a bet of 500 against nothing is not.
bool CGambamboWin::UpdateStartButton() {
    bool staked[2] = {};
    for (int side = 0; side < 2; ++side) {
        staked[side] = m_bets[side] != 0;
        for (int k = 0; k < GAMBAMBO_SLOTS; ++k)
            if (m_slots[side * GAMBAMBO_SLOTS + k]) staked[side] = true;
    }
    const bool both = staked[0] && staked[1];
    if (CButton* start = GetStartButton()) {
        if (both)
            start->Show();
        else
            DrawOnly(start);
    }
    return both;
}

// Marks the player ready at once, without waiting for the server, which closes the own row and the
// bet to changes. The button goes back to a mere picture so that a second click cannot confirm
// again; the intro still waits for SetConfirmed.
void CGambamboWin::Confirm() {
    DrawOnly(GetStartButton());
    m_ready[0] = 1;
    GameSession().SendGambamboReady();
}

void CGambamboWin::BeginIntro() {
    m_state = GAMBAMBO_INTRO;
    PlayOnce(m_resultAni.get(), kResultMotion, kShown);
    // The choice marks are drawn with the same animation as the intro. Were these flags left set,
    // Draw would turn it to the mark motion while Update waits for the intro to end.
    m_ownChoiceShown = m_opponentChoiceShown = 0;
}

void CGambamboWin::BeginChoosing() {
    m_state = GAMBAMBO_CHOOSING;
    for (auto& ani : m_choiceAni)
        if (ani) {
            ani->SetDirection(kShown);
            ani->Play(true);
        }
}

void CGambamboWin::Choose(int32_t px, int32_t py) {
    if (m_state != GAMBAMBO_CHOOSING) return;
    if (px < m_x + kChoiceX || px > m_x + kChoiceRight || py < m_y + kChoiceY || py > m_y + kChoiceBottom)
        return;
    // The three choices are 45 pixels wide from x = 21: a click at window x = 70 gives 49 / 45 =
    // 1, and the last pixel, 147, gives 126 / 45 = 2.
    const int32_t choice = (px - m_x - kChoiceX) / kChoicePitch;
    if (choice < 0 || choice > 2) return;
    GameSession().SendGambamboChoice(uint8_t(choice));
    m_ownChoiceShown = 1;
    m_ownChoice = uint32_t(choice);
    // The three pictures are frozen in the stopped direction first, then the chosen one is turned
    // back, so it alone stands out.
    for (auto& ani : m_choiceAni)
        if (ani) {
            ani->ResetLayers();
            ani->Stop();
            ani->SetDirection(kStopped);
        }
    if (m_choiceAni[choice]) m_choiceAni[choice]->SetDirection(kShown);
    // Leaving the choosing state makes further clicks fall out at the first test, so one choice is
    // sent for each round.
    m_state = GAMBAMBO_CHOSEN;
}

// The server sends the outcome, not the opponent's choice, so that is worked out from the player's
// own. With own choice 0, a win means the opponent had 2, a loss means 1, and a draw means 0. A
// decided round clears the stakes; a draw keeps them for the replay.
void CGambamboWin::ShowResult() {
    m_state = GAMBAMBO_RESULT;
    m_resultTime = plat::timeGetTime();
    m_opponentChoiceShown = 1;
    switch (m_result) {
        case 0:
            m_opponentChoice = (m_ownChoice + 2) % 3;
            PlayOnce(m_resultAni.get(), kResultMotion, kWinDirection);
            ClearStakes();
            break;
        case 2:
            m_opponentChoice = (m_ownChoice + 1) % 3;
            PlayOnce(m_resultAni.get(), kResultMotion, kLossDirection);
            ClearStakes();
            break;
        default:
            m_opponentChoice = m_ownChoice;
            break;
    }
}

// Called from Update when the result has been shown long enough. A draw goes straight back to the
// intro with the same stakes and readiness; a win or loss raises the play-again question.
void CGambamboWin::EndRound() {
    if (m_result != 0 && m_result != 2) {
        BeginIntro();
        return;
    }
    DeleteStakedItems();
    auto* box = new CMessageBox(GetTableText(kGambamboTexts, kReplayRow), true, true, false, 0);
    box->SetKindId(GAMBAMBO_REPLAY_BOX);
    // Both buttons report under the same id, so ProcessMessages tells yes from no by the message's
    // m_extra.
    box->SetOkNotify(true, GetPort(), GAMBAMBO_REPLAY_BOX);
    box->SetCancelNotify(true, GetPort(), GAMBAMBO_REPLAY_BOX);
    box->UpdateRect();
    const WindowRect& r = box->GetRect();
    UpdateRect();
    box->SetPosition(m_x + ImageWidth() / 2 - (r.right - r.left) / 2,
                     m_y + ImageHeight() / 2 - kReplayAboveCentre);
    HoldWhileAsking(this, m_replayQuestion.Keep(RaiseMessageBox(this, box)), {GetCloseButton()});
    // The question may stay only in this state: Update closes it in any other.
    m_state = GAMBAMBO_ASKING;
}

void CGambamboWin::DeleteStakedItems() {
    for (auto& slot : m_slots) slot.reset();
}

void CGambamboWin::ClearStakes() {
    DeleteStakedItems();
    m_bets[0] = m_bets[1] = 0;
    if (CEditBox* box = GetBetBox()) box->SetText("0");
}

// ---- The player's actions ----

bool CGambamboWin::InOwnRow(int32_t px, int32_t py) const {
    return px >= m_x + kOwnLeft && px <= m_x + kOwnRight && py >= m_y + kGambamboRowTop &&
           py <= m_y + kRowBottom;
}

// Gives the side and slot under a screen point, or -1 for both outside the rows. The slot may
// still lie past the last one near the right edge, so it must be checked before it is used as an
// index.
std::pair<int, int32_t> CGambamboWin::SlotAt(int32_t px, int32_t py) const {
    if (py < m_y + kGambamboRowTop || py > m_y + kRowBottom) return {-1, -1};
    if (InOwnRow(px, py)) return {0, (px - m_x - kOwnSlotOrigin) / kGambamboSlotPitch};
    if (px >= m_x + kOppLeft && px <= m_x + kOppRight)
        return {1, (px - m_x - kOppSlotOrigin) / kGambamboSlotPitch};
    return {-1, -1};
}

bool CGambamboWin::CanDropItem(CItemIcon* item, int32_t x, int32_t y) {
    // m_ready[0] is tested beside the state because staking goes on after the player confirms,
    // until the opponent does too.
    return item && !m_ready[0] && m_state == GAMBAMBO_STAKING && item->GetColorClass() != 4 && InOwnRow(x, y);
}

void CGambamboWin::OnItemDrop(int32_t x, int32_t y, CItemIcon* icon, uint32_t count) {
    // A count of 0 typed into the number input stakes nothing.
    if (!icon || count == 0 || m_ready[0] || m_state != GAMBAMBO_STAKING || !InOwnRow(x, y)) return;
    const int32_t slot = (x - m_x - kOwnSlotOrigin) / kGambamboSlotPitch;
    if (slot < 0 || slot >= GAMBAMBO_SLOTS) return;
    // The item is not placed here; it appears when the server answers through SetSlotItem. The
    // count is capped before narrowing: 70000 is sent as 65535, where a bare cast would give 4464.
    GameSession().SendGambamboPutItem(uint8_t(icon->GetSlotIndex()), uint8_t(slot),
                                      uint16_t(std::min<uint32_t>(count, UINT16_MAX)));
}

// Asks the server for the item back. The slot stays filled until ClearSlotItem runs on its answer.
void CGambamboWin::TakeBackItem(int32_t x, int32_t y) {
    if (m_ready[0] || m_state != GAMBAMBO_STAKING || !InOwnRow(x, y)) return;
    const int32_t slot = (x - m_x - kOwnSlotOrigin) / kGambamboSlotPitch;
    if (slot >= 0 && slot < GAMBAMBO_SLOTS && m_slots[slot])
        GameSession().SendGambamboTakeItem(uint8_t(slot));
}

// Runs when the bet box loses the keyboard. An unchanged amount is not sent, so merely clicking
// into the box and out again costs no message.
void CGambamboWin::OnBetChanged() {
    CEditBox* box = GetBetBox();
    if (!box) return;
    const uint32_t number = box->GetAmount();
    if (number == m_bets[0]) return;
    m_bets[0] = number;
    GameSession().SendGambamboBet(number);
}

// ---- Frames ----

bool CGambamboWin::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // Takes ownership of the popped message, so it is freed at the end of each pass. The
        // payload pointer belongs to it and must not be kept.
        const std::unique_ptr<CMsg> owned(msg);
        CMsgData* payload = msg->m_pPayload.get();
        switch (msg->m_eventId) {
            case MSG_GAMBAMBO_START:
                if (auto* start = ReadRecord<CGambamboStepMsg>(payload)) StartGame(start->m_value);
                break;
            case MSG_GAMBAMBO_ITEM:
                if (auto* item = ReadRecord<CExchangeItemMsg>(payload))
                    SetSlotItem(item->m_b1, item->m_b2, *item);
                break;
            case MSG_GAMBAMBO_STEP:
                if (auto* step = ReadRecord<CGambamboStepMsg>(payload)) {
                    switch (step->m_subCode) {
                        case 3:
                            ClearSlotItem(step->m_a, step->m_b);
                            break;
                        case 4:
                            SetBet(step->m_a, step->m_value);
                            break;
                        case 5:
                            SetConfirmed(step->m_a);
                            break;
                        case 6:
                            SetResult(step->m_a);
                            break;
                        case 7:
                            CloseByServer();
                            break;
                        case 8:
                            ClearConfirmed(step->m_a);
                            break;
                        default:
                            break;
                    }
                }
                break;
            case EDIT_BOX_DEACTIVATED:
                OnBetChanged();
                break;
            case MESSAGE_BOX_ANSWER: {
                auto* parameter = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
                // An answer that arrives after the game has left the asking state is ignored, so
                // it cannot reset or close a round already under way.
                if (!parameter || parameter->m_value != GAMBAMBO_REPLAY_BOX || m_state != GAMBAMBO_ASKING)
                    break;
                // Answered, the question goes (it does not hide itself).
                m_replayQuestion.CloseAll();
                if (msg->m_extra)
                    ResetRound();
                else
                    Hide();
                break;
            }
            default:
                break;
        }
        ReportIfUnread(payload, "GAMBAMBO_WIN");
    }
    return true;
}

bool CGambamboWin::Update() {
    // The base update may destroy this window; the weak reference shows that before a member is
    // touched.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // Typing ends as soon as the player is ready or staking is over.
    if (CEditBox* box = GetBetBox();
        box && box->IsActiveFlag() && (m_ready[0] || m_state != GAMBAMBO_STAKING))
        box->SetActive(false, true);
    for (auto& slot : m_slots)
        if (slot) slot->Update();
    // The play-again question lives only while the window asks it: a game the
    // server moved on without its answer (a new game, a side ready or not)
    // puts it away, else its buttons would do nothing.
    if (m_state != GAMBAMBO_ASKING && GetReplayBox()) m_replayQuestion.CloseAll();
    switch (m_state) {
        case GAMBAMBO_INTRO:
            if (m_resultAni) m_resultAni->Update();
            if (!m_resultAni || m_resultAni->m_stopped) BeginChoosing();
            break;
        case GAMBAMBO_CHOOSING:
        case GAMBAMBO_CHOSEN:
            for (auto& ani : m_choiceAni)
                if (ani) ani->Update();
            break;
        case GAMBAMBO_RESULT:
            if (m_resultAni) m_resultAni->Update();
            if (plat::timeGetTime() - m_resultTime > GAMBAMBO_RESULT_MS) EndRound();
            break;
        case GAMBAMBO_ASKING:
            // While the window is active the question is made active again if it has lost that, so
            // the player's attention returns to it.
            if (CMessageBox* box = GetReplayBox(); box && IsActive() && !box->IsActiveFlag())
                box->SetActive(true, false);
            break;
        default:
            break;
    }
    return true;
}

// Clicks on the bare window act on the game: the right button takes an item back, the left one
// picks a choice. For a control, a left click on it is handled here if it is one of the three
// known ones; other events go to the control itself.
bool CGambamboWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        if (button == 1)
            TakeBackItem(x, y);
        else if (button == 0)
            Choose(x, y);
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    if (control == GetCloseButton()) {
        Hide();
    } else if (control == GetStartButton()) {
        Confirm();
    } else if (control == GetBetBox()) {
        CButton* start = GetStartButton();
        // The bet can be edited only while the start button is not usable, that is, until both
        // sides have staked. Confirm also disables that button, so m_ready[0] needs its own test.
        if (m_state == GAMBAMBO_STAKING && !m_ready[0] && start && !start->IsInputOn()) {
            control->Show();
            control->SetActive(true, false);
        }
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

bool CGambamboWin::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (CEditBox* box = GetBetBox(); key == kKeyEnter && IsActive() && box && box->IsActiveFlag()) {
        box->SetActive(false, true);
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

// Emptying the name after the leave message makes it go out once for each game: a second Hide
// finds no name and sends nothing.
bool CGambamboWin::Hide() {
    m_replayQuestion.CloseAll();
    if (m_opponentName[0]) GameSession().SendGambamboLeave();
    m_opponentName[0] = '\0';
    // The bet box left with the keyboard would take what the player types next.
    if (CEditBox* box = GetBetBox(); box && box->IsActiveFlag()) box->SetActive(false, true);
    return CBaseWindow::Hide();
}

// ---- Drawing ----

void CGambamboWin::DrawChoices() {
    for (int k = 0; k < 3; ++k)
        DrawFeatureImage(m_choiceAni[k].get(), m_x + kChoiceX + kChoicePitch * k, m_y + kChoiceY);
}

void CGambamboWin::DrawSlots() {
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < GAMBAMBO_SLOTS; ++k) {
            CItemIcon* item = m_slots[side * GAMBAMBO_SLOTS + k].get();
            if (!item) continue;
            // Positions are set at each drawing, so the items follow the window when it is
            // dragged.
            item->SetPosition(m_x + (side == 0 ? kOwnItemX : kOppItemX) + kItemStep * k,
                              m_y + kGambamboItemY);
            item->Draw();
            if (item->HasByte41()) continue;
            char count[16];
            std::snprintf(count, sizeof count, "%u", item->GetCount());
            DrawFeatureText(m_x + (side == 0 ? kOwnCountX : kOppCountX) + kItemStep * k -
                                kGambamboCharWidth * int32_t(std::strlen(count)),
                            m_y + kCountY, count, kWhite);
        }
    DrawRightAligned(m_x + kOppBetRight, m_y + kBetTextY, m_bets[1]);
}

bool CGambamboWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CEditBox* box = GetBetBox();
    const bool betActive = box && box->IsActiveFlag();
    const bool betDrawn = box && box->IsDrawOn();
    // A bet not being edited is kept out of the base drawing and painted below by the window
    // instead, right-aligned and with separators. The box's own drawing flag is put back
    // afterwards.
    if (box && !betActive) box->SetDrawOn(false);
    CBaseWindow::Draw();
    if (!self) return true;
    if (box && !betActive) {
        box->SetDrawOn(betDrawn);
        DrawRightAligned(m_x + kBetRight, m_y + kBetTextY, box->GetAmount());
    }
    UpdateRect();
    const int32_t cx = m_x + ImageWidth() / 2, cy = m_y + ImageHeight() / 2;
    if (m_state == GAMBAMBO_INTRO) {
        DrawFeatureImage(m_resultAni.get(), cx, cy);
    } else if (m_state == GAMBAMBO_RESULT && (m_result == 0 || m_result == 2)) {
        Pose(m_resultAni.get(), kResultMotion, m_result == 0 ? kWinDirection : kLossDirection);
        DrawFeatureImage(m_resultAni.get(), cx, cy);
    }
    DrawChoices();
    DrawSlots();
    CChar* player = PlayerChar();
    const char* own = player ? player->GetInfo(nullptr) : nullptr;
    GambamboDrawCentred(m_x + kOppNameCentre, m_y + kNameY, m_opponentName);
    GambamboDrawCentred(m_x + kOwnNameCentre, m_y + kNameY, own ? own : "");
    if (m_ownChoiceShown && m_ownChoice < 3) {
        Pose(m_resultAni.get(), kGambamboMarkMotion, kMarkDirections[m_ownChoice]);
        DrawFeatureImage(m_resultAni.get(), m_x + kOwnMarkX, m_y + kMarkY);
    }
    if (m_opponentChoiceShown && m_opponentChoice < 3) {
        Pose(m_resultAni.get(), kGambamboMarkMotion, kMarkDirections[m_opponentChoice]);
        DrawFeatureImage(m_resultAni.get(), m_x + kOppMarkX, m_y + kMarkY);
    }
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    const auto [side, slot] = SlotAt(mx, my);
    // Away from the slots SlotAt gives -1, for which GetSlot returns null, as it does for an empty
    // slot; no tooltip is built then.
    if (CItemIcon* item = GetSlot(side, slot)) BuildItemTooltip(*item, mx + kTipOffset, my);
    return true;
}
