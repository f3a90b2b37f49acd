/*
 * Composes an album page on the render surface and reads the finished pixels back, both to merge
 * edits into the picture and to save. Opening a picture copies its pixels into m_pixels and
 * centres it; the buttons then pick a mode, and Draw carries out whatever that mode asks for. Text
 * and stamps are baked into m_pixels, while margins and frame stay separate values, painted around
 * the picture on each pass. Saving happens inside Draw, after the page is painted and before the
 * window's own controls, so these do not end up in the stored page.
 */
#include "windows/features/album_edit_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/dib.h"
#include "graphics/direct_draw.h"
#include "graphics/surface_resource.h"
#include "platform/draw_device.h"
#include "platform/keyboard.h"
#include "platform/local_time.h"
#include "platform/raster/surface.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/features/album_deco_window.h"
#include "windows/features/album_font_window.h"
#include "windows/features/album_picture.h"
#include "windows/features/album_store.h"
#include "windows/features/album_view_window.h"
#include "windows/features/feature_parts.h"

namespace {

constexpr char kAlbumEditInterface[] = "Pet_Album_Interface";
constexpr char kText[] = "ALBUM_TEXT_BUTTON";
constexpr char kDeco[] = "ALBUM_DECO_BUTTON";
constexpr char kStamp[] = "ALBUM_STAMP_BUTTON";
constexpr char kSave[] = "ALBUM_DECO_OK_BUTTON";

// x and y are offsets from the window's corner; SetPosition adds them to m_x and m_y. For example,
// a window at (600, 360) puts the save button at (707, 370).
struct EditButton {
    const char* name;
    uint8_t motion;
    int32_t x, y;
    int tooltipRow;  // 0: none
};
constexpr EditButton kAlbumEditButtons[] = {
    {kText, 2, 9, 10, 642},
    {kDeco, 3, 41, 10, 643},
    {kStamp, 4, 74, 10, 644},
    {kSave, 5, 107, 10, 0},
};

constexpr int kAlbumEditTexts = 14, kTitleRow = 641;
// Fills the surface before a page is saved, so page pixels that neither the white blank, the
// picture, the stamp nor the frame covers hold this value instead of 0.
constexpr uint16_t kAlbumEditColourKey = 0xF81F;

CPetAlbumViewWindow* FindView() {
    return g_pWindowMgr
               ? dynamic_cast<CPetAlbumViewWindow*>(g_pWindowMgr->FindWindowByName(ALBUM_VIEW_WINDOW_NAME))
               : nullptr;
}

// Null when there is no DirectDraw object, render surface or underlying surface; callers test it
// before touching pixels.
plat::raster::Surface* RenderPixels() {
    CSurfaceResource* surface = g_pDirectDraw ? g_pDirectDraw->GetRenderSurface() : nullptr;
    return surface && surface->Surface() ? &surface->Surface()->Pixels() : nullptr;
}

void SetAlbumSceneMode(int32_t mode) {
    if (IAlbumScene* scene = FindAlbumScene()) scene->SetAlbumMode(mode);
}

}  // namespace

CPetAlbumEditWindow::CPetAlbumEditWindow() {
    CPetAlbumEditWindow::Create();
}

CPetAlbumEditWindow::~CPetAlbumEditWindow() {
    CPetAlbumEditWindow::Release();
}

