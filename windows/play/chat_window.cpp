/*
 * Shows the chat log with its input bar, buttons and resize handle. Messages come in through
 * CChatWindowSink::Deliver, which posts them to the window; ProcessMessages hands them to
 * AddMessage, which picks colour and speaker and splits the text, and AddLine stores the pieces in
 * a ring that DrawLines reads. Update turns the scroll position into the first line shown and
 * submits queued lines one by one. SetPosition lays out the parts from the corner and
 * m_visibleLines, so changes of mode or line count end in it. The headword and input windows
 * arrive later through LinkWindow and may be null.
 */
#include "windows/play/chat_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/config.h"
#include "core/util.h"
#include "data/text_tables.h"
#include "graphics/direct3d.h"
#include "graphics/direct_draw.h"
#include "graphics/display_settings.h"
#include "graphics/text_renderer.h"
#include "net/handlers/window_records.h"
#include "platform/clock.h"
#include "ui/button.h"
#include "ui/edit_mgr.h"
#include "ui/scroll_bar.h"
#include "ui/ui_services.h"
#include "ui/window_layout.h"
#include "ui/window_messages.h"
#include "ui/window_mgr.h"
#include "windows/play/chat_input_window.h"
#include "windows/play/chat_text.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

// Image motions of "Chat_Window".
constexpr uint8_t kTypeIconMotion = 6;  // 6-9, one per chat mode
constexpr uint8_t kUpperMotion = 3, kEmoticonMotion = 5, kOneToOneMotion = 4, kMessengerMotion = 10,
                  kMacroMotion = 11, kMemoMotion = 12;
// Text table 14's tooltip rows.
constexpr int kTypeIconTips[CHAT_MODE_COUNT] = {14, 15, 16, 427};
constexpr int kEmoticonTip = 17, kOneToOneTip = 18, kMessengerTip = 566, kMacroTip = 567, kMemoTip = 635;
// The window's own tooltip: the hint its resize handle shows.
constexpr int kHandleTip = 19;
// Places relative to the window's corner.
constexpr int32_t kChatIconX = 4, kIconY = 6;
constexpr int32_t kMemoX = 420, kMessengerX = 442, kOneToOneX = 463, kMacroX = 484, kEmoticonX = 505,
                  kChatButtonY = 5;
constexpr int32_t kScrollLeft = 510, kScrollRight = 528;
constexpr int32_t kTickerAbove = 32;
constexpr int32_t kLineX = 10;
constexpr int32_t kShadeColumn = 501;
constexpr uint32_t kChatShade = 0x80000000;
constexpr uint32_t kChatToolTipDelay = 1000;
constexpr uint8_t kTextStyleShadow = 2;

constexpr uint32_t kKindColours[CHAT_KIND_COLOURS] = {
    ChatRgb(100, 255, 100), ChatRgb(255, 255, 100), ChatRgb(100, 255, 255), ChatRgb(255, 100, 255),
    ChatRgb(100, 255, 128), ChatRgb(255, 100, 100), ChatRgb(100, 100, 255), ChatRgb(100, 128, 100),
    ChatRgb(128, 128, 100), ChatRgb(100, 128, 128), ChatRgb(128, 100, 128), ChatRgb(247, 183, 60),
    ChatRgb(128, 100, 100), ChatRgb(100, 100, 128), ChatRgb(255, 128, 100), ChatRgb(128, 255, 100),
    ChatRgb(100, 255, 128),
};
// Kind 3's colour indexes 1-14.
constexpr uint32_t kIndexColours[15] = {
    0,
    ChatRgb(255, 0, 0),
    ChatRgb(0, 255, 0),
    ChatRgb(0, 0, 255),
    ChatRgb(255, 255, 0),
    ChatRgb(0, 255, 255),
    ChatRgb(255, 0, 255),
    ChatRgb(255, 128, 128),
    ChatRgb(128, 255, 128),
    ChatRgb(128, 128, 255),
    ChatRgb(255, 255, 128),
    ChatRgb(128, 255, 255),
    ChatRgb(255, 128, 255),
    ChatRgb(255, 255, 255),
    ChatRgb(0, 0, 0),
};
constexpr uint32_t kKind23Colour = ChatRgb(148, 221, 250), kKind24Colour = ChatRgb(200, 150, 200);
constexpr uint32_t kMarkedSpeaker = ChatRgb(200, 255, 255), kOwnSpeaker = ChatRgb(200, 255, 200),
                   kOtherSpeaker = ChatRgb(255, 255, 255);

constexpr const char* kObjectNames[4] = {"Emoticon", "Message", "WORD01", "ScreenLight_"};

CBaseWindow* ChatFindTopWindow(const char* name) {
    return g_pWindowMgr ? g_pWindowMgr->FindWindowByName(name, 0, true) : nullptr;
}

// A hidden button shown again in its draw flag: drawn, no input.
void Disable(CBaseWindow* control) {
    control->Hide();
    control->SetDrawOn(true);
}

}  // namespace

bool IsCharMarked(const CChar* character) {
    const CCharData* data = character ? character->GetData() : nullptr;
    return data && data->m_flags[1] != 0;
}

// ---- CChatWindow ----

