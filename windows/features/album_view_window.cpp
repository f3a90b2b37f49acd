/*
 * Browses stored pet pictures: the store supplies folders and entry names, m_index picks one name,
 * and the chosen picture is cached until the album or the index changes. Clicks and keys reach the
 * paging, copy, edit and delete methods directly, while the delete question answers later through
 * the window's message port. An open album list takes clicks and keys for itself, and Update turns
 * mouse travel into its highlighted row. Create has to build the store before an album is opened,
 * copied or listed, since those methods use m_store unchecked.
 */
#include "windows/features/album_view_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/input_mgr.h"
#include "core/message.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/dib.h"
#include "graphics/direct_draw.h"
#include "graphics/surface_resource.h"
#include "graphics/text_renderer.h"
#include "platform/draw_device.h"
#include "platform/keyboard.h"
#include "platform/local_time.h"
#include "platform/raster/surface.h"
#include "platform/window.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/features/album_edit_window.h"
#include "windows/features/album_picture.h"
#include "windows/features/album_store.h"
#include "windows/features/feature_parts.h"

namespace {

constexpr char kAlbumViewInterface[] = "Pet_Album_Interface";
constexpr char kNavigation[] = "Pet_Album_Navigation_Interface";

constexpr char kFastLeft[] = "ALBUM_VIEW_FAST_LEFT_BUTTON";
constexpr char kLeft[] = "ALBUM_VIEW_LEFT_BUTTON";
constexpr char kRight[] = "ALBUM_VIEW_RIGHT_BUTTON";
constexpr char kFastRight[] = "ALBUM_VIEW_FAST_RIGHT_BUTTON";
constexpr char kSelectAlbum[] = "ALBUM_VIEW_SELECT_ALBUM_BUTTON";
constexpr char kConfigSharing[] = "ALBUM_VIEW_CONFIG_SHARING_BUTTON";
constexpr char kCopy[] = "ALBUM_VIEW_COPY_BUTTON";
constexpr char kEdit[] = "ALBUM_VIEW_EDIT_BUTTON";
constexpr char kDelete[] = "ALBUM_VIEW_DELETE_BUTTON";
constexpr char kExit[] = "ALBUM_VIEW_EXIT_BUTTON";

constexpr int kAlbumViewTexts = 14;
constexpr int kDeleteQuestionRow = 633, kAlbumViewTooManyRow = 676, kListRowFormat = 687;

// The buttons: identifier, image set, motion, place in the window, tooltip row.
struct ViewButton {
    const char* name;
    bool navigation;
    uint8_t motion;
    int32_t x, y;
    int tooltipRow;
};
// Create and SetPosition both walk this table, so a row added here is made and placed without
// further code. Its click still needs a branch in OnControlEvent.
constexpr ViewButton kAlbumViewButtons[] = {
    {kFastLeft, true, 0, 295, 525, 696},     {kLeft, true, 1, 319, 525, 694},
    {kRight, true, 3, 425, 525, 695},        {kFastRight, true, 4, 444, 525, 697},
    {kSelectAlbum, false, 24, 490, 23, 688}, {kConfigSharing, false, 25, 528, 23, 689},
    {kCopy, false, 26, 566, 23, 690},        {kEdit, false, 27, 604, 23, 691},
    {kDelete, false, 28, 642, 23, 692},      {kExit, false, 29, 680, 23, 2},
};

// The counter's images in the navigation set: the slash, and digit d as motion 10 + d.
constexpr uint8_t kSlashMotion = 2, kDigitMotion = 10;
// kTotalX is a left edge from which the total grows rightwards, and kCurrentEndX a right edge from
// which the current number grows leftwards. Both numbers therefore stay beside the slash whatever
// their digit count.
constexpr int32_t kSlashX = 369, kCounterY = 525, kTotalX = 380, kCurrentEndX = 363, kAlbumViewDigitGap = 2;

// In 5-6-5 pixels this is full red and full blue with no green. DrawAlbumPicture compares whole
// 16-bit values, so a pixel one step off this colour is drawn.
constexpr uint16_t kAlbumViewColourKey = 0xF81F;
// Two pixels of mouse travel move the list by one, so passing one 16-pixel row takes 32 pixels of
// travel.
constexpr float kListScrollFactor = 0.5f;
constexpr int32_t kListRowHeight = 16, kListFont = 2;

// The top bit of GetAsyncKeyState's result says the key is down now; the mask drops the low bit,
// which can stem from an earlier press.
bool CtrlHeld() {
    return (uint16_t(plat::GetAsyncKeyState(plat::VK_CONTROL)) & 0x8000) != 0;
}

void ClearCursorText() {
    if (ICursorObject* cursor = WindowCursor()) cursor->SetText("", kWhite);
}

// A missing image or a negative width counts as zero, so DrawNumber still moves on by the gap.
int32_t DigitWidth(CAniObject* digit) {
    return digit ? std::max(digit->GetWidth(), 0) : 0;
}

}  // namespace

