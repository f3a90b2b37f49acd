/*
 * Runs the world map window: it builds the panel, four buttons and overlay images, then chooses
 * art and a location file by map mode and screen width. SetMode loads the places of the new map
 * and looks the current location up in them again, which gives Draw the marker's place. Buttons
 * and keys lead to the same small toggles, and ApplyVisuals turns the mode and the transparent
 * flag into picture motions. Update hides the window when there is no player or the item that
 * opened it is leaving.
 */
#include "windows/play/world_map_window.h"

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "data/data_file_read.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "windows/play/item_window_parts.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/stage_data.h"

namespace {

constexpr int kWorldMapTextTable = 14;
struct WorldMapButtonSpec {
    const char* name;
    uint8_t motion;
    int tipRow;
};
// The rows stand in the order of the Button enum, because Create stores row b in m_buttons[b] and
// GetButton reads it by that enum. A row moved alone would give a picture another button's action.
constexpr WorldMapButtonSpec kWorldMapButtons[CWorldMapWindow::kButtonCount] = {
    {"WORLDMAP_CLOSE_BUTTON", 7, 473},
    {"WORLDMAP_STRING_BUTTON", 4, 474},
    {"WORLDMAP_TRANS_BUTTON", 5, 475},
    {"WORLDMAP_SHORTCUT_BUTTON", 6, 489},
};
constexpr uint8_t kMarkerMotion = 8, kTransparentFrameMotion = 9;
// The name overlay's direction for overlay states 1-3.
constexpr uint8_t kNameDirections[4] = {0, 12, 0, 14};
// Two tips for the name button, since mode 0 has one overlay state more than the other modes (see
// Update).
constexpr int kStringTipMode0 = 474, kStringTipOther = 682;

int32_t ScreenWidth() {
    return GetDisplaySettings().screenWidth;
}

bool WorldMapHeld(int key) {
    return (uint16_t(plat::GetAsyncKeyState(key)) & 0x8000) != 0;
}

}  // namespace

// Mode 2 gives file 5 on an 800-wide screen and file 4 on any other width.
int32_t CWorldMapWindow::MapFileNumber(int32_t mode, int32_t screenWidth) {
    return 2 * mode + (screenWidth == 800 ? 1 : 0);
}

CWorldMapWindow::CWorldMapWindow() {
    CWorldMapWindow::Create();
}

CWorldMapWindow::~CWorldMapWindow() {
    CWorldMapWindow::Release();
}

bool CWorldMapWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, WORLD_MAP_WINDOW_NAME, WORLD_MAP_PICTURE);
    SetStackNumber(7);
    for (int b = 0; b < kButtonCount; ++b)
        m_buttons[b].Assign(MakeTipButton(this, kWorldMapButtons[b].name, image, kWorldMapButtons[b].motion,
                                          kWorldMapButtons[b].tipRow));
    m_nameOverlay = MakeWindowImage(image, 0, 0);
    m_shortcutOverlay = MakeWindowImage(image, 0, 10);
    m_background = MakeWindowImage(image, 0, 2);
    m_marker = MakeWindowImage(image, kMarkerMotion, 2);
    if (m_marker) m_marker->Play(true);
    m_face.reset();
    // These fields are set before ApplyVisuals, which indexes its motion table by m_mapMode and
    // reads m_transparent.
    m_transparent = 0;
    m_overlayState = 0;
    m_shortcuts = 0;
    m_markerX = m_markerY = -1;
    m_blinkTime = plat::timeGetTime();
    m_mapMode = 0;
    ApplyVisuals();
    Centre();
    CBaseWindow::Hide();
    m_location = 0;
    m_locations.clear();
    return true;
}

bool CWorldMapWindow::Release() {
    m_nameOverlay.reset();
    m_shortcutOverlay.reset();
    m_background.reset();
    m_marker.reset();
    m_face.reset();
    m_locations.clear();
    return CBaseWindow::Release();
}

CButton* CWorldMapWindow::GetButton(Button b) const {
    return m_buttons[b].GetAs<CButton>();
}

void CWorldMapWindow::Centre() {
    const CDisplaySettings& screen = GetDisplaySettings();
    m_centreX = (screen.screenWidth - ImageWidth()) / 2;
    m_centreY = (screen.screenHeight - ImageHeight()) / 2;
    SetPosition(m_centreX, m_centreY);
}

