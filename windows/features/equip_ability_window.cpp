/*
 * Runs a window at an NPC where the player adds ability slots to bag items and puts abilities into
 * them. Open stores the NPC id, shows the window and enters the first of three modes; SetMode
 * switches between items without slots, items with a free slot, and the abilities to choose from.
 * A click stores an index into the current list, and the low button leads through AskMakeSlot or
 * AskEquip to the confirm box. Update polls that box and sends the request; the item itself is not
 * changed here. A non-zero m_npcId marks the window as open, so it must be set before Show and
 * cleared on closing.
 */
#include "windows/features/equip_ability_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/util.h"
#include "data/item_object.h"
#include "data/row_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/rich_text.h"
#include "graphics/text_layout.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_info.h"
#include "ui/items/item_lists.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/tooltip_window.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kTab0[] = "CEquipEquipmentAbilityWin_TAB0_BUTTON";
constexpr char kTab1[] = "CEquipEquipmentAbilityWin_TAB1_BUTTON";
constexpr char kMakeSlot[] = "CEquipEquipmentAbilityWin_MAKESLOT_BUTTON";
constexpr char kEquipAbilityCancel[] = "CEquipEquipmentAbilityWin_CANCEL_BUTTON";
constexpr char kEquip[] = "CEquipEquipmentAbilityWin_EQUIP_BUTTON";
constexpr char kEquipAbilityScroll[] = "CEquipEquipmentAbilityWin_SCROLLBAR";
// The text table from which ShowNotice and Confirm take their lines; the row constants below are
// rows of this table.
constexpr int kEquipAbilityTexts = 14;
constexpr int kEquipAbilityNoMoneyRow = 733, kMakeSlotRow = 734, kEquipAbilityRefusedRow = 735,
              kEquipRow = 736;
constexpr int kEquipAbilityBagSlots = CSlotObjectMgr::SLOT_COUNT;
constexpr int kEquipAbilityNameBytes = 24;
// The character width is used to centre names and right-align the price. The list area from 34 to
// 184 is 150 pixels high, which is six rows of 25.
constexpr int32_t kEquipAbilityCharWidth = 6, kEquipAbilityRowPitch = 25;
// Where things lie on the body picture.
constexpr int32_t kEquipAbilityListLeft = 16, kEquipAbilityListRight = 205, kEquipAbilityListTop = 34,
                  kEquipAbilityListBottom = 184;
constexpr int32_t kLineTop = 195, kLineBottom = 220;
// The three slots share the width evenly: 224 - 14 = 210 = 3 * 70. HoverAt divides by the pitch,
// so left, right and pitch must change together.
constexpr int32_t kSlotsLeft = 14, kSlotsRight = 224, kSlotsTop = 227, kSlotsBottom = 259,
                  kEquipAbilitySlotPitch = 70;
constexpr int32_t kRowTextTop = 41, kListCentre = 128, kIconOffset = 95, kIconDrop = 6;
constexpr int32_t kLineCentre = 129, kLineTextSlots = 200, kLineTextItems = 203;
constexpr int32_t kSlotTextX = 16, kSlotTextY = 230, kSlotTextBytes = 11, kShortNameDrop = 7;
constexpr int32_t kEquipAbilityPriceRight = 158, kEquipAbilityPriceY = 254;
constexpr int32_t kTabX = -16, kTab0Y = 2, kTab1Y = 82, kLowButtonY = 270, kMakeSlotX = 21,
                  kEquipAbilityCancelX = 129;
constexpr int32_t kEquipAbilityWidth = 240, kEquipAbilityHeight = 300;
constexpr int32_t kEquipAbilityScrollLeft = 210, kEquipAbilityScrollTop = 40, kEquipAbilityScrollRight = 220,
                  kEquipAbilityScrollBottom = 178;
constexpr uint8_t kBodyMotion = 0, kSlotMotion = 6;
// Indexed by the mode, so a new mode needs an entry here and a wider range check in SetMode.
constexpr uint8_t kModeDirections[3] = {2, 0, 14};
constexpr uint8_t kSlotEmpty = 2, kSlotLit = 0, kSlotLocked = 14;

// Null without player data; callers treat that as having no bag.
CSlotObjectMgr* EquipAbilityPlayerBag() {
    CCharData* data = PlayerData();
    return data ? data->Container() : nullptr;
}

template <class T>
int EquipAbilityCompare(T a, T b) {
    // Uses nothing but operator<, and returns 0 for a tie so that a caller can go on to its next
    // sort key. For example, 3 against 5 gives -1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::string AbilityName(const CRowHandle& ability) {
    return ability.GetText1();
}

// The record of a filled slot's id, or null.
CRowHandle* FindAbility(uint32_t id) {
    // Id 0 means no ability: FilledAbility returns it for a slot number out of range, and
    // RebuildAbilities leaves out rows with key 0.
    return g_pRowTableMgr && id != 0 ? g_pRowTableMgr->FindEntry(int32_t(id)) : nullptr;
}

// Slot numbers other than 0, 1 and 2 give 0, which FindAbility turns into null.
uint32_t FilledAbility(const CItemObject& item, int32_t slot) {
    const CItemRecord& block = item.Record();
    return slot == 0 ? block.m_value0 : slot == 1 ? block.m_value1 : slot == 2 ? block.m_value2 : 0;
}

