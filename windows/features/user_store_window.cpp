/*
 * Lets a player set up, price and open a shop of items from the bag, and close it again.
 * BeginSetup resets the window and fills in the looks and a name, AddItem copies bag icons into
 * m_entries and greys the originals, and OpenStore checks the list and has SendOpen pass it to the
 * server. SetItems rearranges the list to match the records it is given, and a confirmed AskClose
 * ends in Reset. m_entries must stay packed from the front, since CountEntries stops at the first
 * gap, and m_open blocks changes to items, prices and signs once the store is open.
 */
#include "windows/features/user_store_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "core/util.h"
#include "data/char_resource_mgr.h"
#include "data/slot_object_mgr.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "platform/codepage.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/edit_mgr.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "ui/question_hold.h"
#include "ui/screen_fit.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kUserStoreImage[] = "UserStoreWindow";
constexpr char kSignImage[] = "UserStoreWindow_SignIcon";
constexpr char kUserStoreOk[] = "MYSTOREWIN_OK_BTN";
constexpr char kUserStoreClose[] = "MYSTOREWIN_CLOSE_BTN";
constexpr char kHide[] = "MYSTOREWIN_HIDE_BTN";
constexpr char kLookUp[] = "MYSTOREWIN_NPCUP_BTN";
constexpr char kLookDown[] = "MYSTOREWIN_NPCDOWN_BTN";
constexpr char kSignUp[] = "MYSTOREWIN_SIGNUP_BTN";
constexpr char kSignDown[] = "MYSTOREWIN_SIGNDOWN_BTN";
constexpr char kUserStoreNameBox[] = "MYSTOREWIN_NAME_EDITBOX";
constexpr int kUserStoreTexts = 14;
constexpr int kNoNameRow = 389, kNameEndRow = 390, kNoPriceRow = 391, kTooMuchRow = 392, kPopupTitleRow = 393,
              kRemoveRow = 394, kRemoveAllRow = 395, kTaxRow = 396, kTaxEndRow = 397,
              kUserStoreRefusedRow = 398, kUserStoreFullRow = 399, kListedRow = 400, kNoSlotRow = 401,
              kNoLookRow = 402, kOpenedRow = 403, kNotOpenedRow = 404, kCloseRow = 405, kNoBagRow = 406,
              kNoSplitSlotRow = 407;
// These numbers serve twice: they choose the pictures in Create and are the sign value SendOpen
// sends.
constexpr uint8_t kSignIds[USER_STORE_SIGNBOARDS] = {9, 10, 11};
constexpr int32_t kUserStoreWidth = 300, kUserStoreHeight = 210, kSignWidth = 101;
// Row k answers clicks from 71 + 25k to 88 + 25k, so the 7 pixels between two rows belong to
// neither.
constexpr int32_t kUserStoreRowTop = 71, kUserStoreRowPitch = 25, kRowHeight = 17, kUserStoreTextY = 73;
constexpr int32_t kPriceLeft = 171, kUserStorePriceRight = 248, kRowLeft = 5;
constexpr int32_t kUserStoreNameLeft = 33, kUserStoreNameRight = 252, kUserStoreNameTop = 42,
                  kUserStoreNameBottom = 54;
// CanOfferItem counts the used slots among 0 to 64, while SendOpen looks for free ones in 1 to 64.
constexpr int32_t kUserStoreBagSlots = 65, kFreeSlotLimit = 64;
constexpr int32_t kUserStoreCharWidth = 6;
// The row menu reaches at least this far: its options lie within it.
constexpr int32_t kUserStorePopupMinWidth = 104, kUserStorePopupMinHeight = 66;

void UserStoreShowRow(CBaseWindow* owner, int row) {
    ShowFeatureOkBox(owner, GetTableText(kUserStoreTexts, row));
}

// Each byte is taken as 6 pixels wide: a text of ten bytes starts 30 pixels left of the centre. A
// two-byte character counts as two widths.
void CentredText(int32_t centre, int32_t y, const char* text, uint32_t colour) {
    DrawFeatureText(centre - kUserStoreCharWidth / 2 * int32_t(std::strlen(text)), y, text, colour);
}

CSlotObjectMgr* UserStorePlayerBag() {
    CCharData* data = PlayerData();
    return data ? data->Container() : nullptr;
}

}  // namespace

// Sums in 64 bits, since one price times its count can exceed 32. A count of 0 is charged as 1,
// and the surplus of the longer list is ignored: prices 100 and 5 with counts 3 and 0 give 305.
uint64_t UserStoreTotal(const std::vector<uint32_t>& prices, const std::vector<uint32_t>& counts) {
    uint64_t total = 0;
    for (size_t i = 0; i < prices.size() && i < counts.size(); ++i)
        total += uint64_t(prices[i]) * std::max<uint32_t>(counts[i], 1);
    return total;
}

CUserStoreWindow::CUserStoreWindow() {
    CUserStoreWindow::Create();
}

CUserStoreWindow::~CUserStoreWindow() {
    CUserStoreWindow::Release();
}

