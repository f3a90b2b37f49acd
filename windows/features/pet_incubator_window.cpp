/*
 * Runs an egg's incubation as a small state machine, fed by network records and a local clock.
 * ProcessMessages() hands each record to a setter, and RefreshEggState() turns the stored seconds
 * into an EGG_ state and starts its motion. Between records Update() calls CountDown(), which
 * lowers the same seconds. Dropped items take another path: UpdateHover() derives m_hoverMode from
 * the pointer, OnItemDrop() acts on it, and m_held keeps the icon until SendHeldItem() or
 * ReleaseHeld() lets it go. RefreshEggState() never leaves EGG_HATCHING by itself; Hatch() ends
 * it.
 */
#include "windows/features/pet_incubator_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/message.h"
#include "data/data_table.h"
#include "data/item_table_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "windows/features/pet_window.h"

namespace {

constexpr char kPetIncubatorImage[] = "Pet_Incubator_Interface";
constexpr char kFont[] = "Pet_Time_Font";
constexpr char kPetIncubatorClose[] = "PET_INCUBATOR_WIN_CLOSE_BUTTON";
constexpr char kAsk[] = "PET_INCUBATOR_WIN_ASK_CONFIRM_BUTTON";
constexpr int kPetIncubatorTexts = 14;
constexpr int kAskTipRow = 495, kEggRow = 496, kGauge2Row = 497, kGauge1Row = 510, kGauge1TipRow = 511,
              kGauge2TipRow = 512, kEggTipRows[5] = {513, 514, 515, 516, 517};
constexpr uint8_t kPetIncubatorCloseFrame = 3, kAskOnFrame = 4, kAskOffFrame = 5;
constexpr uint8_t kEggItemClass = 6;
// RefreshEggState() measures the minutes text with these widths and Draw() steps by the same
// pitch, so both must change together or the text is no longer centred.
constexpr int32_t kDigitPitch = 14, kUnitWidth = 19;

// Where things sit (from the window's top left).
constexpr int32_t kPetIncubatorCloseX = 282, kPetIncubatorCloseY = 6, kPetIncubatorAskX = 254,
                  kPetIncubatorAskY = 9, kAskRight = 277, kAskBottom = 21;
constexpr int32_t kEggLeft = 14, kEggTop = 41, kEggRight = 125, kEggBottom = 152;
constexpr int32_t kEggImageX = 69, kEggImageY = 96;
constexpr int32_t kGaugeTop = 35, kGaugeBottom = 158, kGauge1Left = 140, kGauge1Right = 158,
                  kGauge2Left = 166, kGauge2Right = 184, kFillTop = 38;
constexpr int32_t kHighlight1X = 138, kHighlight2X = 164, kHighlightY = 33;
constexpr int32_t kDigitsCentre = 248, kDigitsY = 101, kUnitY = 100;

void PetIncubatorPlaySound(uint16_t effect) {
    if (IUiSound* sound = GetUiSound()) sound->PlaySoundEffect(effect, -1, -1, 0);
}

// Gives an empty string, never null, for a missing table, an unknown id or a nameless item, so the
// result can be appended to a std::string directly.
const char* ItemName(uint32_t id) {
    const CItemObject* item = g_pItemTableMgr ? g_pItemTableMgr->FindTemplateById(id) : nullptr;
    return item && item->GetName() ? item->GetName() : "";
}

}  // namespace

// The limits belong to the harder state: 3601 seconds still rests, 3600 shakes, 1200 shakes hard,
// and only exactly 0 hatches.
int32_t EggStateFor(uint32_t secondsLeft) {
    if (secondsLeft > 3600) return EGG_RESTING;
    if (secondsLeft > 1200) return EGG_SHAKING;
    if (secondsLeft > 0) return EGG_SHAKING_HARD;
    return EGG_HATCHING;
}

// Rounds down and adds one, so 59 seconds reads "1", 60 reads "2", and 0 still reads "1".
std::string EggMinutesText(uint32_t secondsLeft) {
    return std::to_string(uint64_t(secondsLeft / 60) + 1);
}

std::string JoinItemNames(const std::vector<uint32_t>& ids) {
    std::string joined;
    for (uint32_t id : ids) {
        // The comma depends on the text so far, not on the position: unknown ids at the front
        // leave no trace, while one between "a" and "b" gives "a,,b".
        if (!joined.empty()) joined += ',';
        joined += ItemName(id);
    }
    return joined;
}

