/*
 * Runs the options window: three tabs of table-driven check boxes, the third with two volume
 * sliders as well, and a fourth tab that edits key bindings. A click on a box writes its byte to
 * g_options, applies the effect and saves at once, and Draw reads the marks back from the same
 * bytes, so the boxes hold no state of their own. Key changes pass through two stages instead:
 * m_edit holds the selected row, m_edited the whole working table, and ConfirmHotKeys alone
 * carries that table into g_options. m_tab selects which of these paths input and drawing take.
 */
#include "windows/play/option_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct3d.h"
#include "net/game_session.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

constexpr int kOptionTextTable = 14;
constexpr uint8_t kBoxMotion = 5, kCheckMotion = 6;
constexpr uint8_t kFrameDirections[OPTION_TAB_COUNT] = {2, 0, 14, 12};
// Each tab's selected and unselected images and their x.
constexpr uint8_t kTabImages[OPTION_TAB_COUNT][2] = {{1, 2}, {3, 4}, {10, 11}, {12, 13}};
constexpr int32_t kTabX[OPTION_TAB_COUNT] = {63, 107, 151, 195};
constexpr int32_t kTabY = 17;
// The name of command k is text row 602 + k, so command 5 reads row 607.
constexpr int kFirstKeyNameRow = 602;
constexpr uint32_t kKeyBox = 0x80000000, kSelectedKeyBox = 0x80FFFF00;
// The sliders: the effect volume (field 48, switched off by byte 53) and the
// music volume (field 44, byte 52).
constexpr size_t kSliderField[2] = {OPT_EFFECT_VOLUME, OPT_MUSIC_VOLUME};
// A non-zero byte here means that the sound is switched off, and SelectTab then leaves its slider
// without input.
constexpr size_t kSliderOff[2] = {OPT_EFFECTS_OFF, OPT_MUSIC_OFF};
// Left, top, right and bottom of each track, measured from the window's corner.
constexpr int32_t kSliderTrack[2][4] = {{28, 74, 255, 86}, {28, 134, 255, 145}};

// Appends a pair of boxes that share one field: the left one writes 1, the right one 0. Draw marks
// the box whose value equals the stored byte, so at most one of the pair is marked. The list is
// taken by value and returned so that calls can be chained.
std::vector<OptionBox> OnOff(std::vector<OptionBox> boxes, int16_t y, uint16_t field, int16_t help) {
    boxes.push_back({159, y, field, OptionBoxKind::kOn, 1, help});
    boxes.push_back({245, y, field, OptionBoxKind::kOff, 0, help});
    return boxes;
}

// Each entry gives x, y, option byte, kind, value to write and help row. The three radio boxes
// share byte 4 with the values 0 to 2, while the toggles each flip a byte of their own.
// OptionHelpRow holds its own y ranges for these rows, so moving a row means changing both places.
std::vector<OptionBox> MakeTab0() {
    std::vector<OptionBox> b = {
        {129, 40, 4, OptionBoxKind::kRadio, 0, 478},  {189, 40, 4, OptionBoxKind::kRadio, 1, 478},
        {245, 40, 4, OptionBoxKind::kRadio, 2, 478},  {148, 60, 5, OptionBoxKind::kToggle, 0, 479},
        {245, 60, 6, OptionBoxKind::kToggle, 0, 479}, {148, 78, 7, OptionBoxKind::kToggle, 0, 479},
        {245, 78, 8, OptionBoxKind::kToggle, 0, 479},
    };
    const struct {
        int16_t y;
        uint16_t field;
        int16_t help;
    } rows[] = {{97, 16, 480},  {116, 15, 481}, {135, 13, 482}, {154, 9, 483},
                {173, 10, 484}, {192, 11, 485}, {211, 12, 486}, {230, 14, 487},
                {249, 17, 488}, {268, 18, 558}, {293, 19, 494}, {323, 24, 645}};
    for (const auto& r : rows) b = OnOff(std::move(b), r.y, r.field, r.help);
    return b;
}

