#include "ui/window_mgr.h"

#include <atomic>
#include <cstring>
#include <map>

#include "anim/ani_object.h"
#include "core/app_state.h"
#include "core/input_mgr.h"
#include "graphics/direct3d.h"
#include "platform/url.h"
#include "ui/base_window.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/items/item_icon.h"
#include "ui/question_hold.h"
#include "ui/scroll_bar.h"
#include "ui/static_text.h"
#include "ui/ui_services.h"
#include "ui/window_layout.h"
#include "ui/window_messages.h"

CWindowMgr* g_pWindowMgr = nullptr;

int32_t WindowMouseX() {
    return g_pInputMgr ? g_pInputMgr->m_mouseX : 0;
}

int32_t WindowMouseY() {
    return g_pInputMgr ? g_pInputMgr->m_mouseY : 0;
}

ICursorObject* WindowCursor() {
    return g_pWindowMgr ? g_pWindowMgr->GetCursorObject() : nullptr;
}

CMouseAt::CMouseAt(int32_t x, int32_t y) : m_input(g_pInputMgr), m_x(x), m_y(y) {
    if (!m_input) return;
    m_pointerX = m_input->m_mouseX;
    m_pointerY = m_input->m_mouseY;
    m_input->SetMousePos(x, y);
}

CMouseAt::~CMouseAt() {
    if (m_input && g_pInputMgr == m_input && m_input->m_mouseX == m_x && m_input->m_mouseY == m_y)
        m_input->SetMousePos(m_pointerX, m_pointerY);
}

void LetGoAt(ICursorObject* cursor, int32_t x, int32_t y) {
    if (!cursor) return;
    if (!g_pInputMgr || !cursor->GetHeldObject()) return cursor->SetPointedObject(nullptr);
    const CMouseAt at(x, y);
    cursor->SetPointedObject(nullptr);
}

namespace {

bool HasName(CBaseWindow* window, const char* name) {
    if (!window || !name) return false;
    // The names of a crowd's windows differ from the ones looked for in
    // their first byte: the whole comparison only where that one matches.
    const char* own = window->GetName();
    return own[0] == name[0] && std::strcmp(own, name) == 0;
}

// The frame's walks over the top-level windows touch every window of a crowd
// (each character's sign and speech bubble), most of them only to read a
// flag that leaves them out, and each window's record and liveness are a
// cache miss of their own: the window a few places on in the walk is asked
// for ahead, so that its fetch overlaps the work on the ones before it.
constexpr size_t kFetchAhead = 4;

void FetchWindow(const std::vector<CWeakRef>& windows, size_t index) {
    if (index >= windows.size()) return;
    if (CRefTarget* window = windows[index].Get()) __builtin_prefetch(window);
}

// The window a control (or a window inside another) stands in.
CBaseWindow* Outermost(CBaseWindow* window) {
    while (window && window->GetParent()) window = window->GetParent();
    return window;
}

// The one rule of the frame's walks (drawing, updating, input, the pointer's
// window, Escape) for a visual event: a window marked to hide during events
// sits it out, unless it is also marked to stay (the event's own talk and
// choices). A window the player sees is one he can press and one Escape
// can reach; one he does not see takes nothing.
bool SitsOutEvent(const CBaseWindow* window, bool eventRunning) {
    return eventRunning && window->m_hideDuringEvents && !window->m_keepDuringEvents;
}

template <size_t N>
void Terminate(char (&text)[N]) {
    text[N - 1] = '\0';
}

uint64_t NextUpdatePass() {
    static std::atomic<uint64_t> passes{0};
    return ++passes;
}

}  // namespace

CWindowMgr::CWindowMgr() : m_pTopLevel(std::make_unique<TopLevelList>()) {
    CWindowMgr::Init();
}

CWindowMgr::~CWindowMgr() {
    CWindowMgr::Release();
    // Children of windows that are not the manager's go now, while the
    // manager can still be told of them.
    CObjectMgr::DeleteAllChildren();
}

bool CWindowMgr::Init() {
    CObjectMgr::Create();
    m_pCursor = nullptr;
    ClearTopLevel();
    m_pFocusedEditBox = nullptr;
    m_mouseOverWindow = 0;
    m_updatePass = NextUpdatePass();
    return true;
}

