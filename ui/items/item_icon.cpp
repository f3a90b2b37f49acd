/*
 * Drives an item icon as a state machine on m_state: Draw and Update branch on it, while dragging,
 * flights, wearing and answered questions change it. In a waiting location Update polls the open
 * pop-up, and its answer sends the move to the item world or to a target window found by name, or
 * puts the item back. The sprite is made on first need, so code that touches m_sprite goes through
 * EnsureSprite or SetSequence first. m_position holds map cells on the ground but screen pixels
 * where Draw uses SetScreenPosition, so a change of location must also bring a matching position.
 */
#include "ui/items/item_icon.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "anim/ani_object.h"
#include "data/data_table.h"
#include "graphics/direct_draw.h"
#include "graphics/math3d.h"
#include "graphics/text_renderer.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/items/item_targets.h"
#include "ui/items/item_world.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"

namespace {

constexpr const char* kMainWindowName = "Z5MAINWIN";

// Colour modes of the sprite.
constexpr uint8_t kPlainColour = 0, kHalfBlend = 1, kWash = 3;

// The world's tiles: 24 x 12 map units.
constexpr int32_t kTileWidth = 24, kTileHeight = 12;

// The factor lies slightly above 1/33, so cutting off the fraction still gives 1 at 33 ms and 20
// at 660 ms.
uint32_t ElapsedFrames(uint32_t start) {
    // Unsigned: a clock that wrapped since the start still counts forward.
    return uint32_t(double(plat::timeGetTime() - start) * ITEM_FRAMES_PER_MS);
}

Vec3 ToVec(const ItemPoint& p) {
    return Vec3{float(p.x), float(p.y), float(p.z)};
}

// A missing window manager counts the same as an unknown window, which lets the pop-up code run
// during shutdown.
bool IsManagersWindow(CBaseWindow* window) {
    return window && g_pWindowMgr && g_pWindowMgr->HasWindow(window);
}

}  // namespace

CItemIcon::CItemIcon() {
    // Virtual calls do not reach derived classes from a constructor; the qualified name makes that
    // explicit, here and in the destructor.
    CItemIcon::Create();
}

CItemIcon::~CItemIcon() {
    CItemIcon::Release();
}

bool CItemIcon::Create() {
    CItemObject::Create();
    // The sprite pointer and the pop-up references are not touched in this method: on construction
    // their initialisers have them null, and later Release empties them.
    m_flightDuration = 0;
    m_flightFrame = 0;
    for (ItemPoint& p : m_flightPoints) p = ItemPoint{};
    m_flyToX = m_flyToY = 0;
    for (uint32_t& b : m_bonus) b = 0;
    m_grade = 0;
    m_row82Value = 0;
    m_position[0] = m_position[1] = m_position[2] = 0;
    m_flightPosition = ItemPoint{};
    for (int i = 0; i < 3; ++i) m_flightFrom[i] = m_flightTo[i] = 0;
    m_sequence = -1;
    m_dropPoint[0] = m_dropPoint[1] = 0;
    m_flightStart = 0;
    m_partHighlight = 0;
    m_wornEffect = 0;
    m_highlighted = 0;
    m_pickedCharId = 0;
    m_expiry = CItemExpiry{};
    return true;
}

void CItemIcon::ClosePopup(CRefTarget* popup) {
    // Accepts whatever a weak reference yields: null, or a window the manager no longer holds, is
    // left alone.
    auto* window = static_cast<CBaseWindow*>(popup);
    if (IsManagersWindow(window)) g_pWindowMgr->CloseWindow(window);
}

bool CItemIcon::Release() {
    // At shutdown the window manager may have gone first: its windows went
    // with it and the weak references read null.
    ClosePopup(m_numberInput.Get());
    ClosePopup(m_confirm[0].Get());
    ClosePopup(m_confirm[1].Get());
    m_numberInput.Assign(nullptr);
    m_confirm[0].Assign(nullptr);
    m_confirm[1].Assign(nullptr);
    delete m_sprite;
    // Nulling the pointer lets Release run once by hand and again from the destructor without a
    // double delete.
    m_sprite = nullptr;
    m_sequence = -1;
    return CItemObject::Release();
}