CPetIncubatorWindow::CPetIncubatorWindow() {
    CPetIncubatorWindow::Create();
}

CPetIncubatorWindow::~CPetIncubatorWindow() {
    CPetIncubatorWindow::Release();
}

bool CPetIncubatorWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kPetIncubatorImage);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, INCUBATOR_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, 0, 2);
    SetKindId(0);
    m_draggable = 1;
    m_keepOnScreen = 1;
    m_pickable = 1;  // items are dropped on it
    m_noImageDraw = 1;
    m_close = MakeChildButton(kPetIncubatorClose, this, image, kPetIncubatorCloseFrame);
    m_ask =
        MakeChildButton(kAsk, this, image, g_options.GetByte(OPT_INCUBATOR_ASK) ? kAskOnFrame : kAskOffFrame);
    m_eggImage = std::make_unique<CAniObject>();
    m_fill1 = MakeFeatureImage(kPetIncubatorImage, 1, 2);
    m_fill2 = MakeFeatureImage(kPetIncubatorImage, 1, 0);
    m_highlight = MakeFeatureImage(kPetIncubatorImage, 2, 2);
    m_digits = MakeFeatureImage(kFont, 0, 2);
    m_unit = MakeFeatureImage(kFont, 10, 2);
    m_question = new CMessageBox(nullptr, true, true, false, 0);
    m_question->SetKindId(INCUBATOR_QUESTION);
    // Both answers come back to this window's own port, where ProcessMessages() recognises them by
    // the INCUBATOR_QUESTION id.
    m_question->SetOkNotify(true, GetPort(), INCUBATOR_QUESTION);
    m_question->SetCancelNotify(true, GetPort(), INCUBATOR_QUESTION);
    m_question->Hide();
    AddChild(m_question);
    m_eggs = std::make_unique<CDataTable>();
    // A table that fails to load is dropped, so a null m_eggs is a valid state: SetIncubatorInfo()
    // then skips the picture lookup and the egg still runs its course.
    if (!m_eggs->LoadDataTable(INCUBATOR_EGG_TABLE)) m_eggs.reset();
    m_egg = 0;
    m_state = EGG_EMPTY;
    m_secondsLeft = m_largestStep = m_minutesShown = 0;
    m_minutesText = EggMinutesText(0);
    m_gauge1 = m_gauge2 = m_third = 0;
    m_rangeLow = 0;
    m_rangeHigh = 100;
    m_hoverMode = 0;
    m_action = 0;
    // Runs after the images exist, because SetPosition() also places the egg and clips the gauge
    // fills.
    CPetIncubatorWindow::SetPosition(0, 0);
    CBaseWindow::Hide();
    return true;
}

bool CPetIncubatorWindow::Release() {
    // Must come first, while the held icon can still be reached through m_held, or it would stay
    // disabled.
    ReleaseHeld();
    m_eggImage.reset();
    m_fill1.reset();
    m_fill2.reset();
    m_highlight.reset();
    m_digits.reset();
    m_unit.reset();
    m_eggs.reset();
    m_list1.clear();
    m_list2.clear();
    // The question and the buttons are children, so their raw pointers are only cleared here, not
    // deleted. Methods that may run later test them for null.
    m_question = nullptr;
    m_close = m_ask = nullptr;
    return CBaseWindow::Release();
}

CItemIcon* CPetIncubatorWindow::GetHeldItem() const {
    return m_held.GetAs<CItemIcon>();
}

bool CPetIncubatorWindow::Show() {
    SetAllFlags(true);
    GameSession().SendPetIncubatorOpen();
    const CDisplaySettings& screen = GetDisplaySettings();
    // Centres the window on each Show(), so a place the player dragged it to is not kept. On a
    // screen 1024 wide, a picture 300 wide starts at 512 - 150 = 362.
    CPetIncubatorWindow::SetPosition(screen.screenWidth / 2 - ImageWidth() / 2,
                                     screen.screenHeight / 2 - ImageHeight() / 2);
    return true;
}

bool CPetIncubatorWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (m_close) m_close->SetPosition(x + kPetIncubatorCloseX, y + kPetIncubatorCloseY);
    if (m_ask) m_ask->SetPosition(x + kPetIncubatorAskX, y + kPetIncubatorAskY);
    // The egg's resting place is kept in screen coordinates, so SetEggMotion() can put the picture
    // back after ShakeEgg() has moved it.
    m_eggX = x + kEggImageX;
    m_eggY = y + kEggImageY;
    if (m_eggImage) m_eggImage->SetScreenPosition(m_eggX, m_eggY, 0);
    PlaceGauges();
    return true;
}

