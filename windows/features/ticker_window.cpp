/*
 * Runs a queue of notices through a strip by a small state machine driven by the clock. AddNotice
 * turns a kind into colours and flags and queues the text; Update calls Step, which sets m_state
 * and m_offset, then finds the notice under the pointer. Draw paints the front notice at m_offset
 * and its follower one strip width further right onto a private surface, then copies that to the
 * screen with a colour key. The front of the queue is the notice being shown, so code that removes
 * entries must respect the current state.
 */
#include "windows/features/ticker_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/error_box.h"
#include "core/util.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/pixel_ops.h"
#include "graphics/surface_resource.h"
#include "graphics/text_font.h"
#include "graphics/text_renderer.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "ui/game_scene_windows.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"

namespace {

constexpr uint32_t kSurfaceCaps = 2048;
// Background of the text surface and also its colour key, so pixels of this colour are left out
// when the strip is copied to the screen.
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr int32_t kStripInset = 8;
constexpr int32_t kStripHeight = 20;
constexpr uint32_t kChatKindTicker = 24;
constexpr size_t kNameMax = 16;

// Text renderer colours: red in the low byte.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    // Rgb(255, 130, 80) gives 0x5082FF.
    return r | g << 8 | b << 16;
}

struct KindLook {
    uint32_t colour;
    bool shimmer;
    uint32_t a, b;
};

// Kinds 0 to 13 share a colour in pairs, so 8 and 9 both take entry 4. Kinds 100 to 103 shimmer
// between a and b; other kinds are plain white.
KindLook LookOf(uint8_t kind) {
    static const uint32_t colours[7] = {Rgb(255, 255, 255), Rgb(0, 220, 250),  Rgb(80, 255, 110),
                                        Rgb(255, 255, 90),  Rgb(255, 130, 80), Rgb(255, 150, 200),
                                        Rgb(255, 40, 200)};
    if (kind <= 13) return {colours[kind / 2], false, 0, 0};
    if (kind == 100 || kind == 101) return {Rgb(255, 255, 255), true, Rgb(255, 190, 190), Rgb(230, 255, 30)};
    if (kind == 102 || kind == 103) return {Rgb(255, 255, 255), true, Rgb(230, 255, 30), Rgb(90, 255, 255)};
    return {Rgb(255, 255, 255), false, 0, 0};
}

bool IsClickableKind(uint8_t kind) {
    // Within each pair of kinds the even one is clickable and the odd one is not: 100 is, 101 is
    // not. Kinds outside the known ranges are not clickable at all.
    return (kind <= 13 || (kind >= 100 && kind <= 103)) && kind % 2 == 0;
}

// Starts slowly and speeds up: half of the time gives only about 0.18 of the way.
double Ease(double f) {
    return std::pow(f, 2.5);
}

}  // namespace

// Treats the three bytes alike and keeps their places, so it works for either colour order. f is
// expected between 0 and 1: channels 200 and 100 at 0.25 give 175.
uint32_t BlendColor(uint32_t a, uint32_t b, double f) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double ca = double((a >> shift) & 0xFF), cb = double((b >> shift) & 0xFF);
        out |= (uint32_t(ca * (1.0 - f) + cb * f) & 0xFF) << shift;
    }
    return out;
}

std::string TickerNoticeName(const std::string& text) {
    const size_t open = text.rfind('[');
    const size_t close = text.rfind(']');
    // Both searches run from the end, so "[A] [Bob]" gives "Bob". "[]" and a last ']' that stands
    // before the last '[' give nothing.
    if (open == std::string::npos || close == std::string::npos || close <= open + 1) return {};
    const size_t length = close - open - 1;
    // A name that is too long is refused, not cut, since a cut one could belong to another player.
    if (length > kNameMax) return {};
    return text.substr(open + 1, length);
}

CTickerWin::CTickerWin() {
    CTickerWin::Create();
}

CTickerWin::~CTickerWin() {
    CTickerWin::Release();
    m_queue.clear();
}

