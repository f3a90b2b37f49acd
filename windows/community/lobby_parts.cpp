/*
 * Free helpers that lobby windows call from their own create, update, input and draw steps. They
 * keep no state: blink phases and request times belong to the caller, who passes them in. Most
 * take a control as a weak reference or a pointer that may be null and then do nothing or return
 * 0, so callers need not check whether a control still exists. DisableRoomControl and
 * ReenableAfterPause form a pair, where the first blocks a control and the second frees it later.
 */
#include "windows/community/lobby_parts.h"

#include <algorithm>
#include <iterator>

#include "anim/ani_object.h"
#include "core/config.h"
#include "core/util.h"
#include "net/game_session.h"
#include "platform/keyboard.h"
#include "ui/edit_box.h"
#include "ui/scroll_bar.h"
#include "ui/text_colours.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace lobby {

namespace {}  // namespace

// Uses the picture's size: one 352 pixels wide on a screen of 800 starts at x 224. A picture
// larger than the screen gets a negative position.
void Centre(CBaseWindow* window) {
    window->SetPosition((g_config.m_screenWidth - window->ImageWidth()) / 2,
                        (g_config.m_screenHeight - window->ImageHeight()) / 2);
}

void SetFrameDirection(CBaseWindow* window, uint8_t direction) {
    if (CAniObject* frame = window->GetAniObject()) {
        frame->SetMotion(0);
        frame->SetDirection(direction);
    }
}

// The limit and the numeric mode are set before the text goes in. The box starts inactive, and
// null comes back if it could not be made, which PlaceBox accepts.
CEditBox* MakeBox(CBaseWindow* parent, const char* name, uint32_t limit, const char* text, bool numeric) {
    auto* box = static_cast<CEditBox*>(MakeWindowControl(name, CONTROL_EDIT_BOX));
    if (!box) return nullptr;
    box->SetMaxLength(limit);
    box->SetTextColor(kWhite);
    box->m_forwardToParent = 1;
    if (numeric) {
        box->SetNumeric(true);
        box->SetImeMode(1);
    }
    box->SetText(text);
    parent->AddChild(box);
    box->SetActive(false, true);
    return box;
}

void PlaceBox(CEditBox* box, int32_t x, int32_t y, const WindowRect& input) {
    if (!box) return;
    box->SetPosition(x, y);
    box->SetInputRect(true, input.left, input.top, input.right, input.bottom);
}

void Place(const CWeakRef& control, int32_t x, int32_t y) {
    if (auto* window = control.GetAs<CBaseWindow>()) window->SetPosition(x, y);
}

void PlaceBar(const CWeakRef& control, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (auto* bar = control.GetAs<CScrollBar>()) bar->SetBarRect(x1, y1, x2, y2);
}

int32_t BarPos(const CWeakRef& control) {
    auto* bar = control.GetAs<CScrollBar>();
    return bar ? int32_t(bar->GetScrollPos()) : 0;
}

void SetBarMaximum(const CWeakRef& control, int32_t maximum) {
    if (auto* bar = control.GetAs<CScrollBar>()) bar->SetMaximum(maximum);
}

void DrawImageAt(CAniObject* image, int32_t x, int32_t y) {
    if (!image) return;
    image->SetScreenPosition(x, y, 0);
    image->Draw();
}

bool IsControl(const CWeakRef& ref, const CBaseWindow* control) {
    // The null test keeps a null control from matching a reference whose window is gone.
    return control && ref.Get() == control;
}

// Closes a lobby window of the name when it shows.
void CloseIfOpen(const char* name) {
    CBaseWindow* window = g_pWindowMgr ? g_pWindowMgr->FindWindowByName(name, 0, true) : nullptr;
    if (!window || !window->IsVisibleInTree()) return;
    window->Hide();
    window->SetActive(false, false);
}

CChar* OwnChar() {
    return g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
}

uint32_t OwnLevel() {
    CChar* player = OwnChar();
    CCharData* data = player ? player->GetData() : nullptr;
    return data ? data->m_values[VALUE_LEVEL] : 0;
}