bool CPetAlbumEditWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kAlbumEditInterface);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, ALBUM_EDIT_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, 1, 2);
    SetKindId(0);
    for (const EditButton& b : kAlbumEditButtons)
        if (CButton* button = MakeChildButton(b.name, this, image, b.motion); button && b.tooltipRow)
            button->SetToolTip(true, GetTableText(kAlbumEditTexts, b.tooltipRow), WINDOW_TOOLTIP_PARAM);
    // Nothing turns the stamp mode on: the button is drawn but inert.
    if (CBaseWindow* stamp = GetControl(kStamp)) stamp->SetUpdateOn(false);
    // Both tools become children and are held through weak references, which must be assigned
    // before SetMode below, because it looks them up to hide them.
    auto* font = new CPetAlbumFontWindow;
    AddChild(font);
    m_fontWindow.Assign(font);
    auto* deco = new CPetAlbumDecoWindow;
    AddChild(deco);
    m_decoWindow.Assign(deco);
    m_pixels.clear();
    m_width = m_height = 0;
    m_marginX = m_marginY = 0;
    m_frame = nullptr;
    SetMode(ALBUM_EDIT_IDLE);
    // On an 800x600 screen the font tool goes to (50, 150), the decoration tool to (50, 60) and
    // this window to (600, 360).
    const int32_t w = g_config.m_screenWidth, h = g_config.m_screenHeight;
    font->SetPosition(w / 16, h / 4);
    deco->SetPosition(w / 16, h / 10);
    CPetAlbumEditWindow::SetPosition(int32_t(w * 0.75), int32_t(h * 0.6));
    CBaseWindow::Hide();
    return true;
}

bool CPetAlbumEditWindow::Release() {
    m_pixels.clear();
    // The frame is borrowed, so dropping the pointer frees nothing.
    m_frame = nullptr;
    return CBaseWindow::Release();
}

CPetAlbumFontWindow* CPetAlbumEditWindow::GetFontWindow() const {
    return m_fontWindow.GetAs<CPetAlbumFontWindow>();
}

CPetAlbumDecoWindow* CPetAlbumEditWindow::GetDecoWindow() const {
    return m_decoWindow.GetAs<CPetAlbumDecoWindow>();
}

CBaseWindow* CPetAlbumEditWindow::GetControl(const char* name) const {
    return FindChildControl(*this, name);
}

// The base call comes first because the buttons are placed from the updated m_x and m_y.
bool CPetAlbumEditWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    for (const EditButton& b : kAlbumEditButtons)
        if (CBaseWindow* button = GetControl(b.name)) button->SetPosition(m_x + b.x, m_y + b.y);
    return true;
}

// Switching off leaves the button's visibility alone and only stops its updates and input;
// OnControlEvent also checks the update flag before it accepts a save.
void CPetAlbumEditWindow::EnableSave(bool on) {
    if (CBaseWindow* save = GetControl(kSave)) {
        if (on) save->Show();
        save->SetUpdateOn(on);
        save->SetInputOn(on);
    }
}

// Idle is the only mode that enables saving, and it hides both tools. Entering another mode
// disables the save button until the edit is committed or cancelled.
void CPetAlbumEditWindow::SetMode(int32_t mode) {
    m_title.clear();
    m_mode = mode;
    CPetAlbumFontWindow* font = GetFontWindow();
    CPetAlbumDecoWindow* deco = GetDecoWindow();
    if (mode == ALBUM_EDIT_IDLE) {
        EnableSave(true);
        if (font) font->Hide();
        if (deco) {
            // Choices not yet passed to ApplyDecoration are dropped here; the page's own margins
            // and frame are untouched.
            deco->ClearPage();
            deco->Hide();
        }
        return;
    }
    EnableSave(false);
    int nameRow = 0;
    if (mode == ALBUM_EDIT_TEXT) nameRow = 642;
    if (mode == ALBUM_EDIT_DECO) nameRow = 643;
    if (mode == ALBUM_EDIT_STAMP) nameRow = 644;
    // The commit modes have no title and stop here, leaving the tool windows as they are. Draw
    // still needs the font tool's text box to finish a text commit.
    if (nameRow == 0) return;
    const char* format = GetTableText(kAlbumEditTexts, kTitleRow);
    // If the format row is missing or empty, the title is just the mode's name.
    m_title = FormatTableText(format && *format ? format : "%s", {GetTableText(kAlbumEditTexts, nameRow)});
    if (font) mode == ALBUM_EDIT_TEXT ? font->Show() : font->Hide();
    if (deco) mode == ALBUM_EDIT_DECO ? deco->Show() : deco->Hide();
}