// Capped because the count comes from the item's record, while the drawing loop and the slot
// pictures go no further than EQUIP_ABILITY_SLOTS.
int32_t SlotCount(const CItemObject& item) {
    return std::min<int32_t>(item.Record().m_byte0, EQUIP_ABILITY_SLOTS);
}

// Filled slots are the first ones, without gaps: slot s holds an ability when s is below this
// count, and the slot with this number is the next to fill.
int32_t FilledCount(const CItemObject& item) {
    return std::min<int32_t>(item.Record().m_byte1, EQUIP_ABILITY_SLOTS);
}

CButton* Button(const CWeakRef& ref) {
    return ref.GetAs<CButton>();
}

}  // namespace

// Sort order of the item lists: items that have byte 41 come first, by that byte ascending, then
// by byte 6, then by item row. Two items that both lack byte 41 go straight to byte 6. It must
// stay a strict order (false for equal items), as std::stable_sort requires.
bool AbilityItemBefore(const CItemIcon& a, const CItemIcon& b) {
    const bool ea = a.HasByte41(), eb = b.HasByte41();
    if (ea != eb) return ea;
    int c = 0;
    if (ea && (c = EquipAbilityCompare(a.GetByte41(), b.GetByte41())) != 0) return c < 0;
    if ((c = EquipAbilityCompare(a.GetByte6(), b.GetByte6())) != 0) return c < 0;
    return a.GetItemRow() < b.GetItemRow();
}

// Orders by number 3, which also picks the name colour, so abilities of one colour stand together;
// then by number 4, then by name byte by byte.
bool AbilityBefore(const CRowHandle& a, const CRowHandle& b) {
    int c = EquipAbilityCompare(a.GetNumber3(), b.GetNumber3());
    if (c == 0) c = EquipAbilityCompare(a.GetNumber4(), b.GetNumber4());
    // The two temporary strings live until the end of this statement, so the pointers stay valid
    // during the comparison.
    if (c == 0) c = std::strcmp(AbilityName(a).c_str(), AbilityName(b).c_str());
    return c < 0;
}

CEquipEquipmentAbilityWin::CEquipEquipmentAbilityWin() {
    CEquipEquipmentAbilityWin::Create();
}

CEquipEquipmentAbilityWin::~CEquipEquipmentAbilityWin() {
    // The class name is written out because a virtual call in a destructor cannot reach a derived
    // class, and the base destructor could no longer reach this Release.
    CEquipEquipmentAbilityWin::Release();
}

bool CEquipEquipmentAbilityWin::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(EQUIP_ABILITY_WINDOW_CLASS);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, EQUIP_ABILITY_WINDOW_ID, image, image == 0);
    ShowWindowPicture(*this, kBodyMotion, kModeDirections[0]);
    SetKindId(0);
    m_draggable = 1;
    m_tab0.Assign(MakeChildButton(kTab0, this, image, 1));
    m_tab1.Assign(MakeChildButton(kTab1, this, image, 2));
    m_makeSlot.Assign(MakeChildButton(kMakeSlot, this, image, 3));
    m_cancel.Assign(MakeChildButton(kEquipAbilityCancel, this, image, 4));
    m_equip.Assign(MakeChildButton(kEquip, this, image, 5));
    CScrollBar* bar = MakeChildScrollBar(
        this, kEquipAbilityScroll,
        {"CEquipEquipmentAbilityWin_SCROLL_BUTTON_UP", "CEquipEquipmentAbilityWin_SCROLL_BUTTON_DN",
         "CEquipEquipmentAbilityWin_SCROLL_BUTTON_DRAG"});
    // There is nothing to scroll until SetListMaximum sets the range for a filled list.
    if (bar) bar->SetMaximum(0);
    m_scrollBar.Assign(bar);
    // The order fixes what m_slotImages holds: 0 empty, 1 lit, 2 locked. DrawSlots picks the
    // pictures by these indexes.
    const uint8_t slotDirections[EQUIP_ABILITY_SLOTS] = {kSlotEmpty, kSlotLit, kSlotLocked};
    for (int32_t s = 0; s < EQUIP_ABILITY_SLOTS; ++s)
        m_slotImages[s] = MakeFeatureImage(EQUIP_ABILITY_WINDOW_CLASS, kSlotMotion, slotDirections[s]);
    m_infoBox.Assign(MakeInfoBox(this));
    // One box serves both questions. Confirm fills in the text each time, and Update reads the
    // result and sets it back to -1.
    auto* confirm = new CMessageBox(nullptr, true, true, false, 1);
    confirm->SetKept(true);
    confirm->SetHideOnAnswer(true);
    confirm->Hide();
    AddChild(confirm);
    m_confirmBox.Assign(confirm);
    m_tip = std::make_unique<CToolTipWindow>();
    // Comes after the buttons and the scroll bar are made, because SetPosition also places them.
    CEquipEquipmentAbilityWin::SetPosition(0, 0);
    // The base version is enough here; this class's Hide would also deal with the NPC close
    // message.
    CBaseWindow::Hide();
    m_selectedItem = -1;
    m_npcId = 0;
    return true;
}

