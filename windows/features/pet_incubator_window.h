// CPetIncubatorWindow ("Pet_Incubator_Window", class "Pet_Incubator_Interface"):
// hatches a pet from an egg. The player drops an egg on the egg slot and other
// items on the two gauges; the server keeps the incubation (time left, the two
// gauges out of 10,000, the items used) and reports it. The window counts the
// minutes down between reports, shakes the egg harder as the hatch nears and,
// once the hatching animation has played, tells the server, closes and shows
// the pet window.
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
class CItemIcon;
class CMessageBox;

inline constexpr const char* INCUBATOR_WINDOW_CLASS = "Pet_Incubator_Interface";
inline constexpr int INCUBATOR_EGG_TABLE = 110;
inline constexpr uint32_t INCUBATOR_QUESTION = 25;
inline constexpr uint16_t INCUBATOR_WARNING_SOUND = 10;
// The ask-before-use option byte (on by default).
inline constexpr size_t OPT_INCUBATOR_ASK = 21;

enum : int32_t {
    EGG_EMPTY = 0,
    EGG_RESTING = 1,
    EGG_SHAKING = 2,
    EGG_SHAKING_HARD = 3,
    EGG_HATCHING = 4,
};

// The egg's state for the seconds left (with an egg).
int32_t EggStateFor(uint32_t secondsLeft);
// The digits shown: the whole minutes left plus one.
std::string EggMinutesText(uint32_t secondsLeft);
// The names joined "a,b,c".
std::string JoinItemNames(const std::vector<uint32_t>& ids);

class CPetIncubatorWindow : public CBaseWindow, public IItemIconTarget {
public:
    CPetIncubatorWindow();
    ~CPetIncubatorWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    // An open question goes with the window and its item is let go.
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // ---- The server's records ----
    void SetIncubatorInfo(const char* eggText, uint32_t seconds, uint16_t gauge1, uint16_t gauge2,
                          uint16_t third, const std::vector<uint32_t>& list1,
                          const std::vector<uint32_t>& list2);
    void SetProgress(uint16_t gauge1, uint16_t gauge2, uint16_t third);
    void ClearEgg();
    void SetTimeLeft(uint32_t seconds);
    // The warning's box is the handler's: the window sounds.
    void ShowWarning();

    void RefreshEggState();
    void StartShake();
    void SendHeldItem();

    // ---- Items ----
    void DropIcon(CItemIcon* icon, int32_t mouseX, int32_t mouseY) override {
        OnItemDrop(icon, mouseX, mouseY);
    }
    void OnItemDrop(CItemIcon* icon, int32_t mouseX, int32_t mouseY);

    // ---- Read by tests ----
    uint32_t GetEgg() const { return m_egg; }
    int32_t GetEggState() const { return m_state; }
    uint32_t GetSecondsLeft() const { return m_secondsLeft; }
    uint32_t GetLargestStep() const { return m_largestStep; }
    const std::string& GetMinutesText() const { return m_minutesText; }
    uint16_t GetGauge(int32_t which) const { return which == 0 ? m_gauge1 : m_gauge2; }
    int32_t GetHoverMode() const { return m_hoverMode; }
    uint8_t GetAction() const { return m_action; }
    int32_t GetShakeCycles() const { return m_shakeCycles; }
    const std::string& GetNames(int32_t which) const { return which == 0 ? m_names1 : m_names2; }
    CAniObject* GetEggImage() const { return m_eggImage.get(); }
    CItemIcon* GetHeldItem() const;
    CMessageBox* GetQuestion() const { return m_question; }
    CButton* GetCloseButton() const { return m_close; }
    CButton* GetAskButton() const { return m_ask; }
    // The count-down's reference time (ms).
    uint32_t GetReferenceTime() const { return m_reference; }

private:
    void PlaceGauges();
    void Hold(CItemIcon* icon);
    void ReleaseHeld();
    void Ask(int row, const char* name);
    // What an item carried to the point would go to (the egg, a gauge).
    void UpdateHover(int32_t mouseX, int32_t mouseY, CItemIcon* dragged);
    void CountDown();
    void ShakeEgg();
    void Hatch();
    void ResetEggImage();
    void SetEggMotion(uint8_t motion, bool loop);

    uint32_t m_egg = 0;
    int32_t m_state = EGG_EMPTY;
    uint32_t m_secondsLeft = 0, m_largestStep = 0, m_minutesShown = 0;
    std::string m_minutesText;
    int32_t m_minutesHalfWidth = 0;
    uint16_t m_gauge1 = 0, m_gauge2 = 0, m_third = 0;
    uint8_t m_rangeLow = 0, m_rangeHigh = 100;
    std::vector<uint32_t> m_list1, m_list2;
    std::string m_names1, m_names2;
    int32_t m_shakeCycles = 0;
    uint32_t m_reference = 0;
    int32_t m_hoverMode = 0;
    CWeakRef m_held;
    uint8_t m_action = 0;
    CMessageBox* m_question = nullptr;
    CButton* m_close = nullptr;
    CButton* m_ask = nullptr;
    std::unique_ptr<CDataTable> m_eggs;
    std::unique_ptr<CAniObject> m_eggImage, m_fill1, m_fill2, m_highlight, m_digits, m_unit;
    int32_t m_eggX = 0, m_eggY = 0;
};