// Builds the pictures and child controls, then calls Reset, whose final Hide keeps the new window
// out of sight until a later Show.
bool CUserStoreWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kUserStoreImage);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, USER_STORE_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, 7, 2);
    SetKindId(0);
    m_draggable = 1;
    // Found under the pointer: a bag item let go over the window is offered.
    m_pickable = 1;
    m_doubleClickAsClick = 0;
    m_popupBody = MakeFeatureImage(kUserStoreImage, 4, 2);
    m_popupHighlight = MakeFeatureImage(kUserStoreImage, 5, 2);
    m_optionMarker = MakeFeatureImage(kUserStoreImage, 8, 2);
    m_signFrame = MakeFeatureImage(kUserStoreImage, 9, 2);
    for (int32_t k = 0; k < USER_STORE_SIGNBOARDS; ++k)
        m_signs[k] = MakeFeatureImage(kSignImage, kSignIds[k], 2);
    m_ok.Assign(MakeChildButton(kUserStoreOk, this, image, 1));
    m_close.Assign(MakeChildButton(kUserStoreClose, this, FindAniByName("CommonIcons"), 1));
    m_hide.Assign(MakeChildButton(kHide, this, image, 2));
    m_lookUp.Assign(MakeChildButton(kLookUp, this, image, 3));
    m_lookDown.Assign(MakeChildButton(kLookDown, this, image, 6));
    m_signUp.Assign(MakeChildButton(kSignUp, this, image, 3));
    m_signDown.Assign(MakeChildButton(kSignDown, this, image, 6));
    CScrollBar* bar = MakeChildScrollBar(
        this, "MYSTORE_WIN_SCROLLBAR",
        {"MYSTORE_WIN_SCROLL_BUTTON_UP", "MYSTORE_WIN_SCROLL_BUTTON_DN", "MYSTORE_WIN_SCROLL_BUTTON_DRAG"});
    if (bar) bar->SetMaximum(0);
    m_scrollBar.Assign(bar);
    // The name box starts hidden and inactive; OpenNameBox brings it up on a click. Its length
    // limit is the one BeginSetup cuts the default name to.
    if (auto* box = static_cast<CEditBox*>(MakeWindowControl(kUserStoreNameBox, CONTROL_EDIT_BOX))) {
        box->SetMaxLength(USER_STORE_NAME_LIMIT);
        box->SetTextColor(kWhite);
        AddChild(box);
        box->SetActive(false, true);
        box->Hide();
        m_nameBox.Assign(box);
    }
    CUserStoreWindow::SetPosition(0, 0);
    Reset();
    return true;
}

bool CUserStoreWindow::Release() {
    // This comes first so that bag items still offered lose their grey before the entries go.
    ClearItems();
    m_look.reset();
    m_popupBody.reset();
    m_popupHighlight.reset();
    m_optionMarker.reset();
    m_signFrame.reset();
    for (auto& sign : m_signs) sign.reset();
    return CBaseWindow::Release();
}

CEditBox* CUserStoreWindow::GetNameBox() const {
    return m_nameBox.GetAs<CEditBox>();
}

CNumberInputWindow* CUserStoreWindow::GetPriceInput() const {
    return m_priceInput.GetAs<CNumberInputWindow>();
}

CBaseWindow* CUserStoreWindow::GetControl(const char* name) const {
    return FindChildControl(*this, name);
}

// Counts up to the first empty entry; an item behind a gap would be neither drawn, priced nor
// sent.
int32_t CUserStoreWindow::CountEntries() const {
    int32_t n = 0;
    while (n < USER_STORE_ENTRIES && m_entries[n].item) ++n;
    return n;
}

bool CUserStoreWindow::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    // Without a picture the size comes from the constants, both edges included: at (100, 100) the
    // rectangle runs to (399, 309).
    m_rect = WindowRect{m_x, m_y, m_x + kUserStoreWidth - 1, m_y + kUserStoreHeight - 1};
    return true;
}

// The children take screen positions, so they are placed again after each move and after Reset.
// With a signboard the close and hide buttons go 101 pixels further right: close sits at 379
// instead of 278.
void CUserStoreWindow::PlaceControls() {
    const int32_t x = m_x, y = m_y, shift = m_signboard ? kSignWidth : 0;
    struct Place {
        const CWeakRef& control;
        int32_t x, y;
    };
    for (const Place& p :
         {Place{m_ok, 214, 182}, Place{m_close, 278 + shift, 4}, Place{m_hide, 260 + shift, 4},
          Place{m_lookUp, 300, 72}, Place{m_lookDown, 300, 160}, Place{m_signUp, 470, 88},
          Place{m_signDown, 470, 156}})
        if (auto* control = p.control.GetAs<CBaseWindow>()) control->SetPosition(x + p.x, y + p.y);
    if (CScrollBar* bar = m_scrollBar.GetAs<CScrollBar>()) bar->SetBarRect(x + 252, y + 70, x + 263, y + 164);
    if (CEditBox* box = GetNameBox()) {
        box->SetPosition(x + 36, y + 44);
        box->SetInputRect(true, x + 34, y + 43, x + 286, y + 57);
    }
}

bool CUserStoreWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    PlaceControls();
    return true;
}

bool CUserStoreWindow::Show() {
    return CBaseWindow::Show();
}

bool CUserStoreWindow::Hide() {
    // An active name box is deactivated first, so that a hidden window does not keep the typing.
    if (CEditBox* box = GetNameBox(); box && box->IsActiveFlag()) box->SetActive(false, true);
    return CBaseWindow::Hide();
}

// ---- Set-up and reset ----

void CUserStoreWindow::ClearGrey(const CMyStoreEntry& entry) {
    CSlotObjectMgr* bag = UserStorePlayerBag();
    if (!entry.item || !bag || entry.inventoryId == 0) return;
    // The slot it came from first: two stacks of one item share the id.
    CItemObject* source = entry.sourceSlot >= 0 ? bag->GetSlot(entry.sourceSlot) : nullptr;
    // The slot may hold something else by now; then the id finds the item wherever it has moved.
    if (!source || source->GetItemId() != entry.inventoryId) source = bag->FindByItemId(entry.inventoryId);
    if (source) source->SetDisabled(false);
}