bool CEquipEquipmentAbilityWin::Release() {
    // Must come before the references are dropped: Hide still needs the two boxes, and it tells
    // the server that the NPC is closed.
    if (IsDrawOn()) CEquipEquipmentAbilityWin::Hide();
    m_tip.reset();
    m_infoBox.Assign(nullptr);
    m_confirmBox.Assign(nullptr);
    for (auto& image : m_slotImages) image.reset();
    for (CWeakRef* ref : {&m_tab0, &m_tab1, &m_makeSlot, &m_cancel, &m_equip, &m_scrollBar})
        ref->Assign(nullptr);
    m_items.clear();
    m_abilities.clear();
    return CBaseWindow::Release();
}

// ---- Accessors ----

std::vector<CItemIcon*> CEquipEquipmentAbilityWin::Items() const {
    // An item that no longer exists appears as null, so positions here still match the list
    // indexes used by m_selectedItem and m_hover.
    std::vector<CItemIcon*> out;
    for (const CWeakRef& ref : m_items) out.push_back(ref.GetAs<CItemIcon>());
    return out;
}

CBaseWindow* CEquipEquipmentAbilityWin::GetControl(const char* name) const {
    return FindChildControl(*this, name);
}

CMessageBox* CEquipEquipmentAbilityWin::GetInfoBox() const {
    return m_infoBox.GetAs<CMessageBox>();
}

CMessageBox* CEquipEquipmentAbilityWin::GetConfirmBox() const {
    return m_confirmBox.GetAs<CMessageBox>();
}

CScrollBar* CEquipEquipmentAbilityWin::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}

// Null when nothing is selected (-1), when the index lies beyond the list, or when the item has
// gone since the list was built. Callers must test the result even if m_selectedItem is not
// negative.
CItemIcon* CEquipEquipmentAbilityWin::SelectedItem() const {
    return m_selectedItem >= 0 && size_t(m_selectedItem) < m_items.size()
               ? m_items[size_t(m_selectedItem)].GetAs<CItemIcon>()
               : nullptr;
}

// The list holds plain pointers to the row table's entries, not weak references as m_items does,
// so the range check cannot notice an entry that has gone.
CRowHandle* CEquipEquipmentAbilityWin::SelectedAbility() const {
    return m_selectedAbility >= 0 && size_t(m_selectedAbility) < m_abilities.size()
               ? m_abilities[size_t(m_selectedAbility)]
               : nullptr;
}

int32_t CEquipEquipmentAbilityWin::ListLength() const {
    return int32_t(m_mode == EQUIP_ABILITY_MODE_CHOOSE ? m_abilities.size() : m_items.size());
}

int32_t CEquipEquipmentAbilityWin::TopRow() const {
    CScrollBar* bar = GetScrollBar();
    // The bar's position is a fraction; it is rounded to the nearest whole row, so 2.6 starts the
    // list at row 3. Negative positions become 0. Drawing and hit testing both use this value,
    // which keeps them in step.
    return bar ? std::max(int32_t(std::lround(bar->GetScrollPos())), 0) : 0;
}

void CEquipEquipmentAbilityWin::SetListMaximum(int32_t count) {
    // The maximum is the top row at which the last entry stands on the bottom row. A list shorter
    // than the window passes a negative number here.
    if (CScrollBar* bar = GetScrollBar()) bar->SetMaximum(count - EQUIP_ABILITY_ROWS);
}

// ---- Placing and showing ----

void CEquipEquipmentAbilityWin::PlaceControls() {
    const int32_t x = m_x, y = m_y;
    if (auto* b = Button(m_tab0)) b->SetPosition(x + kTabX, y + kTab0Y);
    if (auto* b = Button(m_tab1)) b->SetPosition(x + kTabX, y + kTab1Y);
    if (auto* b = Button(m_makeSlot)) b->SetPosition(x + kMakeSlotX, y + kLowButtonY);
    // Shares its place with the make-slot button; SetMode draws one of the two at a time.
    if (auto* b = Button(m_equip)) b->SetPosition(x + kMakeSlotX, y + kLowButtonY);
    if (auto* b = Button(m_cancel)) b->SetPosition(x + kEquipAbilityCancelX, y + kLowButtonY);
    if (CScrollBar* bar = GetScrollBar())
        bar->SetBarRect(x + kEquipAbilityScrollLeft, y + kEquipAbilityScrollTop, x + kEquipAbilityScrollRight,
                        y + kEquipAbilityScrollBottom);
}

bool CEquipEquipmentAbilityWin::UpdateRect() {
    if (GetAniObject()) return CBaseWindow::UpdateRect();
    // The edges are inclusive, hence the - 1: at x = 100 the right edge is 339 for a width of 240.
    m_rect = WindowRect{m_x, m_y, m_x + kEquipAbilityWidth - 1, m_y + kEquipAbilityHeight - 1};
    return true;
}

bool CEquipEquipmentAbilityWin::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    PlaceControls();
    return true;
}

// Does nothing while the window is already open for an NPC. The order matters: Show returns early
// while m_npcId is 0, and RefreshItems, reached through SetMode, fills no list while the window is
// not drawn.
void CEquipEquipmentAbilityWin::Open(uint32_t npcId) {
    if (m_npcId != 0) return;
    m_npcId = npcId;
    m_selectedItem = -1;
    m_selectedAbility = -1;
    const CDisplaySettings& screen = GetDisplaySettings();
    // Centres the window: a screen 1024 wide and a picture 240 wide give x = 512 - 120 = 392.
    SetPosition(screen.screenWidth / 2 - ImageWidth() / 2, screen.screenHeight / 2 - ImageHeight() / 2);
    Show();
    RebuildAbilities();
    SetMode(EQUIP_ABILITY_MODE_SLOTS);
    GameSession().SendEquipAbilityOpen(npcId);
}

