/*
 * Drives an album decoration window with three tabs: two margin sliders, a list of frames and a
 * list of stamps. Create fills both lists from data tables, SetTarget hands in the picture's size
 * and place with the current margins and frame, and the mouse handlers then change the margins,
 * m_frame and m_stamp. Update keeps the margins within the page and places the slider knobs before
 * Draw shows them. Close passes the margins and the frame on to the edit window. m_frame is a
 * borrowed pointer, and this window's own picks take it from m_frames, so that list must outlive
 * every use of it.
 */
#include "windows/features/album_deco_window.h"

#include <algorithm>
#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/input_mgr.h"
#include "data/data_table.h"
#include "data/text_tables.h"
#include "platform/window.h"
#include "ui/button.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/features/album_edit_window.h"
#include "windows/features/album_picture.h"
#include "windows/features/feature_parts.h"

namespace {

constexpr char kAlbumDecoInterface[] = "Pet_Album_Interface";
constexpr char kAlbumDecoOk[] = "ALBUM_FONT_OK_BUTTON";
constexpr char kSameBlank[] = "ALBUM_XY_SAME_BLANK_BUTTON";
constexpr char kAlbumDecoScroll[] = "ALBUM_DECOWIN_SCROLLBAR";

constexpr uint8_t kAlbumDecoOkMotion = 23, kToggleOff = 15, kToggleOn = 14, kKnobMotion = 21,
                  kKnobDirection = 12;
constexpr uint8_t kWindowMotion = 22;
// Indexed by tab number: the window picture has one direction for each of the three tabs.
constexpr uint8_t kTabDirections[3] = {2, 0, 14};

// Table 125: the name, the animation, the motion, then four columns a side.
constexpr int kFrameName = 0, kFrameAnimation = 1, kAlbumDecoFrameMotion = 2, kFrameSides = 3;
// Table 126: the list image's animation, motion and direction, then the placed one's.
constexpr int kStampList = 0, kStampPlaced = 3;

// The span is 221 - 32 = 189, the pointer's travel from margin zero to the largest margin.
constexpr int32_t kSliderLeft = 32, kSliderRight = 221, kSliderSpan = 189;
// Row r covers kFrameTop + 74 * r and the 62 pixels below it: row 0 is 85 to 147, row 1 is 159 to
// 221. Drawing, clicks and the cursor note share these numbers, so a change moves all three
// together.
constexpr int32_t kFrameRows = 5, kFrameTop = 85, kFrameStep = 74, kFrameCell = 62;
constexpr int32_t kStampRows = 4, kStampTop = 108, kStampStep = 87, kStampCell = 55;
constexpr int32_t kCellLeft = 26, kCellRight = 219, kCellWidth = 193;
constexpr int kAlbumDecoTexts = 14, kFrameTooLargeRow = 545;

// The images a frame made.
uint64_t ImageCount(const AlbumDecoFrame& frame) {
    // At most 1 preview, 8 pieces and 4 ornaments. Images that failed to load are null and are not
    // counted.
    uint64_t count = frame.m_preview ? 1 : 0;
    for (const auto& image : frame.m_pieces) count += image ? 1 : 0;
    for (const auto& image : frame.m_ornaments) count += image ? 1 : 0;
    return count;
}

// Gives null for animation 0 or one that cannot be set, so callers must allow for a missing image.
// Motion and direction are cut to a byte.
std::unique_ptr<CAniObject> Image(uint32_t animation, uint32_t motion, uint32_t direction) {
    auto image = std::make_unique<CAniObject>();
    if (animation == 0 || !image->SetAnimation(animation)) return nullptr;
    image->SetMotion(uint8_t(motion));
    image->SetDirection(uint8_t(direction));
    image->SetUnderlay(false);
    return image;
}

// A missing image counts as 0 wide and a negative width is raised to 0, so thickness sums and
// centring need no checks of their own.
int32_t AlbumDecoWidthOf(CAniObject* image) {
    return image ? std::max(image->GetWidth(), 0) : 0;
}

int32_t AlbumDecoHeightOf(CAniObject* image) {
    return image ? std::max(image->GetHeight(), 0) : 0;
}

// Onto the screen.
class ScreenDrawer : public IAlbumImageDrawer {
public:
    void Draw(CAniObject* image, int32_t x, int32_t y) override { DrawFeatureImage(image, x, y); }
    void DrawTiledX(CAniObject* image, int32_t x0, int32_t x1, int32_t y) override {
        if (image) image->DrawTiledX(x0, x1, y);
    }
    void DrawTiledXFromRight(CAniObject* image, int32_t x0, int32_t x1, int32_t y) override {
        if (image) image->DrawTiledXFromRight(x0, x1, y);
    }
    void DrawTiledY(CAniObject* image, int32_t y0, int32_t y1, int32_t x) override {
        if (image) image->DrawTiledY(y0, y1, x);
    }
    void DrawTiledYFromBottom(CAniObject* image, int32_t y0, int32_t y1, int32_t x) override {
        if (image) image->DrawTiledYFromBottom(y0, y1, x);
    }
};

void SetCursorText(const char* text) {
    if (ICursorObject* cursor = WindowCursor()) cursor->SetText(text ? text : "", kWhite);
}

}  // namespace

