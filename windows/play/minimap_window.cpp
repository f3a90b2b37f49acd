/*
 * Shows the current map's picture shifted so that the player sits in the middle of the window,
 * with markers laid over it. LoadMinimapData supplies the pictures and places and sets m_loaded;
 * until then Update and Draw return at once. The size key, the toggle button, Show and Hide move
 * the window between small, large and hidden, and the two layout methods turn that state into a
 * size and a position. Draw finds the label of the marker under the mouse, and the next Update
 * hands it to the cursor. The server's marks arrive through ProcessMessages and become the
 * participants drawn on club maps.
 */
#include "windows/play/minimap_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "data/data_file_read.h"
#include "data/data_table.h"
#include "graphics/direct3d.h"
#include "graphics/display_settings.h"
#include "graphics/image_resource.h"
#include "net/handlers/window_records.h"
#include "ui/button.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_layout.h"
#include "ui/window_mgr.h"
#include "windows/play/item_window_parts.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"
#include "world/map/stage_data.h"

namespace {

constexpr uint32_t kMinimapShade = 0x80000000;  // black at half transparency
constexpr int kToggleTipRow = 130;
// The player's state while down.
constexpr uint32_t kDownState = 16;

// The resolution is part of the key, so a position saved at one screen size is not read back at
// another. At 1024 by 768 the X key is WindowPositionX[1024x768].
std::string PositionKey(const char* axis) {
    const CDisplaySettings& screen = GetDisplaySettings();
    char key[64];
    std::snprintf(key, sizeof key, "WindowPosition%s[%dx%d]", axis, screen.screenWidth, screen.screenHeight);
    return key;
}

bool MapReady() {
    return g_pMap && g_pMap->IsReady();
}

}  // namespace

// The picture lies diagonally to the map's cells: moving along either axis goes right, while b
// goes down and a goes up by half a step. With rows = 100, a = 10 and b = 15, mx is 25 and my is
// 49 + 2.5, cut to 51. Fractions of a cell count until the final cut towards zero.
MinimapPoint MapToMinimap(double a, double b, int32_t rows) {
    MinimapPoint p;
    p.mx = int32_t(a + b);
    p.my = int32_t(std::trunc(std::trunc((rows - 1) * 0.5) + (b - a) * 0.5));
    return p;
}

// The qualified call says openly what a constructor does anyway: an override in a derived class
// would not be reached from here.
CMinimapWindow::CMinimapWindow() {
    CMinimapWindow::Create();
}

CMinimapWindow::~CMinimapWindow() {
    CMinimapWindow::Release();
}

// The order matters. The toggle button must exist before SetPosition moves it, and m_w and m_h
// must be set before LoadSettings, which works out the default corner from them. Whatever state
// was read, the window then starts as small with no remembered large position.
bool CMinimapWindow::Create() {
    CBaseWindow::Create();
    // Always on screen: Escape passes over it to the system window.
    m_keepOpen = 1;
    m_draggable = 1;
    m_keepOnScreen = 1;
    m_pickable = 1;
    CreateNamed(WINDOW_DRAG_TYPE, mapwin::kMinimapWindow);
    SetName(mapwin::kMinimapWindow);
    CButton* toggle =
        MakeTipButton(this, "MINIMAP_SIZE_TOGGLE_BTN", FindAniByName(MINIMAP_PICTURE), 0, kToggleTipRow);
    toggle->SetKindId(0);
    m_toggle.Assign(toggle);
    m_w = MINIMAP_SMALL_W;
    m_h = MINIMAP_SMALL_H;
    m_plate.reset();
    m_map.reset();
    m_participants.clear();
    SetPosition(0, 0);
    LoadSettings();
    m_markers.clear();
    CDataTable table;
    if (table.LoadDataTable(MINIMAP_MARKER_TABLE) &&
        table.ChargeRows(MsgObjectMemoryCost(sizeof(CAniObject))))
        for (int row = 0; row < table.GetRowCount(); ++row) {
            std::unique_ptr<CAniObject> marker = MakeWindowImage(
                table.GetInt(0, row), uint8_t(table.GetInt(1, row)), uint8_t(table.GetInt(2, row)));
            if (marker) marker->Play(true);
            // A row whose image could not be made is stored as null, so that an index in m_markers
            // stays equal to the table row. DrawMarker skips the nulls.
            m_markers.push_back(std::move(marker));
        }
    m_places.clear();
    m_loaded = 0;
    m_largeX = m_largeY = -1;
    m_sizeState = MINIMAP_SMALL;
    m_small = 1;
    return true;
}