std::unique_ptr<CDib> LoadAlbumPicture(const uint8_t* bytes, size_t size, int32_t pixelKind) {
    auto picture = std::make_unique<CDib>();
    // The tests run left to right: the conversion needs the pixels LoadFromMemory has put in
    // place. A failure at either step gives null, so a caller cannot end up with a picture still
    // in its file's own format.
    if (!bytes || !picture->LoadFromMemory(bytes, size, false) || !picture->ConvertTo16(pixelKind))
        return nullptr;
    return picture;
}

void DrawAlbumPicture(const CDib& picture, plat::raster::Surface& target, int32_t areaLeft, int32_t areaTop) {
    const int32_t width = picture.GetWidth(), height = picture.GetHeight();
    // Half the size difference is the margin, and it goes negative for a picture larger than the
    // area. At an area width of 615, a 415-pixel picture starts 100 pixels in; an 815-pixel one
    // starts 100 pixels left of the area, and the clipping below skips its first 100 columns.
    const int32_t left = areaLeft + (ALBUM_PAGE_MAX_WIDTH - width) / 2;
    const int32_t top = areaTop + (ALBUM_PAGE_MAX_HEIGHT - height) / 2;
    // Only the part inside both the picture area and the surface.
    const int32_t x0 = std::max({left, areaLeft, 0});
    const int32_t y0 = std::max({top, areaTop, 0});
    const int32_t x1 = std::min({left + width, areaLeft + ALBUM_PAGE_MAX_WIDTH, target.Width()});
    const int32_t y1 = std::min({top + height, areaTop + ALBUM_PAGE_MAX_HEIGHT, target.Height()});
    // With no overlap a start is not below its end, and the loops do nothing. Inside them, y - top
    // and x - left turn surface positions back into picture positions, which the clipping keeps
    // within the picture.
    for (int32_t y = y0; y < y1; ++y) {
        const uint16_t* from = picture.GetVisualRow(y - top);
        if (!from) continue;
        uint16_t* to = target.Row(y);
        for (int32_t x = x0; x < x1; ++x)
            if (from[x - left] != kAlbumViewColourKey) to[x] = from[x - left];
    }
}

CPetAlbumViewWindow::CPetAlbumViewWindow() {
    // Named with its class because virtual dispatch stops at this class during construction: a
    // derived class's Create would not be reached from here.
    CPetAlbumViewWindow::Create();
}

CPetAlbumViewWindow::~CPetAlbumViewWindow() {
    CPetAlbumViewWindow::Release();
}