// Only requests the commit; the text is drawn and baked by the next Draw, when the picture is on
// the render surface.
void CPetAlbumEditWindow::CommitText() {
    SetMode(ALBUM_EDIT_COMMIT_TEXT);
}

void CPetAlbumEditWindow::OpenPicture(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
    // Centres the picture: 320 pixels on an 800 pixel wide screen start at (800 - 320) / 2 = 240.
    // A picture larger than the screen gets a negative corner, which the copy loops clip.
    m_pictureX = (g_config.m_screenWidth - width) / 2;
    m_pictureY = (g_config.m_screenHeight - height) / 2;
    if (CPetAlbumFontWindow* font = GetFontWindow()) font->SetPictureWidth(width);
    if (CPetAlbumDecoWindow* deco = GetDecoWindow())
        deco->EnableSameBlank(!CPetAlbumDecoWindow::FillsPage(width, height));
    m_marginX = m_marginY = 0;
    m_frame = nullptr;
}

void CPetAlbumEditWindow::OpenCapturedPicture(const plat::raster::Surface& surface, int32_t x, int32_t y,
                                              int32_t width, int32_t height) {
    // The part of the rectangle that lies on the surface.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // A rectangle at x = -10 with width 100 keeps columns 0 to 89, so the picture becomes 90 wide.
    // A negative size counts as 0, and an empty result returns with the page already open left
    // unchanged.
    const int32_t x1 = std::min(x + std::max(width, 0), surface.Width());
    const int32_t y1 = std::min(y + std::max(height, 0), surface.Height());
    if (!surface.Valid() || x1 <= x0 || y1 <= y0) return;
    const int32_t w = x1 - x0, h = y1 - y0;
    m_pixels.assign(size_t(w) * size_t(h), 0);
    for (int32_t r = 0; r < h; ++r)
        std::copy_n(surface.Row(y0 + r) + x0, w, m_pixels.begin() + std::ptrdiff_t(r) * w);
    OpenPicture(w, h);
    // Without a folder and name the picture counts as new, so saving generates a name for it in
    // the store's own folder.
    m_folder.clear();
    m_name.clear();
}

bool CPetAlbumEditWindow::OpenStoredPicture(const CDib& picture, const std::string& folder,
                                            const std::string& name) {
    const int32_t w = picture.GetWidth(), h = picture.GetHeight();
    // Refused before anything is changed, so a picture of the wrong depth or size leaves the
    // current page as it was.
    if (!picture.Is16Bit() || w < ALBUM_PICTURE_MIN_SIZE || w > ALBUM_PAGE_MAX_WIDTH ||
        h < ALBUM_PICTURE_MIN_SIZE || h > ALBUM_PAGE_MAX_HEIGHT)
        return false;
    m_pixels.assign(size_t(w) * size_t(h), 0);
    // A row the picture cannot supply stays 0 from the assign above.
    for (int32_t r = 0; r < h; ++r)
        if (const uint16_t* row = picture.GetVisualRow(r))
            std::copy_n(row, w, m_pixels.begin() + std::ptrdiff_t(r) * w);
    OpenPicture(w, h);
    // Kept so that saving overwrites this page instead of adding another.
    m_folder = folder;
    m_name = name;
    return true;
}

// Picture, a margin on both sides, and the frame's two sides: 320 wide with margin 10 and frame
// sides of 8 and 8 gives 320 + 20 + 16 = 356.
uint32_t CPetAlbumEditWindow::GetPageWidth() const {
    const int32_t frame = m_frame ? m_frame->GetHorizontalThickness() : 0;
    return uint32_t(m_width + 2 * m_marginX + frame);
}

