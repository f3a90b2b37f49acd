#include "ui/base_window.h"

#include <cstring>

#include "anim/ani_object.h"
#include "core/input_mgr.h"
#include "core/message.h"
#include "core/resource_cache.h"
#include "core/util.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "platform/keyboard.h"
#include "ui/ui_services.h"
#include "ui/window_layout.h"
#include "ui/window_mgr.h"

namespace {

bool ValidButton(int32_t button) {
    return button == 0 || button == 1;
}

// A button going down, or a double click a window takes as a press.
bool IsPress(const CInputEvent& event, bool doubleClickAsClick) {
    if (event.m_kind != INPUT_MOUSE) return false;
    switch (event.m_code) {
        case MOUSE_LDOWN:
        case MOUSE_RDOWN:
            return true;
        case MOUSE_LDBLCLICK:
        case MOUSE_RDBLCLICK:
            return doubleClickAsClick;
        default:
            return false;
    }
}

}  // namespace

std::unique_ptr<CAniObject> MakeWindowImage(uint32_t animation, uint8_t motion, uint8_t direction) {
    if (animation == 0) return nullptr;
    auto image = std::make_unique<CAniObject>();
    if (!image->SetAnimation(animation)) return nullptr;
    image->SetMotion(motion);
    image->SetDirection(direction);
    image->SetUnderlay(false);
    return image;
}

bool DefaultReturnTrue(int32_t, int32_t, int32_t, CBaseWindow*) {
    return true;
}

CBaseWindow::CBaseWindow() {
    CBaseWindow::Create();
}

