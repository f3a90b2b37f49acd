/*
 * Runs the screen where the player picks, enters with, makes or deletes a character.
 * ProcessMessages takes a character list from the session or the window's port, and
 * LoadCharacterList turns it into preview characters, pets and copied names. Clicks and keys move
 * m_selected and m_first, or record a choice in m_result and switch the buttons' input off.
 * Entering and deleting send a request and set m_entering or m_deleting; Update then watches the
 * session's notice for the answer and gives the buttons back. A deletion passes through the
 * question box and, for some characters, a second window that asks for a text.
 */
#include "windows/play/char_select_window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/field_sound.h"
#include "core/app_state.h"
#include "core/config.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/rich_text.h"
#include "graphics/text_renderer.h"
#include "net/game_session.h"
#include "net/handlers/login_records.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "ui/message_box.h"
#include "ui/question_hold.h"
#include "ui/text_colours.h"
#include "ui/window_mgr.h"
#include "windows/play/email_edit_window.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_events.h"
#include "world/chars/char_services.h"

namespace {

constexpr char kCharSelectImage[] = "Select_Char_Window";
constexpr int kCharSelectTextTable = 14;
// Draw adds the button's number to kRowHintSelect, so rows 30 to 33 are the hints of the first
// four buttons, in the order of kCharSelectButtons.
constexpr int kRowHintSelect = 30, kRowNoSelection = 35, kRowDeleting = 34, kRowDeleteQuestion = 36;
// Characters whose byte lies in this range need the confirmation text to be deleted.
constexpr uint8_t kProtectedFirst = 11, kProtectedLast = 20;
constexpr uint8_t kPetColourCount = 8;

struct CharSelectButtonSpec {
    const char* name;
    uint8_t image;
    int32_t x, y;  // from the window's corner
};
// The order must be that of the Button values: Create and SetPosition use one index for both, and
// Draw counts on the four choices coming before the arrows.
constexpr CharSelectButtonSpec kCharSelectButtons[CCharSelectWindow::kButtonCount] = {
    {"SEL_CHAR_WND_SELECT_BUTTON", 1, 563, 317},   {"SEL_CHAR_WND_BACK_BUTTON", 3, 563, 437},
    {"SEL_CHAR_WND_MAKE_BUTTON", 2, 563, 357},     {"SEL_CHAR_WND_Delete_BUTTON", 7, 563, 397},
    {"SEL_CHAR_WND_LEFTARROW_BUTTON", 4, 96, 157}, {"SEL_CHAR_WND_RIGHTARROW_BUTTON", 5, 674, 157},
};

// Takes a null character or one without an animation, so callers can run over all the places,
// empty ones included.
void PlayMotion(CChar* character, uint8_t motion) {
    if (CAniObject* ani = character ? character->GetAniObject() : nullptr) {
        ani->SetMotion(motion);
        ani->Play(true);
    }
}

void FadeOutMusic() {
    if (IFieldSound* sound = GetFieldSound()) sound->FadeOutMusic();
}

}  // namespace

CCharSelectWindow::CCharSelectWindow() {
    CCharSelectWindow::Create();
}

// Release runs here too, so that a list still held goes back to the session when the window is
// destroyed.
CCharSelectWindow::~CCharSelectWindow() {
    CCharSelectWindow::Release();
}