bool CEquipEquipmentAbilityWin::Show() {
    if (m_npcId == 0) return true;
    SetAllFlags(true);
    // The starting point for the pulse of the chosen ability in DrawSlots.
    m_shownTime = plat::timeGetTime();
    return true;
}

bool CEquipEquipmentAbilityWin::Hide() {
    CBaseWindow::Hide();
    if (CMessageBox* box = GetInfoBox()) box->Hide();
    if (CMessageBox* box = GetConfirmBox()) box->Hide();
    // Clearing the id makes the close message go out once per opening, however often Hide is
    // called, and lets Open work again.
    if (m_npcId != 0) {
        GameSession().SendNpcClose(m_npcId);
        m_npcId = 0;
    }
    return true;
}

bool CEquipEquipmentAbilityWin::HitTest(int32_t x, int32_t y) {
    // While the cursor holds this window or one of its children, any point counts as a hit, so a
    // drag that leaves the window's area still belongs to it.
    CBaseWindow* held = GetPinnedWindow(WindowCursor());
    if (held && (held == this || held->IsChildOf(this))) return true;
    return CBaseWindow::HitTest(x, y);
}

// ---- Modes and lists ----

void CEquipEquipmentAbilityWin::RebuildAbilities() {
    m_abilities.clear();
    if (!g_pRowTableMgr) return;
    // The table may have come from the server since the last look.
    g_pRowTableMgr->LoadRows();
    for (int32_t i = 0; i < g_pRowTableMgr->GetCount(); ++i)
        if (CRowHandle* ability = g_pRowTableMgr->GetEntry(i); ability && ability->GetKey() != 0)
            m_abilities.push_back(ability);
    // The lambda dereferences without a test because the loop above keeps no null entries.
    // Abilities that compare equal stay in table order.
    std::stable_sort(m_abilities.begin(), m_abilities.end(),
                     [](const CRowHandle* a, const CRowHandle* b) { return AbilityBefore(*a, *b); });
}

// Ignores a mode out of range. Entering the choose mode leaves m_items and the selected item as
// they are, since the choice is made for that item; the two other modes rebuild the item list
// through RefreshItems and so drop the selection. m_mode is set first because RefreshItems reads
// it.
void CEquipEquipmentAbilityWin::SetMode(int32_t mode) {
    if (mode < EQUIP_ABILITY_MODE_SLOTS || mode > EQUIP_ABILITY_MODE_CHOOSE) return;
    m_mode = mode;
    if (CAniObject* picture = GetAniObject()) picture->SetDirection(kModeDirections[mode]);
    CButton *tab0 = Button(m_tab0), *tab1 = Button(m_tab1), *makeSlot = Button(m_makeSlot),
            *equip = Button(m_equip);
    if (mode == EQUIP_ABILITY_MODE_CHOOSE) {
        ShowControl(tab0, false);
        ShowControl(tab1, false);
        ShowControl(makeSlot, false);
        ShowControl(equip, true);
        SetListMaximum(int32_t(m_abilities.size()));
    } else {
        // The chosen tab comes to the front; the other stays drawn and clickable.
        CButton* front = mode == EQUIP_ABILITY_MODE_SLOTS ? tab0 : tab1;
        CButton* back = mode == EQUIP_ABILITY_MODE_SLOTS ? tab1 : tab0;
        if (front) {
            RemoveChild(front);
            AddChild(front);
            front->Show();
        }
        if (back) {
            back->Hide();
            back->SetDrawOn(true);
            back->SetInputOn(true);
        }
        ShowControl(makeSlot, false);
        ShowControl(equip, false);
        // The button is drawn but does not take input yet; Update turns input on once a row is
        // selected.
        if (CButton* drawn = mode == EQUIP_ABILITY_MODE_SLOTS ? makeSlot : equip) drawn->SetDrawOn(true);
        RefreshItems();
    }
    if (m_tip) m_tip->SetText("", kWhite);
}

void CEquipEquipmentAbilityWin::RefreshItems() {
    // The list and the selection are cleared before the early return, so a missing bag or a hidden
    // window leaves an empty list rather than old items.
    m_items.clear();
    m_selectedItem = -1;
    CSlotObjectMgr* bag = EquipAbilityPlayerBag();
    if (!bag || !IsDrawOn()) return;
    if (m_mode == EQUIP_ABILITY_MODE_CHOOSE) {
        // A change of the items ends the choice.
        m_selectedAbility = -1;
        // SetMode calls this method again with the items mode already set. That second call fills
        // the list, so this one just returns.
        SetMode(EQUIP_ABILITY_MODE_ITEMS);
        return;
    }
    std::vector<CItemIcon*> listed;
    for (int slot = 0; slot < kEquipAbilityBagSlots; ++slot) {
        auto* item = dynamic_cast<CItemIcon*>(bag->GetSlot(slot));
        // An empty bag slot or an object that is not a CItemIcon gives null in the cast. Column
        // 1157 is the factor in the slot price, so items with 0 there are left out.
        if (!item || item->GetItemColumn1157() == 0) continue;
        const bool hasSlots = (item->GetFlags() & 1) != 0;
        // The first tab takes items without slots, the second takes items with room left: 2 of 3
        // filled is listed, 3 of 3 is not.
        if (m_mode == EQUIP_ABILITY_MODE_SLOTS ? !hasSlots
                                               : hasSlots && FilledCount(*item) < SlotCount(*item))
            listed.push_back(item);
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const CItemIcon* a, const CItemIcon* b) { return AbilityItemBefore(*a, *b); });
    for (CItemIcon* item : listed) m_items.emplace_back(item);
    SetListMaximum(int32_t(m_items.size()));
    // The open question was about a selection that has just been cleared, so it is withdrawn.
    if (CMessageBox* box = GetConfirmBox(); box && box->IsDrawOn()) box->Hide();
}