// Leaves out the sprite, m_sequence, the pop-up references and the mouse highlight. The sprite is
// owned by one icon, so copying its pointer would delete it twice.
void CItemIcon::CopyFields(const CItemIcon& from) {
    m_itemRow = from.m_itemRow;
    m_itemId = from.m_itemId;
    m_typeCode = from.m_typeCode;
    SetName(from.GetName());
    m_slotIndex = from.m_slotIndex;
    m_secondIds[0] = from.m_secondIds[0];
    m_secondIds[1] = from.m_secondIds[1];
    m_state = from.m_state;
    m_disabled = from.m_disabled;
    m_current = from.m_current;
    m_maximum = from.m_maximum;
    m_count = from.m_count;
    m_auxValue = from.m_auxValue;
    m_flags = from.m_flags;
    CopyItemRecord(m_record, from.m_record);
    m_lastUseTime = from.m_lastUseTime;
    m_flightDuration = from.m_flightDuration;
    m_flightFrame = from.m_flightFrame;
    for (int i = 0; i < 3; ++i) m_flightPoints[i] = from.m_flightPoints[i];
    m_flyToX = from.m_flyToX;
    m_flyToY = from.m_flyToY;
    for (int i = 0; i < 9; ++i) m_bonus[i] = from.m_bonus[i];
    m_grade = from.m_grade;
    m_row82Value = from.m_row82Value;
    for (int i = 0; i < 3; ++i) {
        m_position[i] = from.m_position[i];
        m_flightFrom[i] = from.m_flightFrom[i];
        m_flightTo[i] = from.m_flightTo[i];
    }
    m_flightPosition = from.m_flightPosition;
    m_dropPoint[0] = from.m_dropPoint[0];
    m_dropPoint[1] = from.m_dropPoint[1];
    m_flightStart = from.m_flightStart;
    m_partHighlight = from.m_partHighlight;
    m_wornEffect = from.m_wornEffect;
    m_pickedCharId = from.m_pickedCharId;
    m_expiry.CopyFrom(from.m_expiry);
}

CItemIcon* CItemIcon::Clone() const {
    // The caller owns the copy. A clone taken in a waiting location has no pop-up, so its next
    // Update counts the question as cancelled and moves the clone to the location that follows a
    // cancel.
    auto* copy = new CItemIcon;
    copy->CopyFields(*this);
    return copy;
}

CNumberInputWindow* CItemIcon::GetNumberInput() const {
    return m_numberInput.GetAs<CNumberInputWindow>();
}

void CItemIcon::SetNumberInput(CNumberInputWindow* input) {
    m_numberInput.Assign(input);
}

CMessageBox* CItemIcon::GetConfirmBox(int which) const {
    return which == 0 || which == 1 ? m_confirm[which].GetAs<CMessageBox>() : nullptr;
}

void CItemIcon::SetConfirmBox(int which, CMessageBox* box) {
    if (which == 0 || which == 1) m_confirm[which].Assign(box);
}

// ---- The sprite ----

bool CItemIcon::EnsureSprite() {
    if (m_sprite) return true;
    const CDataTable* table = Table();
    m_sprite = new CAniObject;
    m_sprite->SetAnimation(GetTableBlockWord(table, ITEM_COL_ICON_ANI, m_itemRow));
    m_sprite->SetMotion(uint8_t(GetTableBlockWord(table, ITEM_COL_ICON_SEQUENCE, m_itemRow)));
    // Matches the direction set just below, so a SetSequence(0) right after creation has nothing
    // to do, while SetSequence(2) still switches.
    m_sequence = 0;
    m_sprite->SetDirection(0);
    m_sprite->Play(true);
    return true;
}

CAniObject* CItemIcon::GetAniObject() {
    EnsureSprite();
    return m_sprite;
}

void CItemIcon::SetSequence(int32_t sequence) {
    EnsureSprite();
    // Draw and Update call this every frame; without the early return Play would be called each
    // time instead of just on a change.
    if (m_sequence == sequence) return;
    m_sequence = sequence;
    m_sprite->SetDirection(uint8_t(sequence));
    m_sprite->Play(true);
}

void CItemIcon::DrawSprite(bool underlayPass) {
    // The underlay goes first so that the main pass lands on top of it. m_sprite must already
    // exist, which the SetSequence calls in Draw ensure.
    if (underlayPass) m_sprite->DrawPass(true);
    m_sprite->DrawPass(false);
}

