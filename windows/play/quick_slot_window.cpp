/*
 * Keeps slots on two pages, each holding an item's id or a skill icon, draws the current page and
 * uses a slot on a function key or a double click. Records from the server arrive in
 * ProcessMessages and fill slots through ApplyRecord; icons dropped by the user fill them through
 * DropIcon and DropSkillIcon, which also tell the server. Both ways of using a slot end in
 * UseSlot, which may keep an item press that came too early for UseHeldSlot to repeat from Update.
 * Items are stored by id and looked up anew each time, while skill icons belong to their slot. A
 * place is a position on the visible page; a slot index also counts the pages before it.
 */
#include "windows/play/quick_slot_window.h"

#include <cstdio>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "data/skill_table_mgr.h"
#include "data/slot_object_mgr.h"
#include "graphics/direct3d.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "net/handlers/char_records.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/items/item_icon.h"
#include "ui/items/item_world.h"
#include "ui/ui_services.h"
#include "ui/window_layout.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"
#include "windows/play/item_window_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint16_t kSkillIconType = 7;
constexpr uint16_t kPageOneSound = 8, kPageZeroSound = 9;
constexpr uint32_t kUseDelayMs = 1000;
// How long a slot pressed while the player could not act waits to be used.
constexpr uint32_t kHeldUseMs = 2000;
constexpr int8_t kImmediateSkillType = 6;
// Offsets from the window's top left corner, both ends included. A height of 69 still belongs to
// the upper row, 70 to the lower.
constexpr int32_t kSlotsLeft = 10, kSlotsRight = 125, kSlotsTop = 28, kSlotsBottom = 94, kLowerRow = 69;
constexpr int32_t kPlaceX = 23, kPlaceStep = 30, kUpperY = 41, kLowerY = 82;
constexpr int32_t kPageTabsTop = 0, kPageTabsBottom = 12;
// Left and right end of each page's tab, both included; an offset of 90 lies between the tabs and
// hits neither.
constexpr int32_t kPageTabs[2][2] = {{50, 89}, {91, 130}};
constexpr uint32_t kBacking = 0x80000000;  // black at half transparency

CBaseWindow* MainWindow() {
    return g_pWindowMgr ? g_pWindowMgr->FindWindowByName("Z5MAINWIN") : nullptr;
}

void PlayPageSound(uint16_t effect) {
    if (IUiSound* sound = GetUiSound()) sound->PlaySoundEffect(effect, -1, -1, 1);
}

}  // namespace

// Turns a point into a place, four to a row, or -1 outside the slot area. At offset (70, 80) the
// column is 61 / 30, cut to 2, and the lower row adds 4, giving place 6. The right edge, 125,
// gives 116 / 30, cut to 3, so the column cannot run over.
int32_t QuickSlotPlaceAt(int32_t x, int32_t y, int32_t mx, int32_t my) {
    if (mx < x + kSlotsLeft || mx > x + kSlotsRight || my < y + kSlotsTop || my > y + kSlotsBottom) return -1;
    // The factor is a float; the product is taken wider (39 pixels in is place 1).
    return int32_t(double(mx - x - 9) * double(0.033333335f)) + (my > y + kLowerRow ? 4 : 0);
}

CQuickSlotWindow::CQuickSlotWindow() {
    CQuickSlotWindow::Create();
}

CQuickSlotWindow::~CQuickSlotWindow() {
    CQuickSlotWindow::Release();
}

bool CQuickSlotWindow::Create() {
    CBaseWindow::Create();
    // Always on screen: Escape passes over it to the system window.
    m_keepOpen = 1;
    CreatePanelWindow(this, QUICK_SLOT_WINDOW_NAME, QUICK_SLOT_PICTURE_NAME);
    m_keepOnScreen = 1;
    for (Slot& slot : m_slots) slot = Slot{};
    m_hovered = -1;
    m_heldSlot = -1;
    // Must follow CreatePanelWindow, as the height comes from the picture. LoadSettings then moves
    // the window to its saved position, with this same corner as the default.
    SetPosition(0, GetDisplaySettings().screenHeight - ImageHeight());
    LoadSettings();
    SetPage(0);
    return true;
}

