// CWindowMgr: the one window manager. It owns every window and every control
// (its children, each with a handle), keeps the stacking order of the
// top-level windows, runs their draw, update and input phases, finds windows
// by identifier, builds controls from a type code, closes windows one frame
// later through its own port, handles the records posted to it for windows
// that may not exist yet, and writes the layout file.
//
// Window classes are made by identifier through one table: each class
// registers its constructor with RegisterWindowClass (from its layer's
// start-up, never from a static initialiser), and CreateRegisteredWindow
// makes one; an identifier without a class makes nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "anim/ani_services.h"
#include "core/linked_list.h"
#include "core/object_mgr.h"
#include "ui/window_list_copy.h"

class CBaseWindow;
class CInputMgr;
class ICursorObject;

// The focused edit box's IME composition, drawn over every window.
class IImeOverlay {
public:
    virtual ~IImeOverlay() = default;
    virtual void DrawImeOverlay() = 0;
};

// Takes an animated object dropped on it (the combo set-up window).
class IAniDropTarget {
public:
    virtual ~IAniDropTarget() = default;
    virtual void OnAniObjectDrop(CAniObject* object) = 0;
};

inline constexpr const char* MESSAGE_BOX_NAME = "MESSAGE_BOX";
inline constexpr const char* AUTOHIDE_MESSAGE_BOX_NAME = "AUTOHIDE_MESSAGE_BOX";
inline constexpr const char* AUTOHIDE_IMAGE_NAME = "Autohide_MessageBox";
inline constexpr const char* NPC_HEAL_WINDOW_NAME = "NPCHEALWIN";
inline constexpr const char* COMBO_SETUP_WINDOW_NAME = "COMBO_SETUP_WINDOW";

class CWindowMgr : public CObjectMgr, public IAniWindows {
public:
    using TopLevelList = CLinkedList<CBaseWindow, ListDeleteNone>;

    CWindowMgr();
    // Deletes every window left.
    ~CWindowMgr() override;

    // No cursor, an empty top-level list, no focused edit box, the mouse not
    // over a window. Create does the same.
    bool Init();
    bool Create() override;
    // DeleteAllChildren, then the top-level list goes.
    bool Release() override;
    // Windows (control type 0) join the top-level list, at its head resp.
    // tail (the top); then the object becomes a child with a handle. A null
    // object, or one that is a child already, is refused.
    bool AddChild(CMsgObject* object) override;
    bool AddChildBack(CMsgObject* object) override;
    // The waiting messages are handled once, the top-level list emptied, and
    // every child without a parent window deleted; children of a window stay
    // for their window's Release.
    bool DeleteAllChildren() override;

    // ---- The frame phases ----
    bool Draw();
    bool Update();
    bool ProcessInput();
    // Handles the messages queued at the start; see the .cpp for the table.
    bool ProcessMessages();

    // ---- Finding windows ----
    // The first window with the identifier (byte-exact) and kind id: from the
    // bottom of the top-level list, or over every child (controls included).
    CBaseWindow* FindWindowByName(const char* name, uint32_t kindId = 0, bool topLevelOnly = true);
    // Every child with the identifier; returns the count.
    int32_t FindAllWindowsByName(const char* name, std::vector<CBaseWindow*>* out);
    // The topmost pickable window, visible in its tree and updating, that
    // accepts the point.
    CBaseWindow* GetWindowAt(int32_t x, int32_t y);
    // The topmost window the manager draws at the point, pickable or not (a
    // question box, the bag): what covers the field there. One that takes
    // no press leaves the point to what lies below it; windows the
    // field draws in its own order (the characters' signs) are not drawn by
    // the manager and cover nothing.
    CBaseWindow* GetShownWindowAt(int32_t x, int32_t y);
    // Whether no other window stands over the window (its top-level window)
    // at the point: the window on top under the pointer owns the hover.
    bool IsOnTopAt(CBaseWindow* window, int32_t x, int32_t y);
    // Whether the pointer resting at the point would make the cursor hold
    // the window there (the window on top, active and draggable).
    bool IsHeldByRestAt(int32_t x, int32_t y);
    // The window when it is a child of the manager, else null.
    CBaseWindow* HasWindow(CBaseWindow* window);
    // The child with the handle when it is a window, else null.
    CBaseWindow* FindWindowById(uint32_t handle);