void CPetIncubatorWindow::PlaceGauges() {
    // The fills rise from the bottom: 10,000 full, 0 empty.
    auto place = [this](CAniObject* fill, int32_t left, uint16_t value) {
        if (!fill) return;
        const int32_t h = fill->GetHeight();
        // The picture stays where it is and only the top of its clip moves. With a height of 120
        // and a value of 2,500 the clip starts 90 pixels down and shows the lowest 30. Values
        // above 10,000 count as full, which keeps the top from rising above the picture.
        const int32_t top =
            m_y + kFillTop + int32_t(double(h) * (10000.0 - std::min<double>(value, 10000)) * 0.0001);
        fill->m_clipOn = 1;
        fill->m_clip = AniRect{m_x + left, top, m_x + left + fill->GetWidth(), m_y + kFillTop + h};
        fill->SetScreenPosition(m_x + left, m_y + kFillTop, 0);
    };
    place(m_fill1.get(), kGauge1Left, m_gauge1);
    place(m_fill2.get(), kGauge2Left, m_gauge2);
}

// ---- The server's records ----

void CPetIncubatorWindow::SetIncubatorInfo(const char* eggText, uint32_t seconds, uint16_t gauge1,
                                           uint16_t gauge2, uint16_t third,
                                           const std::vector<uint32_t>& list1,
                                           const std::vector<uint32_t>& list2) {
    // The egg's id arrives as decimal text. Null text, or text that does not start with a number,
    // gives 0, which means no egg throughout this class.
    const uint32_t egg = eggText ? uint32_t(std::strtoul(eggText, nullptr, 10)) : 0;
    const bool changed = egg != m_egg;
    m_egg = egg;
    m_secondsLeft = seconds;
    m_gauge1 = gauge1;
    m_gauge2 = gauge2;
    m_third = third;
    m_list1 = list1;
    m_list2 = list2;
    m_names1 = JoinItemNames(m_list1);
    m_names2 = JoinItemNames(m_list2);
    // Only a different egg rebuilds the picture, the clock and the range. A repeated report for
    // the same egg must not restart its animation or lose the part of a second already counted.
    if (changed) {
        if (egg) {
            m_eggImage = std::make_unique<CAniObject>();
            if (m_eggs)
                for (int32_t row = 0; row < m_eggs->GetRowCount(); ++row)
                    if (m_eggs->GetInt(0, row) == egg) {
                        // Column 0 of the table holds the egg's id and column 2 its animation; the
                        // first matching row wins.
                        m_eggImage->SetAnimation(m_eggs->GetInt(2, row));
                        m_eggImage->SetUnderlay(false);
                        break;
                    }
            m_eggImage->Play(true);
            // The count starts now, so time that passed before this egg arrived is not taken from
            // it.
            m_reference = plat::timeGetTime();
            // The range in which the egg's time runs (gauge 2 between low and
            // high hundreds); an item without one runs over the whole gauge.
            const CItemObject* item = g_pItemTableMgr ? g_pItemTableMgr->FindTemplateById(egg) : nullptr;
            const uint16_t range = item ? item->GetWord9() : 0;
            // Two bounds share one word, the low one in the low byte. 0x5014 gives 20 and 80, so
            // time runs while gauge 2 is above 2,000 and below 8,000.
            m_rangeLow = range ? uint8_t(range & 0xFF) : 0;
            m_rangeHigh = range ? uint8_t(range >> 8) : 100;
            // Going back to EGG_EMPTY makes RefreshEggState() below see a change and start the
            // motion on the new picture, even if the new egg falls in the same state as the old
            // one. A hatch in progress is kept.
            m_state = m_state == EGG_HATCHING ? EGG_HATCHING : EGG_EMPTY;
        } else {
            // Also wipes the seconds, gauges and lists stored a few lines above, so a report
            // without an egg leaves none of its values behind when it removes one.
            ClearEgg();
        }
    }
    PlaceGauges();
    RefreshEggState();
}

void CPetIncubatorWindow::SetProgress(uint16_t gauge1, uint16_t gauge2, uint16_t third) {
    m_gauge1 = gauge1;
    m_gauge2 = gauge2;
    m_third = third;
    PlaceGauges();
}