bool CCharSelectWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(kCharSelectImage);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, CHAR_SELECT_WINDOW_NAME, image, image == 0);
    if (m_pAniObject) {
        m_pAniObject->SetMotion(0);
        m_pAniObject->SetDirection(2);
    }
    m_listReady = 0;
    SetKindId(0);
    m_shownSlots = kShownSlots;
    // A double click is its own event here: it enters the game.
    m_doubleClickAsClick = 0;
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[i].Assign(
            MakeChildButton(kCharSelectButtons[i].name, this, image, kCharSelectButtons[i].image));
    // The arrows stay hidden until a list has more characters than the places shown.
    for (Button arrow : {kLeftArrow, kRightArrow})
        if (CButton* button = GetButton(arrow)) button->Hide();
    for (auto& frame : m_slotFrames) frame = MakeWindowImage(image, 6, 2);
    m_marker = MakeWindowImage(image, 1, 12);
    if (m_marker) m_marker->Play(true);
    m_first = m_count = 0;
    m_selected = -1;
    m_result = CHAR_SELECT_NONE;
    m_deleting = m_confirming = m_entering = 0;

    auto* box = new CMessageBox(nullptr, true, true, false, 0);
    // Both answers come to this window's own port, where ProcessMessages tells them apart by
    // m_extra.
    box->SetOkNotify(true, GetPort(), 0);
    box->SetCancelNotify(true, GetPort(), 0);
    AddChild(box);
    box->CentreOnScreen();
    box->Hide();
    m_deleteBox.Assign(box);

    auto* confirm = new CEMailEditWindow;
    AddChild(confirm);
    confirm->SetActive(true, false);
    confirm->Hide();
    m_confirmWindow.Assign(confirm);
    m_askedName[0] = m_confirmName[0] = '\0';

    m_message[0] = '\0';
    m_deletingName[0] = '\0';
    m_list.reset();
    // Comes after the buttons are made, because SetPosition is what puts each of them at its
    // offset from the table.
    SetPosition(0, 0);
    return true;
}

bool CCharSelectWindow::Release() {
    for (auto& frame : m_slotFrames) frame.reset();
    m_marker.reset();
    ClearCharacters();
    // The list goes back to the session, where the ProcessMessages of a later window finds it and
    // loads it without a new one from the server. After TakeCarriedList there is nothing left to
    // give back.
    if (m_list) GameSession().m_charList = std::move(m_list);
    return CBaseWindow::Release();
}

bool CCharSelectWindow::SetPosition(int32_t x, int32_t y) {
    for (int i = 0; i < kButtonCount; ++i)
        if (CButton* button = GetButton(Button(i)))
            button->SetPosition(x + kCharSelectButtons[i].x, y + kCharSelectButtons[i].y);
    return CBaseWindow::SetPosition(x, y);
}

CPlayerChar* CCharSelectWindow::GetChar(int index) const {
    return index >= 0 && index < kMaxChars ? m_chars[index].get() : nullptr;
}

CPetChar* CCharSelectWindow::GetPet(int index) const {
    return index >= 0 && index < kMaxChars ? m_pets[index].get() : nullptr;
}

CAniObject* CCharSelectWindow::GetSlotFrame(int slot) const {
    return slot >= 0 && slot < kShownSlots ? m_slotFrames[slot].get() : nullptr;
}

CMessageBox* CCharSelectWindow::GetDeleteBox() const {
    return m_deleteBox.GetAs<CMessageBox>();
}

CEMailEditWindow* CCharSelectWindow::GetConfirmWindow() const {
    return m_confirmWindow.GetAs<CEMailEditWindow>();
}

// ---- The list ----