bool CWindowMgr::Create() {
    return Init();
}

bool CWindowMgr::Release() {
    DeleteAllChildren();
    ClearTopLevel();
    return true;
}

bool CWindowMgr::AddToTopLevel(CMsgObject* object, bool atTop) {
    if (!object || HasChild(object)) return false;
    auto* window = dynamic_cast<CBaseWindow*>(object);
    if (window && window->GetControlType() == CONTROL_WINDOW) LinkTopLevel(window, atTop);
    return true;
}

void CWindowMgr::LinkTopLevel(CBaseWindow* window, bool atTop) {
    m_topLevelNodes[window] = atTop ? m_pTopLevel->AddTail(window) : m_pTopLevel->AddHead(window);
}

void CWindowMgr::UnlinkTopLevel(const CBaseWindow* window) {
    const auto found = m_topLevelNodes.find(window);
    if (found == m_topLevelNodes.end()) return;
    m_pTopLevel->FreeNode(found->second);
    m_topLevelNodes.erase(found);
}

void CWindowMgr::ClearTopLevel() {
    m_pTopLevel->ClearList();
    m_topLevelNodes.clear();
}

bool CWindowMgr::AddChild(CMsgObject* object) {
    return AddToTopLevel(object, false) && CObjectMgr::AddChild(object);
}

bool CWindowMgr::AddChildBack(CMsgObject* object) {
    return AddToTopLevel(object, true) && CObjectMgr::AddChildBack(object);
}

bool CWindowMgr::DeleteAllChildren() {
    ProcessMessages();
    ClearTopLevel();
    std::vector<CWeakRef> children;
    for (CMsgObject* child : Children()) children.emplace_back(child);
    for (const CWeakRef& ref : children) {
        auto* child = static_cast<CMsgObject*>(ref.Get());
        if (!child) continue;  // went with its parent
        auto* window = dynamic_cast<CBaseWindow*>(child);
        if (window && window->GetParent()) continue;
        DeleteChild(child->GetId());
    }
    return true;
}

CWindowListCopy::Copy CWindowMgr::Snapshot() const {
    return m_snapshot.Of(*m_pTopLevel);
}

std::vector<CBaseWindow*> CWindowMgr::TopLevelWindows() const {
    return std::vector<CBaseWindow*>(m_pTopLevel->begin(), m_pTopLevel->end());
}

// ---- The frame phases ----

bool CWindowMgr::Draw() {
    // The windows draw much the same frame after frame: their triangles' pictures are kept.
    CPicturePhase pictures;
    const bool eventRunning = IsUiEventRunning();
    const auto windows = Snapshot();
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < windows->size(); ++i) {
            FetchWindow(*windows, i + kFetchAhead);
            auto* window = (*windows)[i].GetAs<CBaseWindow>();
            if (!window || (window->m_drawOnTop != 0) != (pass == 1)) continue;
            if (SitsOutEvent(window, eventRunning)) continue;
            if (window->IsDrawOn()) window->Draw();
        }
    }
    if (m_pFocusedEditBox && m_pFocusedEditBox->IsActiveFlag())
        if (auto* ime = dynamic_cast<IImeOverlay*>(m_pFocusedEditBox)) ime->DrawImeOverlay();
    return true;
}

bool CWindowMgr::Update() {
    m_updatePass = NextUpdatePass();
    if (m_pCursor) m_pCursor->ResetWindowState(WindowMouseX(), WindowMouseY());
    if (CBaseWindow* pinned = GetPinnedWindow(m_pCursor)) {
        // The pointer resting on a window holds it only while the window is
        // shown and no window stands over it there (one opened by a key
        // since, say): the window on top under the pointer owns the hover,
        // and a window put away under it (Escape) owns none. A drag keeps
        // its hold.
        const bool resting = pinned->GetHeldPressButton() < 0;
        if (resting && (!pinned->IsVisibleInTree() ||
                        (pinned->m_draggable && !IsOnTopAt(pinned, WindowMouseX(), WindowMouseY()))))
            m_pCursor->DropIfHeld(pinned);
        else
            pinned->SetActive(true, true);
    }
    const bool eventRunning = IsUiEventRunning();
    const auto windows = Snapshot();
    for (size_t i = 0; i < windows->size(); ++i) {
        FetchWindow(*windows, i + kFetchAhead);
        const CWeakRef& ref = (*windows)[i];
        auto* window = ref.GetAs<CBaseWindow>();
        if (!window) continue;
        // A message box that stopped updating goes (the flag is read first:
        // most of a crowd's windows are not boxes).
        if (!window->IsUpdateOn() && ((HasName(window, MESSAGE_BOX_NAME) && IsMessageBoxAutoClose(window)) ||
                                      HasName(window, AUTOHIDE_MESSAGE_BOX_NAME))) {
            CloseWindow(window);
            continue;
        }
        if (SitsOutEvent(window, eventRunning)) continue;
        window->ProcessMessages();
        if (ref && window->IsUpdateOn()) window->Update();
    }
    ResolveItemQuestions();
    ProcessMessages();
    return true;
}

