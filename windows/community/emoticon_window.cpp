/*
 * Lets the player pick emoticons from a grid of groups, drag them into a row of slots, and send a
 * slot's emoticon through the game session. A cell number ties everything together: it gives the
 * text row, the picture (motion cell / 5, direction index cell % 5) and the place in a grid eight
 * columns wide. A drag runs from OnMouseDown through Draw to OnMouseUp, which fills the slot with
 * SetSlot and saves the character's slot file; Show reads that file again. Whether an emoticon may
 * be used is found by looking its text up in the character manager.
 */
#include "windows/community/emoticon_window.h"

#include <cstring>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "platform/paths.h"
#include "ui/button.h"
#include "ui/text_colours.h"
#include "ui/tooltip_window.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

// Rows of text table 14 whose text is the name of the group's animation, which GroupAnimation
// looks up.
constexpr int32_t kGroupNameRows[EMOTICON_GROUPS] = {160, 161, 162, 163, 745};
constexpr uint8_t kGroupButtonFrames[EMOTICON_GROUPS] = {5, 7, 4, 6, 8};
// The row of each group's cell 0 in text table 14. A cell's row is base plus cell: group 1, cell 8
// reads row 189 + 8 = 197.
constexpr int32_t kTextBaseRows[EMOTICON_GROUPS] = {164, 189, 219, 244, 746};
// The cells of each group that have a text, one bit a cell.
constexpr uint32_t kTextCells[EMOTICON_GROUPS] = {
    0x3FFFFu,                                                  // 0-17
    0x7Fu | 0x3F00u | 0xE0000u | (1u << 24),                   // 0-6, 8-13, 17-19, 24
    0x7Fu | (1u << 8) | (1u << 10) | (1u << 11) | (7u << 16),  // 0-6, 8, 10-11, 16-18
    0x1Fu,                                                     // 0-4
    0xFFFFu,                                                   // 0-15
};
// Boxes of 24 pixels repeat every 31, so the 7 pixels between two boxes belong to neither in
// CellAt and SlotAt.
constexpr int32_t kCellSize = 24, kCellPitch = 31;
constexpr uint16_t kShowSound = 77;

uint32_t GroupAnimation(int32_t group) {
    if (group < 0 || group >= EMOTICON_GROUPS) return 0;
    return FindAniByName(GetTableText(14, kGroupNameRows[group]));
}

// Returns null for an unknown group, a missing animation or an index out of range, so values read
// from a slot file can be passed in unchecked. The motion limit keeps the cast to a byte from
// wrapping 256 to 0.
std::unique_ptr<CAniObject> MakeEmoticon(int32_t group, uint32_t motion, uint32_t directionIndex) {
    const uint32_t animation = GroupAnimation(group);
    if (animation == 0 || directionIndex >= 5 || motion > 255) return nullptr;
    return MakeWindowImage(animation, uint8_t(motion), EMOTICON_DIRECTIONS[directionIndex]);
}

bool InBox(int32_t x, int32_t y, int32_t left, int32_t top) {
    return x >= left && x < left + kCellSize && y >= top && y < top + kCellSize;
}

void DrawAt(CAniObject* object, int32_t x, int32_t y) {
    if (!object) return;
    object->SetScreenPosition(x, y, 0);
    object->Draw();
}

std::string SlotFile() {
    return CharacterFileName(PlayerCharName(), "EMD");
}

}  // namespace

// Never returns null: a bad group or cell, a cell without its bit in kTextCells and a missing
// table row all give "". The mask has 32 bits, so cell numbers must stay below 32.
const char* EmoticonText(int32_t group, int32_t cell) {
    if (group < 0 || group >= EMOTICON_GROUPS || cell < 0 || cell >= EMOTICON_CELLS) return "";
    if (!(kTextCells[group] >> cell & 1u)) return "";
    const char* text = GetTableText(14, kTextBaseRows[group] + cell);
    return text ? text : "";
}

// The qualified call names this class's own Create, since a virtual call from a constructor would
// not reach a derived class anyway.
CEmoticonWindow::CEmoticonWindow() {
    CEmoticonWindow::Create();
}

CEmoticonWindow::~CEmoticonWindow() {
    CEmoticonWindow::Release();
}