void CCharSelectWindow::LoadCharacterList(const CCharListMsg& list) {
    // Also sets m_selected to -1, so an empty list ends with no selection.
    ClearCharacters();
    // Exchange sort by character id: each later entry with a smaller id
    // changes places with the current one at once.
    std::vector<const CCharListEntry*> entries;
    for (uint32_t i = 0; i < list.Count(); ++i) entries.push_back(&list.Entry(i));
    // Ids 30, 10, 20 become 10, 30, 20 in the first pass and 10, 20, 30 in the second. The test is
    // strict, so equal ids do not change places with each other.
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j]->m_charId < entries[i]->m_charId) std::swap(entries[i], entries[j]);
    // The window has six places: the first six after sorting.
    const int count = int(std::min<size_t>(entries.size(), kMaxChars));
    for (int k = 0; k < count; ++k) {
        const CCharListEntry& entry = *entries[size_t(k)];
        auto player = std::make_unique<CPlayerChar>();
        player->Setup(entry.m_value, nullptr, 0, uint32_t(k), -1);
        if (CCharData* data = player->GetData()) data->m_appearanceKind = entry.m_kind;
        if (CCharController* controller = player->GetController()) {
            uint32_t itemIndex = 0;
            // An id of -1 is an empty place and uses up no index: with -1, 500, -1, 700 the item
            // 500 gets index 0 and 700 gets index 1.
            for (int32_t itemId : entry.m_optional) {
                if (itemId == -1) continue;
                auto item = std::make_unique<CCharItemMsg>();
                item->Set(uint32_t(itemId), itemIndex++, 0, "");
                PostMessageTo(0, player.get(), 0, CHAR_EVENT_ITEM, std::move(item), nullptr);
            }
            // The items were only posted. This window's Update runs the animations and effects but
            // not the controllers, so the messages are worked off here.
            controller->ProcessMessages();
        }
        if (entry.m_value2 != 0) {
            auto pet = std::make_unique<CPetChar>();
            pet->SetupPreview(entry.m_value2);
            // m_value3 packs eight colours of 3 bits, the lowest bits first: 0x1A gives colour 0
            // the value 2, colour 1 the value 3 and the rest 0.
            for (uint8_t c = 0; c < kPetColourCount; ++c)
                pet->m_colours[c] = uint8_t((entry.m_value3 >> (3 * c)) & 7);
            pet->SetDirection(8);
            m_pets[k] = std::move(pet);
        }
        player->SetDirection(8);
        m_chars[k] = std::move(player);
        // Name and byte are copied, so drawing, entering and deleting do not depend on the list
        // staying alive.
        CopyRecordText(m_names[k], entry.m_name);
        m_bytes[k] = entry.m_byte;
    }
    for (int k = 0; k < count; ++k) {
        PlayMotion(m_chars[k].get(), 0);
        PlayMotion(m_pets[k].get(), 0);
    }
    CopyRecordText(m_listText, list.Account());
    m_count = count;
    m_first = 0;
    // The first character is selected by hand, since SelectCharacter does nothing while IsBusy()
    // holds. Motion 2 marks the selected character; its pet keeps motion 0.
    if (count > 0) {
        m_selected = 0;
        PlayMotion(m_chars[0].get(), 2);
        PlayMotion(m_pets[0].get(), 0);
    }
    // Direction 0 is the frame of the selected character and 2 that of the others, as in
    // SelectCharacter.
    for (int k = 0; k < kShownSlots; ++k)
        if (m_slotFrames[k]) m_slotFrames[k]->SetDirection(k == 0 && count > 0 ? 0 : 2);
    if (CButton* left = GetButton(kLeftArrow)) left->Hide();
    if (CButton* right = GetButton(kRightArrow)) count > kShownSlots ? right->Show() : right->Hide();
    // A new character needs a free place, so a full list turns the make button's input off.
    SetButtonsTakeInput({GetButton(kMake)}, count < kMaxChars);
    if (count > 0 && !IsBusy()) SetButtonsTakeInput({GetButton(kSelect)}, true);
}

// Leaves the old names and bytes in place: they are read only below m_count, which is 0 from here
// until the next list.
void CCharSelectWindow::ClearCharacters() {
    for (int k = 0; k < kMaxChars; ++k) {
        m_pets[k].reset();
        m_chars[k].reset();
    }
    m_count = 0;
    m_first = 0;
    m_selected = -1;
}

// Hands the ownership to the caller and leaves m_list empty, so Release no longer returns the list
// to the session.
std::unique_ptr<CMsgPayload> CCharSelectWindow::TakeCarriedList() {
    return std::unique_ptr<CMsgPayload>(m_list.release());
}

// ---- Selection and paging ----