// Frees the bag items but leaves m_splitCount and the scroll bar to the caller.
void CUserStoreWindow::ClearItems() {
    for (CMyStoreEntry& e : m_entries) {
        ClearGrey(e);
        e = CMyStoreEntry{};
    }
}

// Without a window manager the input is merely hidden. m_priceIndex falls back to -1, so that no
// entry is left marked as waiting for a price.
void CUserStoreWindow::ClosePriceInput() {
    if (CNumberInputWindow* input = GetPriceInput()) {
        if (g_pWindowMgr)
            g_pWindowMgr->CloseWindow(input);
        else
            input->Hide();
    }
    m_priceInput.Assign(nullptr);
    m_priceIndex = -1;
}

void CUserStoreWindow::ShowButtons() {
    ShowControl(m_ok.GetAs<CBaseWindow>(), true);
    ShowControl(m_lookUp.GetAs<CBaseWindow>(), true);
    ShowControl(m_lookDown.GetAs<CBaseWindow>(), true);
    ShowControl(m_close.GetAs<CBaseWindow>(), true);
    ShowControl(m_hide.GetAs<CBaseWindow>(), false);
    for (const CWeakRef* sign : {&m_signUp, &m_signDown})
        ShowControl(sign->GetAs<CBaseWindow>(), m_signboard != 0);
}

// Returns to an empty, closed, hidden store. m_signboard and m_taxRate survive: the picture's
// direction, the buttons and their places are worked out from m_signboard here, so a new value
// must be set before the call.
void CUserStoreWindow::Reset() {
    if (CAniObject* picture = GetAniObject()) picture->SetDirection(m_signboard ? 14 : 2);
    m_signOption = m_signSelected = m_signTop = 0;
    m_collapsed = 0;
    ClearItems();
    m_heading.clear();
    ClosePriceInput();
    m_popupShown = 0;
    m_popupEntry = m_popupOption = -1;
    m_open = 0;
    m_storeName.clear();
    // A question from before the store was set up anew would answer nothing.
    m_closeQuestion = 0;
    m_closeBox.CloseAll();
    m_looks.clear();
    m_lookIndex = 0;
    m_lookValue = 0;
    m_look.reset();
    m_splitCount = 0;
    if (CEditBox* box = GetNameBox()) {
        box->SetText("");
        if (box->IsActiveFlag()) box->SetActive(false, true);
        box->Hide();
    }
    ShowButtons();
    AfterListChange();
    PlaceControls();
    Hide();
}

// Starts a new store: reset, looks, default name, then Show. Earlier contents are dropped even
// when the call stops for want of looks, and the window then stays hidden.
void CUserStoreWindow::BeginSetup(bool signboard, const char* heading, uint16_t taxRate, uint8_t lookCount,
                                  const uint32_t* looks) {
    m_signboard = signboard ? 1 : 0;
    Reset();
    SetPosition(100, 100);
    m_heading = heading ? heading : "";
    m_taxRate = taxRate;
    // The set-up carries ten looks at most; the list keeps no more than its places.
    const size_t count = std::min<size_t>({lookCount, USER_STORE_LOOKS_SENT, USER_STORE_LOOK_PLACES});
    if (count == 0 || !looks) {
        UserStoreShowRow(this, kNoLookRow);
        return;
    }
    m_looks.assign(looks, looks + count);
    m_lookIndex = 0;
    ApplyLook();
    std::string name;
    CChar* player = PlayerChar();
    const char* own = player ? player->GetInfo(nullptr) : nullptr;
    if (own && own[0])
        name = std::string(own) + GetTableText(kUserStoreTexts, kNameEndRow);
    else
        name = GetTableText(kUserStoreTexts, kNoNameRow);
    // The cut goes through DbcsPrefixLength, as a plain one at the limit could split a two-byte
    // character.
    if (name.size() > USER_STORE_NAME_LIMIT) name.resize(plat::DbcsPrefixLength(name, USER_STORE_NAME_LIMIT));
    if (CEditBox* box = GetNameBox()) box->SetText(name.c_str());
    Show();
    SetActive(true, false);
}

// ---- The looks ----

void CUserStoreWindow::CycleLook(bool forward) {
    const size_t n = m_looks.size();
    if (n == 0 || !g_pCharResourceMgr) return;
    // Tries each look once, ending at the current one, and takes the first that has an animation;
    // when none has, the index stays.
    for (size_t step = 1; step <= n; ++step) {
        // Going back, n is added before the subtraction so that the unsigned index cannot drop
        // below zero: with 5 looks, index 0 and step 1 give (0 + 5 - 1) % 5 = 4.
        const size_t index = forward ? (m_lookIndex + step) % n : (m_lookIndex + n - step % n) % n;
        if (g_pCharResourceMgr->GetResourceNumber(m_looks[index], 1) != 0) {
            m_lookIndex = index;
            return;
        }
    }
}