CChatWindow::CChatWindow() {
    CChatWindow::Create();
}

CChatWindow::~CChatWindow() {
    CChatWindow::Release();
}

// Builds the controls first and restores the settings afterwards. When the base window cannot be
// created it returns false at once, before any control exists.
bool CChatWindow::Create() {
    CBaseWindow::Create();
    // Always on screen: Escape passes over it to the system window.
    m_keepOpen = 1;
    m_noImageDraw = 0;
    m_draggable = 1;
    m_visibleLines = CHAT_MIN_LINES;
    const uint32_t image = FindAniByName(CHAT_WINDOW_IMAGE);
    if (!CreateNamedWithAni(WINDOW_DRAG_TYPE, CHAT_WINDOW_NAME, image, image == 0)) return false;
    if (CAniObject* picture = GetAniObject()) {
        picture->SetMotion(0);
        picture->SetDirection(2);
    }
    m_scrollBar.Assign(MakeChildScrollBar(
        this, "CHAT_WIN_SCROLLBAR",
        {"CHAT_WIN_SCROLL_BUTTON_UP", "CHAT_WIN_SCROLL_BUTTON_DN", "CHAT_WIN_SCROLL_BUTTON_DRAG"}));
    SetName(CHAT_WINDOW_NAME);
    SetKindId(0);
    m_input.Assign(nullptr);
    m_headword.Assign(nullptr);
    m_iconsExpanded = 0;
    m_chatMode = CHAT_MODE_NORMAL;
    for (int i = 0; i < 4; ++i) m_objects[i] = MakeWindowObject(kObjectNames[i]);
    CreateButtons(image);
    if (CBaseWindow* ticker = CreateRegisteredWindow("CTickerWin")) {
        AddChild(ticker);
        m_ticker.Assign(ticker);
    }
    const CDisplaySettings& screen = GetDisplaySettings();
    SetPosition(screen.screenWidth / 2 - BarWidth() / 2 + 3, screen.screenHeight - BarHeight());
    std::memset(m_headwords, 0, sizeof m_headwords);
    std::memset(m_lastHeadword, 0, sizeof m_lastHeadword);
    // This has to follow the creation of the handle, buttons, scroll bar and ticker: it ends in
    // SetPosition, which places only those that exist.
    LoadSettings();
    // CreateButtons left the mode icons hidden; this shows the one of the normal mode.
    SetChatMode(CHAT_MODE_NORMAL);
    m_firstLine = m_lineCount = 0;
    m_firstShown = 0;
    std::copy(std::begin(kKindColours), std::end(kKindColours), m_kindColours);
    m_blinkCount = m_blinkOn = 0;
    m_blinkTime = 0;
    m_pending.clear();
    m_pendingTime = 0;
    return true;
}

// Gives null when the name has no animation or the object does not take it. Create stores that
// null in m_objects and carries on, so whoever uses the array must test its entries.
std::unique_ptr<CAniObject> CChatWindow::MakeWindowObject(const char* name) {
    const uint32_t animation = FindAniByName(name);
    if (animation == 0) return nullptr;
    auto object = std::make_unique<CAniObject>();
    if (!object->SetAnimation(animation)) return nullptr;
    return object;
}

void CChatWindow::CreateButtons(uint32_t image) {
    // A negative tipRow means no tooltip. The id becomes the button's kind id, which holds the
    // chat mode for the mode icons and 0 for the others.
    auto make = [&](const char* name, uint8_t motion, int tipRow, uint32_t id) {
        CButton* button = MakeChildButton(name, this, image, motion);
        button->SetKindId(id);
        if (tipRow >= 0) button->SetToolTip(true, GetTableText(14, tipRow), kChatToolTipDelay);
        return button;
    };
    for (int mode = 0; mode < CHAT_MODE_COUNT; ++mode) {
        CButton* icon =
            make("CHAT_TYPE_ICON", uint8_t(kTypeIconMotion + mode), kTypeIconTips[mode], uint32_t(mode));
        // Only a starting place: PlaceIcons moves an icon once it belongs to the current mode or
        // the icons are expanded.
        icon->SetPosition(m_x + 137, m_y + 6);
        icon->Hide();
        m_typeIcons[mode].Assign(icon);
    }
    // The handle has no tooltip of its own: the window shows its own over it
    // (Update), kept here without the base window drawing it.
    SetToolTip(false, GetTableText(14, kHandleTip), kChatToolTipDelay);
    CButton* upper = make("CHAT_UPPER_BTN", kUpperMotion, -1, 0);
    upper->m_draggable = 1;
    upper->m_lockHorizontal = 1;
    m_upperButton.Assign(upper);
    m_emoticonButton.Assign(make("CHAT_USE_IMOTICON_BUTTON", kEmoticonMotion, kEmoticonTip, 0));
    // This button and the next two share one name, so a lookup by name cannot tell them apart;
    // OnControlEvent compares pointers instead.
    m_oneToOneButton.Assign(make("CHAT_1V1_BUTTON", kOneToOneMotion, kOneToOneTip, 0));
    m_messengerButton.Assign(make("CHAT_1V1_BUTTON", kMessengerMotion, kMessengerTip, 0));
    m_macroButton.Assign(make("CHAT_1V1_BUTTON", kMacroMotion, kMacroTip, 0));
    m_memoButton.Assign(make("CHAT_MEMO_BUTTON", kMemoMotion, kMemoTip, 0));
}