std::vector<OptionBox> MakeTab1() {
    static constexpr uint16_t kFields[13] = {26, 27, 34, 28, 29, 30, 31, 33, 32, 35, 36, 37, 23};
    static constexpr int16_t kHelp[13] = {499, 500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 594, 544};
    std::vector<OptionBox> b;
    // Rows are 23 pixels apart, from y 47 for the first to y 323 for the thirteenth. kFields and
    // kHelp are read with the same index and must stay in step.
    for (int k = 0; k < 13; ++k) b = OnOff(std::move(b), int16_t(47 + 23 * k), kFields[k], kHelp[k]);
    return b;
}

std::vector<OptionBox> MakeTab2() {
    return OnOff(OnOff({}, 200, OPT_AMBIENT_SOUNDS, 520), 228, 39, 521);
}

// The player's own window of that name (the quick slots carry the player's id).
CBaseWindow* FindOwn(const char* name) {
    if (!g_pWindowMgr) return nullptr;
    if (CBaseWindow* window = g_pWindowMgr->FindWindowByName(name)) return window;
    // The plain name has failed, so the search is repeated with the player's id; without a player
    // the result is null.
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? g_pWindowMgr->FindWindowByName(name, player->GetCharId()) : nullptr;
}

// Splits the pairs into two parallel arrays, where keys[i] belongs to values[i], and sends them in
// a single call.
void SendFlags(std::initializer_list<std::pair<uint8_t, uint8_t>> pairs) {
    std::vector<uint8_t> keys, values;
    for (auto [k, v] : pairs) {
        keys.push_back(k);
        values.push_back(v);
    }
    GameSession().SendOptionFlags(0, keys.data(), values.data(), keys.size());
}

CBaseWindow* Find(const char* name) {
    return g_pWindowMgr ? g_pWindowMgr->FindWindowByName(name) : nullptr;
}

bool OptionHeld(int key) {
    // The top bit says that the key is down at this moment; the other bits are masked off.
    return (uint16_t(plat::GetAsyncKeyState(key)) & 0x8000) != 0;
}

// Byte offset of entry k in a key table inside g_options. The name starts at this offset.
size_t EntryAt(size_t table, int32_t k) {
    return table + size_t(k) * KEY_BINDING_SIZE;
}

// Writes the full width of the name field, so nothing of a longer earlier name remains. At least
// the last byte is zero, and a null name becomes an empty one.
void WriteName(size_t table, int32_t k, const char* name) {
    const size_t at = EntryAt(table, k);
    const size_t n = name ? strnlen(name, KEY_BINDING_NAME_SIZE - 1) : 0;
    for (size_t i = 0; i < KEY_BINDING_NAME_SIZE; ++i)
        g_options.SetByte(at + i, i < n ? uint8_t(name[i]) : uint8_t(0));
}

void OptionCopyName(char (&out)[KEY_BINDING_NAME_SIZE], const char* name) {
    const size_t n = name ? strnlen(name, KEY_BINDING_NAME_SIZE - 1) : 0;
    std::memset(out, 0, sizeof out);
    if (n) std::memcpy(out, name, n);
}

}  // namespace

// Built on the first call and kept from then on, so references into the lists stay valid. The key
// tab, and the -1 used before the first selection, get an empty list. An entry's index is also the
// index of its button in m_boxes, so the order matters.
const std::vector<OptionBox>& OptionBoxes(int tab) {
    static const std::vector<OptionBox> tabs[3] = {MakeTab0(), MakeTab1(), MakeTab2()};
    static const std::vector<OptionBox> none;
    return tab >= 0 && tab < 3 ? tabs[tab] : none;
}

COptionWindow::COptionWindow() {
    COptionWindow::Create();
}

COptionWindow::~COptionWindow() {
    COptionWindow::Release();
}

