// What follows when the player lets go of a dragged item: decided from the
// item's location, the window under the mouse (by identifier) and Ctrl.
#include <cstring>
#include <functional>

#include "core/config.h"
#include "data/premium_item_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "platform/keyboard.h"
#include "ui/edit_mgr.h"
#include "ui/items/item_drop_msg.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_targets.h"
#include "ui/items/item_world.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/question_hold.h"
#include "ui/screen_fit.h"
#include "ui/ui_requests.h"
#include "ui/window_mgr.h"

namespace {

// The rows below index this table. Rows 89 and 96 are formats that AskToConfirm fills with the
// item's name; rows 0 and 74 are shown as they stand.
constexpr int kItemTextTable = 19;
constexpr int kSecondQuestionRow = 0, kClubDepositRefusedRow = 74, kConfirmGroundRow = 89,
              kConfirmPlayerRow = 96;
constexpr int32_t kPlayerCharType = 1;
// While the cursor is in this mode a drop on the ground asks nothing and does nothing.
constexpr uint32_t kCursorModeNoGroundDrop = 4;
// Characters that never take items through a confirmed drop.
constexpr uint32_t kNoGiftChars[] = {2200138, 2200303, 2200304, 2200338, 2200347};

// The high bit tells that the key is down at this moment. The mask drops the low bits, which say
// nothing about the present state.
bool CtrlHeld() {
    return (plat::GetAsyncKeyState(plat::VK_CONTROL) & 0x8000) != 0;
}

// False for a null window or one without a name, so EndDrag can test a drop over no window against
// each name without checking first.
bool NameIs(CBaseWindow* window, const char* name) {
    return window && window->GetName() && std::strcmp(window->GetName(), name) == 0;
}

// The name alone does not settle what a window can take: the cast gives null when the window lacks
// the wanted interface, or is null, and callers test for that.
template <class Target>
Target* TargetOf(CBaseWindow* window) {
    return dynamic_cast<Target*>(window);
}

// For a window that is not under the mouse. A withdrawal ends over the inventory, yet the deposit
// window has to carry it out.
template <class Target>
Target* FindTarget(const char* name) {
    return dynamic_cast<Target*>(FindItemTargetWindow(name));
}

// The amount of a move: 1 for a single piece, the whole stack with Ctrl, or
// asked for with a number input; the item then waits in `waiting`.
void ByAmount(CItemIcon& icon, uint32_t waiting, int32_t minimum, const std::function<void(uint32_t)>& run) {
    // A count of 0 or 1 runs at once with 1. A stack of 20 runs at once with 20 under Ctrl;
    // otherwise the number is asked for and `run` is dropped, not stored. What outlives this call
    // is the item's waiting state, its number input and the drop point, so callers set the drop
    // point before they come here.
    const uint32_t count = icon.GetCount();
    if (count < 2) return run(1);
    if (CtrlHeld()) return run(count);
    if (!g_pWindowMgr) return;
    CItemObject* owner =
        g_pItemTableMgr ? g_pItemTableMgr->GetCurrentItem(ITEM_CURRENT_NUMBER_INPUT) : nullptr;
    // The check also catches this same icon: while any item holds the number-input place, no
    // second input is made and the new move is given up.
    if (owner) {
        // One question at a time: the open one comes back, with a word why.
        if (auto* asking = dynamic_cast<CItemIcon*>(owner))
            if (CNumberInputWindow* input = asking->GetNumberInput()) input->SetActive(true, false);
        ShowOkBox(nullptr, GetTableText(kItemTextTable, kSecondQuestionRow));
        return;
    }
    // The edit box that had the focus is deactivated before the new input is made active, so that
    // typed digits go to the new one.
    if (CBaseWindow* focused = g_pWindowMgr->GetFocusedEditBox()) focused->SetActive(false, false);
    auto* input = new CNumberInputWindow;
    g_pWindowMgr->AddChild(input);
    input->Show();
    input->SetActive(true, false);
    input->SetPosition(WindowMouseX(), WindowMouseY());
    // The upper bound comes first, then the lower: a stack of 20 dropped on the ground gives 20
    // and 0, and the same stack put in the store gives 20 and 1. The number starts at 1.
    input->SetRange(count, minimum);
    input->SetNumber(1, true);
    // The icon gets its input before it becomes the current item, because the next ByAmount
    // reaches the open input through that current item.
    icon.SetNumberInput(input);
    if (g_pItemTableMgr) g_pItemTableMgr->SetCurrentItem(ITEM_CURRENT_NUMBER_INPUT, &icon);
    icon.SetState(waiting);
}

// Needs g_pWindowMgr, which EndDrag checks before it asks. The caller keeps the returned box on
// the item, to read the answer from it later.
CMessageBox* AskToConfirm(CItemIcon& icon, int row) {
    const std::string text = FormatTableText(GetTableText(kItemTextTable, row), {icon.GetName()});
    auto* box = new CMessageBox(text.c_str(), true, true, false, 1);
    box->Show();
    box->SetActive(true, false);
    // At the pointer, moved left and up near the screen's edge: its buttons
    // stay where the pointer can press them.
    box->SetPosition(WindowMouseX(), WindowMouseY());
    // The extent is known only once the box has a position. The box then moves by the difference
    // between the fitted corner and its present one: an extent starting at 700 and fitted to 600
    // shifts the box 100 to the left, even where its own x is not 700.
    const WindowRect r = box->Extent();
    const ScreenPoint fit = FitOnScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
    box->SetPosition(box->GetX() + fit.x - r.left, box->GetY() + fit.y - r.top);
    g_pWindowMgr->AddChild(box);
    return box;
}

// A confirmation another item is waiting for is cancelled.
void CancelOtherConfirmations(const CItemIcon& icon) {
    if (!g_pItemTableMgr) return;
    // Index 0 pairs the ground question with confirm box 0, index 1 the player question with box
    // 1. The item being dropped is skipped, and the other owner's Update runs after its box is
    // hidden.
    for (int which : {0, 1}) {
        auto* owner = dynamic_cast<CItemIcon*>(
            g_pItemTableMgr->GetCurrentItem(which == 0 ? ITEM_CURRENT_CONFIRM_A : ITEM_CURRENT_CONFIRM_B));
        if (!owner || owner == &icon) continue;
        if (CMessageBox* box = owner->GetConfirmBox(which)) box->Hide();
        owner->Update();
    }
}

// The manager is asked whether it still holds the box before the result is read, so a box it does
// not list counts as no answer. Result 1 alone means yes.
bool IsAnsweredYes(CMessageBox* box) {
    return box && g_pWindowMgr && g_pWindowMgr->HasWindow(box) && box->GetResult() == 1;
}

bool IsServerPlay() {
    return g_config.m_useServer;
}

}  // namespace

