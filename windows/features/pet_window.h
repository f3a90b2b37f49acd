// CPetWindow ("Pet_Interface"): the player's pet. A bar at the bottom of the
// screen (page 0) that unfolds into seven pages: the pet's name, stage,
// gauges and items (1), its learned skills (2), an offered skill to learn
// (3), a learned skill (4), the second skill list (5), the turnable picture
// (6) and the evolution (7). The server owns the pet: every action is a pet
// request (window byte 1), every change a pet record the window takes from
// its port. Items are fed by dropping them on the pet's picture.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/items/item_targets.h"

class CAniObject;
class CButton;
class CDataTable;
class CEditBox;
class CItemIcon;
class CMessageBox;
class CPetChar;
class CPetMessageBox;

inline constexpr int32_t PET_PAGES = 8;
inline constexpr size_t PET_NAME_BYTES = 16;
inline constexpr size_t PET_LEARNED_ICONS = 5, PET_OFFERED_ICONS = 16;
inline constexpr uint32_t PET_FEED_QUESTION = 25, PET_LEARN_QUESTION = 26;
inline constexpr uint32_t PET_KIND_FIRST = 2100000;
inline constexpr uint16_t PET_WARNING_SOUND = 10;
inline constexpr const char* PET_NAME_EDIT_BOX = "PET_NAME_EDITBOX";
inline constexpr const char* PET_TALK_TABLE_NAME = "pet talk";
inline constexpr int PET_TALK_TABLE = 111;
// The ask-before-feeding option byte (on by default).
inline constexpr size_t OPT_PET_ASK_FEED = 22;

// The name as kept: at most 16 bytes, cut between characters.
std::string CutPetName(const char* name);
// The part of the gauge filled, 0 to 1; a maximum of 0 is an empty gauge.
double PetGaugeRatio(uint32_t value, uint32_t maximum);
// The talk record's entry for the intimacy (0-4).
int32_t PetTalkEntry(uint32_t intimacy);

struct PetRecord {
    uint32_t kind = 0;
    std::string name;
    uint32_t stage = 0, experience = 0, next = 0;
    uint16_t intimacy = 0, value = 0, maximum = 0;
    uint32_t appearance = 0;
    std::vector<uint32_t> items, learned, second;
};

// The evolve button's rule: experience full (and not 0), intimacy 8000 or
// more, a learned skill for every stage, below stage 4.
bool PetCanEvolve(const PetRecord& pet);

class CPetWindow : public CBaseWindow, public IItemIconTarget {
public:
    CPetWindow();
    ~CPetWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    // An open question goes with the window and a held item is let go.
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    // The page's picture, or the page's size without one.
    bool UpdateRect() override;

    // ---- The server's records ----
    void SetPetInfo(const char* kindText, const char* name, uint32_t stage, uint32_t experience,
                    uint32_t next, uint16_t intimacy, uint16_t value, uint16_t maximum, uint32_t appearance,
                    const std::vector<uint32_t>& items, const std::vector<uint32_t>& learned,
                    const std::vector<uint32_t>& second);
    void SetPetStats(uint32_t stage, uint32_t experience, uint32_t next, uint16_t intimacy, uint16_t value,
                     uint16_t maximum);
    void SetSkillChoices(const std::vector<uint32_t>& ids);
    void ShowEvolution(const char* kindText);
    // The warning's box is the handler's: the window blinks and sounds.
    void ShowWarning();

    void SetPage(int32_t page);
    // The hatch: the option set and the window shown.
    void ShowAfterHatch();

    // ---- Items ----
    void DropIcon(CItemIcon* icon, int32_t mouseX, int32_t mouseY) override {
        OnItemDrop(icon, mouseX, mouseY);
    }
    void OnItemDrop(CItemIcon* icon, int32_t mouseX, int32_t mouseY);
    void FeedHeldItem();