bool CItemIcon::Draw() {
    switch (m_state) {
        case ITEM_ON_GROUND:
            SetSequence(2);
            // On the ground m_position is a map cell: cell (10, 5) becomes map point (240, 60).
            m_sprite->SetMapPosition(m_position[0] * kTileWidth, m_position[1] * kTileHeight, 0);
            DrawSprite(true);
            break;
        case ITEM_IN_INVENTORY:
        case ITEM_WAIT_GROUND_AMOUNT:
        case ITEM_WAIT_OFFER_AMOUNT:
        case ITEM_LIKE_INVENTORY_6:
        case ITEM_IN_DEPOSIT:
        case ITEM_IN_CLUB_DEPOSIT:
        case ITEM_LIKE_INVENTORY_10:
        case ITEM_WAIT_DEPOSIT_AMOUNT:
        case ITEM_WAIT_WITHDRAW_AMOUNT:
        case ITEM_WAIT_STORE_AMOUNT:
        case ITEM_WAIT_CLUB_DEPOSIT_AMOUNT:
        case ITEM_WAIT_CLUB_WITHDRAW_AMOUNT:
        case ITEM_IN_ACCOUNT:
        case ITEM_LIKE_INVENTORY_20:
        case ITEM_WAIT_CONFIRM_A:
            SetSequence(0);
            // From here on m_position is taken as screen pixels, not as a map cell.
            m_sprite->SetScreenPosition(m_position[0], m_position[1], 0);
            // Dimmed (half blended) while disabled or waiting for its confirmation.
            if (m_disabled || m_state == ITEM_WAIT_CONFIRM_A) m_sprite->SetColor(kHalfBlend, 0);
            DrawSprite(true);
            // Set back after drawing because other users of the same sprite, such as DrawAtCursor,
            // choose no colour of their own.
            if (m_disabled || m_state == ITEM_WAIT_CONFIRM_A) m_sprite->SetColor(kPlainColour, 0);
            break;
        case ITEM_FLYING:
            SetSequence(2);
            m_sprite->SetMapPosition(int32_t(m_flightPosition.x), int32_t(m_flightPosition.y),
                                     int32_t(m_flightPosition.z));
            // A running UI event can hide the icon, but its flight goes on, as Update moves it
            // regardless.
            if (!(IsUiEventRunning() && GetUiEventState()->IsHideFlagSet())) DrawSprite(true);
            break;
        case ITEM_GROUND_FRAME:
            SetSequence(2);
            m_sprite->SetScreenPosition(m_position[0], m_position[1], 0);
            DrawSprite(false);
            break;
        case ITEM_WORN_WITH_EFFECT:
            SetSequence(0);
            m_sprite->SetScreenPosition(m_position[0], m_position[1], 0);
            if (m_wornEffect) m_sprite->SetColor(kWash, 1);
            DrawSprite(false);
            if (m_wornEffect) m_sprite->SetColor(kPlainColour, 0);
            break;
        default:
            break;  // worn, waiting in other windows, listed elsewhere, not listed
    }
    return true;
}

bool CItemIcon::Update() {
    switch (m_state) {
        case ITEM_ON_GROUND:
            SetSequence(2);
            m_sprite->Update();
            break;
        case ITEM_IN_INVENTORY:
        case ITEM_LIKE_INVENTORY_6:
        case ITEM_IN_DEPOSIT:
        case ITEM_LIKE_INVENTORY_10:
        case ITEM_WORN_WITH_EFFECT:
        case ITEM_IN_ACCOUNT:
        case ITEM_LIKE_INVENTORY_20:
            SetSequence(0);
            m_sprite->Update();
            break;
        case ITEM_FLYING:
            // May land the item and switch it to ITEM_ON_GROUND. The sprite then still gets the
            // last flight point below, and the next Draw places it by its cell.
            UpdateDropFlight();
            EnsureSprite();
            m_sprite->SetMapPosition(int32_t(m_flightPosition.x), int32_t(m_flightPosition.y),
                                     int32_t(m_flightPosition.z));
            SetSequence(2);
            m_sprite->Update();
            break;
        case ITEM_GROUND_FRAME:
            EnsureSprite();
            // Advances the animation alone; the movement of this location comes from
            // FlyToMainWindow.
            m_sprite->Update();
            break;
        case ITEM_WAIT_GROUND_AMOUNT:
        case ITEM_WAIT_OFFER_AMOUNT:
        case ITEM_WAIT_DEPOSIT_AMOUNT:
        case ITEM_WAIT_WITHDRAW_AMOUNT:
        case ITEM_WAIT_STORE_AMOUNT:
        case ITEM_WAIT_CLUB_DEPOSIT_AMOUNT:
        case ITEM_WAIT_CLUB_WITHDRAW_AMOUNT:
        case ITEM_WAIT_ACCOUNT_AMOUNT:
        case ITEM_WAIT_GAMBLE_AMOUNT:
        case ITEM_WAIT_CONFIRM_A:
        case ITEM_WAIT_CONFIRM_B:
            // The move this runs may delete the icon, so nothing after it may touch a member.
            ResolveQuestion();
            break;
        default:
            break;
    }
    return true;
}

