// CComboWindow ("COMBO_WINDOW"): the character's three combos, each a row of
// its slot skills' icons, its finish and its number. A combo button chooses
// the combo in use; a double click on a row opens the set-up window
// ("COMBO_SETUP_WINDOW") for that combo. It docks like the skill window.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/base_window.h"
#include "windows/play/item_window_parts.h"
#include "world/chars/char_skills.h"

class CAniObject;
class CButton;
class CCharData;

inline constexpr char COMBO_WINDOW_NAME[] = "COMBO_WINDOW";
inline constexpr char COMBO_WINDOW_PICTURE_NAME[] = "Combo_Window";
inline constexpr int32_t COMBO_COUNT = 3, COMBO_SLOTS = 5, COMBO_FINISHES = 4;
// The finishes' pictures: animation 546, motion 0, a direction for each of
// finishes 1-4.
inline constexpr uint32_t COMBO_FINISH_ANIMATION = 546;
inline constexpr uint8_t COMBO_FINISH_DIRECTIONS[COMBO_FINISHES + 1] = {0, 2, 0, 14, 12};
// Text table 14: the refusal while the character is busy.
inline constexpr int COMBO_BUSY_TEXT = 3;

// The combo the window shows in use: the one asked of the server while the
// request is pending, else the current one.
int32_t ComboOverride(const CCharData& data);
int32_t ComboShownInUse(const CCharData& data);
// The finish pictures 0-4 (entry 0 none).
void MakeFinishImages(std::unique_ptr<CAniObject> (&images)[COMBO_FINISHES + 1]);

class CComboWindow : public CBaseWindow, public IComboWindowView {
public:
    CComboWindow();
    ~CComboWindow() override;

    bool Create() override;
    bool Release() override;
    // Shown, taking input; the combos copied from the character. False
    // without a player.
    bool Show() override;
    // The base hide, docked (mode 2).
    bool Hide() override;
    bool Draw() override;
    // The base update and a combo row's hover text.
    bool Update() override;
    bool UpdateRect() override;
    bool SetPosition(int32_t x, int32_t y) override;
    bool SetStateValue(int32_t value) override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;

    // The combos copied again (after one was saved); false without a player.
    bool Reload();
    // IComboWindowView: the character's combos were filled while shown.
    void OnCombosChanged() override;
    // The combo row under the point (the press point while the left button
    // is held), -1 for none.
    int32_t HitTestCombo();

    int32_t SlotCount() const { return m_slotCount; }
    uint32_t SlotRow(int32_t combo, int32_t slot) const;
    bool HasSlotIcon(int32_t combo, int32_t slot) const;
    CButton* GetComboButton(int32_t combo) const {
        return combo >= 0 && combo < COMBO_COUNT ? m_comboButtons[combo] : nullptr;
    }
    const CTitleButtons& TitleButtons() const { return m_titleButtons; }

private:
    bool CopyCombos();
    void SelectCombo(int32_t combo);

    CTitleButtons m_titleButtons;
    CButton* m_comboButtons[COMBO_COUNT] = {};
    int32_t m_hovered = -1;
    int32_t m_slotCount = 0;
    std::unique_ptr<CAniObject> m_icons[COMBO_COUNT][COMBO_SLOTS];
    uint32_t m_rows[COMBO_COUNT][COMBO_SLOTS] = {};
    std::unique_ptr<CAniObject> m_finishImages[COMBO_FINISHES + 1];
    int32_t m_pressX = 0, m_pressY = 0;
};