void ShowControl(CBaseWindow* control, bool shown) {
    if (!control) return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

CBaseWindow::~CBaseWindow() {
    CBaseWindow::Release();
    if (m_pParent) m_pParent->RemoveChild(this);
    if (g_pWindowMgr) g_pWindowMgr->ForgetWindow(this);
}

bool CBaseWindow::Create() {
    CDrawObject::Create();
    // A window made again leaves its parent's list (which would otherwise
    // keep it after it goes) and lets go of the children it had: they are
    // no longer its own and are not deleted with it.
    if (m_pParent) m_pParent->RemoveChild(this);
    if (m_pChildren)
        for (CBaseWindow* child : *m_pChildren) child->m_pParent = nullptr;
    m_pChildren = std::make_unique<ChildList>();
    m_childSnapshot.Drop();
    m_pState = std::make_unique<CBlockList>();
    m_pState->SetValue(WINDOW_STATE_FREE);
    m_controlType = CONTROL_WINDOW;
    m_rect = WindowRect{};
    m_pParent = nullptr;
    m_noImageDraw = 0;
    m_pressedButton = -1;
    m_dragAnchorX = m_dragAnchorY = -1;
    m_pressOffsetX = m_pressOffsetY = 0;
    m_keepOnScreen = m_draggable = m_lockVertical = m_lockHorizontal = 0;
    m_doubleClickAsClick = 1;
    m_pickable = m_hideOnClick = m_closeOnOutsideClick = 0;
    m_hideDuringEvents = m_keepDuringEvents = m_drawOnTop = m_forwardToParent = 0;
    m_toolTipOn = 0;
    m_toolTipParam = WINDOW_TOOLTIP_PARAM;
    m_toolTip[0] = '\0';
    m_stackNumber = 5;
    m_fixedOrder = m_keepOpen = 0;
    std::memset(m_pressed, 0, sizeof m_pressed);
    std::memset(m_clicked, 0, sizeof m_clicked);
    std::memset(m_doubleClicked, 0, sizeof m_doubleClicked);
    return true;
}

bool CBaseWindow::Release() {
    if (m_pChildren) {
        // The list goes first, so that a child's destructor finds no parent to leave.
        std::vector<CBaseWindow*> children(m_pChildren->begin(), m_pChildren->end());
        m_pChildren.reset();
        m_childSnapshot.Drop();
        for (CBaseWindow* child : children) {
            child->m_pParent = nullptr;
            if (g_pWindowMgr && g_pWindowMgr->HasWindow(child))
                g_pWindowMgr->RemoveWindow(child);
            else
                delete child;
        }
    }
    m_pState.reset();
    if (g_pWindowMgr && g_pWindowMgr->GetFocusedEditBox() == this) {
        SetActive(false, false);
        g_pWindowMgr->SetFocusedEditBox(nullptr);
    }
    return CDrawObject::Release();
}

bool CBaseWindow::Hide() {
    SetAllFlags(false);
    m_dragAnchorX = m_dragAnchorY = -1;
    m_pressedButton = -1;  // a hidden window does not see the release
    return true;
}

CWindowListCopy::Copy CBaseWindow::ChildSnapshot() const {
    // Most windows (a panel's buttons) have none: they share one empty copy.
    static const auto kNone = std::make_shared<const std::vector<CWeakRef>>();
    return m_pChildren && !m_pChildren->IsEmpty() ? m_childSnapshot.Of(*m_pChildren) : kNone;
}

bool CBaseWindow::Draw() {
    CWeakRef self(this);
    if (!m_noImageDraw && m_pAniObject) m_pAniObject->Draw();
    if (HasChildren()) {
        const auto children = ChildSnapshot();
        for (const CWeakRef& ref : *children) {
            auto* child = ref.GetAs<CBaseWindow>();
            if (child && child->IsDrawOn()) child->Draw();
        }
    }
    if (!self) return true;  // a child took this window with it
    if (m_toolTipOn && HitTest(WindowMouseX(), WindowMouseY()) && g_pTextRenderer && g_pDirectDraw)
        g_pTextRenderer->DrawString(g_pDirectDraw->GetRenderSurface(), WindowMouseX(), WindowMouseY(),
                                    m_toolTip, 0, 0xFFFFFF, 1, true);
    return true;
}

bool CBaseWindow::Update() {
    CWeakRef self(this);
    if (m_owned) {
        auto* owner = m_owner.GetAs<CBaseWindow>();
        if (owner && owner->IsVisibleInTree()) {
            m_ownerSeen = true;
        } else if (m_ownerSeen) {
            OnOwnerClosed();
            return true;
        }
    }
    UpdateToolTip();
    if (m_pAniObject) m_pAniObject->Update();
    if (HasChildren()) {
        const auto children = ChildSnapshot();
        for (const CWeakRef& ref : *children) {
            auto* child = ref.GetAs<CBaseWindow>();
            if (!child) continue;
            if (child->IsUpdateOn())
                child->Update();
            else if (child->IsDrawOn() && child->IsToolTipOn())
                child->ShowDisabledToolTip();
        }
    }
    if (!self) return true;  // a child took this window with it
    ICursorObject* cursor = WindowCursor();
    if (cursor && HitTest(WindowMouseX(), WindowMouseY()) && cursor->GetWindowLayer() < m_stackNumber) {
        cursor->SetOverWindow(true);
        cursor->SetShapeIndex(0);
        cursor->SetWindowLayer(m_stackNumber);
    }
    return true;
}

bool CBaseWindow::ProcessMessages() {
    // A window that reads no messages lets each go; a record posted to it
    // goes unread, which is reported (someone expected it to show).
    CMsgPort* port = GetPort();
    while (CMsg* msg = port ? port->Pop() : nullptr) {
        ReportIfUnread(msg->m_pPayload.get(), GetName());
        delete msg;
    }
    return true;
}

bool CBaseWindow::ProcessInput() {
    // A handler may delete this window (a control's handler its parent, say).
    CWeakRef self(this);
    m_inputRect = false;
    // 1. The children, the last added first.
    if (HasChildren()) {
        const auto children = ChildSnapshot();
        for (auto it = children->rbegin(); it != children->rend(); ++it) {
            auto* child = it->GetAs<CBaseWindow>();
            if (child && child->IsInputOn()) child->ProcessInput();
        }
        if (!self) return true;
    }
    // 2. The manager learns that the mouse is over a window.
    UpdateRect();
    m_inputRect = true;
    if (g_pWindowMgr && HitTest(WindowMouseX(), WindowMouseY())) g_pWindowMgr->SetMouseOverWindow(true);

    // 3. Whose handlers see the events.
    CBaseWindow* target = this;
    CBaseWindow* control = nullptr;
    if (m_forwardToParent && m_pParent) {
        target = m_pParent;
        control = this;
    }
    CWeakRef targetRef(target);

    // 4. The events queued when the walk starts; a consumed one is removed.
    CInputMgr* input = g_pInputMgr;
    if (!input) return true;
    int32_t remaining = input->GetEventCount();
    CInputEvent* event = input->GetFirstEvent();
    while (event && remaining-- > 0) {
        if (!self || !targetRef) return true;  // a handler deleted the window
        m_inputRect = false;                   // the handler may move or change the window
        bool pass = true;
        const bool press = IsPress(*event, m_doubleClickAsClick);
        const int32_t x = event->m_x, y = event->m_y;
        if (event->m_kind == INPUT_KEY) {
            // An Escape is one window's: the top one's or the one typed into.
            if (event->m_code != plat::VK_ESCAPE || !g_pWindowMgr || g_pWindowMgr->TakesEscape(this))
                pass = target->OnKeyDown(event->m_code, control);
        } else if (event->m_kind == INPUT_MOUSE) {
            // The handlers read the mouse where the event came (a double
            // click uses the row it landed on): the pointer may have moved
            // on later in the frame.
            const CMouseAt at(x, y);
            // A press finds the window's hover (its row, its cell, its
            // button) where it lands: the pointer may have come there in
            // this frame, and the frame's move is handed on only after the
            // events.
            if (press && input->HasMouseMoved()) {
                target->OnMouseMove(0, x, y, control);
                if (!self || !targetRef) return true;
            }
            switch (event->m_code) {
                case MOUSE_LDOWN:
                case MOUSE_RDOWN:
                    pass = target->OnMouseDown(int32_t(event->m_code - MOUSE_LDOWN), x, y, control);
                    break;
                case MOUSE_LUP:
                case MOUSE_RUP:
                    pass = target->OnMouseUp(int32_t(event->m_code - MOUSE_LUP), x, y, control);
                    break;
                case MOUSE_LCLICK:
                case MOUSE_RCLICK:
                    pass = target->OnControlEvent(int32_t(event->m_code - MOUSE_LCLICK), x, y, control);
                    break;
                case MOUSE_LDBLCLICK:
                case MOUSE_RDBLCLICK: {
                    const int32_t button = int32_t(event->m_code - MOUSE_LDBLCLICK);
                    if (m_doubleClickAsClick) {
                        // The second press of a pair, taken as a press of its
                        // own: down, up and the click that a control acting
                        // per press steps on (the up that follows it queues
                        // nothing, so no click of its own would come).
                        pass = target->OnMouseDown(button, x, y, control);
                        if (targetRef) target->OnMouseUp(button, x, y, control);
                        if (targetRef && !target->OnControlEvent(button, x, y, control)) pass = false;
                    } else {
                        pass = target->OnDoubleClick(button, x, y, control);
                    }
                    break;
                }
                case MOUSE_WHEEL:
                    pass = target->OnMouseWheel(x, y, event->m_value, control);
                    break;
                default:
                    break;
            }
        }
        // A press the window took is its own, whichever of its handlers took
        // it (a list's row, a picker's cell): the hold the cursor kept on
        // another window the pointer rested on is over.
        if (!pass && press && targetRef) target->HoldPressedWindow();
        event = pass ? input->GetNextEvent(event) : input->RemoveEvent(event);
    }

    // 5. The mouse movement of the frame, once.
    if (self && targetRef && input->HasMouseMoved()) {
        m_inputRect = false;
        target->OnMouseMove(0, WindowMouseX(), WindowMouseY(), control);
    }
    return true;
}

bool CBaseWindow::UpdateRect() {
    if (!m_pAniObject) return true;
    const AniRect r = m_pAniObject->GetBounds(true, false);
    m_rect = WindowRect{r.left, r.top, r.right, r.bottom};
    return true;
}

bool CBaseWindow::HitTest(int32_t x, int32_t y) {
    // A window being dragged (held by the cursor with a button pressed on
    // it) and its ancestors take every point. Once let go, a window the
    // cursor still points at takes only its own.
    CBaseWindow* held = GetPinnedWindow(WindowCursor());
    if (held && held->GetHeldPressButton() >= 0 && (held == this || held->IsChildOf(this))) return true;
    // A window with nothing of its own to show (the status icons' row, the
    // notices' stack) holds no point itself, not even its corner; its
    // children still hold theirs.
    const bool own = m_rect.right > m_rect.left && m_rect.bottom > m_rect.top;
    if (own && m_rect.Contains(x, y)) return true;
    if (!HasChildren()) return false;
    const auto children = ChildSnapshot();
    for (const CWeakRef& ref : *children) {
        auto* child = ref.GetAs<CBaseWindow>();
        if (!child || !child->IsDrawOn() || !child->IsUpdateOn() || !child->IsInputOn()) continue;
        child->UpdateRect();
        if (child->HitTest(x, y)) return true;
    }
    return false;
}

bool CBaseWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseDown(button, x, y, nullptr);
    // A new press of the button ends the window's earlier one, whose release
    // it did not see: that press no longer holds every point.
    if (m_pressedButton == button) m_pressedButton = -1;
    UpdateRect();
    if (HitTest(x, y) && m_acceptsMouse) {
        m_pressedButton = button;
        m_dragAnchorX = x;
        m_dragAnchorY = y;
        m_pressOffsetX = x - m_x;
        m_pressOffsetY = y - m_y;
        if (ValidButton(button)) m_pressed[button] = 1;
        SetActive(true, false);
        HoldPressedWindow();
        return false;
    }
    SetActive(false, false);
    return true;
}