// ---- Waiting pop-ups ----

namespace {

// One row for each location that waits for an amount. A location missing from the table is not an
// amount question, which is how IsAsking and ResolveQuestion separate these from the
// confirmations.
struct AmountCase {
    uint32_t location;
    const char* window;  // the window the amount goes to (null: the player's controller)
    uint32_t after;      // the location once answered or cancelled
};

// The last column is where the item was when the question opened: withdrawals go back to their
// storage, not to the inventory. A new amount location needs a row here, a case in Update and a
// case in ResolveNumberInput.
constexpr AmountCase kAmountCases[] = {
    {ITEM_WAIT_GROUND_AMOUNT, nullptr, ITEM_IN_INVENTORY},
    {ITEM_WAIT_OFFER_AMOUNT, ITEM_EXCHANGE_WINDOW_NAME, ITEM_IN_INVENTORY},
    {ITEM_WAIT_DEPOSIT_AMOUNT, DEPOSIT_WINDOW_NAME, ITEM_IN_INVENTORY},
    {ITEM_WAIT_WITHDRAW_AMOUNT, DEPOSIT_WINDOW_NAME, ITEM_IN_DEPOSIT},
    {ITEM_WAIT_STORE_AMOUNT, USER_STORE_WINDOW_NAME, ITEM_IN_INVENTORY},
    {ITEM_WAIT_CLUB_DEPOSIT_AMOUNT, CLUB_DEPOSIT_WINDOW_NAME, ITEM_IN_INVENTORY},
    {ITEM_WAIT_CLUB_WITHDRAW_AMOUNT, CLUB_DEPOSIT_WINDOW_NAME, ITEM_IN_CLUB_DEPOSIT},
    {ITEM_WAIT_ACCOUNT_AMOUNT, ACCOUNT_WINDOW_NAME, ITEM_IN_ACCOUNT},
    {ITEM_WAIT_GAMBLE_AMOUNT, GAMBLE_WINDOW_NAME, ITEM_IN_INVENTORY},
};

// The result points into the constant table, so callers may keep using it after m_state has
// changed.
const AmountCase* FindAmountCase(uint32_t location) {
    for (const AmountCase& c : kAmountCases)
        if (c.location == location) return &c;
    return nullptr;
}

}  // namespace

void CItemIcon::ForgetNumberInput() {
    m_numberInput.Assign(nullptr);
    // The slot is cleared just when this icon holds it; otherwise a question opened by another
    // icon would lose its owner.
    if (g_pItemTableMgr && g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_NUMBER_INPUT) == this)
        g_pItemTableMgr->SetCurrentItem(ITEM_CURRENT_NUMBER_INPUT, nullptr);
}

void CItemIcon::ForgetConfirmBox(int which) {
    // The index is used unchecked, so callers must pass 0 or 1; here both values come from the
    // waiting location.
    const int owner = which == 0 ? ITEM_CURRENT_CONFIRM_A : ITEM_CURRENT_CONFIRM_B;
    m_confirm[which].Assign(nullptr);
    if (g_pItemTableMgr && g_pItemTableMgr->GetCurrentItem(owner) == this)
        g_pItemTableMgr->SetCurrentItem(owner, nullptr);
}

bool CItemIcon::IsAsking() const {
    return FindAmountCase(m_state) || m_state == ITEM_WAIT_CONFIRM_A || m_state == ITEM_WAIT_CONFIRM_B;
}