bool CMinimapWindow::Release() {
    m_plate.reset();
    m_map.reset();
    m_markers.clear();
    m_participants.clear();
    return CBaseWindow::Release();
}

// The button is held through a weak reference, so callers test the result for null before using
// it.
CButton* CMinimapWindow::GetToggleButton() const {
    return m_toggle.GetAs<CButton>();
}

// Puts the window back in the bottom-right corner, dropping any place it was dragged to. At 1024
// by 768 the top-left becomes (892, 668). The size is set first because SetPosition builds the
// rectangle from it.
void CMinimapWindow::SmallLayout() {
    m_small = 1;
    m_w = MINIMAP_SMALL_W;
    m_h = MINIMAP_SMALL_H;
    const CDisplaySettings& screen = GetDisplaySettings();
    SetPosition(screen.screenWidth - MINIMAP_SMALL_W, screen.screenHeight - MINIMAP_SMALL_H);
}

// The window takes the picture's size plus 10, up to the maximum: a picture of 400 by 300 gives
// 410 by 310, and one 800 wide gives 720. Without a picture the size stays as it was.
void CMinimapWindow::LargeLayout() {
    m_small = 0;
    if (m_map) {
        m_w = std::min(m_map->GetWidth() + 10, MINIMAP_LARGE_MAX_W);
        m_h = std::min(m_map->GetHeight() + 10, MINIMAP_LARGE_MAX_H);
    }
    // The value -1 means that no large position has been recorded yet; the window then grows from
    // where it stands. That still goes through SetPosition, so that m_rect takes the new size.
    if (m_largeX != -1) {
        SetPosition(m_largeX, m_largeY);
        return;
    }
    SetPosition(m_x, m_y);
}

// Hidden falls in with small here. Neither m_sizeState nor the visibility changes, so a map can
// load while the window is hidden.
void CMinimapWindow::ApplyState() {
    if (m_sizeState == MINIMAP_LARGE)
        LargeLayout();
    else
        SmallLayout();
}

// Shown or hidden from outside the size key (the options), the size state
// follows what the player sees, so the key's next press goes on from there.
bool CMinimapWindow::Show() {
    CBaseWindow::Show();
    SmallLayout();
    m_sizeState = MINIMAP_SMALL;
    return true;
}

bool CMinimapWindow::Hide() {
    CBaseWindow::Hide();
    m_sizeState = MINIMAP_HIDDEN;
    return true;
}

// m_rect is derived from the position and the size, so this has to run again after either changes.
bool CMinimapWindow::UpdateRect() {
    m_rect = WindowRect{m_x, m_y, m_x + m_w, m_y + m_h};
    return true;
}

// The first UpdateRect brings m_rect up to the present size before the base class handles the
// move, the second follows the result. The button is placed from m_x and m_y, not from the
// arguments, so it follows the position the base class settled on.
bool CMinimapWindow::SetPosition(int32_t x, int32_t y) {
    UpdateRect();
    CBaseWindow::SetPosition(x, y);
    UpdateRect();
    if (CButton* toggle = GetToggleButton()) toggle->SetPosition(m_x + 2, m_y + 2);
    return true;
}