    // ---- Order and closing ----
    // Stacking numbers 0, 1, 2, ... from the bottom for every window without
    // the fixed-order flag, whose active flag is cleared (but the focused
    // edit box's: it keeps the keyboard until it is deactivated itself).
    bool RenumberZOrder();
    // Posts the event (no payload, no parameter) to every top-level window, topmost first.
    void PostToAllWindows(uint32_t eventId);
    // Hides the window and posts the close message with its handle; the
    // window goes when the message is handled. False for a window that is
    // not a child.
    bool CloseWindow(CBaseWindow* window);
    // Out of the top-level list and deleted at once; renumbers, the windows
    // that stay keeping their active flags. False when it is not a child (a
    // stale handle finds nothing).
    bool RemoveWindow(CBaseWindow* window);
    bool RemoveWindowById(uint32_t handle);
    // Moves the window to the top (its handle stays), renumbers, activates it.
    bool BringToFront(CBaseWindow* window);
    // Deletes at once every "MESSAGE_BOX" that is not kept.
    void CloseMessageBoxes();
    // Hides the window; a top-level window that had the keys (a notice over
    // a form) hands them back to the topmost window still shown.
    void HideHandingBackKeys(CBaseWindow* window);
    void HideAllWindows();
    void ClosePopupsOutside(int32_t x, int32_t y);
    void HandleMouseButtons();
    // Puts away the topmost shown window that is free (state 1) and not
    // keep-open (its CloseByEscape: a plain window hides, one the server
    // holds the player in leaves as its close button does), then activates
    // the topmost shown one. False when none qualifies. A window that an
    // Escape left standing (it asked its leave question, answered no since,
    // or waits for the server to close it) is passed by until it hides or a
    // button is pressed: the Escapes that follow reach the windows under it
    // and the system window. A running event's own window on top (its
    // talk, its question) is not put away: false.
    bool HideTopWindow();
    // The one window an Escape goes to: the window HideTopWindow would put
    // away, or the window whose edit box is being typed into when it stands
    // above that one (null when there is none). A window under another, or
    // one Escape passes by, does not see it: the Escape is left for the top
    // window or the field.
    CBaseWindow* GetEscapeWindow();
    // Whether an Escape may reach the window (the one above or one of its
    // controls); a window the manager does not hold decides for itself.
    bool TakesEscape(CBaseWindow* window);
    // A control of type 0 (plain window), 3 (edit box), 4 (label), 5
    // (button) or 6 (scroll bar) named and of the kind, at (0, 0), added at
    // the top; null for other types.
    CBaseWindow* CreateControl(const char* name, uint32_t type, uint32_t kindId);
    // Writes the layout file: the header, then the entries of every child
    // without a parent window, in child order. The old file is replaced at
    // once and kept when the write fails.
    bool SaveWindowLayout(const char* path = nullptr);

    // ---- State ----
    void SetCursorObject(ICursorObject* cursor) { m_pCursor = cursor; }
    ICursorObject* GetCursorObject() const { return m_pCursor; }
    CBaseWindow* GetFocusedEditBox() const { return m_pFocusedEditBox; }
    void SetFocusedEditBox(CBaseWindow* box) { m_pFocusedEditBox = box; }
    // Set while the mouse is over a window this frame (the field code keeps
    // clicks on windows away from the map).
    bool IsMouseOverWindow() const { return m_mouseOverWindow != 0; }
    void SetMouseOverWindow(bool over) { m_mouseOverWindow = over; }
    const TopLevelList& TopLevel() const { return *m_pTopLevel; }
    // The top-level windows from the bottom.
    std::vector<CBaseWindow*> TopLevelWindows() const;
    // Changes with each update phase (and Init); no other manager's phase
    // ever shares it. What is worked out from the windows once a frame (a
    // hover) is kept against it; a press is resolved when it comes.
    uint64_t UpdatePass() const { return m_updatePass; }
    // A window of the top-level list (one Escape may close), not a control.
    bool IsTopLevel(const CBaseWindow* window) const { return m_topLevelNodes.contains(window); }