// The input and headword windows were linked, not made here, so only the links are dropped.
// Resetting the first slot and the count empties the ring without touching its stored text.
bool CChatWindow::Release() {
    for (auto& object : m_objects) object.reset();
    m_firstLine = m_lineCount = 0;
    m_pending.clear();
    m_input.Assign(nullptr);
    m_headword.Assign(nullptr);
    return CBaseWindow::Release();
}

// ---- Reading the state ----

CButton* CChatWindow::GetTypeIcon(int32_t mode) const {
    // A mode out of range gives null, as does an icon that is not there, so callers test the
    // result before using it.
    return mode >= 0 && mode < CHAT_MODE_COUNT ? m_typeIcons[mode].GetAs<CButton>() : nullptr;
}
CButton* CChatWindow::GetResizeHandle() const {
    return m_upperButton.GetAs<CButton>();
}
CButton* CChatWindow::GetMemoButton() const {
    return m_memoButton.GetAs<CButton>();
}
CButton* CChatWindow::GetEmoticonButton() const {
    return m_emoticonButton.GetAs<CButton>();
}
CButton* CChatWindow::GetOneToOneButton() const {
    return m_oneToOneButton.GetAs<CButton>();
}
CButton* CChatWindow::GetMessengerButton() const {
    return m_messengerButton.GetAs<CButton>();
}
CButton* CChatWindow::GetMacroButton() const {
    return m_macroButton.GetAs<CButton>();
}
CScrollBar* CChatWindow::GetScrollBar() const {
    return m_scrollBar.GetAs<CScrollBar>();
}
CChatInputWindow* CChatWindow::GetInput() const {
    return m_input.GetAs<CChatInputWindow>();
}
CHeadwordWindow* CChatWindow::GetHeadword() const {
    return m_headword.GetAs<CHeadwordWindow>();
}

// Index 0 is the oldest line held, wherever it sits in the ring: when m_firstLine is the last
// slot, index 1 wraps round to slot 0. An index past the count gives a shared empty line, so the
// reference is valid for any i.
const ChatLine& CChatWindow::Line(size_t i) const {
    static const ChatLine kNone;
    return i < m_lineCount ? m_lines[(m_firstLine + i) % CHAT_LINE_CAPACITY] : kNone;
}

uint32_t CChatWindow::KindColour(int kind) const {
    return kind >= 0 && kind < CHAT_KIND_COLOURS ? m_kindColours[kind] : kOtherSpeaker;
}

const char* CChatWindow::GetSavedHeadword(int32_t mode) const {
    return mode >= 0 && mode < CHAT_MODE_COUNT ? m_headwords[mode] : "";
}

// The row is zeroed before the copy and its last byte is left out of it, so the text stays
// terminated. For the same reason the text passed in must not point into the row itself, as it
// would be wiped before being read.
void CChatWindow::SetSavedHeadword(int32_t mode, const char* text) {
    if (mode < 0 || mode >= CHAT_MODE_COUNT) return;
    std::memset(m_headwords[mode], 0, CHAT_HEADWORD_SIZE);
    CopyDbcsPrefix(text ? text : "", CHAT_HEADWORD_SIZE - 1, m_headwords[mode]);
}

void CChatWindow::SetLastHeadword(const char* text) {
    std::memset(m_lastHeadword, 0, sizeof m_lastHeadword);
    CopyDbcsPrefix(text ? text : "", CHAT_HEADWORD_SIZE - 1, m_lastHeadword);
}

void CChatWindow::SetVisibleLines(int32_t lines) {
    // The clamp comes before the layout, since SetPosition multiplies this count by the line pitch
    // to find the top of the window.
    m_visibleLines = std::clamp(lines, CHAT_MIN_LINES, CHAT_MAX_LINES);
    SetPosition(m_x, m_y);
}

// ---- Links ----

void CChatWindow::LinkWindow(CBaseWindow* other) {
    if (auto* headword = dynamic_cast<CHeadwordWindow*>(other)) {
        m_headword.Assign(headword);
        // A headword window linked late starts with the text saved for the current mode, as
        // SetChatMode would have given it.
        headword->SetText(m_headwords[m_chatMode]);
    } else if (dynamic_cast<CChatInputWindow*>(other)) {
        m_input.Assign(other);
    }
}

// ---- Messages and lines ----

bool CChatWindow::ProcessMessages() {
    uint32_t sender = 0, eventId = 0;
    MsgDataPtr payload, parameter;
    // Drains the whole queue in one call. A record of the wrong type yields null from the read and
    // is passed over without stopping the loop.
    while (GetPort()->PopFields(&sender, &eventId, &payload, &parameter)) {
        if (eventId == MSG_TICKER_NOTICE) {
            if (auto* notice = ReadRecord<CWindowTextMsg>(payload.get()))
                if (auto* ticker = dynamic_cast<ITickerWindow*>(m_ticker.GetAs<CBaseWindow>()))
                    ticker->AddNotice(notice->m_extra, notice->m_text);
        } else if (eventId == kMessageWinEventId) {
            if (auto* line = ReadRecord<CChatLineMsg>(payload.get()))
                AddMessage(line->m_kind, line->m_text, line->m_flags[0] != 0, line->m_flags[1]);
        }
        ReportIfUnread(payload.get(), "chat window");
    }
    return true;
}

