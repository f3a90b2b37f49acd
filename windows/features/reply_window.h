// CReplyWindow ("ReplyWindow"): the server asks the player for one line of
// text. The caption shows in a dark box above the window; Enter or OK sends
// the typed line with the request's id and echo text, Escape sends an empty
// answer. Pictures of the animation "ReplyWindow".
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/base_window.h"
#include "ui/edit_box.h"

class CAniObject;
class CButton;

inline constexpr char REPLY_WINDOW_NAME[] = "ReplyWindow";
inline constexpr char REPLY_OK_BUTTON[] = "REPLYWIN_OKBTN";
inline constexpr char REPLY_EDIT_BOX[] = "REPLYWIN_EDITBOX";
inline constexpr uint32_t REPLY_MAX_LENGTH = 52;
// The request's bytes: 8 + the echo's + the answer's, at most this many.
inline constexpr size_t REPLY_REQUEST_LIMIT = 255;
// Our notice (text table 14) when an answer cannot go with its echo.
inline constexpr int REPLY_TOO_LONG_ROW = 5751;

class CReplyWindow;

// The answer's edit box: Enter sends through its owner, Escape leaves it.
class CReplyEditBox : public CEditBox {
public:
    explicit CReplyEditBox(CReplyWindow* owner);
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;

private:
    CReplyWindow* m_owner;
};

class CReplyWindow : public CBaseWindow {
public:
    CReplyWindow();
    ~CReplyWindow() override;

    bool Create() override;
    bool Release() override;
    bool Show() override;
    bool Hide() override;
    bool Draw() override;
    bool Update() override;
    bool ProcessMessages() override;
    bool OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) override;
    bool OnKeyDown(uint32_t key, CBaseWindow* control) override;
    bool SetPosition(int32_t x, int32_t y) override;

    // Shows the window for the request (false, nothing changed, when a text is null).
    bool Open(uint32_t replyId, const char* echo, const char* caption);
    // Sends the edit box's text as the answer.
    // False when the request cannot go (longer than a request carries).
    bool SendReply();
    // Sends, hides and empties the box (OK and Enter). A request that cannot
    // go leaves the window open with the answer and shows the notice.
    void SendAndClose();
    // Escape (its own, and the game's that puts it away as the top window):
    // the empty answer tells the server the player declined, and it hides.
    void Decline();
    void CloseByEscape() override { Decline(); }

    uint32_t GetReplyId() const { return m_replyId; }
    const char* GetCaption() const { return m_caption ? m_caption->c_str() : nullptr; }
    CReplyEditBox* GetEditBox() const { return m_edit; }
    CButton* GetOkButton() const { return m_ok; }
    // The caption's box for a caption of n bytes, relative to the window.
    static WindowRect CaptionBox(int32_t windowX, int32_t windowY, int32_t width, int32_t height, size_t n);

private:
    void EmptyText();
    void PlaceControls();

    CButton* m_ok = nullptr;
    CReplyEditBox* m_edit = nullptr;
    std::unique_ptr<CAniObject> m_frame;
    std::unique_ptr<CAniObject> m_second;
    uint32_t m_replyId = 0;
    std::optional<std::string> m_echo;
    std::optional<std::string> m_caption;
};
