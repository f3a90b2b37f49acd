// CTelescopeWindow ("Telescope_View_Window"): a look through a telescope over
// the whole screen. The view's picture (data table 134: column 0 the view id,
// column 1 the picture's animation) is seen through the viewfinder
// ("Telescope_Image"), the rest of the screen black. The pointer is pulled
// back to the screen's centre every frame, so only the mouse's movement
// counts: it first brings the viewfinder home, then pans the picture; once
// the picture touches an edge the viewfinder slides across the screen
// instead. Escape or a left press closes it once its fade from black is done.
#pragma once
#include <cstdint>
#include <memory>

#include "data/data_table.h"
#include "ui/base_window.h"
#include "ui/game_scene_windows.h"

class CAniObject;
class IWindowFade;

inline constexpr char TELESCOPE_WINDOW_NAME[] = "Telescope_View_Window";
inline constexpr char TELESCOPE_VIEWFINDER[] = "Telescope_Image";
inline constexpr int TELESCOPE_TABLE = 134;
inline constexpr uint32_t TELESCOPE_FADE_MS = 300;

// One axis of the view: the picture's screen position and the viewfinder's
// offset from the screen's centre (at rest minus half its size).
struct TelescopeAxis {
    int32_t picture = 0;
    int32_t finder = 0;
    bool operator==(const TelescopeAxis&) const = default;
};

// The axis after a movement of the mouse (positive when it moved left or up)
// with the picture, viewfinder and screen sizes along it.
TelescopeAxis PanTelescopeAxis(TelescopeAxis axis, int32_t move, int32_t pictureSize, int32_t finderSize,
                               int32_t screenSize);

class CTelescopeWindow : public CBaseWindow, public ITelescopeView {
public:
    CTelescopeWindow();
    ~CTelescopeWindow() override;

    // Hidden, with its table, viewfinder and fade, and no picture.
    bool Create() override;
    bool Release() override;
    // Drops the picture.
    bool Hide() override;
    // The picture, the black around the viewfinder, the viewfinder.
    bool Draw() override;
    // The fade runs; the mouse's movement pans the view.
    bool Update() override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;

    // ---- ITelescopeView ----
    // Opens the view (only the black and the viewfinder for an id the table
    // lacks), centred, and starts the fade from black.
    void WarpCursor(uint32_t viewId) override;

    // ---- Read by tests ----
    bool HasPicture() const { return m_picture != nullptr; }
    int32_t GetPictureX() const { return m_pictureX; }
    int32_t GetPictureY() const { return m_pictureY; }
    int32_t GetFinderDx() const { return m_finderDx; }
    int32_t GetFinderDy() const { return m_finderDy; }

private:
    bool IsFadeDone() const;
    // The game scene takes the field back; the view hides.
    void Close();
    void CentrePointer();

    CDataTable m_views;
    std::unique_ptr<CAniObject> m_picture;
    std::unique_ptr<CAniObject> m_finder;
    std::unique_ptr<IWindowFade> m_fade;
    int32_t m_pictureX = 0, m_pictureY = 0;
    int32_t m_finderDx = 0, m_finderDy = 0;
    int32_t m_pointX = 0, m_pointY = 0;
};