void CPetIncubatorWindow::ClearEgg() {
    m_egg = 0;
    m_secondsLeft = 0;
    m_gauge1 = m_gauge2 = 0;
    m_list1.clear();
    m_list2.clear();
    m_names1.clear();
    m_names2.clear();
    PlaceGauges();
    RefreshEggState();
}

void CPetIncubatorWindow::SetTimeLeft(uint32_t seconds) {
    // The subtraction is unsigned, so a report below the local count wraps to a huge number and
    // fails the test for less than 60. Only upward corrections are remembered: from 100 to 107
    // gives 7, from 100 to 95 gives nothing.
    const uint32_t difference = seconds - m_secondsLeft;
    if (difference < 60 && difference > m_largestStep) m_largestStep = difference;
    m_secondsLeft = seconds;
    RefreshEggState();
}

void CPetIncubatorWindow::ShowWarning() {
    PetIncubatorPlaySound(INCUBATOR_WARNING_SOUND);
}

// ---- The egg ----

void CPetIncubatorWindow::SetEggMotion(uint8_t motion, bool loop) {
    if (!m_eggImage) return;
    m_eggImage->SetMotion(motion);
    m_eggImage->SetDirection(2);
    m_eggImage->Play(loop);
    // Undoes the offset the last shake left behind.
    m_eggImage->SetScreenPosition(m_eggX, m_eggY, 0);
}

void CPetIncubatorWindow::ResetEggImage() {
    SetEggMotion(0, false);
}

void CPetIncubatorWindow::StartShake() {
    // Picks the seconds until the next shake: 5 to 9 here, 2 to 4 when the hatch is near. In other
    // states the count stays as it was.
    if (m_state == EGG_SHAKING) m_shakeCycles = std::rand() % 5 + 5;
    if (m_state == EGG_SHAKING_HARD) m_shakeCycles = std::rand() % 3 + 2;
}

void CPetIncubatorWindow::RefreshEggState() {
    // The minutes are refreshed before any early return, because CountDown() compares against
    // m_minutesShown in every state.
    m_minutesShown = m_secondsLeft / 60;
    m_minutesText = EggMinutesText(m_secondsLeft);
    m_minutesHalfWidth = (int32_t(m_minutesText.size()) * kDigitPitch + kUnitWidth) / 2;
    if (m_state == EGG_HATCHING) return;  // until the hatch completes
    if (m_egg == 0) {
        if (m_state != EGG_EMPTY) ResetEggImage();
        m_state = EGG_EMPTY;
        return;
    }
    const int32_t state = EggStateFor(m_secondsLeft);
    // An unchanged state returns here, so the calls made at each minute do not restart a looping
    // motion or the pause between shakes.
    if (state == m_state) return;
    m_state = state;
    switch (state) {
        case EGG_RESTING:
            SetEggMotion(0, false);
            break;
        case EGG_SHAKING:
            SetEggMotion(1, true);
            StartShake();
            break;
        case EGG_SHAKING_HARD:
            SetEggMotion(3, true);
            StartShake();
            break;
        default:
            SetEggMotion(4, false);
            if (!IsUpdateOn()) {
                // Hidden: the hatch completes at once.
                if (m_eggImage) m_eggImage->Stop();
                // Update() does not reach its own Hatch() call while updates are off, so the hatch
                // has to be finished from here.
                Hatch();
            }
            break;
    }
}

// Takes whole seconds off the time left and refreshes the state only when the minute may have
// changed. With 5 minutes shown the refresh comes at 299 seconds. With a largest step of 10 it
// also comes from 350 up, where a correction of that size could reach the next minute.
void CPetIncubatorWindow::CountDown() {
    const uint32_t now = plat::timeGetTime();
    const bool running = m_gauge2 > uint32_t(m_rangeLow) * 100 && m_gauge2 < uint32_t(m_rangeHigh) * 100;
    if (!running) {
        // While gauge 2 is outside its range the reference follows the clock, so the paused time
        // is not charged once the count resumes. The bounds themselves pause too: with 0 and 100,
        // a gauge of 0 or 10,000 stands still.
        m_reference = now;
        return;
    }
    if (now - m_reference <= 1000) return;
    const uint32_t whole = (now - m_reference) / 1000;
    m_secondsLeft = whole >= m_secondsLeft ? 0 : m_secondsLeft - whole;
    m_shakeCycles -= int32_t(std::min<uint32_t>(whole, 1000000));
    // Moves on by the seconds used, not to the present, so the remainder carries over: after 2,500
    // ms two seconds are taken and 500 ms stay. The unsigned differences also survive the wrap of
    // the millisecond clock.
    m_reference += whole * 1000;
    // The last minute has no minute below it: reaching 0 hatches too.
    if (m_secondsLeft < m_minutesShown * 60 || m_secondsLeft == 0 ||
        uint64_t(m_secondsLeft) + m_largestStep >= (uint64_t(m_minutesShown) + 1) * 60)
        RefreshEggState();
}

