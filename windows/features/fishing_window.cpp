/*
 * Runs the fishing game on the field: casting, waiting for a bite, striking and showing the
 * result. The frame has no picture of its own and holds two buttons, a panel for choosing the lure
 * and a result box as children. Server records arrive through the port and set the state; the
 * frame's update counts the wait down to a bite and times the bite out, and clicks send the cast,
 * the cancel or the strike. State, its start time and the seconds left are shared by all these
 * paths, so they have to change together. The chosen lure is kept as an item id and turned into a
 * bag slot only when the line is cast.
 */
#include "windows/features/fishing_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "core/util.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/items/item_info.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/cursor.h"
#include "world/map/map.h"

namespace {

constexpr char kFishingImage[] = "Fishing_Interface";
constexpr char kLureImage[] = "Fishing_Lure";
constexpr char kFishingButton[] = "FISHING_WIN_FISHING_BUTTON";
constexpr char kEndButton[] = "FISHING_WIN_END_BUTTON";
constexpr char kOpenButton[] = "FISHING_BIG_LURE_CHANGE_BUTTON";
constexpr char kChooseButton[] = "FISHING_SMALL_LURE_CHANGE_BUTTON";
constexpr char kCloseButton[] = "FISHING_CLOSE_LURE_CHANGE_WINDOW_BUTTON";
constexpr char kScrollBar[] = "CHANGE_LUREWIN_SCROLLBAR";
constexpr int32_t kFishingLayer = 4;
constexpr int kFishingTexts = 14;
constexpr int kNoLureRow = 655, kCaughtRow = 670, kLostRow = 671, kEmptyRow = 672;
constexpr uint8_t kReadyMotion = 8, kWaitingMotion = 9, kEndMotion = 0, kPanelMotion = 1,
                  kFishingMarkMotion = 7;
constexpr uint8_t kOpenMotion = 4, kChooseMotion = 6, kCloseMotion = 5;
constexpr uint8_t kFolded = 0, kUnfolded = 14, kCaughtDirection = 12, kFailedDirection = 10;
// All in milliseconds: how long a bite lasts, how long the strike mark stays over the player, and
// the step of the countdown.
constexpr uint32_t kBiteMs = 3000, kStrikeMs = 1000, kSecondMs = 1000;
constexpr int32_t kFloatReach = 2, kFloatTileOffset = 2, kTileWidth = 24, kTileHeight = 12;
constexpr int32_t kIndicatorRise = 100;
constexpr int32_t kFishingRowPitch = 18;
constexpr int kChosenNameBytes = 16;

uint32_t Now() {
    return plat::timeGetTime();
}

bool IsLure(const CItemObject* item) {
    return item && item->GetColorClass() == LURE_ITEM_CLASS;
}

// The bag is looked up through the weak reference at each use and is not stored, so a character
// whose data has gone gives null rather than a stale pointer.
CSlotObjectMgr* BagOf(const CWeakRef& items) {
    auto* data = items.GetAs<CCharData>();
    return data ? data->Container() : nullptr;
}

void FishingDrawText(int32_t x, int32_t y, const char* text, uint32_t colour) {
    DrawFeatureText(x, y, text, colour);
}

}  // namespace

// ---- The lure panel ----

CChangeLureWindow::CChangeLureWindow() {
    // The qualified name marks that no override of a derived class can run here: during
    // construction the object is still only this class. The same holds for Release in the
    // destructor.
    CChangeLureWindow::Create();
}

CChangeLureWindow::~CChangeLureWindow() {
    CChangeLureWindow::Release();
}

