// CComboSetupWindow ("COMBO_SETUP_WINDOW"): edits one combo. The learned
// combo skills (at most four) and the finishes the server allows are listed
// on two tabs; a double click or a drag fills a slot or chooses the finish;
// the preview plays the slots' motions on a model of the player's character
// (the character with id 4); save stores the combo and sends it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/base_window.h"
#include "ui/window_mgr.h"
#include "windows/play/combo_window.h"

class CAniObject;
class CButton;
class CChar;
class CScrollBar;

inline constexpr char COMBO_SETUP_PICTURE_NAME[] = "Combo_Setup_Window";
inline constexpr int32_t COMBO_CANDIDATES = 4, COMBO_VISIBLE_ROWS = 4;
// The model the preview plays on; the character manager finds it by this id.
inline constexpr uint32_t COMBO_PREVIEW_CHAR_ID = 4;
inline constexpr char COMBO_PREVIEW_CHAR_NAME[] = "QuillMarrow";

// The tag of a skill type (skill-table column 16) and of a level kind (level
// column 30); empty past the known ones.
const char* ComboSkillTypeTag(uint32_t type);
const char* ComboLevelKindTag(uint32_t kind);
// The motion the preview plays for a skill kind (skill-table column 5), -1
// for a kind that has none.
int32_t ComboPreviewMotion(uint32_t kind);

class CComboSetupWindow : public CBaseWindow, public IAniDropTarget, public IComboWindowView {
public:
    enum { TAB_SKILLS = 0, TAB_FINISHES = 1 };
    enum { CONTROL_CANCEL = 0, CONTROL_PREVIEW = 1, CONTROL_SAVE = 2 };

    CComboSetupWindow();
    ~CComboSetupWindow() override;

    bool Create() override;
    bool Release() override;
    // Shown; asks the server for the finishes, finds the preview model and
    // loads the combo.
    bool Show() override;
    bool Draw() override;
    // The base update, the preview model and the hover texts.
    bool Update() override;
    bool UpdateRect() override;
    bool SetPosition(int32_t x, int32_t y) override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    // IAniDropTarget: a candidate's icon or a finish picture let go over the window.
    void OnAniObjectDrop(CAniObject* object) override { DropIcon(object); }

    void SetCombo(int32_t combo) { m_combo = combo; }
    // Shown at least once.
    bool WasOpened() const { return m_opened != 0; }
    void SetSelectedSlot(int32_t slot) { m_selectedSlot = slot; }
    // The slots, the candidates and the finish from the character.
    void LoadCombo();
    // IComboWindowView: while shown, the combo skills learned since are
    // offered (the slots being edited stay); combos filled for the first
    // time are loaded whole.
    void OnCombosChanged() override;
    void SetTab(int32_t tab);
    // The slot (skills) or list item under the pointer, -1 for none.
    int32_t HitTestSlot() const;
    int32_t HitTestList() const;
    // The list item at the point, -1 for none.
    int32_t ListItemAt(int32_t x, int32_t y) const;
    void DropIcon(CAniObject* object);
    // Which of finishes 1-4 may be chosen (the server's answer).
    void SetFinishFlags(const uint8_t flags[COMBO_FINISHES]);
    void StartPreview();
    void StepPreview();
    void Save();

    int32_t Combo() const { return m_combo; }
    int32_t Tab() const { return m_tab; }
    int32_t SlotCount() const { return m_slotCount; }
    uint32_t Slot(int32_t slot) const { return slot >= 0 && slot < COMBO_SLOTS ? m_sequence[slot] : 0; }
    int32_t Finish() const { return m_finish; }
    int32_t SelectedSlot() const { return m_selectedSlot; }
    int32_t CandidateCount() const { return m_candidateCount; }
    uint32_t CandidateRow(int32_t n) const { return n >= 0 && n < m_candidateCount ? m_candidateRows[n] : 0; }
    CAniObject* CandidateIcon(int32_t n) const {
        return n >= 0 && n < COMBO_CANDIDATES ? m_candidateIcons[n].get() : nullptr;
    }
    CAniObject* FinishImage(int32_t f) const {
        return f >= 0 && f <= COMBO_FINISHES ? m_finishImages[f].get() : nullptr;
    }
    bool IsFinishAvailable(int32_t f) const { return f >= 1 && f <= COMBO_FINISHES && m_finishFlags[f - 1]; }
    bool IsPreviewPlaying() const { return m_previewPlaying != 0; }
    int32_t PreviewStep() const { return m_previewStep; }
    CChar* PreviewChar() const;
    // The three lines shown for the preview's step (empty when not playing).
    std::string PreviewTypeName() const;
    std::string PreviewTimes() const;
    // The hover text of a candidate.
    std::string CandidateHoverText(int32_t n) const;
    // The two lines of a candidate in the list.
    std::string CandidateLine(int32_t n, int line) const;
    CButton* GetControlButton(int32_t id) const { return id >= 0 && id < 3 ? m_controls[id] : nullptr; }
    CButton* GetCloseButton() const { return m_close; }
    // 0 skill tab unselected, 1 selected, 2 finish tab unselected, 3 selected.
    CButton* GetTabButton(int32_t n) const { return n >= 0 && n < 4 ? m_tabs[n] : nullptr; }
    CScrollBar* GetListScrollBar() const { return m_listBar; }

private:
    // The combo skills the character has learned, in learned order.
    void LoadCandidates(const CCharData& data);
    bool IsBlocked(int32_t item) const;
    int32_t ListPosition() const;
    void Close();
    // True when the model found is new to the window (and dressed).
    bool FindPreviewChar();
    void MakePreviewChar();
    void DressPreviewChar();
    void EndPreview();
    void FillSlot(int32_t slot, uint32_t row);
    void DrawSkillList(int32_t hovered);
    void DrawFinishList(int32_t hovered);
    void DrawSlots();
    void DrawPreview();
    void StartDrag(CAniObject* icon);

    uint8_t m_opened = 0;
    int32_t m_tab = TAB_SKILLS;
    CButton* m_close = nullptr;
    CButton* m_controls[3] = {};
    CButton* m_tabs[4] = {};
    int32_t m_combo = 0;
    int32_t m_slotCount = 0;
    uint32_t m_sequence[COMBO_SLOTS] = {};
    int32_t m_finish = -1;
    int32_t m_candidateCount = 0;
    std::unique_ptr<CAniObject> m_candidateIcons[COMBO_CANDIDATES];
    uint32_t m_candidateRows[COMBO_CANDIDATES] = {};
    std::unique_ptr<CAniObject> m_lockedSlotImage;
    int32_t m_visibleRows = COMBO_VISIBLE_ROWS;
    CScrollBar* m_listBar = nullptr;
    CWeakRef m_previewChar;  // null until found
    uint8_t m_previewPlaying = 0;
    int32_t m_previewStep = -1;
    int32_t m_hovered = -1;
    int32_t m_selectedSlot = 0;
    std::unique_ptr<CAniObject> m_listHighlight;
    std::unique_ptr<CAniObject> m_iconFrame;
    std::unique_ptr<CAniObject> m_slotHighlight;
    uint8_t m_finishFlags[COMBO_FINISHES] = {};
    std::unique_ptr<CAniObject> m_finishImages[COMBO_FINISHES + 1];
};