// The file is read and parsed into locals, and the members change only once both steps succeed. A
// failure leaves m_loaded alone too, so after FreeImages the window stays blank.
void CMinimapWindow::LoadMinimapData(uint16_t number) {
    std::vector<uint8_t> bytes;
    const std::string path = MinimapFilePath(g_config.m_folders[FOLDER_MINIMAP], number);
    MinimapFile file;
    // A map without its file keeps what the last one showed.
    if (ReadDataFileIfPresent(path, bytes, MINIMAP_MAX_FILE_BYTES) != DataFileRead::Read ||
        !ReadMinimapFile(bytes.data(), bytes.size(), file))
        return;
    m_places = std::move(file.places);
    m_plate = std::move(file.plate);
    m_map = std::move(file.map);
    m_loaded = 1;
    // The large size depends on the picture, so the layout is worked out again for each new map.
    ApplyState();
}

// Clearing m_loaded is what stops Update, Draw and the toggle. The places stay in memory until the
// next successful load replaces them.
void CMinimapWindow::FreeImages() {
    m_loaded = 0;
    m_plate.reset();
    m_map.reset();
}

void CMinimapWindow::CycleState() {
    // Runs small, large, hidden and round again: from hidden, (2 + 1) % 3 gives 0, which is small.
    m_sizeState = (m_sizeState + 1) % 3;
    if (m_sizeState == MINIMAP_HIDDEN) {
        Hide();
        g_options.SetByte(OPT_MINIMAP_SHOWN, 0);
        return;
    }
    // The base class's Show is called because this class's own would set the state back to small,
    // and large could not be reached.
    CBaseWindow::Show();
    ApplyState();
    if (g_pWindowMgr) g_pWindowMgr->BringToFront(this);
    g_options.SetByte(OPT_MINIMAP_SHOWN, 1);
}

// A changed count blanks all entries, while an equal count keeps them. The caller is expected to
// fill each entry afterwards.
void CMinimapWindow::SetParticipantCount(int32_t count) {
    if (count < 0 || size_t(count) == m_participants.size()) return;
    m_participants.assign(size_t(count), Participant{});
}

void CMinimapWindow::SetParticipant(int32_t index, const char* name, uint16_t value, uint32_t x, uint32_t y,
                                    uint8_t type) {
    if (index < 0 || size_t(index) >= m_participants.size()) return;
    Participant& p = m_participants[size_t(index)];
    // At most 67 bytes are copied, which leaves room for the terminator in the 68-byte field. A
    // null name gives an empty one, and the copy below still gets a valid pointer.
    const size_t n = name ? strnlen(name, sizeof p.name - 1) : 0;
    std::memcpy(p.name, name ? name : "", n);
    p.name[n] = '\0';
    p.value = value;
    p.x = x;
    p.y = y;
    p.type = type;
}

bool CMinimapWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // The popped message belongs to this loop, and the owner frees it on each path, including
        // the continue below.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == mapwin::kMapReleasedEvent) {
            FreeImages();
        } else if (msg->m_eventId == MSG_MINIMAP_MARKS) {
            const auto* marks = ReadRecord<CMinimapMarksMsg>(msg->m_pPayload.get());
            if (!marks) continue;
            // The count is set first, because SetParticipant ignores an index outside the list.
            SetParticipantCount(int32_t(marks->m_marks.size()));
            for (size_t k = 0; k < marks->m_marks.size(); ++k) {
                const CMinimapMark& mark = marks->m_marks[k];
                SetParticipant(int32_t(k), mark.m_name, 0, mark.m_x, mark.m_y, mark.m_a);
            }
        }
    }
    return true;
}

// While the window is hidden the base class does not get the press, so it cannot act on it.
bool CMinimapWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!IsVisibleInTree()) return true;
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