bool CChangeLureWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kFishingImage);
    // The last argument is true when there is no animation, the same pairing the fishing frame
    // uses when it passes 0 and true.
    CreateNamedWithAni(WINDOW_DRAG_TYPE, CHANGE_LURE_WINDOW_ID, image, image == 0);
    ShowWindowPicture(*this, kPanelMotion, kFolded);
    SetStackNumber(kFishingLayer);
    SetKindId(0);
    m_highlight = MakeFeatureImage(kFishingImage, kFishingMarkMotion, 0);
    m_open.Assign(MakeChildButton(kOpenButton, this, image, kOpenMotion));
    m_choose.Assign(MakeChildButton(kChooseButton, this, image, kChooseMotion));
    m_close.Assign(MakeChildButton(kCloseButton, this, image, kCloseMotion));
    for (const CWeakRef* ref : {&m_open, &m_choose, &m_close})
        if (auto* b = ref->GetAs<CBaseWindow>()) b->SetKindId(0);
    CScrollBar* bar =
        MakeChildScrollBar(this, kScrollBar,
                           {"CHANGE_LUREWIN_SCROLL_BUTTON_UP", "CHANGE_LUREWIN_SCROLL_BUTTON_DN",
                            "CHANGE_LUREWIN_SCROLL_BUTTON_DRAG"});
    if (bar) bar->SetMaximum(0);
    m_scrollBar.Assign(bar);
    m_folded = 1;
    return true;
}

bool CChangeLureWindow::Release() {
    m_highlight.reset();
    return CBaseWindow::Release();
}

CScrollBar* CChangeLureWindow::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}

bool CChangeLureWindow::UpdateRect() {
    return CBaseWindow::UpdateRect();
}

// Folding changes only the picture and which controls show. The chosen lure is left alone, since
// the folded panel displays its name.
void CChangeLureWindow::Fold() {
    if (CAniObject* picture = GetAniObject()) picture->SetDirection(kFolded);
    m_folded = 1;
    ShowControl(GetOpenButton(), true);
    ShowControl(GetChooseButton(), false);
    ShowControl(GetCloseButton(), false);
    ShowControl(GetScrollBar(), false);
}

// The panel always comes up folded, whatever it looked like when it was hidden.
bool CChangeLureWindow::Show() {
    CBaseWindow::Show();
    Fold();
    return true;
}

// The controls are placed in screen coordinates, so each move of the panel has to place them again
// at their offsets.
bool CChangeLureWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (auto* b = GetOpenButton()) b->SetPosition(x + 150, y + 5);
    if (auto* b = GetChooseButton()) b->SetPosition(x + 54, y + 128);
    if (auto* b = GetCloseButton()) b->SetPosition(x + 113, y + 128);
    if (CScrollBar* bar = GetScrollBar()) bar->SetBarRect(x + 155, y + 33, x + 166, y + 121);
    return true;
}

void CChangeLureWindow::SetItemContainer(CCharData* items) {
    m_items.Assign(items);
}

// The index counts lures only, in bag order. In a bag of sword, lure, potion, lure, index 1 gives
// the fourth item. The bag is walked afresh on each call, so the answer follows changes in it; an
// index past the last lure gives null.
CItemObject* CChangeLureWindow::LureAt(int32_t index) {
    CSlotObjectMgr* bag = BagOf(m_items);
    if (!bag || index < 0) return nullptr;
    int32_t n = 0;
    for (CMsgObject* child : bag->Children()) {
        auto* item = dynamic_cast<CItemObject*>(child);
        if (!IsLure(item)) continue;
        if (n++ == index) return item;
    }
    return nullptr;
}

// The row is counted over the whole list, not from the top visible line. It is -1 when nothing is
// selected or the selected lure has left the bag, which is how the choose button rejects a stale
// selection.
int32_t CChangeLureWindow::GetSelectedRow() {
    CSlotObjectMgr* bag = BagOf(m_items);
    if (!bag || m_selectedLure == 0) return -1;
    int32_t n = 0;
    for (CMsgObject* child : bag->Children()) {
        auto* item = dynamic_cast<CItemObject*>(child);
        if (!IsLure(item)) continue;
        if (item->GetId() == m_selectedLure) return n;
        ++n;
    }
    return -1;
}

// Looking the item up by id keeps no pointer to something that may be used up or dropped. Id 0
// stands for no choice.
CItemObject* CChangeLureWindow::GetChosenLure() {
    CSlotObjectMgr* bag = BagOf(m_items);
    if (!bag || m_chosenLure == 0) return nullptr;
    for (CMsgObject* child : bag->Children())
        if (auto* item = dynamic_cast<CItemObject*>(child); item && item->GetId() == m_chosenLure)
            return item;
    return nullptr;
}

