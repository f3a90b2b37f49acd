/*
 * Draws text boxes from repeated frame pieces, in a one-line or a two-line form, and stacks timed
 * notices made of them. SetText shows a box and stamps its start time; a second line and icon last
 * for one Draw, so the owner hands them over again before the next. The one-line layout is worked
 * out afresh for the rectangle, the text position and the drawing, which keeps the three in
 * agreement. The stack holds its notices as children: its Update removes those past their time,
 * then slides the rest down.
 */
#include "ui/tooltip_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/util.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_font.h"
#include "graphics/text_renderer.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr int32_t kOneLineTextY = 7;
constexpr int32_t kFirstLineY = 5, kSecondLineY = 20;
constexpr int32_t kIconX = 10, kIconY = 6;
// Of a longer text only its end can show: measuring stops at this many bytes.
constexpr size_t kMeasuredTail = 4 * TOOLTIP_TEXT_MAX;

int32_t ScreenWidth() {
    return GetDisplaySettings().screenWidth;
}

// The end of a text, at most `n` bytes of it, starting on a character.
const char* TailOf(const char* text, size_t n) {
    const size_t length = std::strlen(text);
    if (length <= n) return text;
    // Steps by whole characters, so a double-byte one is not split. The result can be shorter than
    // n: with 10 bytes and n = 4, a character covering bytes 5 and 6 moves the start to 7 and
    // leaves 3.
    const char* p = text;
    while (*p && size_t(p - text) < length - n) p = plat::CharNextA(p);
    return p;
}

}  // namespace

// ---- CToolTipWindow ----

CToolTipWindow::CToolTipWindow() {
    CToolTipWindow::Create();
}

CToolTipWindow::~CToolTipWindow() {
    CToolTipWindow::Release();
}

bool CToolTipWindow::Create() {
    CBaseWindow::Create();
    m_firstLine[0] = m_secondLine[0] = '\0';
    m_pIcon = nullptr;
    // The frame is owned here, so an earlier one is freed before a repeated Create makes another.
    delete m_pTwoLineFrame;
    m_pTwoLineFrame = nullptr;
    SetDrawOn(false);
    SetUpdateOn(false);
    const uint32_t frame = FindAniByName("ToolTip_Window");
    CreateNamedWithAni(WINDOW_DRAG_TYPE, "TOOLTIPBOX", frame, frame == 0);
    if (m_pAniObject) {
        m_pAniObject->SetMotion(0);
        m_pAniObject->SetDirection(TOOLTIP_RIGHT_CAP);
    }
    m_kindId = 0;
    m_colour = kWhite;
    m_stackNumber = 4;
    m_pTwoLineFrame = new CAniObject;
    // A frame that cannot load is dropped. PieceWidth and DrawPiece accept null, so the two-line
    // form then shows its text without a frame.
    if (m_pTwoLineFrame->SetAnimation(TOOLTIP_TWO_LINE_FRAME)) {
        m_pTwoLineFrame->SetUnderlay(false);
    } else {
        delete m_pTwoLineFrame;
        m_pTwoLineFrame = nullptr;
    }
    // Comes last because it sets the motion of both frames, which must exist by now.
    SetStyle(0);
    return true;
}

bool CToolTipWindow::Release() {
    delete m_pTwoLineFrame;
    m_pTwoLineFrame = nullptr;
    // The icon is borrowed: it is forgotten here, not deleted.
    m_pIcon = nullptr;
    return CBaseWindow::Release();
}

void CToolTipWindow::SetText(const char* text, uint32_t colour) {
    // Hiding leaves the old line, colour and start time as they were.
    if (!text || !*text) {
        SetDrawOn(false);
        SetUpdateOn(false);
        return;
    }
    SetDrawOn(true);
    SetUpdateOn(true);
    // Three cuts in turn: the tail limits how much is measured, the fit limits the width in
    // pixels, and the copy limits the bytes to the buffer. Without a font the second is skipped.
    std::string line = TailOf(text, kMeasuredTail);
    if (CTextFont* font = GetTextFont(0, 0))
        line = FitTextWithEllipsis(*font, line.c_str(), ScreenWidth() - TOOLTIP_SCREEN_MARGIN);
    CopyDbcsPrefix(line.c_str(), TOOLTIP_TEXT_MAX, m_firstLine);
    // Replaces the colour SetStyle chose, so SetStyle must come before SetText if the caller's
    // colour is to stay.
    m_colour = colour;
    m_startTime = plat::timeGetTime();
}

