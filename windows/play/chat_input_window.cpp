/*
 * Runs the chat row's two text fields and the chat topic file. Enter in the input field passes its
 * text to SubmitLine, which strips a mode prefix, applies the ban, flood and repeat guards in
 * server mode, then routes the line by chat mode and keeps it in the history. The headword field
 * reuses the input's class with its own size and keys, and SendInMode reads its text as a tag or a
 * whisper's target. Both fields take their place from the linked chat window, so most methods look
 * it up first and cope when there is none.
 */
#include "windows/play/chat_input_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/app_state.h"
#include "core/config.h"
#include "core/error_box.h"
#include "core/util.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "ui/edit_mgr.h"
#include "ui/game_scene_windows.h"
#include "ui/text_colours.h"
#include "ui/ui_services.h"
#include "ui/window_mgr.h"
#include "windows/play/chat_text.h"
#include "windows/play/chat_window.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/map/map.h"

namespace {

// Motions of the CHAT_WINDOW_IMAGE animation that serve as the backgrounds of the two fields.
constexpr uint8_t kInputMotion = 1, kHeadwordMotion = 2;
// Offsets from the chat window's corner.
constexpr int32_t kInputImageX = 137, kInputTextX = 140, kInputRight = 417;
constexpr int32_t kHeadwordImageX = 27, kHeadwordTextX = 30;
// The text starts 4 below the top of its image, and the bottom is the image's top plus the field
// height (5 + 19 = 24).
constexpr int32_t kImageY = 5, kTextY = 9, kFieldBottom = 24;
constexpr int32_t kInputWidth = 280, kHeadwordWidth = 105, kFieldHeight = 19;
// Club chat: the member's permission to talk in the club.
constexpr int32_t kClubChatCategory = 9, kClubChatAction = 4;
// Whispers and team lines (request 25), normal lines on a kind-5 map.
constexpr uint8_t kWhisperKind = 0, kTeamKind = 11, kMapChannel = 2;
constexpr uint8_t kChatKindLine = 0, kChatKindRefused = 3;
constexpr size_t kCommandArgSize = 256;

CChar* ChatInputPlayer() {
    return g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
}

// Null when there is no window manager, no window of that name, or the window does not implement
// IClubChat, so callers test the result.
IClubChat* ClubChat() {
    return g_pWindowMgr ? dynamic_cast<IClubChat*>(g_pWindowMgr->FindWindowByName("Club_BaseWindow"))
                        : nullptr;
}

}  // namespace

// Without a club window the answer is no, and ParseChatPrefix then treats '#' as ordinary text.
bool IsClubChatAllowed() {
    IClubChat* club = ClubChat();
    return club && club->IsActionAllowed(kClubChatCategory, kClubChatAction);
}

// ---- CChatInputWindow ----

CChatInputWindow::CChatInputWindow() {
    CChatInputWindow::Create();
}

CChatInputWindow::~CChatInputWindow() {
    CChatInputWindow::Release();
}

// Runs from the constructor and, for a headword, a second time from CHeadwordWindow::Create, so it
// sets every field afresh instead of relying on the state it finds.
bool CChatInputWindow::Create() {
    CEditBox::Create();
    // Inactive, the line takes no input of its own (as once deactivated):
    // the chat window takes the presses on it and hands it the typing.
    SetInputOn(false);
    // Always on screen: Escape passes over it to the system window.
    m_keepOpen = 1;
    SetName(CHAT_INPUT_NAME);
    SetKindId(0);
    m_acceptsMouse = 1;
    // Windows come and go while the player types (a character leaving the
    // view closes its bubble): their renumbering must not take the field's
    // keyboard.
    m_fixedOrder = 1;
    MakeBackground(kInputMotion);
    SetMaxLength(CHAT_INPUT_MAX);
    // The colour is picked here, from the player as it is at creation. With no player yet the edit
    // box keeps the colour it had.
    SetOwnColour();
    m_historyIndex = 0;
    std::memset(m_history, 0, sizeof m_history);
    m_lastSendTime = 0;
    std::memset(m_lastLine, 0, sizeof m_lastLine);
    // A zero submit count marks m_sendTimes as unfilled: the flood guard cannot fire before eight
    // lines have been counted, so the zeroed times are never compared.
    m_submitCount = m_repeatCount = 0;
    std::memset(m_sendTimes, 0, sizeof m_sendTimes);
    return true;
}