uint32_t CPetAlbumEditWindow::GetPageHeight() const {
    const int32_t frame = m_frame ? m_frame->GetVerticalThickness() : 0;
    return uint32_t(m_height + 2 * m_marginY + frame);
}

bool CPetAlbumEditWindow::DecoActive() const {
    CPetAlbumDecoWindow* deco = GetDecoWindow();
    return deco && deco->IsUpdateOn() && deco->IsDrawOn();
}

// The white rectangle also covers the area under the picture, so it must be painted before
// DrawPicture. While the decoration tool is active its margins are used, which previews them
// before they are applied.
void CPetAlbumEditWindow::DrawBlank() {
    if (!g_pDirectDraw || m_pixels.empty()) return;
    CPetAlbumDecoWindow* deco = GetDecoWindow();
    const bool active = DecoActive();
    const int32_t mx = active ? deco->GetMarginX() : m_marginX, my = active ? deco->GetMarginY() : m_marginY;
    g_pDirectDraw->FillRectSoftware(m_pictureX - mx, m_pictureY - my, m_pictureX + m_width + mx,
                                    m_pictureY + m_height + my, kWhite);
}

void CPetAlbumEditWindow::DrawPicture() {
    plat::raster::Surface* target = RenderPixels();
    if (!target || m_pixels.empty()) return;
    // Clips to the surface. With the corner at -20, x0 is 0 and copying starts at column 0 - (-20)
    // = 20 of the picture.
    const int32_t x0 = std::max(m_pictureX, 0), y0 = std::max(m_pictureY, 0);
    const int32_t x1 = std::min(m_pictureX + m_width, target->Width());
    const int32_t y1 = std::min(m_pictureY + m_height, target->Height());
    for (int32_t y = y0; y < y1; ++y)
        std::copy_n(m_pixels.begin() + std::ptrdiff_t(y - m_pictureY) * m_width + (x0 - m_pictureX),
                    std::max(x1 - x0, 0), target->Row(y) + x0);
}

// The reverse of DrawPicture, with the same clipping: whatever now lies over the picture's
// rectangle becomes part of m_pixels. It must run before the frame or controls are drawn, or they
// would be merged too. Anything over the margins is not kept, and picture pixels off the surface
// keep their old values.
void CPetAlbumEditWindow::BakePicture() {
    plat::raster::Surface* source = RenderPixels();
    if (!source || m_pixels.empty()) return;
    const int32_t x0 = std::max(m_pictureX, 0), y0 = std::max(m_pictureY, 0);
    const int32_t x1 = std::min(m_pictureX + m_width, source->Width());
    const int32_t y1 = std::min(m_pictureY + m_height, source->Height());
    for (int32_t y = y0; y < y1; ++y)
        std::copy_n(source->Row(y) + x0, std::max(x1 - x0, 0),
                    m_pixels.begin() + std::ptrdiff_t(y - m_pictureY) * m_width + (x0 - m_pictureX));
}

// The frame goes around the picture plus its margins. The tool's chosen frame takes precedence
// while the tool is active; otherwise the applied one is drawn.
void CPetAlbumEditWindow::DrawFrame() {
    CPetAlbumDecoWindow* deco = GetDecoWindow();
    if (DecoActive() && deco->GetFrame()) {
        const int32_t mx = deco->GetMarginX(), my = deco->GetMarginY();
        deco->GetFrame()->DrawAround(m_pictureX - mx, m_pictureY - my, m_width + 2 * mx, m_height + 2 * my);
    } else if (m_frame) {
        m_frame->DrawAround(m_pictureX - m_marginX, m_pictureY - m_marginY, m_width + 2 * m_marginX,
                            m_height + 2 * m_marginY);
    }
}

