// COptionWindow ("Z5_OPTION_WINDOW", picture "Option_Window"): the player's
// options while playing, on four tabs: two pages of check boxes, the sound
// page with the two volume sliders, and the hot keys. A check box takes
// effect and saves the options file at once; a slider takes effect at once;
// hot keys are edited on a copy that the confirm button makes live.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base_object.h"
#include "core/key_bindings.h"
#include "ui/base_window.h"
#include "windows/play/item_window_parts.h"

class CAniObject;
class CButton;
class CScrollBar;

inline constexpr char OPTION_WINDOW_NAME[] = "Z5_OPTION_WINDOW";
inline constexpr char OPTION_WINDOW_PICTURE[] = "Option_Window";
inline constexpr int OPTION_TAB_COUNT = 4;
inline constexpr int32_t OPTION_HOTKEY_ROWS = 20;
// A message-box answer with this parameter (OK) marks the options block (byte 6405).
inline constexpr uint32_t OPTION_RESET_ANSWER = 32;
inline constexpr size_t OPT_RESET_MARK = 6405;
// Text table 14's row of a key combination another command holds.
inline constexpr int OPTION_KEY_TAKEN_ROW = 629;

// One hot-key entry as the window edits it: the name and the binding.
struct OptionHotKey {
    char name[KEY_BINDING_NAME_SIZE] = {};
    KeyBinding binding;
};

// What a check box does to its field.
enum class OptionBoxKind : uint8_t { kRadio, kToggle, kOn, kOff };
struct OptionBox {
    int16_t x, y;
    uint16_t field;
    OptionBoxKind kind;
    uint8_t value;  // a radio box's value
    int16_t helpRow;
};
// The check boxes of tab 0-2, in their groups' order.
const std::vector<OptionBox>& OptionBoxes(int tab);
// The help row (text table 14) of the line at ry below the window's top on
// tab 0-2; -1 between the lines and on tab 3.
int32_t OptionHelpRow(int32_t tab, int32_t ry);

class COptionWindow : public CBaseWindow {
public:
    COptionWindow();
    ~COptionWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetStateValue(int32_t value) override;
    bool SetPosition(int32_t x, int32_t y) override;

    void SelectTab(int32_t tab);
    // A check box of the current tab clicked: its field, its effect, and the file saved.
    void ClickBox(int32_t index);
    // A click on the hot-key list at (x, y): picks the row under it.
    void PickHotKeyRow(int32_t x, int32_t y);
    void ConfirmHotKeys();
    void CancelHotKeys();
    void DefaultHotKeys();

    int32_t GetTab() const { return m_tab; }
    int32_t GetSelectedRow() const { return m_selectedRow; }
    const OptionHotKey& GetEditedRow(int32_t row) const { return m_edited[size_t(row)]; }
    const OptionHotKey& GetEditEntry() const { return m_edit; }
    CButton* GetBox(int32_t tab, int32_t index) const;
    CButton* GetTabButton(int32_t tab) const;
    CScrollBar* GetSlider(int which) const;
    CButton* GetKeyButton(int which) const;  // 0 default, 1 confirm, 2 cancel
    const CTitleButtons& TitleButtons() const { return m_titleButtons; }

private:
    void LoadLiveTable(std::vector<OptionHotKey>& into) const;
    void RunEffect(const OptionBox& box, uint8_t value);
    void SetSliderInput(int which, bool takesInput);
    void Layout();
    void WriteBackEdit();

    CTitleButtons m_titleButtons;
    CWeakRef m_sliders[2];
    CWeakRef m_hotKeyBar;
    CWeakRef m_tabs[OPTION_TAB_COUNT][2];  // [tab][0 selected, 1 unselected]
    std::vector<CWeakRef> m_boxes[3];
    CWeakRef m_keyButtons[3];
    std::unique_ptr<CAniObject> m_checkMark;
    int32_t m_tab = 0;
    int32_t m_visibleRows = OPTION_HOTKEY_ROWS;
    std::vector<OptionHotKey> m_edited;
    std::vector<OptionHotKey> m_defaults;
    int32_t m_selectedRow = -1;
    OptionHotKey m_edit;
};