void CCharSelectWindow::SelectCharacter(int32_t index) {
    // Indexes outside the list are ignored, so the old selection stays. The index counts from the
    // start of the list and not from the first place shown.
    if (IsBusy() || index < 0 || index >= m_count) return;
    for (auto& frame : m_slotFrames)
        if (frame) frame->SetDirection(2);
    // All characters go back to rest first, so that just one plays the selected motion.
    for (int k = 0; k < kMaxChars; ++k) {
        PlayMotion(m_chars[k].get(), 0);
        PlayMotion(m_pets[k].get(), 0);
    }
    m_selected = index;
    PlayMotion(m_chars[index].get(), 2);
    PlayMotion(m_pets[index].get(), 0);
    // A character paged out of view can be selected; then no frame is lit. With m_first = 1, index
    // 3 lights frame 2.
    if (index >= m_first && index < m_first + m_shownSlots)
        if (CAniObject* frame = GetSlotFrame(index - m_first)) {
            frame->SetDirection(0);
            frame->ResetLayers();
        }
    SetButtonsTakeInput({GetButton(kSelect)}, true);
}

void CCharSelectWindow::PageRight() {
    if (m_count <= 0) return;
    if (CButton* left = GetButton(kLeftArrow)) left->Show();
    // Moves on by one character, not by a full page. With five characters and three places m_first
    // goes 0, 1, 2; at 2 the last one is in view and the right arrow goes.
    ++m_first;
    if (m_first + m_shownSlots >= m_count) {
        m_first = std::max(m_count - m_shownSlots, 0);
        if (CButton* right = GetButton(kRightArrow)) right->Hide();
    }
    // Selecting the same character again moves the lit frame to the place it now has, or puts it
    // out when the character has left the view.
    SelectCharacter(m_selected);
}

void CCharSelectWindow::PageLeft() {
    if (m_count <= 0) return;
    // Steps back by one and stops at 0, where the left arrow is hidden.
    m_first = std::max(m_first - 1, 0);
    if (m_count > m_shownSlots)
        if (CButton* right = GetButton(kRightArrow)) right->Show();
    if (m_first == 0)
        if (CButton* left = GetButton(kLeftArrow)) left->Hide();
    SelectCharacter(m_selected);
}

int32_t CCharSelectWindow::SlotAt(int32_t x, int32_t y) const {
    // The bounds do not add m_x or m_y: they fit the window at (0, 0), where Create puts it.
    if (x < 131 || x > 657 || y < 101 || y > 255) return -1;
    // Places are 183 pixels wide: x = 320 gives 189 / 183 = 1, and x = 657, the last one allowed,
    // gives 2. A place with no character behind it gives -1.
    const int32_t slot = std::clamp((x - 131) / 183, 0, kMaxChars - 1);
    return slot < m_shownSlots && m_first + slot < m_count && m_chars[m_first + slot] ? slot : -1;
}

// ---- Choices ----

void CCharSelectWindow::ShowButtons(bool show) {
    // Changes only whether the four choices take input; the arrows are left as they are.
    if (!show) {
        SetButtonsTakeInput({GetButton(kSelect), GetButton(kBack), GetButton(kMake), GetButton(kDelete)},
                            false);
        return;
    }
    // The select button comes back only with a selection, and the make button only with a free
    // place.
    if (m_selected >= 0) SetButtonsTakeInput({GetButton(kSelect)}, true);
    SetButtonsTakeInput({GetButton(kBack), GetButton(kDelete)}, true);
    SetButtonsTakeInput({GetButton(kMake)}, m_count < kMaxChars);
}

void CCharSelectWindow::ShowBackButtonOnly() {
    // These are hidden outright, and ShowButtons(true) does not call Show on them.
    for (Button hidden : {kSelect, kMake, kDelete, kLeftArrow, kRightArrow})
        if (CButton* button = GetButton(hidden)) button->Hide();
    SetButtonsTakeInput({GetButton(kBack)}, true);
}

void CCharSelectWindow::SetMessageText(const char* text) {
    CopyRecordText(m_message, text ? text : "");
}

void CCharSelectWindow::EnterGame() {
    // Return and a click on the select button can come here without a selection, so the case gets
    // its own message.
    if (m_selected < 0 || m_selected >= m_count) {
        ShowOkBox(this, GetTableText(kCharSelectTextTable, kRowNoSelection));
        return;
    }
    m_result = CHAR_SELECT_ENTER;
    ShowButtons(false);
    FadeOutMusic();
    CGameSession& session = GameSession();
    session.SendCharSelect(m_names[m_selected]);
    CopyRecordText(g_currentCharName, m_names[m_selected]);
    // The session's notice is emptied before m_entering is set, because Update takes a pending
    // notice with value 0 as a refusal.
    session.m_noticeFlag = 0;
    session.m_noticeValue = 0;
    m_entering = 1;
}