bool CWindowMgr::ProcessInput() {
    HandleMouseButtons();
    CloseOrphanedQuestions();
    const bool eventRunning = IsUiEventRunning();
    const auto windows = Snapshot();
    for (size_t i = windows->size(); i-- > 0;) {
        if (i >= kFetchAhead) FetchWindow(*windows, i - kFetchAhead);
        auto* window = (*windows)[i].GetAs<CBaseWindow>();
        if (!window || SitsOutEvent(window, eventRunning)) continue;
        // A window held by its open question takes no input but the answer.
        if (window->IsInputOn() && !ProcessHeldInput(window)) window->ProcessInput();
    }
    return true;
}

// Messages of the port:
// | 9   | -                     | sender 24 and a non-zero extra word: the address (parameter)
// |     |                       | goes to the browser when it is http(s) without control
// |     |                       | characters; the program is asked to quit either way |
// | 12  | -                     | the window with the payload's handle is removed |
// | 117 | "TimerWindow"         | action 0 starts the timer, k + 1 ends it with kind k |
// | 118 | "Club_BaseWindow"     | SetClubInfo |
// | 119 | "Club_BaseWindow"     | SetMemberList (at most 100 records) |
// | 121 | "Club_BaseWindow"     | UpdateMember |
// | 122 | "Z5MAINWIN"           | StartBlink when the flag is not 0 |
// | 124 | "EventLogWindow"      | AddLine (at most 100 lines) |
// | 125 | "EventLogWindow"      | SetKeyValueTable |
// | 126 | "EventLogWindow"      | SetKeyValue |
// | 127 | "World_Map_Interface" | SetCurrentLocation |
// | 128 | "MINI_TEAM_WINDOW"    | AddAllMembers |
// A message whose window does not exist waits for the next frame; every other
// one is deleted once handled (or when nobody handles its id).
bool CWindowMgr::ProcessMessages() {
    CNodeList& queue = GetPort()->Messages();
    int32_t count = queue.Count();
    CListNode* node = queue.First();
    ++m_closingDepth;
    while (count-- > 0 && node && node != queue.End()) {
        auto* msg = static_cast<CMsg*>(node);
        // Any other message sees the windows numbered.
        if (m_renumberDue && msg->m_eventId != WM_MSG_CLOSE_WINDOW) RenumberKeepingShownActive();
        node = HandleMessage(msg) ? queue.Erase(msg) : node->Next();
    }
    if (--m_closingDepth == 0 && m_renumberDue) RenumberKeepingShownActive();
    while (queue.Count() > MAX_WAITING_WINDOW_MESSAGES) {
        DropRecord(static_cast<CMsg*>(queue.First())->m_pPayload.get());
        queue.Erase(queue.First());
    }
    return true;
}

namespace {

// The payload as the record of the message's id, marked read; null for
// anything else.
template <class R>
R* Record(CMsg* msg) {
    return ReadRecord<R>(msg->m_pPayload.get());
}

// Hands a message's record to the top-level window of that name when the
// window is of kind W and the record of type R; false (the message waits)
// while there is no such window. A record left unread (its type not the one
// of its id, or the window not of the kind that takes it) is reported.
template <class W, class R, class Action>
bool Deliver(CWindowMgr& windows, CMsg* msg, const char* name, Action&& action) {
    CBaseWindow* window = windows.FindWindowByName(name, 0, true);
    if (!window) return false;
    if (auto* receiver = dynamic_cast<W*>(window))
        if (R* record = Record<R>(msg)) action(*receiver, *record);
    ReportIfUnread(msg->m_pPayload.get(), "window manager");
    return true;
}

}  // namespace