// Opening the list drops the previous choice as well as the selection, so leaving it without
// choosing means fishing with no lure.
void CChangeLureWindow::OpenList() {
    m_selectedLure = 0;
    m_chosenLure = 0;
    CSlotObjectMgr* bag = BagOf(m_items);
    // The count is taken once, when the list opens, and bounds the rows a click can hit. LureAt
    // reads the live bag, so a row whose lure has gone since gives null and the click selects
    // nothing.
    m_lureCount = bag ? bag->CountClass9() : 0;
    if (CScrollBar* bar = GetScrollBar()) {
        bar->SetMaximum(m_lureCount - LURE_ROWS);
        bar->SetScrollPos(0);
    }
}

// Without a chosen lure that is still in the bag the slot is 0, and that is what the cast then
// sends.
uint8_t CChangeLureWindow::GetChosenLureSlot() {
    CItemObject* lure = GetChosenLure();
    return lure ? uint8_t(lure->GetSlotIndex()) : 0;
}

int32_t CChangeLureWindow::ScrollPosition() const {
    CScrollBar* bar = GetScrollBar();
    // Rounds the bar's fractional position to the nearest row: 2.4 gives 2 and 2.6 gives 3. A
    // negative position, or no bar, gives the first row.
    return bar ? std::max(int32_t(bar->GetScrollPos() + 0.5f), 0) : 0;
}

bool CChangeLureWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The base draw may end in this window's destruction, so the members are read afterwards only
    // if the weak reference still holds.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    if (m_folded) {
        if (m_chosenLure != 0) {
            CItemObject* lure = GetChosenLure();
            if (!lure) {
                // Gone from the bag (used up, dropped): forgotten.
                m_chosenLure = 0;
                return true;
            }
            char name[64];
            TruncateWithEllipsis(lure->GetName() ? lure->GetName() : "", kChosenNameBytes, name);
            FishingDrawText(m_x + 50, m_y + 8, name, ItemNameColour(*lure));
        } else {
            FishingDrawText(m_x + 50, m_y + 8, GetTableText(kFishingTexts, kNoLureRow), kWhite);
        }
        return true;
    }
    const int32_t top = ScrollPosition();
    // No lure at the top row means there is nothing to list. An id with all bits set is treated as
    // no item too.
    CItemObject* first = LureAt(top);
    if (!first || first->GetId() == uint32_t(-1)) return true;
    for (int32_t i = 0; i < LURE_ROWS; ++i) {
        CItemObject* lure = LureAt(top + i);
        if (!lure) break;
        FishingDrawText(m_x + 17, m_y + 36 + kFishingRowPitch * i, lure->GetName() ? lure->GetName() : "",
                        ItemNameColour(*lure));
        char count[16];
        std::snprintf(count, sizeof count, "%u", unsigned(lure->GetCount()));
        // Each digit moves the start three pixels left, so "5" begins at 134 and "120" at 128.
        // That keeps counts centred on 137 when digits are six pixels wide.
        FishingDrawText(m_x + 137 - 3 * int32_t(std::strlen(count)), m_y + 37 + kFishingRowPitch * i, count,
                        kWhite);
        if (m_selectedLure != 0 && lure->GetId() == m_selectedLure)
            DrawFeatureImage(m_highlight.get(), m_x + 10, m_y + 34 + kFishingRowPitch * i);
    }
    return true;
}