uint32_t OwnMoney() {
    CChar* player = OwnChar();
    CCharData* data = player ? player->GetData() : nullptr;
    return data ? data->m_values[VALUE_MONEY] : 0;
}

// A close event: drops the window when the kind asks for it; true when it closed.
bool CloseOnEvent(CBaseWindow* window, uint32_t event, bool closes) {
    if (!closes || (event != LOBBY_MAP_RELEASED_EVENT && event != LOBBY_SERVER_CHANGE_EVENT)) return false;
    window->Hide();
    window->SetActive(false, false);
    return true;
}

void ReenableAfterPause(CBaseWindow* refresh, uint32_t last, uint32_t pause) {
    // A control with updates off is taken as one still waiting. The comparison is strict, so at
    // exactly the pause it stays disabled.
    if (refresh && !refresh->IsUpdateOn() && CommunityNow() - last > pause) EnableRoomControl(refresh);
}

// After sending, the box stays active so that the next line can be typed at once.
bool SendChatOnReturn(CEditBox* chat, uint8_t lobby) {
    if (!chat || !chat->IsActiveFlag()) return false;
    const std::string text = chat->GetCurrentText();
    if (text.empty()) {
        chat->SetActive(false, true);
    } else {
        GameSession().SendWaitRoomChat(lobby, text.c_str());
        chat->SetText("");
    }
    return true;
}

void BlinkFrame(CAniObject* frame, bool blinking, uint32_t* last, uint8_t* on) {
    if (!frame) return;
    if (!blinking) {
        std::fill(std::begin(frame->m_drawColor), std::end(frame->m_drawColor), 255);
        return;
    }
    const uint32_t now = CommunityNow();
    // The caller's time moves on only when the phase flips, so the rate does not depend on how
    // often this is called.
    if (now - *last < 300) return;
    *last = now;
    *on ^= 1;
    const uint8_t level = *on ? 200 : 255;
    frame->m_drawColorFlag = 1;
    frame->m_drawColor[0] = frame->m_drawColor[1] = frame->m_drawColor[2] = level;
}

std::vector<std::string> CutChatLine(const char* name, const char* text, size_t pieceBytes) {
    std::vector<std::string> pieces;
    if (!text || !text[0]) return pieces;
    const std::string joined = std::string(name ? name : "") + " : " + text;
    char line[512];
    // Leaves one byte of the 512 for the terminator.
    CopyDbcsPrefix(joined.c_str(), sizeof line - 1, line);
    const char* rest = line;
    std::vector<char> piece(pieceBytes + 1);
    while (rest && *rest) {
        rest = CopyDbcsPrefix(rest, pieceBytes, piece.data(), piece.size());
        // If a double-byte character does not fit into pieceBytes, nothing is copied and rest
        // would not advance; without this stop the loop would never end.
        if (!piece[0]) break;
        pieces.emplace_back(piece.data());
    }
    return pieces;
}

// The count must be at least 1, because an entry is read even when no box is active. Entries may
// be null; stepping onto one leaves no box active.
void TabAmong(CEditBox* const* boxes, int count) {
    int active = -1;
    for (int i = 0; i < count; ++i)
        if (boxes[i] && boxes[i]->IsActiveFlag()) active = i;
    const bool back = (plat::GetAsyncKeyState(plat::VK_SHIFT) & 0x8000) != 0;
    // Going back adds count - 1 instead of subtracting 1, which avoids a negative remainder: from
    // box 0 of 3, (0 + 2) % 3 gives box 2.
    const int next = active < 0 ? 0 : (active + (back ? count - 1 : 1)) % count;
    if (active >= 0) boxes[active]->SetActive(false, true);
    if (boxes[next]) boxes[next]->SetActive(true, false);
}

}  // namespace lobby

void DisableRoomControl(CBaseWindow* control) {
    if (!control) return;
    control->Hide();
    // Has to follow Hide, which would otherwise leave the control undrawn.
    control->SetDrawOn(true);
}

void EnableRoomControl(CBaseWindow* control) {
    if (control) control->Show();
}