AlbumDecoFrame::AlbumDecoFrame() = default;
AlbumDecoFrame::~AlbumDecoFrame() = default;

// Reads one table row into pieces, preview and ornaments, keeping the sizes beside the images for
// the thickness methods and DrawAround. The copy of the name leaves the last byte of m_name
// untouched, so a name cut at full length relies on that byte being zero already.
bool AlbumDecoFrame::Load(const CDataTable& table, int row) {
    const char* name = table.GetText(kFrameName, row);
    std::strncpy(m_name, name ? name : "", sizeof m_name - 1);
    const uint32_t animation = table.GetInt(kFrameAnimation, row);
    const uint32_t m = table.GetInt(kAlbumDecoFrameMotion, row);
    struct PieceImage {
        uint32_t motion, direction;
    };
    // The position in this array is the piece index, so the order has to match the constants such
    // as kTopLeft and kTop. Five pieces use the row's motion and three the one after it: with
    // motion 4 in the table, the last three come from motion 5.
    const PieceImage pieces[kPieces] = {{m, 2},  {m, 12},    {m, 10},     {m, 0},
                                        {m, 14}, {m + 1, 2}, {m + 1, 14}, {m + 1, 0}};
    for (int i = 0; i < kPieces; ++i) {
        m_pieces[i] = Image(animation, pieces[i].motion, pieces[i].direction);
        m_pieceWidth[i] = AlbumDecoWidthOf(m_pieces[i].get());
        m_pieceHeight[i] = AlbumDecoHeightOf(m_pieces[i].get());
    }
    m_preview = Image(animation, m + 1, 12);
    for (int s = 0; s < kSides; ++s) {
        // Each side takes four columns: animation, motion, direction and least thickness. Side 2,
        // for example, starts at 3 + 4 * 2 = 11 and has its least thickness in column 14.
        const int column = kFrameSides + 4 * s;
        const uint32_t ornament = table.GetInt(column, row);
        m_minimum[s] = uint16_t(table.GetInt(column + 3, row));
        // Set by the table value, not by whether the image loads. An ornament that fails to load
        // still counts here, with width and height 0, and its least thickness still applies.
        m_hasOrnament[s] = ornament != ALBUM_NO_ORNAMENT;
        // Dropped before the skip below, so loading another row into the same object leaves no
        // ornament of the earlier row behind.
        m_ornaments[s].reset();
        if (!m_hasOrnament[s]) continue;
        m_ornaments[s] = Image(ornament, table.GetInt(column + 1, row), table.GetInt(column + 2, row));
        m_ornamentWidth[s] = AlbumDecoWidthOf(m_ornaments[s].get());
        m_ornamentHeight[s] = AlbumDecoHeightOf(m_ornaments[s].get());
    }
    // Only the top edge decides whether the frame is usable; any other missing piece just has size
    // 0.
    return m_pieces[kTop] != nullptr;
}

// The widest of the side's three pieces, raised to the table's least thickness only where the side
// has an ornament. Widths 10, 8 and 10 with a least thickness of 14 give 14 with an ornament and
// 10 without. The other three sides work the same way.
int32_t AlbumDecoFrame::GetLeftThickness() const {
    const int32_t t = std::max({m_pieceWidth[kTopLeft], m_pieceWidth[kLeft], m_pieceWidth[kBottomLeft]});
    return m_hasOrnament[kSideLeft] ? std::max<int32_t>(t, m_minimum[kSideLeft]) : t;
}

int32_t AlbumDecoFrame::GetRightThickness() const {
    const int32_t t = std::max({m_pieceWidth[kRight], m_pieceWidth[kTopRight], m_pieceWidth[kBottomRight]});
    return m_hasOrnament[kSideRight] ? std::max<int32_t>(t, m_minimum[kSideRight]) : t;
}