bool CEmoticonWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(EMOTICON_WINDOW_NAME);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, EMOTICON_WINDOW_NAME, image, image == 0);
    if (m_pAniObject) {
        m_pAniObject->SetMotion(0);
        m_pAniObject->SetDirection(2);
    }
    m_draggable = 1;
    // Slots and their pictures are cleared together; the saved ones come back when Show loads
    // them.
    m_slots = EmoticonSlots{};
    for (auto& object : m_slotObjects) object.reset();
    m_group = 0;
    m_hoveredCell = m_dragCell = -1;
    m_dragging = 0;
    MakeChildButton("1V1CHAT_CLOSE_BUTTON", this, FindAniByName("CommonIcons"), 1);
    for (int32_t k = 0; k < EMOTICON_GROUPS; ++k)
        MakeChildButton(("EMOTICON_GROUP_BUTTON" + std::to_string(k)).c_str(), this, image,
                        kGroupButtonFrames[k]);
    if (CButton* macro = MakeChildButton("EMOTICON_CHAT_MACRO", this, FindAniByName("ChatMacroWindow"), 2))
        macro->SetToolTip(true, GetTableText(14, 159), WINDOW_TOOLTIP_PARAM);
    // Each group's pictures are made up front, so switching groups only changes m_group. Cell 17
    // becomes motion 3, direction index 2; cells without a picture stay null.
    for (int32_t g = 0; g < EMOTICON_GROUPS; ++g)
        for (int32_t c = 0; c < EMOTICON_CELLS; ++c)
            m_palette[g][c] = MakeEmoticon(g, uint32_t(c / 5), uint32_t(c % 5));
    m_overlay = MakeWindowImage(image, 3, 2);
    if (m_overlay) m_overlay->Play(true);
    m_toolTip = std::make_unique<CToolTipWindow>();
    // Comes after the buttons are made, because SetPosition finds them by name and places them.
    SetPosition(250, 150);
    return true;
}

bool CEmoticonWindow::Release() {
    for (auto& group : m_palette)
        for (auto& cell : group) cell.reset();
    for (auto& object : m_slotObjects) object.reset();
    m_overlay.reset();
    m_toolTip.reset();
    return CBaseWindow::Release();
}

// Keeps only a window that implements IChatMacros; other windows leave the link as it was.
void CEmoticonWindow::LinkWindow(CBaseWindow* other) {
    if (dynamic_cast<IChatMacros*>(other)) m_chatMacro.Assign(other);
}

// The child buttons are moved here by fixed offsets from the window's corner; a button that was
// not made is skipped.
bool CEmoticonWindow::SetPosition(int32_t x, int32_t y) {
    if (CButton* close = FindChildButton(this, "1V1CHAT_CLOSE_BUTTON")) close->SetPosition(x + 305, y + 4);
    if (CButton* macro = FindChildButton(this, "EMOTICON_CHAT_MACRO")) macro->SetPosition(x + 275, y + 15);
    for (int32_t k = 0; k < EMOTICON_GROUPS; ++k)
        if (CButton* group = FindChildButton(this, ("EMOTICON_GROUP_BUTTON" + std::to_string(k)).c_str()))
            group->SetPosition(x + 5, y + 34 + 25 * k);
    return CBaseWindow::SetPosition(x, y);
}

// Returns the cell whose 24-pixel box holds the point, or -1. Cell 17 is column 1, row 2, so its
// box starts at 85 + 31 = 116 across and 35 + 62 = 97 down.
int32_t CEmoticonWindow::CellAt(int32_t x, int32_t y) const {
    for (int32_t c = 0; c < EMOTICON_CELLS; ++c)
        if (InBox(x, y, m_x + 85 + kCellPitch * (c % 8), m_y + 35 + kCellPitch * (c / 8))) return c;
    return -1;
}

int32_t CEmoticonWindow::SlotAt(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < EMOTICON_SLOTS; ++i)
        if (InBox(x, y, m_x + 22 + kCellPitch * i, m_y + 171)) return i;
    return -1;
}

// A cell can be dragged or show a tip only if its picture exists and has a current motion.
bool CEmoticonWindow::CellUsable(int32_t cell) const {
    CAniObject* object = cell >= 0 && cell < EMOTICON_CELLS ? m_palette[m_group][cell].get() : nullptr;
    return object && object->GetCurrentMotionId() != -1;
}

// A cell with no text, or with the text "NULL", is not greyed. A text that matches no emoticon is.
bool CEmoticonWindow::Greyed(int32_t group, int32_t cell) const {
    const char* text = EmoticonText(group, cell);
    if (!text[0] || std::strcmp(text, "NULL") == 0) return false;
    // Without a character manager the id is -1, so the test below stops before using the null
    // pointer.
    const int32_t id = g_pCharMgr ? g_pCharMgr->FindEmoticonByText(text) : -1;
    return id == -1 || !g_pCharMgr->CanUseEmoticon(g_pCharMgr->GetPlayer(), uint32_t(id));
}

const char* CEmoticonWindow::GetToolTipText() const {
    // An emptied tip hides and keeps its old line.
    return m_toolTip && m_toolTip->IsUpdateOn() ? m_toolTip->GetFirstLine() : "";
}