// The egg keeps still until m_shakeCycles, lowered by CountDown(), reaches 1. It then jumps to a
// random spot near its resting place on each call, and its animation advances only during that
// time. Once the count falls below 0, StartShake() sets the next pause.
void CPetIncubatorWindow::ShakeEgg() {
    if (!m_eggImage) return;
    if (m_state == EGG_SHAKING) {
        if (m_shakeCycles <= 1) {
            m_eggImage->SetScreenPosition(m_x + 67 + std::rand() % 4, m_y + kEggImageY, 0);
            m_eggImage->Update();
        }
    } else if (m_state == EGG_SHAKING_HARD) {
        if (m_shakeCycles <= 1) {
            const int32_t dx = std::rand() % 6;  // x drawn first, whatever the compiler
            const int32_t dy = std::rand() % 2;
            m_eggImage->SetScreenPosition(m_x + 66 + dx, m_y + 95 + dy, 0);
            m_eggImage->Update();
        }
    }
    if (m_shakeCycles < 0) StartShake();
}

void CPetIncubatorWindow::Hatch() {
    // An egg whose picture lacks the hatching motion hatches at once.
    if (m_eggImage && !m_eggImage->IsFinished()) return;
    // The state is still EGG_HATCHING here, so the RefreshEggState() inside ClearEgg() returns
    // early and cannot start Hatch() again. EGG_EMPTY is set only afterwards.
    ClearEgg();
    m_state = EGG_EMPTY;
    ResetEggImage();
    GameSession().SendPetHatched();
    Hide();
    CBaseWindow* window = g_pWindowMgr ? g_pWindowMgr->FindWindowByName(PET_WINDOW_NAME, 0, true) : nullptr;
    if (auto* pets = dynamic_cast<CPetWindow*>(window)) pets->ShowAfterHatch();
}

// ---- Items ----

void CPetIncubatorWindow::Hold(CItemIcon* icon) {
    // Lets go of an earlier icon first; overwriting m_held directly would leave that icon
    // disabled.
    ReleaseHeld();
    icon->Disable();
    m_held.Assign(icon);
}

bool CPetIncubatorWindow::Hide() {
    if (m_question) m_question->Hide();
    ReleaseHeld();
    return CBaseWindow::Hide();
}

void CPetIncubatorWindow::ReleaseHeld() {
    if (CItemIcon* held = GetHeldItem()) held->Enable();
    m_held.Assign(nullptr);
}

void CPetIncubatorWindow::Ask(int row, const char* name) {
    if (!m_question) return;
    m_question->ClearText();
    m_question->AddText(FormatTableText(GetTableText(kPetIncubatorTexts, row), {name ? name : ""}).c_str(),
                        kWhite);
    m_question->SetPosition(m_x + ImageWidth() / 2 - m_question->BackgroundWidth() / 2,
                            m_y + ImageHeight() / 2 - m_question->BackgroundHeight() / 2);
    m_question->Show();
    m_question->SetActive(true, false);
    HoldWhileAsking(this, m_question, {m_close});
}

void CPetIncubatorWindow::OnItemDrop(CItemIcon* icon, int32_t mouseX, int32_t mouseY) {
    if (!icon) return;
    // Where the item lands, not where the pointer stood at the last update:
    // a fast hand lets go in the frame it arrives.
    UpdateHover(mouseX, mouseY, icon);
    switch (m_hoverMode) {
        case 1:
            // An egg always brings up the question, whatever the ask option says; the option
            // applies to the gauges alone.
            Hold(icon);
            Ask(kEggRow, icon->GetName());
            break;
        case 2:
        case 3:
            Hold(icon);
            // Mode 2, the first gauge, is sent as action 0 and mode 3, the second, as action 1. It
            // is stored because the answer may come many frames later, when m_hoverMode has
            // changed.
            m_action = m_hoverMode == 2 ? 0 : 1;
            if (g_options.GetByte(OPT_INCUBATOR_ASK))
                Ask(m_hoverMode == 2 ? kGauge1Row : kGauge2Row, icon->GetName());
            else
                SendHeldItem();
            break;
        default:
            break;
    }
}