void CCharSelectWindow::SetAction(int32_t action) {
    m_result = action;
    // Going back to no action also ends the wait for the server; other actions leave m_entering
    // alone.
    if (action == CHAR_SELECT_NONE) m_entering = 0;
}

void CCharSelectWindow::GoBack() {
    m_result = CHAR_SELECT_BACK;
    GameSession().m_loginFlow = 0;
    FadeOutMusic();
    ShowButtons(false);
}

void CCharSelectWindow::MakeCharacter() {
    // Only the choice is recorded; nothing is sent to the server from here.
    m_result = CHAR_SELECT_CREATE;
    ShowButtons(false);
}

void CCharSelectWindow::AskDelete() {
    CMessageBox* box = GetDeleteBox();
    // Nothing selected: there is no one to ask about.
    if (!box || m_selected < 0 || m_selected >= m_count) return;
    box->SetButtons(true, true, 0);
    box->CentreOnScreen();
    box->Show();
    box->SetActive(true, false);
    box->ClearText();
    box->AddText(
        FormatTableText(GetTableText(kCharSelectTextTable, kRowDeleteQuestion), {m_names[m_selected]})
            .c_str(),
        kRichWhite);
    // ProcessMessages knows the answer by this kind, so it has to be set before the box can be
    // answered.
    box->SetKindId(CHAR_DELETE_BOX_KIND);
    // The question names the character selected: none other is picked under it.
    HoldWhileAsking(this, box);
    // The name is kept and not the index: a list that arrives while the question is open may put
    // another character at that index.
    CopyRecordText(m_askedName, m_names[m_selected]);
}

void CCharSelectWindow::DeleteCharacter(int32_t index) {
    // FindCharacter gives -1 for a character no longer listed, and that ends the deletion here.
    if (index < 0 || index >= m_count) return;
    const uint8_t value = m_bytes[index];
    // Bytes 11 to 20 go to the confirmation window; 10 and 21 are deleted at once, with no text.
    if (value < kProtectedFirst || value > kProtectedLast) {
        SendDelete(m_names[index], nullptr);
        return;
    }
    CEMailEditWindow* confirm = GetConfirmWindow();
    if (!confirm) return;
    confirm->ResetAndShow();
    // From here Update waits for the confirmation window to close and then sends the request or
    // gives the buttons back.
    m_confirming = 1;
    ShowButtons(false);
    CopyRecordText(m_confirmName, m_names[index]);
}

int32_t CCharSelectWindow::FindCharacter(const char* name) const {
    // An empty name matches nothing, so a name that was never set cannot pick out a character.
    if (!name || !*name) return -1;
    for (int32_t k = 0; k < m_count; ++k)
        if (std::strcmp(m_names[k], name) == 0) return k;
    return -1;
}

void CCharSelectWindow::SendDelete(const char* name, const char* confirmation) {
    // A copy is kept because the files are removed by this name when the answer comes, and the
    // list may have changed by then.
    CopyRecordText(m_deletingName, name);
    SetMessageText(GetTableText(kCharSelectTextTable, kRowDeleting));
    GameSession().RequestCharDelete(m_deletingName, confirmation);
    m_deleting = 1;
    // Set again by each list that arrives, which tells Update whether the characters shown are
    // newer than this request.
    m_listSinceDelete = 0;
    m_deleteStart = plat::timeGetTime();
    ShowButtons(false);
}

void CCharSelectWindow::DeleteCharacterFiles(const char* name) {
    // The name is the server's: it may only name files in the working folder.
    if (!name || !plat::IsPlainFileName(name)) return;
    for (const char* extension : {".CMD", ".EMD"}) {
        const std::string file = plat::FileInside("", std::string(name) + extension);
        if (!file.empty()) plat::RemoveFile(file);
    }
}

