/*
 * Keeps a fixed table of spoken lines and one notice banner, and places, types out and draws them.
 * AddLine fills a free record and lays out its text. Draw then types the current page, and Update
 * marks it ready to turn once it has stood complete long enough, as Advance does on a click or
 * Enter. The page turns only when IsLineDone is polled, which also reports the end of the text;
 * the record stays in use until ClearLines, Close or Release frees it. The notice runs on its own
 * states, 0 for none, 1 for showing and 2 for fading, and the window hides itself when neither a
 * line nor a notice is left.
 */
#include "script/event_talk_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/rich_text.h"
#include "graphics/text_renderer.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "script/event_mgr.h"
#include "ui/ui_services.h"
#include "world/chars/char.h"

namespace {

// The image motions, in the order of the eight images.
constexpr uint8_t kImageMotions[8] = {3, 0, 1, 2, 4, 5, 6, 7};
// The motions of the pictures: the boxes of modes 0-3, the notice banner,
// the large narration box (mode 4), the face frame and the next-page mark.
constexpr uint8_t kBannerMotion = 4, kLargeBoxMotion = 5, kFaceFrameMotion = 6, kMarkMotion = 7;
// Where the face sits: in the speech box's own frame (at 6, 6), and in the
// dialogue box in the face frame below the name plate, the text beside it.
constexpr int32_t kSpeechFaceX = 7, kSpeechFaceY = 7;
// With these offsets the face is drawn at line.x + 13, line.y + 31, and the text beside it starts
// at line.x + 84 instead of line.x + 12.
constexpr int32_t kBottomFrameX = 8, kBottomFrameY = 26, kBottomFaceInset = 5, kBottomFaceText = 72;

// Reverse look-up in kImageMotions, giving the slot in m_images: motion 3 is slot 0, motion 0 is
// slot 1, motion 4 is slot 4. A motion not in the table also gives slot 0.
int ImageOfMotion(uint8_t motion) {
    for (int i = 0; i < 8; ++i)
        if (kImageMotions[i] == motion) return i;
    return 0;
}

// The columns are the text width handed to the layout; width and height are the box in pixels,
// used for placing, for the plain panel and for the next-page mark.
struct ModeBox {
    int32_t columns;
    int32_t width, height;
};
// Indexed directly by a line's mode, so the mode must lie in 0 to 4; AddLine holds it there before
// the first look-up.
constexpr ModeBox kModes[5] = {{90, 786, 96}, {29, 257, 69}, {38, 257, 69}, {20, 159, 66}, {20, 197, 102}};

const CDisplaySettings& Screen() {
    return GetDisplaySettings();
}

// Where a point of the field shows on the screen. A visual event's stage is
// laid out for 800 x 600: on a larger screen its centred 800 x 600 is
// stretched over the whole frame before the windows are drawn, and the
// point goes with it.
void StageToScreen(int32_t* x, int32_t* y) {
    const CDisplaySettings& screen = Screen();
    if (!g_pEventMgr || !g_pEventMgr->IsVisualEventRunning()) return;
    // At 800 x 600 the mapping would change nothing. At 1024 x 768 the stage starts at x 112, so a
    // point at x 312 goes to (312 - 112) * 1024 / 800 = 256. The products are taken in 64 bits so
    // that they cannot overflow.
    if (screen.screenWidth == 800 && screen.screenHeight == 600) return;
    *x = int32_t(int64_t(*x - (screen.screenWidth / 2 - 400)) * screen.screenWidth / 800);
    *y = int32_t(int64_t(*y - (screen.screenHeight / 2 - 300)) * screen.screenHeight / 600);
}

// A null speaker is fine: dynamic_cast of a null pointer gives null, so both tests fail and the
// result is 0.
uint16_t FaceOf(CChar* speaker) {
    if (auto* player = dynamic_cast<CPlayerChar*>(speaker)) return player->GetFaceAniId();
    if (auto* npc = dynamic_cast<CNpcChar*>(speaker)) return npc->GetFaceAniId();
    return 0;
}

// Both 0 and 10000 count as having no face.
bool HasFace(CChar* speaker) {
    const uint16_t face = FaceOf(speaker);
    return face != 0 && face != 10000;
}

// The speaker's face in the look of the selector (motion selector + 2,
// facing 2), or null when the speaker has no face or its face animation
// lacks that look.
std::unique_ptr<CAniObject> MakeFace(CChar* speaker, uint8_t selector) {
    if (!HasFace(speaker)) return nullptr;
    auto image = std::make_unique<CAniObject>();
    const uint8_t motion = uint8_t(selector + 2);
    // The animation has to be set before its motions can be asked about; the order of the || keeps
    // to that and stops at a failed load.
    if (!image->SetAnimation(FaceOf(speaker)) || image->IsMotionMissing(motion, 2)) return nullptr;
    image->SetMotion(motion);
    image->SetDirection(2);
    return image;
}

void DrawFace(CAniObject& face, int32_t x, int32_t y) {
    face.SetScreenPosition(x, y, 0);
    face.Draw();
}

}  // namespace