bool CPetAlbumViewWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kAlbumViewInterface);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, ALBUM_VIEW_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, 0, 10);
    SetKindId(0);
    const uint32_t navigation = FindAniByName(kNavigation);
    // The paging buttons take their frames from the navigation set, the rest from the window's
    // own. A button that could not be made is skipped, and SetPosition and UpdateNavButtons accept
    // its absence.
    for (const ViewButton& b : kAlbumViewButtons)
        if (CButton* button = MakeChildButton(b.name, this, b.navigation ? navigation : image, b.motion))
            button->SetToolTip(true, GetTableText(kAlbumViewTexts, b.tooltipRow), WINDOW_TOOLTIP_PARAM);
    for (int d = 0; d < 10; ++d) m_digits[d] = MakeFeatureImage(kNavigation, uint8_t(kDigitMotion + d), 2);
    m_slash = MakeFeatureImage(kNavigation, kSlashMotion, 2);

    // Both answers go to this window's port, where ProcessMessages knows the box by its kind and
    // tells yes from no by m_extra. The box joins the window's children, and m_deleteBox is only a
    // weak reference, so its users check GetDeleteBox for null.
    auto* box = new CMessageBox(nullptr, true, true, false, 0);
    box->SetKindId(ALBUM_DELETE_BOX_KIND);
    box->Hide();
    box->SetOkNotify(true, GetPort(), 0);
    box->SetCancelNotify(true, GetPort(), 0);
    box->SetButtons(true, true, 0);
    AddChild(box);
    m_deleteBox.Assign(box);

    // The album root; an existing folder is no error.
    std::error_code error;
    // This overload reports failure through the error code instead of throwing, so a folder that
    // cannot be made does not abort the constructor.
    std::filesystem::create_directory(GetAlbumRootFolder(), error);

    m_store = std::make_unique<CAlbumStore>();
    // Reset before LoadStore, because OpenAlbum limits the index it finds instead of starting at
    // 0: a leftover index would choose the first page shown.
    DropPicture();
    m_index = 0;
    m_listOpen = false;
    LoadStore();
    UpdateNavButtons();
    // Comes after the buttons are made, since this class's SetPosition also places them.
    CPetAlbumViewWindow::SetPosition((g_config.m_screenWidth - ImageWidth()) / 2,
                                     (g_config.m_screenHeight - ImageHeight()) / 2);
    CBaseWindow::Hide();
    return true;
}

// Leaves m_store null until Create runs again, so no album may be opened, copied from or deleted
// from in between.
bool CPetAlbumViewWindow::Release() {
    m_store.reset();
    m_picture.reset();
    for (auto& digit : m_digits) digit.reset();
    m_slash.reset();
    return CBaseWindow::Release();
}

void CPetAlbumViewWindow::LoadStore() {
    m_store->ScanIndexFiles();
    m_store->LoadSharingList();
    // Last, because it queries the store that the two calls above fill.
    OpenAlbum(m_store->OwnFolder());
}

// Run after a copy or a delete and before the album is reopened, so the index on disk follows the
// store's entries.
void CPetAlbumViewWindow::SaveAlbumLists() {
    m_store->SaveIndexFile();
    m_store->SaveSharingList();
}

CMessageBox* CPetAlbumViewWindow::GetDeleteBox() const {
    return m_deleteBox.GetAs<CMessageBox>();
}

CBaseWindow* CPetAlbumViewWindow::GetControl(const char* name) const {
    return FindChildControl(*this, name);
}

// The offsets are added to m_x and m_y, not to the arguments, so the buttons follow the position
// the base class settled on. With the window at (100, 50), the left arrow goes to (100 + 319, 50 +
// 525) = (419, 575).
bool CPetAlbumViewWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    for (const ViewButton& b : kAlbumViewButtons)
        if (CBaseWindow* button = GetControl(b.name)) button->SetPosition(m_x + b.x, m_y + b.y);
    return true;
}

// The failure flag goes with the picture: left set, it would make LoadCurrentPicture return at
// once for the pages that follow.
void CPetAlbumViewWindow::DropPicture() {
    m_picture.reset();
    m_pictureFailed = false;
}

// The index carries over from the previous album and is only limited to the new one. Index 4
// becomes 2 in an album of 3 names, and 0 in an empty one.
bool CPetAlbumViewWindow::OpenAlbum(const std::string& folder) {
    m_names.clear();
    DropPicture();
    // Callers may pass m_album itself, to read the same album again. Assigning a string to itself
    // leaves it intact, but clearing m_album first would lose the folder name.
    m_album = folder;
    if (!m_store->HasFolder(folder)) {
        m_index = 0;
        UpdateNavButtons();
        return false;
    }
    m_store->ListEntries(folder, m_names);
    // The size is made signed before the subtraction, so an empty list gives -1 and not a huge
    // unsigned number.
    if (m_index > int32_t(m_names.size()) - 1) m_index = std::max(int32_t(m_names.size()) - 1, 0);
    UpdateNavButtons();
    return true;
}

