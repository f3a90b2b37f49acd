/*
 * Steers a full-screen picture and its viewfinder with the mouse. WarpCursor looks up the view,
 * centres picture and viewfinder and shows the window. Each Update measures how far the pointer
 * has moved from the stored centre, puts it back, and runs PanTelescopeAxis once per axis; Draw
 * then uses the positions that leaves. Closing by key or mouse waits for the fade, and Hide drops
 * the picture, so the next opening has to look it up again.
 */
#include "windows/features/telescope_window.h"

#include <algorithm>

#include "anim/ani_object.h"
#include "core/input_mgr.h"
#include "graphics/direct3d.h"
#include "graphics/display_settings.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "ui/window_fade.h"
#include "ui/window_mgr.h"
#include "windows/features/feature_parts.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;

}  // namespace

// Spends the movement in order: first on bringing the viewfinder back to rest, then on the
// picture, and whatever pushes the picture past an edge goes back to the viewfinder. With a
// picture at least as large as the screen, at most one of the two edge cases applies.
TelescopeAxis PanTelescopeAxis(TelescopeAxis axis, int32_t move, int32_t pictureSize, int32_t finderSize,
                               int32_t screenSize) {
    const int32_t half = finderSize / 2, rest = -half;
    // The viewfinder first goes back toward its rest, using the movement up.
    if (axis.finder < rest && move < 0) {
        // axis.finder + half is the signed distance from rest. With a finder of 200 (rest -100) at
        // -130, a move of -20 is used up and gives -110; a move of -50 spends 30 to reach -100 and
        // leaves -20 for the picture.
        if (move >= axis.finder + half) {
            axis.finder -= move;
            move = 0;
        } else {
            move -= axis.finder + half;
            axis.finder = rest;
        }
    }
    // The mirror case: the viewfinder is right of or below its rest, and a positive move brings it
    // back.
    if (axis.finder > rest && move >= 1) {
        if (move <= axis.finder + half) {
            axis.finder -= move;
            move = 0;
        } else {
            move -= axis.finder + half;
            axis.finder = rest;
        }
    }
    axis.picture += move;
    // Against an edge, the overshoot moves the viewfinder instead.
    if (axis.picture > 0) {
        // A picture at -10 moved by 30 would stand at 20, so it stops at 0 and a resting
        // viewfinder goes from -100 to -120. The limit is the offset at which the viewfinder
        // touches the screen's left or top edge.
        axis.finder = std::max(axis.finder - axis.picture, -(screenSize / 2));
        axis.picture = 0;
    }
    if (axis.picture + pictureSize < screenSize) {
        // The gap left behind the picture's far edge is added to the viewfinder, which stops when
        // its own far edge meets the screen's.
        axis.finder =
            std::min(axis.finder + (screenSize - axis.picture - pictureSize), screenSize / 2 - finderSize);
        axis.picture = screenSize - pictureSize;
    }
    return axis;
}

CTelescopeWindow::CTelescopeWindow() {
    CTelescopeWindow::Create();
}

CTelescopeWindow::~CTelescopeWindow() {
    CTelescopeWindow::Release();
}

bool CTelescopeWindow::Create() {
    CBaseWindow::Create();
    if (!CreateNamedWithAni(WINDOW_DRAG_TYPE, TELESCOPE_WINDOW_NAME, 0, true)) return false;
    SetKindId(0);
    SetPosition(0, 0);
    // The constructor has already run Create once, so a later call must empty the table before
    // loading it again.
    m_views.Release();
    m_views.LoadDataTable(TELESCOPE_TABLE);
    m_finder = MakeFeatureImage(TELESCOPE_VIEWFINDER, 0, 2);
    IWindowFadeMaker* maker = GetWindowFadeMaker();
    // Without a maker the fade stays null, which IsFadeDone counts as finished, so the window can
    // still be closed.
    m_fade = maker ? maker->MakeWindowFade() : nullptr;
    m_picture.reset();
    CBaseWindow::Hide();
    return true;
}

bool CTelescopeWindow::Release() {
    m_views.Release();
    m_finder.reset();
    m_picture.reset();
    m_fade.reset();
    return CBaseWindow::Release();
}

bool CTelescopeWindow::Hide() {
    m_picture.reset();
    return CBaseWindow::Hide();
}

// Stores the centre as well as moving the pointer there, because Update measures the next movement
// from m_pointX and m_pointY.
void CTelescopeWindow::CentrePointer() {
    const CDisplaySettings& screen = GetDisplaySettings();
    m_pointX = screen.screenWidth / 2;
    m_pointY = screen.screenHeight / 2;
    if (g_pInputMgr) g_pInputMgr->SetMousePos(m_pointX, m_pointY);
    plat::SetCursorPos(m_pointX, m_pointY);
}