void CPetIncubatorWindow::SendHeldItem() {
    CItemIcon* held = GetHeldItem();
    // The reference is weak: if the icon was destroyed while the question was open, nothing is
    // sent.
    if (!held) return;
    const int32_t slot = held->GetSlotIndex();
    ReleaseHeld();
    // The slot travels as one byte, so an index outside 0 to 255 is dropped, not cut down to a
    // different slot. The icon has been enabled again either way.
    if (slot >= 0 && slot <= 255) GameSession().SendPetIncubatorItem(uint8_t(slot), m_action);
}

bool CPetIncubatorWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // Takes ownership of the popped message, so it is freed on every way out of the loop body,
        // the continue statements included.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == MESSAGE_BOX_ANSWER) {
            auto* word = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
            // Other boxes could answer through the same message, so only this question's id is
            // accepted.
            if (!word || word->m_value != INCUBATOR_QUESTION) continue;
            if (m_question) m_question->Hide();
            if (msg->m_extra)
                SendHeldItem();
            else
                ReleaseHeld();
            continue;
        }
        CMsgData* data = msg->m_pPayload.get();
        if (auto* info = ReadRecord<CEggInfoMsg>(data)) {
            SetIncubatorInfo(info->m_name, info->m_a, info->m_b, info->m_c, info->m_d, info->m_lists[0],
                             info->m_lists[1]);
        } else if (auto* progress = ReadRecord<CEggProgressMsg>(data)) {
            SetProgress(progress->m_values[0], progress->m_values[1], progress->m_values[2]);
        } else if (auto* value = dynamic_cast<CMsgPayload*>(data); value && value->m_id == MSG_EGG_TIME) {
            // The id is tested before the payload is read. A payload with another id falls through
            // to the last branch, which ignores everything but its two signals.
            if (auto* time = ReadRecord<CWindowValueMsg>(data)) SetTimeLeft(time->m_value);
        } else if (auto* signal = dynamic_cast<CMsgPayload*>(data)) {
            if (signal->m_id == MSG_EGG_CLEAR || signal->m_id == MSG_PET_WARNING)
                ReadRecord<CSignalMsg>(data);
            if (signal->m_id == MSG_EGG_CLEAR) ClearEgg();
            if (signal->m_id == MSG_PET_WARNING) ShowWarning();
        }
    }
    return true;
}

