// CChatMacroWindow ("CChatMacroWindow", image "ChatMacroWindow"): the ten
// chat macros of the character ("%s.CMD"), edited in ten one-line boxes
// (CChatMacroEditBox, "CHATMACROEDITBOX%d") of which six show at a time.
// Alt with a digit sends a macro through the chat input, at most one a second.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/base_window.h"
#include "ui/edit_box.h"
#include "ui/game_scene_windows.h"
#include "ui/window_links.h"
#include "windows/community/chat_macro_files.h"

class CAniObject;
class CButton;
class CChatMacroEditBox;
class CScrollBar;

inline constexpr char CHAT_MACRO_WINDOW_NAME[] = "CChatMacroWindow";
inline constexpr char CHAT_MACRO_IMAGE[] = "ChatMacroWindow";
inline constexpr int32_t CHAT_MACRO_VISIBLE_ROWS = 6;
// Milliseconds, held unsigned like m_lastUse, so that a difference of two times still comes out
// right when a millisecond counter wraps past its top.
inline constexpr uint32_t CHAT_MACRO_INTERVAL_MS = 1000;

class CChatMacroWindow : public CBaseWindow, public IChatMacros, public IEventShownWindow {
public:
    CChatMacroWindow();
    ~CChatMacroWindow() override;

    bool Create() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    void Open() override;
    // Goes through the virtual Open, so an event and a direct call open the window by the same
    // path.
    void OpenForEvent() override { Open(); }
    bool CanUseMacro() override;
    const char* GetMacro(int32_t index) override;
    void LoadChatMacros() override;

    void SaveChatMacros() const;
    void SetMacro(int32_t index, const char* text);
    void SetEditBox(int32_t index, CChatMacroEditBox* box);
    CChatMacroEditBox* GetEditBox(int32_t index) const;
    int32_t ScrollPos() const;
    CScrollBar* GetScrollBar() const;

private:
    void PlaceBoxes();

    CWeakRef m_scrollBar;
    // Weak references by macro index: a slot that SetEditBox has not filled holds no box, so
    // whoever asks GetEditBox must be ready for null.
    CWeakRef m_boxes[CHAT_MACROS];
    ChatMacros m_macros;
    uint32_t m_lastUse = 0;
    bool m_loaded = false;
};

// The window knows its boxes and each box its window through weak references on both sides, so
// neither keeps the other alive, and either may go first.
class CChatMacroEditBox : public CEditBox, public IWindowLink {
public:
    explicit CChatMacroEditBox(int32_t index = 0);
    // Defined out of line: m_background is a unique_ptr to a class that is just forward-declared
    // here, and deleting it needs the complete CAniObject. An inline destructor would ask that of
    // each file that includes this header.
    ~CChatMacroEditBox() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool UpdateRect() override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetActive(bool active, bool keepOrder) override;
    bool SetPosition(int32_t x, int32_t y) override;
    // Its macro window.
    void LinkWindow(CBaseWindow* other) override;

    int32_t GetIndex() const { return m_index; }
    // Null until LinkWindow has set the owner; a box may exist before that, so test the result.
    CChatMacroWindow* GetOwner() const { return m_owner.GetAs<CChatMacroWindow>(); }

private:
    CWeakRef m_owner;
    std::unique_ptr<CAniObject> m_background;
    int32_t m_index = 0;
};