void CPetAlbumEditWindow::ApplyDecoration(uint16_t marginX, uint16_t marginY, const AlbumDecoFrame* frame) {
    m_marginX = marginX;
    m_marginY = marginY;
    m_frame = frame;
    // This mode lets Draw run even when the window is not shown, and makes it stop after baking
    // the stamp, before the frame is painted.
    m_mode = ALBUM_EDIT_COMMIT_STAMP;
    m_title.clear();
    EnableSave(false);
    // Must come before SetMode, since going idle clears the decoration tool's page and with it the
    // chosen stamp.
    Draw();
    SetMode(ALBUM_EDIT_IDLE);
}

CMessageBox* CPetAlbumEditWindow::GetSaveFailedBox() const {
    return m_saveFailedBox.GetAs<CMessageBox>();
}

void CPetAlbumEditWindow::ShowSaveFailed() {
    // The page's own box: while a page is edited the scene draws, updates and
    // hands input to this window and its children only.
    CMessageBox* box = GetSaveFailedBox();
    // The box is created on the first failure and reused afterwards.
    if (!box) {
        box = new CMessageBox(GetTableText(kAlbumEditTexts, ALBUM_SAVE_FAILED_ROW), true, false, true, 0);
        AddChild(box);
        m_saveFailedBox.Assign(box);
    }
    box->CentreOnScreen();
    box->Show();
    box->SetActive(true, false);
}

void CPetAlbumEditWindow::SaveAlbumBitmap() {
    CPetAlbumViewWindow* view = FindView();
    CAlbumStore* store = view ? view->GetStore() : nullptr;
    plat::raster::Surface* screen = RenderPixels();
    if (!store || !screen) return;
    // The page's corner lies outside the picture by the margin and the frame's side: 240 - 10 - 8
    // = 222. With a page width of 356 the capture ends at 578, which is 240 + 320 + 10 + 8.
    const int32_t left = m_pictureX - m_marginX - (m_frame ? m_frame->GetLeftThickness() : 0);
    const int32_t top = m_pictureY - m_marginY - (m_frame ? m_frame->GetTopThickness() : 0);
    AlbumPageFiles files;
    CSurfaceResource* surface = g_pDirectDraw->GetRenderSurface();
    plat::LockInfo lock;
    const bool locked = surface->Lock(&lock);
    const bool captured =
        CaptureAlbumPage(*screen, left, top, int32_t(GetPageWidth()), int32_t(GetPageHeight()), files);
    if (locked) surface->Unlock();
    if (!captured) return;

    const bool stored = HasPictureName();
    const std::string folder = stored ? m_folder : store->OwnFolder();
    const std::string name = stored ? m_name : NewAlbumPictureName(*store, folder, plat::GetLocalTime());
    // The index records the page only once both its files are written.
    bool written = !folder.empty() && StoreAlbumPage(*store, folder, name, files);
    if (written) {
        // The page is stored now: should the indexes fail to be written, a
        // second try saves over this page instead of making another.
        m_folder = folder;
        m_name = name;
        // Only the index file's result decides whether the save counts as failed; the sharing
        // list's result is not checked.
        written = store->SaveIndexFile();
        store->SaveSharingList();
        view->OpenAlbum(folder);
    }
    if (!written) {
        // Nothing is lost: the page stays open with its picture, and the
        // scene keeps running only this window.
        ShowSaveFailed();
        return;
    }
    // Reached only after a successful save; Hide then discards the picture.
    SetAlbumSceneMode(0);
    Hide();
}

bool CPetAlbumEditWindow::Hide() {
    // With no pixels left, the blank and picture drawing return at once.
    m_pixels.clear();
    if (CMessageBox* box = GetSaveFailedBox()) box->Hide();
    if (CPetAlbumDecoWindow* deco = GetDecoWindow()) deco->ClearPage();
    return CBaseWindow::Hide();
}