bool CChangeLureWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (button != 0) return CBaseWindow::OnControlEvent(button, x, y, control);
    // Rows are 18 pixels apart but only 15 of them respond: the first takes offsets 34 to 48, the
    // second 52 to 66, and the gap between selects nothing. Selecting a row does not end the
    // event, which goes on to the buttons and the base class.
    if (!m_folded && x >= m_x + 10 && x <= m_x + 152) {
        const int32_t top = ScrollPosition();
        for (int32_t i = 0; i < LURE_ROWS && top + i < m_lureCount; ++i)
            if (y >= m_y + 34 + kFishingRowPitch * i && y <= m_y + 48 + kFishingRowPitch * i)
                if (CItemObject* lure = LureAt(top + i)) m_selectedLure = lure->GetId();
    }
    if (control && control->IsDrawOn() && control->IsInputOn() && IsClickOn(control, x, y)) {
        // The list is refilled before the panel unfolds, so the first unfolded draw starts at the
        // top with no selection. Returning false here and below means the click is used up.
        if (control == GetOpenButton()) {
            OpenList();
            if (CAniObject* picture = GetAniObject()) picture->SetDirection(kUnfolded);
            m_folded = 0;
            ShowControl(GetOpenButton(), false);
            ShowControl(GetChooseButton(), true);
            ShowControl(GetCloseButton(), true);
            ShowControl(GetScrollBar(), true);
            return false;
        }
        if (control == GetChooseButton()) {
            // A lure picked and since gone from the bag is no choice.
            if (GetSelectedRow() < 0) return false;
            m_chosenLure = m_selectedLure;
            Fold();
            return false;
        }
        // Closing copies no selection. As OpenList has already cleared the choice, the panel folds
        // with no lure chosen.
        if (control == GetCloseButton()) {
            Fold();
            return false;
        }
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

// ---- The result box ----

CFishingMessageBox::CFishingMessageBox() {
    CFishingMessageBox::Create();
}

bool CFishingMessageBox::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kFishingImage);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, FISHING_MESSAGE_BOX_ID, image, image == 0);
    ShowWindowPicture(*this, kPanelMotion, kCaughtDirection);
    SetStackNumber(kFishingLayer);
    SetKindId(0);
    CBaseWindow::Hide();
    return true;
}

bool CFishingMessageBox::UpdateRect() {
    return CBaseWindow::UpdateRect();
}

// Results are 0 for a catch, 1 for a lost fish and 2 for an empty line; the last two share one
// picture. Another value keeps the present picture and draws no text. The item id matters only for
// a catch. The box is not shown here, that is left to ShowResult.
void CFishingMessageBox::SetResult(uint8_t result, uint32_t itemId) {
    m_result = result;
    m_itemId = itemId;
    if (CAniObject* picture = GetAniObject()) {
        if (result == 0)
            picture->SetDirection(kCaughtDirection);
        else if (result == 1 || result == 2)
            picture->SetDirection(kFailedDirection);
    }
}

bool CFishingMessageBox::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    std::string line;
    if (m_result == 0) {
        // The name comes from the item's template, as the fish is known here only by its id. An
        // unknown id leaves the name empty in the sentence.
        CItemObject* fish = g_pItemTableMgr ? g_pItemTableMgr->FindTemplateById(m_itemId) : nullptr;
        line = FormatTableText(GetTableText(kFishingTexts, kCaughtRow),
                               {fish && fish->GetName() ? fish->GetName() : ""});
    } else if (m_result == 1) {
        line = GetTableText(kFishingTexts, kLostRow);
    } else if (m_result == 2) {
        line = GetTableText(kFishingTexts, kEmptyRow);
    }
    FishingDrawText(m_x + 40, m_y + 42, line.c_str(), kWhite);
    return true;
}

bool CFishingMessageBox::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // The base class sees the click first. The bounds are then refreshed so that the hit test
    // works on the box's present place. The button is not checked, so a right click closes the box
    // as well.
    const bool pass = CBaseWindow::OnControlEvent(button, x, y, control);
    UpdateRect();
    // Any click on it closes it.
    if (IsDrawOn() && HitTest(x, y)) {
        Hide();
        return false;
    }
    return pass;
}

// ---- The fishing frame ----

CFishingWindow::CFishingWindow() {
    CFishingWindow::Create();
}

CFishingWindow::~CFishingWindow() {
    CFishingWindow::Release();
}

bool CFishingWindow::Create() {
    CBaseWindow::Create();
    // The frame is a container without an animation; what the player sees are its children and the
    // strike mark. The frame keeps weak references to the children, while the two images belong to
    // it outright.
    CreateNamedWithAni(WINDOW_DRAG_TYPE, FISHING_WINDOW_ID, 0, true);
    SetStackNumber(kFishingLayer);
    SetKindId(0);
    m_indicator = MakeFeatureImage(kFishingImage, kFishingMarkMotion, 2);
    m_lure = MakeFeatureImage(kLureImage, 0, 2);
    const uint32_t image = FindAniByName(kFishingImage);
    CButton* end = MakeChildButton(kEndButton, this, image, kEndMotion);
    CButton* fishing = MakeChildButton(kFishingButton, this, image, kReadyMotion);
    m_endButton.Assign(end);
    m_fishingButton.Assign(fishing);
    auto* lures = new CChangeLureWindow;
    AddChild(lures);
    m_lureWindow.Assign(lures);
    auto* box = new CFishingMessageBox;
    AddChild(box);
    m_messageBox.Assign(box);
    // There are two fixed layouts in screen coordinates: one for a width of exactly 800 and one
    // for every other width. Moving the lure panel carries its own controls along.
    const bool narrow = GetDisplaySettings().screenWidth == 800;
    lures->SetPosition(narrow ? 563 : 777, narrow ? 7 : 18);
    if (fishing) fishing->SetPosition(narrow ? 544 : 731, narrow ? 437 : 573);
    if (end) end->SetPosition(narrow ? 664 : 881, narrow ? 437 : 573);
    CBaseWindow::Hide();
    return true;
}