bool CChatInputWindow::Release() {
    m_background.reset();
    return CEditBox::Release();
}

void CChatInputWindow::MakeBackground(uint8_t motion) {
    m_background = MakeWindowImage(FindAniByName(CHAT_WINDOW_IMAGE), motion, 2);
}

void CChatInputWindow::SetOwnColour() {
    CChar* player = ChatInputPlayer();
    if (!player) return;
    SetTextColor(IsCharMarked(player) ? ChatRgb(255, 255, 0) : ChatRgb(200, 255, 200));
}

// Ignores windows of other types, so a wrong link cannot replace the chat window. The reference is
// weak: each user of GetChatWindow must be ready for null.
void CChatInputWindow::LinkWindow(CBaseWindow* other) {
    if (dynamic_cast<CChatWindow*>(other)) m_chatWindow.Assign(other);
}

CChatWindow* CChatInputWindow::GetChatWindow() const {
    return m_chatWindow.GetAs<CChatWindow>();
}

const char* CChatInputWindow::HistoryEntry(int i) const {
    return i >= 0 && i < CHAT_HISTORY ? m_history[i] : "";
}

bool CChatInputWindow::Show() {
    CEditBox::Show();
    SetDrawOn(false);
    return true;
}

// The field follows the chat window: when that is not being drawn, the field hides itself too. An
// inactive field draws neither background nor text.
bool CChatInputWindow::Draw() {
    CChatWindow* chat = GetChatWindow();
    if (chat && !chat->IsDrawOn()) {
        Hide();
        return true;
    }
    if (!m_active) return true;
    if (m_background) m_background->Draw();
    return CEditBox::Draw();
}

bool CChatInputWindow::UpdateRect() {
    m_rect = WindowRect{m_x, m_y, m_x + kInputWidth, m_y + kFieldHeight};
    return true;
}

// Asking for the state already in force does nothing. The field is shown before it becomes active,
// and hidden only after it has been deactivated.
bool CChatInputWindow::SetActive(bool active, bool keepOrder) {
    if ((m_active != 0) == active) return true;
    if (active) {
        Show();
        return CEditBox::SetActive(true, keepOrder);
    }
    CEditBox::SetActive(false, keepOrder);
    Hide();
    return true;
}

// Once linked, x and y are ignored and the place is worked out from the chat window's corner, so
// any call puts the field back in its row. Unlinked, y + 4 keeps the text as far below the given
// point as it sits below its image (9 - 5).
bool CChatInputWindow::SetPosition(int32_t x, int32_t y) {
    CChatWindow* chat = GetChatWindow();
    if (!chat) return CEditBox::SetPosition(x, y + 4);
    const int32_t mx = chat->GetX(), my = chat->GetY();
    if (m_background) m_background->SetScreenPosition(mx + kInputImageX, my + kImageY, 0);
    SetInputRect(true, mx + kInputTextX, my + kImageY, mx + kInputRight, my + kFieldBottom);
    return CEditBox::SetPosition(mx + kInputTextX, my + kTextY);
}

// The edit manager holds the text being typed for the focused field, so it is cleared only when
// this field has the focus; otherwise another field's typing would be lost. The field's own copy
// is emptied either way.
void CChatInputWindow::ClearField() {
    if (IsFocused() && g_pEditMgr) g_pEditMgr->ClearText();
    CStaticText::SetText("");
}

void CChatInputWindow::DoneWithLine(bool leave) {
    // A line said for the player (a topic's, a macro) leaves the field as
    // the player has it: what is being typed there stays.
    if (!m_submittingTyped) return;
    ClearField();
    if (leave) SetActive(false, false);
}

// Adding CHAT_HISTORY before the modulo keeps the index from going negative: from 0, a step of -1
// gives (0 - 1 + 10) % 10 = 9, and from 9, a step of 1 gives 0. After ten tries the search is back
// at its start, so an empty history changes nothing.
void CChatInputWindow::StepHistory(int step) {
    int index = m_historyIndex;
    for (int n = 0; n < CHAT_HISTORY; ++n) {
        index = (index + step + CHAT_HISTORY) % CHAT_HISTORY;
        if (m_history[index][0]) {
            m_historyIndex = index;
            // The typing control and the field each hold the text, so both must get the entry, or
            // the next key would edit the old line.
            if (IsFocused() && g_pEditMgr) g_pEditMgr->SetText(m_history[index]);
            CStaticText::SetText(m_history[index]);
            return;
        }
    }
}

