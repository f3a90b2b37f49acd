/*
 * Holds one bag item at a time as a clone to draw, prices a spin of it and asks the server for
 * that spin. The clone, the source's bag slot and the price belong together: OnItemDrop sets them,
 * after its checks, and ClearSlot and OpenAtNpc empty them. The source stays greyed in the bag
 * while it is loaded, so whatever drops the clone also calls ReleaseSourceItem. OpenAtNpc places
 * the window and the bag beside it and tells the server; Hide undoes both. StartSpin only sends
 * the request and plays a picture, and RefreshItem later loads what the server made of the item.
 */
#include "windows/features/magic_roulette_win.h"

#include <algorithm>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/util.h"
#include "data/slot_object_mgr.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/text_colours.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kMagicRouletteClose[] = "MAGIC_ROULLETE_CLOSE_BUTTON";
constexpr char kMagicRouletteOk[] = "MAGIC_ROULLETE_OK_BUTTON";
constexpr char kMagicRouletteCancel[] = "MAGIC_ROULLETE_CANCEL_BUTTON";
constexpr int kMagicRouletteTexts = 14, kButtonTexts = 0;
constexpr int kCloseTipRow = 2, kMagicRouletteNoMoneyRow = 63, kMagicRouletteRefusedRow = 569;
constexpr int kOkTipRow = 30, kCancelTipRow = 31;
constexpr int32_t kMagicRouletteCloseX = 145, kMagicRouletteCloseY = 6, kMagicRouletteCancelX = 6, kOkX = 102,
                  kButtonY = 134;
constexpr int32_t kItemX = 84, kMagicRouletteItemY = 86, kMagicRoulettePriceRight = 158,
                  kMagicRoulettePriceY = 115, kMagicRouletteCharWidth = 6;
constexpr int32_t kMagicRouletteWidth = 170, kMagicRouletteHeight = 160;
constexpr uint32_t kKeyEscape = 27;
constexpr uint8_t kSpinDirection = 2;

// The player's inventory window: the one the character holds, else the
// top-level one of that identifier; null without either.
CBaseWindow* InventoryWindow() {
    CChar* player = PlayerChar();
    CCharAction* action = player ? player->GetAction() : nullptr;
    if (CBaseWindow* window = action ? action->HudWindow(HUD_INVENTORY) : nullptr) return window;
    return g_pWindowMgr ? g_pWindowMgr->FindWindowByName(INVENTORY_WINDOW_NAME) : nullptr;
}

// The player's bag item in the slot, or null.
CItemObject* SourceItem(int32_t slot) {
    CCharData* data = PlayerData();
    CSlotObjectMgr* container = data ? data->Container() : nullptr;
    // The slot test lets callers pass m_sourceSlot unchecked, as -1 stands for no source.
    return slot >= 0 && container ? container->GetSlot(slot) : nullptr;
}

}  // namespace

// Multiplies before dividing, in 64 bits, so neither overflow nor early rounding spoils the
// result. With v = 1005, class 0 gives 3015 / 10 = 301, and class 2 with a column 65 of 25 gives
// 125625 / 100 = 1256.
uint32_t CMagicRouletteWin::ComputePrice(const CItemIcon& item) {
    const uint64_t v = item.GetDword10();
    uint64_t price = 0;
    switch (item.GetColorClass()) {
        case 0:
            price = v * 3 / 10;
            break;
        case 1:
            price = v / 2;
            break;
        case 2:
            // In whole numbers: a percentage in floating point can come out one low.
            price = v * (100 + uint64_t(item.GetByte65())) / 100;
            break;
        case 6:
            price = v;
            break;
        default:
            break;
    }
    // Held, not wrapped: v = 4,000,000,000 in class 2 with 25 on top makes 5,000,000,000, which a
    // plain cast would turn into 705,032,704.
    return uint32_t(std::min<uint64_t>(price, UINT32_MAX));
}

CMagicRouletteWin::CMagicRouletteWin() {
    CMagicRouletteWin::Create();
}

// Runs while the members still exist, so Release can find the source by its slot and un-grey it.
CMagicRouletteWin::~CMagicRouletteWin() {
    CMagicRouletteWin::Release();
}