bool CTickerWin::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(TICKER_IMAGE_NAME);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, TICKER_WINDOW_NAME, image, image == 0);
    m_stackNumber = 4;
    if (CAniObject* picture = GetAniObject()) {
        picture->m_layer = 5;
        picture->SetMotion(0);
        picture->SetDirection(2);
        picture->SetUnderlay(false);
    }
    SetName(TICKER_WINDOW_NAME);
    SetKindId(0);
    if (g_pDirectDraw) {
        // As wide as the screen, with the strip's left edge at the surface's x of 0. Only the id
        // is kept; TextSurface looks the surface up at each use and gives null when there is none.
        m_surfaceId = g_pDirectDraw->CreateSurface(GetDisplaySettings().screenWidth, TICKER_SURFACE_HEIGHT,
                                                   kSurfaceCaps);
        if (CSurfaceResource* surface = TextSurface()) {
            const uint16_t key = ColorToPixel(kMagenta, g_pDirectDraw->GetPixelKind());
            // The 16-bit pixel value is handed over as its low byte and its high byte.
            surface->SetColorKey(uint8_t(key & 0xFF), uint8_t(key >> 8), 0, plat::kColorKeySrcBlt);
        }
    }
    m_state = kIdle;
    // Takes the inset of 8 off both sides: a picture 300 wide leaves a strip of 284. It never goes
    // below 0.
    m_stripWidth = std::max(ImageWidth() - 16, 0);
    m_hovered = -1;
    return true;
}

bool CTickerWin::Release() {
    if (m_surfaceId && g_pDirectDraw) g_pDirectDraw->ReleaseSurface(m_surfaceId);
    m_surfaceId = 0;
    return CBaseWindow::Release();
}

CSurfaceResource* CTickerWin::TextSurface() const {
    return m_surfaceId && g_pDirectDraw ? g_pDirectDraw->GetSurface(m_surfaceId) : nullptr;
}

void CTickerWin::AddNotice(uint8_t kind, const char* text) {
    Notice notice;
    notice.timeAdded = plat::timeGetTime();
    // One byte longer than the limit and zero-filled, so the text stays terminated at full length.
    // A null text becomes an empty notice, which still takes its turn but draws nothing.
    char cut[TICKER_TEXT_MAX + 1] = {};
    CopyDbcsPrefix(text ? text : "", TICKER_TEXT_MAX, cut);
    notice.text = cut;
    const KindLook look = LookOf(kind);
    notice.colour = look.colour;
    notice.shimmer = look.shimmer;
    notice.shimmerA = look.a;
    notice.shimmerB = look.b;
    notice.clickable = IsClickableKind(kind);
    // From kIdle the flood rule below may drop the front; in other states it starts at index 1,
    // because removing the front would swap the text in the middle of its slide.
    m_queue.push_back(std::move(notice));
    // A flood of notices keeps the newest; the front one is kept while it shows.
    while (m_queue.size() > TICKER_QUEUE_MAX) m_queue.erase(m_queue.begin() + (m_state != kIdle ? 1 : 0));
}

// The chat bar makes the ticker shown and never hides it, so in play this
// never runs: notices leave only by sliding out.
bool CTickerWin::Show() {
    SetAllFlags(true);
    const uint32_t now = plat::timeGetTime();
    const size_t before = m_queue.size();
    // The unsigned difference stays right when the millisecond clock wraps round to 0.
    std::erase_if(m_queue, [now](const Notice& n) { return now - n.timeAdded >= TICKER_MAX_AGE_MS; });
    // The front notice may be among those removed, so the state machine starts afresh instead of
    // going on with another notice's offset.
    if (m_queue.size() != before) m_state = kIdle;
    return true;
}

// The more notices wait, the shorter the hold. Step asks again on each call, so a second notice
// arriving 9000 ms into a hold of 12750 lowers the limit to 8500 and ends it at once.
uint32_t CTickerWin::HoldTime(size_t queued) {
    if (queued <= 1) return 12750;
    if (queued == 2) return 8500;
    if (queued == 3) return 6800;
    return 4250;
}

void CTickerWin::CopyToChat(Notice& notice) {
    if (notice.shown) return;
    // Step calls this repeatedly while a notice slides, and the flag lets only the first call
    // through. It is set before the sink is looked up, so a notice shown while there is no sink is
    // not copied later.
    notice.shown = 1;
    IMessageWinSink* sink = GetMessageWinSink();
    if (!sink) return;
    const std::string line =
        std::string(GetTableText(TICKER_CHAT_TABLE, TICKER_CHAT_ROW)) + " : " + notice.text;
    auto record = std::make_unique<CChatLineMsg>();
    record->Set(kChatKindTicker, line.c_str());
    sink->Deliver(std::move(record));
}