bool CWindowMgr::HandleMessage(CMsg* msg) {
    switch (msg->m_eventId) {
        case WM_MSG_OPEN_URL:
            if (msg->m_senderId == OPEN_URL_SENDER && msg->m_extra != 0) {
                auto* text = dynamic_cast<CMsgText*>(msg->m_pParameter.get());
                if (text && IsOpenableUrl(text->m_text.c_str())) plat::OpenUrl(text->m_text);
                g_quit = true;
            }
            return true;
        case WM_MSG_CLOSE_WINDOW:
            if (auto* close = Record<CCloseWindowMsg>(msg)) RemoveWindowById(close->m_handle);
            return true;
        case WM_MSG_TIMER:
            return Deliver<ITimerWindow, CTimerMsg>(*this, msg, "TimerWindow", [](auto& timer, auto& record) {
                Terminate(record.m_name);
                if (record.m_action == 0)
                    timer.StartTimer(record.m_name, record.m_value);
                else
                    timer.EndTimer(record.m_name, uint32_t(record.m_action) - 1);
            });
        case WM_MSG_CLUB_INFO:
            return Deliver<IClubBaseWindow, CClubInfoMsg>(
                *this, msg, "Club_BaseWindow", [](auto& club, auto& record) {
                    for (auto* text : {&record.m_text1, &record.m_text2, &record.m_text3, &record.m_text4,
                                       &record.m_text5})
                        Terminate(*text);
                    club.SetClubInfo(record);
                });
        case WM_MSG_CLUB_MEMBER_LIST:
            return Deliver<IClubBaseWindow, CClubMemberListMsg>(
                *this, msg, "Club_BaseWindow", [](auto& club, auto& record) {
                    const uint16_t count = std::min(record.m_count, CClubMemberListMsg::MAX_RECORDS);
                    // The window gets its own copy of the records.
                    std::vector<CClubMemberRecord> records(record.m_records, record.m_records + count);
                    for (CClubMemberRecord& r : records) {
                        Terminate(r.m_firstName);
                        Terminate(r.m_secondName);
                    }
                    club.SetMemberList(count, record.m_clubValue, records.data());
                });
        case WM_MSG_CLUB_MEMBER:
            return Deliver<IClubBaseWindow, CClubMemberMsg>(*this, msg, "Club_BaseWindow",
                                                            [](auto& club, auto& record) {
                                                                Terminate(record.m_name);
                                                                Terminate(record.m_secondName);
                                                                club.UpdateMember(record);
                                                            });
        case WM_MSG_NOTICE_BLINK:
            return Deliver<IMainInterfaceWindow, CNoticeBlinkMsg>(*this, msg, "Z5MAINWIN",
                                                                  [](auto& main, auto& record) {
                                                                      if (record.m_flag != 0)
                                                                          main.StartBlink();
                                                                  });
        case WM_MSG_EVENT_LOG_LINES:
            return Deliver<IEventLogWindow, CEventLogLinesMsg>(
                *this, msg, "EventLogWindow", [](auto& log, auto& record) {
                    const uint8_t count = std::min(record.m_count, CEventLogLinesMsg::MAX_LINES);
                    for (uint8_t i = 0; i < count; ++i) Terminate(record.m_texts[i]);
                    log.AddLine(record.m_a, count, record.m_texts, record.m_values);
                });
        case WM_MSG_EVENT_LOG_TABLE:
            return Deliver<IEventLogWindow, CEventLogTableMsg>(
                *this, msg, "EventLogWindow", [](auto& log, auto& record) {
                    log.SetKeyValueTable(record.m_group, record.m_count, record.m_keys, record.m_values);
                });
        case WM_MSG_EVENT_LOG_VALUE:
            return Deliver<IEventLogWindow, CEventLogValueMsg>(
                *this, msg, "EventLogWindow", [](auto& log, auto& record) {
                    log.SetKeyValue(record.m_group, record.m_key, record.m_value);
                });
        case WM_MSG_WORLD_LOCATION:
            return Deliver<IWorldMapWindow, CWorldLocationMsg>(
                *this, msg, "World_Map_Interface",
                [](auto& map, auto& record) { map.SetCurrentLocation(record.m_stage); });
        case WM_MSG_MINI_TEAM_REFILL:
            // No record: the message alone asks for the refill.
            if (CBaseWindow* window = FindWindowByName("MINI_TEAM_WINDOW", 0, true)) {
                if (auto* team = dynamic_cast<IMiniTeamWindow*>(window)) team->AddAllMembers();
                ReportIfUnread(msg->m_pPayload.get(), "window manager");
                return true;
            }
            return false;
        default:
            return true;
    }
}