bool CBaseWindow::OnMouseUp(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseUp(button, x, y, nullptr);
    m_pressedButton = -1;
    return true;
}

bool CBaseWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnControlEvent(button, x, y, nullptr);
    UpdateRect();
    if (HitTest(x, y) && IsActive()) {
        if (ValidButton(button)) m_clicked[button] = 1;
        return false;
    }
    return true;
}

bool CBaseWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseMove(button, x, y, nullptr);
    if (!IsActive() || !m_draggable) return true;
    UpdateRect();
    if (m_dragAnchorX < 0) {
        m_dragAnchorX = x;
        m_dragAnchorY = y;
    }
    if (!HitTest(m_dragAnchorX, m_dragAnchorY)) return true;
    // Without a press of its own the window holds the cursor only while the
    // pointer is over it: gone on to the field or to another window, the
    // pointer leaves it no hold that would make it the active window again
    // frame after frame, over a window opened since.
    // Nor does it while another window stands over it at the pointer (one
    // opened over the resting pointer): the window on top owns the hover.
    if (GetHeldPressButton() < 0 &&
        (!HitTest(x, y) || (g_pWindowMgr && !g_pWindowMgr->IsOnTopAt(this, x, y)))) {
        if (ICursorObject* cursor = WindowCursor()) cursor->DropIfHeld(this);
        return true;
    }
    DropOtherWindowsHold();
    ICursorObject* cursor = WindowCursor();
    CDragObject* held = cursor ? cursor->GetHeldObject() : nullptr;
    if (held && held != this) return true;
    if (cursor) cursor->SetPointedObject(this);
    if (button != 0 || GetHeldPressButton() != 0) return true;
    const int32_t dx = m_lockHorizontal ? 0 : x - m_dragAnchorX;
    const int32_t dy = m_lockVertical ? 0 : y - m_dragAnchorY;
    SetPosition(m_x + dx, m_y + dy);
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    return false;
}