bool CQuickSlotWindow::Release() {
    // Frees the skill icons the slots own. Items are not affected, since a slot holds just their
    // id.
    for (Slot& slot : m_slots) slot = Slot{};
    return CBaseWindow::Release();
}

void CQuickSlotWindow::SetOwnerId(uint32_t charId) {
    SetKindId(charId);
}

// Without a picture the base has no size to go by, so the fixed one keeps hit tests and the
// backing working.
bool CQuickSlotWindow::UpdateRect() {
    if (m_pAniObject) return CBaseWindow::UpdateRect();
    m_rect = WindowRect{m_x, m_y, m_x + QUICK_SLOT_WIDTH, m_y + QUICK_SLOT_HEIGHT};
    return true;
}

void CQuickSlotWindow::SetPage(int32_t page) {
    m_page = page;
    if (CAniObject* picture = GetAniObject()) {
        // The picture has one motion per page, so the page number doubles as the motion number.
        picture->SetMotion(uint8_t(page));
        picture->SetDirection(2);
    }
}

// Switches page with a sound that depends on the page arrived at. A click on a page tab goes
// through SetPage directly and is silent.
void CQuickSlotWindow::TogglePage() {
    SetPage(m_page == 0 ? 1 : 0);
    PlayPageSound(m_page == 1 ? kPageOneSound : kPageZeroSound);
}

// Array index of the slot under a point on the current page, -1 when there is none. Place 2 on
// page 1 is QUICK_SLOTS_A_PAGE + 2.
int32_t CQuickSlotWindow::SlotAt(int32_t mx, int32_t my) const {
    const int32_t place = QuickSlotPlaceAt(m_x, m_y, mx, my);
    if (place < 0) return -1;
    const int32_t slot = place + m_page * QUICK_SLOTS_A_PAGE;
    return slot < QUICK_SLOTS ? slot : -1;
}

// Stores the filled slot under the pointer in m_hovered and returns it; an empty slot counts as
// none. Draw reads m_hovered later for the highlight.
int32_t CQuickSlotWindow::ComputeHovered() {
    m_hovered = -1;
    UpdateRect();
    int32_t mx = WindowMouseX(), my = WindowMouseY();
    // While a press lasts, the point where it began counts instead of the pointer, so the pressed
    // slot stays chosen when the mouse leaves it. The offsets are relative to the window and stay
    // right if it moves.
    if (OwnPressLasts(this, ITEM_DRAG_FROM_QUICK_SLOT)) {
        mx = m_x + m_pressOffsetX;
        my = m_y + m_pressOffsetY;
    } else if (!HitTest(mx, my)) {
        return -1;
    }
    const int32_t slot = SlotAt(mx, my);
    if (slot >= 0 && m_slots[slot].type != QUICK_SLOT_EMPTY) m_hovered = slot;
    return m_hovered;
}

// Null while there is no item container or when the item is no longer in it. The slot keeps its id
// in that case, so callers have to expect null for a slot of item type.
CItemIcon* CQuickSlotWindow::FindItem(uint32_t itemId) const {
    CSlotObjectMgr* container = m_pItems ? m_pItems->Container() : nullptr;
    return container ? dynamic_cast<CItemIcon*>(container->FindByItemId(itemId)) : nullptr;
}

void CQuickSlotWindow::ClearSlot(int32_t slot) {
    if (slot >= 0 && slot < QUICK_SLOTS) m_slots[slot] = Slot{};
}

std::unique_ptr<CSkillAction> CQuickSlotWindow::MakeSkillIcon(int32_t row) {
    // A skill id of 0 marks a row without a skill; the caller then leaves the slot empty.
    if (!g_pSkillTableMgr || row < 0 || g_pSkillTableMgr->GetSkillId(row) == 0) return nullptr;
    auto icon = std::make_unique<CSkillAction>();
    uint16_t animation = 0, motion = 0;
    uint8_t direction = 0;
    g_pSkillTableMgr->GetResourceRef12(row, &animation, &motion, &direction);
    const char* name = g_pSkillTableMgr->GetName(row);
    icon->CreateNamedWithAni(kSkillIconType, name ? name : "", animation, animation == 0);
    if (CAniObject* picture = icon->GetAniObject()) {
        picture->SetMotion(uint8_t(motion));
        picture->SetDirection(direction);
    }
    // The slot stores no row of its own: use, drawing and saving all read it back from the icon.
    icon->SetSkillRow(row);
    return icon;
}