// The first argument has two meanings. With a server, kinds 0 to 16, 23 and 24 pick a colour and
// the text is shown as it is; any other value, and every value without a server, is the id of the
// speaking character. With noName the player is the speaker whatever the id says. Text that starts
// with '/' is dropped, as is text whose speaker cannot be found.
void CChatWindow::AddMessage(uint32_t kindOrSpeaker, const char* text, bool noName, uint8_t colourIndex) {
    if (!text || !text[0] || text[0] == '/') return;
    // The record's text is at most 255 bytes; a text without its end is cut there.
    char bounded[CChatLineMsg::TEXT_SIZE] = {};
    CopyDbcsPrefix(text, CChatLineMsg::TEXT_SIZE - 1, bounded);
    uint32_t kind = kindOrSpeaker;
    const bool server = g_config.m_useServer;
    // With a server kind 1 is merged into kind 0, so it takes that colour; without one the value
    // stays as it is, because there it is a character's id.
    if (server && kind == 1) kind = 0;
    std::string shown;
    uint32_t colour;
    CChar* speaker = nullptr;
    if (server && (kind <= 16 || kind == 23 || kind == 24)) {
        colour = kind <= 16 ? m_kindColours[kind] : kind == 23 ? kKind23Colour : kKind24Colour;
        // For kind 3, index 5 gives (0, 255, 255), while 0 or 15 lies outside the range and leaves
        // the kind's own colour.
        if (kind == 3 && colourIndex >= 1 && colourIndex <= 14) colour = kIndexColours[colourIndex];
        shown = bounded;
    } else {
        if (!g_pCharMgr) return;
        speaker = noName ? g_pCharMgr->GetPlayer() : g_pCharMgr->GetChar(kind);
        if (!speaker) return;
        const bool own = speaker == g_pCharMgr->GetPlayer();
        // The mark is tested first, so a marked player gets the marked colour and not the own one.
        colour = IsCharMarked(speaker) ? kMarkedSpeaker : own ? kOwnSpeaker : kOtherSpeaker;
        const char* name = speaker->GetInfo(nullptr);
        shown = noName ? std::string(bounded) : std::string(name ? name : "") + " : " + bounded;
    }
    // The limit covers the name and " : " as well, so a long name costs bytes at the end of the
    // text. The number of lines is left open, because the byte limit already bounds it.
    for (const std::string& line :
         SplitChatText(shown, CHAT_SPLIT_WIDTH, SIZE_MAX, CChatLineMsg::TEXT_SIZE - 1))
        AddLine(line.c_str(), colour);
    // The speaker is set only on the character path, so messages of a server kind show no speech.
    // The speech gets the name apart and the text unsplit, without the prefix built for the log.
    if (speaker) {
        const char* name = speaker->GetInfo(nullptr);
        if (CCharController* controller = speaker->GetController())
            controller->ShowSpeech(noName || !name ? "" : name, bounded);
    }
    if (auto* memo = dynamic_cast<INameMemo*>(ChatFindTopWindow("NAME_MEMO_WIN"))) memo->ScanUrls(bounded);
}

bool CChatWindow::AddLine(const char* text, uint32_t colour) {
    if (!text || !text[0]) return false;
    // When the ring is full the oldest line gives up its slot: the start moves on by one and the
    // count drops, so the slot computed below is the one just freed.
    if (m_lineCount == CHAT_LINE_CAPACITY) {
        m_firstLine = (m_firstLine + 1) % CHAT_LINE_CAPACITY;
        --m_lineCount;
    }
    ChatLine& line = m_lines[(m_firstLine + m_lineCount) % CHAT_LINE_CAPACITY];
    ++m_lineCount;
    std::memset(line.text, 0, sizeof line.text);
    CopyDbcsPrefix(text, CHAT_LINE_TEXT, line.text);
    line.colour = colour;
    if (CScrollBar* bar = GetScrollBar()) {
        bar->SetMaximum(int32_t(m_lineCount) - m_visibleLines);
        // Each new line scrolls to the end, even if the player had scrolled back to read older
        // ones.
        bar->SetScrollPercent(100.0f);
    }
    // The log gets the stored piece, after splitting and cutting, so a long message makes several
    // entries. The result is ignored because it is also false when logging is switched off.
    WriteChatLog(line.text, colour);
    return true;
}

// ---- Modes ----

bool CChatWindow::IsModeOffered(int32_t mode) {
    if (mode == CHAT_MODE_CLUB) return IsClubChatAllowed();
    if (mode == CHAT_MODE_TEAM) {
        auto* team = dynamic_cast<ITeamChatState*>(ChatFindTopWindow("TEAM_WINDOW"));
        return team && team->GetTeamState() == 1;
    }
    return true;
}