// ---- Frame ----

bool CCharSelectWindow::ProcessMessages() {
    CGameSession& session = GameSession();
    if (session.m_charList) {
        // The move empties the session's pointer, so one list is loaded once and not on every
        // frame.
        m_list = std::move(session.m_charList);
        LoadCharacterList(*m_list);
        m_listReady = 1;
        m_listSinceDelete = 1;
    }
    while (CMsg* msg = GetPort()->Pop()) {
        // Pop gives up the message, and this owner frees it at the end of the pass, whichever
        // branch is taken.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == MESSAGE_BOX_ANSWER && msg->m_senderId == CHAR_DELETE_BOX_KIND) {
            // The remembered name is looked up in the present list, so the character named in the
            // question is the one deleted. Either answer closes the box.
            if (msg->m_extra != 0 && m_selected >= 0) DeleteCharacter(FindCharacter(m_askedName));
            if (CMessageBox* box = GetDeleteBox()) box->Hide();
        } else if (msg->m_eventId == MSG_CHAR_LIST) {
            if (auto* list = ReadRecord<CCharListMsg>(msg->m_pPayload.get())) {
                // The list is the payload itself, so the message must let go of it before m_list
                // takes it; otherwise both would free it. A payload that does not read as a list
                // stays with the message.
                msg->m_pPayload.release();
                m_list.reset(list);
                LoadCharacterList(*m_list);
                m_listReady = 1;
                m_listSinceDelete = 1;
            }
        }
    }
    return true;
}

bool CCharSelectWindow::Update() {
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    CGameSession& session = GameSession();
    if (m_confirming) {
        CEMailEditWindow* confirm = GetConfirmWindow();
        // The confirmation is over once its window is hidden or gone. The request goes out only if
        // the text was confirmed and the character is still listed.
        if (!confirm || !confirm->IsDrawOn()) {
            m_confirming = 0;
            if (confirm && confirm->IsConfirmed() && FindCharacter(m_confirmName) >= 0)
                SendDelete(m_confirmName, confirm->GetText());
            else
                ShowButtons(true);
        }
    }
    // A pending notice is left to the next block, so an answer that came in is used even when the
    // wait has just run out.
    if (m_deleting && !session.IsNoticePending() &&
        (!session.CanQueue() || plat::timeGetTime() - m_deleteStart > SESSION_ANSWER_WAIT_MS)) {
        // No answer will come (the connection is gone or the time is up): the
        // character and its files stay.
        m_deleting = 0;
        m_deletingName[0] = '\0';
        ShowButtons(true);
        ShowOkBox(this, GetTableText(kCharSelectTextTable, SESSION_ANSWER_TIMED_OUT_ROW));
    }
    if (m_deleting && session.IsNoticePending()) {
        m_deleting = 0;
        ShowButtons(true);
        // The files go only once the server has deleted the character.
        if (session.m_noticeValue != 0) DeleteCharacterFiles(m_deletingName);
        m_deletingName[0] = '\0';
        // A deletion empties the list until the server's new one comes; one
        // that came with the answer was read before it and stays.
        if (session.m_loginResult == 0 && !m_listSinceDelete) ClearCharacters();
        SetMessageText(session.m_noticeText);
        if (CMessageBox* box = GetDeleteBox()) box->Hide();
    }
    // Only a refusal is handled here: with any other value m_entering stays set and the buttons
    // stay off.
    if (m_entering && session.IsNoticePending() && session.m_noticeValue == 0) {
        m_entering = 0;
        ShowButtons(true);
    }
    for (int k = 0; k < kMaxChars; ++k)
        for (CChar* character :
             {static_cast<CChar*>(m_chars[k].get()), static_cast<CChar*>(m_pets[k].get())}) {
            if (!character) continue;
            if (CAniObject* ani = character->GetAniObject()) ani->Update();
            if (ICharEffectList* effects = character->GetEffects()) effects->Update();
        }
    for (auto& frame : m_slotFrames)
        if (frame) frame->Update();
    if (m_marker) m_marker->Update();
    return true;
}

