// CClockWindow ("Clock_Interface"): the game world's time of day in hours
// and minutes, opened and closed by using the clock item. Its kind id is the
// item's id, so that each clock item has a window of its own. While it
// exists (shown or not) it runs the shared game time on.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/base_window.h"
#include "ui/items/item_targets.h"

class CAniObject;

inline constexpr uint32_t CLOCK_ANIMATION = 3889;

class CClockWindow : public CBaseWindow, public IClockWindow {
public:
    // Uncreated: CreateFor (or SetId, then Create) makes it.
    CClockWindow();
    ~CClockWindow() override;

    // Fails (false) for an item other than the clock item or without its pictures.
    bool Create() override;
    bool Release() override;
    // Hidden, it goes on running the game time.
    bool Hide() override;
    bool Draw() override;
    // The game time runs on; the window closes when the player is gone or
    // the clock item leaves the bag.
    bool Update() override;
    // Escape closes it while it is active.
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;

    // ---- IClockWindow ----
    bool CreateFor(uint32_t itemId) override;

    void SetId(uint32_t itemId);
    uint32_t GetItemId() const { return m_itemId; }

private:
    void CreateDigitImages();

    uint32_t m_animation = 0;
    uint32_t m_itemId = 0;
    std::unique_ptr<CAniObject> m_digits[10];
};