// Keeps a slot's value and its picture in step, so change slots through here. The index is not
// checked, and saving is left to the caller.
void CEmoticonWindow::SetSlot(int32_t slot, const EmoticonSlot& value) {
    m_slots[size_t(slot)] = value;
    m_slotObjects[slot] =
        value.Empty() ? nullptr : MakeEmoticon(int32_t(value.group), value.motion, value.directionIndex);
}

// Without a player character or a readable file the slots stay as they are.
void CEmoticonWindow::LoadEmoticonSlots() {
    const std::string file = SlotFile();
    std::vector<uint8_t> bytes;
    if (!HasPlayerChar() || file.empty() || !plat::ReadWholeFile(file, bytes, EMOTICON_FILE_MAX)) return;
    // Parsing starts from a copy of the current slots, so whatever the parser does not write keeps
    // its value.
    EmoticonSlots read = m_slots;
    ParseEmoticonSlots(bytes.data(), bytes.size(), &read);
    // Rebuilds only slots that changed or that hold a value but no picture; the others keep their
    // picture object.
    for (int32_t i = 0; i < EMOTICON_SLOTS; ++i)
        if (!(read[size_t(i)] == m_slots[size_t(i)]) || (!read[size_t(i)].Empty() && !m_slotObjects[i]))
            SetSlot(i, read[size_t(i)]);
}

void CEmoticonWindow::SaveEmoticonSlots() const {
    const std::string file = SlotFile();
    if (!HasPlayerChar() || file.empty()) return;
    const std::vector<uint8_t> bytes = BuildEmoticonSlots(m_slots);
    plat::WriteFileAtomic(file, bytes.data(), bytes.size());
}

// The result tells whether the slot holds an emoticon with a text, not whether one was sent: it is
// also true when the player may not use it.
bool CEmoticonWindow::UseSlot(int32_t slot) {
    if (slot < 0 || slot >= EMOTICON_SLOTS || !m_slotObjects[slot]) return false;
    const EmoticonSlot& s = m_slots[size_t(slot)];
    // Turns the stored pair back into the cell number: motion 3, direction index 2 gives 3 * 5 + 2
    // = 17.
    const char* text = EmoticonText(int32_t(s.group), int32_t(s.motion * 5 + s.directionIndex));
    if (!text[0]) return false;
    if (g_pCharMgr) {
        const int32_t id = g_pCharMgr->FindEmoticonByText(text);
        if (id != -1 && g_pCharMgr->CanUseEmoticon(g_pCharMgr->GetPlayer(), uint32_t(id)))
            GameSession().SendEmoticon(uint8_t(id));
    }
    return true;
}

bool CEmoticonWindow::Show() {
    CBaseWindow::Show();
    LoadEmoticonSlots();
    PlayCommunityEffect(kShowSound);
    return true;
}

// Ends a drag without filling a slot. m_dragCell may keep its old value, since Draw and OnMouseUp
// test m_dragging first.
bool CEmoticonWindow::Hide() {
    m_dragging = 0;
    return CBaseWindow::Hide();
}

bool CEmoticonWindow::SetActive(bool active, bool keepOrder) {
    if (!active && m_toolTip) m_toolTip->SetText("", kWhite);
    return CBaseWindow::SetActive(active, keepOrder);
}

// Uses a wider area than CellAt: 31 pixels from -10 to +20 around the drawing point, equal to the
// pitch, so neighbours meet without gap or overlap. Cell 0 covers 86 to 116 across, cell 1 117 to
// 147.
void CEmoticonWindow::HoverCell() {
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    m_hoveredCell = -1;
    for (int32_t c = 0; c < EMOTICON_CELLS && m_hoveredCell < 0; ++c) {
        const int32_t dx = mx - (m_x + 96 + kCellPitch * (c % 8)),
                      dy = my - (m_y + 46 + kCellPitch * (c / 8));
        if (dx >= -10 && dx <= 20 && dy >= -10 && dy <= 20) m_hoveredCell = c;
    }
}