// Applies a list of slot and value pairs; both arrays must hold at least count entries. A value
// below SKILL_ID_BASE is an item id, anything from there up is a skill, so SKILL_ID_BASE + 12
// means skill row 12.
void CQuickSlotWindow::ApplyRecord(uint8_t count, const uint8_t* slots, const uint32_t* values) {
    CChar* player = PlayerChar();
    for (uint8_t n = 0; n < count; ++n) {
        const uint8_t slot = slots[n];
        const uint32_t value = values[n];
        if (slot == QUICK_SLOT_CURRENT_SKILL) {
            // The current skill comes back as the skill id the client sent for
            // it (a smaller value is taken as the row itself).
            const int32_t row = int32_t(value >= SKILL_ID_BASE ? value - SKILL_ID_BASE : value);
            if (auto* main = dynamic_cast<IMainInterfaceWindow*>(MainWindow())) main->SetSkillIcon(row);
            if (CCharData* data = player ? player->GetData() : nullptr) data->SelectSkill(1, row);
            continue;
        }
        if (slot >= QUICK_SLOTS) continue;  // no such slot
        // The old content goes first, so a skill whose icon cannot be made leaves the slot empty
        // rather than stale.
        ClearSlot(slot);
        if (value < SKILL_ID_BASE) {
            m_slots[slot].type = QUICK_SLOT_ITEM;
            m_slots[slot].itemId = value;
        } else if (std::unique_ptr<CSkillAction> icon = MakeSkillIcon(int32_t(value - SKILL_ID_BASE))) {
            m_slots[slot].type = QUICK_SLOT_SKILL;
            m_slots[slot].skill = std::move(icon);
        }
    }
}

bool CQuickSlotWindow::ProcessMessages() {
    // Most frames bring nothing: the main window is not looked for then.
    if (GetPort()->Messages().Count() == 0 || !MainWindow()) return true;
    uint32_t sender = 0, eventId = 0;
    MsgDataPtr payload, parameter;
    while (GetPort()->PopFields(&sender, &eventId, &payload, &parameter)) {
        if (eventId == MSG_VALUE_LIST)
            if (auto* record = ReadRecord<CValueListMsg>(payload.get()))
                ApplyRecord(std::min(record->m_count, CValueListMsg::MAX_ENTRIES), record->m_kinds,
                            record->m_values);
        ReportIfUnread(payload.get(), "quick slots");
    }
    return true;
}

// The one path for using a slot, whichever page is showing. An item is used directly; a skill is
// selected, and one of the immediate type is also used if it was selected already.
void CQuickSlotWindow::UseSlot(int32_t slot) {
    if (slot < 0 || slot >= QUICK_SLOTS) return;
    CChar* player = PlayerChar();
    CCharData* data = player ? player->GetData() : nullptr;
    Slot& s = m_slots[slot];
    // The slot's use holds the next for a second (set after it, so that the
    // pause does not refuse the use itself).
    struct Pause {
        CCharData* data;
        // Runs on every return below this point, whatever the slot held. A slot index out of range
        // has returned earlier and starts no pause.
        ~Pause() {
            if (!data) return;
            data->m_actionStart[CCharData::DELAY_SKILL_AFTER] = plat::timeGetTime();
            data->m_actionDelay[CCharData::DELAY_SKILL_AFTER] = kUseDelayMs;
        }
    } pause{data};
    if (s.type == QUICK_SLOT_ITEM) {
        // A new item press replaces one that is still waiting. It also ends the wait when
        // UseHeldSlot makes the call, unless the item is held again below.
        m_heldSlot = -1;
        CItemIcon* item = FindItem(s.itemId);
        if (!item || item->UseItem()) return;
        // A player who cannot act just now (reeling from a hit, say) keeps
        // the press: the item is used once the player may act, within a
        // moment, instead of the press being lost.
        IItemWorld* world = GetItemWorld();
        // Only a player unable to act gets the press kept; an item refused for another reason is
        // not tried again.
        if (world && world->GetPlayer() && !world->CanAct()) {
            m_heldSlot = slot;
            m_heldSince = plat::timeGetTime();
        }
        return;
    }
    if (s.type != QUICK_SLOT_SKILL || !s.skill || !data) return;
    const int32_t row = s.skill->SkillRow();
    if (!data->HasSkill(row)) return;
    // Tested before SelectSkill below, so the first press of an immediate skill only selects it
    // and the next one uses it.
    if (g_pSkillTableMgr && g_pSkillTableMgr->GetByte15(row) == kImmediateSkillType &&
        data->GetSelectedSkillId() == SKILL_ID_BASE + uint32_t(row))
        if (IGameSceneActions* scene = FindGameSceneActions()) scene->TryUseSkill(player, row);
    // Icon and selection change together: without the main window neither does, and the two cannot
    // disagree.
    if (auto* main = dynamic_cast<IMainInterfaceWindow*>(MainWindow())) {
        main->SetSkillIcon(row);
        data->SelectSkill(1, row);
    }
}