bool COptionWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, OPTION_WINDOW_NAME, OPTION_WINDOW_PICTURE);
    m_titleButtons.Make(this, "OPTION_WIN_");
    for (int which = 0; which < 2; ++which) {
        CScrollBar* slider =
            MakeChildScrollBar(this, "OPTION_WIN_SCROLLBAR",
                               {"OPTION_WIN_SCROLL_BUTTON_LEFT", "OPTION_WIN_SCROLL_BUTTON_RIGHT",
                                "OPTION_WIN_SCROLL_BUTTON_DRAG"});
        slider->SetOrientation(0);
        slider->SetMaximum(100);
        m_sliders[which].Assign(slider);
    }
    CScrollBar* hotKeys =
        MakeChildScrollBar(this, "OPTION_WIN_HOTKEY_SCROLLBAR",
                           {"OPTIONWIN_HOTKEY_SCROLL_BUTTON_UP", "OPTIONWIN_HOTKEY_SCROLL_BUTTON_DN",
                            "OPTIONWIN_HOTKEY_SCROLL_BUTTON_DRAG"});
    // The highest scroll position is the one at which the last command sits on the last visible
    // row.
    hotKeys->SetMaximum(KEY_BINDING_COUNT - OPTION_HOTKEY_ROWS);
    m_hotKeyBar.Assign(hotKeys);
    // Two buttons lie on the same spot for each tab: index 0 carries the selected picture, index 1
    // the unselected one. SelectTab shows one of them and hides the other.
    for (int tab = 0; tab < OPTION_TAB_COUNT; ++tab)
        for (int i = 0; i < 2; ++i) {
            CButton* button = MakeChildButton("OPTIONWIN_TAB_BUTTON", this, image, kTabImages[tab][i]);
            button->SetKindId(uint32_t(tab));
            m_tabs[tab][i].Assign(button);
        }
    for (int group = 0; group < 3; ++group) {
        m_boxes[group].clear();
        for (size_t i = 0; i < OptionBoxes(group).size(); ++i) {
            CButton* box = MakeChildButton("OPTIONWIN_CHECKBOX_BUTTON", this, image, kBoxMotion);
            box->SetKindId(uint32_t(group));
            m_boxes[group].emplace_back(box);
        }
    }
    static const char* const kKeyButtons[3] = {"OPTION_WIN_DEFAULTKEYCONFIG_BUTTON",
                                               "OPTION_WIN_CONFIRMKEYCONFIG_BUTTON",
                                               "OPTION_WIN_CANCELKEYCONFIG_BUTTON"};
    for (int i = 0; i < 3; ++i)
        m_keyButtons[i].Assign(MakeChildButton(kKeyButtons[i], this, image, uint8_t(14 + i)));
    m_checkMark = MakeWindowImage(image, kCheckMotion, 2);
    // SelectTab returns early when the tab does not change, so -1 makes the first call do its
    // work. That call must follow the creation of the controls, as it shows, hides and places
    // them.
    m_tab = -1;
    SelectTab(0);
    m_visibleRows = OPTION_HOTKEY_ROWS;
    SetPosition(0, 0);

    // The hot-key tables: names, the defaults, a fresh block takes the defaults.
    m_defaults.assign(KEY_BINDING_COUNT, OptionHotKey{});
    for (int32_t k = 0; k < KEY_BINDING_COUNT; ++k) {
        const char* name = GetTableText(kOptionTextTable, kFirstKeyNameRow + k);
        WriteName(OPT_KEY_BINDINGS, k, name);
        WriteName(OPT_KEY_DEFAULTS, k, name);
        WriteKeyBinding(g_options, OPT_KEY_DEFAULTS, k, DefaultKeyBinding(k));
        OptionCopyName(m_defaults[size_t(k)].name, name);
        m_defaults[size_t(k)].binding = DefaultKeyBinding(k);
    }
    // The enabled flag of entry 0 speaks for the whole block: when it is clear, each binding is
    // replaced by its default.
    if (!ReadKeyBinding(g_options, OPT_KEY_BINDINGS, 0).enabled)
        for (int32_t k = 0; k < KEY_BINDING_COUNT; ++k)
            WriteKeyBinding(g_options, OPT_KEY_BINDINGS, k, DefaultKeyBinding(k));
    // The working copy is taken last, once the names and any defaults are in the live table.
    LoadLiveTable(m_edited);
    m_selectedRow = -1;
    return true;
}

bool COptionWindow::Release() {
    m_checkMark.reset();
    return CBaseWindow::Release();
}

CButton* COptionWindow::GetBox(int32_t tab, int32_t index) const {
    if (tab < 0 || tab > 2 || index < 0 || size_t(index) >= m_boxes[tab].size()) return nullptr;
    return m_boxes[tab][size_t(index)].GetAs<CButton>();
}

// Returns the unselected picture's button, the one that OnControlEvent reacts to.
CButton* COptionWindow::GetTabButton(int32_t tab) const {
    return tab >= 0 && tab < OPTION_TAB_COUNT ? m_tabs[tab][1].GetAs<CButton>() : nullptr;
}