bool CMagicRouletteWin::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(ROULETTE_WINDOW_IMAGE);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, ROULETTE_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, 0, 2);
    // Items are dropped on it.
    m_pickable = 1;
    m_draggable = 1;
    SetKindId(0);
    CreateButtons();
    m_price = 0;
    m_sourceId = 0;
    m_sourceSlot = -1;
    m_npcId = 0;
    CMessageBox* box = MakeInfoBox(this);
    if (box) {
        // The box only describes the item, so its own buttons are put away.
        if (CButton* ok = box->GetOkButton()) ok->Hide();
        if (CButton* cancel = box->GetCancelButton()) cancel->Hide();
    }
    // Must come before SetPosition below, which reaches the box through this reference.
    m_description.Assign(box);
    CMagicRouletteWin::SetPosition(0, 0);
    ShowButtons(false);
    m_spinning = 0;
    m_spin = std::make_unique<CAniObject>();
    if (m_spin->SetAnimation(ROULETTE_SPIN_ANIMATION)) {
        m_spin->SetMotion(0);
        m_spin->SetDirection(kSpinDirection);
        m_spin->SetUnderlay(false);
    }
    return true;
}

void CMagicRouletteWin::CreateButtons() {
    const uint32_t icons = FindAniByName("CommonIcons"), image = FindAniByName(ROULETTE_WINDOW_IMAGE);
    struct ButtonLook {
        const char* name;
        uint32_t animation;
        uint8_t frame;
        int table, row;
        CWeakRef* ref;
    } const buttons[] = {
        {kMagicRouletteClose, icons, 1, kMagicRouletteTexts, kCloseTipRow, &m_close},
        {kMagicRouletteOk, image, 1, kButtonTexts, kOkTipRow, &m_ok},
        {kMagicRouletteCancel, image, 2, kButtonTexts, kCancelTipRow, &m_cancel},
    };
    for (const ButtonLook& s : buttons) {
        CButton* button = MakeChildButton(s.name, this, s.animation, s.frame);
        if (button) button->SetToolTip(true, GetTableText(s.table, s.row), WINDOW_TOOLTIP_PARAM);
        // Assigned even when no button was made; users of the getters therefore test for null.
        s.ref->Assign(button);
    }
}

bool CMagicRouletteWin::Release() {
    m_spin.reset();
    m_loaded.reset();
    // Needs m_sourceSlot as it was; a repeated call finds -1 and changes nothing in the bag.
    ReleaseSourceItem();
    return CBaseWindow::Release();
}

CButton* CMagicRouletteWin::GetOkButton() const {
    return m_ok.GetAs<CButton>();
}

CButton* CMagicRouletteWin::GetCancelButton() const {
    return m_cancel.GetAs<CButton>();
}

CButton* CMagicRouletteWin::GetCloseButton() const {
    return m_close.GetAs<CButton>();
}

CMessageBox* CMagicRouletteWin::GetDescriptionBox() const {
    return m_description.GetAs<CMessageBox>();
}

void CMagicRouletteWin::ShowButtons(bool shown) {
    for (CButton* button : {GetOkButton(), GetCancelButton()}) {
        if (!button) continue;
        if (shown) {
            button->Show();
        } else {
            // Drawn, but takes no input.
            button->Hide();
            button->SetDrawOn(true);
        }
    }
}

bool CMagicRouletteWin::UpdateRect() {
    if (CAniObject* picture = GetAniObject(); picture && picture->HasMotion())
        return CBaseWindow::UpdateRect();
    // The edges are inclusive: at (100, 50) the rectangle ends at (269, 209).
    m_rect = WindowRect{m_x, m_y, m_x + kMagicRouletteWidth - 1, m_y + kMagicRouletteHeight - 1};
    return true;
}

bool CMagicRouletteWin::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    if (CButton* b = GetCloseButton()) b->SetPosition(x + kMagicRouletteCloseX, y + kMagicRouletteCloseY);
    if (CButton* b = GetCancelButton()) b->SetPosition(x + kMagicRouletteCancelX, y + kButtonY);
    if (CButton* b = GetOkButton()) b->SetPosition(x + kOkX, y + kButtonY);
    if (CMessageBox* box = GetDescriptionBox()) {
        // Brought up to date first, because the box goes to the window's left by its own extent:
        // with right - left = 199 and x = 300 it starts at 101.
        box->UpdateRect();
        const WindowRect& r = box->GetRect();
        box->SetPosition(x - (r.right - r.left), y);
    }
    return true;
}