// Each mode has four motions in a row: opaque and transparent at the usual width, then the same
// pair for 800. Mode 1, transparent, on an 800-wide screen gives 10 + 2 + 1 = 13. The frame itself
// leaves this scheme when transparent and takes one shared motion.
void CWorldMapWindow::ApplyVisuals() {
    static constexpr uint8_t kBaseMotions[3] = {0, 10, 14};
    const uint8_t base = uint8_t(kBaseMotions[m_mapMode] + (ScreenWidth() == 800 ? 2 : 0));
    const uint8_t overlays = uint8_t(base + (m_transparent ? 1 : 0));
    if (CAniObject* frame = GetAniObject()) {
        frame->SetMotion(m_transparent ? kTransparentFrameMotion : base);
        frame->SetDirection(2);
    }
    for (CAniObject* overlay : {m_nameOverlay.get(), m_shortcutOverlay.get()})
        if (overlay) overlay->SetMotion(overlays);
    // The background needs its motion only in the transparent view, because Draw leaves it out
    // otherwise.
    if (m_background && m_transparent) m_background->SetMotion(overlays);
    ShowControl(GetButton(kShortcut), m_mapMode == 0);
}

bool CWorldMapWindow::Show() {
    if (IsVisibleInTree()) {
        Close();
        return true;
    }
    // Each opening starts opaque, while the name overlay and the shortcuts stay as they were left.
    m_transparent = 0;
    ApplyVisuals();
    CBaseWindow::Show();
    // The face waits for the first opening because its motion comes from the player's type. Later
    // openings reuse it, and a negative type index becomes motion 0.
    if (!m_face) {
        m_face = MakeWindowImage(FindAniByName(WORLD_MAP_FACE_PICTURE), 0, 2);
        CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
        if (m_face && player)
            m_face->SetMotion(uint8_t(std::max(0, GetCharTypeIndex(player->GetResourceId()))));
    }
    SetActive(true, false);
    Centre();
    return true;
}

void CWorldMapWindow::Close() {
    Hide();
    SetActive(false, false);
}

void CWorldMapWindow::SetMode(int32_t mode) {
    // An unknown mode becomes 0, which keeps the index inside the three entries of kBaseMotions.
    m_mapMode = mode < 0 || mode > 2 ? 0 : mode;
    LoadMapImage();
    if (CButton* string = GetButton(kString))
        string->SetToolTip(
            true, GetTableText(kWorldMapTextTable, m_mapMode == 0 ? kStringTipMode0 : kStringTipOther),
            WINDOW_TOOLTIP_PARAM);
    ApplyVisuals();
    // Marker coordinates belong to the list just loaded, so the kept location id is searched again
    // after LoadMapImage.
    SetCurrentLocation(m_location);
}

void CWorldMapWindow::LoadMapImage() {
    // Cleared before reading, so a failed load cannot leave the places of the former map behind.
    m_locations.clear();
    const std::string path =
        WorldMapFilePath(g_config.m_folders[FOLDER_WORLDMAP], MapFileNumber(m_mapMode, ScreenWidth()));
    std::vector<uint8_t> bytes;
    WorldMapFile file;
    if (ReadDataFileIfPresent(path, bytes, WORLD_MAP_MAX_FILE_BYTES) != DataFileRead::Read ||
        !ReadWorldMapFile(bytes.data(), bytes.size(), file)) {
        ShowOkBox(this, GetTableText(kWorldMapTextTable, WORLD_MAP_NO_FILE_ROW));
        return;
    }
    m_locations = std::move(file.locations);
}

// The id is kept even when this map lacks the place, so a later SetMode can still find it. A
// markerX of -1 means no marker, and the first of two equal ids wins.
void CWorldMapWindow::SetCurrentLocation(uint16_t location) {
    m_location = location;
    m_markerX = m_markerY = -1;
    for (const WorldMapLocation& l : m_locations)
        if (l.id == location) {
            m_markerX = l.markerX;
            m_markerY = l.markerY;
            break;
        }
}

bool CWorldMapWindow::SetPosition(int32_t x, int32_t y) {
    // The base class moves first because the buttons are placed from m_x and m_y. On an 800-wide
    // screen a window at (100, 50) puts the close button at (677, 68).
    CBaseWindow::SetPosition(x, y);
    struct Place {
        int32_t dx, dy;
    };
    const bool narrow = ScreenWidth() == 800;
    const Place close = narrow ? Place{577, 18} : Place{682, 20};
    const Place shortcut = narrow ? Place{29, 350} : Place{36, 422};
    const Place string = narrow ? Place{29, 379} : Place{36, 449};
    const Place trans = narrow ? Place{29, 408} : Place{36, 478};
    const std::pair<Button, Place> places[] = {
        {kClose, close}, {kShortcut, shortcut}, {kString, string}, {kTrans, trans}};
    for (const auto& [b, p] : places)
        if (CButton* button = GetButton(b)) button->SetPosition(m_x + p.dx, m_y + p.dy);
    return true;
}