void CChatWindow::SetChatMode(int32_t mode) {
    if (mode < 0 || mode >= CHAT_MODE_COUNT) return;
    // The text must be saved while m_chatMode still names the old mode; after the assignment below
    // it would overwrite the headword of the new one.
    if (CHeadwordWindow* headword = GetHeadword()) SetSavedHeadword(m_chatMode, headword->GetCurrentText());
    m_chatMode = mode;
    for (int i = 0; i < CHAT_MODE_COUNT; ++i)
        if (CButton* icon = GetTypeIcon(i)) icon->Hide();
    if (CHeadwordWindow* headword = GetHeadword()) {
        headword->SetText(m_headwords[mode]);
        // While the headword has the focus, the edit manager is given the new text too, so that
        // both hold the same words.
        if (headword->IsFocused() && g_pEditMgr) g_pEditMgr->SetText(m_headwords[mode]);
    }
    m_iconsExpanded = 0;
    if (CButton* icon = GetTypeIcon(mode)) icon->Show();
    SetPosition(m_x, m_y);
}

// True selects the input field and false the headword. The other field is switched off first, and
// a field that is already active is left alone. Either may be missing.
void CChatWindow::ActivateField(bool input) {
    CBaseWindow* on = input ? static_cast<CBaseWindow*>(GetInput()) : GetHeadword();
    CBaseWindow* off = input ? static_cast<CBaseWindow*>(GetHeadword()) : GetInput();
    if (off) off->SetActive(false, false);
    if (on && !on->IsActiveFlag()) on->SetActive(true, false);
}

// ---- Placing ----

int32_t CChatWindow::HandleHeight() {
    CButton* handle = GetResizeHandle();
    return handle ? handle->GetHeight() : 0;
}

int32_t CChatWindow::HandleTop() {
    CButton* handle = GetResizeHandle();
    // Without a handle this is the place SetPosition would give one of height 0, so the window's
    // rectangle and text area still agree.
    return handle ? handle->GetY() : m_y - CHAT_LINE_PITCH * m_visibleLines - 4;
}

// Collapsed, only the current mode's icon is moved. Expanded, the icons stack upward from mode 0:
// with icons 20 high, mode 2 sits at m_y - 40 + 6, which is 34 above the window's corner.
void CChatWindow::PlaceIcons() {
    for (int mode = 0; mode < CHAT_MODE_COUNT; ++mode) {
        CButton* icon = GetTypeIcon(mode);
        if (!icon) continue;
        if (!m_iconsExpanded) {
            if (mode == m_chatMode) icon->SetPosition(m_x + kChatIconX, m_y + kIconY);
        } else {
            icon->SetPosition(m_x + kChatIconX, m_y - mode * icon->GetHeight() + kIconY);
        }
    }
}

// Calling this with m_x and m_y lays the window out again in place, which is how the other methods
// apply a new mode or line count. The lower limits come before the upper ones, so the upper ones
// win when both cannot hold.
bool CChatWindow::SetPosition(int32_t x, int32_t y) {
    const CDisplaySettings& screen = GetDisplaySettings();
    x = std::max(x, 0);
    // The handle stays on the screen.
    if (CButton* handle = GetResizeHandle()) y = std::max(y, m_y - handle->GetY());
    x = std::min(x, screen.screenWidth - BarWidth());
    y = std::min(y, screen.screenHeight - BarHeight());
    CBaseWindow::SetPosition(x, y);
    PlaceIcons();
    // The text area grows upward from y, one pitch for each visible line, with the handle above
    // it. A change to the 4 taken off for the handle must be matched in HandleTop and DrawLines,
    // which count on the same gap.
    const int32_t top = y - CHAT_LINE_PITCH * m_visibleLines - HandleHeight();
    if (CScrollBar* bar = GetScrollBar()) bar->SetBarRect(x + kScrollLeft, top + 2, x + kScrollRight, y);
    if (CButton* handle = GetResizeHandle()) handle->SetPosition(x, top - 4);
    const std::pair<CButton*, int32_t> buttons[] = {{GetEmoticonButton(), kEmoticonX},
                                                    {GetOneToOneButton(), kOneToOneX},
                                                    {GetMessengerButton(), kMessengerX},
                                                    {GetMacroButton(), kMacroX},
                                                    {GetMemoButton(), kMemoX}};
    for (const auto& [button, offset] : buttons)
        if (button) button->SetPosition(x + offset, y + kChatButtonY);
    if (CChatInputWindow* input = GetInput()) input->SetPosition(x, y);
    if (CHeadwordWindow* headword = GetHeadword()) headword->SetPosition(x, y);
    if (auto* ticker = m_ticker.GetAs<CBaseWindow>()) ticker->SetPosition(x, top - kTickerAbove);
    return true;
}

int32_t CChatWindow::BarWidth() {
    // The constant stands in while there is no picture, so the placing code has a usable size
    // either way.
    return m_pAniObject ? m_pAniObject->GetWidth() : CHAT_BAR_WIDTH;
}

int32_t CChatWindow::BarHeight() {
    return m_pAniObject ? m_pAniObject->GetHeight() : CHAT_BAR_HEIGHT;
}

bool CChatWindow::UpdateRect() {
    // The rectangle reaches from the handle down to the foot of the bar, so the lines above the
    // bar count as part of the window when the mouse is tested.
    m_rect = WindowRect{m_x, HandleTop(), m_x + BarWidth(), m_y + BarHeight()};
    return true;
}