int32_t CBaseWindow::GetHeldPressButton() const {
    if (m_pressedButton < 0 || !g_pInputMgr || !g_pInputMgr->IsButtonDown(m_pressedButton)) return -1;
    return m_pressedButton;
}

void CBaseWindow::HandPressToDrag(int32_t x, int32_t y) {
    OnMouseUp(0, x, y, nullptr);
    ICursorObject* cursor = WindowCursor();
    if (!cursor) return;
    // The press is this window's: whichever window the cursor holds (this
    // one, or another the pointer crossed before the press) only held it
    // while the pointer rested there. A dragged item it holds stays.
    if (CBaseWindow* pinned = GetPinnedWindow(cursor)) cursor->DropIfHeld(pinned);
}

void CBaseWindow::HoldPressedWindow() {
    // The hold of a window the pointer rested on before it came here is
    // over: a fast hand's first move while held may already leave this
    // window, across the other one, and this window's drag must still
    // follow it. A hold of this window's own family stays, unless this
    // window drags itself (a scroll bar's thumb) and the holder only has the
    // pointer resting on it: the window around the thumb would keep every
    // move of the drag from the thumb.
    ICursorObject* cursor = WindowCursor();
    if (!cursor) return;
    CBaseWindow* pinned = GetPinnedWindow(cursor);
    const bool restingOnOwner =
        pinned && IsChildOf(pinned) && m_draggable && pinned->GetHeldPressButton() < 0;
    if (pinned && pinned != this && !pinned->IsChildOf(this) && (!IsChildOf(pinned) || restingOnOwner)) {
        cursor->DropIfHeld(pinned);
        pinned = nullptr;
    }
    // A press already let go in the same frame (its release came first to
    // the manager, which let go of every hold) leaves the cursor free.
    if (!pinned && m_draggable && GetHeldPressButton() >= 0) cursor->SetPointedObject(this);
}