// m_lookValue is what SendOpen sends, and it is set even when no picture can be made. The old
// picture goes first, so a failure shows none rather than a stale one.
void CUserStoreWindow::ApplyLook() {
    m_lookValue = m_lookIndex < m_looks.size() ? m_looks[m_lookIndex] : 0;
    m_look.reset();
    const uint16_t animation = g_pCharResourceMgr ? g_pCharResourceMgr->GetResourceNumber(m_lookValue, 1) : 0;
    if (animation == 0) return;
    auto look = std::make_unique<CAniObject>();
    if (!look->SetAnimation(animation)) return;
    // The keeper stands (motion 0, as in the field): without a motion nothing is drawn.
    look->SetMotion(0);
    look->SetDirection(2);
    look->SetUnderlay(false);
    m_look = std::move(look);
}

// ---- Items ----

bool CUserStoreWindow::CanOfferItem(const CItemIcon& item, uint32_t count) const {
    // A whole stack stays in its own slot and needs no room.
    if (count >= item.GetCount()) return true;
    int32_t used = 0;
    if (CSlotObjectMgr* bag = UserStorePlayerBag())
        for (int32_t slot = 0; slot < kUserStoreBagSlots; ++slot)
            if (bag->GetSlot(slot)) ++used;
    // Each part of a stack already listed will need a slot on opening. With 60 slots used and 3
    // parts pending, 63 is under 64 and the offer passes; with 4 pending it fails.
    return m_splitCount + used < kFreeSlotLimit;
}

// Lists a copy of a bag icon with the chosen amount, owned by the entry, and greys the original
// until ClearGrey. The checks run before anything changes, so a refused offer leaves list and bag
// alone.
void CUserStoreWindow::AddItem(CItemIcon* icon, uint32_t amount) {
    if (!icon || m_open) return;
    const int32_t n = CountEntries();
    if (n >= USER_STORE_ENTRIES) {
        UserStoreShowRow(this, kUserStoreFullRow);
        return;
    }
    // An offered item is greyed in the bag and a greyed item cannot be picked
    // up, so a player's drop never lists a slot twice; this guards any other
    // caller.
    for (int32_t i = 0; i < n; ++i)
        if (m_entries[i].item->GetSlotIndex() == icon->GetSlotIndex()) {
            UserStoreShowRow(this, kListedRow);
            return;
        }
    if (!CanOfferItem(*icon, amount)) {
        UserStoreShowRow(this, kNoSlotRow);
        return;
    }
    CMyStoreEntry& e = m_entries[n];
    e.item.reset(icon->Clone());
    e.item->SetDisabled(false);
    e.item->SetCount(amount);
    e.item->SetSlotIndex(icon->GetSlotIndex());
    // Price 0 means not set yet; CanOpen refuses a list with such an entry.
    e.price = 0;
    e.inventoryId = icon->GetItemId();
    // Kept apart from the copy's slot index, which SendOpen overwrites for a split stack, so that
    // ClearGrey can still find the origin.
    e.sourceSlot = icon->GetSlotIndex();
    e.split = amount < icon->GetCount() ? 1 : 0;
    if (e.split) ++m_splitCount;
    icon->SetDisabled(true);
    AfterListChange();
}

void CUserStoreWindow::RemoveEntry(int32_t index) {
    const int32_t n = CountEntries();
    if (index < 0 || index >= n) return;
    // The grey and the split count are settled while the entry still holds its item, as the shift
    // overwrites it. Removing index 1 from four entries moves 2 to 1 and 3 to 2, then clears 3.
    ClearGrey(m_entries[index]);
    if (m_entries[index].split) --m_splitCount;
    for (int32_t i = index; i + 1 < n; ++i) m_entries[i] = std::move(m_entries[i + 1]);
    m_entries[n - 1] = CMyStoreEntry{};
    AfterListChange();
}

int32_t CUserStoreWindow::TopRow() const {
    CScrollBar* bar = m_scrollBar.GetAs<CScrollBar>();
    const int32_t maximum = std::max(CountEntries() - USER_STORE_ROWS, 0);
    return bar ? std::clamp(int32_t(bar->GetScrollPos() + 0.5f), 0, maximum) : 0;
}

void CUserStoreWindow::AfterListChange() {
    if (CScrollBar* bar = m_scrollBar.GetAs<CScrollBar>()) {
        const int32_t maximum = std::max(CountEntries() - USER_STORE_ROWS, 0);
        bar->SetMaximum(maximum);
        if (bar->GetScrollPos() > float(maximum)) bar->SetScrollPos(float(maximum));
    }
}

void CUserStoreWindow::BeginPriceEdit(int32_t row) {
    // One price input at a time: a further click activates the pending one, which still belongs to
    // its first entry.
    if (CNumberInputWindow* pending = GetPriceInput()) {
        pending->SetActive(true, false);
        return;
    }
    const int32_t index = TopRow() + row;
    if (row < 0 || row >= USER_STORE_ROWS || index >= CountEntries() || !g_pWindowMgr) return;
    // The list index is stored, not the visible row, so scrolling before the answer does not shift
    // the price to another item.
    m_priceIndex = index;
    auto* input = new CNumberInputWindow;
    g_pWindowMgr->AddChild(input);
    input->SetRange(USER_STORE_PRICE_LIMIT, 0);
    input->SetNumber(m_entries[index].price, true);
    input->SetPosition(WindowMouseX(), WindowMouseY());
    input->Show();
    input->SetActive(true, false);
    m_priceInput.Assign(input);
}