// ---- Finding windows ----

CBaseWindow* CWindowMgr::FindWindowByName(const char* name, uint32_t kindId, bool topLevelOnly) {
    if (!name) return nullptr;
    if (topLevelOnly) {
        for (CBaseWindow* window : *m_pTopLevel)
            if (window->GetKindId() == kindId && HasName(window, name)) return window;
        return nullptr;
    }
    for (CMsgObject* child : Children()) {
        auto* window = dynamic_cast<CBaseWindow*>(child);
        if (window && window->GetKindId() == kindId && HasName(window, name)) return window;
    }
    return nullptr;
}

int32_t CWindowMgr::FindAllWindowsByName(const char* name, std::vector<CBaseWindow*>* out) {
    if (!out) return 0;
    out->clear();
    for (CMsgObject* child : Children()) {
        auto* window = dynamic_cast<CBaseWindow*>(child);
        if (HasName(window, name)) out->push_back(window);
    }
    return int32_t(out->size());
}

CBaseWindow* CWindowMgr::GetWindowAt(int32_t x, int32_t y) {
    for (auto* node = m_pTopLevel->Last(); node != m_pTopLevel->HeadSentinel(); node = node->m_pPrev) {
        CBaseWindow* window = node->m_pData;
        if (window->m_pickable && window->IsVisibleInTree() && window->IsUpdateOn() && window->HitTest(x, y))
            return window;
    }
    return nullptr;
}

CBaseWindow* CWindowMgr::GetShownWindowAt(int32_t x, int32_t y) {
    const bool eventRunning = IsUiEventRunning();
    for (auto* node = m_pTopLevel->Last(); node != m_pTopLevel->HeadSentinel(); node = node->m_pPrev) {
        CBaseWindow* window = node->m_pData;
        if (!window->IsDrawOn() || !window->IsUpdateOn() || !window->AcceptsMouse()) continue;
        if (SitsOutEvent(window, eventRunning)) continue;
        window->UpdateRect();
        if (window->HitTest(x, y)) return window;
    }
    return nullptr;
}

bool CWindowMgr::IsOnTopAt(CBaseWindow* window, int32_t x, int32_t y) {
    if (!window) return false;
    CBaseWindow* outer = Outermost(window);
    CBaseWindow* top = GetShownWindowAt(x, y);
    return !top || top == outer;
}

bool CWindowMgr::IsHeldByRestAt(int32_t x, int32_t y) {
    // As CBaseWindow::OnMouseMove takes the hold: the window on top at the
    // point, when it is active and draggable.
    CBaseWindow* top = GetShownWindowAt(x, y);
    return top && top->m_draggable && top->IsActive();
}

CBaseWindow* CWindowMgr::HasWindow(CBaseWindow* window) {
    return HasChild(window) ? window : nullptr;
}

CBaseWindow* CWindowMgr::FindWindowById(uint32_t handle) {
    return dynamic_cast<CBaseWindow*>(FindChild(handle));
}

// ---- Order and closing ----

bool CWindowMgr::RenumberZOrder() {
    int32_t number = 0;
    for (CBaseWindow* window : *m_pTopLevel) {
        if (window->m_fixedOrder) continue;
        window->SetStackNumber(number++);
        // The edit box typed into keeps the keyboard: only its own
        // deactivation hands the keys back to the game.
        if (window != m_pFocusedEditBox) window->m_active = 0;
    }
    return true;
}

void CWindowMgr::PostToAllWindows(uint32_t eventId) {
    for (auto* node = m_pTopLevel->Last(); node != m_pTopLevel->HeadSentinel(); node = node->m_pPrev)
        PostMessageTo(GetId(), node->m_pData, 0, eventId, nullptr, nullptr);
}