int32_t CPetAlbumViewWindow::GetPictureCount() {
    return int32_t(m_names.size());
}

// Shows only the buttons that lead somewhere. With 3 pictures, index 0 shows the right pair, index
// 1 both pairs and index 2 the left pair; with none or one, all four are hidden.
void CPetAlbumViewWindow::UpdateNavButtons() {
    const int32_t count = GetPictureCount();
    for (const char* name : {kLeft, kFastLeft})
        if (CBaseWindow* button = GetControl(name)) m_index > 0 ? button->Show() : button->Hide();
    for (const char* name : {kRight, kFastRight})
        if (CBaseWindow* button = GetControl(name)) m_index < count - 1 ? button->Show() : button->Hide();
}

bool CPetAlbumViewWindow::StepPicture(int32_t step) {
    const int32_t old = m_index;
    // The lower limit is applied last, so an empty album, whose last index is -1, still ends at 0.
    // In an album of 8, a step of 10 from index 3 lands on 7, and a step of -10 on 0.
    int32_t index = std::min(m_index + step, GetPictureCount() - 1);
    index = std::max(index, 0);
    // At either end nothing changes, so the loaded picture is kept and not read again.
    if (index == old) return false;
    m_index = index;
    DropPicture();
    LoadCurrentPicture();
    UpdateNavButtons();
    return true;
}

void CPetAlbumViewWindow::LoadCurrentPicture() {
    const int32_t count = GetPictureCount();
    if (count == 0 || m_index < 0 || m_index >= count || m_pictureFailed) return;
    const std::string& name = m_names[size_t(m_index)];
    CAlbumEntry entry;
    std::vector<uint8_t> bytes;
    // The entry has to be found and readable before its m_pictureSize is used to size the buffer
    // that ReadPicture fills.
    bool read = m_store->GetEntry(m_album, name, entry) && m_store->CanRead(m_album, name, false);
    if (read) {
        bytes.resize(entry.m_pictureSize);
        read = m_store->ReadPicture(m_album, name, bytes.data(), entry.m_pictureSize);
    }
    // Converted to the screen's pixel kind, so drawing can copy raw 16-bit values. Without a draw
    // device, 5-6-5 is used.
    std::unique_ptr<CDib> picture =
        read ? LoadAlbumPicture(bytes.data(), bytes.size(),
                                g_pDirectDraw ? g_pDirectDraw->GetPixelKind() : kPixel565)
             : nullptr;
    if (!picture) {
        // Remembered until the album or the index changes, not read again each frame.
        m_pictureFailed = true;
        return;
    }
    m_picture = std::move(picture);
}

bool CPetAlbumViewWindow::DeleteCurrentPicture() {
    if (GetPictureCount() == 0 || m_index < 0 || m_index >= GetPictureCount()) return false;
    m_store->DeleteEntry(m_album, m_names[size_t(m_index)]);
    SaveAlbumLists();
    // Reading the names again lets the following picture slide into the freed index. Deleting
    // index 2 of 5 leaves index 2 on the former fourth picture; deleting index 4, the last, steps
    // back to 3.
    OpenAlbum(m_album);
    m_index = std::max(std::min(m_index, GetPictureCount() - 1), 0);
    UpdateNavButtons();
    DropPicture();
    return true;
}

void CPetAlbumViewWindow::AskDelete() {
    CMessageBox* box = GetDeleteBox();
    if (!box || m_index < 0 || m_index >= GetPictureCount()) return;
    // Kept as names, since an index may stand for another picture by the time the answer arrives.
    m_deleteAlbum = m_album;
    m_deleteName = m_names[size_t(m_index)];
    box->ClearText();
    box->AddText(GetTableText(kAlbumViewTexts, kDeleteQuestionRow), kWhite);
    box->SetPosition(m_x + (ImageWidth() - box->ImageWidth()) / 2,
                     m_y + (ImageHeight() - box->ImageHeight()) / 2);
    box->Show();
    box->SetActive(true, false);
    // Closing the album puts the question away; nothing else moves under it.
    HoldWhileAsking(this, box, {GetControl(kExit)});
}