int32_t AlbumDecoFrame::GetTopThickness() const {
    const int32_t t = std::max({m_pieceHeight[kTop], m_pieceHeight[kTopLeft], m_pieceHeight[kTopRight]});
    return m_hasOrnament[kSideTop] ? std::max<int32_t>(t, m_minimum[kSideTop]) : t;
}

int32_t AlbumDecoFrame::GetBottomThickness() const {
    const int32_t t =
        std::max({m_pieceHeight[kBottom], m_pieceHeight[kBottomLeft], m_pieceHeight[kBottomRight]});
    return m_hasOrnament[kSideBottom] ? std::max<int32_t>(t, m_minimum[kSideBottom]) : t;
}

// The rectangle is the area inside the frame; the edges are laid outside it. A null drawer means
// the screen, while another drawer receives the same calls in the same order.
void AlbumDecoFrame::DrawAround(int32_t x, int32_t y, int32_t w, int32_t h, IAlbumImageDrawer* drawer) const {
    ScreenDrawer screen;
    IAlbumImageDrawer& d = drawer ? *drawer : screen;
    // A horizontal side: its ornament in the middle, the edge tiled from
    // both ends towards it.
    auto across = [&](int side, int edge, int32_t ornamentY, int32_t edgeY) {
        if (m_hasOrnament[side]) {
            // With w = 101 and an ornament 20 wide, half is 40 and p is 1: the left run covers x
            // to x + 40 and the right run x + 60 to x + 101. The odd pixel thus goes to the right
            // run, and no gap is left beside the ornament.
            const int32_t ow = m_ornamentWidth[side], half = (w - ow) / 2, p = (w - ow) % 2;
            d.Draw(m_ornaments[side].get(), x + half, ornamentY);
            d.DrawTiledX(m_pieces[edge].get(), x, x + half, edgeY);
            d.DrawTiledXFromRight(m_pieces[edge].get(), x + w - p - half, x + w, edgeY);
        } else {
            d.DrawTiledX(m_pieces[edge].get(), x, x + w / 2, edgeY);
            d.DrawTiledXFromRight(m_pieces[edge].get(), x + w / 2, x + w, edgeY);
        }
    };
    // The same for a vertical side, with height in place of width: the edge is tiled from the top
    // and from the bottom, and an odd pixel goes to the lower run.
    auto down = [&](int side, int edge, int32_t ornamentX, int32_t edgeX) {
        if (m_hasOrnament[side]) {
            const int32_t oh = m_ornamentHeight[side], half = (h - oh) / 2, p = (h - oh) % 2;
            d.Draw(m_ornaments[side].get(), ornamentX, y + half);
            d.DrawTiledY(m_pieces[edge].get(), y, y + half, edgeX);
            d.DrawTiledYFromBottom(m_pieces[edge].get(), y + h - p - half, y + h, edgeX);
        } else {
            d.DrawTiledY(m_pieces[edge].get(), y, y + h / 2, edgeX);
            d.DrawTiledYFromBottom(m_pieces[edge].get(), y + h / 2, y + h, edgeX);
        }
    };
    // The top and left edges are moved out by their own size, while the right and bottom ones
    // start just past the rectangle. Ornaments are placed on the rectangle's own border pixels
    // instead.
    across(kSideTop, kTop, y, y - m_pieceHeight[kTop]);
    down(kSideLeft, kLeft, x, x - m_pieceWidth[kLeft]);
    down(kSideRight, kRight, x + w - 1, x + w);
    across(kSideBottom, kBottom, y + h - 1, y + h);
    // The corners come last, so they lie over the ends of the edges wherever the two overlap.
    d.Draw(m_pieces[kTopLeft].get(), x, y);
    d.Draw(m_pieces[kTopRight].get(), x + w - 1, y);
    d.Draw(m_pieces[kBottomLeft].get(), x, y + h - 1);
    d.Draw(m_pieces[kBottomRight].get(), x + w - 1, y + h - 1);
}

CPetAlbumDecoWindow::CPetAlbumDecoWindow() {
    // Named with its class because virtual calls in a constructor do not reach a derived class.
    // The destructor does the same with Release.
    CPetAlbumDecoWindow::Create();
}

CPetAlbumDecoWindow::~CPetAlbumDecoWindow() {
    CPetAlbumDecoWindow::Release();
}