void CToolTipWindow::SetSecondLine(const char* text, CAniObject* icon) {
    CopyDbcsPrefix(text ? text : "", TOOLTIP_TEXT_MAX, m_secondLine);
    m_pIcon = icon;
}

void CToolTipWindow::SetStyle(uint8_t style) {
    if (style > 7) style = 0;
    m_style = style;
    m_colour = style ? kBlack : kWhite;
    // The two frames number their motions differently: style 2 is motion 5 of the one-line frame
    // and motion 2 of the two-line frame; style 0 is motion 0 in both.
    if (m_pAniObject) m_pAniObject->SetMotion(uint8_t(style ? style + 3 : 0));
    if (m_pTwoLineFrame) m_pTwoLineFrame->SetMotion(style);
}

int32_t CToolTipWindow::PieceWidth(CAniObject* frame, uint8_t direction) {
    if (!frame) return 0;
    // The frame stays turned to this direction, so DrawPiece sets its own before each piece.
    frame->SetDirection(direction);
    return frame->GetWidth();
}

void CToolTipWindow::DrawPiece(CAniObject* frame, uint8_t direction, int32_t x, int32_t y) {
    if (!frame) return;
    frame->SetDirection(direction);
    frame->SetScreenPosition(x, y, 0);
    frame->Draw();
}

CToolTipWindow::OneLine CToolTipWindow::LayOutOneLine() {
    const int32_t n = int32_t(std::strlen(m_firstLine));
    OneLine out{};
    out.leftCap = PieceWidth(m_pAniObject, TOOLTIP_LEFT_CAP);
    out.rightCap = PieceWidth(m_pAniObject, TOOLTIP_RIGHT_CAP);
    // left is where the text starts; the left cap lies before it. With m_x = 20, 10 bytes and a
    // cap of 8, 20 - 30 = -10 leaves no room for the cap, so left becomes 8. The right edge is
    // fitted afterwards and wins over the left.
    out.left = m_x - 3 * n;
    if (out.left - out.leftCap < 0) out.left = out.leftCap;
    const int32_t excess = out.left + TOOLTIP_CELL * n + out.rightCap - ScreenWidth();
    if (excess > 0) out.left -= excess;
    out.top = m_y;
    if (out.top < 0) {
        // No place of its own: under the cursor.
        ICursorObject* cursor = WindowCursor();
        out.top = (cursor ? cursor->GetImageHeight() : 0) + WindowMouseY();
    }
    return out;
}

void CToolTipWindow::GetTextPos(int32_t* x, int32_t* y) {
    // Gives the spot where DrawOneLine puts the text, whatever the second line holds. Either
    // pointer may be null.
    const OneLine layout = LayOutOneLine();
    if (x) *x = layout.left;
    if (y) *y = layout.top + kOneLineTextY;
}

bool CToolTipWindow::UpdateRect() {
    if (m_secondLine[0] == '\0') {
        const OneLine layout = LayOutOneLine();
        const int32_t height = m_pAniObject ? m_pAniObject->GetHeight() : 0;
        m_rect = WindowRect{layout.left - layout.leftCap, layout.top,
                            layout.left + TOOLTIP_CELL * int32_t(std::strlen(m_firstLine)) + layout.rightCap,
                            layout.top + height};
    } else {
        const int32_t m = int32_t(std::max(std::strlen(m_firstLine), std::strlen(m_secondLine)));
        const int32_t height = m_pTwoLineFrame ? m_pTwoLineFrame->GetHeight() : 0;
        m_rect = WindowRect{m_x - TOOLTIP_CELL * m / 2, m_y, m_x + TOOLTIP_CELL * m / 2, m_y + height};
    }
    return true;
}