void CPetAlbumViewWindow::ShowWarning() {
    if (!g_pWindowMgr) return;
    const char* text = GetTableText(kAlbumViewTexts, kAlbumViewTooManyRow);
    // One warning box is looked up by name, made on first need and reused afterwards. On reuse the
    // owner, text and buttons are set again, so nothing from its earlier use shows.
    auto* box = dynamic_cast<CMessageBox*>(g_pWindowMgr->FindWindowByName(ALBUM_WARNING_BOX_NAME));
    if (!box) {
        box = new CMessageBox(text, true, false, true, 0);
        box->SetName(ALBUM_WARNING_BOX_NAME);
        box->SetKindId(0);
        box->CentreOnScreen();
        RaiseMessageBox(this, box);
        return;
    }
    box->SetOwner(this);
    box->ClearText();
    box->AddText(text, kWhite);
    box->SetButtons(true, false, 0);
    box->Show();
    g_pWindowMgr->BringToFront(box);
}

void CPetAlbumViewWindow::CopyCurrentPicture() {
    const int32_t count = GetPictureCount();
    if (count == 0 || m_index < 0 || m_index >= count) return;
    // Tested before the copy is made: 999 pictures may still become 1000, and at 1000 the warning
    // appears instead.
    if (count >= ALBUM_MAX_PICTURES) {
        ShowWarning();
        return;
    }
    const std::string name = NewAlbumPictureName(*m_store, m_album, plat::GetLocalTime());
    m_store->CopyEntry(m_album, m_names[size_t(m_index)], m_album, name);
    SaveAlbumLists();
    // Lists the new name and refreshes the paging buttons. The index is not pointed at the copy.
    OpenAlbum(m_album);
}

void CPetAlbumViewWindow::EditCurrentPicture() {
    ClearCursorText();
    if (GetPictureCount() == 0 || !g_pWindowMgr) return;
    auto* edit = dynamic_cast<CPetAlbumEditWindow*>(g_pWindowMgr->FindWindowByName(ALBUM_EDIT_WINDOW_NAME));
    if (!edit) return;
    // A loaded picture also vouches for the index: LoadCurrentPicture keeps one only for an index
    // inside m_names, so the lookup below stays in range.
    if (!m_picture) LoadCurrentPicture();
    // A picture that cannot be read, or is too small or too large to be a
    // page, is shown but not edited.
    if (!m_picture || !edit->OpenStoredPicture(*m_picture, m_album, m_names[size_t(m_index)])) return;
    g_pWindowMgr->BringToFront(edit);
    edit->Show();
    if (IAlbumScene* scene = FindAlbumScene()) scene->SetAlbumMode(3);
}

void CPetAlbumViewWindow::OpenAlbumList() {
    m_listOpen = true;
    m_listFolders.clear();
    m_store->ListFolders(m_listFolders);
    const std::string& own = m_store->OwnFolder();
    // The player's own folder is offered even when the store does not list it, and the check
    // beforehand avoids a second row for it.
    if (!own.empty() && std::find(m_listFolders.begin(), m_listFolders.end(), own) == m_listFolders.end())
        m_listFolders.push_back(own);
    std::sort(m_listFolders.begin(), m_listFolders.end());
    // Looked up only after the sort, since sorting moves the rows. A folder not in the list falls
    // back to row 0.
    auto position = [&](const std::string& folder) {
        const auto it = std::find(m_listFolders.begin(), m_listFolders.end(), folder);
        return it == m_listFolders.end() ? 0 : int32_t(it - m_listFolders.begin());
    };
    m_listInitial = m_highlighted = position(m_album);
    m_ownIndex = position(own);
    // The pointer's place at this moment stays fixed while the list is open: the rows are laid out
    // around it and scroll past it.
    m_anchorX = WindowMouseX();
    m_anchorY = WindowMouseY();
    m_listOffset = 0.0f;
}

void CPetAlbumViewWindow::CloseAlbumList(bool open) {
    m_listOpen = false;
    // With no folders, the highlighted row 0 fails the size test and the album stays as it is.
    if (open && m_highlighted >= 0 && m_highlighted < int32_t(m_listFolders.size()))
        OpenAlbum(m_listFolders[size_t(m_highlighted)]);
}