// ---- Input ----

bool CChatWindow::OnMouseDown(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (control) return control->OnMouseDown(button, x, y, nullptr);
    UpdateRect();
    if (!HitTest(x, y) || !m_acceptsMouse) {
        SetActive(false, false);
        return true;
    }
    CBaseWindow::OnMouseDown(button, x, y, nullptr);
    // A press to the right of the split goes to the input field; one on the split or to its left
    // goes to the headword.
    ActivateField(x > m_x + CHAT_INPUT_SPLIT_X);
    // The field brought to the front leaves the other windows inactive: the
    // window stays active so that the same press drags it.
    SetActive(true, false);
    return false;
}

bool CChatWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    // Only a left click that lands on a working control has a meaning here; everything else is
    // left to the control itself.
    if (button != 0 || !control->IsUpdateOn() || !IsClickOn(control, x, y))
        return control->OnControlEvent(button, x, y, nullptr);
    for (int mode = 0; mode < CHAT_MODE_COUNT; ++mode) {
        if (control != GetTypeIcon(mode)) continue;
        // The first click on an icon opens the choice and changes no mode. A click while the icons
        // are open picks that icon's mode, and SetChatMode closes them again.
        if (!m_iconsExpanded) {
            m_iconsExpanded = 1;
            for (int i = 0; i < CHAT_MODE_COUNT; ++i) {
                CButton* icon = GetTypeIcon(i);
                if (!icon) continue;
                icon->Show();
                if (!IsModeOffered(i)) Disable(icon);
            }
            SetPosition(m_x, m_y);
        } else {
            SetChatMode(mode);
            CHeadwordWindow* headword = GetHeadword();
            // The mode is set first because that loads its saved headword, which this test then
            // reads. Whispering with an empty headword goes to the headword field, so that a name
            // can be typed; any other case goes to the input.
            ActivateField(!(mode == CHAT_MODE_WHISPER && headword && !headword->GetCurrentText()[0]));
        }
        return false;
    }
    if (control == GetMemoButton()) {
        if (CBaseWindow* memo = ChatFindTopWindow("NAME_MEMO_WIN")) {
            memo->Show();
            memo->SetActive(true, false);
        }
    } else if (control == GetEmoticonButton()) {
        // A window already on screen is only made active and keeps its place; a hidden one is
        // shown at a fixed position.
        if (CBaseWindow* emoticons = ChatFindTopWindow("EmoticonWindow")) {
            if (emoticons->IsVisibleInTree()) {
                emoticons->SetActive(true, false);
            } else {
                emoticons->Show();
                emoticons->SetPosition(250, 150);
            }
        }
    } else if (control == GetMessengerButton()) {
        // As the messenger's own toggle: a messenger switched off in the
        // options stays hidden and says so.
        if (CBaseWindow* messenger = ChatFindTopWindow("QMMessenger")) {
            if (messenger->IsVisibleInTree()) {
                messenger->Hide();
                messenger->SetActive(false, false);
            } else if (messenger->Show()) {
                messenger->SetActive(true, false);
            }
        }
    } else if (control == GetMacroButton()) {
        if (auto* macros = dynamic_cast<IChatMacros*>(ChatFindTopWindow("CChatMacroWindow"))) macros->Open();
    } else if (control == GetOneToOneButton()) {
        // As the one-to-one chat's hot key does.
        if (IOneToOneChat* chat = FindOneToOneChat()) chat->OnCommand(2, nullptr);
    } else {
        return control->OnControlEvent(button, x, y, nullptr);
    }
    return false;
}

// Dragging the handle sets the number of visible lines. The handle moves first and the count is
// then worked out from its new height.
bool CChatWindow::OnMouseMove(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    CButton* handle = GetResizeHandle();
    if (!control || control != handle) return CBaseWindow::OnMouseMove(button, x, y, control);
    // While another window is held, a pass over the handle must not resize the chat.
    CBaseWindow* held = GetPinnedWindow(WindowCursor());
    if (held && held != handle) return true;
    const bool pass = handle->OnMouseMove(button, x, y, nullptr);
    // Say the pitch is 16, the handle 8 high and its top 92 above m_y: (8 + 92) / 16 is 6, less 1
    // gives 5. SetPosition agrees, as 5 lines of 16 plus 8 plus 4 make 92.
    const int32_t lines = (HandleHeight() + m_y - handle->GetY()) / CHAT_LINE_PITCH - 1;
    if (lines < CHAT_MIN_LINES) {
        // At either limit the full layout pulls the handle back to its proper place. Between the
        // limits the handle stays where the mouse put it, and only the ticker and scroll bar
        // follow below.
        m_visibleLines = CHAT_MIN_LINES;
        SetPosition(m_x, m_y);
    } else if (lines > CHAT_MAX_LINES - 1) {
        m_visibleLines = CHAT_MAX_LINES;
        SetPosition(m_x, m_y);
    } else {
        m_visibleLines = lines;
    }
    const int32_t top = handle->GetY();
    // The handle stands 4 above the top used in SetPosition, so 28 here and kTickerAbove (32)
    // there put the ticker in the same place.
    if (auto* ticker = m_ticker.GetAs<CBaseWindow>()) ticker->SetPosition(m_x, top - 28);
    if (CScrollBar* bar = GetScrollBar())
        bar->SetBarRect(m_x + kScrollLeft, top + HandleHeight(), m_x + kScrollRight, m_y);
    return pass;
}