// Puts an item into the slot under the pointer. The icon is only asked for its id and stays with
// its owner, unlike the one given to DropSkillIcon.
void CQuickSlotWindow::DropIcon(CItemIcon* icon, int32_t mouseX, int32_t mouseY) {
    const int32_t slot = SlotAt(mouseX, mouseY);
    if (!icon) {
        ClearSlot(slot);
        return;
    }
    if (slot < 0) return;
    // Releases a skill icon the slot may hold, so that it does not linger behind the item.
    ClearSlot(slot);
    m_slots[slot].type = QUICK_SLOT_ITEM;
    m_slots[slot].itemId = icon->GetItemId();
    // A first argument of 1 sets a slot; OnControlEvent sends 0 to empty one.
    GameSession().SendQuickSlot(1, uint8_t(slot), icon->GetItemId());
}

void CQuickSlotWindow::DropSkillIcon(CSkillAction* icon, int32_t mouseX, int32_t mouseY) {
    std::unique_ptr<CSkillAction> owned(icon);  // the slot keeps it, or it goes
    const int32_t slot = SlotAt(mouseX, mouseY);
    if (slot < 0 || !owned) return;
    // Has to be read before the icon is moved into the slot, which leaves the pointer null.
    // ApplyRecord turns such an id back into a row.
    const uint32_t id = g_pSkillTableMgr ? g_pSkillTableMgr->GetSkillId(owned->SkillRow()) : 0;
    ClearSlot(slot);
    m_slots[slot].type = QUICK_SLOT_SKILL;
    m_slots[slot].skill = std::move(owned);
    GameSession().SendQuickSlot(1, uint8_t(slot), id);
}

// ---- The frame ----

bool CQuickSlotWindow::Update() {
    // The base update may destroy this window, so no member is touched until the reference has
    // been checked.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    UseHeldSlot();
    // Worked out even without a cursor object, since Draw needs m_hovered for its highlight.
    const int32_t slot = ComputeHovered();
    ICursorObject* cursor = WindowCursor();
    if (slot < 0 || !cursor) return true;
    const char* name = nullptr;
    if (m_slots[slot].type == QUICK_SLOT_ITEM) {
        if (CItemIcon* item = FindItem(m_slots[slot].itemId)) name = item->GetName();
    } else if (m_slots[slot].skill && g_pSkillTableMgr) {
        name = g_pSkillTableMgr->GetName(m_slots[slot].skill->SkillRow());
    }
    if (name) cursor->SetText(name, ITEM_TEXT_WHITE);
    return true;
}

// Repeats a kept press as soon as the player may act. Pressed at 10000, it is still used at 12000
// and dropped at 12001; the unsigned difference also holds when the clock wraps. The index kept is
// a slot, not a place, so turning the page meanwhile does not change what is used.
void CQuickSlotWindow::UseHeldSlot() {
    if (m_heldSlot < 0) return;
    IItemWorld* world = GetItemWorld();
    if (!world || plat::timeGetTime() - m_heldSince > kHeldUseMs) {
        m_heldSlot = -1;
        return;
    }
    if (world->CanAct()) UseSlot(m_heldSlot);
}