bool CTickerWin::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // The states may pass on several times in one frame.
    for (int pass = 0; pass < 4; ++pass) {
        const int32_t before = m_state;
        Step(plat::timeGetTime());
        if (m_state == before) break;
    }
    // Comes after the steps so that the test uses this frame's offset and queue.
    UpdateHover(WindowMouseX(), WindowMouseY());
    if (m_hovered >= 0)
        if (ICursorObject* cursor = WindowCursor()) cursor->SetShapeIndex(5);
    return true;
}

// Each state measures its time from m_stateTime, so entering a timed state must set it. The queue
// can shrink between calls, which is why both slides check for an empty one before using the
// front.
void CTickerWin::Step(uint32_t now) {
    const uint32_t e = now - m_stateTime;
    switch (m_state) {
        case kIdle:
            if (!m_queue.empty()) {
                m_state = kSlidingIn;
                m_stateTime = now;
            }
            break;
        case kSlidingIn:
            if (m_queue.empty()) {
                m_state = kIdle;
                break;
            }
            CopyToChat(m_queue.front());
            if (e < TICKER_SLIDE_IN_MS) {
                // Runs from a full strip width down to 0. With a strip of 284, half of the time
                // still leaves an offset of 233.
                m_offset = int32_t(m_stripWidth * (1.0 - Ease(double(e) / TICKER_SLIDE_IN_MS)));
            } else {
                m_state = kHolding;
                m_stateTime = now;
                m_offset = 0;
            }
            break;
        case kHolding:
            if (e >= HoldTime(m_queue.size())) {
                m_state = kSlidingOut;
                m_stateTime = now;
            }
            break;
        case kSlidingOut:
            if (m_queue.empty()) {
                m_state = kIdle;
                break;
            }
            // The follower comes into view during this slide, so it is copied to chat now and not
            // when it becomes the front.
            if (m_queue.size() >= 2 && !m_queue.front().last) CopyToChat(m_queue[1]);
            if (e < TICKER_SLIDE_OUT_MS) {
                m_offset = int32_t(-Ease(double(e) / TICKER_SLIDE_OUT_MS) * m_stripWidth);
            } else {
                const bool last = m_queue.front().last != 0;
                m_queue.pop_front();
                if (!last && !m_queue.empty()) {
                    m_state = kSlidingIn;
                    // The follower has already travelled in behind the old front, so its slide-in
                    // is dated as finished; the next pass goes straight to kHolding. Starting it
                    // at now would throw it back to the right edge.
                    m_stateTime = now - TICKER_SLIDE_IN_MS;
                } else {
                    m_state = kIdle;
                }
            }
            break;
        default:
            m_state = kIdle;
            break;
    }
}

// Expects the point in the same coordinates as m_x and m_y. A notice's whole slot counts, not just
// its text: with a strip of 284 and an offset of -100, x from 0 to 183 is the front and 184 to 283
// the follower.
void CTickerWin::UpdateHover(int32_t pointX, int32_t pointY) {
    m_hovered = -1;
    if (m_queue.empty() || m_state == kIdle) return;
    const int32_t x = pointX - m_x - kStripInset, y = pointY - m_y;
    const int32_t height = ImageHeight();
    // Only what shows in the strip is pointed at: a notice sliding in or out
    // lies partly beyond the window's edges.
    if (y < 0 || y >= height || x < 0 || x >= m_stripWidth) return;
    if (m_offset <= x && x < m_offset + m_stripWidth) {
        if (m_queue.front().clickable) m_hovered = 0;
    } else if (!m_queue.front().last && m_queue.size() >= 2 && m_offset + m_stripWidth <= x &&
               x < m_offset + 2 * m_stripWidth && m_queue[1].clickable) {
        m_hovered = 1;
    }
}

bool CTickerWin::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // The notice under the click, wherever the pointer rested last frame.
    UpdateHover(x, y);
    // m_hovered is set only for clickable notices, so other clicks go to the base class. A click
    // on a clickable notice returns false even when its text holds no name.
    if (m_hovered < 0 || size_t(m_hovered) >= m_queue.size())
        return CBaseWindow::OnControlEvent(button, x, y, control);
    const Notice& notice = m_queue[size_t(m_hovered)];
    if (notice.clickable) {
        const std::string name = TickerNoticeName(notice.text);
        if (!name.empty())
            if (IOneToOneChat* chat = FindOneToOneChat()) chat->OnCommand(6, name.c_str());
    }
    return false;
}