bool CToolTipWindow::Update() {
    if (!IsUpdateOn()) {
        SetDrawOn(false);
        return true;
    }
    if (m_firstLine[0] == '\0') {
        SetDrawOn(false);
        SetUpdateOn(false);
        return true;
    }
    CBaseWindow::Update();
    ICursorObject* cursor = WindowCursor();
    // The box takes the cursor's layer only if no higher one holds it: with a stack number of 4,
    // layers up to 4 give way and 5 stays.
    if (cursor && HitTest(WindowMouseX(), WindowMouseY()) && cursor->GetWindowLayer() <= m_stackNumber) {
        cursor->SetOverWindow(false);
        cursor->SetWindowLayer(m_stackNumber);
    }
    return true;
}

bool CToolTipWindow::Draw() {
    if (!IsDrawOn()) return true;
    if (m_secondLine[0] == '\0')
        DrawOneLine();
    else
        DrawTwoLines();
    // Without a new SetSecondLine the next Draw uses the one-line form, and no pointer to the
    // owner's icon outlives this one. A hidden box returned above and keeps both.
    m_secondLine[0] = '\0';
    m_pIcon = nullptr;
    return true;
}

void CToolTipWindow::DrawOneLine() {
    const int32_t n = int32_t(std::strlen(m_firstLine));
    const OneLine layout = LayOutOneLine();
    DrawPiece(m_pAniObject, TOOLTIP_LEFT_CAP, layout.left - layout.leftCap, layout.top);
    // One middle piece stands for each byte, so a double-byte character covers two.
    for (int32_t i = 0; i < n; ++i)
        DrawPiece(m_pAniObject, TOOLTIP_MIDDLE, layout.left + TOOLTIP_CELL * i, layout.top);
    DrawPiece(m_pAniObject, TOOLTIP_RIGHT_CAP, layout.left + TOOLTIP_CELL * n, layout.top);
    if (g_pTextRenderer && g_pDirectDraw)
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), layout.left,
                                    layout.top + kOneLineTextY, m_firstLine, 0, m_colour, TEXT_STYLE_PLAIN,
                                    true);
}

void CToolTipWindow::DrawTwoLines() {
    const int32_t length1 = int32_t(std::strlen(m_firstLine));
    const int32_t length2 = int32_t(std::strlen(m_secondLine));
    const int32_t m = std::max(length1, length2);
    const int32_t width = TOOLTIP_CELL * m;
    const int32_t leftPiece = PieceWidth(m_pTwoLineFrame, TOOLTIP_TWO_LEFT);
    // Here left is the edge of the frame, not the start of the text as in the one-line layout.
    int32_t left = std::max(m_x - (width + leftPiece) / 2, 0);
    if (left + width + leftPiece > ScreenWidth()) left = ScreenWidth() - width - leftPiece;
    const int32_t top = m_y;
    DrawPiece(m_pTwoLineFrame, TOOLTIP_TWO_LEFT, left, top);
    if (m_pIcon) {
        m_pIcon->SetScreenPosition(left + kIconX, top + kIconY, 0);
        m_pIcon->Draw();
    }
    // A middle piece without width cannot fill the line: none is drawn.
    const int32_t middle = PieceWidth(m_pTwoLineFrame, TOOLTIP_TWO_MIDDLE);
    // Only whole pieces are drawn: a width of 100 with pieces of 30 gives 3, covering 90. The
    // right piece goes at x, straight after the last one, so no gap opens.
    const int32_t pieces = middle > 0 ? width / middle : 0;
    int32_t x = left + leftPiece;
    for (int32_t i = 0; i < pieces; ++i, x += middle) DrawPiece(m_pTwoLineFrame, TOOLTIP_TWO_MIDDLE, x, top);
    DrawPiece(m_pTwoLineFrame, TOOLTIP_TWO_RIGHT, x, top);
    if (!g_pTextRenderer || !g_pDirectDraw) return;
    CSurfaceResource* surface = g_pDirectDraw->GetRenderSurface();
    // The shorter line is centred under or over the longer by 3 pixels for each byte of
    // difference: 12 bytes against 20 start 24 pixels in.
    g_pTextRenderer->DrawString(surface, left + leftPiece + 3 * (m - length1), top + kFirstLineY, m_firstLine,
                                0, m_colour, TEXT_STYLE_PLAIN, true);
    g_pTextRenderer->DrawString(surface, left + leftPiece + 3 * (m - length2), top + kSecondLineY,
                                m_secondLine, 0, m_colour, TEXT_STYLE_PLAIN, true);
}

