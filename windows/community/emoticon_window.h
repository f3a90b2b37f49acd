// CEmoticonWindow ("EmoticonWindow"): the game's emoticons in five groups of
// up to 32 cells, dragged into ten quick slots that the digit keys send. The
// slots are the character's "%s.EMD"; a button opens the chat macro window.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/base_window.h"
#include "ui/game_scene_windows.h"
#include "ui/window_links.h"
#include "windows/community/chat_macro_files.h"

class CAniObject;
class CToolTipWindow;

inline constexpr char EMOTICON_WINDOW_NAME[] = "EmoticonWindow";
inline constexpr int32_t EMOTICON_CELLS = 32;

// The text of the emoticon (group, cell) that the emoticon table matches;
// "" when the cell has none (it shows no tip and is never sent).
const char* EmoticonText(int32_t group, int32_t cell);

class CEmoticonWindow : public CBaseWindow, public IEmoticonSlots, public IWindowLink {
public:
    CEmoticonWindow();
    ~CEmoticonWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseUp(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetActive(bool active, bool keepOrder) override;
    bool SetPosition(int32_t x, int32_t y) override;

    bool UseSlot(int32_t slot) override;
    void LoadEmoticonSlots() override;
    // The chat macro window its button opens.
    void LinkWindow(CBaseWindow* other) override;

    void SaveEmoticonSlots() const;
    const EmoticonSlots& Slots() const { return m_slots; }
    int32_t GetGroup() const { return m_group; }
    const char* GetToolTipText() const;
    // The palette cell (of the current group) or quick slot under the point, -1 for none.
    int32_t CellAt(int32_t x, int32_t y) const;
    int32_t SlotAt(int32_t x, int32_t y) const;

private:
    void SetSlot(int32_t slot, const EmoticonSlot& value);
    bool CellUsable(int32_t cell) const;
    bool Greyed(int32_t group, int32_t cell) const;
    void HoverCell();

    std::unique_ptr<CAniObject> m_palette[EMOTICON_GROUPS][EMOTICON_CELLS];
    std::unique_ptr<CAniObject> m_slotObjects[EMOTICON_SLOTS];
    EmoticonSlots m_slots;
    std::unique_ptr<CAniObject> m_overlay;
    std::unique_ptr<CToolTipWindow> m_toolTip;
    int32_t m_group = 0;
    int32_t m_hoveredCell = -1;
    int32_t m_dragCell = -1;
    CWeakRef m_chatMacro;
    uint8_t m_dragging = 0;
};
