/*
 * Shares five chat windows out among conversations and keeps the names whose talk is logged.
 * OnCommand and OnServerChat both look first for a shown window that has the partner, and take a
 * free slot when there is none. The slots are weak references, so a lookup through GetChatWin can
 * give null. m_loggedNames is filled from the list file at construction, changed in memory and
 * written back by Save, while ShowLogging passes each change on to the shown windows. The windows
 * have to be linked first: OnCommand does nothing until the five slots are filled.
 */
#include "windows/community/chat_log_list.h"

#include <algorithm>
#include <cstring>

#include "core/message.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "platform/paths.h"
#include "ui/message_box.h"
#include "windows/community/chat_log_files.h"
#include "windows/community/community_draw.h"
#include "windows/community/one_to_one_chat_window.h"
#include "windows/community/one_to_one_option_window.h"

namespace {

bool ChatLogListEmpty(const char* text) {
    return !text || !*text;
}

bool IsShown(const C1V1ChatWin* w) {
    return w && w->IsOpen();
}

}  // namespace

CChatLogList::CChatLogList() {
    Load();
}

// The list is written first, then each window still alive is told to forget this object, since it
// was handed a plain pointer in LinkWindow.
CChatLogList::~CChatLogList() {
    Save();
    for (CWeakRef& ref : m_chatWins)
        if (auto* w = ref.GetAs<C1V1ChatWin>()) w->SetChatLogList(nullptr);
    if (auto* options = m_optionWin.GetAs<C1V1OptionWin>()) options->SetChatLogList(nullptr);
}

// Chat windows take the next free slot in the order they come. One that comes after the fifth is
// left out and gets no pointer back to this object.
void CChatLogList::LinkWindow(CBaseWindow* window) {
    if (auto* chat = dynamic_cast<C1V1ChatWin*>(window)) {
        if (m_linkedChatWins >= ONE_TO_ONE_WINDOWS) return;
        m_chatWins[m_linkedChatWins++].Assign(chat);
        chat->SetChatLogList(this);
    } else if (auto* options = dynamic_cast<C1V1OptionWin*>(window)) {
        m_optionWin.Assign(options);
        options->SetChatLogList(this);
    }
}

C1V1ChatWin* CChatLogList::GetChatWin(int32_t slot) const {
    return slot >= 0 && slot < ONE_TO_ONE_WINDOWS ? m_chatWins[slot].GetAs<C1V1ChatWin>() : nullptr;
}

C1V1OptionWin* CChatLogList::GetOptionWin() const {
    return m_optionWin.GetAs<C1V1OptionWin>();
}

bool CChatLogList::Load() {
    m_refuseAll = 0;
    // The owner name has to stand before the read, which compares it with the owner stored in the
    // file.
    CopyRecordText(m_ownerName, PlayerIdentityName());
    ReadChatLogList();
    return true;
}

// The names are dropped whether or not the write succeeds, so another Save without a Load in
// between would write an empty list.
bool CChatLogList::Save() {
    const bool written = WriteChatLogList();
    m_loggedNames.clear();
    return written;
}

// True means that the file could be read. A list of another owner, or a damaged one, also gives
// true, with no names.
bool CChatLogList::ReadChatLogList() {
    m_loggedNames.clear();
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(CHAT_LOG_LIST_FILE, bytes, CHAT_LOG_LIST_MAX_SIZE)) return false;
    ParseChatLogList(bytes.data(), bytes.size(), m_ownerName, &m_loggedNames);
    return true;
}

bool CChatLogList::WriteChatLogList() {
    const std::vector<uint8_t> bytes = BuildChatLogList(m_ownerName, m_loggedNames);
    return plat::WriteFileAtomic(CHAT_LOG_LIST_FILE, bytes.data(), bytes.size());
}

int32_t CChatLogList::CountShown() const {
    int32_t shown = 0;
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS; ++i) shown += IsShown(GetChatWin(i));
    return shown;
}

// False means that no new window was wanted: a slot is unlinked, the name is too long, its window
// was raised instead, or code 6 named the player. True means that a window was opened or that the
// five were taken. An empty name skips the name checks and opens a window without a partner.
bool CChatLogList::OnCommand(int32_t code, const char* name) {
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS; ++i)
        if (!GetChatWin(i)) return false;
    if (!ChatLogListEmpty(name)) {
        // A longer name than a character's matches no window and opens none.
        if (std::strlen(name) > 16) return false;
        if (IsWindowOpenForName(name)) {
            RaiseWindowByName(name);
            return false;
        }
        if (code == 6 && SameText(name, PlayerCharName())) return false;
    }
    if (CountShown() >= ONE_TO_ONE_WINDOWS) {
        if (ChatLogListEmpty(name) || code == 6)
            ShowOkBox(nullptr, GetTableText(14, ONE_TO_ONE_ALL_OPEN_ROW));
        return true;
    }
    // Code 6 becomes 2 for the window, but not before the checks above, which still need to tell
    // the two apart.
    if (code == 6) code = 2;
    // Counted before the new window opens, so that it cannot be among the bars.
    const int32_t docked = CountBars(nullptr);
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS; ++i)
        if (C1V1ChatWin* w = GetChatWin(i); !IsShown(w)) {
            w->Open(docked, code, name);
            return true;
        }
    return true;
}