// ---- Asking ----

void CEquipEquipmentAbilityWin::ShowNotice(int row) {
    // Uses the same box as ShowInfo, so a notice replaces an item or ability description and the
    // other way round.
    CMessageBox* box = GetInfoBox();
    if (!box) return;
    box->ClearText();
    box->AddText(GetTableText(kEquipAbilityTexts, row), kWhite);
    box->SetTextRows(1);
    box->CentreOnScreen();
    box->Show();
    box->SetActive(true, false);
}

// Asks and returns at once; the answer is picked up by Update in a later pass.
void CEquipEquipmentAbilityWin::Confirm(int row) {
    CMessageBox* box = GetConfirmBox();
    if (!box) return;
    box->ClearText();
    box->AddText(GetTableText(kEquipAbilityTexts, row), kWhite);
    box->SetTextRows(1);
    box->CentreOnScreen();
    box->Show();
    box->SetActive(true, false);
    HoldWhileAsking(this, box);
}

void CEquipEquipmentAbilityWin::AskMakeSlot() {
    CCharData* data = PlayerData();
    // Without player data the money counts as 0. Having exactly the price is enough. m_slotPrice
    // was set when the item was clicked.
    const uint32_t money = data ? data->m_values[VALUE_MONEY] : 0;
    if (money < m_slotPrice)
        ShowNotice(kEquipAbilityNoMoneyRow);
    else
        Confirm(kMakeSlotRow);
}

// The equip button has two uses. In the items mode it opens the ability list for the selected
// item; in the choose mode it checks the costs, materials and abilities already in the item, then
// asks. The first failed check ends the others and gives one common notice.
void CEquipEquipmentAbilityWin::AskEquip() {
    if (m_mode == EQUIP_ABILITY_MODE_ITEMS && SelectedItem()) {
        m_selectedAbility = -1;
        SetMode(EQUIP_ABILITY_MODE_CHOOSE);
        return;
    }
    CRowHandle* ability = SelectedAbility();
    CItemIcon* item = SelectedItem();
    if (m_mode != EQUIP_ABILITY_MODE_CHOOSE || !ability || !item) return;
    CCharData* data = PlayerData();
    // A cost that is no u32 amount (negative, or beyond 2^32 - 1) is covered by no money.
    const int64_t cost = ability->GetNumber11(), second = ability->GetNumber12();
    const auto amount = [](int64_t v) { return v >= 0 && v <= int64_t(UINT32_MAX); };
    // data is tested first because the later parts read through it. The comparison is done in 64
    // bits, so a large unsigned balance does not turn negative.
    bool ok = data && amount(cost) && amount(second) && int64_t(data->m_values[VALUE_MONEY]) >= cost &&
              int64_t(data->m_values[VALUE_SECOND_BALANCE]) >= second;
    std::vector<CItemObject*> materials;
    std::vector<int32_t> counts;
    ability->GetMaterials(materials, counts);
    CSlotObjectMgr* bag = EquipAbilityPlayerBag();
    // materials and counts run in parallel. Stacks are added up over the whole bag: a need of 5 is
    // met by stacks of 2 and 3. Without a bag the sum stays 0.
    for (size_t n = 0; ok && n < materials.size(); ++n) {
        int64_t have = 0;
        for (int slot = 0; bag && slot < kEquipAbilityBagSlots; ++slot)
            if (CItemObject* held = bag->GetSlot(slot);
                held && held->GetItemId() == materials[n]->GetItemId())
                have += held->GetCount();
        ok = have >= counts[n];
    }
    // One ability of a kind an item; a filled slot nobody knows refuses too.
    for (int32_t s = 0; ok && s < FilledCount(*item); ++s) {
        CRowHandle* filled = FindAbility(FilledAbility(*item, s));
        ok = filled && filled->GetNumber3() != ability->GetNumber3();
    }
    if (ok)
        Confirm(kEquipRow);
    else
        ShowNotice(kEquipAbilityRefusedRow);
}

// ---- Input ----