bool CPetAlbumEditWindow::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    // The base update may have destroyed this window, in which case no member may be read.
    if (!self) return true;
    if (m_mode != ALBUM_EDIT_IDLE && IsUpdateOn()) {
        // While a mode is active, its title follows the cursor over the save button's area, which
        // starts at offset (107, 10); both ends of the ranges are included.
        const int32_t mx = WindowMouseX() - m_x, my = WindowMouseY() - m_y;
        if (mx >= 107 && mx <= 143 && my >= 10 && my <= 35)
            if (ICursorObject* cursor = WindowCursor()) cursor->SetText(m_title.c_str(), kWhite);
    }
    return true;
}

bool CPetAlbumEditWindow::Draw() {
    if (!IsDrawOn() && m_mode != ALBUM_EDIT_COMMIT_STAMP) return true;
    if (g_pDirectDraw) g_pDirectDraw->ClearRenderSurface(m_mode == ALBUM_EDIT_SAVE ? kAlbumEditColourKey : 0);
    DrawBlank();
    DrawPicture();
    // The text box is drawn over the picture and baked in, then the mode goes idle. The same pass
    // carries on and paints the frame over the result.
    if (m_mode == ALBUM_EDIT_COMMIT_TEXT) {
        if (CPetAlbumFontWindow* font = GetFontWindow()) {
            font->DrawTextBox();
            BakePicture();
            if (CEditBox* box = font->GetTextBox()) box->SetText("");
        }
        SetMode(ALBUM_EDIT_IDLE);
    }
    if (m_mode == ALBUM_EDIT_COMMIT_STAMP) {
        if (CPetAlbumDecoWindow* deco = GetDecoWindow()) deco->DrawPlacedStamp();
        BakePicture();
        return false;
    }
    if (DecoActive()) GetDecoWindow()->DrawPlacedStamp();
    DrawFrame();
    if (m_mode == ALBUM_EDIT_SAVE) {
        // Taken before saving so that the surface is cleared only when the save itself closed the
        // window. After a failed save the window stays open, and SetMode enables the save button
        // for another try.
        const bool open = IsDrawOn();
        SaveAlbumBitmap();
        SetMode(ALBUM_EDIT_IDLE);
        if (g_pDirectDraw && open && !IsDrawOn()) g_pDirectDraw->ClearRenderSurface(0xFFFF);
        return false;
    }
    CWeakRef self(this);
    CBaseWindow::Draw();
    return true;
}

bool CPetAlbumEditWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    // Passed on with a null control, so that the child handles the event itself.
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    const char* name = control->GetName();
    if (std::strcmp(name, kText) == 0) {
        SetMode(ALBUM_EDIT_TEXT);
    } else if (std::strcmp(name, kDeco) == 0) {
        SetMode(ALBUM_EDIT_DECO);
        if (CPetAlbumDecoWindow* deco = GetDecoWindow()) {
            // The tool starts from the margins and frame already applied to the page, so reopening
            // it continues from the last result.
            deco->SetTarget(m_width, m_height, m_marginX, m_marginY, m_frame, m_pictureX, m_pictureY);
            deco->SetTab(deco->GetTab());
        }
    } else if (std::strcmp(name, kStamp) == 0) {
        // Create turned this button's updates off, so the click has no effect unless they are
        // turned on.
        if (control->IsUpdateOn()) SetMode(ALBUM_EDIT_STAMP);
    } else if (std::strcmp(name, kSave) == 0) {
        if (!control->IsUpdateOn()) return false;
        m_title.clear();
        // Saving waits for the next Draw, which composes the page that gets captured. Disabling
        // the button keeps a second click from asking again meanwhile.
        m_mode = ALBUM_EDIT_SAVE;
        EnableSave(false);
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

bool CPetAlbumEditWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Escape cancels the edit without baking anything; when idle, the key goes to the focused
    // control like any other.
    if (key == plat::VK_ESCAPE && m_mode != ALBUM_EDIT_IDLE) {
        SetMode(ALBUM_EDIT_IDLE);
        return false;
    }
    if (control) return control->OnKeyDown(key, nullptr);
    return true;
}