void CItemIcon::ResolveQuestion() {
    // Does nothing outside the waiting locations, so it can be called without asking IsAsking
    // first.
    if (FindAmountCase(m_state))
        ResolveNumberInput();
    else if (m_state == ITEM_WAIT_CONFIRM_A || m_state == ITEM_WAIT_CONFIRM_B)
        ResolveConfirmBox(m_state == ITEM_WAIT_CONFIRM_A ? 0 : 1);
}

void CItemIcon::ReleaseQuestions() {
    if (const AmountCase* c = FindAmountCase(m_state)) {
        // Closing comes before forgetting, because the weak reference is what still leads to the
        // window.
        ClosePopup(m_numberInput.Get());
        ForgetNumberInput();
        m_state = c->after;
    } else if (m_state == ITEM_WAIT_CONFIRM_A || m_state == ITEM_WAIT_CONFIRM_B) {
        const int which = m_state == ITEM_WAIT_CONFIRM_A ? 0 : 1;
        ClosePopup(m_confirm[which].Get());
        ForgetConfirmBox(which);
        m_state = ITEM_IN_INVENTORY;
    }
}

void CItemIcon::ResolveNumberInput() {
    // The checks run in a fixed order: pop-up gone, target window closed, no answer yet, answered.
    // Each of the first three either returns the item to its row's last column or leaves the
    // question open for the next frame.
    const AmountCase* c = FindAmountCase(m_state);
    if (!c) return;
    CNumberInputWindow* input = GetNumberInput();
    auto forget = [this] { ForgetNumberInput(); };
    // Gone (deleted, or no longer the manager's): cancelled.
    if (!input || !IsManagersWindow(input)) {
        forget();
        m_state = c->after;
        return;
    }
    // The window the amount goes to closed under the question (the storage
    // walked away from, the exchange the other side cancelled): the question
    // goes with it, unanswered, rather than send its amount to a window the
    // player no longer sees.
    if (c->window) {
        CBaseWindow* target = FindItemTargetWindow(c->window);
        if (!target || !target->IsVisibleInTree()) {
            ReleaseQuestions();
            return;
        }
    }
    // Result 1 is the confirmed amount. With another result the window's visibility decides: shown
    // means the player is still typing, hidden means cancelled.
    if (input->GetResult() != 1) {
        if (input->IsDrawOn()) return;  // still asking
        ReleaseQuestions();
        return;
    }
    // Read before the pop-up is closed, since the window may not outlive that call.
    const uint32_t amount = input->GetValue();
    ClosePopup(input);
    forget();
    // The item is back before its move runs: the window the move goes to may
    // delete it (a storage played offline takes the last piece out).
    const uint32_t location = m_state;
    // A gamble item keeps its waiting location while OnItemDrop runs, and goes back below if no
    // game window is found. An account item is already set to ITEM_IN_ACCOUNT here, before the
    // same call.
    if (location != ITEM_WAIT_GAMBLE_AMOUNT) m_state = c->after;
    CBaseWindow* window = c->window ? FindItemTargetWindow(c->window) : nullptr;
    switch (location) {
        case ITEM_WAIT_GROUND_AMOUNT:
            if (IItemWorld* world = GetItemWorld())
                world->DropOnGround(m_dropPoint[0], m_dropPoint[1], m_slotIndex, amount);
            break;
        case ITEM_WAIT_OFFER_AMOUNT:
            // A window that is missing or lacks the interface makes the cast null: the move is
            // dropped and the item stays where it was just put back.
            if (auto* target = dynamic_cast<IItemOfferTarget*>(window))
                target->OfferItem(m_slotIndex, amount);
            break;
        case ITEM_WAIT_DEPOSIT_AMOUNT:
        case ITEM_WAIT_CLUB_DEPOSIT_AMOUNT:
            if (auto* target = dynamic_cast<IItemDepositTarget*>(window)) target->DepositItem(this, amount);
            break;
        case ITEM_WAIT_WITHDRAW_AMOUNT:
        case ITEM_WAIT_CLUB_WITHDRAW_AMOUNT:
            if (auto* target = dynamic_cast<IItemDepositTarget*>(window))
                target->WithdrawItem(m_slotIndex, amount);
            break;
        case ITEM_WAIT_STORE_AMOUNT:
            if (auto* target = dynamic_cast<IItemStoreTarget*>(window)) target->AddItem(this, amount);
            break;
        case ITEM_WAIT_ACCOUNT_AMOUNT:
        case ITEM_WAIT_GAMBLE_AMOUNT:
            // The game window takes the icon over; its location is then the
            // window's business (with the window gone the item is back).
            if (auto* target = dynamic_cast<IItemGameTarget*>(window))
                target->OnItemDrop(m_dropPoint[0], m_dropPoint[1], this, amount);
            else
                m_state = c->after;
            break;
        default:
            break;
    }
}