int32_t CEquipEquipmentAbilityWin::HoverAt(int32_t x, int32_t y) const {
    // Works in coordinates relative to the window. Results from 0 up are list rows, so the codes
    // for the item line and the slots must stay negative for callers to tell them apart.
    const int32_t dx = x - m_x, dy = y - m_y;
    if (dx >= kEquipAbilityListLeft && dx < kEquipAbilityListRight && dy >= kEquipAbilityListTop &&
        dy < kEquipAbilityListBottom) {
        // With the top row at 3, dy = 90 gives (90 - 34) / 25 = 2, plus 3 is row 5.
        const int32_t row = (dy - kEquipAbilityListTop) / kEquipAbilityRowPitch + TopRow();
        if (row < ListLength()) return row;
    }
    if (dx >= kEquipAbilityListLeft && dx < kEquipAbilityListRight && dy >= kLineTop && dy < kLineBottom &&
        SelectedItem())
        return EQUIP_ABILITY_HOVER_ITEM;
    if (dx >= kSlotsLeft && dx < kSlotsRight && dy >= kSlotsTop && dy < kSlotsBottom) {
        const int32_t slot = (dx - kSlotsLeft) / kEquipAbilitySlotPitch;
        CItemIcon* item = SelectedItem();
        const int32_t filled = item ? FilledCount(*item) : 0;
        // In the choose mode the next free slot counts too, because DrawSlots shows the chosen
        // ability there. In the other modes just the filled slots react.
        const bool counts = m_mode == EQUIP_ABILITY_MODE_CHOOSE ? item && slot <= filled : slot < filled;
        if (counts) return EQUIP_ABILITY_HOVER_SLOT0 + slot;
    }
    return EQUIP_ABILITY_HOVER_NONE;
}

// Turns a hover code into an item or an ability and describes it in the info box. It leaves the
// box alone when the code leads to neither, such as a row whose item has gone.
void CEquipEquipmentAbilityWin::ShowInfo(int32_t hover, int32_t mouseY) {
    CMessageBox* box = GetInfoBox();
    if (!box) return;
    CItemIcon* item = nullptr;
    CRowHandle* ability = nullptr;
    if (hover >= 0 && m_mode != EQUIP_ABILITY_MODE_CHOOSE) {
        item = size_t(hover) < m_items.size() ? m_items[size_t(hover)].GetAs<CItemIcon>() : nullptr;
    } else if (hover >= 0) {
        ability = size_t(hover) < m_abilities.size() ? m_abilities[size_t(hover)] : nullptr;
    } else if (hover == EQUIP_ABILITY_HOVER_ITEM) {
        item = SelectedItem();
    } else if (hover <= EQUIP_ABILITY_HOVER_SLOT0 + EQUIP_ABILITY_SLOTS - 1 &&
               hover >= EQUIP_ABILITY_HOVER_SLOT0) {
        const int32_t slot = hover - EQUIP_ABILITY_HOVER_SLOT0;
        CItemIcon* selected = SelectedItem();
        const int32_t filled = selected ? FilledCount(*selected) : 0;
        if (slot < filled)
            ability = FindAbility(FilledAbility(*selected, slot));
        else if (slot == filled)
            ability = SelectedAbility();
    }
    if (item)
        FillInfoBox(box, *item);
    else if (ability)
        box->SetTextRows(BuildText(*ability, &box->EditText()));
    else
        return;
    box->Hide();
    PlaceInfoBox(box, this, mouseY);
    box->SetActive(true, false);
}

bool CEquipEquipmentAbilityWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) {
        // A control that takes no input, or is not hit by the click, handles the event itself and
        // sets off no action here.
        if (!control->IsInputOn() || !IsClickOn(control, x, y))
            return control->OnControlEvent(button, x, y, nullptr);
        if (control == Button(m_tab0)) {
            SetMode(EQUIP_ABILITY_MODE_SLOTS);
            m_selectedItem = -1;
        } else if (control == Button(m_tab1)) {
            SetMode(EQUIP_ABILITY_MODE_ITEMS);
            m_selectedItem = -1;
            m_selectedAbility = -1;
        } else if (control == Button(m_cancel)) {
            // In the choose mode cancel goes one step back to the item list; otherwise it closes
            // the window. Escape in OnKeyDown does the same.
            if (m_mode == EQUIP_ABILITY_MODE_CHOOSE) {
                SetMode(EQUIP_ABILITY_MODE_ITEMS);
                m_selectedAbility = -1;
            } else {
                Hide();
            }
        } else if (control == Button(m_makeSlot)) {
            AskMakeSlot();
        } else if (control == Button(m_equip)) {
            AskEquip();
        } else {
            return control->OnControlEvent(button, x, y, nullptr);
        }
        return false;
    }
    // A click beside the window (and its rows and slots) is left to the
    // windows below it.
    UpdateRect();
    if (HoverAt(x, y) == EQUIP_ABILITY_HOVER_NONE && !HitTest(x, y)) return true;
    if (IsActive()) {
        // Worked out again from the click point, since the value kept by Update belongs to an
        // earlier mouse position.
        m_hover = HoverAt(x, y);
        if (button == 0) {
            if (CMessageBox* box = GetInfoBox()) box->Hide();
            // A left click outside the rows keeps the present selection.
            if (m_hover >= 0) {
                if (m_mode == EQUIP_ABILITY_MODE_SLOTS) {
                    m_selectedItem = m_hover;
                    CItemIcon* item = SelectedItem();
                    // The price is fixed at the moment of selection; AskMakeSlot compares it with
                    // the money and Draw shows it.
                    m_slotPrice = item ? uint32_t(item->GetItemColumn1157()) * EQUIP_ABILITY_SLOT_PRICE : 0;
                } else if (m_mode == EQUIP_ABILITY_MODE_ITEMS) {
                    m_selectedItem = m_hover;
                } else {
                    m_selectedAbility = m_hover;
                }
            }
            CBaseWindow::OnControlEvent(button, x, y, nullptr);
            return false;
        }
        if (button == 1) ShowInfo(m_hover, y);
    }
    return CBaseWindow::OnControlEvent(button, x, y, nullptr);
}

