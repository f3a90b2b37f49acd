/*
 * Shows a server request as a caption with an edit box and sends the typed answer back with the
 * request's id and echo text. ProcessMessages reads requests from the port and passes them to
 * Open, which stores the three values, fits the answer's length to the echo and shows the window
 * centred. The OK button and Enter both end in SendAndClose, which closes only after a successful
 * send. Escape in the active box just deactivates it, while Escape handled by the window itself
 * declines the request with an empty answer.
 */
#include "windows/features/reply_window.h"

#include <algorithm>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "data/text_tables.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "net/packet_writer.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/edit_mgr.h"
#include "ui/message_box.h"
#include "ui/text_colours.h"
#include "windows/features/feature_parts.h"

namespace {

constexpr uint32_t kCaptionShade = 0xA0000064;  // alpha 160, dark blue
constexpr int REPLY_TEXT_TABLE = 14;
// The notice when text table 14 lacks its row.
constexpr char kTooLongText[] = "Your answer is too long to send: shorten it.";
// A reply's bytes besides the echo and the answer: code, kind, the reply id
// and the two length bytes.
constexpr size_t kReplyHead = 8;

}  // namespace

// ---- CReplyEditBox ----

CReplyEditBox::CReplyEditBox(CReplyWindow* owner) : m_owner(owner) {}

bool CReplyEditBox::OnKeyDown(uint32_t key, CBaseWindow* control) {
    // Enter and Escape get their special meaning only in an active box; otherwise the plain edit
    // box handles the key.
    if (control || !IsActiveFlag()) return CEditBox::OnKeyDown(key, control);
    if (key == plat::VK_RETURN) {
        if (m_owner) m_owner->SendAndClose();
        return false;
    }
    // Only leaves the box. Declining is the window's own Escape, in CReplyWindow::OnKeyDown.
    if (key == plat::VK_ESCAPE) {
        SetActive(false, false);
        return false;
    }
    return CEditBox::OnKeyDown(key, control);
}

// ---- CReplyWindow ----

CReplyWindow::CReplyWindow() {
    CReplyWindow::Create();
}

CReplyWindow::~CReplyWindow() {
    CReplyWindow::Release();
}

bool CReplyWindow::Create() {
    CBaseWindow::Create();
    m_keepOnScreen = 1;
    m_draggable = 1;
    const uint32_t image = FindAniByName(REPLY_WINDOW_NAME);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, REPLY_WINDOW_NAME, image, image == 0);
    ShowWindowPicture(*this, 0, 2);
    SetKindId(0);
    m_frame = MakeFeatureImage(REPLY_WINDOW_NAME, 3, 2);
    m_second = MakeFeatureImage(REPLY_WINDOW_NAME, 0, 0);
    m_ok = MakeChildButton(REPLY_OK_BUTTON, this, image, 1);
    m_edit = new CReplyEditBox(this);
    m_edit->Create();
    m_edit->SetName(REPLY_EDIT_BOX);
    m_edit->SetKindId(0);
    m_edit->SetTextColor(kWhite);
    m_edit->SetMaxLength(REPLY_MAX_LENGTH);
    m_edit->CBaseWindow::Hide();
    AddChild(m_edit);
    const CDisplaySettings& screen = GetDisplaySettings();
    // Placed only after the button and the box exist, because SetPosition moves them too through
    // PlaceControls.
    CReplyWindow::SetPosition(screen.screenWidth / 2 - ImageWidth() / 2,
                              screen.screenHeight / 2 - ImageHeight() / 2);
    m_replyId = 0;
    m_echo.reset();
    m_caption.reset();
    CBaseWindow::Hide();
    return true;
}

bool CReplyWindow::Release() {
    m_frame.reset();
    m_second.reset();
    m_echo.reset();
    m_caption.reset();
    // Both controls were attached to this window as children, so the pointers are only forgotten
    // here, before the base release.
    m_ok = nullptr;
    m_edit = nullptr;
    return CBaseWindow::Release();
}