CScrollBar* COptionWindow::GetSlider(int which) const {
    return which >= 0 && which < 2 ? m_sliders[which].GetAs<CScrollBar>() : nullptr;
}

CButton* COptionWindow::GetKeyButton(int which) const {
    return which >= 0 && which < 3 ? m_keyButtons[which].GetAs<CButton>() : nullptr;
}

void COptionWindow::LoadLiveTable(std::vector<OptionHotKey>& into) const {
    into.assign(KEY_BINDING_COUNT, OptionHotKey{});
    for (int32_t k = 0; k < KEY_BINDING_COUNT; ++k) {
        OptionHotKey& e = into[size_t(k)];
        const size_t at = EntryAt(OPT_KEY_BINDINGS, k);
        // Stops one byte short, so the last character keeps the zero it got from assign and the
        // name is terminated whatever the block holds.
        for (size_t i = 0; i + 1 < KEY_BINDING_NAME_SIZE; ++i) e.name[i] = char(g_options.GetByte(at + i));
        e.binding = ReadKeyBinding(g_options, OPT_KEY_BINDINGS, k);
    }
}

void COptionWindow::SetSliderInput(int which, bool takesInput) {
    CScrollBar* slider = GetSlider(which);
    if (!slider) return;
    // Shown first in either case, so a slider that an earlier call left drawn but inactive can
    // take input again.
    slider->Show();
    if (!takesInput) {
        // Drawn, but neither updated nor taking input.
        slider->Hide();
        slider->SetDrawOn(true);
    }
}

void COptionWindow::SelectTab(int32_t tab) {
    if (tab < 0 || tab >= OPTION_TAB_COUNT || tab == m_tab) return;
    m_tab = tab;
    if (CAniObject* frame = GetAniObject()) frame->SetDirection(kFrameDirections[tab]);
    // Hides the boxes of the three groups before showing those of the new tab, so the previous tab
    // need not be known.
    for (auto& group : m_boxes)
        for (CWeakRef& box : group) ShowControl(box.GetAs<CBaseWindow>(), false);
    for (int t = 0; t < OPTION_TAB_COUNT; ++t) {
        ShowControl(m_tabs[t][0].GetAs<CBaseWindow>(), t == tab);
        ShowControl(m_tabs[t][1].GetAs<CBaseWindow>(), t != tab);
    }
    if (tab < 3)
        for (CWeakRef& box : m_boxes[tab]) ShowControl(box.GetAs<CBaseWindow>(), true);
    for (int which = 0; which < 2; ++which) {
        if (tab == 2) {
            SetSliderInput(which, g_options.GetByte(kSliderOff[which]) == 0);
            // Update copies the slider into g_options whenever the two differ, so the slider must
            // take the stored volume here first, or its old position would overwrite it. A stored
            // value above 100 is shown as 100, the slider's maximum.
            if (CScrollBar* slider = GetSlider(which))
                slider->SetScrollPos(float(std::min<uint32_t>(g_options.GetU32(kSliderField[which]), 100)));
        } else {
            ShowControl(GetSlider(which), false);
        }
    }
    for (int i = 0; i < 3; ++i) ShowControl(GetKeyButton(i), tab == 3);
    ShowControl(m_hotKeyBar.GetAs<CBaseWindow>(), tab == 3);
    Layout();
}

bool COptionWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    // The controls are placed in screen coordinates, so they have to be moved whenever the window
    // moves.
    Layout();
    return true;
}