bool CEquipEquipmentAbilityWin::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (key != plat::VK_ESCAPE) return CBaseWindow::OnKeyDown(key, control);
    if (m_mode == EQUIP_ABILITY_MODE_CHOOSE) {
        SetMode(EQUIP_ABILITY_MODE_ITEMS);
        m_selectedAbility = -1;
    } else {
        Hide();
    }
    return false;
}

bool CEquipEquipmentAbilityWin::Update() {
    // The base Update may end this window's life. The weak reference shows that before any member
    // is touched.
    CWeakRef self(this);
    if (!CBaseWindow::Update() || !self || m_npcId == 0) return true;
    // Leaves the drawn state alone, so a button without a selection stays visible but does not
    // react.
    auto enable = [](CButton* b, bool on) {
        if (!b) return;
        b->SetUpdateOn(on);
        b->SetInputOn(on);
    };
    if (m_mode == EQUIP_ABILITY_MODE_SLOTS) enable(Button(m_makeSlot), m_selectedItem >= 0);
    if (m_mode == EQUIP_ABILITY_MODE_ITEMS) enable(Button(m_equip), m_selectedItem >= 0);
    if (m_mode == EQUIP_ABILITY_MODE_CHOOSE) enable(Button(m_equip), m_selectedAbility >= 0);
    m_hover = HoverAt(WindowMouseX(), WindowMouseY());
    CMessageBox* box = GetConfirmBox();
    // Result 1 is consent. The selection is looked up again here, because the item may have gone
    // while the question was open; then nothing is sent.
    if (box && box->GetResult() == 1) {
        CItemIcon* item = SelectedItem();
        if (m_mode == EQUIP_ABILITY_MODE_SLOTS && item) {
            GameSession().SendEquipAbilityMakeSlot(m_npcId, uint8_t(item->GetSlotIndex()));
            m_selectedItem = -1;
        } else if (m_mode == EQUIP_ABILITY_MODE_CHOOSE && item && SelectedAbility()) {
            // The item's slot index and the ability's key are read before the selections are
            // cleared below.
            GameSession().SendEquipAbilityEquip(m_npcId, uint8_t(item->GetSlotIndex()),
                                                SelectedAbility()->GetKey());
            m_selectedItem = -1;
            m_selectedAbility = -1;
            SetMode(EQUIP_ABILITY_MODE_ITEMS);
        }
    }
    // Resetting the answer keeps one click from sending the request again on the next update.
    if (box && box->GetResult() != -1) box->SetResult(-1);
    return true;
}

// ---- Drawing ----

void CEquipEquipmentAbilityWin::DrawRowName(const char* full, uint32_t colour, int32_t centre, int32_t y,
                                            bool hovered) {
    char name[64];
    // Names of up to 24 bytes are shown whole; longer ones are shortened and give their full text
    // to the tooltip while the mouse is on them.
    const bool cut = std::strlen(full) > size_t(kEquipAbilityNameBytes);
    if (cut)
        TruncateWithEllipsis(full, kEquipAbilityNameBytes, name);
    else
        std::snprintf(name, sizeof name, "%s", full);
    // Half a character width for each byte moves the start left of the centre: 10 bytes start 3 *
    // 10 = 30 pixels to the left.
    DrawFeatureText(centre - kEquipAbilityCharWidth / 2 * int32_t(std::strlen(name)), y, name, colour);
    if (cut && hovered && m_tip) {
        m_tip->SetText(full, colour);
        m_tip->SetPosition(centre, y - 6);
    }
}

void CEquipEquipmentAbilityWin::DrawList() {
    const int32_t top = TopRow(), centre = m_x + kListCentre;
    for (int32_t k = 0; k < EQUIP_ABILITY_ROWS && top + k < ListLength(); ++k) {
        const int32_t index = top + k, y = m_y + kRowTextTop + kEquipAbilityRowPitch * k;
        if (m_mode == EQUIP_ABILITY_MODE_CHOOSE) {
            const CRowHandle* ability = m_abilities[size_t(index)];
            DrawRowName(AbilityName(*ability).c_str(), KindTextColour(ability->GetNumber3()), centre, y,
                        m_hover == index);
            continue;
        }
        CItemIcon* item = m_items[size_t(index)].GetAs<CItemIcon>();
        if (!item) continue;
        // This is the bag's own icon object, not a copy, so its position has to be set right
        // before drawing. DrawSelectedLine moves and draws the same object a second time.
        item->SetPosition(centre - kIconOffset, y + kIconDrop);
        item->Draw();
        DrawRowName(item->GetName() ? item->GetName() : "", ItemNameColour(*item), centre, y,
                    m_hover == index);
    }
}

void CEquipEquipmentAbilityWin::DrawSelectedLine() {
    CItemIcon* item = SelectedItem();
    if (!item) return;
    const int32_t centre = m_x + kLineCentre;
    const int32_t y = m_y + (m_mode == EQUIP_ABILITY_MODE_SLOTS ? kLineTextSlots : kLineTextItems);
    item->SetPosition(centre - kIconOffset, y + kIconDrop);
    item->Draw();
    DrawRowName(item->GetName() ? item->GetName() : "", ItemNameColour(*item), centre, y,
                m_hover == EQUIP_ABILITY_HOVER_ITEM);
}