bool CPetAlbumDecoWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kAlbumDecoInterface);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, ALBUM_DECO_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, kWindowMotion, kTabDirections[0]);
    SetKindId(0);
    LoadFrames();
    LoadStamps();
    // Must follow LoadFrames: that call frees the old frames, and this one drops an m_frame that
    // could still point at one of them. It also sets the size that SetTab(0) reads below.
    ClearPage();
    m_drag = 0;
    MakeChildButton(kAlbumDecoOk, this, image, kAlbumDecoOkMotion);
    MakeChildButton(kSameBlank, this, image, kToggleOff);
    for (auto& knob : m_knobs) knob = MakeFeatureImage(kAlbumDecoInterface, kKnobMotion, kKnobDirection);
    m_scrollBar.Assign(MakeChildScrollBar(this, kAlbumDecoScroll,
                                          {"ALBUM_DECOWIN_SCROLL_BUTTON_UP", "ALBUM_DECOWIN_SCROLL_BUTTON_DN",
                                           "ALBUM_DECOWIN_SCROLL_BUTTON_DRAG"}));
    // Needs the button and the scroll bar to exist already, since it shows one and hides the
    // other. SetPosition after it likewise places only children that have been made.
    SetTab(0);
    CPetAlbumDecoWindow::SetPosition(0, 0);
    CBaseWindow::Hide();
    return true;
}

bool CPetAlbumDecoWindow::Release() {
    // Let go before the list that owns the frames is emptied, so the pointer never refers to a
    // freed frame.
    m_frame = nullptr;
    m_frames.clear();
    m_stamps.clear();
    for (auto& knob : m_knobs) knob.reset();
    return CBaseWindow::Release();
}

// The rows are charged before any is read, and a refusal leaves the list empty. When an image
// charge is refused, the frames already added stay and the rest are not read.
void CPetAlbumDecoWindow::LoadFrames() {
    m_frames.clear();
    CDataTable table;
    if (!table.LoadDataTable(ALBUM_FRAME_TABLE) || !table.ChargeRows(sizeof(AlbumDecoFrame))) return;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        auto frame = std::make_unique<AlbumDecoFrame>();
        // Skipped rows close up, so an index in m_frames is not a table row: if row 0 fails, row 1
        // becomes index 0.
        if (!frame->Load(table, row)) continue;
        // Its images are charged as they come: a row of a few bytes makes
        // up to thirteen of them, each far larger than the row.
        if (!table.ChargeMemory(ImageCount(*frame), MsgObjectMemoryCost(sizeof(CAniObject)))) break;
        m_frames.push_back(std::move(frame));
    }
}

void CPetAlbumDecoWindow::LoadStamps() {
    m_stamps.clear();
    CDataTable table;
    if (!table.LoadDataTable(ALBUM_STAMP_TABLE) || !table.ChargeRows(sizeof(AlbumStamp))) return;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        auto stamp = std::make_unique<AlbumStamp>();
        stamp->m_listImage = Image(table.GetInt(kStampList, row), table.GetInt(kStampList + 1, row),
                                   table.GetInt(kStampList + 2, row));
        stamp->m_placedImage = Image(table.GetInt(kStampPlaced, row), table.GetInt(kStampPlaced + 1, row),
                                     table.GetInt(kStampPlaced + 2, row));
        // A stamp needs its placed image, but may lack the list image: it then keeps its cell in
        // the list and can still be picked.
        if (!stamp->m_placedImage) continue;
        if (!table.ChargeMemory(stamp->m_listImage ? 2 : 1, MsgObjectMemoryCost(sizeof(CAniObject)))) break;
        m_stamps.push_back(std::move(stamp));
    }
}

CBaseWindow* CPetAlbumDecoWindow::GetControl(const char* name) const {
    return FindChildControl(*this, name);
}

CScrollBar* CPetAlbumDecoWindow::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}

bool CPetAlbumDecoWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    // Children have screen positions of their own, so they are moved along with the window here.
    if (CBaseWindow* ok = GetControl(kAlbumDecoOk)) ok->SetPosition(m_x + 33, m_y + 466);
    if (CBaseWindow* same = GetControl(kSameBlank)) same->SetPosition(m_x + 168, m_y + 102);
    if (CScrollBar* bar = GetScrollBar()) bar->SetBarRect(m_x + 227, m_y + 82, m_x + 242, m_y + 453);
    return true;
}

void CPetAlbumDecoWindow::ClearPage() {
    m_width = m_height = 0;
    m_marginX = m_marginY = 0;
    m_frame = nullptr;
    m_stamp = -1;
    m_drag = 0;
}