void CBaseWindow::DropOtherWindowsHold() {
    if (GetHeldPressButton() != 0) return;
    ICursorObject* cursor = WindowCursor();
    if (CBaseWindow* pinned = GetPinnedWindow(cursor); pinned && pinned != this) cursor->DropIfHeld(pinned);
}

bool CBaseWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnDoubleClick(button, x, y, nullptr);
    if (!IsActive()) return true;
    if (ValidButton(button)) m_doubleClicked[button] = 1;
    return false;
}

bool CBaseWindow::OnMouseWheel(int32_t x, int32_t y, int32_t delta, CBaseWindow* control) {
    if (control) return control->OnMouseWheel(x, y, delta, nullptr);
    return true;
}

bool CBaseWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control) return control->OnKeyDown(key, nullptr);
    return true;
}

bool CBaseWindow::IsChildOf(CBaseWindow* window) {
    if (!window) return false;
    for (CBaseWindow* p = m_pParent; p; p = p->m_pParent)
        if (p == window) return true;
    return false;
}

bool CBaseWindow::SetActive(bool active, bool keepOrder) {
    if (!active) {
        m_active = 0;
        if (HasChildren()) {
            const auto children = ChildSnapshot();
            for (const CWeakRef& ref : *children) {
                auto* child = ref.GetAs<CBaseWindow>();
                if (child && child->IsInputOn()) child->SetActive(false, false);
            }
        }
        m_dragAnchorX = m_dragAnchorY = -1;
        return true;
    }
    m_active = 1;
    if (keepOrder && g_pWindowMgr) {
        g_pWindowMgr->RenumberZOrder();
        m_active = 1;
    }
    CBaseWindow* outer = this;
    for (CBaseWindow* p = m_pParent; p; p = p->m_pParent) {
        p->m_active = 1;
        outer = p;
    }
    if (!keepOrder && g_pWindowMgr && g_pWindowMgr->HasWindow(outer)) g_pWindowMgr->BringToFront(outer);
    return true;
}

bool CBaseWindow::IsActive() {
    for (CBaseWindow* w = this; w; w = w->m_pParent)
        if (w->m_active) return true;
    return false;
}

int32_t CBaseWindow::GetStateValue() {
    return m_pState ? m_pState->GetValue() : -1;
}

bool CBaseWindow::SetStateValue(int32_t value) {
    if (m_pState) m_pState->SetValue(value);
    return true;
}

bool CBaseWindow::IsVisibleInTree() {
    for (CBaseWindow* w = this; w; w = w->m_pParent)
        if (!w->IsDrawOn()) return false;
    return true;
}

bool CBaseWindow::IsUpdatingInTree() {
    for (CBaseWindow* w = this; w; w = w->m_pParent)
        if (!w->IsUpdateOn()) return false;
    return true;
}

bool CBaseWindow::IsInputEnabledInTree() {
    for (CBaseWindow* w = this; w; w = w->m_pParent)
        if (!w->IsInputOn()) return false;
    return true;
}

bool CBaseWindow::SetPosition(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
    if (m_pAniObject) m_pAniObject->SetScreenPosition(x, y, 0);
    UpdateRect();
    if (!m_keepOnScreen) return true;
    const CDisplaySettings& screen = GetDisplaySettings();
    const int32_t width = m_rect.right - m_rect.left;
    const int32_t height = m_rect.bottom - m_rect.top;
    if (x < 10) x = 0;
    if (x + width > screen.screenWidth - 10) x = screen.screenWidth - width;
    if (y < 10) y = 0;
    if (y + height > screen.screenHeight - 10) y = screen.screenHeight - height;
    m_x = x;
    m_y = y;
    if (m_pAniObject) m_pAniObject->SetScreenPosition(x, y, 0);
    UpdateRect();
    return true;
}

bool CBaseWindow::SetSize(uint32_t width, uint32_t height) {
    m_width = width;
    m_height = height;
    return true;
}

bool CBaseWindow::SetToolTip(bool enabled, const char* text, uint32_t parameter) {
    if (!text) return true;
    m_toolTipOn = enabled;
    CopyDbcsPrefix(text, WINDOW_TOOLTIP_MAX, m_toolTip);
    if (enabled) m_toolTipParam = parameter;
    return true;
}

void CBaseWindow::SetOwner(CBaseWindow* owner) {
    m_owner = CWeakRef(owner);
    m_owned = owner != nullptr;
    m_ownerSeen = owner && owner->IsVisibleInTree();
}

