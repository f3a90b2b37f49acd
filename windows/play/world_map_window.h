// CWorldMapWindow ("World_Map_Interface"): one of three maps of the world in
// the middle of the screen, with the player's place marked by a blinking face
// of the player's type and a marker; overlays of place names, a transparent
// view and shortcuts. A map item opens it, and it closes when that item leaves
// the bag. The places of each map come from its location file (.DWM).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "ui/items/item_targets.h"
#include "ui/window_messages.h"
#include "world/map/world_map_file.h"

class CAniObject;
class CButton;

inline constexpr char WORLD_MAP_PICTURE[] = "World_Map_Interface";
inline constexpr char WORLD_MAP_FACE_PICTURE[] = "Club_Face";
// Text table 14's row of the box for a location file that does not open.
inline constexpr int WORLD_MAP_NO_FILE_ROW = 467;
// The player's face shows this long, then blinks out for a frame.
inline constexpr uint32_t WORLD_MAP_BLINK_MS = 501;

class CWorldMapWindow : public CBaseWindow, public IWorldMapWindow, public IItemWorldMapTarget {
public:
    enum Button { kClose, kString, kTrans, kShortcut, kButtonCount };

    CWorldMapWindow();
    ~CWorldMapWindow() override;

    bool Create() override;
    bool Release() override;
    // A toggle: a shown map hides.
    bool Show() override;
    bool Draw() override;
    bool Update() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    void SetMode(int32_t mode) override;
    int32_t GetMode() override { return m_mapMode; }
    void SetSourceItem(uint32_t itemId) override { m_sourceItem = itemId; }
    void SetCurrentLocation(uint16_t location) override;

    // Reads the location file of the mode and the screen width; a file that
    // does not open (or does not read) leaves the list empty after a box.
    void LoadMapImage();

    // The number of the location file: 2 x mode, plus 1 on an 800-wide screen.
    static int32_t MapFileNumber(int32_t mode, int32_t screenWidth);

    CButton* GetButton(Button b) const;
    int32_t GetOverlayState() const { return m_overlayState; }
    bool IsTransparent() const { return m_transparent != 0; }
    bool AreShortcutsShown() const { return m_shortcuts != 0; }
    int32_t GetMarkerX() const { return m_markerX; }
    int32_t GetMarkerY() const { return m_markerY; }
    const std::vector<WorldMapLocation>& GetLocations() const { return m_locations; }
    uint32_t GetSourceItem() const { return m_sourceItem; }

private:
    void ApplyVisuals();
    void StepOverlay();
    void ToggleShortcuts();
    void ToggleTransparent();
    void Close();
    void Centre();
    // The player's bag lost the item that opened the map (a message 48 waiting
    // in the player's queue, looked at and left there).
    bool SourceItemLeaving() const;

    CWeakRef m_buttons[kButtonCount];
    std::unique_ptr<CAniObject> m_nameOverlay, m_shortcutOverlay, m_background, m_marker, m_face;
    int32_t m_centreX = 0, m_centreY = 0;
    int32_t m_transparent = 0;
    int32_t m_overlayState = 0;
    uint8_t m_shortcuts = 0;
    int32_t m_markerX = -1, m_markerY = -1;
    uint32_t m_blinkTime = 0;
    std::vector<WorldMapLocation> m_locations;
    uint16_t m_location = 0;
    uint32_t m_sourceItem = 0;
    int32_t m_mapMode = 0;
};