void CMagicRouletteWin::ReleaseSourceItem() {
    // A source that left the bag has nothing to un-grey.
    if (CItemObject* source = SourceItem(m_sourceSlot)) source->SetDisabled(false);
    m_sourceId = 0;
    m_sourceSlot = -1;
}

// Every refusal comes before the first change, so a refused item leaves the loaded one, its price
// and its greyed source as they were.
bool CMagicRouletteWin::OnItemDrop(CItemIcon* item) {
    if (!item) return true;
    if (!item->HasByte41()) return false;
    const uint8_t colour = item->GetColorClass();
    // These are the classes ComputePrice has a rule for; another class would be priced at 0.
    if (colour != 0 && colour != 1 && colour != 2 && colour != 6) return false;
    if (item->HasByte42()) {
        ShowFeatureOkBox(this, GetTableText(kMagicRouletteTexts, kMagicRouletteRefusedRow));
        return false;
    }
    if (colour == 2 && item->GetDword10() == 1) return false;
    // The source is kept by its bag slot: the bag may hold others of its kind.
    const int32_t slot = item->GetSlotIndex();
    if (slot < 0) return false;
    const uint32_t itemId = item->GetItemId();
    m_loaded.reset();
    // The old source is freed before the new one is greyed. When the same item is loaded again,
    // the other order would leave it un-greyed while in use.
    ReleaseSourceItem();
    m_loaded.reset(item->Clone());
    m_loaded->SetDisabled(false);
    m_loaded->SetState(ITEM_LIKE_INVENTORY_10);
    item->SetDisabled(true);
    m_sourceId = itemId;
    m_sourceSlot = slot;
    m_price = ComputePrice(*item);
    if (CMessageBox* box = GetDescriptionBox()) {
        // Filled before it is measured, so that the position below follows the box's rectangle for
        // this item.
        FillInfoBox(box, *m_loaded);
        box->Show();
        box->UpdateRect();
        const WindowRect& r = box->GetRect();
        box->SetPosition(m_x - (r.right - r.left), m_y);
    }
    ShowButtons(true);
    return true;
}

void CMagicRouletteWin::ClearSlot() {
    m_loaded.reset();
    ReleaseSourceItem();
    m_price = 0;
    if (CMessageBox* box = GetDescriptionBox()) box->Hide();
    ShowButtons(false);
}

// Money equal to the price is enough: at a price of 301, 301 spins and 300 shows the box. Nothing
// is deducted here, and without player data the request goes out unchecked.
void CMagicRouletteWin::StartSpin() {
    if (!m_loaded) return;
    CCharData* data = PlayerData();
    if (PlayerChar() && data && data->m_values[VALUE_MONEY] < m_price) {
        ShowFeatureOkBox(this, GetTableText(kMagicRouletteTexts, kMagicRouletteNoMoneyRow));
        return;
    }
    GameSession().SendMagicRouletteStart(m_npcId, uint16_t(m_loaded->GetSlotIndex()));
    // Drives the picture only: Update clears it when the animation stops, not when the server
    // answers.
    m_spinning = 1;
    if (m_spin) {
        m_spin->ResetLayers();
        m_spin->Play(false);
        // Update ends the spin as soon as it sees this mark, so it has to be clear when the new
        // play begins.
        m_spin->m_stopped = 0;
    }
}