    // A window is going away: it leaves the top-level list, the focus and
    // the children (without being deleted).
    void ForgetWindow(CBaseWindow* window);

    // IAniWindows: the window under the mouse takes a dropped animated
    // object when it is the combo set-up window and the drag carries no data.
    void DropAniObject(CAniObject* object) override;

private:
    bool AddToTopLevel(CMsgObject* object, bool atTop);
    // The top-level list and the index of its nodes change together.
    void LinkTopLevel(CBaseWindow* window, bool atTop);
    void UnlinkTopLevel(const CBaseWindow* window);
    void ClearTopLevel();
    // RemoveWindow's renumbering: shown windows keep their active marks.
    void RenumberKeepingShownActive();
    // SetActive(true, false) on the topmost window that draws and updates.
    void ActivateTopmostShown();
    // The topmost shown window that Escape may put away (see HideTopWindow),
    // or the window typed into when it stands above that one.
    CBaseWindow* TopEscapableWindow(const CBaseWindow* typedInto);
    // Weak references to the top-level windows, bottom first.
    CWindowListCopy::Copy Snapshot() const;
    // One message of the port; false when it waits for its window.
    bool HandleMessage(CMsg* msg);

    ICursorObject* m_pCursor = nullptr;
    std::unique_ptr<TopLevelList> m_pTopLevel;
    // Each top-level window's node, so that a window leaves the list at
    // once however many there are.
    std::unordered_map<const CBaseWindow*, TopLevelList::Node*> m_topLevelNodes;
    // While the queued messages are handled, the windows that their close
    // messages remove are numbered again once, after the last of them (or
    // before any other message), not once each.
    int32_t m_closingDepth = 0;
    bool m_renumberDue = false;
    // The last Snapshot: a frame's phases share it.
    mutable CWindowListCopy m_snapshot;
    CBaseWindow* m_pFocusedEditBox = nullptr;
    uint8_t m_mouseOverWindow = 0;
    // The window the last Escape left standing (HideTopWindow).
    CWeakRef m_escapeLeft;
    uint64_t m_updatePass = 0;
};

extern CWindowMgr* g_pWindowMgr;

// The mouse position windows test against (the input manager's; 0 without one).
int32_t WindowMouseX();
int32_t WindowMouseY();
// The window manager's cursor object, or null.
ICursorObject* WindowCursor();
// While it stands, the mouse the windows read (WindowMouseX/Y) stands at
// (x, y), where a press, release or click came, even when the pointer moved
// on later in the same frame; afterwards it is back where the pointer is,
// unless something placed the pointer meanwhile.
class CMouseAt {
public:
    CMouseAt(int32_t x, int32_t y);
    ~CMouseAt();
    CMouseAt(const CMouseAt&) = delete;
    CMouseAt& operator=(const CMouseAt&) = delete;

private:
    CInputMgr* m_input = nullptr;
    int32_t m_x = 0, m_y = 0, m_pointerX = 0, m_pointerY = 0;
};
// The cursor lets go of what it holds where the button came up, at (x, y)
// (see CMouseAt).
void LetGoAt(ICursorObject* cursor, int32_t x, int32_t y);

// A control of the type (see CreateControl), named and of the kind, at
// (0, 0), not added anywhere; null for other types.
CBaseWindow* NewWindowControl(const char* name, uint32_t type, uint32_t kindId);
// A control made by the window manager (added at its top), or on its own
// without one (kind 0).
CBaseWindow* MakeWindowControl(const char* name, uint32_t type);

// ---- Window classes by identifier ----

using WindowFactory = CBaseWindow* (*)();
// Registers the constructor of the window class with the identifier. The
// same factory again is accepted; a different one for a taken identifier is
// refused (false) and the first stays.
bool RegisterWindowClass(const char* identifier, WindowFactory factory);
// A new window of the class registered for the identifier (not yet added to
// the manager); null when none is registered.
CBaseWindow* CreateRegisteredWindow(const char* identifier);
bool IsWindowClassRegistered(const char* identifier);
std::vector<std::string> RegisteredWindowClasses();
// Forgets every registration (tests).
void ClearWindowClasses();