CEventTalkWindow::CEventTalkWindow() {
    // The class is named because virtual dispatch does not reach a derived override during
    // construction; this Create is the one that runs in any case. The destructor does the same
    // with Release.
    CEventTalkWindow::Create();
}

CEventTalkWindow::~CEventTalkWindow() {
    CEventTalkWindow::Release();
}

bool CEventTalkWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(EVENT_TALK_ANIMATION);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, EVENT_TALK_WINDOW_NAME, image, image == 0);
    m_noImageDraw = 1;
    m_keepDuringEvents = 1;
    SetKindId(0);
    for (int i = 0; i < 8; ++i) {
        m_images[i].reset();
        // Without the animation the slots stay null, and the drawing code falls back to filled
        // rectangles or leaves the picture out.
        if (image == 0) continue;
        auto object = std::make_unique<CAniObject>();
        if (!object->SetAnimation(image)) continue;
        object->SetMotion(kImageMotions[i]);
        object->SetDirection(2);
        m_images[i] = std::move(object);
    }
    m_autoDelay = EVENT_TALK_AUTO_MS;
    for (TalkLine& line : m_lines) FreeLine(line);
    m_notice.clear();
    m_noticeState = 0;
    m_shown = 0;
    CBaseWindow::Hide();
    return true;
}

bool CEventTalkWindow::Release() {
    for (TalkLine& line : m_lines) FreeLine(line);
    for (auto& image : m_images) image.reset();
    m_face.reset();
    return CBaseWindow::Release();
}

void CEventTalkWindow::FreeLine(TalkLine& line) {
    // A fresh record carries EVENT_TALK_FREE as its start time, which is what marks it free. The
    // assignment also destroys the old face image and text layout.
    line = TalkLine{};
}

bool CEventTalkWindow::IsEmpty() const {
    return std::none_of(std::begin(m_lines), std::end(m_lines), [](const TalkLine& l) { return l.InUse(); });
}

void CEventTalkWindow::ClearLines() {
    bool any = false;
    for (TalkLine& line : m_lines) {
        // Has to be read before FreeLine, which resets the start time that InUse tests.
        any = any || line.InUse();
        FreeLine(line);
    }
    if (any) PlayEventEffect(80);
}

// Unlike ClearLines this plays no sound effect, and it drops the notice at once without a fade.
void CEventTalkWindow::Close() {
    for (TalkLine& line : m_lines) FreeLine(line);
    // The banner goes with the window: hidden, it would come back with the
    // next line still showing the old text.
    m_notice.clear();
    m_noticeState = 0;
    m_shown = 0;
    Hide();
}

bool CEventTalkWindow::UpdateRect() {
    const CDisplaySettings& screen = Screen();
    if (IsEmpty())
        m_rect = {0, 0, 0, 0};
    else
        m_rect = {0, 0, screen.screenWidth - 1, screen.screenHeight - 1};
    return true;
}