bool CWindowMgr::CloseWindow(CBaseWindow* window) {
    if (!HasWindow(window)) return false;
    window->Hide();
    auto close = std::make_unique<CCloseWindowMsg>();
    close->m_typeCode = window->GetTypeCode();
    close->m_handle = window->GetId();
    PostMessageToPort(GetId(), GetPort(), 0, WM_MSG_CLOSE_WINDOW, std::move(close), nullptr);
    return true;
}

bool CWindowMgr::RemoveWindow(CBaseWindow* window) {
    if (!HasWindow(window)) return false;
    UnlinkTopLevel(window);
    DeleteChild(window->GetId());
    if (m_closingDepth > 0)
        m_renumberDue = true;
    else
        RenumberKeepingShownActive();
    return true;
}

void CWindowMgr::RenumberKeepingShownActive() {
    m_renumberDue = false;
    // The windows that stay are numbered again; a shown one keeps its active
    // mark: a window going away elsewhere (a notice whose time is up, closed
    // a frame after it asked) does not take the keyboard from the one the
    // player is using. Done again at once, it changes nothing more.
    std::vector<CBaseWindow*> active;
    for (CBaseWindow* w : *m_pTopLevel)
        if (w->m_active && w->IsVisibleInTree()) active.push_back(w);
    RenumberZOrder();
    for (CBaseWindow* w : active) w->m_active = 1;
}

bool CWindowMgr::RemoveWindowById(uint32_t handle) {
    return RemoveWindow(FindWindowById(handle));
}

bool CWindowMgr::BringToFront(CBaseWindow* window) {
    if (!HasWindow(window)) return false;
    // The child moves to the end of the list and keeps its handle.
    MoveChildToBack(window);
    UnlinkTopLevel(window);
    if (window->GetControlType() == CONTROL_WINDOW) LinkTopLevel(window, true);
    // The boxes it raised come along, over it, in their order.
    std::vector<CBaseWindow*> owned;
    for (CMsgObject* child : Children())
        if (auto* w = dynamic_cast<CBaseWindow*>(child); w && w != window && w->IsOwnedWithin(window))
            owned.push_back(w);
    for (CBaseWindow* w : owned) {
        MoveChildToBack(w);
        UnlinkTopLevel(w);
        if (w->GetControlType() == CONTROL_WINDOW) LinkTopLevel(w, true);
    }
    RenumberZOrder();
    window->m_active = 1;
    return true;
}

void CWindowMgr::CloseMessageBoxes() {
    std::vector<CWeakRef> children;
    for (CMsgObject* child : Children()) children.emplace_back(child);
    for (const CWeakRef& ref : children) {
        auto* window = dynamic_cast<CBaseWindow*>(static_cast<CMsgObject*>(ref.Get()));
        if (!HasName(window, MESSAGE_BOX_NAME) || IsMessageBoxKept(window)) continue;
        UnlinkTopLevel(window);
        DeleteChild(window->GetId());
    }
}

void CWindowMgr::ActivateTopmostShown() {
    for (auto* node = m_pTopLevel->Last(); node != m_pTopLevel->HeadSentinel(); node = node->m_pPrev) {
        CBaseWindow* window = node->m_pData;
        if (window->IsDrawOn() && window->IsUpdateOn()) {
            window->SetActive(true, false);
            return;
        }
    }
}

void CWindowMgr::HideHandingBackKeys(CBaseWindow* window) {
    if (!window) return;
    // A window inside another leaves the keys with its own window.
    const bool hadKeys = window->IsActiveFlag() && !window->GetParent() && HasWindow(window);
    window->Hide();
    if (hadKeys) ActivateTopmostShown();
}

void CWindowMgr::HideAllWindows() {
    bool closedActive = false;
    const auto windows = Snapshot();
    for (auto it = windows->rbegin(); it != windows->rend(); ++it) {
        auto* window = it->GetAs<CBaseWindow>();
        if (!window || !window->m_hideOnClick || !window->IsDrawOn()) continue;
        if (HasName(window, NPC_HEAL_WINDOW_NAME)) {
            CloseWindow(window);
            continue;
        }
        closedActive |= window->IsActiveFlag();
        window->Hide();
        window->SetActive(false, false);
    }
    if (closedActive) ActivateTopmostShown();
}