bool CToolTipWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    return DefaultReturnTrue(button, x, y, control);
}

// ---- CToolTipStackWindow ----

CToolTipStackWindow::CToolTipStackWindow() {
    CToolTipStackWindow::Create();
}

bool CToolTipStackWindow::Create() {
    CBaseWindow::Create();
    m_hideDuringEvents = 1;
    m_keepOpen = 1;
    CreateNamed(WINDOW_DRAG_TYPE, "TOOLTIPSTACKWIN");
    m_startY = 0;
    m_count = 0;
    m_max = MAX_NOTICES;
    m_displayTime = DISPLAY_TIME_MS;
    // Read once: a screen 600 high puts the lowest notice at 480, and a later change of height
    // counts only after another Create.
    m_bottomY = GetDisplaySettings().screenHeight - 120;
    m_leftX = 10;
    CToolTipStackWindow::SetPosition(0, 0);
    m_drawOnTop = 1;
    return true;
}

void CToolTipStackWindow::AddNotice(const char* text) {
    PlayUiSound("AutoGetItem");
    auto* notice = new CToolTipWindow;
    // Stamps the start time, from which Update counts the notice's life.
    notice->SetText(text, kWhite);
    notice->m_forwardToParent = 1;
    notice->SetPosition(m_leftX, m_startY);
    // The oldest goes first (whatever else took notices away meanwhile).
    while (Children() && Children()->Count() >= m_max) RemoveNotice(*Children()->begin());
    // Added after the removals, so the newcomer cannot push the count over m_max.
    AddChild(notice);
    m_count = Children() ? Children()->Count() : 0;
}

// Windows the manager knows must leave through it; others are deleted directly. Either way the
// notice has to drop out of the children, since the loop in AddNotice runs until their count falls
// below m_max. The pointer must not be used afterwards.
void CToolTipStackWindow::RemoveNotice(CBaseWindow* notice) {
    if (g_pWindowMgr && g_pWindowMgr->HasWindow(notice))
        g_pWindowMgr->RemoveWindow(notice);
    else
        delete notice;
}

bool CToolTipStackWindow::Update() {
    const uint32_t now = plat::timeGetTime();
    // Walks a snapshot because RemoveNotice changes the child list during the loop.
    const auto children = ChildSnapshot();
    for (const CWeakRef& ref : *children) {
        auto* notice = ref.GetAs<CToolTipWindow>();
        // Unsigned subtraction survives the wrap of the 32-bit millisecond clock: a start of
        // 4294967290 and a now of 10 give 16.
        if (notice && now - notice->GetStartTime() > m_displayTime) RemoveNotice(notice);
    }
    m_count = Children() ? Children()->Count() : 0;
    // Each frame the notices slide down into place.
    CToolTipStackWindow::SetPosition(m_x, m_y);
    return CBaseWindow::Update();
}

// The arguments place only the stack window; notices go by m_leftX and m_bottomY. Each call moves
// them one step, so extra calls within a frame speed up the slide.
bool CToolTipStackWindow::SetPosition(int32_t x, int32_t y) {
    bool first = true;
    int32_t placed = 0;
    const auto children = ChildSnapshot();
    for (const CWeakRef& ref : *children) {
        auto* notice = ref.GetAs<CBaseWindow>();
        if (!notice) continue;
        int32_t ny = std::min(notice->GetY() + SLIDE_STEP, m_bottomY);
        // The first child is the lowest, and each later one stays at least NOTICE_SPACE above the
        // one before. With a bottom of 480 and a space of, say, 20, they settle at 480, 460 and
        // 440; when the first goes, the others slide down to fill its place.
        if (!first) ny = std::min(ny, placed - NOTICE_SPACE);
        notice->SetPosition(m_leftX, ny);
        placed = ny;
        first = false;
    }
    return CBaseWindow::SetPosition(x, y);
}