bool CEventTalkWindow::ProcessMessages() {
    uint32_t sender = 0, eventId = 0;
    MsgDataPtr payload, parameter;
    CMsgPort* port = GetPort();
    while (port && port->PopFields(&sender, &eventId, &payload, &parameter)) {
        if (eventId == MSG_EVENT_TALK_TEXT)
            if (auto* notice = ReadRecord<CWindowTextMsg>(payload.get())) {
                // The length is bounded by the field's size, so a text that fills the field
                // without a terminator is not read past its end.
                const std::string text(notice->m_text, strnlen(notice->m_text, sizeof notice->m_text));
                SetNotice(text.c_str(), 0, 0, 1);
            }
        ReportIfUnread(payload.get(), "event talk window");
    }
    return true;
}

bool CEventTalkWindow::AddLine(uint8_t flag, uint32_t mode, CChar* speaker, const char* name,
                               const char* text, uint8_t face, uint32_t value) {
    // The refusals come before the window is shown or a record is touched, so a false result
    // leaves everything as it was.
    if (!text || !text[0]) return false;
    auto free =
        std::find_if(std::begin(m_lines), std::end(m_lines), [](const TalkLine& l) { return !l.InUse(); });
    if (free == std::end(m_lines)) return false;
    if (!IsDrawOn()) Show();
    SetActive(true, false);
    m_shown = 1;
    TalkLine& line = *free;
    // Setting the start time takes the record: from here on InUse is true for it.
    line.startTime = plat::timeGetTime();
    line.name = name ? name : "";
    line.text = text;
    line.mode = std::min<uint32_t>(mode, 4);
    line.flag = flag;
    line.page = 0;
    line.hasSpeaker = speaker != nullptr;
    line.speakerId = speaker ? speaker->GetCharId() : 0;
    line.speakerKind = speaker ? speaker->GetKind() : 0;
    line.face = face;
    line.value = value;
    // The face decides between modes 1 and 2, whichever was asked for: a line of mode 2 whose
    // speaker has a face becomes mode 1, and one of mode 1 without a face becomes mode 2.
    if (line.mode == 1 || line.mode == 2) {
        line.faceImage = MakeFace(speaker, face);
        line.mode = line.faceImage ? 1 : 2;
    }
    if (line.mode == 0) {
        // The bottom box's face is made again when another face speaks, and
        // turned to this line's look.
        const uint16_t id = FaceOf(speaker);
        // This test only restarts the frame count; the face object itself is rebuilt below for
        // each line of mode 0. As m_face is shared, a new line of mode 0 also changes the face
        // beside any older one still shown.
        if (id != m_lastFaceId || !m_face) {
            m_lastFaceId = id;
            m_faceFrames = 0;
        }
        m_face = MakeFace(speaker, face);
        line.showFace = m_face != nullptr;
    }
    line.columns = kModes[line.mode].columns;
    // PlaceLine reads the mode and the speaker's id and kind, so those must be filled in first.
    // The index lets it leave this record out when it looks for boxes in the same place.
    PlaceLine(line, int(free - std::begin(m_lines)));
    line.active = 1;
    line.layout = std::make_unique<CTextLineBuffer>();
    line.layout->Init();
    // IsLineDone takes this as the zero-based number of the last row; a negative layout result is
    // held at 0, which leaves one page.
    line.lastLine =
        uint32_t(std::max(0, line.layout->LayoutLines(line.text.c_str(), line.columns, true, true)));
    return true;
}