void CWindowMgr::ClosePopupsOutside(int32_t x, int32_t y) {
    bool closedActive = false;
    const auto windows = Snapshot();
    for (auto it = windows->rbegin(); it != windows->rend(); ++it) {
        auto* window = it->GetAs<CBaseWindow>();
        if (!window || !window->m_closeOnOutsideClick || !window->IsDrawOn()) continue;
        window->UpdateRect();
        if (window->HitTest(x, y)) continue;
        closedActive |= window->IsActiveFlag();
        window->Hide();
        window->SetActive(false, false);
        CloseWindow(window);
    }
    if (closedActive) ActivateTopmostShown();
}

void CWindowMgr::HandleMouseButtons() {
    m_mouseOverWindow = 0;
    CInputMgr* input = g_pInputMgr;
    if (!input) return;
    int32_t remaining = input->GetEventCount();
    for (CInputEvent* event = input->GetFirstEvent(); event && remaining-- > 0;
         event = input->GetNextEvent(event)) {
        if (event->m_kind != INPUT_MOUSE) continue;
        if (event->m_code == MOUSE_LUP || event->m_code == MOUSE_RUP) {
            LetGoAt(m_pCursor, event->m_x, event->m_y);
        } else if (event->m_code == MOUSE_LDOWN || event->m_code == MOUSE_RDOWN) {
            // The player turned to something else: Escape may ask again.
            m_escapeLeft.Assign(nullptr);
            // A press acts on the window under it whether or not the pointer
            // moved there first: a press in place after a click (whose
            // release let go of every hold) finds the window the pointer's
            // rest would hold.
            if (!GetPinnedWindow(m_pCursor) && !IsHeldByRestAt(event->m_x, event->m_y)) {
                HideAllWindows();
                return;
            }
            // Where the press lands: the pointer may have gone on since.
            ClosePopupsOutside(event->m_x, event->m_y);
        }
    }
}

CBaseWindow* CWindowMgr::TopEscapableWindow(const CBaseWindow* typedInto) {
    // Asked again, a window whose leave question the last Escapes asked and
    // declined would ask on every other Escape, and Escape would never get
    // beyond it.
    const auto* left = m_escapeLeft.GetAs<CBaseWindow>();
    if (left && !left->IsDrawOn()) {
        m_escapeLeft.Assign(nullptr);  // hidden since: shown anew, it asks again
        left = nullptr;
    }
    const bool eventRunning = IsUiEventRunning();
    for (auto* node = m_pTopLevel->Last(); node != m_pTopLevel->HeadSentinel(); node = node->m_pPrev) {
        CBaseWindow* window = node->m_pData;
        if (typedInto && Outermost(window) == typedInto) return window;
        if (SitsOutEvent(window, eventRunning)) continue;
        // A box standing on its own that is not typed into is a part of a
        // window (the one-to-one chat's name line): Escape is its window's.
        if (!window->IsActiveFlag() && dynamic_cast<CEditBox*>(window)) continue;
        if (window != left && window->IsDrawOn() && window->IsUpdateOn() && !window->m_keepOpen &&
            window->GetStateValue() == WINDOW_STATE_FREE)
            return window;
    }
    return nullptr;
}

CBaseWindow* CWindowMgr::GetEscapeWindow() {
    // The window whose box is typed into takes it where it stands above the
    // top window Escape may put away (a kept chat line over the bag); under
    // it, the top window does (a question over a form).
    // A part of a window that stands in the top-level list itself (a box
    // inside a chat window) stands for its window.
    CBaseWindow* typedInto =
        Outermost(m_pFocusedEditBox && m_pFocusedEditBox->IsActiveFlag() ? m_pFocusedEditBox : nullptr);
    if (typedInto && !IsTopLevel(typedInto)) return typedInto;  // a box of its own: the keyboard's
    return Outermost(TopEscapableWindow(typedInto));
}

bool CWindowMgr::TakesEscape(CBaseWindow* window) {
    window = Outermost(window);
    return window && (!HasWindow(window) || window == GetEscapeWindow());
}