void CPetAlbumViewWindow::FollowListMouse() {
    const int32_t mouseX = WindowMouseX(), mouseY = WindowMouseY();
    if (mouseX != m_anchorX || mouseY != m_anchorY) {
        // Travel is measured from the anchor and the pointer is then put back there, so scrolling
        // is not stopped by a screen edge. Both the input manager's position and the system's are
        // reset; otherwise the same travel would be added again on the next update.
        m_listOffset += float(mouseY - m_anchorY) * kListScrollFactor;
        if (g_pInputMgr) g_pInputMgr->SetMousePos(m_anchorX, m_anchorY);
        plat::SetCursorPos(m_anchorX, m_anchorY);
    }
    // An empty list counts as one row. With zero rows the upper bound would fall below the lower
    // one, which std::clamp does not allow.
    const int32_t rows = m_listFolders.size() < 2 ? 1 : int32_t(m_listFolders.size());
    // The range lets the first and the last row reach the anchor: with 5 rows and the current
    // album in row 2, the offset runs from -40 to 39.
    const float low = float(-(m_listInitial * kListRowHeight) - 8);
    const float high = low + float(rows * kListRowHeight - 1);
    m_listOffset = std::clamp(m_listOffset, low, high);
    // Adding 8 puts the anchor in the middle of a row. Starting from row 2, offset 0 gives 8 and
    // stays on row 2, and offset 8 gives 16 and row 3. Division truncates toward zero, so a
    // negative value needs one row less: offset -9 gives -1, which divides to 0 and ends on row 1.
    const int32_t moved = int32_t(m_listOffset) + 8;
    int32_t highlighted = moved / kListRowHeight + m_listInitial;
    if (moved < 0) highlighted -= 1;
    // At the lowest offset of that example, -40, the sum is -2 + 2 - 1 = -1, which is raised to
    // row 0.
    m_highlighted = std::max(highlighted, 0);
}

bool CPetAlbumViewWindow::Show() {
    CBaseWindow::Show();
    // Each visit starts at the player's own album with its names listed afresh; the index of the
    // last visit stays if it still fits.
    OpenAlbum(m_store->OwnFolder());
    // Drawn, but it never reacts.
    if (CBaseWindow* sharing = GetControl(kConfigSharing)) {
        sharing->SetUpdateOn(false);
        sharing->SetInputOn(false);
    }
    return true;
}

bool CPetAlbumViewWindow::Hide() {
    // The delete question goes with the window, answered no: shown again
    // over another visit, its OK would delete a picture the player no longer
    // looks at.
    if (CMessageBox* box = GetDeleteBox()) box->Hide();
    // With both names cleared, an answer still waiting in the port no longer names a picture.
    m_deleteAlbum.clear();
    m_deleteName.clear();
    return CBaseWindow::Hide();
}

bool CPetAlbumViewWindow::Update() {
    if (m_listOpen && IsUpdateOn()) FollowListMouse();
    return CBaseWindow::Update();
}

bool CPetAlbumViewWindow::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // Popped messages belong to this loop, and the owner frees them on the continue paths too.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId != MESSAGE_BOX_ANSWER || msg->m_senderId != ALBUM_DELETE_BOX_KIND) continue;
        if (CMessageBox* box = GetDeleteBox()) box->Hide();
        const std::string album = std::move(m_deleteAlbum), asked = std::move(m_deleteName);
        // A moved-from string has unspecified contents, so both are cleared explicitly and a
        // second answer finds nothing to delete.
        m_deleteAlbum.clear();
        m_deleteName.clear();
        const auto found = std::find(m_names.begin(), m_names.end(), asked);
        // Deletes only on a yes, and only if the album is still open and still holds the picture
        // asked about.
        if (msg->m_extra == 0 || album != m_album || found == m_names.end()) continue;
        // Goes back to the picture asked about, since DeleteCurrentPicture works on m_index and
        // the view may have moved on.
        m_index = int32_t(found - m_names.begin());
        if (DeleteCurrentPicture()) LoadCurrentPicture();
    }
    return true;
}