// Takes the margins as they are; ClampMargins cuts them at the next Update on the first tab. A
// stamp chosen earlier is dropped, so pick stamps after this call. The same-margins button is not
// refreshed here: SetTab(0) or EnableSameBlank does that for the new size.
void CPetAlbumDecoWindow::SetTarget(int32_t width, int32_t height, uint16_t marginX, uint16_t marginY,
                                    const AlbumDecoFrame* frame, int32_t pictureX, int32_t pictureY) {
    m_width = width;
    m_height = height;
    m_marginX = marginX;
    m_marginY = marginY;
    m_frame = frame;
    m_pictureX = pictureX;
    m_pictureY = pictureY;
    m_stamp = -1;
}

int32_t CPetAlbumDecoWindow::GetFrameWidth() const {
    return m_frame ? m_frame->GetHorizontalThickness() : 0;
}

int32_t CPetAlbumDecoWindow::GetFrameHeight() const {
    return m_frame ? m_frame->GetVerticalThickness() : 0;
}

int32_t CPetAlbumDecoWindow::MaxMarginX() const {
    // The margin lies on both sides, so each gets half of the space left by picture and frame: 61
    // spare pixels give 30. A picture that leaves no space gives 0, not a negative margin.
    return std::max((ALBUM_PAGE_MAX_WIDTH - m_width - GetFrameWidth()) / 2, 0);
}

int32_t CPetAlbumDecoWindow::MaxMarginY() const {
    return std::max((ALBUM_PAGE_MAX_HEIGHT - m_height - GetFrameHeight()) / 2, 0);
}

bool CPetAlbumDecoWindow::FillsPage(int32_t width, int32_t height) {
    return width == ALBUM_PAGE_MAX_WIDTH && height == ALBUM_PAGE_MAX_HEIGHT;
}

// The flag is kept even while another tab is shown, but the button takes input only on the first.
// SetTab(0) works the flag out again from the page size, replacing what was set before.
void CPetAlbumDecoWindow::EnableSameBlank(bool on) {
    m_sameBlankEnabled = on;
    if (CBaseWindow* same = GetControl(kSameBlank)) {
        same->SetUpdateOn(on && m_tab == 0);
        same->SetInputOn(on && m_tab == 0);
    }
}

int32_t CPetAlbumDecoWindow::ListPosition() const {
    CScrollBar* bar = GetScrollBar();
    // The bar's position is a fraction and is rounded to the nearest row: 2.4 gives 2 and 2.6
    // gives 3. The clamp keeps the first row valid, and without a bar the list starts at 0.
    return bar ? std::clamp(int32_t(bar->GetScrollPos() + 0.5f), 0, std::max(bar->GetMaximum(), 0)) : 0;
}

void CPetAlbumDecoWindow::SetTab(int32_t tab) {
    if (tab < 0 || tab > 2) return;
    // Set before EnableSameBlank is called below, because that method reads m_tab to decide
    // whether the button is live.
    m_tab = tab;
    if (CAniObject* picture = GetAniObject()) picture->SetDirection(kTabDirections[tab]);
    CBaseWindow* same = GetControl(kSameBlank);
    CScrollBar* bar = GetScrollBar();
    if (tab == 0) {
        if (same) {
            same->Show();
            EnableSameBlank(!FillsPage(m_width, m_height));
        }
        if (bar) bar->Hide();
        return;
    }
    if (same) same->Hide();
    if (bar) {
        bar->Show();
        // The last position that still fills the rows: 12 frames with 5 rows give 7, and 3 stamps
        // with 4 rows give 0. The 5 and 4 have to agree with kFrameRows and kStampRows.
        bar->SetMaximum(
            std::max(int32_t(tab == 1 ? m_frames.size() : m_stamps.size()) - (tab == 1 ? 5 : 4), 0));
        bar->SetScrollPos(0);
    }
}

void CPetAlbumDecoWindow::ClampMargins() {
    m_marginX = uint16_t(std::min<int32_t>(m_marginX, MaxMarginX()));
    m_marginY = uint16_t(std::min<int32_t>(m_marginY, MaxMarginY()));
}

// Turns the margins back into knob positions. The room here is for both margins together, so a
// margin reaches at most half of it and the quotient is doubled: room 100 and margin 50 give 50 *
// 189 / 100 = 94, doubled 188, so the knob is at 32 + 188 = 220. Dividing before doubling moves
// the knob in steps of two pixels. With no room it rests at the left end.
void CPetAlbumDecoWindow::PlaceKnobs() {
    const int32_t roomX = ALBUM_PAGE_MAX_WIDTH - m_width - GetFrameWidth();
    const int32_t roomY = ALBUM_PAGE_MAX_HEIGHT - m_height - GetFrameHeight();
    const int32_t kx = roomX > 0 ? kSliderLeft + (m_marginX * kSliderSpan / roomX) * 2 : kSliderLeft;
    const int32_t ky = roomY > 0 ? kSliderLeft + (m_marginY * kSliderSpan / roomY) * 2 : kSliderLeft;
    if (m_knobs[0]) m_knobs[0]->SetScreenPosition(m_x + kx, m_y + 164, 0);
    if (m_knobs[1]) m_knobs[1]->SetScreenPosition(m_x + ky, m_y + 221, 0);
}