void CEventTalkWindow::PlaceLine(TalkLine& line, int self) {
    const CDisplaySettings& screen = Screen();
    if (line.mode == 0) {
        line.x = 7;
        // On a screen 600 high this gives y 504, so the box of 96 ends exactly at the bottom edge.
        // With the event's bars showing it is 446, which lifts the box by 58.
        line.y = screen.screenHeight - 156 + (m_letterbox ? 2 : 60);
        return;
    }
    const ModeBox& box = kModes[line.mode];
    // The centre of the screen is the fallback for a line with no speaker, or whose speaker is
    // gone or has no animated object.
    int32_t x = screen.screenWidth / 2 - box.width / 2, y = screen.screenHeight / 2 - box.height;
    CChar* speaker = Speaker(line);
    if (CAniObject* object = speaker ? speaker->GetAniObject() : nullptr) {
        // Centred over the top of the speaker as the frame shows him.
        int32_t top = object->m_screenX, head = object->m_screenY - object->GetHeight();
        StageToScreen(&top, &head);
        x = top - box.width / 2;
        y = head - box.height / 2;
    }
    const int32_t top = m_letterbox ? 60 : 10;
    const bool offScreen = x < 10 || y < top || x > screen.screenWidth - box.width - 10 ||
                           y > screen.screenHeight - box.height - 10;
    if (offScreen) {
        // std::clamp needs its lower bound not to exceed the upper one, so the inner max covers a
        // screen too small for the box. On a screen 800 wide a box of 257 is kept between x 10 and
        // 533.
        x = std::clamp(x, 10, std::max(10, screen.screenWidth - box.width - 10));
        y = std::clamp(y, top, std::max(top, screen.screenHeight - box.height - 10));
    }
    // The box's place after the mode's offsets and clamps.
    auto place = [&](int32_t px, int32_t py, int32_t* fx, int32_t* fy) {
        // Speech boxes are shifted 10 left and 34 up: a point at 300, 200 goes to 290, 166, and x
        // 10 would give 0 and is held at 5.
        if (line.mode == 1 || line.mode == 2) {
            *fx = std::min(std::max(px - 10, 5), screen.screenWidth - 257);
            *fy = std::min(std::max(py - 34, 5), screen.screenHeight - 69);
        } else {
            *fx = std::min(px, screen.screenWidth - box.width);
            *fy = std::min(std::max(py - 20, 5), screen.screenHeight - box.height);
        }
    };
    // Another box at exactly this place: move beside it, away from the edge
    // it is nearer (16 moves at the most).
    const bool rightHalf = x > screen.screenWidth / 2;
    // x and y keep the unclamped place so that repeated moves add up, while fx and fy hold the
    // clamped result that is compared and stored. Once the clamp pins the box to an edge further
    // moves change nothing, and the limit on tries ends the loop.
    int32_t fx = 0, fy = 0;
    place(x, y, &fx, &fy);
    for (int tries = 0; tries < 16; ++tries) {
        const bool taken = std::any_of(std::begin(m_lines), std::end(m_lines), [&](const TalkLine& other) {
            // Boxes of mode 0 are left out, so several of them may share the bottom place.
            return &other != &m_lines[self] && other.InUse() && other.active && other.mode != 0 &&
                   other.x == fx && other.y == fy;
        });
        if (!taken) break;
        x += rightHalf ? -(box.width + 10) : box.width + 10;
        place(x, y, &fx, &fy);
    }
    line.x = fx;
    line.y = fy;
}

CChar* CEventTalkWindow::Speaker(const TalkLine& line) {
    return line.hasSpeaker ? FindEventChar(line.speakerId, line.speakerKind) : nullptr;
}

// Polling this has a side effect, as it turns the page. With three rows a page and lastLine 4, the
// first ready page leads to page 1 (3 <= 4) and restarts the typing; the next gives page 2 (6 > 4)
// and true. Only the first active record that matches is looked at, and false is also the answer
// when none matches.
bool CEventTalkWindow::IsLineDone(uint32_t id, uint16_t kind) {
    for (TalkLine& line : m_lines) {
        if (!line.InUse() || !line.active || line.speakerId != id || line.speakerKind != kind) continue;
        if (!line.nextPage) return false;
        ++line.page;
        if (int64_t(line.page) * PerPage(line.mode) <= int64_t(line.lastLine)) {
            line.nextPage = 0;
            line.typed = 0;
            line.startTime = plat::timeGetTime();
            return false;
        }
        return true;
    }
    return false;
}

// A page still being typed therefore takes two calls: the first completes it, the second sets
// nextPage for IsLineDone to act on.
void CEventTalkWindow::Advance() {
    for (TalkLine& line : m_lines) {
        if (!line.InUse()) continue;
        if (line.typed) {
            line.nextPage = 1;
        } else {
            line.typed = 1;
            line.startTime = plat::timeGetTime();
        }
    }
}

bool CEventTalkWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return CBaseWindow::OnControlEvent(button, x, y, control);
    Advance();
    return false;
}