void CPetAlbumViewWindow::DrawNumber(int32_t value, int32_t x, bool rightAligned) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    const size_t length = std::strlen(text);
    // A character that is no digit falls back to the image of 0, which keeps the index inside
    // m_digits.
    auto digitOf = [&](char c) { return m_digits[c >= '0' && c <= '9' ? c - '0' : 0].get(); };
    if (!rightAligned) {
        for (size_t i = 0; i < length; ++i) {
            CAniObject* digit = digitOf(text[i]);
            DrawFeatureImage(digit, x, m_y + kCounterY);
            x += DigitWidth(digit) + kAlbumViewDigitGap;
        }
        return;
    }
    // Starts at the last digit and works left, since only the right edge is known. With 10-pixel
    // digits and x at 363, the number 12 puts its 2 at 353 and, after the gap of 2, its 1 at 341.
    for (size_t i = length; i-- > 0;) {
        CAniObject* digit = digitOf(text[i]);
        x -= DigitWidth(digit);
        DrawFeatureImage(digit, x, m_y + kCounterY);
        x -= kAlbumViewDigitGap;
    }
}

void CPetAlbumViewWindow::DrawPageCounter() {
    DrawFeatureImage(m_slash.get(), m_x + kSlashX, m_y + kCounterY);
    const int32_t count = GetPictureCount();
    DrawNumber(count, m_x + kTotalX, false);
    // The index counts from 0 and the display from 1; an empty album reads 0/0. CounterText
    // follows the same rule, so change both together.
    DrawNumber(count == 0 ? 0 : m_index + 1, m_x + kCurrentEndX, true);
}

std::string CPetAlbumViewWindow::CounterText() const {
    const int32_t count = int32_t(m_names.size());
    return std::to_string(count == 0 ? 0 : m_index + 1) + "/" + std::to_string(count);
}

void CPetAlbumViewWindow::DrawAlbumList() {
    if (!g_pDirectDraw) return;
    const int32_t rows = m_listFolders.size() < 2 ? 1 : int32_t(m_listFolders.size());
    const int32_t left = m_anchorX - 225;
    // Keeps the highlighted row under the anchor. For an album in row 2 at offset 0, the top lies
    // 40 pixels above the anchor, so row 2 spans from 8 above it to 8 below.
    const int32_t top = m_anchorY - m_listInitial * kListRowHeight - int32_t(m_listOffset) - 8;
    g_pDirectDraw->DrawRectOutline(left - 3, top - 6, left + 303, top + rows * kListRowHeight + 4, 0x7088C8);
    g_pDirectDraw->FillRectSoftware(left - 2, top - 5, left + 302, top + rows * kListRowHeight + 3, 0x101048);
    // The own album's band comes before the highlight, so the highlight shows when both fall on
    // the same row.
    g_pDirectDraw->FillRectSoftware(left - 1, top + m_ownIndex * kListRowHeight, left + 301,
                                    top + m_ownIndex * kListRowHeight + kListRowHeight, 0x282470);
    g_pDirectDraw->FillRectSoftware(left - 1, top + m_highlighted * kListRowHeight - 1, left + 301,
                                    top + m_highlighted * kListRowHeight + kListRowHeight, 0x403C90);
    if (!g_pTextRenderer) return;
    for (size_t i = 0; i < m_listFolders.size(); ++i)
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), left + 3,
                                    top + 1 + int32_t(i) * kListRowHeight, ListRowText(i).c_str(), kListFont,
                                    kWhite, 0, true);
}

std::string CPetAlbumViewWindow::ListRowText(size_t i) const {
    if (i >= m_listFolders.size()) return {};
    const std::string& folder = m_listFolders[i];
    // Splits at the first @: "Name@Server" gives "Server Name" in the fallback format. A folder
    // without one is taken whole as the character, with an empty server.
    const size_t at = folder.find('@');
    const std::string character = at == std::string::npos ? folder : folder.substr(0, at);
    const std::string server = at == std::string::npos ? std::string() : folder.substr(at + 1);
    // The row is a table's text: only its matching conversions apply.
    const char* format = GetTableText(kAlbumViewTexts, kListRowFormat);
    return FormatTableText(format && *format ? format : "%s %s", {server.c_str(), character.c_str()});
}