void CReplyWindow::PlaceControls() {
    if (m_ok) m_ok->SetPosition(m_x + 288, m_y + 38);
    if (m_edit) {
        m_edit->SetPosition(m_x + 11, m_y + 18);
        // The input area is in screen coordinates and must follow every move: a window at 100,200
        // gives 111,218 to 363,232.
        m_edit->SetInputRect(true, m_x + 11, m_y + 18, m_x + 263, m_y + 32);
    }
}

bool CReplyWindow::SetPosition(int32_t x, int32_t y) {
    CBaseWindow::SetPosition(x, y);
    PlaceControls();
    return true;
}

bool CReplyWindow::Open(uint32_t replyId, const char* echo, const char* caption) {
    // Without an echo or a caption nothing changes, and an earlier request stays open with its own
    // id.
    if (!echo || !caption) return false;
    m_replyId = replyId;
    m_echo = echo;
    m_caption = caption;
    // The answer gets what the request has left beside the echo. A request
    // that cannot go even so is refused when sent.
    const size_t room = REPLY_REQUEST_LIMIT - std::min(REPLY_REQUEST_LIMIT, 8 + m_echo->size());
    // The inner min keeps the unsigned subtraction from wrapping. An echo of 20 bytes leaves the
    // limit less 28, while one that uses up the limit leaves 0, which the clamp raises to 1.
    if (m_edit) m_edit->SetMaxLength(uint32_t(std::clamp<size_t>(room, 1, REPLY_MAX_LENGTH)));
    const CDisplaySettings& screen = GetDisplaySettings();
    CReplyWindow::SetPosition(screen.screenWidth / 2 - ImageWidth() / 2,
                              screen.screenHeight / 2 - ImageHeight() / 2);
    Show();
    return true;
}

bool CReplyWindow::Show() {
    SetAllFlags(true);
    // Only a box that was hidden is activated, so showing an open window again does not disturb
    // the keyboard.
    if (m_edit && !m_edit->IsDrawOn()) {
        m_edit->Show();
        m_edit->SetActive(true, false);
    }
    return true;
}

bool CReplyWindow::Hide() {
    CBaseWindow::Hide();
    if (m_edit) {
        m_edit->Hide();
        m_edit->SetActive(false, false);
    }
    return true;
}

void CReplyWindow::EmptyText() {
    // The edit manager is shared between boxes; the focus test keeps this from wiping text being
    // typed in another one.
    if (g_pEditMgr && m_edit && m_edit->IsFocused()) g_pEditMgr->ClearText();
    if (m_edit) m_edit->SetText("");
}

// Returns false when the session did not send the reply; SendAndClose relies on this to keep the
// window open.
bool CReplyWindow::SendReply() {
    const char* text = m_edit ? m_edit->GetCurrentText() : "";
    return GameSession().SendReplyText(m_replyId, m_echo ? m_echo->c_str() : "", text ? text : "");
}

void CReplyWindow::SendAndClose() {
    if (!SendReply()) {
        // Nothing went: the answer stays for the player to shorten.
        const char* text = GetTableTextOr(REPLY_TEXT_TABLE, REPLY_TOO_LONG_ROW, kTooLongText);
        if (CMessageBox* box = ShowFeatureOkBox(this, text)) box->CentreOnScreen();
        return;
    }
    // The box is emptied only after the send, because SendReply reads the answer from it.
    EmptyText();
    Hide();
}

bool CReplyWindow::ProcessMessages() {
    uint32_t sender = 0, eventId = 0;
    MsgDataPtr payload, parameter;
    // Empties the port in one go. Each valid request overwrites the one before, so the last to
    // arrive is the one shown.
    while (GetPort()->PopFields(&sender, &eventId, &payload, &parameter)) {
        // The record's second text is the echo to return and its first is the caption, hence the
        // swapped order.
        if (auto* request = ReadRecord<CReplyRequestMsg>(payload.get()))
            Open(request->m_requestId, request->m_second, request->m_first);
        ReportIfUnread(payload.get(), "reply window");
    }
    return true;
}

bool CReplyWindow::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self || !m_ok || !m_edit) return true;
    // Checked on every update, so the button follows the text as it is typed or deleted.
    const char* text = m_edit->GetCurrentText();
    if (text && text[0]) {
        m_ok->Show();
    } else {
        // Drawn, but takes no clicks.
        m_ok->Hide();
        m_ok->SetDrawOn(true);
    }
    return true;
}