// Called from every Update to look for an answer. Result 1 stores the number; an input hidden
// without it is closed and the old price stays.
void CUserStoreWindow::PollPriceInput() {
    CNumberInputWindow* input = GetPriceInput();
    if (!input) {
        m_priceIndex = -1;
        return;
    }
    if (input->GetResult() == 1) {
        // The store may have opened or the list shrunk while the input was up, so both are checked
        // again.
        if (!m_open && m_priceIndex >= 0 && m_priceIndex < CountEntries())
            m_entries[m_priceIndex].price = std::min(input->GetValue(), USER_STORE_PRICE_LIMIT);
        ClosePriceInput();
    } else if (!input->IsDrawOn()) {
        ClosePriceInput();
    }
}

// An earlier menu closes first, so a row without an item leaves none open. The target is kept as a
// list index, which scrolling does not change.
void CUserStoreWindow::OpenRemovePopup(int32_t row, int32_t x, int32_t y) {
    m_popupShown = 0;
    m_popupEntry = -1;
    if (row < 0 || TopRow() + row >= CountEntries()) return;
    m_popupEntry = TopRow() + row;
    m_popupShown = 1;
    // At the pointer, moved up or left near the screen's edge so that both
    // options stay where the pointer can press them.
    const int32_t w =
        m_popupBody ? std::max(m_popupBody->GetWidth(), kUserStorePopupMinWidth) : kUserStorePopupMinWidth;
    const int32_t h =
        m_popupBody ? std::max(m_popupBody->GetHeight(), kUserStorePopupMinHeight) : kUserStorePopupMinHeight;
    const ScreenPoint fit = FitOnScreen(x, y, w, h);
    m_popupX = fit.x;
    m_popupY = fit.y;
    m_popupOption = -1;
}

// Turns a screen position into an option: inside the menu, x 5 to 99 with y 30 to 43 is option 0,
// with y 48 to 61 option 1. With the menu at (200, 150), a pointer at (250, 200) is 50 down and
// gives 1. The bands lie 18 apart, as does the highlight in Draw.
int32_t CUserStoreWindow::PopupOptionAt(int32_t x, int32_t y) const {
    if (!m_popupShown) return -1;
    const int32_t px = x - m_popupX, py = y - m_popupY;
    if (px < 5 || px > 99) return -1;
    if (py >= 30 && py <= 43) return 0;
    if (py >= 48 && py <= 61) return 1;
    return -1;
}

void CUserStoreWindow::RunPopupAction(int32_t option, int32_t entry) {
    m_popupShown = 0;
    if (option == 0) {
        RemoveEntry(entry);
    } else if (option == 1) {
        ClearItems();
        if (CScrollBar* bar = m_scrollBar.GetAs<CScrollBar>()) bar->SetMaximum(0);
        // ClearItems leaves the split count alone, so it is zeroed here; RemoveEntry keeps it up
        // to date itself.
        m_splitCount = 0;
    }
    m_popupEntry = -1;
}

std::string CUserStoreWindow::TotalText() const {
    std::vector<uint32_t> prices, counts;
    for (int32_t i = 0; i < CountEntries(); ++i) {
        prices.push_back(m_entries[i].price);
        counts.push_back(m_entries[i].item->GetCount());
    }
    const uint64_t total = UserStoreTotal(prices, counts);
    // The limit is tested on the 64-bit sum, before the cast to 32 bits.
    return total <= USER_STORE_TOTAL_LIMIT ? FormatNumberWithCommas(uint32_t(total))
                                           : std::string(GetTableText(kUserStoreTexts, kTooMuchRow));
}

// ---- Opening and closing ----

bool CUserStoreWindow::CanOpen() const {
    CEditBox* box = GetNameBox();
    const char* name = box ? box->GetCurrentText() : nullptr;
    const int32_t n = CountEntries();
    if (n == 0 || !name || !name[0]) return false;
    for (int32_t i = 0; i < n; ++i)
        if (m_entries[i].price == 0) return false;
    return true;
}

// The store counts as open as soon as the request is sent; OnOpenResult resets it on a refusal. A
// list that fails CanOpen is emptied and its bag items freed, whereas a failed SendOpen keeps
// everything for another try.
void CUserStoreWindow::OpenStore() {
    if (m_open) return;
    if (!CanOpen()) {
        ShowControl(m_hide.GetAs<CBaseWindow>(), false);
        m_open = 0;
        m_storeName.clear();
        ShowControl(m_ok.GetAs<CBaseWindow>(), true);
        UserStoreShowRow(this, kUserStoreRefusedRow);
        ClearItems();
        m_splitCount = 0;
        AfterListChange();
        return;
    }
    CEditBox* box = GetNameBox();
    // SendOpen reads m_storeName, so the name is copied before the call.
    m_storeName = box ? box->GetCurrentText() : "";
    if (!SendOpen()) return;
    m_open = 1;
    ShowControl(m_hide.GetAs<CBaseWindow>(), true);
    if (box) {
        if (box->IsActiveFlag()) box->SetActive(false, true);
        box->Hide();
    }
    // After Hide, drawing is switched back on so that these buttons stay in view. Without a
    // signboard the sign arrows are left out, as this would make them appear.
    for (const CWeakRef* b : {&m_ok, &m_lookUp, &m_lookDown, &m_signUp, &m_signDown})
        if (auto* control = b->GetAs<CBaseWindow>();
            control && (m_signboard || (b != &m_signUp && b != &m_signDown))) {
            control->Hide();
            control->SetDrawOn(true);
        }
    // Two signboards show at a time, and the top is set so that the chosen one is among them: with
    // three, choosing 2 gives top 1.
    if (m_signboard) m_signTop = std::max(std::min(m_signSelected, USER_STORE_SIGNBOARDS - 2), 0);
}