// Starts from an empty slot even if an item was still loaded. The id is kept so that Hide can tell
// the server which NPC was left.
void CMagicRouletteWin::OpenAtNpc(uint32_t npcId) {
    m_npcId = npcId;
    m_loaded.reset();
    ReleaseSourceItem();
    m_price = 0;
    if (CMessageBox* box = GetDescriptionBox()) box->Hide();
    ShowButtons(false);
    const CDisplaySettings& screen = GetDisplaySettings();
    UpdateRect();
    CBaseWindow* inventory = InventoryWindow();
    // Centred, or, when the bag opened beside it would pass the screen's
    // right edge (and be pushed back over the roulette's buttons), moved
    // left so that both fit.
    int32_t left = screen.screenWidth / 2 - ImageWidth() / 2;
    if (inventory && !inventory->IsDrawOn()) {
        inventory->UpdateRect();
        const WindowRect bag = inventory->GetRect();
        const int32_t bagWidth = std::max(inventory->GetWidth(), bag.right - bag.left + 1);
        // On a screen 800 wide, with a picture of 170 and a bag of 400, centring gives 315 and an
        // end at 885, so left becomes 800 - 170 - 400 = 230. If both cannot fit, it stops at 0.
        if (left + ImageWidth() + bagWidth > screen.screenWidth)
            left = std::max(0, screen.screenWidth - ImageWidth() - bagWidth);
    }
    // Has to precede the bag's placement, which starts from the m_x and m_y set here.
    CMagicRouletteWin::SetPosition(left, screen.screenHeight / 2 - ImageHeight() / 2);
    if (inventory && !inventory->IsDrawOn()) {
        // Freed from its side button first, whose hover menu would take a
        // docked bag back at once.
        if (inventory->GetStateValue() == WINDOW_STATE_DOCKED) inventory->SetStateValue(WINDOW_STATE_FREE);
        inventory->SetPosition(m_x + ImageWidth(), m_y);
        inventory->Show();
        inventory->SetActive(true, false);
        // Set only when the bag was opened here, so that Hide leaves alone a bag the player
        // already had open.
        m_inventoryOpened = 1;
    }
    GameSession().SendMagicRouletteOpen(npcId);
}

void CMagicRouletteWin::RefreshItem(int32_t slot) {
    if (!m_loaded || slot != m_sourceSlot) return;
    // Loading through OnItemDrop renews the clone, description, price and greying together.
    if (auto* source = dynamic_cast<CItemIcon*>(SourceItem(slot))) OnItemDrop(source);
}

bool CMagicRouletteWin::Hide() {
    CBaseWindow::Hide();
    m_loaded.reset();
    ReleaseSourceItem();
    // The id is zeroed after the message, so hiding again sends no second close.
    if (m_npcId != 0) {
        GameSession().SendNpcClose(m_npcId);
        m_npcId = 0;
    }
    if (CMessageBox* box = GetDescriptionBox()) box->Hide();
    CBaseWindow* inventory = InventoryWindow();
    if (m_inventoryOpened && inventory && inventory->IsDrawOn()) inventory->Hide();
    m_inventoryOpened = 0;
    return true;
}

bool CMagicRouletteWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    // Only a completed click with button 0 on a control taking input goes on to the actions;
    // everything else is left to the control. This keeps OK and Cancel without effect while the
    // slot is empty.
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    if (control == GetCloseButton())
        Hide();
    else if (control == GetOkButton())
        StartSpin();
    else if (control == GetCancelButton())
        ClearSlot();
    else
        return control->OnControlEvent(button, x, y, nullptr);
    return false;
}

bool CMagicRouletteWin::OnKeyDown(uint32_t key, CBaseWindow*) {
    if (key != kKeyEscape) return true;
    // Escape works in two steps: the first press empties the slot, the next closes the window.
    if (m_loaded)
        ClearSlot();
    else
        Hide();
    return false;
}

bool CMagicRouletteWin::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    // The base update may destroy this window; the weak reference tells, and no member may be
    // touched after that.
    if (!self) return true;
    if (m_loaded) m_loaded->Update();
    if (m_spinning && m_spin) {
        m_spin->Update();
        // Read after the animation's update, so the spin picture is gone from the next draw once
        // it has stopped.
        if (m_spin->m_stopped) m_spinning = 0;
    }
    return true;
}

bool CMagicRouletteWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    if (m_loaded) {
        // Set at each draw, which keeps the item in its slot while the window is dragged.
        m_loaded->SetPosition(m_x + kItemX, m_y + kMagicRouletteItemY);
        m_loaded->Draw();
    }
    const std::string price = FormatNumberWithCommas(m_price);
    // Right-aligned by counting 6 pixels a character: "1,256" has five, so it starts at 158 - 30 =
    // 128 from the window's left.
    DrawFeatureText(m_x + kMagicRoulettePriceRight - kMagicRouletteCharWidth * int32_t(price.size()),
                    m_y + kMagicRoulettePriceY, price.c_str(), kWhite);
    // Drawn last and at the item's place, so the spin covers the item.
    if (m_spinning && m_spin) DrawFeatureImage(m_spin.get(), m_x + kItemX, m_y + kMagicRouletteItemY);
    return true;
}