// A button that is hidden or takes no input does not count, so its hint is not shown.
bool CCharSelectWindow::MouseOver(CButton* button) {
    return button && button->IsDrawOn() && button->IsInputOn() &&
           IsClickOn(button, WindowMouseX(), WindowMouseY());
}

void CCharSelectWindow::DrawCharacter(int index, int32_t x, int32_t y) {
    // The pet comes first, so the character is painted over it where they overlap.
    for (CChar* character :
         {static_cast<CChar*>(m_pets[index].get()), static_cast<CChar*>(m_chars[index].get())}) {
        CAniObject* ani = character ? character->GetAniObject() : nullptr;
        if (!ani) continue;
        ICharEffectList* effects = character->GetEffects();
        // The position is set on every call because Draw paints the selected character twice in a
        // frame, in its place above and in the larger view. The pet stands 40 pixels to the right.
        ani->SetScreenPosition(character == m_pets[index].get() ? x + 40 : x, y, 0);
        // The effects are moved to the same point and then split around the body: one part before
        // it, the other after it.
        if (effects) {
            effects->UpdateAllWith(ani->m_screenX, ani->m_screenY, 0);
            effects->DrawBehind();
        }
        ani->Draw();
        if (effects) effects->DrawInFront();
    }
}

bool CCharSelectWindow::Draw() {
    // The option is forced to 1 for this window's drawing, and each way out has to put the old
    // value back.
    const uint8_t option = g_options.GetByte(OPT_SCENE_FORCED);
    g_options.SetByte(OPT_SCENE_FORCED, 1);
    // The two dialogs are drawn last, over the characters.
    CBaseWindow* dialogs[2] = {GetDeleteBox(), GetConfirmWindow()};
    bool shown[2] = {};
    for (int i = 0; i < 2; ++i)
        if (dialogs[i]) {
            // The dialogs are switched off so that the base draw skips them; their state is
            // remembered and restored straight after it.
            shown[i] = dialogs[i]->IsDrawOn();
            dialogs[i]->SetDrawOn(false);
        }
    CWeakRef self(this);
    CBaseWindow::Draw();
    // With the window gone its dialogs may be gone too, so only the global option is restored.
    if (!self) {
        g_options.SetByte(OPT_SCENE_FORCED, option);
        return true;
    }
    for (int i = 0; i < 2; ++i)
        if (dialogs[i]) dialogs[i]->SetDrawOn(shown[i]);

    for (int k = 0; k < kShownSlots; ++k) {
        if (m_slotFrames[k]) {
            m_slotFrames[k]->SetScreenPosition(m_x + 133 + 183 * k, m_y + 103, 0);
            m_slotFrames[k]->Draw();
        }
        const int index = m_first + k;
        // The last places may have no character. The frames move with m_x and m_y, while the
        // characters stand at fixed points: for k = 1 at x = 395.
        if (index < m_count && index < kMaxChars) DrawCharacter(index, 212 + 183 * k, 208);
    }
    CSurfaceResource* surface = g_pDirectDraw ? g_pDirectDraw->GetRenderSurface() : nullptr;
    if (m_selected >= 0 && m_selected < m_count) {
        DrawCharacter(m_selected, 211, 425);
        if (surface && g_pTextRenderer) {
            g_pTextRenderer->DrawString(surface, 352, 327, m_names[m_selected], 0, kWhite, 1, true);
            g_pTextRenderer->DrawString(surface, 352, 349, m_listText, 0, kWhite, 1, true);
            g_pTextRenderer->DrawUInt(surface, 352, 371, m_bytes[m_selected], 0, kWhite, 1, true);
        }
    }
    for (int i = 0; i < 4; ++i)
        if (MouseOver(GetButton(Button(i))))
            SetMessageText(GetTableText(kCharSelectTextTable, kRowHintSelect + i));
    if (g_pTextRenderer && m_message[0])
        g_pTextRenderer->DrawWrappedString(0, 352, 432, 23, 2, m_message, 0, kWhite, 1, true);
    if (m_marker) {
        m_marker->SetScreenPosition(529, 465, 0);
        m_marker->Draw();
    }
    for (int i = 0; i < 2; ++i)
        if (dialogs[i] && shown[i]) dialogs[i]->Draw();
    g_options.SetByte(OPT_SCENE_FORCED, option);
    return true;
}