// Plans first and sends second: the first loop finds a slot for each split stack and can still
// fail with nothing sent. Then the split commands go out ahead of the open request, which names
// the new slots.
bool CUserStoreWindow::SendOpen() {
    const int32_t n = CountEntries();
    CSlotObjectMgr* bag = UserStorePlayerBag();
    std::vector<int32_t> newSlots(size_t(n), -1);
    // The bag still shows a planned slot as free, so this set keeps two splits apart: with slots 1
    // to 5 filled and the rest empty, they get 6 and 7.
    std::set<int32_t> taken;
    for (int32_t i = 0; i < n; ++i) {
        if (!m_entries[i].split) continue;
        if (!bag) {
            // Nothing was sent: the store stays as it was, not open.
            UserStoreShowRow(this, kNoBagRow);
            return false;
        }
        for (int32_t slot = 1; slot < kFreeSlotLimit + 1 && newSlots[size_t(i)] < 0; ++slot)
            if (!bag->GetSlot(slot) && !taken.count(slot)) newSlots[size_t(i)] = slot;
        // The offer kept a free slot for every part of a stack
        // (CanOfferItem): none is left only when the bag filled up since.
        if (newSlots[size_t(i)] < 0) {
            UserStoreShowRow(this, kNoSplitSlotRow);
            return false;
        }
        taken.insert(newSlots[size_t(i)]);
    }
    std::vector<uint16_t> slots, counts;
    std::vector<uint32_t> prices;
    for (int32_t i = 0; i < n; ++i) {
        CItemIcon* item = m_entries[i].item.get();
        if (m_entries[i].split) {
            GameSession().SendInventoryCommand8(uint16_t(item->GetSlotIndex()), uint16_t(newSlots[size_t(i)]),
                                                uint16_t(std::min<uint32_t>(item->GetCount(), 0xFFFF)));
            // From here the copy stands for the new stack, and SetItems matches records by this
            // slot.
            item->SetSlotIndex(newSlots[size_t(i)]);
        }
        slots.push_back(uint16_t(item->GetSlotIndex()));
        // Counts travel in 16 bits, so larger ones are held at 65535 instead of wrapping.
        counts.push_back(uint16_t(std::min<uint32_t>(item->GetCount(), 0xFFFF)));
        prices.push_back(m_entries[i].price);
    }
    const uint8_t sign = m_signboard && m_signOption == 1 ? kSignIds[std::clamp(m_signSelected, 0, 2)] : 0;
    GameSession().SendMyStoreOpen(m_storeName.c_str(), m_lookValue, sign, slots.data(), counts.data(),
                                  prices.data(), size_t(n));
    return true;
}

bool CUserStoreWindow::SetItems(const UserStoreRecord* records, size_t count) {
    if (!records || count == 0) return false;
    // A list of more entries than the store holds, or naming one twice, is refused whole.
    if (count > size_t(USER_STORE_ENTRIES)) return false;
    const int32_t n = CountEntries();
    std::vector<int32_t> matched;
    // Matching is finished for the whole list before an entry changes, so a refusal leaves the
    // store as it was.
    for (size_t k = 0; k < count; ++k) {
        int32_t at = -1;
        for (int32_t i = 0; i < n && at < 0; ++i)
            if (m_entries[i].item->GetSlotIndex() == int32_t(records[k].slot)) at = i;
        if (at < 0 || std::find(matched.begin(), matched.end(), at) != matched.end()) return false;
        matched.push_back(at);
    }
    CMyStoreEntry list[USER_STORE_ENTRIES];
    for (size_t k = 0; k < count; ++k) {
        CMyStoreEntry& e = m_entries[matched[k]];
        e.price = records[k].price;
        e.item->SetCount(records[k].count);
        // Moving the entry out empties its place, so the loop below finds items only in entries
        // the records did not name. With A, B, C listed and records for C and A, the list becomes
        // C, A and B is freed.
        list[k] = std::move(e);
    }
    // The entries the server did not name leave the list: their bag items are no longer offered.
    for (int32_t i = 0; i < USER_STORE_ENTRIES; ++i) {
        if (m_entries[i].item) ClearGrey(m_entries[i]);
        m_entries[i] = std::move(list[i]);
    }
    AfterListChange();
    if (!IsDrawOn()) {
        Show();
        SetActive(true, false);
    }
    return true;
}

bool CUserStoreWindow::OnOpenResult(bool success, const char* text) {
    ShowFeatureOkBox(
        this, text && text[0] ? text : GetTableText(kUserStoreTexts, success ? kOpenedRow : kNotOpenedRow));
    // A refused store is wiped and hidden, which also clears the m_open that OpenStore had set.
    if (!success) Reset();
    return true;
}

void CUserStoreWindow::AskClose() {
    // The question holds the store: no second one is asked under it.
    if (!g_pWindowMgr) return;
    m_closeQuestion = 1;
    // Answered, the question goes.
    auto* box =
        m_closeBox.Keep(new CMessageBox(GetTableText(kUserStoreTexts, kCloseRow), true, true, true, 0));
    box->SetKindId(USER_STORE_CLOSE_BOX);
    // Both buttons report to this window's port with the same number; ProcessMessages tells them
    // apart by m_extra.
    box->SetOkNotify(true, GetPort(), USER_STORE_CLOSE_BOX);
    box->SetCancelNotify(true, GetPort(), USER_STORE_CLOSE_BOX);
    const CDisplaySettings& screen = GetDisplaySettings();
    // Centred across the screen: at a width of 1024, a box 300 wide starts at 362.
    box->SetPosition(screen.screenWidth / 2 - box->BackgroundWidth() / 2, screen.screenHeight / 2 - 100);
    HoldWhileAsking(this, RaiseMessageBox(this, box));
}

