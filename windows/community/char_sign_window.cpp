#include "windows/community/char_sign_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "anim/ani_object.h"
#include "core/message.h"
#include "net/game_session.h"
#include "platform/window.h"
#include "ui/game_scene_windows.h"
#include "ui/sign_display.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"
#include "windows/community/sign_extend_window.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

// The board's motion of each sign kind; kinds 9 and 10 are dark boards with white text.
constexpr uint8_t kKindMotions[12] = {0, 2, 6, 5, 8, 3, 4, 7, 1, 9, 10, 11};
constexpr uint8_t kSmallBoard = 2, kLargeBoard = 0;

CBaseWindow* CharSignFindGameWindow(const char* name) {
    return g_pWindowMgr ? g_pWindowMgr->FindWindowByName(name, 0, true) : nullptr;
}

// A window stands at the point, shown and taking the mouse: a sign is a
// board over a character's head in the field, under every window, and the
// window takes the pointer where it stands over one. Every sign under the
// pointer asks, each frame: the windows are walked once a frame (a window
// shown or gone since, or the pointer moved, asks again), so that a crowd's
// signs do not each walk the crowd's windows.
bool AWindowStandsAt(int32_t x, int32_t y) {
    if (!g_pWindowMgr) return false;
    struct Answer {
        uint64_t pass = 0, frame = 0, listChanges = 0;
        int32_t x = 0, y = 0;
        bool stands = false;
    };
    static Answer last;
    const Answer now{g_pWindowMgr->UpdatePass(), plat::FrameCount(), g_pWindowMgr->TopLevel().Changes(), x,
                     y};
    if (last.pass == now.pass && last.frame == now.frame && last.listChanges == now.listChanges &&
        last.x == x && last.y == y)
        return last.stands;
    last = now;
    for (CBaseWindow* window : g_pWindowMgr->TopLevel())
        if (!dynamic_cast<CCharSignWindow*>(window) && window->AcceptsMouse() && window->IsVisibleInTree() &&
            window->IsUpdateOn() && window->HitTest(x, y))
            return last.stands = true;
    return false;
}

}  // namespace

CCharSignWindow::CCharSignWindow() {
    CCharSignWindow::Create();
}

CCharSignWindow::~CCharSignWindow() {
    CCharSignWindow::Release();
}

bool CCharSignWindow::Create() {
    CBaseWindow::Create();
    m_fullText[0] = m_shortText[0] = 0;
    m_expanded = m_hovered = m_pointable = false;
    m_signId = 0;
    m_owner.Assign(nullptr);
    CreateNamed(WINDOW_DRAG_TYPE, CHAR_SIGN_WINDOW_NAME);
    SetName(CHAR_SIGN_WINDOW_NAME);
    m_stackNumber = 4;
    m_board = MakeWindowImage(SIGN_BOARD_ANIMATION, 0, kSmallBoard);
    if (m_board) m_board->Play(true);
    m_signKind = 0;
    m_textColour = 0x000000;
    MeasureBoard();
    CBaseWindow::Hide();
    return true;
}

bool CCharSignWindow::Release() {
    m_board.reset();
    m_owner.Assign(nullptr);
    return CBaseWindow::Release();
}

bool CCharSignWindow::Hide() {
    m_owner.Assign(nullptr);
    m_hovered = m_pointable = false;
    return CBaseWindow::Hide();
}

CChar* CCharSignWindow::GetOwner() const {
    return m_owner.GetAs<CChar>();
}

bool CCharSignWindow::IsNpcSign() const {
    CChar* owner = GetOwner();
    return owner && owner->GetKind() == CHAR_KIND_NPC && owner->GetResourceId() == m_signId;
}

bool CCharSignWindow::Counts() const {
    return IsNpcSign() ? ShowsNpcSigns() : ShowsPlayerSigns();
}

bool CCharSignWindow::IsLarge() const {
    return m_expanded && std::strlen(m_fullText) > SIGN_SHORT_MAX;
}

void CCharSignWindow::MeasureBoard() {
    // Both sides from one look at the board's bounds (it belongs to no
    // character, so its bounds are worked out afresh).
    const AniRect r = m_board && m_board->HasMotion() ? m_board->GetBounds(true, false) : AniRect{};
    const bool empty = IsEmptyAniRect(r);
    m_boardWidth = empty ? 0 : r.right - r.left;
    m_boardHeight = empty ? 0 : r.bottom - r.top;
}

void CCharSignWindow::SetSign(uint32_t signId, const char* text, bool expanded) {
    if (!text || !text[0]) {
        Hide();
        m_signId = 0;
        m_fullText[0] = m_shortText[0] = 0;
        return;
    }
    Show();
    // The character queues the sign for drawing in the field's order.
    SetDrawOn(false);
    SetUpdateOn(true);
    // The character gives its sign again every frame it is drawn: the texts
    // and the board's size change only with what it gives.
    if (expanded == m_expanded && signId == m_signId && std::strcmp(text, m_fullText) == 0) return;
    m_expanded = expanded;
    m_signId = signId;
    CopyRecordText(m_fullText, text);
    CopyRecordText(m_shortText, text);
    if (m_board) m_board->SetDirection(IsLarge() ? kLargeBoard : kSmallBoard);
    MeasureBoard();
}

void CCharSignWindow::SetOwner(CChar* owner) {
    m_owner.Assign(owner);
}

void CCharSignWindow::SetLayer(int32_t layer) {
    m_stackNumber = layer;
    if (m_board) m_board->m_layer = layer;
}