// A key for a child control is handed on with a null control, which makes the child handle it
// itself. False means the key was used here, true that others may still have it.
bool CChatInputWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control) return control->OnKeyDown(key, nullptr);
    if (!m_active) return true;
    switch (key) {
        case plat::VK_UP:
            StepHistory(1);
            return false;
        case plat::VK_DOWN:
            StepHistory(-1);
            return false;
        case plat::VK_TAB:
            SetActive(false, false);
            if (CChatWindow* chat = GetChatWindow())
                if (CBaseWindow* headword = chat->GetHeadword()) headword->SetActive(true, false);
            return false;
        case plat::VK_RETURN: {
            // The text is copied first because SubmitLine empties the field while it is still
            // working on the line. The flag is up only during this call; it tells DoneWithLine
            // that the field may be cleared.
            const std::string line = GetCurrentText();
            m_submittingTyped = true;
            SubmitLine(line.c_str());
            m_submittingTyped = false;
            return false;
        }
        case plat::VK_ESCAPE:
            SetActive(false, false);
            return false;
        default:
            return true;
    }
}

// Has a side effect: a prefix standing alone switches the chat window's mode. "!" alone gives
// CHAT_PREFIX_ALONE, while "!hi" gives the team mode for that one line and leaves the window's
// mode as it was.
int32_t CChatInputWindow::ParseChatPrefix(const char* line) {
    if (!line || !*line) return CHAT_PREFIX_NONE;
    int32_t mode;
    switch (line[0]) {
        case '~':
            mode = CHAT_MODE_NORMAL;
            break;
        case '!':
            mode = CHAT_MODE_TEAM;
            break;
        case '#':
            // Without the permission the '#' stays in the line, which goes out whole in the
            // current mode.
            if (!IsClubChatAllowed()) return CHAT_PREFIX_NONE;
            mode = CHAT_MODE_CLUB;
            break;
        default:
            return CHAT_PREFIX_NONE;
    }
    if (line[1] != '\0') return mode;
    if (CChatWindow* chat = GetChatWindow()) chat->SetChatMode(mode);
    return CHAT_PREFIX_ALONE;
}

// For a line that was not typed, DoneWithLine returns at once, so the message shows but the field
// is left alone.
void CChatInputWindow::Refuse(int row, bool tellServer) {
    ShowMessageWinF(3, "%s", GetTableText(14, row));
    if (tellServer) GameSession().SendChat(kChatKindRefused, nullptr);
    DoneWithLine(true);
}