void CUserStoreWindow::ToggleCollapsed() {
    if (!m_collapsed) {
        m_collapsed = 1;
        if (CAniObject* picture = GetAniObject()) picture->SetDirection(0);
        Hide();
        // Drawing, updates and input are switched back on for the window itself while the buttons
        // stay hidden: the collapsed picture must still be drawn and take the double click that
        // restores it.
        SetDrawOn(true);
        SetUpdateOn(true);
        SetInputOn(true);
        for (const CWeakRef* b : {&m_hide, &m_ok, &m_close}) ShowControl(b->GetAs<CBaseWindow>(), false);
        return;
    }
    m_collapsed = 0;
    if (CAniObject* picture = GetAniObject()) picture->SetDirection(m_signboard ? 14 : 2);
    Show();
    ShowControl(m_close.GetAs<CBaseWindow>(), true);
    ShowControl(m_hide.GetAs<CBaseWindow>(), m_open != 0);
    ShowControl(m_ok.GetAs<CBaseWindow>(), m_open == 0);
    if (m_open)
        if (auto* ok = m_ok.GetAs<CBaseWindow>()) ok->SetDrawOn(true);
}

void CUserStoreWindow::OpenNameBox() {
    if (!g_pWindowMgr) return;
    for (const char* name : {"HEADWORDWIN", "CHATWIN"})
        if (CBaseWindow* field = g_pWindowMgr->FindWindowByName(name)) {
            field->Hide();
            field->SetDrawOn(true);
            field->SetActive(false, false);
        }
    if (g_pEditMgr) {
        g_pEditMgr->SetInputFocus(true);
        g_pEditMgr->EnableIme(true);
    }
    if (CEditBox* box = GetNameBox()) {
        box->Show();
        box->SetActive(true, false);
    }
}

// ---- Messages and input ----

bool CUserStoreWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // The popped message is owned here, so it is freed on each continue as well.
        const std::unique_ptr<CMsg> owned(msg);
        auto* parameter = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
        if (msg->m_eventId != MESSAGE_BOX_ANSWER || !parameter ||
            parameter->m_value != USER_STORE_CLOSE_BOX || !m_closeQuestion)
            continue;
        m_closeQuestion = 0;
        if (msg->m_extra == 0) continue;
        // m_open is read before Reset clears it: an open store is closed, one still being set up
        // is cancelled.
        if (m_open)
            GameSession().SendMyStoreClose();
        else
            GameSession().SendMyStoreCancel();
        Reset();
    }
    return true;
}

// Takes window coordinates and gives a visible row, to which TopRow must be added for the list
// index. A y of 100 hits row 1 (96 to 113); 90 falls between rows and gives -1.
int32_t CUserStoreWindow::HitTestRow(int32_t x, int32_t y) {
    if (x < kRowLeft || x > kUserStorePriceRight) return -1;
    for (int32_t row = 0; row < USER_STORE_ROWS; ++row) {
        const int32_t top = kUserStoreRowTop + kUserStoreRowPitch * row;
        if (y >= top && y <= top + kRowHeight) return row;
    }
    return -1;
}

// Without a control the click is tested against the window's own areas, otherwise against the
// child buttons. A button handled here returns false, and a control not listed here gets its own
// handler.
bool CUserStoreWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        const int32_t lx = x - m_x, ly = y - m_y;
        if (!m_open && !m_collapsed && button == 0) {
            // The option where the click lands: the one lit at the last
            // update may be another, the pointer having come in this frame.
            const int32_t option = PopupOptionAt(x, y);
            if (m_popupShown && option >= 0 && m_popupEntry >= 0) {
                RunPopupAction(option, m_popupEntry);
                return false;
            }
            // A left click beside the options closes the menu and then still acts on what lies at
            // that point.
            m_popupShown = 0;
            m_popupEntry = -1;
            const int32_t row = HitTestRow(lx, ly);
            if (row >= 0 && lx >= kPriceLeft) {
                BeginPriceEdit(row);
            } else if (lx >= kUserStoreNameLeft && lx <= kUserStoreNameRight && ly >= kUserStoreNameTop &&
                       ly <= kUserStoreNameBottom) {
                OpenNameBox();
            } else if (m_signboard && lx >= 378 && lx <= 468) {
                if (ly >= 44 && ly <= 56) m_signOption = 0;
                if (ly >= 60 && ly <= 72) m_signOption = 1;
                // A signboard can be picked only while option 1 is on. With m_signTop 1, a click
                // at y 140 is in the lower half and picks signboard 2.
                if (m_signOption == 1 && ly >= 90 && ly <= 167) {
                    const int32_t pick = m_signTop + (ly > 129 ? 1 : 0);
                    if (pick < USER_STORE_SIGNBOARDS) m_signSelected = pick;
                }
            }
        } else if (!m_open && !m_collapsed && button == 1) {
            m_popupShown = 0;
            OpenRemovePopup(HitTestRow(lx, ly), x, y);
        }
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    if (control == m_ok.GetAs<CBaseWindow>()) {
        OpenStore();
    } else if (control == m_close.GetAs<CBaseWindow>()) {
        AskClose();
    } else if (control == m_hide.GetAs<CBaseWindow>()) {
        if (m_open) ToggleCollapsed();
    } else if (control == m_lookUp.GetAs<CBaseWindow>() || control == m_lookDown.GetAs<CBaseWindow>()) {
        CycleLook(control == m_lookDown.GetAs<CBaseWindow>());
        ApplyLook();
    } else if (control == m_signUp.GetAs<CBaseWindow>()) {
        if (m_signboard && m_signOption == 1 && !m_open && m_signTop > 0) --m_signTop;
    } else if (control == m_signDown.GetAs<CBaseWindow>()) {
        // The top stops two short of the end, because two signboards are drawn.
        if (m_signboard && m_signOption == 1 && !m_open && m_signTop < USER_STORE_SIGNBOARDS - 2) ++m_signTop;
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

bool CUserStoreWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (m_collapsed && !control && HitTest(x, y)) {
        ToggleCollapsed();
        return false;
    }
    return CBaseWindow::OnDoubleClick(button, x, y, control);
}