    // ---- Read by tests ----
    int32_t GetPage() const { return m_page; }
    const PetRecord& Pet() const { return m_pet; }
    const std::vector<uint32_t>& Offered() const { return m_offered; }
    int32_t GetSelected() const { return m_selected; }
    bool HasPet() const { return m_preview != nullptr; }
    bool IsBlinking() const { return m_blink; }
    bool IsPopupOpen() const { return m_popupOpen; }
    int32_t GetPopupEntry() const { return m_popupEntry; }
    // The pop-up's entry at the point: 1 the upper, 2 the lower, 0 none.
    int32_t PopupEntryAt(int32_t x, int32_t y) const;
    CItemIcon* GetHeldItem() const;
    CButton* GetButton(int32_t which) const;
    CEditBox* GetNameEdit() const { return m_nameEdit; }
    CMessageBox* GetQuestion() const { return m_question; }
    CPetMessageBox* GetMessageBox() const { return m_message; }
    CAniObject* GetEvolution() const { return m_evolution.get(); }
    CPetChar* GetPreview() const { return m_preview.get(); }
    const std::vector<std::string>& Description() const { return m_description; }
    const std::string& GaugeText(int32_t which) const { return m_gaugeText[which]; }
    CAniObject* LearnedIcon(size_t i) const {
        return i < PET_LEARNED_ICONS ? m_learnedIcons[i].get() : nullptr;
    }
    CAniObject* OfferedIcon(size_t i) const {
        return i < PET_OFFERED_ICONS ? m_offeredIcons[i].get() : nullptr;
    }
    const std::string& Marquee() const { return m_marquee; }
    // Screen points of the page's parts.
    int32_t SkillSlotX() const;
    int32_t SkillSlotY(int32_t slot) const;

    // Which buttons.
    enum : int32_t {
        BUTTON_CLOSE,
        BUTTON_EVOLVE,
        BUTTON_BACK,
        BUTTON_CONFIRM,
        BUTTON_LEFT,
        BUTTON_RIGHT,
        BUTTON_ASK,
        BUTTON_TURN,  // five: BUTTON_TURN + 0 .. 4
        BUTTON_COUNT = BUTTON_TURN + 5,
    };

private:
    void PlaceControls();
    void ShowPageControls();
    void ApplyEvolveRule();
    void RebuildGauges();
    void SetDescription(uint32_t skillId);
    void AskQuestion(uint32_t kind, const std::string& text);
    void ReleaseHeld();
    void PutQuestionAway();
    // The name box hidden, with the keyboard taken from it.
    void HideNameBox();
    void OpenFromBar();
    void ClickTabs(int32_t x, int32_t y);
    void ClickSkills(int32_t x, int32_t y);
    void TalkToPet();
    void PlayTalkSound(int32_t first);
    void UpdateTooltips();
    void UpdateSkillTooltip(int32_t hovered);
    bool OnPetPicture(int32_t x, int32_t y) const;
    bool OnBar(int32_t x, int32_t y);
    void AnswerQuestion(uint32_t kind, bool ok);
    uint32_t SelectedSkill() const;
    const CDataTable* TalkRecords(int32_t column) const;
    // The icon and the name, or the text given in the name's place.
    void DrawSkill(uint32_t skillId, CAniObject* icon, int32_t x, int32_t y, const char* text = nullptr);

    PetRecord m_pet;
    std::vector<uint32_t> m_offered;
    int32_t m_page = 0;
    int32_t m_selected = 0;
    // The offered skill the learning question asks about.
    uint32_t m_chosenSkill = 0;
    // The kind of the question open in the box (0: none); an answer to any
    // other, come after its question was put away, acts for nothing.
    uint32_t m_asking = 0;
    std::vector<std::string> m_description;
    std::string m_gaugeText[3];
    std::unique_ptr<CAniObject> m_gauges[3], m_popupImage, m_popupHighlight, m_stripImage;
    std::unique_ptr<CAniObject> m_learnedIcons[PET_LEARNED_ICONS], m_offeredIcons[PET_OFFERED_ICONS],
        m_secondIcon;
    std::unique_ptr<CAniObject> m_evolution;
    std::unique_ptr<CPetChar> m_preview;
    std::unique_ptr<CDataTable> m_talk;
    CButton* m_buttons[BUTTON_COUNT] = {};
    CEditBox* m_nameEdit = nullptr;
    CMessageBox* m_question = nullptr;
    CPetMessageBox* m_message = nullptr;
    CWeakRef m_held;
    // The marquee of the learned skill under the mouse.
    int32_t m_hovered = -1;
    size_t m_marqueeOffset = 0;
    std::string m_marquee;
    uint32_t m_marqueeTime = 0;
    bool m_blink = false;
    uint32_t m_blinkTime = 0;
    uint8_t m_soundCounter = 1, m_talkCounter = 1;
    bool m_popupOpen = false;
    int32_t m_popupEntry = 0;
    int32_t m_popupX = 0, m_popupY = 0;
    bool m_popupPressed = false;
};