bool CChatWindow::SetActive(bool active, bool keepOrder) {
    (void)keepOrder;
    // Only the flag changes. The base version is not called, so neither the window order nor the
    // fields are touched from here.
    m_active = active;
    return true;
}

// ---- Frame ----

bool CChatWindow::Update() {
    // The base update may end this window's life, so the weak reference is checked before any
    // member is used again.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // The offer can change while the icons are open, so the two modes that depend on a condition
    // are checked again each frame.
    if (m_iconsExpanded)
        for (int32_t mode : {CHAT_MODE_CLUB, CHAT_MODE_TEAM}) {
            CButton* icon = GetTypeIcon(mode);
            if (!icon) continue;
            if (IsModeOffered(mode))
                icon->Show();
            else
                Disable(icon);
        }
    const int32_t lines = int32_t(m_lineCount), visible = m_visibleLines;
    CScrollBar* bar = GetScrollBar();
    if (lines > visible) {
        const float percent = bar ? bar->GetScrollPercent() : 100.0f;
        // Turns the scroll percentage into the first line shown. With 30 lines and 10 visible,
        // 100% gives 30 - 0 - 10 = 20, 50% gives 30 - 10 - 10 = 10, and 0% gives 0.
        const int32_t first =
            int32_t(float(lines) - (1.0f - percent * 0.01f) * float(lines - visible) - float(visible));
        m_firstShown = std::max(first, 0);
    } else {
        m_firstShown = 0;
    }
    if (bar) bar->SetMaximum(lines - visible);
    const uint32_t now = plat::timeGetTime();
    // The unsigned subtraction stays right when the millisecond clock wraps. The count falls only
    // as the light goes out, so a count of 3 means three lit periods.
    if (m_blinkCount > 0 && now - m_blinkTime > CHAT_MEMO_BLINK_MS) {
        m_blinkTime = now;
        m_blinkOn = m_blinkOn ? 0 : 1;
        if (!m_blinkOn) --m_blinkCount;
    }
    ShowHandleTip();
    if (!m_pending.empty() && now - m_pendingTime > CHAT_PENDING_STEP_MS) {
        m_pendingTime = now;
        // The line is copied and removed before it is submitted, so the queue is already
        // consistent if submitting adds more lines to it.
        const std::string line = m_pending.front();
        m_pending.pop_front();
        ShowMessageWinF(3, CHAT_TOPIC_LINE, line.c_str());
        if (auto* input = dynamic_cast<CChatInputWindow*>(ChatFindTopWindow(CHAT_INPUT_NAME)))
            input->SubmitLine(line.c_str());
    }
    return true;
}

void CChatWindow::ShowHandleTip() {
    CButton* handle = GetResizeHandle();
    ICursorObject* cursor = WindowCursor();
    if (!m_active || !handle || !cursor || !handle->IsDrawOn() || GetToolTip()[0] == 0) return;
    // The rectangle is refreshed first, since the handle moves with every layout and drag.
    handle->UpdateRect();
    if (handle->HitTest(WindowMouseX(), WindowMouseY())) cursor->SetText(GetToolTip(), 0xFFFFFF);
}

void CChatWindow::QueuePendingLine(const std::string& line) {
    m_pending.push_back(line);
}

void CChatWindow::StartPendingLines() {
    // Restarting the clock makes the first queued line wait a full step; otherwise an old time
    // would let it go out at the next update.
    m_pendingTime = plat::timeGetTime();
}

void CChatWindow::StartMemoBlink() {
    m_blinkTime = plat::timeGetTime();
    m_blinkCount = 3;
    // Starts lit, so the first of the three periods is visible at once.
    m_blinkOn = 1;
}

// Gives the button's centre, halves rounded down: at x 420 with a width of 21 it is 430. Without
// the button both values are 0, and either pointer may be null.
void CChatWindow::GetMemoButtonPosition(float* x, float* y) {
    CButton* memo = GetMemoButton();
    float cx = 0, cy = 0;
    if (memo) {
        cx = float(memo->GetX() + memo->GetWidth() / 2);
        cy = float(memo->GetY() + memo->GetHeight() / 2);
    }
    if (x) *x = cx;
    if (y) *y = cy;
}

// ---- Drawing ----

void CChatWindow::DrawLines() {
    if (!g_pTextRenderer || !g_pDirectDraw) return;
    CButton* handle = GetResizeHandle();
    // With the handle where SetPosition puts it, this comes to m_y less one pitch for each visible
    // line, so a full page ends exactly at the top of the bar.
    int32_t y = (handle ? handle->GetY() + handle->GetHeight() : HandleTop()) + 4;
    const size_t count = std::min(size_t(std::max(m_visibleLines, 0)), m_lineCount);
    for (size_t i = size_t(std::max(m_firstShown, 0)), drawn = 0; i < m_lineCount && drawn < count;
         ++i, ++drawn) {
        // The run belongs to the ring slot, not to the row on screen, so a line keeps the same run
        // while it scrolls.
        const size_t slot = (m_firstLine + i) % CHAT_LINE_CAPACITY;
        const ChatLine& line = m_lines[slot];
        g_pTextRenderer->DrawString(m_lineRuns[slot], g_pDirectDraw->GetRenderSurface(), m_x + kLineX, y,
                                    line.text, 0, line.colour, kTextStyleShadow, true);
        y += CHAT_LINE_PITCH;
    }
}