// The order matters: the prefix is taken off first, so switching modes counts towards no guard,
// and the repeat test and the history see the line without it. Refused lines and slash lines
// return early and never reach the history.
void CChatInputWindow::SubmitLine(const char* text) {
    char cut[CHAT_HISTORY_TEXT] = {};
    CopyDbcsPrefix(text ? text : "", CHAT_HISTORY_TEXT - 1, cut);
    std::string line = cut;
    CChatWindow* chat = GetChatWindow();
    int32_t mode = chat ? chat->GetChatMode() : CHAT_MODE_NORMAL;
    const int32_t prefix = ParseChatPrefix(line.c_str());
    if (prefix == CHAT_PREFIX_ALONE) {
        DoneWithLine(false);
        return;
    }
    if (prefix >= 0) {
        mode = prefix;
        line.erase(0, 1);
    }
    CChar* player = ChatInputPlayer();
    // Without a server there are no guards: a slash line only runs the topic file, and other text
    // goes straight into the player's own chat window.
    if (!g_config.m_useServer) {
        if (!line.empty() && line[0] == '/') {
            RunChatTextFile(line.c_str());
            DoneWithLine(false);
            return;
        }
        if (chat && player && !line.empty()) chat->AddMessage(player->GetCharId(), line.c_str(), false, 0);
    } else {
        const uint32_t now = plat::timeGetTime();
        m_repeatCount = line == m_lastLine ? m_repeatCount + 1 : 0;
        m_lastSendTime = now;
        CopyDbcsPrefix(line.c_str(), CHAT_HISTORY_TEXT - 1, m_lastLine);
        if (!line.empty()) {
            CCharController* controller = player ? player->GetController() : nullptr;
            // The ban is tested before the line is counted, so banned lines take no place in
            // m_sendTimes. The time left is clamped at zero and split for the message: 125000 ms
            // gives 2 minutes and (125000 - 120000) / 1000 = 5 seconds.
            if (controller && !controller->CanChat()) {
                const CCharData* data = controller->Data();
                const int64_t end = data ? int64_t(data->m_timerStart) + data->m_timerDuration : 0;
                const int64_t left = std::max<int64_t>(end - int64_t(now), 0);
                const int64_t minutes = left / 60000;
                ShowMessageWinF(3, "%s %d%s %d%s", GetTableText(14, CHAT_ROW_BANNED), int(minutes),
                                GetTableText(0, 4), int((left - minutes * 60000) / 1000), GetTableText(0, 5));
                DoneWithLine(true);
                return;
            }
            // m_sendTimes holds the times of the last eight lines, oldest first. It fills from the
            // front, then shifts down by one for each new line, so the current line is always the
            // last one filled.
            if (m_submitCount < uint32_t(CHAT_FLOOD_LINES)) {
                m_sendTimes[m_submitCount] = now;
            } else {
                std::copy(m_sendTimes + 1, m_sendTimes + CHAT_FLOOD_LINES, m_sendTimes);
                m_sendTimes[CHAT_FLOOD_LINES - 1] = now;
            }
            ++m_submitCount;
            // With eight times stored, entry 0 is seven lines back: lines at 0, 700, ... 4900 ms
            // give 4900 <= 5000, and the eighth is refused. Refused lines stay in the array, so
            // hurrying on keeps the guard closed. The unsigned difference stays right when the
            // millisecond clock wraps.
            if (m_submitCount >= uint32_t(CHAT_FLOOD_LINES) && now - m_sendTimes[0] <= CHAT_FLOOD_MS) {
                Refuse(CHAT_ROW_FLOOD, true);
                return;
            }
            if (m_repeatCount >= 3) {
                // Finds the time of the line three before this one. With five lines counted, this
                // one is at index 4 and the slot is 5 - 4 = 1; once the array is full, this one is
                // at 7 and the slot is 4. The slot can be negative because banned lines raise
                // m_repeatCount but not m_submitCount.
                const int64_t slot =
                    m_submitCount < uint32_t(CHAT_FLOOD_LINES) ? int64_t(m_submitCount) - 4 : 4;
                if (slot >= 0 && now - m_sendTimes[slot] <= CHAT_FLOOD_MS) {
                    Refuse(CHAT_ROW_REPEAT, true);
                    return;
                }
            }
            if (line[0] == '/') {
                SubmitSlashLine(line.c_str());
                DoneWithLine(false);
                return;
            }
            SendInMode(mode, line.c_str());
        }
    }
    // Enter on an empty line leaves the field; after a real line it is only emptied, ready for the
    // next one.
    DoneWithLine(line.empty());
    if (line.empty()) return;
    // Entries 0 to 8 move to 1 to 9 and the oldest drops out. The ranges overlap, which memmove
    // allows and memcpy does not.
    std::memmove(m_history[1], m_history[0], sizeof m_history[0] * (CHAT_HISTORY - 1));
    std::memset(m_history[0], 0, sizeof m_history[0]);
    CopyDbcsPrefix(line.c_str(), CHAT_HISTORY_TEXT - 1, m_history[0]);
    m_historyIndex = 0;
}