bool CFishingWindow::Release() {
    m_lure.reset();
    m_indicator.reset();
    return CBaseWindow::Release();
}

CButton* CFishingWindow::GetFishingButton() const {
    return m_fishingButton.GetAs<CButton>();
}

CButton* CFishingWindow::GetEndButton() const {
    return m_endButton.GetAs<CButton>();
}

// The pointer is borrowed: it is null when the animation is missing and no longer valid after
// Release.
CBaseObject* CFishingWindow::GetLureObject() {
    return m_lure.get();
}

void CFishingWindow::SetItemContainer(CCharData* items) {
    if (CChangeLureWindow* lures = GetLureWindow()) lures->SetItemContainer(items);
}

void CFishingWindow::SetFishingImage(uint8_t motion) {
    if (CButton* b = GetFishingButton()) b->LoadImage(FindAniByName(kFishingImage), motion);
}

// Undoes what the wait for a bite hides and gives the fishing button its casting picture back.
// Both the Show call and the ready state depend on it.
void CFishingWindow::ShowReadyControls() {
    ShowControl(GetEndButton(), true);
    CChangeLureWindow* lures = GetLureWindow();
    ShowControl(lures ? lures->GetOpenButton() : nullptr, true);
    SetFishingImage(kReadyMotion);
}

// Showing always starts a fresh round: an old result is hidden, the lure panel folds and the state
// becomes ready. The three flags are set directly instead of through the base class's Show.
bool CFishingWindow::Show() {
    if (CFishingMessageBox* box = GetMessageBox()) box->Hide();
    if (CChangeLureWindow* lures = GetLureWindow()) lures->Show();
    m_state = FISHING_READY;
    ShowReadyControls();
    SetDrawOn(true);
    SetUpdateOn(true);
    SetInputOn(true);
    return true;
}

// The server is told only on this path. Hide by itself sends nothing.
void CFishingWindow::End() {
    GameSession().SendFishingEnd();
    Hide();
}

bool CFishingWindow::Hide() {
    // Going idle stops the countdown and the cursor changes in Update, which act only in the two
    // bite states.
    m_state = FISHING_IDLE;
    return CBaseWindow::Hide();
}

// Restarts the clock that the bite's time limit is measured from. The caller sets the state
// itself; both the server's bite state and the end of the countdown come through here.
void CFishingWindow::StartBite() {
    m_biteCounter = 0;
    m_stateStart = Now();
    if (m_lure) {
        m_lure->SetDirection(0);
        m_lure->Play(true);
    }
}

// Entering a state also sets up its controls, clock and float picture. States without a case here
// are only stored. Some callers assign m_state directly instead, when no such set-up is wanted.
void CFishingWindow::SetFishingState(int32_t state) {
    m_state = state;
    switch (state) {
        case FISHING_READY:
            ShowReadyControls();
            break;
        case FISHING_BITE:
            StartBite();
            break;
        // Ending and changing the lure are withheld while the line is out; the ready state brings
        // both buttons back.
        case FISHING_WAITING_BITE: {
            ShowControl(GetEndButton(), false);
            CChangeLureWindow* lures = GetLureWindow();
            ShowControl(lures ? lures->GetOpenButton() : nullptr, false);
            m_stateStart = Now();
            if (m_lure) {
                m_lure->SetDirection(2);
                m_lure->Play(true);
            }
            SetFishingImage(kWaitingMotion);
            break;
        }
        default:
            break;
    }
}