void CItemIcon::ResolveConfirmBox(int which) {
    auto forget = [this, which] { ForgetConfirmBox(which); };
    CMessageBox* box = GetConfirmBox(which);
    if (!box || !IsManagersWindow(box)) {
        forget();
        m_state = ITEM_IN_INVENTORY;
        return;
    }
    // Three outcomes: no result yet, 1 for yes, and anything else for no, which puts the item back
    // in the inventory.
    const int32_t result = box->GetResult();
    if (result == MESSAGE_BOX_RESULT_NONE) {
        if (box->IsDrawOn()) return;  // still asking
        ReleaseQuestions();
        return;
    }
    if (result == 1) {
        // The drop again, now confirmed; the box is still there for it to read.
        SetDragState(1);
        EndDrag();
    } else {
        m_state = ITEM_IN_INVENTORY;
    }
    // Closed after EndDrag and not before, because EndDrag reads the box.
    ClosePopup(box);
    forget();
}

void ResolveItemQuestions() {
    if (!g_pItemTableMgr) return;
    for (int owner : {ITEM_CURRENT_NUMBER_INPUT, ITEM_CURRENT_CONFIRM_A, ITEM_CURRENT_CONFIRM_B}) {
        // An icon whose own Update has already read the answer cleared its slot through
        // ForgetNumberInput or ForgetConfirmBox, so the same answer is not run twice.
        auto* icon = dynamic_cast<CItemIcon*>(g_pItemTableMgr->GetCurrentItem(owner));
        if (!icon) continue;
        if (icon->IsAsking())
            icon->ResolveQuestion();
        else  // an owner that asks nothing any more holds no question
            g_pItemTableMgr->SetCurrentItem(owner, nullptr);
    }
}

// ---- Dragging ----

bool CItemIcon::BeginDrag(uint32_t value) {
    // Refused before anything changes, so a failed start leaves the drag state and the cursor as
    // they were.
    if (m_disabled || m_state == ITEM_ON_GROUND) return false;
    SetDragState(1);
    if (ICursorObject* cursor = WindowCursor()) cursor->SetPointedObject(this);
    m_dragMode = value;
    return true;
}

bool CItemIcon::CancelDrag() {
    if (GetDragState() != 1) return false;
    SetDragState(0);
    return true;
}

void CItemIcon::StartFieldMotion() {
    EnsureSprite();
    // From where it lies on the screen now (the camera may have moved since
    // it was last drawn).
    if (m_state == ITEM_ON_GROUND)
        m_sprite->SetMapPosition(m_position[0] * kTileWidth, m_position[1] * kTileHeight, 0);
    // Must follow the test above, which relies on the old location. From here m_position changes
    // from a map cell to screen pixels, read back from the sprite.
    m_state = ITEM_GROUND_FRAME;
    m_sprite->m_layer = ITEM_FLY_IN_LAYER;
    m_position[0] = m_sprite->GetX();
    m_position[1] = m_sprite->GetY();
    // Despite their names these hold the start of the flight; FlyToMainWindow works out its target
    // on each call.
    m_flyToX = float(m_position[0]);
    m_flyToY = float(m_position[1]);
    // 30 frames at 33 ms each, so the flight lasts about one second.
    m_flightDuration = ITEM_FLY_IN_FRAMES;
    m_flightFrame = 0;
    m_flightStart = plat::timeGetTime();
}

std::string CItemIcon::CountLabel() const {
    // The high bit says the key is down at this moment; the other bits are masked off.
    const bool ctrl = (plat::GetAsyncKeyState(plat::VK_CONTROL) & 0x8000) != 0;
    // The longest label, a ten-digit 32-bit count in brackets, takes 13 bytes with its terminator.
    char label[16];
    std::snprintf(label, sizeof label, "(%u)", ctrl || m_state == ITEM_PREMIUM_ENTRY ? m_count : 1u);
    return label;
}