bool CWindowMgr::HideTopWindow() {
    CBaseWindow* window = TopEscapableWindow(nullptr);
    if (!window) return false;
    // The running event's own windows (its talk, its question) go with the
    // event: its question answers Escape itself, its talk waits for it.
    if (window->m_keepDuringEvents) return false;
    // A question put away this way is answered no: hidden without an
    // answer, it would leave its window waiting for one.
    if (!RefuseIfAsking(window)) {
        CWeakRef closing(window);
        window->CloseByEscape();
        if (auto* standing = closing.GetAs<CBaseWindow>(); standing && standing->IsDrawOn())
            m_escapeLeft = closing;
    }
    ActivateTopmostShown();
    return true;
}

CBaseWindow* NewWindowControl(const char* name, uint32_t type, uint32_t kindId) {
    CBaseWindow* window = nullptr;
    switch (type) {
        case CONTROL_WINDOW:
            window = new CBaseWindow;
            break;
        case CONTROL_STATIC_TEXT:
            window = new CStaticText;
            break;
        case CONTROL_BUTTON:
            window = new CButton;
            break;
        case CONTROL_EDIT_BOX:
            window = new CEditBox;
            break;
        case CONTROL_SCROLL_BAR:
            window = new CScrollBar;
            break;
        default:
            return nullptr;
    }
    window->CreateNamed(WINDOW_DRAG_TYPE, name);
    window->SetKindId(kindId);
    window->SetPosition(0, 0);
    window->SetControlType(type);
    return window;
}

CBaseWindow* MakeWindowControl(const char* name, uint32_t type) {
    return g_pWindowMgr ? g_pWindowMgr->CreateControl(name, type, 0) : NewWindowControl(name, type, 0);
}

CBaseWindow* CWindowMgr::CreateControl(const char* name, uint32_t type, uint32_t kindId) {
    CBaseWindow* window = NewWindowControl(name, type, kindId);
    if (!window) return nullptr;
    AddChildBack(window);
    RenumberZOrder();
    return window;
}

bool CWindowMgr::SaveWindowLayout(const char* path) {
    CLayoutWriter writer;
    std::vector<CWeakRef> children;
    for (CMsgObject* child : Children()) children.emplace_back(child);
    for (const CWeakRef& ref : children) {
        auto* window = dynamic_cast<CBaseWindow*>(static_cast<CMsgObject*>(ref.Get()));
        if (window && !window->GetParent()) window->SaveSettings(&writer);
    }
    return writer.Commit(path ? path : LAYOUT_FILE_NAME);
}

void CWindowMgr::ForgetWindow(CBaseWindow* window) {
    if (!window) return;
    UnlinkTopLevel(window);
    if (m_pFocusedEditBox == window) m_pFocusedEditBox = nullptr;
    DetachChild(window);
}

void CWindowMgr::DropAniObject(CAniObject* object) {
    if (!object || object->GetDragMode() != 0) return;
    for (auto* node = m_pTopLevel->Last(); node != m_pTopLevel->HeadSentinel(); node = node->m_pPrev) {
        CBaseWindow* window = node->m_pData;
        if (!window->IsVisibleInTree() || !window->IsUpdateOn() ||
            !window->HitTest(WindowMouseX(), WindowMouseY()))
            continue;
        if (HasName(window, COMBO_SETUP_WINDOW_NAME))
            if (auto* target = dynamic_cast<IAniDropTarget*>(window)) target->OnAniObjectDrop(object);
        return;
    }
}

// ---- Window classes by identifier ----

namespace {

std::map<std::string, WindowFactory>& WindowClasses() {
    static std::map<std::string, WindowFactory> classes;
    return classes;
}

}  // namespace

bool RegisterWindowClass(const char* identifier, WindowFactory factory) {
    if (!identifier || !*identifier || !factory) return false;
    auto [it, added] = WindowClasses().emplace(identifier, factory);
    return added || it->second == factory;
}

CBaseWindow* CreateRegisteredWindow(const char* identifier) {
    if (!identifier) return nullptr;
    auto it = WindowClasses().find(identifier);
    return it == WindowClasses().end() ? nullptr : it->second();
}

bool IsWindowClassRegistered(const char* identifier) {
    return identifier && WindowClasses().count(identifier) != 0;
}

std::vector<std::string> RegisteredWindowClasses() {
    std::vector<std::string> out;
    for (const auto& [name, factory] : WindowClasses()) out.push_back(name);
    return out;
}

void ClearWindowClasses() {
    WindowClasses().clear();
}