void CFishingWindow::PlaceLure(uint8_t seconds, uint16_t tileX, uint16_t tileY) {
    m_secondsLeft = seconds;
    m_floatX = tileX;
    m_floatY = tileY;
    // The float lies two tiles further along x than the tile named.
    if (m_lure)
        m_lure->SetMapPosition((int32_t(tileX) + kFloatTileOffset) * kTileWidth, int32_t(tileY) * kTileHeight,
                               0);
    // The seconds are stored before this call, which starts the clock they are counted against.
    SetFishingState(FISHING_WAITING_BITE);
}

void CFishingWindow::ShowResult(uint8_t result, uint32_t itemId) {
    if (CFishingMessageBox* box = GetMessageBox()) {
        box->SetResult(result, itemId);
        box->Show();
        box->UpdateRect();
        const CDisplaySettings& screen = GetDisplaySettings();
        // Centres the box on the screen: at a width of 800, a box 200 wide starts at 300.
        box->SetPosition(screen.screenWidth / 2 - box->ImageWidth() / 2,
                         screen.screenHeight / 2 - box->ImageHeight() / 2);
    }
    SetFishingState(FISHING_READY);
}

bool CFishingWindow::ProcessMessages() {
    CWeakRef self(this);
    while (CMsg* msg = GetPort()->Pop()) {
        // Pop hands the message over, and the unique_ptr frees it on every way out of the loop
        // body, including the early continue and return.
        const std::unique_ptr<CMsg> owned(msg);
        const bool fishing = msg->m_eventId == MSG_FISHING_STATE || msg->m_eventId == MSG_FISHING_CATCH ||
                             msg->m_eventId == MSG_FISHING_RESULT;
        auto* values = fishing ? ReadRecord<CWindowValuesMsg>(msg->m_pPayload.get()) : nullptr;
        ReportIfUnread(msg->m_pPayload.get(), FISHING_WINDOW_ID);
        if (!values) continue;
        if (msg->m_eventId == MSG_FISHING_STATE) {
            // For this record m_a is the new state. When the first value is not 0, the Show that
            // follows sets the state to ready, whatever was set here.
            SetFishingState(values->m_a);
            // Sub-code 0 with its show byte: the window opens after the state.
            if (values->m_values[0] != 0) Show();
        } else if (msg->m_eventId == MSG_FISHING_CATCH) {
            // Here m_a is the number of seconds to wait and the two values are the float's tile.
            // In the result record below, m_a is the result and the first value the item id.
            PlaceLure(values->m_a, uint16_t(values->m_values[0]), uint16_t(values->m_values[1]));
        } else if (msg->m_eventId == MSG_FISHING_RESULT) {
            ShowResult(values->m_a, values->m_values[0]);
        }
        // Handling a record may end in the window's destruction, so this is checked before the
        // loop touches the port again.
        if (!self) return true;
    }
    return true;
}

// Without a map the outputs stay untouched, so the caller has to check the result before using
// them.
bool CFishingWindow::TileAt(int32_t x, int32_t y, int32_t* tileX, int32_t* tileY) {
    if (!g_pMap) return false;
    const IsoPoint tile = g_pMap->ScreenToTile(x, y);
    *tileX = tile.x;
    *tileY = tile.y;
    return true;
}

bool CFishingWindow::IsOnOwnControls(int32_t x, int32_t y) {
    for (CBaseWindow* control :
         {static_cast<CBaseWindow*>(GetFishingButton()), static_cast<CBaseWindow*>(GetLureWindow())}) {
        if (!control || !control->IsDrawOn()) continue;
        // The bounds are refreshed first, as the hit test relies on them.
        control->UpdateRect();
        if (control->HitTest(x, y)) return true;
    }
    return false;
}