bool CEventTalkWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Enter is taken only while a line is in use; with a notice alone the key goes on to the base
    // window.
    if (!control && key == plat::VK_RETURN && !IsEmpty()) {
        Advance();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

// A non-empty text starts the banner afresh. A null text starts the fade, but only for the owner
// that set the notice and only while it is showing. An empty, non-null text leaves the notice's
// text and state alone, though the timing fields above the test are still updated.
bool CEventTalkWindow::SetNotice(const char* text, uint16_t soundId, uint32_t owner, uint32_t timed) {
    const uint32_t now = plat::timeGetTime();
    if (timed == 1) m_noticeStart = now;
    m_noticeTimed = timed == 1;
    if (text && text[0]) {
        m_noticeOwner = owner;
        m_noticeState = 1;
        m_notice = text;
        if (!IsDrawOn()) Show();
        SetActive(true, false);
        m_shown = 1;
        m_bannerY = -27;
        m_bannerAlpha = 0;
        // The start lies further left the longer the text is: 12 bytes start at x -120 and slide
        // to 14.
        m_noticeX = -10 * int32_t(m_notice.size());
        m_noticeStep = now;
        if (!m_noticeTimed && soundId != 0) PlayEventEffect(soundId);
    } else if (!text && owner == m_noticeOwner && m_noticeState == 1) {
        m_noticeState = 2;
        m_noticeTime = now;
    }
    return true;
}

bool CEventTalkWindow::Update() {
    // The base update may destroy this window, so the weak reference is tested before any member
    // is touched again.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    if (IsEmpty() && m_noticeState == 0) {
        for (TalkLine& line : m_lines) FreeLine(line);
        m_shown = 0;
        if (IsDrawOn()) Hide();
        return true;
    }
    CEventScript* event = g_pEventMgr ? g_pEventMgr->GetEvent() : nullptr;
    // Must be set before the loop below, since PlaceLine uses it for the upper limit of the boxes.
    m_letterbox = event && event->BarHeight() > 0;
    const uint32_t now = plat::timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps round to 0.
    if (m_noticeState == 1 && m_noticeTimed && now - m_noticeStart > EVENT_NOTICE_MS) {
        m_noticeState = 2;
        m_noticeTime = now;
    }
    for (int i = 0; i < EVENT_TALK_LINES; ++i) {
        TalkLine& line = m_lines[i];
        if (!line.InUse()) continue;
        // Placed again at each update so that the box follows its speaker; a box of mode 0 keeps
        // the place AddLine gave it.
        if (line.mode != 0) PlaceLine(line, i);
        // startTime was restarted when the typing ended, so the delay counts from the completed
        // page and not from the start of the line.
        if (line.typed && now - line.startTime > m_autoDelay) line.nextPage = 1;
    }
    if (now - m_blinkTime >= 500) {
        m_blinkTime = now;
        m_blink ^= 1;
    }
    return true;
}