void CCharSignWindow::SetSignKind(int32_t kind) {
    if (kind == m_signKind || kind < 0 || kind > 11) return;
    m_signKind = kind;
    m_textColour = kind == 9 || kind == 10 ? 0xFFFFFF : 0x000000;
    if (!m_board) return;
    m_board->SetMotion(kKindMotions[kind]);
    m_board->SetDirection(IsLarge() ? kLargeBoard : kSmallBoard);
    m_board->Play(true);
    MeasureBoard();
}

bool CCharSignWindow::SetPosition(int32_t x, int32_t y) {
    const bool moved = CBaseWindow::SetPosition(x - 63, y - 50);
    UpdateRect();
    return moved;
}

bool CCharSignWindow::UpdateRect() {
    m_rect.left = m_x - m_boardWidth / 2 + 61;
    m_rect.right = m_rect.left + m_boardWidth;
    m_rect.top = m_y + (IsNpcSign() ? 70 : 40) - 48;
    m_rect.bottom = m_rect.top + m_boardHeight - 14;
    return true;
}

bool CCharSignWindow::IsVisibleInTree() {
    // The window manager asks this of windows that can be picked or are
    // active, which a sign never is, and of every window under a dropped
    // combo picture: only such a drop over a sign comes here. A sign its
    // switch hides does not count as shown.
    return Counts() && CBaseWindow::IsVisibleInTree();
}

bool CCharSignWindow::HoveredAt(int32_t x, int32_t y) {
    if (!m_shortText[0] || !IsUpdateOn()) return false;
    UpdateRect();
    if (!m_rect.Contains(x, y) || AWindowStandsAt(x, y)) return false;
    CChar* owner = GetOwner();
    const bool own = owner && g_pCharMgr && g_pCharMgr->GetPlayer() == owner;
    return own || Counts();
}

bool CCharSignWindow::UpdateHover() {
    m_pointable = true;
    m_hovered = HoveredAt(WindowMouseX(), WindowMouseY());
    // The pointer rests on a sign: the field does not take the press.
    if (m_hovered)
        if (ICursorObject* cursor = WindowCursor()) {
            cursor->SetOverWindow(true);
            cursor->SetWindowLayer(m_stackNumber);
        }
    return m_hovered;
}

bool CCharSignWindow::Update() {
    if (!IsUpdatingInTree()) {
        SetDrawOn(false);
        return true;
    }
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    if (m_board) m_board->Update();
    return true;
}

bool CCharSignWindow::Draw() {
    if (!m_shortText[0]) return true;
    if (!Counts()) {
        // Not shown, but the own sign still takes the pointer: its size
        // follows the board's frames all the same.
        MeasureBoard();
        return true;
    }
    const int32_t layer = m_hovered ? 13 : 12;
    m_stackNumber = layer;
    const bool npc = IsNpcSign();
    const int32_t centre = m_x + (npc ? 65 : 63), base = m_y + (npc ? 70 : 40);
    const bool large = IsLarge();
    const char* text = large ? m_fullText : m_shortText;
    const int32_t length = int32_t(std::strlen(text));
    if (m_board) {
        m_board->m_layer = layer;
        m_board->SetDirection(large ? kLargeBoard : kSmallBoard);
        MeasureBoard();
        m_board->SetScreenPosition(centre - m_boardWidth / 2 - (large ? 2 : 5), base - (large ? 48 : 49), 0);
        m_board->Draw();
    }
    DrawCommunityText(centre - 3 * length - 8, base - (large ? 41 : 43), text, m_textColour, &m_textRun);
    return true;
}

bool CCharSignWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // Every window sees every press: a press beside the sign, or on one not
    // shown, is the windows' below it and the field's.
    // The hover is taken where the press lands: the pointer may have come
    // onto the sign in this frame, after the characters' update.
    m_hovered = m_pointable && HoveredAt(x, y);
    if (control || !m_hovered) return true;
    // With either kind of sign switched off, a sign takes every press on it.
    if (!ShowsPlayerSigns() || !ShowsNpcSigns()) return false;
    if (IsNpcSign()) return CBaseWindow::OnMouseDown(button, x, y, control);
    if (button == 0) return false;
    return CBaseWindow::OnMouseDown(button, x, y, control);
}

bool CCharSignWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    m_hovered = m_pointable && HoveredAt(x, y);
    if (!m_hovered || !Counts()) return CBaseWindow::OnControlEvent(button, x, y, control);
    CChar* owner = GetOwner();
    if (!IsNpcSign()) {
        if (button == 1)
            if (auto* popup =
                    dynamic_cast<CStoreInterfaceWindowEXT*>(CharSignFindGameWindow(SIGN_EXTEND_WINDOW_NAME)))
                popup->ShowSign(owner, m_shortText, m_fullText);
        return false;
    }
    if (button != 0 || !owner) return false;
    const uint32_t npcId = owner->GetCharId();
    auto* npc = dynamic_cast<CNpcChar*>(g_pCharMgr ? g_pCharMgr->GetChar(npcId) : nullptr);
    if (!npc || !npc->TestFlagBits0To3()) return false;
    if (auto* menu = dynamic_cast<IFunctionMenu*>(CharSignFindGameWindow("NPC_FUNCTION_SELECT_WIN"))) {
        if (menu->GetTargetId() != 0 && menu->GetTargetId() != npcId) {
            dynamic_cast<CBaseWindow*>(menu)->Hide();
            GameSession().SendNpcOpen(npcId);
        }
        menu->SetTarget(npcId, nullptr);
    }
    if (auto* trade = dynamic_cast<INpcTrade*>(CharSignFindGameWindow("TRADE_WINDOW"))) trade->Open(npcId);
    return false;
}