// Places hidden controls as well as visible ones. With the window at (100, 50), the first radio
// box, listed at (129, 40), goes to (229, 90).
void COptionWindow::Layout() {
    m_titleButtons.Place(m_x + 247, m_y + 5);
    for (int t = 0; t < OPTION_TAB_COUNT; ++t)
        for (int i = 0; i < 2; ++i)
            if (CBaseWindow* tab = m_tabs[t][i].GetAs<CBaseWindow>())
                tab->SetPosition(m_x + kTabX[t], m_y + kTabY);
    for (int group = 0; group < 3; ++group)
        for (size_t i = 0; i < m_boxes[group].size(); ++i)
            if (CBaseWindow* box = m_boxes[group][i].GetAs<CBaseWindow>())
                box->SetPosition(m_x + OptionBoxes(group)[i].x, m_y + OptionBoxes(group)[i].y);
    for (int which = 0; which < 2; ++which)
        if (CScrollBar* slider = GetSlider(which)) {
            const int32_t* t = kSliderTrack[which];
            slider->SetBarRect(m_x + t[0], m_y + t[1], m_x + t[2], m_y + t[3]);
        }
    if (auto* bar = m_hotKeyBar.GetAs<CScrollBar>())
        bar->SetBarRect(m_x + 248, m_y + 40, m_x + 260, m_y + 333);
    static constexpr int32_t kKeyButtonX[3] = {11, 125, 191};
    for (int i = 0; i < 3; ++i)
        if (CButton* b = GetKeyButton(i)) b->SetPosition(m_x + kKeyButtonX[i], m_y + 346);
}

bool COptionWindow::Show() {
    CBaseWindow::Show();
    // Key changes that were not confirmed before the window closed are thrown away here, and the
    // list starts again from the live table.
    m_selectedRow = -1;
    LoadLiveTable(m_edited);
    return true;
}

bool COptionWindow::Hide() {
    CBaseWindow::Hide();
    SetStateValue(WINDOW_STATE_DOCKED);
    return true;
}

bool COptionWindow::SetStateValue(int32_t value) {
    m_titleButtons.ShowForMode(this, value);
    return CBaseWindow::SetStateValue(value);
}

bool COptionWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) m_titleButtons.FreeOnHover(this, x, y);
    return CBaseWindow::OnMouseMove(button, x, y, control);
}

// Applies a choice at once; ClickBox has already stored the byte. A field without a case has no
// immediate effect here.
void COptionWindow::RunEffect(const OptionBox& box, uint8_t value) {
    switch (box.field) {
        case 4:
            // One three-way choice becomes three flags, of which one is set: value 1 sends flag 2
            // as 0, flag 3 as 1 and flag 1 as 0.
            SendFlags({{2, value == 0}, {3, value == 1}, {1, value == 2}});
            break;
        case 13:
            SendFlags({{4, value}});
            break;
        case 14:
            SendFlags({{5, value}});
            break;
        case OPT_QUICK_SLOTS_SHOWN:
            // Hidden, the quick slots still take their keys.
            if (CBaseWindow* slots = FindOwn("QuickSlotWindow")) {
                if (value)
                    slots->Show();
                else
                    slots->SetDrawOn(false);
            }
            break;
        case 16:
            // Switching this off closes a ring menu that is open; switching it on opens nothing.
            if (!value)
                if (CBaseWindow* menu = Find("NPC_FUNCTION_SELECT_WIN")) menu->Hide();
            break;
        case 10:
            if (CBaseWindow* minimap = Find("MINIMAP_WINDOW")) {
                if (value)
                    minimap->Show();
                else
                    minimap->Hide();
            }
            break;
        case 11:
            for (const char* name : {"MSGWIN", "CHATWIN", "HEADWORDWIN"})
                if (CBaseWindow* w = Find(name)) {
                    if (value) {
                        w->Show();
                    } else {
                        // The other two windows give up their active state before they are hidden;
                        // MSGWIN is hidden without that step.
                        if (std::strcmp(name, "MSGWIN") != 0) w->SetActive(false, false);
                        w->Hide();
                    }
                }
            break;
        case 12:
            if (auto* main = dynamic_cast<IMainInterfaceWindow*>(Find("Z5MAINWIN"))) {
                if (value)
                    main->Restore();
                else
                    main->Minimize();
            }
            break;
        case 19:
            if (auto* main = dynamic_cast<IMainInterfaceWindow*>(Find("Z5MAINWIN")))
                main->SetStyle(value ? 4 : 2);
            break;
        case OPT_AMBIENT_SOUNDS:
            // On, the spots the hour and the weather allow play again; off,
            // every spot stops.
            if (g_pMap) {
                if (value)
                    g_pMap->RestartSoundSpots();
                else
                    g_pMap->StopSoundSpots();
            }
            break;
        default:
            break;
    }
}