void CPetAlbumViewWindow::DrawPicture() {
    CSurfaceResource* surface = g_pDirectDraw ? g_pDirectDraw->GetRenderSurface() : nullptr;
    plat::LockInfo lock;
    // The lock is tried last, so a failed earlier check leaves nothing locked, and Unlock follows
    // only a lock that succeeded.
    if (!m_picture || !surface || !surface->Surface() || !surface->Lock(&lock)) return;
    DrawAlbumPicture(*m_picture, surface->Surface()->Pixels(), m_x + ALBUM_VIEW_AREA_X,
                     m_y + ALBUM_VIEW_AREA_Y);
    surface->Unlock();
}

bool CPetAlbumViewWindow::Draw() {
    if (!IsDrawOn()) return true;
    // Drawing the children may destroy this window, so the reference is tested before a member is
    // used again.
    CWeakRef self(this);
    CMessageBox* box = GetDeleteBox();
    const bool boxShown = box && box->IsDrawOn();
    if (boxShown) box->SetDrawOn(false);  // drawn last, over the picture
    CBaseWindow::Draw();
    if (!self) return true;
    if (boxShown) box->SetDrawOn(true);
    DrawPageCounter();
    if (m_listOpen) {
        DrawAlbumList();
        ClearCursorText();
    }
    // Fills in the picture after an album was opened, when only its names are known. After a
    // failed read the call returns at once.
    if (!m_picture && m_index < GetPictureCount()) LoadCurrentPicture();
    DrawPicture();
    if (boxShown) box->Draw();
    return true;
}

bool CPetAlbumViewWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (m_listOpen) {
        // The list takes every click: the left button opens the highlighted album.
        if (button == 0 || button == 1) CloseAlbumList(button == 0);
        return false;
    }
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    // Only a left click on a control that takes input is acted on here. Other events go to the
    // control itself.
    if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    const char* name = control->GetName();
    // Compared as text, since comparing the pointers would only test the addresses. The sharing
    // button has no branch and falls through to its own handler.
    if (std::strcmp(name, kFastLeft) == 0) {
        StepPicture(-10);
    } else if (std::strcmp(name, kLeft) == 0) {
        StepPicture(-1);
    } else if (std::strcmp(name, kRight) == 0) {
        StepPicture(1);
    } else if (std::strcmp(name, kFastRight) == 0) {
        StepPicture(10);
    } else if (std::strcmp(name, kSelectAlbum) == 0) {
        OpenAlbumList();
    } else if (std::strcmp(name, kCopy) == 0) {
        CopyCurrentPicture();
    } else if (std::strcmp(name, kEdit) == 0) {
        EditCurrentPicture();
    } else if (std::strcmp(name, kDelete) == 0) {
        AskDelete();
    } else if (std::strcmp(name, kExit) == 0) {
        Hide();
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

bool CPetAlbumViewWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Keys typed after a click elsewhere belong to that window, not the album.
    if (control || !IsActive()) return CBaseWindow::OnKeyDown(key, control);
    // Keys are swallowed while the list is open, and Escape closes it without changing the album.
    if (m_listOpen) {
        if (key == plat::VK_ESCAPE) CloseAlbumList(false);
        return false;
    }
    const int32_t count = GetPictureCount();
    switch (key) {
        case plat::VK_UP:
            StepPicture(-1);
            return false;
        case plat::VK_DOWN:
            StepPicture(1);
            return false;
        case plat::VK_PRIOR:
            // With Ctrl the step is the exact distance to the end: from index 3 of 8, -3 to the
            // first picture and, for the other key, 8 - 3 - 1 = 4 to the last.
            StepPicture(CtrlHeld() ? -m_index : -10);
            return false;
        case plat::VK_NEXT:
            StepPicture(CtrlHeld() ? count - m_index - 1 : 10);
            return false;
        case plat::VK_DELETE:
        case plat::VK_BACK:
            AskDelete();
            return false;
        default:
            return CBaseWindow::OnKeyDown(key, nullptr);
    }
}
