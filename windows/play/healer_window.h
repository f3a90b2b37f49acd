// CHealerInterface ("NPCHEALWIN"): the healer an NPC's HEAL icon opens. Five
// options (life, mana, spirit, everything, ailments), each with the price
// the server named; the first four are offered while the gauge they fill is
// below its maximum, the fifth while the server offers it. A click asks the
// server to heal; its answer shows its text and, on success, fills the
// gauges and plays the heal animation on the player.
#pragma once
#include <cstdint>
#include <string>

#include "ui/base_window.h"
#include "ui/game_scene_windows.h"

class CButton;
class CHealResultMsg;

inline constexpr char HEALER_IMAGE_NAME[] = "Healer_Interface";
inline constexpr int HEALER_OPTIONS = 5;
// The heal animations: kinds 0-3 and kind 4.
inline constexpr uint32_t HEAL_ANIMATION = 590, CURE_ANIMATION = 589;

// An option's price as the window shows it: a u32, right-aligned in seven
// places at least.
std::string HealerPriceText(uint32_t price);

class CHealerInterface : public CBaseWindow, public IHealerWindow {
public:
    CHealerInterface();
    ~CHealerInterface() override;

    bool Create() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // The NPC served: its id, and its name while it stands in the field.
    void SetNpc(uint32_t npcId) override;
    uint32_t GetNpc() const { return m_npcId; }
    const char* GetNpcName() const { return m_npcName; }
    // available[k], price[k] for the five options: an available option's
    // button takes clicks, another is drawn without input.
    void SetOptions(const bool available[HEALER_OPTIONS], const uint32_t price[HEALER_OPTIONS]);
    // The server's answer to a heal: its text in a box; on success the
    // kind's gauges filled and the heal animation on the player.
    void TakeResult(const CHealResultMsg& result);

    bool IsOptionAvailable(int k) const { return k >= 0 && k < HEALER_OPTIONS && m_optionAvailable[k]; }
    uint32_t GetPrice(int k) const { return k >= 0 && k < HEALER_OPTIONS ? m_optionPrice[k] : 0; }
    CButton* GetOptionButton(int k) const {
        return k >= 0 && k < HEALER_OPTIONS ? m_optionButtons[k] : nullptr;
    }
    CButton* GetCloseButton() const { return m_closeButton; }

private:
    void Close();

    uint32_t m_npcId = 0;
    char m_npcName[64] = {};
    uint8_t m_optionAvailable[HEALER_OPTIONS] = {};
    uint32_t m_optionPrice[HEALER_OPTIONS] = {};
    CButton* m_optionButtons[HEALER_OPTIONS] = {};
    CButton* m_closeButton = nullptr;
};