bool CEmoticonWindow::Draw() {
    if (!IsDrawOn()) return true;
    // The base Draw may destroy this window; the weak reference shows that before a member is
    // touched again.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    DrawAt(m_overlay.get(), m_x, m_y);
    // During a drag the hovered cell stays the one OnMouseDown set.
    if (!m_dragging) HoverCell();
    // The grey flag is set before each draw, so it follows what the player can use at that moment.
    // An empty slot has no picture and returns before its group is looked at.
    const auto place = [&](CAniObject* object, int32_t group, int32_t cell, int32_t x, int32_t y) {
        if (!object) return;
        object->SetFlag148(Greyed(group, cell) ? 1 : 0);
        DrawAt(object, x, y);
    };
    for (int32_t c = 0; c < EMOTICON_CELLS; ++c)
        place(m_palette[m_group][c].get(), m_group, c, m_x + 96 + kCellPitch * (c % 8),
              m_y + 46 + kCellPitch * (c / 8));
    // Drawn a second time, after the whole grid, so that its neighbours do not cover it.
    if (m_hoveredCell >= 0)
        place(m_palette[m_group][m_hoveredCell].get(), m_group, m_hoveredCell,
              m_x + 96 + kCellPitch * (m_hoveredCell % 8), m_y + 46 + kCellPitch * (m_hoveredCell / 8));
    for (int32_t i = 0; i < EMOTICON_SLOTS; ++i) {
        const EmoticonSlot& s = m_slots[size_t(i)];
        place(m_slotObjects[i].get(), int32_t(s.group), int32_t(s.motion * 5 + s.directionIndex),
              m_x + 34 + kCellPitch * i, m_y + 183);
    }
    // Moves the grid's own picture object to the mouse and draws it again; the next frame's grid
    // pass puts it back.
    if (m_dragging && m_dragCell >= 0)
        place(m_palette[m_group][m_dragCell].get(), m_group, m_dragCell, WindowMouseX(), WindowMouseY());
    if (m_toolTip) {
        m_toolTip->SetPosition(WindowMouseX(), WindowMouseY() - 30);
        m_toolTip->Draw();
    }
    return true;
}

// Only an active window shows a tip. Its text is set anew on each update, and an empty text hides
// it.
bool CEmoticonWindow::Update() {
    if (!IsActive()) {
        if (m_toolTip) m_toolTip->SetText("", kWhite);
        return CBaseWindow::Update();
    }
    if (m_toolTip) m_toolTip->Update();
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self || !m_toolTip) return true;
    const int32_t cell = CellAt(WindowMouseX(), WindowMouseY());
    m_toolTip->SetText(cell >= 0 && CellUsable(cell) ? EmoticonText(m_group, cell) : "", kWhite);
    return true;
}

// A press with button 0 on a usable cell, with no control under it, starts a drag. False reports
// the press as handled.
bool CEmoticonWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (button == 0 && !control) {
        const int32_t cell = CellAt(x, y);
        if (cell >= 0 && CellUsable(cell)) {
            m_dragging = 1;
            m_dragCell = m_hoveredCell = cell;
            return false;
        }
    }
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

// Releasing any button ends the drag. Off the slots nothing changes; on a slot the dragged cell
// replaces what was there and the slots are saved at once.
bool CEmoticonWindow::OnMouseUp(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!m_dragging) return CBaseWindow::OnMouseUp(button, x, y, control);
    m_dragging = 0;
    const int32_t slot = SlotAt(x, y);
    if (slot >= 0 && m_dragCell >= 0) {
        SetSlot(slot, {uint32_t(m_group), uint32_t(m_dragCell / 5), uint32_t(m_dragCell % 5)});
        SaveEmoticonSlots();
    }
    m_dragCell = -1;
    return false;
}

// Button 1 on a filled slot empties it and saves; clicks on the child buttons are told apart by
// name.
bool CEmoticonWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control && button == 1) {
        // A click beside the window (and its slots) is left to the windows
        // below it.
        const int32_t slot = SlotAt(x, y);
        // Brings the window's rectangle up to date before HitTest relies on it.
        UpdateRect();
        if (slot < 0 && !HitTest(x, y)) return true;
        if (slot >= 0 && m_slotObjects[slot]) {
            SetSlot(slot, EmoticonSlot{});
            SaveEmoticonSlots();
        }
        return false;
    }
    if (control && control->IsInputOn() && IsClickOn(control, x, y)) {
        const char* name = control->GetName();
        for (int32_t k = 0; k < EMOTICON_GROUPS; ++k)
            if (SameText(name, ("EMOTICON_GROUP_BUTTON" + std::to_string(k)).c_str())) {
                m_group = k;
                return false;
            }
        if (SameText(name, "1V1CHAT_CLOSE_BUTTON")) {
            // Hide drops a running drag, and SetActive then clears the tip.
            Hide();
            SetActive(false, false);
            return false;
        }
        if (SameText(name, "EMOTICON_CHAT_MACRO")) {
            // The link is weak, so the macro window may be gone by now; the cast then gives null
            // and the click does nothing more.
            auto* macros = dynamic_cast<IChatMacros*>(m_chatMacro.GetAs<CBaseWindow>());
            if (IsActive() && macros) {
                SetActive(false, false);
                macros->Open();
            }
            return false;
        }
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}