// The order sets what covers what: the shade, then the base window with its controls, then the
// lines, the mode icons, and last the input and headword windows.
bool CChatWindow::Draw() {
    const int32_t width = BarWidth();
    const int32_t top = HandleTop() + 6;
    if (g_pDirect3D) {
        if (top < m_y) g_pDirect3D->FillRect(m_x, top, m_x + width, m_y, kChatShade);
        // The strip from this column to the right edge, which holds the scroll bar, gets the shade
        // a second time.
        if (top < m_y) g_pDirect3D->FillRect(m_x + kShadeColumn, top, m_x + width, m_y, kChatShade);
    }
    CButton* memo = GetMemoButton();
    // The hover look is borrowed for this one draw and taken back afterwards. It applies only to a
    // button in its normal state, so a real hover or press is not overwritten.
    const bool lit = memo && IsMemoHighlighted() && memo->GetState() == BUTTON_NORMAL;
    if (lit) memo->SetState(BUTTON_HOVER);
    // The icons are drawn over the lines.
    bool iconDrawn[CHAT_MODE_COUNT] = {};
    for (int mode = 0; mode < CHAT_MODE_COUNT; ++mode)
        if (CButton* icon = GetTypeIcon(mode)) {
            // Turning the flag off keeps the base draw from painting the icons beneath the lines.
            // The old value must be put back after the lines, or the icons would stay undrawn from
            // then on.
            iconDrawn[mode] = icon->IsDrawOn();
            icon->SetDrawOn(false);
        }
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    if (lit && memo) memo->SetState(BUTTON_NORMAL);
    DrawLines();
    for (int mode = 0; mode < CHAT_MODE_COUNT; ++mode)
        if (CButton* icon = GetTypeIcon(mode)) {
            icon->SetDrawOn(iconDrawn[mode]);
            if (iconDrawn[mode]) icon->Draw();
        }
    if (CChatInputWindow* input = GetInput()) input->Draw();
    if (CHeadwordWindow* headword = GetHeadword()) headword->Draw();
    return true;
}

// ---- Settings ----

bool CChatWindow::SaveSettings(CLayoutWriter* writer) {
    const CDisplaySettings& screen = GetDisplaySettings();
    char key[64];
    WriteLayoutFloat("RenderEnable", IsDrawOn() ? 1.0f : 0.0f, writer);
    WriteLayoutFloat("MaxLine", float(m_visibleLines), writer);
    // The screen size is part of the key, so each resolution keeps its own position: at 1024 by
    // 768 it is "WindowPositionX[1024x768]". The line count and visibility are shared by all of
    // them.
    std::snprintf(key, sizeof key, "WindowPositionX[%dx%d]", screen.screenWidth, screen.screenHeight);
    WriteLayoutFloat(key, float(m_x), writer);
    std::snprintf(key, sizeof key, "WindowPositionY[%dx%d]", screen.screenWidth, screen.screenHeight);
    WriteLayoutFloat(key, float(m_y), writer);
    return true;
}

bool CChatWindow::LoadSettings() {
    const CDisplaySettings& screen = GetDisplaySettings();
    CLayoutReader reader(LAYOUT_FILE_NAME);
    char key[64];
    const bool shown = ReadLayoutFloat("RenderEnable", &reader, 1.0f) != 0.0f;
    int32_t lines = int32_t(ReadLayoutFloat("MaxLine", &reader, float(CHAT_MIN_LINES)));
    std::snprintf(key, sizeof key, "WindowPositionX[%dx%d]", screen.screenWidth, screen.screenHeight);
    const int32_t x =
        int32_t(ReadLayoutFloat(key, &reader, float(screen.screenWidth / 2 - BarWidth() / 2 + 3)));
    std::snprintf(key, sizeof key, "WindowPositionY[%dx%d]", screen.screenWidth, screen.screenHeight);
    const int32_t y = int32_t(ReadLayoutFloat(key, &reader, float(screen.screenHeight - BarHeight())));
    // Out of the range the window can show: the default.
    if (lines > CHAT_MAX_LINES - 1 || lines < CHAT_MIN_LINES) lines = CHAT_MIN_LINES;
    // The count is set before the position because the layout depends on it. SetPosition also
    // pulls a saved place that lies off the screen back inside.
    m_visibleLines = lines;
    SetPosition(x, y);
    if (shown)
        Show();
    else
        Hide();
    return true;
}

// ---- The sink ----

void CChatWindowSink::Deliver(std::unique_ptr<CChatLineMsg> record) {
    CBaseWindow* chat = ChatFindTopWindow(CHAT_WINDOW_NAME);
    if (!chat || !record) return;
    PostMessageTo(0, chat, 0, kMessageWinEventId, std::move(record), nullptr);
}