// Takes a place on the page, not a slot index. Place 5 is column 1 of the lower row, at offset
// (53, 82). An item is moved as a whole, a skill icon through its picture.
void CQuickSlotWindow::PlaceIcon(CDrawObject* icon, int32_t place) {
    const int32_t column = place % 4;
    const int32_t y = m_y + (place < 4 ? kUpperY : kLowerY);
    if (auto* item = dynamic_cast<CItemIcon*>(icon)) {
        item->SetPosition(m_x + kPlaceX + kPlaceStep * column, y);
    } else if (CAniObject* picture = icon->GetAniObject()) {
        picture->SetScreenPosition(m_x + kPlaceX + kPlaceStep * column, y, 0);
    }
}

bool CQuickSlotWindow::Draw() {
    UpdateRect();
    // Painted before the base draws, so that the dark backing lies beneath the picture and the
    // icons.
    if (g_pDirect3D) g_pDirect3D->FillRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, kBacking);
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    CCharData* data = PlayerData();
    char text[16];
    for (int32_t place = 0; place < QUICK_SLOTS_A_PAGE; ++place) {
        const int32_t slot = m_page * QUICK_SLOTS_A_PAGE + place;
        Slot& s = m_slots[slot];
        const int32_t column = place % 4;
        const int32_t x = m_x + kPlaceX + kPlaceStep * column, y = m_y + (place < 4 ? kUpperY : kLowerY);
        if (s.type == QUICK_SLOT_ITEM) {
            CItemIcon* item = FindItem(s.itemId);
            if (!item) continue;
            // The item object is shared with its container, so its state is borrowed for this one
            // drawing and put back afterwards, as is the highlight.
            const uint32_t state = item->GetState();
            item->SetState(ITEM_IN_INVENTORY);
            PlaceIcon(item, place);
            item->SetHighlighted(slot == m_hovered);
            item->Draw();
            item->SetHighlighted(false);
            item->SetState(state);
            std::snprintf(text, sizeof text, "%u", item->GetCount());
            DrawItemText(x + 2, y - 2, text, ITEM_TEXT_WHITE);
        } else if (s.type == QUICK_SLOT_SKILL && s.skill) {
            const int32_t row = s.skill->SkillRow();
            const bool learned = data && data->HasSkill(row);
            if (CAniObject* picture = s.skill->GetAniObject()) {
                PlaceIcon(s.skill.get(), place);
                // Greyed while the skill is not learned.
                if (!learned) picture->SetColor(1, 0);  // half blended
                picture->Draw();
                // The icon lives on in the slot, so the colour is reset; otherwise the grey would
                // remain after the skill is learned.
                if (!learned) picture->SetColor(0, 0);
            }
            std::snprintf(text, sizeof text, "%u", data ? data->GetSkillValue(row) : 0u);
            DrawItemText(x + 2, y - 2, text, ITEM_TEXT_WHITE);
        }
    }
    return true;
}

// ---- Input ----

bool CQuickSlotWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control) return control->OnKeyDown(key, nullptr);
    // F1 stands for place 0 of the current page, and the following keys for the places after it.
    // Other keys return true, a key that used a slot returns false.
    if (key < plat::VK_F1 || key >= plat::VK_F1 + QUICK_SLOTS_A_PAGE) return true;
    UseSlot(m_page * QUICK_SLOTS_A_PAGE + int32_t(key - plat::VK_F1));
    return false;
}

bool CQuickSlotWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnControlEvent(button, x, y, nullptr);
    UpdateRect();
    if (!HitTest(x, y)) return true;
    if (button == 1) {
        // Works from the pointer or the lasting press, not from x and y, and gives -1 over an
        // empty slot, so nothing is sent for one.
        const int32_t slot = ComputeHovered();
        if (slot < 0) return true;
        ClearSlot(slot);
        GameSession().SendQuickSlot(0, uint8_t(slot), 0);
        return false;
    }
    // The tabs take up offsets 0 to 12, above the slot area that begins at 28, so a tab click
    // cannot land on a slot.
    if (button != 0 || y < m_y + kPageTabsTop || y > m_y + kPageTabsBottom) return true;
    for (int32_t page = 0; page < 2; ++page)
        if (x >= m_x + kPageTabs[page][0] && x <= m_x + kPageTabs[page][1]) {
            if (m_page != page) SetPage(page);
            return false;
        }
    return true;
}