bool CFishingWindow::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    const uint32_t now = Now();
    // Unsigned subtraction keeps these time differences right even when the millisecond clock
    // wraps around to 0.
    if (m_strike && now - m_strikeTime > kStrikeMs) m_strike = 0;
    if (m_state == FISHING_BITE) {
        // Time running out sends the same command as a strike. Moving on to waiting for the server
        // makes sure it is sent once and not on every update.
        if (now - m_stateStart > kBiteMs) {
            // No strike in time: the fish got away.
            GameSession().SendFishingCommand(1);
            m_state = FISHING_WAITING_SERVER;
        }
        if (m_lure) m_lure->Update();
    } else if (m_state == FISHING_WAITING_BITE) {
        if (m_lure) m_lure->Update();
        const uint32_t elapsed = now - m_stateStart;
        // A wait that was given as 0 seconds never turns into a bite here; only the server can
        // then change the state.
        if (m_secondsLeft > 0 && elapsed > kSecondMs) {
            // Whole seconds are taken off and the rest is carried over, so slow updates do not
            // stretch the wait. With 5 seconds left and 2300 ms elapsed, 3 remain and the start
            // moves to 300 ms ago. A pause longer than the time left ends at 0 instead of wrapping
            // below it.
            const uint32_t whole = elapsed / kSecondMs;
            m_secondsLeft = uint8_t(whole >= m_secondsLeft ? 0 : m_secondsLeft - whole);
            m_stateStart = now - elapsed % kSecondMs;
            if (m_secondsLeft == 0) {
                m_state = FISHING_BITE;
                StartBite();
            }
        }
    }
    // The pointer matters only while a strike is possible. In the other states the cursor is left
    // to the rest of the game.
    if (m_state != FISHING_BITE && m_state != FISHING_WAITING_BITE) return true;
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    if (IsOnOwnControls(mx, my)) return true;
    int32_t tx = 0, ty = 0;
    const bool onTile = TileAt(mx, my, &tx, &ty);
    // The float is hit within two tiles either way on both axes, a square of five by five. For a
    // float at (50, 60) that is x from 48 to 52 and y from 58 to 62.
    m_overFloat = onTile && std::abs(tx - int32_t(m_floatX)) <= kFloatReach &&
                  std::abs(ty - int32_t(m_floatY)) <= kFloatReach;
    if (ICursorObject* cursor = WindowCursor())
        cursor->SetShapeIndex(m_overFloat ? CURSOR_FISHING_FLOAT : CURSOR_BLOCKED);
    return true;
}

bool CFishingWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (button != 0) return CBaseWindow::OnControlEvent(button, x, y, control);
    if (control && control->IsDrawOn() && control->IsInputOn() && IsClickOn(control, x, y)) {
        if (control == GetFishingButton()) {
            // The one button casts when ready and calls the line back in during the wait or the
            // bite. In any other state its click is used up without effect, so a second click
            // cannot cast again before the server answers.
            if (m_state == FISHING_READY) {
                if (CFishingMessageBox* box = GetMessageBox()) box->Hide();
                m_strike = 0;
                CChangeLureWindow* lures = GetLureWindow();
                GameSession().SendFishingCast(lures ? lures->GetChosenLureSlot() : 0);
                m_state = FISHING_WAITING_SERVER;
            } else if (m_state == FISHING_BITE || m_state == FISHING_WAITING_BITE) {
                GameSession().SendFishingCommand(0);
                SetFishingState(FISHING_READY);
            }
            return false;
        }
        if (control == GetEndButton()) {
            End();
            return false;
        }
    }
    if (m_state == FISHING_BITE || m_state == FISHING_WAITING_BITE) {
        // A strike counts during the wait as well as during the bite; both send the same command.
        // Leaving the state at once keeps further clicks from sending it again. The stored time
        // keeps the mark over the player for a second.
        if (m_overFloat) {
            m_strike = 1;
            m_strikeTime = Now();
            GameSession().SendFishingCommand(1);
            m_state = FISHING_WAITING_SERVER;
        }
        // The field's click is the fishing's: it goes nowhere else.
        return false;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

bool CFishingWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || !m_strike || !m_indicator) return true;
    CChar* player = PlayerChar();
    if (!player || !g_pMap) return true;
    // The mark is centred on the player's screen point and then raised by 100 pixels. For a
    // picture of 40 by 40 and a player at (400, 300), it is drawn at (380, 180).
    const IsoPoint at = g_pMap->MapToScreen(player->m_x, player->m_y);
    DrawFeatureImage(m_indicator.get(), at.x - m_indicator->GetWidth() / 2,
                     at.y - m_indicator->GetHeight() / 2 - kIndicatorRise);
    return true;
}