// Tries an emoticon first, then a whisper command, and only then treats the line as general text.
// An emoticon the player may not use still ends here: nothing is sent and nothing is said.
void CChatInputWindow::SubmitSlashLine(const char* line) {
    CChar* player = ChatInputPlayer();
    const int32_t emoticon = g_pCharMgr ? g_pCharMgr->FindEmoticonByText(line + 1) : -1;
    if (emoticon >= 0) {
        // g_pCharMgr needs no test here, since an index of 0 or more can only have come from it.
        if (player && g_pCharMgr->CanUseEmoticon(player, uint32_t(emoticon)))
            GameSession().SendEmoticon(uint8_t(emoticon));
        return;
    }
    if (player && IsWhisperCommand(line)) {
        switch (ClassifyWhisperCommand(line)) {
            case 1:
                GameSession().SendChatCommand(1, nullptr, player->GetCharId());
                break;
            case 0: {
                char argument[kCommandArgSize] = {};
                CopyDbcsPrefix(line + GetWhisperCommandLength(line), kCommandArgSize - 1, argument);
                GameSession().SendChatCommand(0, argument, player->GetCharId());
                break;
            }
            default:
                // A word run on into other characters: nothing goes out.
                GameSession().SendChatCommand(3, nullptr, player->GetCharId());
                break;
        }
        return;
    }
    // Any other slash line goes to the server as it is and is also run locally, which is how "/."
    // topics and "/SHOWFPS" work in server mode.
    GameSession().SendChat(kChatKindLine, line);
    RunChatTextFile(line);
}

// The headword becomes a tag for normal and team lines: headword "abc" and line "hi" go out as
// "[abc]hi". Whisper and club lines go out untagged; a whisper uses the headword as the name to
// send to. Each mode also stores the headword in the chat window, and a mode not listed sends
// nothing.
void CChatInputWindow::SendInMode(int32_t mode, const char* line) {
    CChatWindow* chat = GetChatWindow();
    CEditBox* headwordBox = chat ? chat->GetHeadword() : nullptr;
    const std::string headword = headwordBox ? headwordBox->GetCurrentText() : "";
    const std::string tagged = headword.empty() ? std::string(line) : "[" + headword + "]" + line;
    switch (mode) {
        case CHAT_MODE_NORMAL:
            if (chat) chat->SetLastHeadword(headword.c_str());
            if (g_pMap && g_pMap->IsMapKind5())
                GameSession().SendChannelChat(kMapChannel, tagged.c_str());
            else
                GameSession().SendChat(kChatKindLine, tagged.c_str());
            break;
        case CHAT_MODE_TEAM:
            if (chat) chat->SetLastHeadword(headword.c_str());
            GameSession().SendChatToName("", tagged.c_str(), kTeamKind);
            break;
        case CHAT_MODE_WHISPER:
            if (chat) chat->SetSavedHeadword(CHAT_MODE_WHISPER, headword.c_str());
            GameSession().SendChatToName(headword.c_str(), line, kWhisperKind);
            break;
        case CHAT_MODE_CLUB:
            // An empty headword is not stored, so the saved whisper partner survives a club line.
            if (chat && !headword.empty()) chat->SetSavedHeadword(CHAT_MODE_WHISPER, headword.c_str());
            if (chat) chat->SetLastHeadword(headword.c_str());
            if (IClubChat* club = ClubChat()) club->SendClubChat(line);
            break;
        default:
            if (chat && !headword.empty()) chat->SetSavedHeadword(CHAT_MODE_WHISPER, headword.c_str());
            break;
    }
}

// ---- CHeadwordWindow ----

CHeadwordWindow::CHeadwordWindow() {
    CHeadwordWindow::Create();
}

// The base call sets up the input field's name, background and length, so the headword's own must
// come after it.
bool CHeadwordWindow::Create() {
    CChatInputWindow::Create();
    SetName(HEADWORD_NAME);
    MakeBackground(kHeadwordMotion);
    SetMaxLength(HEADWORD_MAX);
    return true;
}

bool CHeadwordWindow::Update() {
    // The base update may destroy this window, so the weak reference is tested before any member
    // is touched again.
    CWeakRef self(this);
    CChatInputWindow::Update();
    if (!self || !m_active) return true;
    // Brings the rectangle up to the current position before the mouse is tested against it.
    UpdateRect();
    if (!HitTest(WindowMouseX(), WindowMouseY())) return true;
    if (ICursorObject* cursor = WindowCursor())
        cursor->SetText(GetTableText(14, CHAT_ROW_HEADWORD_HINT), kWhite);
    return true;
}

bool CHeadwordWindow::UpdateRect() {
    m_rect = WindowRect{m_x, m_y, m_x + kHeadwordWidth, m_y + kFieldHeight};
    return true;
}

