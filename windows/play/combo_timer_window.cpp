/*
 * Draws a strip of 30 cells and a marker whose place is worked out afresh on each draw from the
 * player's timer data, so the window keeps no time of its own. Create makes the images, and the
 * width of one of them scales the rest: the cell spacing, the fallback rect and the marker's path.
 * Draw lays the cells first and the marker last, so that the marker stands on top.
 */
#include "windows/play/combo_timer_window.h"

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "platform/clock.h"
#include "windows/play/item_window_parts.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

// The images' directions, all of motion 2: the cell width, cells 15-29,
// (unused), cells 0-14, the marker.
constexpr uint8_t kDirections[5] = {2, 0, 14, 12, 10};
// Indexes m_images in the order of kDirections; Create fills the images with one counter, so a
// change of order must be made in both.
enum { kWidthImage, kLateCell, kUnused, kEarlyCell, kMarker };
constexpr int32_t kWindowLayer = 7;
// Cells the marker crosses each millisecond.
constexpr double kCellsPerMs = 0.058;

int32_t CellWidth(CAniObject* image) {
    return image ? image->GetWidth() : 0;
}

}  // namespace

CComboTimerWindow::CComboTimerWindow() {
    CComboTimerWindow::Create();
}

CComboTimerWindow::~CComboTimerWindow() {
    CComboTimerWindow::Release();
}

bool CComboTimerWindow::Create() {
    CBaseWindow::Create();
    // Always on screen: Escape passes over it to the system window.
    m_keepOpen = 1;
    m_keepOnScreen = 1;
    const uint32_t image = FindAniByName(COMBO_TIMER_PICTURE_NAME);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, COMBO_TIMER_NAME, image, image == 0);
    if (CAniObject* ani = GetAniObject()) {
        ani->SetMotion(1);
        ani->SetDirection(2);
    }
    SetName(COMBO_TIMER_NAME);
    for (int i = 0; i < 5; ++i) m_images[i] = image ? MakeWindowImage(image, 2, kDirections[i]) : nullptr;
    SetStackNumber(kWindowLayer);
    return true;
}

bool CComboTimerWindow::Release() {
    for (auto& image : m_images) image.reset();
    return CBaseWindow::Release();
}

bool CComboTimerWindow::UpdateRect() {
    if (m_pAniObject) return CBaseWindow::UpdateRect();
    // Four pixels of margin on each side of the cells, matching the 4 in DrawBar and MarkerOffset:
    // 8-pixel cells give a width of 8 + 30 * 8 = 248.
    m_rect =
        WindowRect{m_x, m_y, m_x + 8 + COMBO_TIMER_CELLS * CellWidth(m_images[kWidthImage].get()), m_y + 30};
    return true;
}

int32_t CComboTimerWindow::MarkerX(uint32_t now) const {
    const CCharData* data = PlayerData();
    if (!data || !data->m_timerOn) return -1;
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps past
    // zero.
    return MarkerOffset(now - data->m_timerStart, CellWidth(m_images[kWidthImage].get()));
}

int32_t CComboTimerWindow::MarkerOffset(uint32_t elapsed, int32_t cellWidth) {
    if (double(elapsed) > double(COMBO_TIMER_SPAN_MS)) return -1;
    // With 8-pixel cells, 100 ms gives 5.8 cells, 46.4 pixels, so x = 4 + 46 = 50; by 500 ms about
    // 29 cells are crossed and the marker has reached the last one.
    return 4 + int32_t(double(cellWidth) * (double(elapsed) * kCellsPerMs));
}

void CComboTimerWindow::DrawBar() {
    const int32_t w = CellWidth(m_images[kWidthImage].get());
    for (int32_t i = 0; i < COMBO_TIMER_CELLS; ++i) {
        CAniObject* cell = m_images[i < COMBO_TIMER_CELLS / 2 ? kEarlyCell : kLateCell].get();
        if (!cell) continue;
        cell->SetScreenPosition(m_x + 4 + i * w, m_y + 15, 0);
        cell->Draw();
    }
}

bool CComboTimerWindow::Draw() {
    // The weak reference tells whether the window outlived the base draw before a member is
    // touched again.
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    if (!PlayerData()) return false;
    if (!IsDrawOn()) return true;
    DrawBar();
    const int32_t x = MarkerX(plat::timeGetTime());
    if (x >= 0 && m_images[kMarker]) {
        m_images[kMarker]->SetScreenPosition(m_x + x, m_y + 14, 0);
        m_images[kMarker]->Draw();
    }
    return true;
}