// ---- Input ----

// While the delete question is open the window takes no input (it holds
// the window): the selection stays the one it names.
bool CCharSelectWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A press on the window itself selects the character under it, and the base class still
        // gets the event.
        if (button == 0)
            if (const int32_t slot = SlotAt(x, y); slot >= 0) SelectCharacter(m_first + slot);
        return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    }
    // While IsBusy() holds the choices are skipped, and the event goes on to the control itself at
    // the end.
    if (button == 0 && !IsBusy() && IsClickOn(control, x, y)) {
        if (control == GetButton(kLeftArrow)) {
            PageLeft();
            return false;
        }
        if (control == GetButton(kRightArrow)) {
            PageRight();
            return false;
        }
        if (control == GetButton(kSelect)) {
            EnterGame();
            return false;
        }
        if (control == GetButton(kMake)) {
            MakeCharacter();
            return false;
        }
        if (control == GetButton(kBack)) {
            GoBack();
            return false;
        }
        if (control == GetButton(kDelete)) {
            AskDelete();
            return false;
        }
    }
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CCharSelectWindow::OnDoubleClick(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control && button == 0 && IsActive() && !IsBusy())
        if (const int32_t slot = SlotAt(x, y); slot >= 0) {
            // The selection comes first, because EnterGame sends the name at m_selected.
            SelectCharacter(m_first + slot);
            EnterGame();
            return false;
        }
    return CBaseWindow::OnDoubleClick(button, x, y, control);
}

bool CCharSelectWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (control) return CBaseWindow::OnKeyDown(key, control);
    switch (key) {
        case plat::VK_RIGHT: {
            if (IsBusy() || m_count <= 0) return false;
            int32_t next = m_selected + 1;
            // Past the last character the selection wraps to the first, so the view and both
            // arrows are set back to the start by hand.
            if (next >= m_count) {
                next = 0;
                m_first = 0;
                if (CButton* left = GetButton(kLeftArrow)) left->Hide();
                if (m_count > m_shownSlots)
                    if (CButton* right = GetButton(kRightArrow)) right->Show();
            }
            // The selection moves first and the view follows until it holds it: with three places
            // and m_first = 0, going from 2 to 3 pages once. PageRight stops at the end of the
            // list, which still shows the last character, so the loop ends.
            SelectCharacter(next);
            while (m_selected >= m_first + m_shownSlots) PageRight();
            return false;
        }
        case plat::VK_LEFT: {
            if (IsBusy() || m_count <= 0) return false;
            int32_t next = m_selected - 1;
            // Before the first character the selection wraps to the last: with five characters and
            // three places m_first becomes 2, which shows 2 to 4.
            if (next < 0) {
                next = m_count - 1;
                m_first = std::max(m_count - m_shownSlots, 0);
                if (CButton* right = GetButton(kRightArrow)) right->Hide();
                if (m_count > m_shownSlots)
                    if (CButton* left = GetButton(kLeftArrow)) left->Show();
            }
            SelectCharacter(next);
            while (m_selected < m_first) PageLeft();
            return false;
        }
        case plat::VK_RETURN:
            if (IsBusy()) return false;
            // Without a selection the button is not pressed, but EnterGame still runs and shows
            // its message.
            if (m_selected >= 0)
                if (CButton* select = GetButton(kSelect)) select->Press();
            EnterGame();
            return false;
        case plat::VK_ESCAPE:
            // Only m_entering holds Escape off, where the other keys ask IsBusy().
            if (m_entering) return false;
            if (CButton* back = GetButton(kBack)) back->Press();
            GoBack();
            return false;
        default:
            return true;
    }
}