void CPetAlbumDecoWindow::PickFrame(int32_t index) {
    if (index < 0 || index >= int32_t(m_frames.size())) return;
    const AlbumDecoFrame* frame = m_frames[size_t(index)].get();
    // Picking the frame in use takes it off and leaves the margins alone. Frames are compared by
    // address, so this works only for an m_frame that comes from m_frames.
    if (frame == m_frame) {
        m_frame = nullptr;
        return;
    }
    const int32_t fw = frame->GetHorizontalThickness(), fh = frame->GetVerticalThickness();
    // The frame has to fit around the picture with no margins at all; filling the page exactly is
    // allowed. Otherwise the present frame stays.
    if (!(fw + m_width < ALBUM_PAGE_MAX_WIDTH + 1 && fh + m_height < ALBUM_PAGE_MAX_HEIGHT + 1)) return;
    m_frame = frame;
    // The margins give way to the new frame, and only where they no longer fit. If picture and
    // frame leave 60 pixels, a margin of 40 becomes 30 and one of 20 stays.
    if (fw + 2 * m_marginX + m_width > ALBUM_PAGE_MAX_WIDTH)
        m_marginX = uint16_t(std::max((ALBUM_PAGE_MAX_WIDTH - m_width - fw) / 2, 0));
    if (fh + 2 * m_marginY + m_height > ALBUM_PAGE_MAX_HEIGHT)
        m_marginY = uint16_t(std::max((ALBUM_PAGE_MAX_HEIGHT - m_height - fh) / 2, 0));
}

// Null both for -1, which means no stamp, and for an index past the list, so the drag, the bounds
// and the drawing need only this check.
CAniObject* CPetAlbumDecoWindow::GetPlacedStamp() const {
    return m_stamp >= 0 && m_stamp < int32_t(m_stamps.size()) ? m_stamps[size_t(m_stamp)]->m_placedImage.get()
                                                              : nullptr;
}

// Picking the stamp in use removes it. A new one starts with its middle on the middle of the
// picture, in the same coordinates as the mouse, which OnMouseDown compares it with directly.
void CPetAlbumDecoWindow::PickStamp(int32_t index) {
    if (index < 0 || index >= int32_t(m_stamps.size())) return;
    if (index == m_stamp) {
        m_stamp = -1;
        return;
    }
    m_stamp = index;
    m_stampX = m_pictureX + m_width / 2;
    m_stampY = m_pictureY + m_height / 2;
}

void CPetAlbumDecoWindow::DrawPlacedStamp() {
    DrawFeatureImage(GetPlacedStamp(), m_stampX, m_stampY);
}

bool CPetAlbumDecoWindow::Update() {
    // The base update clears the cursor's text while the pointer is over the
    // window: the note of a frame that does not fit comes after it.
    CWeakRef self(this);
    CBaseWindow::Update();
    // The base update may destroy this window; from then on no member may be touched.
    if (!self) return true;
    if (m_tab == 0) {
        // Clamped first, so the knobs are placed from margins that fit the present picture and
        // frame.
        ClampMargins();
        PlaceKnobs();
    } else if (m_tab == 1 && IsUpdateOn()) {
        // A frame that does not fit says so at the cursor.
        const int32_t mx = WindowMouseX() - m_x, my = WindowMouseY() - m_y;
        if (mx >= kCellLeft && mx <= kCellRight)
            for (int32_t r = 0; r < kFrameRows; ++r) {
                const int32_t index = ListPosition() + r;
                if (my < kFrameTop + kFrameStep * r || my > kFrameTop + kFrameCell + kFrameStep * r ||
                    index >= int32_t(m_frames.size()))
                    continue;
                const AlbumDecoFrame& f = *m_frames[size_t(index)];
                // The same test as in PickFrame. Keep the two alike, or the note and the result of
                // a click will disagree.
                if (!(f.GetHorizontalThickness() + m_width < ALBUM_PAGE_MAX_WIDTH + 1 &&
                      f.GetVerticalThickness() + m_height < ALBUM_PAGE_MAX_HEIGHT + 1))
                    SetCursorText(GetTableText(kAlbumDecoTexts, kFrameTooLargeRow));
            }
    }
    return true;
}