bool CBaseWindow::IsOwnedWithin(CBaseWindow* window) const {
    if (!m_owned || !window) return false;
    auto* owner = m_owner.GetAs<CBaseWindow>();
    return owner && (owner == window || owner->IsChildOf(window));
}

// A control drawn without updates (the disabled look) still tells why
// under the pointer: its tooltip says what it would do or why it cannot.
void CBaseWindow::ShowDisabledToolTip() {
    ICursorObject* cursor = WindowCursor();
    if (!cursor || !m_toolTip[0]) return;
    UpdateRect();
    if (m_rect.Contains(WindowMouseX(), WindowMouseY())) cursor->SetText(m_toolTip, 0xFFFFFF);
}

bool CBaseWindow::UpdateToolTip() {
    ICursorObject* cursor = WindowCursor();
    if (cursor && HitTest(WindowMouseX(), WindowMouseY())) {
        cursor->SetText("", 0xFFFFFF);
        cursor->ClearToolTip();
    }
    return true;
}

bool CBaseWindow::AddChild(CBaseWindow* child) {
    // A window never holds itself or one of its ancestors (the parent chain
    // would turn into a loop).
    if (!child || child == this || IsChildOf(child) || !m_pChildren) return false;
    if (child->m_pParent) child->m_pParent->RemoveChild(child);
    m_pChildren->AddTail(child);
    child->m_pParent = this;
    return true;
}

bool CBaseWindow::RemoveChild(CBaseWindow* child) {
    if (!child || !m_pChildren) return false;
    if (!m_pChildren->RemoveValue(child)) return false;
    child->m_pParent = nullptr;
    return true;
}

bool CBaseWindow::SwapAdjacentChildren(CBaseWindow* first, CBaseWindow* second) {
    if (!m_pChildren || !first || !second) return false;
    ChildList::Node* node = m_pChildren->Find(first);
    if (!node || node->m_pNext == m_pChildren->End() || node->m_pNext->m_pData != second) return false;
    // Unlinked and linked again, so that copies of the list taken before go stale.
    m_pChildren->FreeNode(node->m_pNext);
    m_pChildren->InsertBefore(second, node);
    return true;
}

bool CBaseWindow::SaveSettings(CLayoutWriter*) {
    return true;
}

bool CBaseWindow::LoadSettings() {
    return true;
}

bool CBaseWindow::WriteLayoutString(const char* key, const char* value, CLayoutWriter* writer) {
    if (!writer || !key || !value) return false;
    return writer->WriteLine(GetName(), key, value);
}

bool CBaseWindow::WriteLayoutFloat(const char* key, float value, CLayoutWriter* writer) {
    if (!writer || !key) return false;
    return writer->WriteLine(GetName(), key, FormatLayoutFloat(value));
}

float CBaseWindow::ReadLayoutFloat(const char* key, CLayoutReader* reader, float defaultValue) {
    std::string value;
    if (!reader || !key || !reader->FindValue(GetName(), key, &value)) return defaultValue;
    return ParseLayoutFloat(value, defaultValue);
}

bool CBaseWindow::ReadLayoutString(const char* key, char* out, size_t capacity, CLayoutReader* reader) {
    if (!out || capacity == 0) return false;
    out[0] = '\0';
    std::string value;
    if (!reader || !key || !reader->FindValue(GetName(), key, &value)) return false;
    CopyDbcsPrefix(value.c_str(), capacity - 1, out, capacity);
    return true;
}

bool CBaseWindow::Open() {
    SetActive(true, false);
    if (GetStateValue() != WINDOW_STATE_FREE || !IsDrawOn()) {
        SetStateValue(WINDOW_STATE_FREE);
        Show();
    }
    return true;
}

void CBaseWindow::CloseByEscape() {
    if (auto* close = m_closeControl.GetAs<CBaseWindow>()) {
        close->UpdateRect();
        const WindowRect r = close->GetRect();
        OnControlEvent(0, (r.left + r.right) / 2, (r.top + r.bottom) / 2, close);
        return;
    }
    Hide();
}

void CBaseWindow::SetCloseControl(CBaseWindow* control) {
    m_closeControl.Assign(control);
}

int32_t CBaseWindow::ImageWidth() {
    if (m_pAniObject) return m_pAniObject->GetWidth();
    UpdateRect();
    return m_rect.right - m_rect.left;
}

int32_t CBaseWindow::ImageHeight() {
    if (m_pAniObject) return m_pAniObject->GetHeight();
    UpdateRect();
    return m_rect.bottom - m_rect.top;
}