bool CItemIcon::DrawAtCursor() {
    if (!g_pItemTableMgr) return true;
    SetSequence(2);
    // Moves just the sprite. m_position is untouched, so after a cancelled drag Draw shows the
    // icon in its old place.
    m_sprite->SetScreenPosition(WindowMouseX(), WindowMouseY(), 0);
    m_sprite->Draw();
    if (g_pTextRenderer && g_pDirectDraw)
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), m_sprite->GetX() + 15,
                                    m_sprite->GetY() - 4, CountLabel().c_str(), 0, 0xFFFFFF, 1, true);
    return true;
}

bool CItemIcon::UpdateAtCursor() {
    SetSequence(2);
    m_sprite->Update();
    return true;
}

std::pair<int32_t, int32_t> CItemIcon::GetMapPoint() {
    // In other locations m_position may hold screen pixels, which must not be taken for a cell.
    if (m_state != ITEM_ON_GROUND) return {-1, -1};
    return {m_position[0], m_position[1]};
}

// ---- Flights ----

void CItemIcon::StartDropFlight(int32_t fromX, int32_t fromY, int32_t fromHeight, int32_t toX, int32_t toY,
                                int32_t toHeight) {
    m_flightFrom[0] = fromX;
    m_flightFrom[1] = fromY;
    m_flightFrom[2] = fromHeight;
    m_flightTo[0] = toX;
    m_flightTo[1] = toY;
    m_flightTo[2] = toHeight;
    ItemPoint& start = m_flightPoints[0];
    ItemPoint& middle = m_flightPoints[1];
    ItemPoint& end = m_flightPoints[2];
    // The curve runs in map units with fixed heights. From cell (10, 10) to (12, 10) it starts at
    // (240, 120, 40), ends at (288, 120, 0) and is pulled up by the middle point (264, 120, 150).
    // The height arguments do not shape it; toHeight reaches m_position on landing.
    start = ItemPoint{double(fromX) * kTileWidth, double(fromY) * kTileHeight, 40.0};
    end = ItemPoint{double(toX) * kTileWidth, double(toY) * kTileHeight, 0.0};
    middle = ItemPoint{(start.x + end.x) / 2, (start.y + end.y) / 2, 150.0};
    m_flightPosition = start;
    m_flightDuration = ITEM_FLIGHT_FRAMES;
    m_flightFrame = 0;
    m_state = ITEM_FLYING;
    m_flightStart = plat::timeGetTime();
}

void CItemIcon::UpdateDropFlight() {
    // Taken from the clock rather than counted, so a slow frame rate skips points instead of
    // lengthening the flight. After 330 ms the frame is 10 of 20, halfway along the curve.
    m_flightFrame = int32_t(ElapsedFrames(m_flightStart));
    if (m_flightFrame >= m_flightDuration) {
        m_state = ITEM_ON_GROUND;
        // The target is stored in cells, as Draw and GetMapPoint expect for an item on the ground.
        SetPosition(m_flightTo[0], m_flightTo[1], m_flightTo[2]);
        return;
    }
    Vec3 point{};
    GetBezierPoint(&point, ToVec(m_flightPoints[0]), ToVec(m_flightPoints[1]), ToVec(m_flightPoints[2]),
                   double(m_flightFrame) / double(m_flightDuration));
    m_flightPosition = ItemPoint{point.x, point.y, point.z};
}