// Runs once when the item is let go and, for an item that asks for confirmation, again in the
// waiting state to act on the answer. Each path returns true, so the result does not tell whether
// the item moved.
bool CItemIcon::EndDrag() {
    // The drag state is cleared before anything is decided, so a second call for the same drop
    // stops here unless the confirmation step sets it to 1 again.
    if (m_disabled || GetDragState() != 1) return true;
    SetDragState(0);
    if (m_state == ITEM_ON_GROUND) return true;
    IItemWorld* world = GetItemWorld();
    int32_t mouseX = WindowMouseX(), mouseY = WindowMouseY();
    CBaseWindow* window = g_pWindowMgr ? g_pWindowMgr->GetWindowAt(mouseX, mouseY) : nullptr;

    // ---- On the ground or on a character ----
    if ((!window && m_state == ITEM_IN_INVENTORY) || m_state == ITEM_WAIT_CONFIRM_A ||
        m_state == ITEM_WAIT_CONFIRM_B) {
        // A waiting item comes here whatever window is under the mouse, since by the time of the
        // answer the pointer may well be over the question itself.
        int32_t tileX = 0, tileY = 0;
        if (!IsServerPlay()) {
            // Playing alone: the map lays the item down itself.
            if (world && world->ScreenToTile(mouseX, mouseY, &tileX, &tileY) &&
                world->CanDropOnTile(tileX, tileY)) {
                CItemDropMsg record;
                CChar* player = world->GetPlayer();
                // One piece goes down however large the stack is, and no amount or confirmation is
                // asked. Without a player the character id is 0.
                FillItemDropMessage(record, *this, m_expiry, uint32_t(tileX), uint32_t(tileY),
                                    player ? world->GetCharId(player) : 0, GetId());
                world->HandleMapMessage(record);
            }
            return true;
        }
        // Items that need no confirmation skip this block and go straight to the character and
        // tile checks below.
        if (m_state == ITEM_IN_INVENTORY && ConfirmsBeforeDrop()) {
            CancelOtherConfirmations(*this);
            if (!g_pWindowMgr || (GetConfirmBox(0) && GetConfirmBox(1))) return true;
            CChar* picked = world ? world->PickCharAt(mouseX, mouseY) : nullptr;
            const bool player = picked && world->GetCharType(picked) == kPlayerCharType;
            // The id stays 0 unless a player character was hit, so a drop on the ground cannot
            // match the list of excluded ids. A character of another type counts as ground.
            const uint32_t pickedId = player ? world->GetCharId(picked) : 0;
            const bool noGift = std::find(std::begin(kNoGiftChars), std::end(kNoGiftChars), pickedId) !=
                                std::end(kNoGiftChars);
            if (!player) {
                // Leaves before a box is made or the state changes, so the item simply stays in
                // the inventory.
                if (world && world->GetCursorMode() == kCursorModeNoGroundDrop) return true;
                SetConfirmBox(0, AskToConfirm(*this, kConfirmGroundRow));
                if (g_pItemTableMgr) g_pItemTableMgr->SetCurrentItem(ITEM_CURRENT_CONFIRM_A, this);
                m_state = ITEM_WAIT_CONFIRM_A;
            } else if (!noGift) {
                SetConfirmBox(1, AskToConfirm(*this, kConfirmPlayerRow));
                if (g_pItemTableMgr) g_pItemTableMgr->SetCurrentItem(ITEM_CURRENT_CONFIRM_B, this);
                m_state = ITEM_WAIT_CONFIRM_B;
                // The id is fixed when the question opens: a yes gives the item to this character
                // even if it has walked away from the point since.
                m_pickedCharId = pickedId;
            } else {
                return true;
            }
            // Lets the later call pass the drag check at the top; with the 0 set there, the answer
            // would never be acted on.
            SetDragState(1);
            // Screen coordinates here, because the confirmed drop picks the character and the tile
            // anew from this point.
            SetDropPoint(mouseX, mouseY);
            return true;
        }
        if (m_state == ITEM_WAIT_CONFIRM_A) {
            if (!IsAnsweredYes(GetConfirmBox(0))) return true;
            // The pointer has moved to answer the question, so the drop goes back to the place
            // where the item was let go.
            mouseX = m_dropPoint[0];
            mouseY = m_dropPoint[1];
        } else if (m_state == ITEM_WAIT_CONFIRM_B) {
            // One piece is sent, whatever the stack holds. The slot index travels as a byte and
            // must lie in 0 to 255.
            if (IsAnsweredYes(GetConfirmBox(1))) SendItemDrop(uint8_t(m_slotIndex), 1, m_pickedCharId);
            return true;
        }
        // A player at the point takes precedence over the tile beneath and receives a single
        // piece; neither Ctrl nor the number input plays a part.
        if (CChar* picked = world ? world->PickCharAt(mouseX, mouseY) : nullptr;
            picked && world->GetCharType(picked) == kPlayerCharType) {
            SendItemDrop(uint8_t(m_slotIndex), 1, world->GetCharId(picked));
            return true;
        }
        if (!world || !world->ScreenToTile(mouseX, mouseY, &tileX, &tileY) ||
            !world->CanDropOnTile(tileX, tileY))
            return true;
        // From here the drop point holds a tile instead of a screen position. It is set before the
        // amount is asked, since the captured tile is lost when the item has to wait.
        SetDropPoint(tileX, tileY);
        ByAmount(*this, ITEM_WAIT_GROUND_AMOUNT, 0, [this, world, tileX, tileY](uint32_t amount) {
            world->DropOnGround(tileX, tileY, m_slotIndex, amount);
        });
        return true;
    }

    // ---- On a window ----
    // A window held by its open question takes nothing: the item stays where it was.
    if (GetHoldingQuestion(window)) return true;
    // The state says where the item is, the drag mode where the drag began. Withdrawals need both
    // to agree, and a worn item dragged from the quick slot is not taken off.
    const uint32_t origin = m_dragMode;
    const bool inventory = m_state == ITEM_IN_INVENTORY;
    if (inventory && NameIs(window, GAMBLE_WINDOW_NAME)) {
        auto* game = TargetOf<IItemGameTarget>(window);
        // The target is asked before the amount, so no number input opens for an item it would
        // turn down.
        if (!game || !game->AcceptsItem(this, mouseX, mouseY)) return true;
        SetDropPoint(mouseX, mouseY);
        ByAmount(*this, ITEM_WAIT_GAMBLE_AMOUNT, 0, [this, game, mouseX, mouseY](uint32_t amount) {
            game->OnItemDrop(mouseX, mouseY, this, amount);
        });
    } else if (inventory && NameIs(window, QUICK_SLOT_WINDOW_NAME)) {
        if (auto* slots = TargetOf<IItemIconTarget>(window)) slots->DropIcon(this, mouseX, mouseY);
    } else if (m_state == ITEM_IN_ACCOUNT && NameIs(window, ACCOUNT_WINDOW_NAME)) {
        auto* account = TargetOf<IItemGameTarget>(window);
        if (!account || !account->AcceptsItem(this, mouseX, mouseY)) return true;
        SetDropPoint(mouseX, mouseY);
        ByAmount(*this, ITEM_WAIT_ACCOUNT_AMOUNT, 0, [this, account, mouseX, mouseY](uint32_t amount) {
            account->OnItemDrop(mouseX, mouseY, this, amount);
        });
    } else if (inventory && NameIs(window, ROULETTE_WINDOW_NAME)) {
        if (auto* roulette = TargetOf<IItemIconTarget>(window); roulette && HasByte41())
            roulette->DropIcon(this, mouseX, mouseY);
    } else if (inventory && NameIs(window, CLUB_DEPOSIT_WINDOW_NAME)) {
        const uint8_t colour = GetColorClass();
        // Colour classes 4 and 6 are refused here with a message; the store below refuses the same
        // classes silently.
        if (!IsClubDepositAllowed() || colour == 4 || colour == 6) {
            ShowOkBox(nullptr, GetTableText(kItemTextTable, kClubDepositRefusedRow));
            return true;
        }
        if (auto* club = TargetOf<IItemDepositTarget>(window))
            ByAmount(*this, ITEM_WAIT_CLUB_DEPOSIT_AMOUNT, 0,
                     [this, club](uint32_t amount) { club->DepositItem(this, amount); });
    } else if (inventory && NameIs(window, USER_STORE_WINDOW_NAME)) {
        auto* store = TargetOf<IItemStoreTarget>(window);
        const uint8_t colour = GetColorClass();
        if (!store || store->IsSelling() || !IsStoreAllowed() || colour == 4 || colour == 6) return true;
        // The only move with a minimum of 1: an item cannot be put up for sale in an amount of 0.
        ByAmount(*this, ITEM_WAIT_STORE_AMOUNT, 1,
                 [this, store](uint32_t amount) { store->AddItem(this, amount); });
    } else if (inventory && NameIs(window, DEPOSIT_WINDOW_NAME)) {
        if (auto* deposit = TargetOf<IItemDepositTarget>(window))
            ByAmount(*this, ITEM_WAIT_DEPOSIT_AMOUNT, 0,
                     [this, deposit](uint32_t amount) { deposit->DepositItem(this, amount); });
    } else if (m_state == ITEM_IN_CLUB_DEPOSIT && NameIs(window, INVENTORY_WINDOW_NAME) &&
               origin == ITEM_DRAG_FROM_CLUB_DEPOSIT) {
        // The club window is looked up by name because the mouse is over the inventory. It is told
        // the slot, not the item.
        if (auto* club = FindTarget<IItemDepositTarget>(CLUB_DEPOSIT_WINDOW_NAME))
            ByAmount(*this, ITEM_WAIT_CLUB_WITHDRAW_AMOUNT, 0,
                     [this, club](uint32_t amount) { club->WithdrawItem(m_slotIndex, amount); });
    } else if (m_state == ITEM_IN_DEPOSIT && NameIs(window, INVENTORY_WINDOW_NAME) &&
               origin == ITEM_DRAG_FROM_DEPOSIT) {
        if (auto* deposit = FindTarget<IItemDepositTarget>(DEPOSIT_WINDOW_NAME))
            ByAmount(*this, ITEM_WAIT_WITHDRAW_AMOUNT, 0,
                     [this, deposit](uint32_t amount) { deposit->WithdrawItem(m_slotIndex, amount); });
    } else if (m_state == ITEM_LIKE_INVENTORY_6 && NameIs(window, TRADE_WINDOW_NAME)) {
        if (auto* trade = TargetOf<IItemIconTarget>(window)) trade->DropIcon(this, mouseX, mouseY);
    } else if (inventory && NameIs(window, INVENTORY_WINDOW_NAME)) {
        // Any item of the bag: a stack let go on another merges with it or
        // is split, whatever the kind of item.
        if (auto* bag = TargetOf<IItemIconTarget>(window)) bag->DropIcon(this, mouseX, mouseY);
    } else if (inventory && NameIs(window, EQUIP_WINDOW_NAME)) {
        if (!HasByte41()) return true;
        // The item already worn in the same place is used before the new one is equipped; the
        // order matters, as both claim that place.
        if (auto* equip = TargetOf<IItemEquipTarget>(window))
            if (CItemIcon* worn = equip->GetWornItem(GetByte41()); worn && worn != this) worn->UseItem();
        if (world) world->Equip(this, IsServerPlay());
    } else if (m_state != ITEM_WORN && NameIs(window, ITEM_EXCHANGE_WINDOW_NAME)) {
        auto* exchange = TargetOf<IItemOfferTarget>(window);
        if (!exchange) return true;
        // A single piece has its own call, without an amount. A stack names its slot and the
        // amount chosen.
        if (m_count < 2)
            exchange->OfferSingle(this);
        else
            ByAmount(*this, ITEM_WAIT_OFFER_AMOUNT, 0,
                     [this, exchange](uint32_t amount) { exchange->OfferItem(m_slotIndex, amount); });
    } else if (m_state == ITEM_WORN && NameIs(window, INVENTORY_WINDOW_NAME) &&
               origin != ITEM_DRAG_FROM_QUICK_SLOT) {
        if (HasByte41() && world) world->Unequip(this, IsServerPlay());
    } else if (inventory && (NameIs(window, INCUBATOR_WINDOW_NAME) || NameIs(window, PET_WINDOW_NAME))) {
        if (auto* pets = TargetOf<IItemIconTarget>(window)) pets->DropIcon(this, mouseX, mouseY);
    } else if (m_state == ITEM_PREMIUM_ENTRY && NameIs(window, INVENTORY_WINDOW_NAME)) {
        // Nothing is moved here: the entry is only marked as sent with the premium item manager.
        if (g_pPremiumItemNotifyMgr) g_pPremiumItemNotifyMgr->MarkEntrySent(this);
    }
    return true;
}