// The states run 0, 1, 2, 3 and back to 0, where 0 draws no names. Outside mode 0 the next Update
// turns state 3 into 0, so the cycle there is one step shorter.
void CWorldMapWindow::StepOverlay() {
    m_overlayState = (m_overlayState + 1) % 4;
    if (m_nameOverlay) m_nameOverlay->SetDirection(kNameDirections[m_overlayState]);
}

void CWorldMapWindow::ToggleShortcuts() {
    m_shortcuts = m_shortcuts ? 0 : 1;
}

void CWorldMapWindow::ToggleTransparent() {
    m_transparent = m_transparent ? 0 : 1;
    ApplyVisuals();
}

bool CWorldMapWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Stays -1 for a null control or anything but a click on one of the four buttons, and the base
    // class then gets the event.
    int hit = -1;
    for (int b = 0; b < kButtonCount; ++b)
        if (control && control == GetButton(Button(b)) && IsClickOn(control, x, y)) hit = b;
    switch (hit) {
        case kClose:
            Close();
            return false;
        case kShortcut:
            ToggleShortcuts();
            return false;
        case kString:
            StepOverlay();
            return false;
        case kTrans:
            ToggleTransparent();
            return false;
        default:
            return CBaseWindow::OnControlEvent(button, x, y, control);
    }
}

bool CWorldMapWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (!IsActive()) return CBaseWindow::OnKeyDown(key, control);
    // The event carries a single key, so Ctrl is read from the keyboard's present state. R or W
    // without it goes on to the base class.
    const bool ctrl = WorldMapHeld(plat::VK_CONTROL);
    if (key == plat::VK_ESCAPE) {
        Close();
        return false;
    }
    if (key == plat::VK_TAB) {
        StepOverlay();
        return false;
    }
    if (key == 'R' && ctrl) {
        ToggleShortcuts();
        return false;
    }
    if (key == 'W' && ctrl) {
        ToggleTransparent();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

bool CWorldMapWindow::SourceItemLeaving() const {
    return IsPlayerItemLeaving(m_sourceItem);
}

bool CWorldMapWindow::Update() {
    CBaseWindow::Update();
    if (m_overlayState == 3 && m_mapMode != 0) {
        m_overlayState = 0;
        if (m_nameOverlay) m_nameOverlay->SetDirection(kNameDirections[0]);
    }
    if (m_marker) m_marker->Update();
    if (m_face) m_face->Update();
    const bool hasPlayer = g_pCharMgr && g_pCharMgr->GetPlayer();
    if (!hasPlayer || SourceItemLeaving()) Hide();
    return true;
}

// Draws from back to front: the transparent background, the frame with its controls, shortcuts,
// face, names, and the marker on top.
bool CWorldMapWindow::Draw() {
    if (m_transparent && m_background) {
        m_background->SetScreenPosition(m_x, m_y, 0);
        m_background->Draw();
    }
    CBaseWindow::Draw();
    if (m_shortcuts && m_shortcutOverlay) {
        m_shortcutOverlay->SetScreenPosition(m_x, m_y, 0);
        m_shortcutOverlay->Draw();
    }
    if (m_markerX != -1) {
        const uint32_t now = plat::timeGetTime();
        // The unsigned difference stays right when the millisecond clock wraps. With frames 20 ms
        // apart the face still shows at 500 ms; the frame at 520 ms skips it and restarts the
        // count.
        if (now - m_blinkTime >= WORLD_MAP_BLINK_MS) {
            m_blinkTime = now;
        } else if (m_face) {
            m_face->SetScreenPosition(m_x + m_markerX, m_y + m_markerY, 0);
            m_face->Draw();
        }
    }
    if (m_overlayState != 0 && m_nameOverlay) {
        m_nameOverlay->SetScreenPosition(m_x, m_y, 0);
        m_nameOverlay->Draw();
    }
    if (m_markerX != -1 && m_marker) {
        m_marker->SetScreenPosition(m_x + m_markerX, m_y + m_markerY, 0);
        m_marker->Draw();
    }
    return true;
}