bool CPetAlbumDecoWindow::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    if (m_tab == 0) {
        for (auto& knob : m_knobs)
            if (knob) knob->Draw();
        // The first tab has no list, so only the knobs placed by Update are drawn.
        return true;
    }
    const int32_t first = ListPosition();
    const bool frames = m_tab == 1;
    const int32_t rows = frames ? kFrameRows : kStampRows;
    for (int32_t r = 0; r < rows; ++r) {
        // Rows past the end of the list keep a null image, as when there are fewer entries than
        // rows.
        const size_t index = size_t(first + r);
        CAniObject* image = nullptr;
        if (frames && index < m_frames.size()) image = m_frames[index]->m_preview.get();
        if (!frames && index < m_stamps.size()) image = m_stamps[index]->m_listImage.get();
        // The list images have their middle on their point.
        const int32_t top = frames ? kFrameTop + kFrameStep * r : kStampTop + kStampStep * r;
        const int32_t cell = frames ? kFrameCell : kStampCell;
        // The middle of the cell: the first frame row gives 26 + 96 = 122 across and 85 + 31 = 116
        // down from the window's corner.
        DrawFeatureImage(image, m_x + kCellLeft + kCellWidth / 2, m_y + top + cell / 2);
    }
    return true;
}

void CPetAlbumDecoWindow::StampBounds(int32_t* w, int32_t* h) const {
    CAniObject* stamp = GetPlacedStamp();
    *w = AlbumDecoWidthOf(stamp);
    *h = AlbumDecoHeightOf(stamp);
}

// Decides what a left press takes hold of: m_drag is 1 for the horizontal margin, 2 for the
// vertical one, 3 for the stamp and 0 for nothing. Presses on a child control, or that hit none of
// these, go to the base class.
bool CPetAlbumDecoWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return CBaseWindow::OnMouseDown(button, x, y, control);
    if (button == 0) {
        m_drag = 0;
        const int32_t rx = x - m_x, ry = y - m_y;
        // Reaches to 228, a little past the slider's end at 221, so a knob at the far right can
        // still be caught; OnMouseMove brings the pointer back to the track.
        if (m_tab == 0 && rx >= kSliderLeft && rx <= 228) {
            if (ry >= 163 && ry <= 181) m_drag = 1;
            if (ry >= 220 && ry <= 238) m_drag = 2;
        }
        int32_t w = 0, h = 0;
        StampBounds(&w, &h);
        // The stamp's middle is on its point: 21 pixels wide, it reaches from m_stampX - 10 to
        // m_stampX + 10.
        const int32_t left = m_stampX - w / 2, top = m_stampY - h / 2;
        if (m_tab == 2 && GetPlacedStamp() && x >= left && x < left + w && y >= top && y < top + h)
            m_drag = 3;
        m_lastX = x;
        m_lastY = y;
        // A drag is this window's own left press: it lasts as long as that press.
        if (m_drag) {
            // The base class is not called on this path, so the press is recorded here.
            // OnMouseMove ends a drag once GetHeldPressButton is no longer 0.
            m_pressedButton = 0;
            return false;
        }
    }
    return CBaseWindow::OnMouseDown(button, x, y, nullptr);
}

bool CPetAlbumDecoWindow::OnMouseUp(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    m_drag = 0;
    return CBaseWindow::OnMouseUp(button, x, y, control);
}