// Draws the slots of the selected item and the abilities in them. With 2 slots, 1 filled and
// nothing chosen, slot 0 is lit with its ability, slot 1 is lit without a name and slot 2 is
// locked. Once an ability is chosen, slot 1 takes the empty picture and shows that ability's name,
// pulsing.
void CEquipEquipmentAbilityWin::DrawSlots() {
    CItemIcon* item = SelectedItem();
    const int32_t slots = item ? SlotCount(*item) : 0, filled = item ? FilledCount(*item) : 0;
    CRowHandle* chosen = SelectedAbility();
    for (int32_t s = 0; s < EQUIP_ABILITY_SLOTS; ++s) {
        const int32_t x = m_x + kSlotsLeft + kEquipAbilitySlotPitch * s, y = m_y + kSlotsTop;
        const bool next = s == filled;
        const uint8_t direction = s >= slots                        ? kSlotLocked
                                  : s < filled || (next && !chosen) ? kSlotLit
                                                                    : kSlotEmpty;
        CAniObject* image = direction == kSlotLocked ? m_slotImages[2].get()
                            : direction == kSlotLit  ? m_slotImages[1].get()
                                                     : m_slotImages[0].get();
        DrawFeatureImage(image, x, y);
        if (s >= slots) continue;
        // s < filled implies that there is an item, as filled is 0 without one.
        const CRowHandle* shown = s < filled ? FindAbility(FilledAbility(*item, s)) : next ? chosen : nullptr;
        if (!shown) continue;
        uint32_t colour = KindTextColour(shown->GetNumber3());
        if (s >= filled) {
            // The chosen ability pulses, about once a second.
            const double phase = std::sin(0.00628 * double(plat::timeGetTime() - m_shownTime));
            // The sine from -1 to 1 becomes a factor from 0.8 to 1.0, so a channel of 200 moves
            // between about 160 and 200.
            const double f = 0.8 + 0.2 * (phase + 1.0) / 2.0;
            uint32_t pulsed = 0;
            // Each colour byte is scaled by itself and shifted back, so no channel spills into its
            // neighbour.
            for (int c = 0; c < 3; ++c) pulsed |= uint32_t(double((colour >> (8 * c)) & 0xFF) * f) << (8 * c);
            colour = pulsed;
        }
        const std::string name = AbilityName(*shown);
        char text[128];
        // The colour is written as three digits per channel, lowest byte first: 0x0000FF becomes
        // 255000000.
        std::snprintf(text, sizeof text, "\\aC\\c%03u%03u%03u%s", colour & 0xFF, (colour >> 8) & 0xFF,
                      (colour >> 16) & 0xFF, name.c_str());
        // A name of up to 11 bytes fits the text width of kSlotTextBytes, so it is set 7 pixels
        // lower to sit in the middle of the slot.
        const int32_t drop = name.size() < 12 ? kShortNameDrop : 0;
        if (g_pTextRenderer && g_pDirectDraw)
            g_pTextRenderer->DrawFormattedText(
                g_pDirectDraw->GetRenderSurface(), m_x + kSlotTextX + kEquipAbilitySlotPitch * s,
                m_y + kSlotTextY + drop, kSlotTextBytes, 2, text, 0, 14, TEXT_STYLE_SHADOW);
    }
}

bool CEquipEquipmentAbilityWin::Draw() {
    if (!IsDrawOn()) return true;
    CMessageBox *info = GetInfoBox(), *confirm = GetConfirmBox();
    const bool infoShown = info && info->IsDrawOn(), confirmShown = confirm && confirm->IsDrawOn();
    // The boxes go on top, after everything else.
    if (info) info->SetDrawOn(false);
    if (confirm) confirm->SetDrawOn(false);
    // Guards against the window being destroyed during the base Draw; the box pointers are not
    // used after that either.
    CWeakRef self(this);
    const bool drawn = CBaseWindow::Draw();
    if (!self) return true;
    // The flags are put back before the test of drawn, otherwise an early return would leave open
    // boxes hidden.
    if (info) info->SetDrawOn(infoShown);
    if (confirm) confirm->SetDrawOn(confirmShown);
    if (!drawn) return true;
    // Emptied on every draw; DrawRowName fills it again if a shortened name is under the mouse.
    if (m_tip) m_tip->SetText("", kWhite);
    DrawList();
    DrawSelectedLine();
    if (m_mode == EQUIP_ABILITY_MODE_SLOTS) {
        if (SelectedItem()) {
            const std::string price = FormatNumberWithCommas(m_slotPrice);
            // Right-aligned: 1,000 has five characters and starts at 158 - 30 = 128.
            DrawFeatureText(m_x + kEquipAbilityPriceRight - kEquipAbilityCharWidth * int32_t(price.size()),
                            m_y + kEquipAbilityPriceY, price.c_str(), kWhite);
        }
    } else {
        DrawSlots();
    }
    // Later drawing covers earlier, so the tooltip lies above the lists, the info box above the
    // tooltip and the question on top.
    if (m_tip && m_tip->IsDrawOn()) m_tip->Draw();
    if (infoShown) info->Draw();
    if (confirmShown) confirm->Draw();
    return true;
}