void COptionWindow::ClickBox(int32_t index) {
    const std::vector<OptionBox>& boxes = OptionBoxes(m_tab);
    if (index < 0 || size_t(index) >= boxes.size()) return;
    const OptionBox& box = boxes[size_t(index)];
    // Radio, on and off boxes write their fixed value, so clicking a marked one stores the same
    // value and runs its effect again. A toggle ignores box.value and turns any non-zero byte into
    // 0, and 0 into 1.
    uint8_t value = box.value;
    if (box.kind == OptionBoxKind::kToggle) value = g_options.GetByte(box.field) ? 0 : 1;
    g_options.SetByte(box.field, value);
    RunEffect(box, value);
    SaveOptions();
}

// While a row is selected, its newest binding is in m_edit and the entry in m_edited is out of
// date. This brings them together, and must run before m_selectedRow changes if the edit is to be
// kept.
void COptionWindow::WriteBackEdit() {
    if (m_selectedRow >= 0 && m_selectedRow < KEY_BINDING_COUNT) m_edited[size_t(m_selectedRow)] = m_edit;
}

void COptionWindow::PickHotKeyRow(int32_t x, int32_t y) {
    if (x < m_x + 11 || x > m_x + 246 || y < m_y + 40 || y > m_y + 333) return;
    // The list's top edge, above the first row's text, still picks the first
    // row shown (its key box starts there): the division truncates toward zero.
    auto* bar = m_hotKeyBar.GetAs<CScrollBar>();
    // Rows are 14 pixels high and start 44 below the window's top. A click 72 below it gives (72 -
    // 44) / 14 = 2, and with the list scrolled by 10 the command is row 12.
    const int32_t row = (y - m_y - 44) / 14 + (bar ? int32_t(bar->GetScrollPos()) : 0);
    // A click on the row already selected must not reload it, since that would lose the key just
    // pressed.
    if (row == m_selectedRow || row < 0 || row >= KEY_BINDING_COUNT) return;
    WriteBackEdit();
    m_selectedRow = row;
    m_edit = m_edited[size_t(row)];
}

void COptionWindow::ConfirmHotKeys() {
    // Takes in the row still being edited, so pressing Enter before confirming is not required.
    WriteBackEdit();
    m_selectedRow = -1;
    // Bindings alone are written: the names in the live table were filled from the text table in
    // Create.
    for (int32_t k = 0; k < KEY_BINDING_COUNT; ++k)
        WriteKeyBinding(g_options, OPT_KEY_BINDINGS, k, m_edited[size_t(k)].binding);
    SaveOptions();
}

// Goes back to the live table, which drops every change made since it was last loaded or
// confirmed, the selected row's included.
void COptionWindow::CancelHotKeys() {
    LoadLiveTable(m_edited);
    m_selectedRow = -1;
}

// Changes just the working copy; ConfirmHotKeys is still needed to make the defaults live. The
// selected row's m_edit is renewed too, or the next WriteBackEdit would put the old binding back
// over the default.
void COptionWindow::DefaultHotKeys() {
    m_edited = m_defaults;
    if (m_selectedRow >= 0) m_edit = m_edited[size_t(m_selectedRow)];
}

bool COptionWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Rows are picked only by the left button on the key tab, and when no control was hit.
    if (!control && m_tab == 3 && button == 0) PickHotKeyRow(x, y);
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

