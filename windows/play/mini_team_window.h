// CMiniTeamWindow ("MINI_TEAM_WINDOW", picture "Mini_Team_Win"): a small
// free-floating row for each team member the player follows, with the
// member's name and gauge. Rows are dragged one at a time or, with Ctrl, as a
// stacked column that snaps to the other rows' edges; a right click uses the
// selected skill on the member. The player's team list adds and removes the
// rows (CTeam::s_pDisplay is this window while it lives), the team window
// toggles them. The window draws only its rows.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/base_window.h"
#include "ui/window_messages.h"
#include "world/chars/char_controller.h"

class CAniObject;

inline constexpr char MINI_TEAM_WINDOW_NAME[] = "MINI_TEAM_WINDOW";
inline constexpr char MINI_TEAM_PICTURE[] = "Mini_Team_Win";
// A row's size without the picture.
inline constexpr int32_t MINI_TEAM_ROW_WIDTH = 88, MINI_TEAM_ROW_HEIGHT = 20;
// The settings keep at most this many names.
inline constexpr int MINI_TEAM_SAVED_NAMES = 13;

class CMiniTeamWindow : public CBaseWindow, public ITeamDisplay, public IMiniTeamWindow {
public:
    struct Row {
        char name[64] = {};
        int32_t x = 0, y = 0;
    };

    CMiniTeamWindow();
    ~CMiniTeamWindow() override;

    bool Create() override;
    bool Release() override;
    bool Draw() override;
    bool UpdateRect() override;
    // A row takes the point (and the window while one is dragged).
    bool HitTest(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    // The first row at (x, y), the others under it; -1 for either: the default place.
    bool SetPosition(int32_t x, int32_t y) override;
    bool SaveSettings(CLayoutWriter* writer) override;
    bool LoadSettings() override;

    // Nothing for a name that has a row; else a row under the others.
    void AddMember(const char* name) override;
    void RemoveMember(const char* name) override;
    void RemoveAll() override;
    // A row for every followed member in state 3 but the player.
    void AddAllMembers() override;

    // Every row k at (x, y + (k - anchor) × row height); y -999 is the start line.
    void Layout(int32_t anchor, int32_t x, int32_t y);
    // The first row holding the point (edges included), or -1.
    int32_t RowAt(int32_t px, int32_t py) const;

    const std::vector<Row>& Rows() const { return m_rows; }
    int32_t Selected() const { return m_selected; }
    int32_t RowWidth() const;
    int32_t RowHeight() const;
    // The first row's default top: 246 on an 800-wide screen, else 280.
    static int32_t StartLine();

private:
    std::unique_ptr<CAniObject> m_gauge;
    std::vector<Row> m_rows;
    int32_t m_selected = -1;
    int32_t m_pressX = 0, m_pressY = 0;
};