void CTelescopeWindow::WarpCursor(uint32_t viewId) {
    m_picture.reset();
    // The viewfinder starts centred, also over a view the table lacks.
    m_finderDx = m_finder ? -(m_finder->GetWidth() / 2) : 0;
    m_finderDy = m_finder ? -(m_finder->GetHeight() / 2) : 0;
    const int rows = m_views.GetRowCount();
    for (int r = 0; r < rows; ++r) {
        // The first row with the id wins. Only a matching row centres the pointer and starts the
        // fade; the window is shown either way.
        if (m_views.GetInt(0, r) != viewId) continue;
        m_picture = MakeWindowImage(m_views.GetInt(1, r), 0, 2);
        if (m_picture) {
            const CDisplaySettings& screen = GetDisplaySettings();
            // A picture larger than the screen starts at a negative position: 1200 wide on a
            // screen of 800 gives 400 - 600 = -200.
            m_pictureX = screen.screenWidth / 2 - m_picture->GetWidth() / 2;
            m_pictureY = screen.screenHeight / 2 - m_picture->GetHeight() / 2;
        }
        CentrePointer();
        if (m_fade) m_fade->Start(1, 0, TELESCOPE_FADE_MS);
        break;
    }
    Show();
}

bool CTelescopeWindow::IsFadeDone() const {
    return !m_fade || m_fade->IsFinished();
}

bool CTelescopeWindow::Update() {
    // The base update may destroy this window, so no member is touched until the weak reference
    // has been checked.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self || !IsUpdateOn()) return true;
    if (m_fade) m_fade->Update();
    // Must be read before CentrePointer moves the pointer back, or the movement would be lost.
    // With the centre at 400 and the mouse at 390 the result is 10, which moves the picture right.
    const int32_t moveX = m_pointX - WindowMouseX(), moveY = m_pointY - WindowMouseY();
    CentrePointer();
    // Without a picture there is nothing to pan: the viewfinder stays put.
    if (!m_picture) return true;
    const CDisplaySettings& screen = GetDisplaySettings();
    const int32_t finderW = m_finder ? m_finder->GetWidth() : 0,
                  finderH = m_finder ? m_finder->GetHeight() : 0;
    const int32_t pictureW = m_picture ? m_picture->GetWidth() : 0,
                  pictureH = m_picture ? m_picture->GetHeight() : 0;
    const TelescopeAxis x =
        PanTelescopeAxis({m_pictureX, m_finderDx}, moveX, pictureW, finderW, screen.screenWidth);
    const TelescopeAxis y =
        PanTelescopeAxis({m_pictureY, m_finderDy}, moveY, pictureH, finderH, screen.screenHeight);
    m_pictureX = x.picture;
    m_finderDx = x.finder;
    m_pictureY = y.picture;
    m_finderDy = y.finder;
    return true;
}

bool CTelescopeWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    if (m_picture) DrawFeatureImage(m_picture.get(), m_pictureX, m_pictureY);
    const CDisplaySettings& screen = GetDisplaySettings();
    const int32_t w = screen.screenWidth, h = screen.screenHeight;
    const int32_t vx = w / 2 + m_finderDx, vy = h / 2 + m_finderDy;
    const int32_t finderW = m_finder ? m_finder->GetWidth() : 0,
                  finderH = m_finder ? m_finder->GetHeight() : 0;
    if (g_pDirect3D) {
        // Four bands, left, above, right and below, overlap at the corners and cover the picture
        // outside the viewfinder's rectangle. They come after the picture and before the
        // viewfinder. Without a viewfinder image its size counts as 0, so the bands meet and leave
        // no opening.
        g_pDirect3D->FillRect(0, 0, vx, h, kOpaqueBlack);
        g_pDirect3D->FillRect(0, 0, w, vy, kOpaqueBlack);
        g_pDirect3D->FillRect(vx + finderW, 0, w, h, kOpaqueBlack);
        g_pDirect3D->FillRect(0, vy + finderH, w, h, kOpaqueBlack);
    }
    if (m_finder) DrawFeatureImage(m_finder.get(), vx, vy);
    return true;
}

void CTelescopeWindow::Close() {
    if (ITelescopeScene* scene = FindTelescopeScene()) scene->StartScreenFade();
    Hide();
}

bool CTelescopeWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    (void)control;
    // Every key is reported as handled, also those that do nothing here and an Escape pressed
    // during the fade.
    if (key == plat::VK_ESCAPE && IsFadeDone()) Close();
    return true;
}

bool CTelescopeWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Close calls into the scene and hides the window, so the object is checked again before the
    // press goes on to the base class.
    CWeakRef self(this);
    if (button == 0 && IsFadeDone()) Close();
    if (!self) return true;
    return CBaseWindow::OnMouseDown(button, x, y, control);
}