bool CReplyWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // The second test keeps a null control from matching a null m_ok.
    if (control == m_ok && m_ok) {
        // Tests the update flag, not the draw flag: with an empty box Update leaves the button
        // drawn but not clickable.
        if (!m_ok->IsUpdateOn() || !IsClickOn(m_ok, x, y)) return true;
        SendAndClose();
        return false;
    }
    if (control) return control->OnControlEvent(button, x, y, nullptr);
    // A click on the window brings back a hidden box, or reactivates one that was left with
    // Escape.
    if (m_edit) {
        if (!m_edit->IsDrawOn()) {
            m_edit->Show();
        } else if (HitTest(x, y) && !m_edit->IsActiveFlag()) {
            m_edit->SetActive(true, false);
        }
    }
    return CBaseWindow::OnControlEvent(button, x, y, nullptr);
}

bool CReplyWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control) return control->OnKeyDown(key, nullptr);
    if (key != plat::VK_ESCAPE) return true;
    Decline();
    return false;
}

void CReplyWindow::Decline() {
    // The typed text can go before the send, since declining sends an empty answer whatever the
    // box held.
    EmptyText();
    // The empty answer tells the server the player declined. An echo too long
    // to go beside it is cut to what fits: the reply id names the request.
    std::string echo = m_echo ? *m_echo : std::string();
    // Tries the whole echo first. The shorter retry runs only when the echo exceeds the space
    // beside the reply's head; after any other failure cutting would not help. The window closes
    // whatever the result.
    if (!GameSession().SendReplyText(m_replyId, echo.c_str(), "") &&
        echo.size() > MAX_MESSAGE_LENGTH - kReplyHead) {
        // Cut between characters: a stray lead byte would make an echo the
        // server never sent.
        echo.resize(plat::DbcsPrefixLength(echo, MAX_MESSAGE_LENGTH - kReplyHead));
        GameSession().SendReplyText(m_replyId, echo.c_str(), "");
    }
    Hide();
}

WindowRect CReplyWindow::CaptionBox(int32_t windowX, int32_t windowY, int32_t width, int32_t height,
                                    size_t n) {
    // The caption sits above the window, allowing 6 pixels a byte, 3 on each side of the centre. A
    // 320 by 60 window at 100,200 with 10 bytes gives c = 255, t = 170 and half = 30, so the box
    // runs from 223,147 to 296,179.
    const int32_t c = windowX + width / 2 - 5, t = windowY - height / 2;
    const int32_t half = 3 * int32_t(n);
    return WindowRect{c - half - 2, t - 23, c + half + 11, t + 9};
}

bool CReplyWindow::Draw() {
    if (!IsDrawOn()) return true;
    // Guards against the window going away while its children draw; the caption below still needs
    // its members.
    CWeakRef self(this);
    CAniObject* picture = GetAniObject();
    if (picture) picture->SetScreenPosition(m_x, m_y, 0);
    // The window's picture, the frame over it, then the button and the box.
    if (picture) picture->Draw();
    DrawFeatureImage(m_frame.get(), m_x, m_y);
    // The base Draw is not called: the children are drawn by hand so that they land on top of the
    // frame.
    for (CBaseWindow* child : {static_cast<CBaseWindow*>(m_ok), static_cast<CBaseWindow*>(m_edit)})
        if (child && child->IsDrawOn()) child->Draw();
    if (!self) return true;
    // No caption is set until the first Open. An empty one still gets its shaded box, 13 pixels
    // wide, but no text.
    if (m_caption && g_pDirect3D) {
        const int32_t width = ImageWidth(), height = ImageHeight();
        const WindowRect box = CaptionBox(m_x, m_y, width, height, m_caption->size());
        g_pDirect3D->FillRect(box.left, box.top, box.right, box.bottom, kCaptionShade);
        if (g_pTextRenderer && g_pDirectDraw && !m_caption->empty())
            g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), box.left + 7, box.top + 10,
                                        m_caption->c_str(), 0, kWhite, 0, true);
    }
    return true;
}