// Up and Down are not handled, so the headword has no history to walk, and Enter sends nothing.
bool CHeadwordWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control) return control->OnKeyDown(key, nullptr);
    if (!m_active) return true;
    switch (key) {
        case plat::VK_TAB:
            SetActive(false, false);
            if (CChatWindow* chat = GetChatWindow())
                if (CBaseWindow* input = chat->GetInput()) input->SetActive(true, false);
            return false;
        case plat::VK_RETURN: {
            // Enter confirms the headword (a whisper's partner): only the
            // hidden typing control is emptied, the field keeps its text.
            const std::string kept = GetCurrentText();
            if (g_pEditMgr && IsFocused()) g_pEditMgr->ClearText();
            SetActive(false, false);
            CStaticText::SetText(kept.c_str());
            return false;
        }
        case plat::VK_ESCAPE:
            SetActive(false, false);
            return false;
        default:
            return true;
    }
}

// Goes straight to CEditBox, because the input field's own version would put the headword at the
// input's offsets.
bool CHeadwordWindow::SetPosition(int32_t x, int32_t y) {
    CChatWindow* chat = GetChatWindow();
    if (!chat) return CEditBox::SetPosition(x, y);
    const int32_t mx = chat->GetX(), my = chat->GetY();
    if (m_background) m_background->SetScreenPosition(mx + kHeadwordImageX, my + kImageY, 0);
    return CEditBox::SetPosition(mx + kHeadwordTextX, my + kTextY);
}

// ---- The chat text file runner ----

void RunChatTextFile(const char* line) {
    if (!line) return;
    char word[CHAT_HISTORY_TEXT] = {};
    FirstWord(line, word, sizeof word);
    // Falls through on purpose without a return: the second character is 'S', so the "/." test
    // below ends the call.
    if (std::strcmp(word, "/SHOWFPS") == 0) g_showFrameRate = g_showFrameRate ? 0 : 1;
    if (word[0] != '/' || word[1] != '.') return;
    // The query is all that follows "/.", spaces included, not just the first word.
    std::string query = line + 2;
    bool listOnly = false;
    if (!query.empty() && query.back() == '?') {
        query.pop_back();
        listOnly = true;
    }
    std::vector<ChatTopic> topics;
    // The file is read again on each call, so nothing is cached between queries; if it cannot be
    // read the call ends silently.
    if (!ReadChatTopicFile(CHAT_TOPIC_FILE, topics)) return;
    std::vector<size_t> chosen;
    // Only a query starting with a digit counts as a number. One past the last topic falls back to
    // the title search: with 20 topics, "/.99" looks for titles containing "99". An empty query
    // matches every title and so lists them all.
    const long number =
        !query.empty() && query[0] >= '0' && query[0] <= '9' ? std::strtol(query.c_str(), nullptr, 10) : -1;
    if (number >= 0 && size_t(number) < topics.size()) {
        chosen.push_back(size_t(number));
    } else {
        for (size_t i = 0; i < topics.size(); ++i)
            if (topics[i].title.find(query) != std::string::npos) chosen.push_back(i);
        ShowMessageWinF(3, CHAT_TOPIC_HEADER, query.c_str());
        // The chat keeps its last CHAT_LINE_CAPACITY lines and each title
        // takes one or more: of a longer list, only the titles it keeps are
        // put in, and it ends as the whole list would leave it.
        const size_t kept = std::min(chosen.size(), CHAT_LINE_CAPACITY);
        for (size_t k = chosen.size() - kept; k < chosen.size(); ++k)
            ShowMessageWinF(3, "%d: %s", int(chosen[k]), topics[chosen[k]].title.c_str());
    }
    // Only a single topic is spoken, whether picked by number or as the only title found; with
    // several matches the list is the whole answer.
    if (chosen.size() != 1 || listOnly || !g_pWindowMgr) return;
    auto* chat = dynamic_cast<CChatWindow*>(g_pWindowMgr->FindWindowByName(CHAT_WINDOW_NAME));
    if (!chat) return;
    // Starts the pending lines before the first is queued; the chat window then says them one at a
    // time.
    chat->StartPendingLines();
    for (const std::string& body : SplitChatTextLines(topics[chosen[0]].body)) chat->QueuePendingLine(body);
}