bool CQuickSlotWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!IsDrawOn()) return true;
    if (!control) return CBaseWindow::OnMouseDown(button, x, y, nullptr);
    // Kept relative to the window's corner; ComputeHovered rebuilds the pressed point from them.
    m_pressOffsetX = x - m_x;
    m_pressOffsetY = y - m_y;
    return control->OnMouseDown(button, x, y, nullptr);
}

bool CQuickSlotWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    UpdateRect();
    if (!HitTest(x, y)) return true;
    const int32_t slot = ComputeHovered();
    CItemIcon* item =
        slot >= 0 && m_slots[slot].type == QUICK_SLOT_ITEM ? FindItem(m_slots[slot].itemId) : nullptr;
    // Only an item can be dragged out of the window. The slot comes from ComputeHovered, so during
    // a lasting press it is the slot pressed, even if the pointer is already over its neighbour.
    if (item && GetHeldPressButton() == 0) {
        HandPressToDrag(x, y);
        item->BeginDrag(ITEM_DRAG_FROM_QUICK_SLOT);
        return false;
    }
    return CBaseWindow::OnMouseMove(button, x, y, nullptr);
}

bool CQuickSlotWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    UpdateRect();
    if (!IsDrawOn() || !HitTest(WindowMouseX(), WindowMouseY())) return true;
    // The range check keeps other buttons from writing past the two entries.
    if (button >= 0 && button < 2) m_doubleClicked[button] = 1;
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    const int32_t slot = ComputeHovered();
    if (slot < 0) return true;
    UseSlot(slot);
    return false;
}

// ---- Settings ----

bool CQuickSlotWindow::SaveSettings(CLayoutWriter* writer) {
    const CDisplaySettings& screen = GetDisplaySettings();
    char key[64];
    // The screen size is part of the key, as in WindowPositionX[800x600], so each resolution has
    // its own saved position.
    std::snprintf(key, sizeof key, "WindowPositionX[%dx%d]", screen.screenWidth, screen.screenHeight);
    WriteLayoutFloat(key, float(m_x), writer);
    std::snprintf(key, sizeof key, "WindowPositionY[%dx%d]", screen.screenWidth, screen.screenHeight);
    WriteLayoutFloat(key, float(m_y), writer);
    for (int32_t slot = 0; slot < QUICK_SLOTS; ++slot) {
        const Slot& s = m_slots[slot];
        std::snprintf(key, sizeof key, "SlotType_%d", slot);
        WriteLayoutFloat(key, float(s.type), writer);
        // The id is written only while the item can still be found; otherwise just the slot's type
        // is.
        if (s.type == QUICK_SLOT_ITEM && FindItem(s.itemId)) {
            std::snprintf(key, sizeof key, "DBID_%d", slot);
            WriteLayoutFloat(key, float(s.itemId), writer);
        } else if (s.type == QUICK_SLOT_SKILL && s.skill) {
            std::snprintf(key, sizeof key, "DBRowID_%d", slot);
            WriteLayoutFloat(key, float(uint32_t(s.skill->SkillRow())), writer);
        }
    }
    return true;
}

bool CQuickSlotWindow::LoadSettings() {
    const CDisplaySettings& screen = GetDisplaySettings();
    CLayoutReader reader(LAYOUT_FILE_NAME);
    char key[64];
    std::snprintf(key, sizeof key, "WindowPositionX[%dx%d]", screen.screenWidth, screen.screenHeight);
    const float x = ReadLayoutFloat(key, &reader, 0.0f);
    std::snprintf(key, sizeof key, "WindowPositionY[%dx%d]", screen.screenWidth, screen.screenHeight);
    // With nothing saved for this resolution the window goes to the bottom left corner.
    const float y = ReadLayoutFloat(key, &reader, float(screen.screenHeight - ImageHeight()));
    SetPosition(int32_t(x), int32_t(y));
    // Whether the window shows is decided by the player's options, not by the layout file.
    if (g_options.GetByte(OPTION_QUICK_SLOTS_SHOWN))
        Show();
    else
        Hide();
    return true;
}
