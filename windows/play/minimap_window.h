// CMinimapWindow ("MINIMAP_WINDOW"): a picture of the current map around the
// player with markers for the map's places, the team members (or, on the
// club maps, the participants the server lists) and the player, naming the
// marker under the mouse. Small in the bottom-right corner, or large to fit
// the picture; the map makes it and has it read each map's .DMM file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base_object.h"
#include "ui/base_window.h"
#include "world/map/map_windows.h"
#include "world/map/minimap_file.h"

class CAniObject;
class CButton;
class CImageFileResource;

inline constexpr char MINIMAP_PICTURE[] = "Minimap";
inline constexpr int MINIMAP_MARKER_TABLE = 56;
inline constexpr int32_t MINIMAP_SMALL_W = 132, MINIMAP_SMALL_H = 100;
inline constexpr int32_t MINIMAP_LARGE_MAX_W = 720, MINIMAP_LARGE_MAX_H = 540;
// The option byte that keeps whether the minimap shows.
inline constexpr size_t OPT_MINIMAP_SHOWN = 10;

enum MinimapState : int32_t { MINIMAP_SMALL = 0, MINIMAP_LARGE = 1, MINIMAP_HIDDEN = 2 };

struct MinimapPoint {
    int32_t mx = 0, my = 0;
    bool operator==(const MinimapPoint&) const = default;
};
// A map point (cells) on the minimap's picture; rows: the map's row count.
MinimapPoint MapToMinimap(double a, double b, int32_t rows);

class CMinimapWindow : public CBaseWindow, public IMinimapWindow {
public:
    struct Participant {
        char name[68] = {};
        uint32_t x = 0, y = 0;
        uint16_t value = 0;
        uint8_t type = 0;
    };

    CMinimapWindow();
    ~CMinimapWindow() override;

    bool Create() override;
    bool Release() override;
    // Small, or hidden: the size state with it.
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool UpdateRect() override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;
    bool SaveSettings(CLayoutWriter* writer) override;
    bool LoadSettings() override;
    // The server's marks (the participants, one per mark, its byte the type
    // index) and the map's release (the pictures go).
    bool ProcessMessages() override;

    void LoadMinimapData(uint16_t number) override;
    void FreeImages() override;
    void CycleState() override;
    void SetParticipantCount(int32_t count);
    void SetParticipant(int32_t index, const char* name, uint16_t value, uint32_t x, uint32_t y,
                        uint8_t type);

    int32_t GetSizeState() const { return m_sizeState; }
    bool IsSmall() const { return m_small != 0; }
    bool IsLoaded() const { return m_loaded != 0; }
    int32_t GetW() const { return m_w; }
    int32_t GetH() const { return m_h; }
    const std::vector<MinimapPlace>& GetPlaces() const { return m_places; }
    const std::vector<Participant>& GetParticipants() const { return m_participants; }
    const std::string& GetLabel() const { return m_label; }
    CButton* GetToggleButton() const;
    size_t MarkerCount() const { return m_markers.size(); }

private:
    void SmallLayout();
    void LargeLayout();
    void ApplyState();
    // Draws the marker of the row at the point; a marker under the mouse
    // makes its label the current one.
    void DrawMarker(int32_t row, int32_t x, int32_t y, const char* label);

    std::vector<MinimapPlace> m_places;
    std::unique_ptr<CImageFileResource> m_plate, m_map;
    std::vector<std::unique_ptr<CAniObject>> m_markers;
    CWeakRef m_toggle;
    uint8_t m_small = 1;
    int32_t m_sizeState = MINIMAP_SMALL;
    int32_t m_largeX = -1, m_largeY = -1;
    std::vector<Participant> m_participants;
    uint8_t m_loaded = 0;
    int32_t m_w = MINIMAP_SMALL_W, m_h = MINIMAP_SMALL_H;
    std::string m_label;
};