void CEventTalkWindow::DrawLine(TalkLine& line) {
    const ModeBox& box = kModes[line.mode];
    const int32_t perPage = PerPage(line.mode);
    // The first row of the page: page 2 of mode 0 starts at row 8, page 2 of the other modes at
    // row 6.
    const int32_t first = int32_t(line.page) * perPage;
    // The box: its frame image when the animation has one, else a dark panel.
    CAniObject* frame = m_images[ImageOfMotion(line.mode == 4 ? kLargeBoxMotion : uint8_t(line.mode))].get();
    if (frame) {
        frame->SetScreenPosition(line.x, line.y, 0);
        frame->Draw();
    } else if (g_pDirect3D) {
        g_pDirect3D->FillRect(line.x, line.y, line.x + box.width, line.y + box.height, 0xC0101828);
    }
    int32_t textX = line.x + 12, textY = line.y + 10;
    if (line.mode == 0) {
        textY = line.y + 25;
        if (!line.name.empty() && g_pTextRenderer && g_pDirectDraw)
            g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), line.x + 12, line.y + 6,
                                        line.name.c_str(), 0, 0x80FFFF, 2, true);
        // Both are tested because a later line may have replaced the shared face with null since
        // showFace was set.
        if (line.showFace && m_face) {
            const int32_t fx = line.x + kBottomFrameX, fy = line.y + kBottomFrameY;
            if (CAniObject* faceFrame = m_images[ImageOfMotion(kFaceFrameMotion)].get()) {
                faceFrame->SetScreenPosition(fx, fy, 0);
                faceFrame->Draw();
            }
            DrawFace(*m_face, fx + kBottomFaceInset, fy + kBottomFaceInset);
            ++m_faceFrames;
            textX += kBottomFaceText;
        }
    } else if (line.mode == 1) {
        if (line.faceImage) DrawFace(*line.faceImage, line.x + kSpeechFaceX, line.y + kSpeechFaceY);
        textX = line.x + 70;
    }
    if (!line.layout) return;
    if (!line.typed) {
        if (line.layout->DrawLinesTimed(first, textX, textY, line.columns, perPage, line.text.c_str(),
                                        line.mode == 0 ? 10 : 20, true, 0, 2) == 1) {
            line.typed = 1;
            // Restarts the clock that Update measures the automatic advance against.
            line.startTime = plat::timeGetTime();
        }
    } else {
        line.layout->DrawLines(first, textX, textY, line.columns, perPage, line.text.c_str(), 0, true, 0, 2);
    }
    if (line.typed && m_blink == 0) {
        // The mark sits inside the lower right corner: in mode 3, a box of 159 x 66, at 139, 50
        // from the box's corner.
        const int32_t mx = line.x + box.width - 20, my = line.y + box.height - 16;
        if (CAniObject* mark = m_images[ImageOfMotion(kMarkMotion)].get()) {
            mark->SetScreenPosition(mx, my, 0);
            mark->Draw();
        } else if (g_pDirect3D) {
            g_pDirect3D->FillRect(mx, my, mx + 8, my + 8, 0xFFFFFFFF);
        }
    }
}

void CEventTalkWindow::DrawNotice() {
    if (m_noticeState == 0) return;
    // Once the banner is opaque the text slides in a pixel a millisecond,
    // whatever the frame rate.
    const uint32_t now = plat::timeGetTime();
    const uint32_t elapsed = now - m_noticeStep;
    // Updated even while the text stands still; otherwise the first step would cover the whole
    // fade-in and the text would jump.
    m_noticeStep = now;
    if (m_noticeState == 1) {
        // The banner moves by drawn frames, not by time: 43 draws bring it from -27 to 16, and 128
        // draws raise the alpha from 0 to 255. The text starts to move on that 128th draw.
        m_bannerY = std::min(16, m_bannerY + 1);
        m_bannerAlpha = std::min(255, m_bannerAlpha + 2);
        if (m_bannerAlpha == 255)
            m_noticeX = int32_t(std::min<int64_t>(14, int64_t(m_noticeX) + int64_t(elapsed)));
    } else {
        // A fade from full opacity takes 64 draws. The text is drawn throughout and goes when the
        // alpha reaches 0.
        m_bannerAlpha = std::max(0, m_bannerAlpha - 4);
    }
    if (CAniObject* banner = m_images[ImageOfMotion(kBannerMotion)].get()) {
        banner->SetScreenPosition(0, m_bannerY, 0);
        banner->m_alpha = uint16_t(m_bannerAlpha);
        banner->Draw();
    }
    if (g_pTextRenderer && g_pDirectDraw && !m_notice.empty())
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), m_noticeX, 21, m_notice.c_str(), 0,
                                    0xFFFFFF, 8, true);
    // The return to state 0 happens here, in drawing; the next Update can then hide the window if
    // no line is in use.
    if (m_noticeState == 2 && m_bannerAlpha == 0) {
        m_notice.clear();
        m_noticeState = 0;
    }
}

bool CEventTalkWindow::Draw() {
    if (!IsDrawOn()) return true;
    for (TalkLine& line : m_lines)
        if (line.InUse() && line.active) DrawLine(line);
    // Drawn after the lines, so the banner lies over any box it meets.
    DrawNotice();
    return true;
}