bool CPetIncubatorWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control || button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return CBaseWindow::OnControlEvent(button, x, y, control);
    if (control == m_close) {
        Hide();
        SetActive(false, false);
        return false;
    }
    if (control == m_ask) {
        const uint8_t on = g_options.GetByte(OPT_INCUBATOR_ASK) ? 0 : 1;
        g_options.SetByte(OPT_INCUBATOR_ASK, on);
        // The button's frame is its only sign of the option, so it is loaded anew from the value
        // just stored.
        m_ask->LoadImage(FindAniByName(kPetIncubatorImage), on ? kAskOnFrame : kAskOffFrame);
        return false;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

// ---- Every frame ----

void CPetIncubatorWindow::UpdateHover(int32_t mx, int32_t my, CItemIcon* dragged) {
    // Starts from no target on each call, so a mode from an earlier pointer position cannot decide
    // a later drop. The egg, gauge and ask areas do not overlap, so at most one of them matches.
    m_hoverMode = 0;
    ICursorObject* cursor = WindowCursor();
    const bool item = dragged && dragged->GetType() == int32_t(ITEM_TYPE_CODE);
    auto within = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        return mx >= m_x + l && mx <= m_x + r && my >= m_y + t && my <= m_y + b;
    };
    auto highlight = [&](int32_t x, int32_t y, uint8_t direction) {
        if (!m_highlight) return;
        m_highlight->SetDirection(direction);
        m_highlight->SetScreenPosition(m_x + x, m_y + y, 0);
    };
    if (within(kEggLeft, kEggTop, kEggRight, kEggBottom)) {
        // An empty slot accepts only items of the egg class. Once it is filled, the same area
        // shows a tip and takes no drop.
        if (!m_egg) {
            if (item && dragged->GetColorClass() == kEggItemClass) {
                highlight(kEggLeft, kEggTop, 2);
                m_hoverMode = 1;
            }
        } else if (cursor) {
            // The sum runs from 0 to 20,000 for full gauges and picks one of five texts. 5,000 and
            // 4,000 make 9,000, which is above 8,000 and gives index 2; exactly 8,000 still gives
            // index 1.
            const uint32_t sum = uint32_t(m_gauge1) + m_gauge2;
            const int index = sum > 16000 ? 4 : sum > 12000 ? 3 : sum > 8000 ? 2 : sum > 4000 ? 1 : 0;
            cursor->SetText(
                FormatTableText(GetTableText(kPetIncubatorTexts, kEggTipRows[index]), {int32_t(m_third)})
                    .c_str(),
                kWhite);
        }
    }
    // The table is built anew on each call with the current values. The names are references to
    // the members, which is sound because it does not outlive the call.
    const struct {
        int32_t left, right, highlightX, row, mode;
        uint16_t value;
        const std::string& names;
    } gauges[2] = {{kGauge1Left, kGauge1Right, kHighlight1X, kGauge1TipRow, 2, m_gauge1, m_names1},
                   {kGauge2Left, kGauge2Right, kHighlight2X, kGauge2TipRow, 3, m_gauge2, m_names2}};
    for (const auto& g : gauges) {
        if (!within(g.left, kGaugeTop, g.right, kGaugeBottom)) continue;
        if (m_egg && cursor)
            cursor->SetText(
                FormatTableText(GetTableText(kPetIncubatorTexts, g.row), {int32_t(g.value / 100), g.names})
                    .c_str(),
                kWhite);
        if (item && dragged->GetColorClass() != kEggItemClass) {
            highlight(g.highlightX, kHighlightY, 0);
            m_hoverMode = g.mode;
        }
    }
    if (cursor && within(kPetIncubatorAskX, kPetIncubatorAskY, kAskRight, kAskBottom))
        cursor->SetText(GetTableText(kPetIncubatorTexts, kAskTipRow), kWhite);
}

bool CPetIncubatorWindow::Update() {
    // The base update may destroy this window, so no member may be touched afterwards until the
    // weak reference has been tested.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self || !IsUpdateOn()) return true;
    ICursorObject* cursor = WindowCursor();
    UpdateHover(WindowMouseX(), WindowMouseY(),
                cursor ? dynamic_cast<CItemIcon*>(cursor->GetHeldObject()) : nullptr);
    // Runs before the hatch test below, so an egg whose time ends in this frame starts its
    // hatching animation in the same frame.
    if (m_state != EGG_EMPTY && m_egg) CountDown();
    ShakeEgg();
    if (m_state == EGG_HATCHING && m_eggImage) {
        m_eggImage->Update();
        Hatch();
    }
    return true;
}

bool CPetIncubatorWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The background goes first, so that the egg, fills and digits lie over it; the base Draw()
    // comes last, after all of them.
    if (CAniObject* picture = GetAniObject()) picture->Draw();
    if (m_state != EGG_EMPTY) {
        if (m_eggImage) m_eggImage->Draw();
        if (m_fill1) m_fill1->Draw();
        if (m_fill2) m_fill2->Draw();
        if (m_digits) {
            // Centres digits and unit as one block. "125" is 3 * 14 + 19 = 61 wide, so half is 30:
            // the digits start at 218 and the unit at 260.
            const int32_t left = m_x + kDigitsCentre - m_minutesHalfWidth;
            for (size_t i = 0; i < m_minutesText.size(); ++i) {
                // The motion number equals the digit, which relies on the text holding nothing but
                // decimal digits, as EggMinutesText() makes it.
                m_digits->SetMotion(uint8_t(m_minutesText[i] - '0'));
                m_digits->SetDirection(2);
                DrawFeatureImage(m_digits.get(), left + kDigitPitch * int32_t(i), m_y + kDigitsY);
            }
            DrawFeatureImage(m_unit.get(), left + kDigitPitch * int32_t(m_minutesText.size()), m_y + kUnitY);
        }
    }
    if (m_hoverMode != 0 && m_highlight) m_highlight->Draw();
    return CBaseWindow::Draw();
}