bool CUserStoreWindow::Update() {
    // The base call may end with the window gone, so no member is read until self has been tested.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    PollPriceInput();
    // The items in sight: their pictures run.
    const int32_t top = TopRow(), n = CountEntries();
    for (int32_t k = 0; k < USER_STORE_ROWS && top + k < n; ++k)
        if (CItemIcon* item = m_entries[top + k].item.get()) item->Update();
    if (m_signboard) {
        const bool usable = m_signOption == 1 && !m_open;
        for (const CWeakRef* b : {&m_signUp, &m_signDown})
            if (auto* control = b->GetAs<CBaseWindow>()) {
                control->SetUpdateOn(usable);
                control->SetInputOn(usable);
            }
    }
    m_popupOption = PopupOptionAt(WindowMouseX(), WindowMouseY());
    return true;
}

// ---- Drawing ----

bool CUserStoreWindow::Draw() {
    if (!IsDrawOn()) return true;
    if (m_collapsed) {
        if (CAniObject* picture = GetAniObject()) picture->Draw();
        return true;
    }
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    const int32_t x = m_x, y = m_y;
    DrawFeatureImage(m_look.get(), x + 324, y + 142);
    if (m_signboard) {
        DrawFeatureImage(m_optionMarker.get(), x + 378, y + (m_signOption == 1 ? 60 : 44));
        for (int32_t k = 0; k < 2 && m_signTop + k < USER_STORE_SIGNBOARDS; ++k) {
            CAniObject* sign = m_signs[m_signTop + k].get();
            if (!sign) continue;
            // Greyed while no signboard is wanted, and once open for all but the chosen one.
            const bool grey = m_signOption == 0 || (m_open && m_signTop + k != m_signSelected);
            sign->SetFlag148(grey ? 1 : 0);
            DrawFeatureImage(sign, x + 380, y + 92 + 35 * k);
            if (m_signOption == 1 && m_signTop + k == m_signSelected)
                DrawFeatureImage(m_signFrame.get(), x + 380, y + 92 + 35 * k);
        }
    }
    const int32_t top = TopRow(), n = CountEntries();
    for (int32_t k = 0; k < USER_STORE_ROWS && top + k < n; ++k) {
        const CMyStoreEntry& e = m_entries[top + k];
        const int32_t line = y + kUserStoreTextY + kUserStoreRowPitch * k;
        char name[64], text[96];
        // The name is cut to 16 so that it leaves room for the count in text; snprintf would cut
        // anything longer.
        TruncateWithEllipsis(e.item->GetName() ? e.item->GetName() : "", 16, name, sizeof name);
        std::snprintf(text, sizeof text, "%sx%u", name, e.item->GetCount());
        CentredText(x + 58, line, text, ItemNameColour(*e.item));
        e.item->SetPosition(x + 18, line - 2);
        e.item->Draw();
        const std::string price = e.price ? FormatNumberWithCommas(e.price)
                                          : std::string(GetTableText(kUserStoreTexts, kNoPriceRow));
        CentredText(x + 170, line, price.c_str(), kWhite);
    }
    CentredText(x + 120, y + 169, TotalText().c_str(), kWhite);
    char tax[256];
    // The rate is held in hundredths of a percent: 250 prints as 2.50%.
    std::snprintf(tax, sizeof tax, "%s %2.2f%% %s", GetTableText(kUserStoreTexts, kTaxRow),
                  double(m_taxRate) * 0.01, GetTableText(kUserStoreTexts, kTaxEndRow));
    DrawFeatureText(x + 6, y + 189, tax, kWhite);
    // The name box is hidden in an open store, so the name that was sent is drawn in its place.
    if (m_open) DrawFeatureText(x + 33, y + 43, m_storeName.c_str(), kWhite);
    if (m_popupShown) {
        DrawFeatureImage(m_popupBody.get(), m_popupX, m_popupY);
        if (m_popupOption >= 0)
            DrawFeatureImage(m_popupHighlight.get(), m_popupX + 5, m_popupY + 30 + 18 * m_popupOption);
        DrawFeatureText(m_popupX + 13, m_popupY + 7, GetTableText(kUserStoreTexts, kPopupTitleRow), kBlack);
        DrawFeatureText(m_popupX + 11, m_popupY + 31, GetTableText(kUserStoreTexts, kRemoveRow), kWhite);
        DrawFeatureText(m_popupX + 11, m_popupY + 49, GetTableText(kUserStoreTexts, kRemoveAllRow), kWhite);
    }
    if (!m_heading.empty()) DrawFeatureText(x + 33, y + 29, m_heading.c_str(), kWhite);
    return true;
}