bool CItemIcon::FlyToMainWindow() {
    m_flightFrame = int32_t(ElapsedFrames(m_flightStart));
    // Keeps the division below from dividing by zero when no flight length was set.
    if (m_flightDuration <= 0) m_flightDuration = ITEM_FLIGHT_FRAMES;
    // Greater than, not equal: frame 30 of 30 is still placed exactly on the target, and the call
    // after it reports the end. The test stands before the window lookup, so the flight also ends
    // in time when there is no main window.
    if (m_flightFrame > m_flightDuration) return true;
    CBaseWindow* main = g_pWindowMgr ? g_pWindowMgr->FindWindowByName(kMainWindowName, 0, true) : nullptr;
    if (!main) return false;
    // The inventory's button when the window names it, else the window's corner.
    int32_t x = main->GetX(), y = main->GetY();
    if (auto* buttons = dynamic_cast<IMainInterfaceWindow*>(main)) {
        int32_t bx = 0, by = 0;
        if (buttons->GetInventoryButtonPosition(&bx, &by)) {
            x = bx;
            y = by;
        }
    }
    const Vec3 start{m_flyToX, m_flyToY, 0};
    // Worked out anew on each call, so the flight follows the main window if it moves.
    const Vec3 target{float(x + 5), float(y + 10), 0};
    // Screen y grows downwards, so subtracting 300 arches the path upwards: from (400, 300) to
    // (600, 500) the middle point is (500, 100).
    const Vec3 middle{(start.x + target.x) / 2, (start.y + target.y) / 2 - 300, 0};
    Vec3 point{};
    GetBezierPoint(&point, start, middle, target, double(m_flightFrame) / double(m_flightDuration));
    m_position[0] = int32_t(point.x);
    m_position[1] = int32_t(point.y);
    return false;
}

// ---- Wearing ----

namespace {

// The most effects an item puts on its wearer: a character's effects are
// looked up, updated and drawn one by one each frame, and a damaged table's
// list can be as long as its bytes.
constexpr int kMaxItemEffects = 64;

}  // namespace

bool CItemIcon::EquipOnChar(CChar* character) {
    IItemWorld* world = GetItemWorld();
    // Nothing is changed on failure: the location stays as it was and no effect is added.
    if (m_disabled || !character || !world) return false;
    const CDataTable* effects = GetTableRecord(Table(), ITEM_COL_EFFECTS, m_itemRow);
    const int count = effects ? std::min(effects->GetRowCount(), kMaxItemEffects) : 0;
    for (int i = 0; i < count; ++i) {
        const uint16_t valueA = GetTableBlockWord(effects, 1, i);
        // The row is skipped but i still advances, so an effect's index is its row in the list,
        // not its place among the effects added.
        if (valueA == ITEM_NO_EFFECT) continue;
        // Key and index together name the effect: row 5 gives key 1000005. UnequipFromChar must
        // build the same pair to take it off again.
        world->AddItemEffect(character, uint32_t(m_itemRow) + ITEM_EFFECT_KEY_BASE, uint32_t(i),
                             GetTableByte(effects, 0, i), valueA, GetTableBlockWord(effects, 2, i),
                             GetTableByte(effects, 3, i));
    }
    std::vector<uint32_t> parts;
    // Characters without separate parts skip the lookup and get the effects alone.
    if (world->HasSeparateParts(character) &&
        world->GetItemParts(world->GetPartKind(character), m_itemId, &parts))
        for (uint32_t animation : parts) world->AttachPart(character, animation);
    m_state = ITEM_WORN;
    return true;
}

bool CItemIcon::UnequipFromChar(CChar* character) {
    IItemWorld* world = GetItemWorld();
    // Set before the check, so the item returns to the inventory even with no character or world
    // to take effects from.
    m_state = ITEM_IN_INVENTORY;
    if (!character || !world) return true;
    const CDataTable* effects = GetTableRecord(Table(), ITEM_COL_EFFECTS, m_itemRow);
    // The same cap as in EquipOnChar; a smaller one here would leave effects on the wearer.
    const int count = effects ? std::min(effects->GetRowCount(), kMaxItemEffects) : 0;
    for (int i = 0; i < count; ++i)
        world->RemoveItemEffect(character, uint32_t(m_itemRow) + ITEM_EFFECT_KEY_BASE, uint32_t(i));
    std::vector<uint32_t> parts;
    if (world->HasSeparateParts(character) &&
        world->GetItemParts(world->GetPartKind(character), m_itemId, &parts))
        for (uint32_t animation : parts) world->DetachPart(character, animation);
    return true;
}

bool CItemIcon::SetPartsHighlight(CChar* character, uint8_t value) {
    if (value == m_partHighlight) return true;
    // The stored value is not changed yet, so a later call with a character still applies the
    // highlight.
    if (!character) return false;
    m_partHighlight = value;
    IItemWorld* world = GetItemWorld();
    std::vector<uint32_t> parts;
    // Runs just when the value changes, because the test at the top returns early for a repeated
    // one.
    if (world && world->GetItemParts(world->GetPartKind(character), m_itemId, &parts))
        for (uint32_t animation : parts) world->HighlightPart(character, animation, value);
    return true;
}