bool COptionWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control || !IsClickOn(control, x, y)) return CBaseWindow::OnControlEvent(button, x, y, control);
    if (m_titleButtons.Click(this, control, x, y)) return false;
    // Just the unselected button of each tab is compared; the one for the current tab has nothing
    // to do.
    for (int t = 0; t < OPTION_TAB_COUNT; ++t)
        if (control == m_tabs[t][1].GetAs<CBaseWindow>()) {
            SelectTab(t);
            return false;
        }
    // The key tab has no box group, so the check on m_tab also keeps the index inside m_boxes.
    if (m_tab >= 0 && m_tab < 3)
        for (size_t i = 0; i < m_boxes[m_tab].size(); ++i)
            if (control == m_boxes[m_tab][i].GetAs<CBaseWindow>()) {
                ClickBox(int32_t(i));
                return false;
            }
    // The indexes follow kKeyButtons in Create: 0 defaults, 1 confirm, 2 cancel.
    if (control == GetKeyButton(0)) {
        DefaultHotKeys();
        return false;
    }
    if (control == GetKeyButton(1)) {
        ConfirmHotKeys();
        return false;
    }
    if (control == GetKeyButton(2)) {
        CancelHotKeys();
        return false;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

// On the key tab a selected row captures the keyboard; without a selection, keys go to the base
// class. Escape and Enter end the selection, so neither can be bound to a command here.
bool COptionWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (m_tab != 3) return CBaseWindow::OnKeyDown(key, control);
    if (key == plat::VK_ESCAPE) {
        if (m_selectedRow < 0) return CBaseWindow::OnKeyDown(key, control);
        // Leaves m_edit unwritten, so the row shows its earlier binding from m_edited again.
        m_selectedRow = -1;
        return false;
    }
    if (key == plat::VK_RETURN) {
        if (m_selectedRow < 0) return CBaseWindow::OnKeyDown(key, control);
        // Accepts the binding into the working table, not yet into the options.
        WriteBackEdit();
        m_selectedRow = -1;
        return false;
    }
    if (m_selectedRow < 0) return CBaseWindow::OnKeyDown(key, control);
    char buffer[2];
    const char* name = GetKeyName(key, buffer);
    // A key without a known name is swallowed and the binding stays as it was.
    if (!name || std::strcmp(name, "Unknown Key") == 0) return false;
    // The modifiers are read at the moment the main key arrives: Ctrl+F1 gives ctrl 1, shift 0,
    // alt 0 and the key code of F1.
    const KeyBinding pressed{1, uint8_t(OptionHeld(plat::VK_SHIFT)), uint8_t(OptionHeld(plat::VK_CONTROL)),
                             uint8_t(OptionHeld(plat::VK_MENU)), key};
    // The comparison uses the working table, so keys changed but not yet confirmed count as taken.
    // The selected row is skipped, which lets its own combination be pressed again.
    for (int32_t k = 0; k < KEY_BINDING_COUNT; ++k) {
        const KeyBinding& b = m_edited[size_t(k)].binding;
        if (k == m_selectedRow || b.shift != pressed.shift || b.ctrl != pressed.ctrl ||
            b.alt != pressed.alt || b.key != pressed.key)
            continue;
        // Another command holds the combination: refused, nothing changes.
        const std::string text =
            FormatTableText(GetTableText(kOptionTextTable, OPTION_KEY_TAKEN_ROW), {m_edited[size_t(k)].name});
        ShowOkBox(this, text.c_str());
        return false;
    }
    // Kept in m_edit alone, where Draw shows it at once; another key press simply replaces it
    // until the row is accepted or dropped.
    m_edit.binding = pressed;
    return false;
}

bool COptionWindow::ProcessMessages() {
    CMsgPort* port = GetPort();
    while (CMsg* msg = port ? port->Pop() : nullptr) {
        // Takes ownership of the message, so it is freed on each way out of the loop body, the
        // early continue included.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId != MESSAGE_BOX_ANSWER) continue;
        auto* word = dynamic_cast<CMsgWord*>(msg->m_pParameter.get());
        // Acts on the reset question when its answer is non-zero. This sets a mark and tells the
        // player; the options themselves are not changed here.
        if (word && word->m_value == OPTION_RESET_ANSWER && msg->m_extra != 0) {
            g_options.SetByte(OPT_RESET_MARK, 1);
            ShowOkBox(this, GetTableText(kOptionTextTable, 714));
        }
        if (word) word->m_value = 0;
    }
    return true;
}