bool CMinimapWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control && control == GetToggleButton() && IsClickOn(control, x, y)) {
        // With no map loaded the click is used up without effect, as the large size is taken from
        // the picture.
        if (!IsVisibleInTree() || !m_loaded) return false;
        // The toggle moves between small and large and does not hide. m_sizeState is set with it,
        // so the size key goes on from what is shown: after a toggle to large, its next press
        // hides.
        m_small = m_small ? 0 : 1;
        if (m_small) {
            SmallLayout();
            m_sizeState = MINIMAP_SMALL;
        } else {
            LargeLayout();
            m_sizeState = MINIMAP_LARGE;
        }
        return false;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

bool CMinimapWindow::Update() {
    if (!m_loaded || !MapReady()) return true;
    CBaseWindow::Update();
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    const bool over = mx >= m_x && mx < m_x + m_w && my >= m_y && my < m_y + m_h;
    // The label comes from the last Draw, which clears it and sets it again on each pass.
    if (over && !m_label.empty())
        if (ICursorObject* cursor = WindowCursor()) cursor->SetText(m_label.c_str(), kWhite);
    // Records where the large window stands, so that a drag is kept when LargeLayout runs next.
    // The small position is not recorded, since SmallLayout returns to the corner.
    if (m_sizeState == MINIMAP_LARGE) {
        m_largeX = m_x;
        m_largeY = m_y;
    }
    for (auto& marker : m_markers)
        if (marker) marker->Update();
    return true;
}

// One animated object per row serves every marker of that kind, so its clip and position are set
// anew just before each draw. A row outside the table draws nothing.
void CMinimapWindow::DrawMarker(int32_t row, int32_t x, int32_t y, const char* label) {
    if (row < 0 || size_t(row) >= m_markers.size() || !m_markers[size_t(row)]) return;
    CAniObject* marker = m_markers[size_t(row)].get();
    // Markers show only within the inner rectangle, cut at its edge; only
    // their part there names them.
    const AniRect inner{m_x + 1, m_y + 1, m_x + m_w - 1, m_y + m_h - 1};
    marker->m_clipOn = 1;
    marker->m_clip = inner;
    marker->SetScreenPosition(x, y, 0);
    marker->Draw();
    const AniRect r = marker->GetBounds(false, false);
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    // The test covers the overlap of the marker and the inner rectangle, right and bottom edges
    // excluded. Where markers overlap, the one drawn last gives the label.
    if (mx >= std::max(r.left, inner.left) && mx < std::min(r.right, inner.right) &&
        my >= std::max(r.top, inner.top) && my < std::min(r.bottom, inner.bottom))
        m_label = label ? label : "";
}

bool CMinimapWindow::Draw() {
    if (!m_loaded || !MapReady()) return true;
    m_label.clear();
    if (g_pDirect3D) g_pDirect3D->FillRect(m_x, m_y, m_x + m_w, m_y + m_h, kMinimapShade);
    CSurfaceResource* target = g_pDirect3D ? g_pDirect3D->GetRenderTarget() : nullptr;
    // The plate is centred over the window, with its bottom edge on the window's top.
    if (m_plate && target)
        m_plate->Draw(target, m_x + m_w / 2 - m_plate->GetWidth() / 2, m_y - m_plate->GetHeight(), nullptr,
                      255);
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    const int32_t rows = g_pMap->GetHeight();
    if (m_map && target && player) {
        const MinimapPoint p = MapToMinimap(player->m_x / 96, player->m_y / 48, rows);
        // The picture's origin is chosen so that the player's point falls in the middle of the
        // window. With the middle at (958, 718) and the player at (300, 200) on the picture, it is
        // (658, 518). Each marker adds its own point to the same origin.
        const int32_t ox = m_x + m_w / 2 - p.mx, oy = m_y + m_h / 2 - p.my;
        const plat::raster::Rect inner{m_x + 1, m_y + 1, m_x + m_w - 1, m_y + m_h - 1};
        m_map->Draw(target, ox, oy, &inner, 255);
        for (const MinimapPlace& place : m_places) {
            const MinimapPoint a = MapToMinimap(place.x1, place.y1, rows),
                               b = MapToMinimap(place.x2, place.y2, rows);
            // A place is marked halfway between its two corners, taken after both are converted:
            // 40 and 60 give 50.
            DrawMarker(place.markerRow, ox + a.mx + (b.mx - a.mx) / 2, oy + a.my + (b.my - a.my) / 2,
                       place.label);
        }
        const bool clubMap =
            g_pMap->m_stageKind == STAGE_KIND_CLUB || g_pMap->m_stageKind == STAGE_KIND_CLUB2;
        if (!clubMap) {
            for (const CTeamMember& m : player->GetData()->Party().Members()) {
                // The player's own entry is skipped because the player's marker is drawn
                // separately at the end.
                if (m.m_state != 3 || std::strcmp(m.m_name, player->m_ownName) == 0) continue;
                const int32_t type = std::max(0, GetCharTypeIndex(m.m_resourceId));
                MinimapPoint q;
                // A member found among the loaded characters is placed by that character's
                // position, the others by the party record, whose units are quarter cells: 10 is
                // 2.5 cells.
                if (CChar* c = g_pCharMgr->FindCharByName(m.m_name))
                    q = MapToMinimap(c->m_x / 96, c->m_y / 48, rows);
                else
                    q = MapToMinimap(m.m_x * 0.25, m.m_y * 0.25, rows);
                // Each type takes three table rows, and an empty gauge picks the third: type 2
                // gives row 6, or 8 when the gauge is 0.
                DrawMarker(3 * type + (m.m_gauge == 0 ? 2 : 0), ox + q.mx, oy + q.my, m.m_name);
            }
        } else {
            for (const Participant& part : m_participants) {
                const MinimapPoint q = MapToMinimap(part.x * 0.25, part.y * 0.25, rows);
                DrawMarker(3 * part.type, ox + q.mx, oy + q.my, part.name);
            }
        }
        const CCharData* data = player->GetData();
        const int32_t type = std::max(0, GetCharTypeIndex(player->GetResourceId()));
        // Drawn after the other markers, so the player lies on top and wins the label where they
        // overlap.
        DrawMarker(3 * type + (data && data->m_motion == kDownState ? 2 : 0), ox + p.mx, oy + p.my,
                   player->GetName());
    }
    // This Draw does not call the base class's, so the button has to be drawn here.
    if (CButton* toggle = GetToggleButton(); toggle && toggle->IsDrawOn()) toggle->Draw();
    return true;
}

bool CMinimapWindow::SaveSettings(CLayoutWriter* writer) {
    WriteLayoutFloat(PositionKey("X").c_str(), float(m_x), writer);
    WriteLayoutFloat(PositionKey("Y").c_str(), float(m_y), writer);
    WriteLayoutFloat("MINIMAP_STATE", float(m_sizeState), writer);
    return true;
}

// Needs m_w and m_h set beforehand, as the default position is the bottom-right corner for that
// size. Visibility follows the option byte, not the saved state, through the base class's Show and
// Hide, which leave m_sizeState as read.
bool CMinimapWindow::LoadSettings() {
    const CDisplaySettings& screen = GetDisplaySettings();
    CLayoutReader reader(LAYOUT_FILE_NAME);
    const float x = ReadLayoutFloat(PositionKey("X").c_str(), &reader, float(screen.screenWidth - m_w));
    const float y = ReadLayoutFloat(PositionKey("Y").c_str(), &reader, float(screen.screenHeight - m_h));
    m_sizeState = int32_t(ReadLayoutFloat("MINIMAP_STATE", &reader, 0.0f));
    if (m_sizeState < MINIMAP_SMALL || m_sizeState > MINIMAP_HIDDEN) m_sizeState = MINIMAP_SMALL;
    if (g_options.GetByte(OPT_MINIMAP_SHOWN))
        CBaseWindow::Show();
    else
        CBaseWindow::Hide();
    if (m_sizeState == MINIMAP_LARGE)
        LargeLayout();
    else
        SmallLayout();
    // Both layouts set a position of their own, so the saved one has to be applied after them.
    SetPosition(int32_t(x), int32_t(y));
    return true;
}