bool CPetAlbumDecoWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Released where this window did not see it: the drag is over.
    if (m_drag && GetHeldPressButton() != 0) m_drag = 0;
    if (m_drag == 1 || m_drag == 2) {
        // The cursor stays on the slider's track.
        const int32_t held = std::clamp(x - m_x, kSliderLeft, kSliderRight);
        // Both the input manager and the system cursor are moved, so the two agree on where the
        // pointer is. Its height is left free.
        if (held != x - m_x) {
            if (g_pInputMgr) g_pInputMgr->SetMousePos(m_x + held, y);
            plat::SetCursorPos(m_x + held, y);
        }
        // Already halved, unlike the room in PlaceKnobs, so this is the largest margin for one
        // side.
        const int32_t roomX = (ALBUM_PAGE_MAX_WIDTH - m_width - GetFrameWidth()) / 2;
        const int32_t roomY = (ALBUM_PAGE_MAX_HEIGHT - m_height - GetFrameHeight()) / 2;
        // Position 32 gives 0 and 221 gives the full margin; with 50 available, 126 gives 50 * 94
        // / 189 = 24. Negative room ends as 0.
        const int32_t value = std::max((m_drag == 1 ? roomX : roomY) * (held - kSliderLeft) / kSliderSpan, 0);
        if (m_drag == 1) {
            // With equal margins, the value must also fit the other direction: 35 asked for with
            // only 20 available there sets both to 20.
            m_marginX = uint16_t(m_sameBlank ? std::min(value, std::max(roomY, 0)) : value);
            if (m_sameBlank) m_marginY = m_marginX;
        } else {
            m_marginY = uint16_t(m_sameBlank ? std::min(value, std::max(roomX, 0)) : value);
            if (m_sameBlank) m_marginX = m_marginY;
        }
        return false;
    }
    if (m_drag == 3) {
        int32_t w = 0, h = 0;
        StampBounds(&w, &h);
        // The stamp (its middle on its point) stays inside the picture.
        const int32_t lowX = m_pictureX + w / 2, highX = std::max(m_pictureX + m_width - (w - w / 2), lowX);
        const int32_t lowY = m_pictureY + h / 2, highY = std::max(m_pictureY + m_height - (h - h / 2), lowY);
        m_stampX = std::clamp(m_stampX + x - m_lastX, lowX, highX);
        m_stampY = std::clamp(m_stampY + y - m_lastY, lowY, highY);
        // Updated even when the stamp was stopped at the border, so it moves again as soon as the
        // pointer turns back.
        m_lastX = x;
        m_lastY = y;
        return false;
    }
    return CBaseWindow::OnMouseMove(button, x, y, control);
}

// Looks for the edit window by name and falls back on the parent. Only the margins and the frame
// are handed over, not the stamp, and the frame stays owned by m_frames. The window hides even
// when no edit window is found.
void CPetAlbumDecoWindow::Close() {
    auto* edit =
        g_pWindowMgr
            ? dynamic_cast<CPetAlbumEditWindow*>(g_pWindowMgr->FindWindowByName(ALBUM_EDIT_WINDOW_NAME))
            : nullptr;
    if (!edit) edit = dynamic_cast<CPetAlbumEditWindow*>(GetParent());
    if (edit) edit->ApplyDecoration(m_marginX, m_marginY, m_frame);
    Hide();
}

bool CPetAlbumDecoWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) {
        // Only a left click that lands on a control taking input is handled here; other events go
        // to the control itself.
        if (button != 0 || !control->IsInputOn() || !IsClickOn(control, x, y))
            return control->OnControlEvent(button, x, y, nullptr);
        const char* name = control->GetName();
        if (std::strcmp(name, kAlbumDecoOk) == 0) {
            Close();
            return false;
        }
        if (std::strcmp(name, kSameBlank) == 0) {
            if (!m_sameBlankEnabled) return false;
            m_sameBlank = !m_sameBlank;
            if (auto* same = dynamic_cast<CButton*>(control))
                same->LoadImage(FindAniByName(kAlbumDecoInterface), m_sameBlank ? kToggleOn : kToggleOff);
            // Switching on takes the smaller margin, which fits in both directions: 30 and 12
            // become 12. Switching off leaves the margins as they are.
            if (m_sameBlank) m_marginX = m_marginY = std::min(m_marginX, m_marginY);
            return false;
        }
        return control->OnControlEvent(button, x, y, nullptr);
    }
    const int32_t rx = x - m_x, ry = y - m_y;
    // The tab strip; a click at its height beside the window is the windows'
    // below it.
    if (ry >= 48 && ry <= 72 && rx >= 23 && rx <= 210) {
        if (rx >= 23 && rx <= 82) SetTab(0);
        if (rx >= 87 && rx <= 146) SetTab(1);
        if (rx >= 151 && rx <= 210) SetTab(2);
        return false;
    }
    // Rows are further apart than they are high, so a click matches at most one, and a click in
    // the gap between two picks nothing. The click goes on to the base class in either case.
    if (button == 0 && rx >= kCellLeft && rx <= kCellRight) {
        if (m_tab == 1)
            for (int32_t r = 0; r < kFrameRows; ++r)
                if (ry >= kFrameTop + kFrameStep * r && ry <= kFrameTop + kFrameCell + kFrameStep * r)
                    PickFrame(ListPosition() + r);
        if (m_tab == 2)
            for (int32_t r = 0; r < kStampRows; ++r)
                if (ry >= kStampTop + kStampStep * r && ry <= kStampTop + kStampCell + kStampStep * r)
                    PickStamp(ListPosition() + r);
    }
    return CBaseWindow::OnControlEvent(button, x, y, nullptr);
}