// Finds the help text from the mouse's height below the window's top, or -1 between rows.
int32_t OptionHelpRow(int32_t tab, int32_t ry) {
    switch (tab) {
        case 0: {
            static constexpr int32_t kStepped[9] = {481, 482, 483, 484, 485, 486, 487, 488, 558};
            if (ry >= 37 && ry <= 55) return 478;
            if (ry >= 56 && ry <= 93) return 479;
            if (ry >= 94 && ry < 113) return 480;
            // Nine rows of 19 pixels each: ry 150 gives (150 - 113) / 19 = 1, row 482. The upper
            // bound of 284 keeps the index at 8 or below.
            if (ry >= 113 && ry < 284) return kStepped[(ry - 113) / 19];
            if (ry >= 290 && ry <= 309) return 494;
            if (ry >= 320 && ry <= 339) return 645;
            return -1;
        }
        case 1: {
            static constexpr int32_t kRows[13] = {499, 500, 501, 502, 503, 504, 505,
                                                  506, 507, 508, 509, 594, 544};
            // Thirteen bands of 23 pixels, each starting 2 above its boxes: ry 100 gives (100 -
            // 45) / 23 = 2, row 501.
            return ry >= 45 && ry < 45 + 23 * 13 ? kRows[(ry - 45) / 23] : -1;
        }
        case 2:
            if (ry >= 43 && ry <= 97) return 518;
            if (ry >= 103 && ry <= 151) return 519;
            if (ry >= 193 && ry <= 217) return 520;
            if (ry >= 223 && ry <= 247) return 521;
            return -1;
        default:
            return -1;
    }
}

bool COptionWindow::Update() {
    CBaseWindow::Update();
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    if (IsDrawOn() && mx >= m_x + 10 && mx <= m_x + 240)
        if (const int32_t row = OptionHelpRow(m_tab, my - m_y); row >= 0)
            if (ICursorObject* cursor = WindowCursor())
                cursor->SetText(GetTableText(kOptionTextTable, row), kWhite);
    // The sliders are read on their own tab only, where SelectTab has loaded them from the
    // options.
    if (m_tab == 2) {
        IUiSound* sound = GetUiSound();
        for (int which = 0; which < 2; ++which) {
            CScrollBar* slider = GetSlider(which);
            if (!slider || !sound) continue;
            // The position is held at 0 or above before the conversion, because a negative float
            // has no defined unsigned value. Fractions are dropped, so 57.9 counts as 57.
            const uint32_t position = uint32_t(std::max(0.0f, slider->GetScrollPos()));
            // Volumes are applied again only when the whole number changes, not on each update.
            if (position == g_options.GetU32(kSliderField[which])) continue;
            g_options.SetU32(kSliderField[which], position);
            // The first argument is true for the music slider, the second for the effect slider.
            sound->ReapplyVolumes(which == 1, which == 0);
        }
    }
    return true;
}

bool COptionWindow::Draw() {
    CBaseWindow::Draw();
    if (m_tab < 3) {
        if (!m_checkMark) return true;
        const std::vector<OptionBox>& boxes = OptionBoxes(m_tab);
        for (const OptionBox& box : boxes) {
            const uint8_t value = g_options.GetByte(box.field);
            // A toggle is marked for any non-zero byte, the other kinds when the byte equals their
            // value. If byte 4 holds 1, the second of its three radio boxes is marked.
            const bool marked = box.kind == OptionBoxKind::kToggle ? value != 0 : value == box.value;
            if (!marked) continue;
            m_checkMark->SetScreenPosition(m_x + box.x + 5, m_y + box.y - 8, 0);
            m_checkMark->Draw();
        }
        return true;
    }
    auto* bar = m_hotKeyBar.GetAs<CScrollBar>();
    const int32_t first = bar ? int32_t(bar->GetScrollPos()) : 0;
    // Stops at the last visible row or at the end of the table, whichever comes first.
    for (int32_t k = 0; k < m_visibleRows && first + k < KEY_BINDING_COUNT; ++k) {
        const int32_t row = first + k;
        const bool selected = row == m_selectedRow;
        // The selected row is drawn from m_edit, so a key just pressed is visible before it is
        // accepted.
        const OptionHotKey& e = selected ? m_edit : m_edited[size_t(row)];
        DrawItemText(m_x + 17, m_y + 44 + 14 * k, e.name, kWhite);
        // The box is filled before the shortcut is drawn, or it would cover the text. A row whose
        // binding is not enabled keeps an empty box.
        if (g_pDirect3D)
            g_pDirect3D->FillRect(m_x + 118, m_y + 43 + 14 * k, m_x + 238, m_y + 59 + 14 * k,
                                  selected ? kSelectedKeyBox : kKeyBox);
        if (e.binding.enabled) {
            char text[64];
            GetShortcutName(e.binding.ctrl, e.binding.alt, e.binding.shift, e.binding.key, text, sizeof text);
            DrawItemText(m_x + 120, m_y + 44 + 14 * k, text, kWhite);
        }
    }
    return true;
}