uint32_t CTickerWin::ShimmerColor(const Notice& notice, uint32_t t, int32_t u, int32_t stripWidth) {
    // The phase grows with time and falls along the strip, so the pattern travels to the right and
    // the slowest wave repeats about every 4 seconds.
    const double phi = 0.00157 * double(t) - 5.0 * double(u) / double(stripWidth > 0 ? stripWidth : 1);
    const double s = std::sin(phi) + std::sin(2 * phi) / 1.2 + std::sin(4 * phi) / 1.44;
    // The sum s stays within about 1.83 either way, so k runs from 0 to 19 and the blend from 0 to
    // 0.95. At t = 0 and u = 0, s is 0 and k is 10, exactly halfway between the two colours.
    const int k = int(20 * (0.5 + 0.25 * s));
    return BlendColor(notice.shimmerA, notice.shimmerB, k * 0.05);
}

void CTickerWin::DrawNotice(const Notice& notice, int32_t p) {
    CSurfaceResource* surface = TextSurface();
    if (!surface || !g_pTextRenderer || notice.text.empty()) return;
    const uint32_t style = notice.clickable ? 16 : 1;
    const int32_t font = notice.font >= 0 && notice.font <= 3 ? notice.font : 0;
    CTextFont* measure = GetTextFont(font, 0);
    const int32_t full =
        measure ? measure->GetTextWidth(notice.text.c_str(), int32_t(notice.text.size())) : 0;
    // Text wider than the strip counts as strip width, so it starts at the slot's left edge
    // instead of being centred to a negative position. A text of 100 in a strip of 284 starts 92
    // in.
    const int32_t width = std::min(full, m_stripWidth);
    const int32_t x = p + (m_stripWidth - width) / 2;
    if (!notice.shimmer) {
        g_pTextRenderer->DrawString(surface, x, 0, notice.text.c_str(), font, notice.colour, style, true);
        return;
    }
    const uint32_t t = plat::timeGetTime() - notice.timeAdded;
    const char* start = notice.text.c_str();
    for (const char* c = start; *c;) {
        // Steps by whole characters, so a two-byte one is not split. Measuring the text from its
        // start up to c places each character where the unbroken string would have it.
        const char* next = plat::CharNextA(c);
        const int32_t u = measure ? measure->GetTextWidth(start, int32_t(c - start)) : 0;
        const std::string one(c, next);
        g_pTextRenderer->DrawString(surface, x + u, 0, one.c_str(), font,
                                    ShimmerColor(notice, t, u, m_stripWidth), style, true);
        c = next;
    }
}

bool CTickerWin::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self || m_state == kIdle || m_queue.empty()) return true;
    // The follower is drawn in every state; while the front holds at offset 0 it lies just beyond
    // the strip and the clip cuts it off.
    const bool second = !m_queue.front().last && m_queue.size() >= 2;
    // Alone in its slide-out: a notice that comes now waits for a fresh slide-in.
    if (m_queue.size() == 1 && m_state == kSlidingOut) m_queue.front().last = 1;
    CSurfaceResource* surface = TextSurface();
    if (!surface || !g_pDirectDraw) return true;
    // Clears the last frame's text; without this the moving notices would leave trails.
    surface->FillSurface(ColorToPixel(kMagenta, g_pDirectDraw->GetPixelKind()), nullptr);
    DrawNotice(m_queue.front(), m_offset);
    if (second) DrawNotice(m_queue[1], m_offset + m_stripWidth);
    // Limits the copy to the strip inside the window's frame. The surface is 40 high and as wide
    // as the screen, so text in the slots beyond the strip would otherwise show outside it.
    const plat::raster::Rect clip{m_x + kStripInset, m_y + kStripInset, m_x + kStripInset + m_stripWidth,
                                  m_y + kStripInset + kStripHeight};
    surface->BltKeyedToClipped(g_pDirectDraw->GetRenderSurface(), m_x + kStripInset, m_y + kStripInset, &clip,
                               {0, 0});
    return true;
}