// A window sliding or shrinking towards the bars already counts. With one window open, one a bar
// and one sliding in, the result is 2.
int32_t CChatLogList::CountBars(const C1V1ChatWin* except) const {
    int32_t bars = 0;
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS; ++i) {
        const C1V1ChatWin* w = GetChatWin(i);
        if (w == except || !IsShown(w)) continue;
        const int32_t state = w->GetDisplayState();
        bars += state == CHAT_BAR || state == CHAT_SLIDING_IN || state == CHAT_SHIFTING ||
                state == CHAT_SHRINKING;
    }
    return bars;
}

// Kinds 0 to 3 go to the partner's window if one is shown. Without one, kinds 0 to 2 are dropped
// and kind 3 opens a window for the sender, or sends the busy answer when the five are taken.
bool CChatLogList::OnServerChat(const char* name, uint8_t kind, const char* text) {
    if (kind > 3 || ChatLogListEmpty(name)) return true;
    C1V1ChatWin* target = nullptr;
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS && !target; ++i)
        if (C1V1ChatWin* w = GetChatWin(i); IsShown(w) && SameText(w->GetPartner(), name)) target = w;
    if (target) {
        target->OnChatReply(name, kind, text);
        return true;
    }
    if (kind != 3) return true;
    if (CountShown() >= ONE_TO_ONE_WINDOWS) {
        GameSession().SendChatToName(name, GetTableText(14, ONE_TO_ONE_BUSY_REPLY_ROW), 19);
        return true;
    }
    // OnCommand does not tell which slot it took, so the slots are searched again for the window
    // that now has the partner. If none has it, the text is dropped.
    OnCommand(1, name);
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS; ++i)
        if (C1V1ChatWin* w = GetChatWin(i); IsShown(w) && SameText(w->GetPartner(), name)) {
            w->OnChatReply(name, kind, text);
            break;
        }
    return true;
}

// Names are compared byte for byte and in full, while the windows are matched through SameText.
bool CChatLogList::IsChatLogged(const char* name) const {
    return name && std::find(m_loggedNames.begin(), m_loggedNames.end(), name) != m_loggedNames.end();
}

// A null name stands for every partner, as ClearLoggedNames uses it.
void CChatLogList::ShowLogging(const char* name, bool on) {
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS; ++i)
        if (C1V1ChatWin* w = GetChatWin(i); IsShown(w) && (!name || SameText(w->GetPartner(), name)))
            on ? w->SetLogImageOn() : w->SetLogImageOff();
}

// The cut copy is what is stored and shown, so the entry equals what the file gives back on the
// next run. A name added twice is held twice, and one RemoveLoggedName takes out one entry.
bool CChatLogList::AddLoggedName(const char* name) {
    if (ChatLogListEmpty(name)) return false;
    char copy[CHAT_LOG_NAME_SIZE] = {};
    CopyRecordText(copy, name);
    m_loggedNames.emplace_back(copy);
    ShowLogging(copy, true);
    return true;
}

// The name is read again after the erase, so it must not point into a string of m_loggedNames.
bool CChatLogList::RemoveLoggedName(const char* name) {
    auto it = name ? std::find(m_loggedNames.begin(), m_loggedNames.end(), name) : m_loggedNames.end();
    if (it == m_loggedNames.end()) return false;
    m_loggedNames.erase(it);
    ShowLogging(name, false);
    return true;
}

void CChatLogList::ClearLoggedNames() {
    m_loggedNames.clear();
    ShowLogging(nullptr, false);
}

bool CChatLogList::WriteMessengerLog(const char* partner, const char* text, bool own) {
    if (!IsChatLogged(partner) || !HasPlayerChar()) return false;
    // The file is the partner's for both sides of the talk; own changes the speaker and the line's
    // colour.
    AppendMessengerLog(partner, own ? PlayerCharName() : partner, text, own);
    return true;
}

bool CChatLogList::IsWindowOpenForName(const char* name) const {
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS; ++i)
        if (C1V1ChatWin* w = GetChatWin(i); IsShown(w) && SameText(w->GetPartner(), name)) return true;
    return false;
}

// This looks at the typed name, where IsWindowOpenForName looks at the partner. One window holding
// the name gives false, two give true.
bool CChatLogList::IsNameOpenElsewhere(const char* name) const {
    if (ChatLogListEmpty(name)) return false;
    int32_t holding = 0;
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS; ++i)
        if (C1V1ChatWin* w = GetChatWin(i); IsShown(w) && SameText(w->GetTypedPartner(), name)) ++holding;
    return holding >= 2;
}

// The loop goes on after a match, so two windows holding the same name are both raised.
void CChatLogList::RaiseWindowByName(const char* name) {
    for (int32_t i = 0; i < ONE_TO_ONE_WINDOWS; ++i) {
        C1V1ChatWin* w = GetChatWin(i);
        if (!IsShown(w) || !(SameText(w->GetTypedPartner(), name) || SameText(w->GetPartner(), name)))
            continue;
        // Open: brought forward. On its way to open: brought forward, the
        // focus comes as it arrives. A bar, or one sliding or moving to the
        // bars: it opens.
        const int32_t state = w->GetDisplayState();
        if (state == CHAT_OPEN) {
            w->SetActive(true, false);
            w->FocusTalkEdit();
        } else if (state == CHAT_OPENING) {
            w->SetActive(true, false);
        } else {
            w->Undock();
        }
    }
}
