/*
 * Runs the login form from typing an account to the server's answer. SubmitLogin copies both boxes
 * into the game session, sends the request and starts a wait; Update polls the session each time
 * it runs and ends the wait with a refusal, a time-out, a lost link or a login. The outcome is
 * left in m_result. Three child dialogs (new account, password change, keypad) take over the input
 * while shown, and Update collects what the keypad and the new account dialog leave behind. The
 * account id can be kept in a small file between runs.
 */
#include "windows/play/login_window.h"

#include <cstring>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/byte_source.h"
#include "core/config.h"
#include "core/draw_object.h"
#include "core/frame_hooks.h"
#include "core/message.h"
#include "core/util.h"
#include "data/text_tables.h"
#include "graphics/direct_draw.h"
#include "graphics/text_renderer.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "ui/button.h"
#include "ui/edit_box.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "windows/play/change_password_window.h"
#include "windows/play/new_account_window.h"
#include "windows/play/play_windows.h"
#include "windows/play/visual_password_window.h"

namespace {

constexpr char kAccountBoxName[] = "LOGIN_WIN_ACCOUNT";
constexpr char kPasswordBoxName[] = "LOGIN_WIN_PASSWORD";
struct LoginButtonPlan {
    const char* name;
    uint8_t motion;
    int32_t dx, dy;
};
// Create, SetPosition and GetButton use the same index, so the rows must stay in the order of the
// Button values. dx and dy count from the window's corner: with the window at (100, 50) the
// connect button stands at (107, 183).
constexpr LoginButtonPlan kLoginButtons[CInsertAccountWindow::kButtonCount] = {
    {"LOGIN_WIN_CONNECT", 1, 7, 133},
    {"LOGIN_WIN_CANCEL", 2, 181, 133},
    {"LOGIN_WIN_NEWACCOUNT", 3, 7, 160},
    {"LOGIN_WIN_CHANGEPASS", 4, 181, 160},
    {"LOGIN_WIN_VISUAL_PASSWORD_BTN", 6, 236, 82},
};
constexpr int kLoginTextTable = 14;
constexpr int kRowReady = 277, kRowLoggedIn = 279, kLoginRowTitle = 280, kLoginRowSending = 281;
constexpr int kRowKeypadTip = 282, kLoginRowTimedOut = 278, kLoginRowSeeBox = 325;
constexpr uint8_t kCheckMarkMotion = 5;
constexpr int32_t kCheckX = 259, kCheckY = 66;
// The remember box takes clicks within (258, 65)-(271, 78) of the window.
constexpr WindowRect kRememberBox{258, 65, 271, 78};

constexpr size_t OPTION_TEXT_SIZE = 256;

// One of the 256-byte texts of the options block, cut between characters.
void SetOptionText(size_t offset, const char* text) {
    // The field starts as zeros and is copied whole, so a shorter text leaves nothing of a longer
    // one behind it in the block.
    char field[OPTION_TEXT_SIZE] = {};
    CopyRecordText(field, text);
    std::memcpy(g_options.m_block + offset, field, sizeof(field));
}

bool RememberAccountId() {
    return g_options.GetByte(OPT_REMEMBER_ID) != 0;
}

}  // namespace

// The file holds a four-byte little-endian length and then the id's bytes. A length of 0 gives an
// empty id, which is not the same as nullopt, the result for a file that cannot be used.
std::optional<std::string> ReadSavedAccountId(const char* path) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes, 4 + ACCOUNT_ID_MAX) || bytes.size() < 4) return std::nullopt;
    // At least four bytes are known to be there, so the size minus 4 below cannot wrap. A 7-byte
    // file that claims 5 characters has only 3 and is refused.
    const uint32_t count = LoadU32Le(bytes.data());
    // A count the window never writes, or one past the file, reads nothing.
    if (count > ACCOUNT_ID_MAX || count > bytes.size() - 4) return std::nullopt;
    std::string id(reinterpret_cast<const char*>(bytes.data() + 4), count);
    // Cuts the id at its first zero byte, since the string was built by count and may hold one.
    return id.substr(0, std::strlen(id.c_str()));
}

bool WriteSavedAccountId(const char* account, const char* path) {
    const size_t length = account ? std::strlen(account) : 0;
    // An id over the limit is refused, not shortened, because ReadSavedAccountId would reject its
    // length anyway.
    if (length > ACCOUNT_ID_MAX) return false;
    // "abc" becomes seven bytes: 3, 0, 0, 0 and the three letters. A null or empty account writes
    // the four length bytes alone.
    std::vector<uint8_t> bytes(4 + length);
    StoreU32Le(bytes.data(), uint32_t(length));
    if (length) std::memcpy(bytes.data() + 4, account, length);
    return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

CInsertAccountWindow::CInsertAccountWindow() {
    // Virtual calls do not reach a derived class during construction or destruction; naming the
    // class here and in the destructor says so openly.
    CInsertAccountWindow::Create();
}

CInsertAccountWindow::~CInsertAccountWindow() {
    CInsertAccountWindow::Release();
}

bool CInsertAccountWindow::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreateWithLayoutPicture(this, LOGIN_WINDOW_NAME, LOGIN_WINDOW_IMAGE);
    for (int i = 0; i < kButtonCount; ++i) {
        CButton* button = MakeChildButton(kLoginButtons[i].name, this, image, kLoginButtons[i].motion);
        m_buttons[i].Assign(button);
    }
    GetButton(kKeypad)->SetToolTip(true, GetTableText(kLoginTextTable, kRowKeypadTip), WINDOW_TOOLTIP_PARAM);
    m_account.Assign(MakeLoginEditBox(this, kAccountBoxName, ACCOUNT_ID_MAX, false));
    m_password.Assign(MakeLoginEditBox(this, kPasswordBoxName, LOGIN_PASSWORD_MAX, true));
    // The dialogs are hidden before they are attached. ProcessInput gives all input to a shown
    // dialog, so one left visible would shut the player out of the login form.
    auto* newAccount = new CNewAccountWindow;
    newAccount->Hide();
    AddChild(newAccount);
    m_newAccount.Assign(newAccount);
    auto* changePassword = new CChangePasswordWindow;
    changePassword->Hide();
    AddChild(changePassword);
    m_changePassword.Assign(changePassword);
    auto* keypad = new CVisualPasswordWindow;
    keypad->Hide();
    AddChild(keypad);
    m_keypad.Assign(keypad);
    // Dropped first, so that without a picture, or when the animation cannot be set, the pointer
    // stays null and Draw leaves the mark out.
    m_checkMark.reset();
    if (image) {
        auto mark = std::make_unique<CAniObject>();
        if (mark->SetAnimation(image)) {
            mark->SetMotion(kCheckMarkMotion);
            mark->SetDirection(2);
            m_checkMark = std::move(mark);
        }
    }
    m_serverName.clear();
    m_loginStart = 0;
    m_result = LOGIN_RESULT_NONE;
    SetMessage(GetTableText(kLoginTextTable, kRowReady));
    ShowButtons(true);
    CentreWindow(this);
    return true;
}

bool CInsertAccountWindow::Release() {
    m_checkMark.reset();
    return CBaseWindow::Release();
}

CEditBox* CInsertAccountWindow::GetAccountBox() const {
    return m_account.GetAs<CEditBox>();
}

CEditBox* CInsertAccountWindow::GetPasswordBox() const {
    return m_password.GetAs<CEditBox>();
}

CVisualPasswordWindow* CInsertAccountWindow::GetKeypad() const {
    return m_keypad.GetAs<CVisualPasswordWindow>();
}

void CInsertAccountWindow::OpenKeypad() {
    if (CVisualPasswordWindow* keypad = GetKeypad()) {
        keypad->Open();
        keypad->SetActive(true, false);
    }
}

CChangePasswordWindow* CInsertAccountWindow::GetChangePassword() const {
    return m_changePassword.GetAs<CChangePasswordWindow>();
}

CNewAccountWindow* CInsertAccountWindow::GetNewAccount() const {
    return m_newAccount.GetAs<CNewAccountWindow>();
}

void CInsertAccountWindow::OpenNewAccount() {
    if (CNewAccountWindow* window = GetNewAccount()) window->ResetAndShow();
}

void CInsertAccountWindow::OpenChangePassword() {
    if (CChangePasswordWindow* window = GetChangePassword()) window->ResetAndShow();
}

bool CInsertAccountWindow::ProcessInput() {
    // The order decides who gets the input if more than one is shown: new account, then password
    // change, then keypad. The window's own controls get none meanwhile.
    CBaseWindow* dialogs[3] = {GetNewAccount(), GetChangePassword(), GetKeypad()};
    for (CBaseWindow* dialog : dialogs)
        if (dialog && dialog->IsDrawOn()) return dialog->ProcessInput();
    return CBaseWindow::ProcessInput();
}

CButton* CInsertAccountWindow::GetButton(Button which) const {
    return m_buttons[which].GetAs<CButton>();
}

// Controls are placed from the new corner, not from m_x and m_y, which still hold the old one
// until the base call at the end. Controls not yet made are skipped. With the window at (100, 50)
// the account box goes to (198, 116), and its input area runs to (294, 127).
bool CInsertAccountWindow::SetPosition(int32_t x, int32_t y) {
    for (int i = 0; i < kButtonCount; ++i)
        if (CButton* button = GetButton(Button(i)))
            button->SetPosition(x + kLoginButtons[i].dx, y + kLoginButtons[i].dy);
    if (CEditBox* box = GetAccountBox()) {
        box->SetPosition(x + 98, y + 66);
        box->SetInputRect(true, x + 98, y + 66, x + 194, y + 77);
    }
    if (CEditBox* box = GetPasswordBox()) {
        box->SetPosition(x + 98, y + 91);
        box->SetInputRect(true, x + 98, y + 91, x + 194, y + 102);
    }
    return CBaseWindow::SetPosition(x, y);
}

void CInsertAccountWindow::SetMessage(const char* text) {
    // The text is copied, so the session's notice may change later without changing the line Draw
    // shows. Null clears the line.
    CopyRecordText(m_message, text ? text : "");
}

// Changes whether the buttons take input, not whether they are seen. OnKeyDown asks the connect
// button for the same flag, so this also turns the Enter key off and on.
void CInsertAccountWindow::ShowButtons(bool takeInput) {
    // The keypad button keeps taking input while the others wait.
    SetButtonsTakeInput(
        {GetButton(kConnect), GetButton(kCancel), GetButton(kNewAccount), GetButton(kChangePassword)},
        takeInput);
    if (takeInput) SetButtonsTakeInput({GetButton(kKeypad)}, true);
}

// Puts the form back to its starting state, with no wait, result or server name, and then fills
// the boxes. That reset happens even if a box is missing.
void CInsertAccountWindow::LoadSavedID() {
    ShowButtons(true);
    m_serverName.clear();
    m_loginStart = 0;
    m_result = LOGIN_RESULT_NONE;
    SetMessage(GetTableText(kLoginTextTable, kRowReady));
    CEditBox* account = GetAccountBox();
    CEditBox* password = GetPasswordBox();
    if (!account || !password) return;
    account->SetText(g_config.m_accountName.c_str());
    password->SetText("");
    // The cursor goes where typing is still needed: to the password once a saved id has filled the
    // account box, otherwise to the account.
    CEditBox* focus = account;
    // A damaged file is taken as none: the account given at start-up stays.
    if (RememberAccountId())
        if (const std::optional<std::string> saved = ReadSavedAccountId()) {
            account->SetText(saved->c_str());
            focus = password;
        }
    focus->SetActive(true, false);
}

void CInsertAccountWindow::SetServerName(const char* name) {
    m_serverName = name ? name : "";
    SetOptionText(OPT_TEXT_1, m_serverName.c_str());
    // The name is stored twice, as given and without spaces: "Blue Sea" also goes in as "BlueSea".
    // Both are set before the one save.
    char compact[OPTION_TEXT_SIZE] = {};
    RemoveSpaces(m_serverName.c_str(), compact, sizeof(compact));
    SetOptionText(OPT_TEXT_2, compact);
    SaveOptions();
}

void CInsertAccountWindow::SubmitLogin() {
    // A request already under way must get its answer first; a second one would overwrite the
    // session's account and restart the clock.
    if (IsWaiting()) return;
    SetMessage(GetTableText(kLoginTextTable, kLoginRowSending));
    CGameSession& session = GameSession();
    const char* account = GetAccountBox() ? GetAccountBox()->GetCurrentText() : "";
    const char* password = GetPasswordBox() ? GetPasswordBox()->GetCurrentText() : "";
    CopyRecordText(session.m_account, account);
    CopyRecordText(session.m_loginKey, password);
    // Replaces the last notice before the request goes out, so that Update cannot take an old
    // answer for the new one.
    session.PostSessionNotice(0, 0, nullptr);
    session.SendLoginRequest(1);
    ShowButtons(false);
    m_loginStart = StartTime();
    // The id is saved when the request is sent, before the answer is known, so a refused id is
    // kept as well. A failed write does not stop the login.
    if (RememberAccountId()) WriteSavedAccountId(account);
    if (CEditBox* box = GetAccountBox()) box->SetActive(false, true);
    if (CEditBox* box = GetPasswordBox()) box->SetActive(false, true);
}

void CInsertAccountWindow::CancelLogin() {
    // While an answer is awaited neither the cancel button nor Escape does anything.
    if (IsWaiting()) return;
    ReconnectToLoginServer();
    m_result = LOGIN_RESULT_BACK;
}

void CInsertAccountWindow::SwitchFocus() {
    CEditBox* account = GetAccountBox();
    CEditBox* password = GetPasswordBox();
    if (!account || !password) return;
    // With neither box focused the account comes first; only a focused account passes the focus on
    // to the password.
    if (!account->IsFocused())
        account->SetActive(true, false);
    else
        password->SetActive(true, false);
}

// Only the option is changed and saved. The id file stays as it is, and LoadSavedID does not read
// it while the option is off.
void CInsertAccountWindow::ToggleRememberId() {
    g_options.SetByte(OPT_REMEMBER_ID, RememberAccountId() ? 0 : 1);
    SaveOptions();
}

void CInsertAccountWindow::EndWait() {
    m_loginStart = 0;
    ShowButtons(true);
}

bool CInsertAccountWindow::Update() {
    if (IsWaiting()) {
        CGameSession& session = GameSession();
        // A connect to the next server, moved to on the way in, is no loss.
        // An answer that came with the close (a refusal that ends the link)
        // is still shown; without one the wait ends quietly.
        const bool answered = session.IsNoticePending() != 0;
        // The answer is checked along with the link because a refusal can arrive together with the
        // close; testing the link alone would lose its text.
        if (!session.CanQueue() && !answered) {
            EndWait();
        } else if (plat::timeGetTime() - m_loginStart <= LOGIN_WAIT_MS) {
            // A wait of exactly LOGIN_WAIT_MS is still in time. Past that the time-out branch runs
            // even if an answer has come in.
            if (answered) {
                // A notice value of 0 is a refusal with its text; any other value is a login.
                if (session.m_noticeValue == 0) {
                    const char* text = session.m_noticeText;
                    // A text of exactly LOGIN_STATUS_FIT bytes still goes on the status line. One
                    // byte more and it opens in a box, with the line pointing to it.
                    if (std::strlen(text) > LOGIN_STATUS_FIT) {
                        SetMessage(GetTableText(kLoginTextTable, kLoginRowSeeBox));
                        ShowOkBox(this, text);
                    } else {
                        SetMessage(text);
                    }
                    EndWait();
                    // SubmitLogin took the focus from both boxes. Results 3 and 21 give it back to
                    // the account, 5 and 22 to the password, and other results leave both without
                    // it.
                    const int32_t state = session.m_loginResult;
                    if (state == 3 || state == 21) {
                        if (CEditBox* box = GetAccountBox()) box->SetActive(true, false);
                    } else if (state == 5 || state == 22) {
                        if (CEditBox* box = GetPasswordBox()) box->SetActive(true, false);
                    }
                } else {
                    // EndWait is not used here because it would turn the buttons on again. They
                    // stay off after a login, so neither a click on connect nor Enter sends a
                    // second request.
                    m_loginStart = 0;
                    m_result = LOGIN_RESULT_LOGGED_IN;
                    SetMessage(GetTableText(kLoginTextTable, kRowLoggedIn));
                }
            }
        } else {
            ShowOkBox(this, GetTableText(kLoginTextTable, kLoginRowTimedOut));
            EndWait();
        }
    }
    CVisualPasswordWindow* keypad = GetKeypad();
    // This runs on every update, waiting or not. Clearing the result makes the copy happen once;
    // otherwise each update would put the keypad's text back over what the player types.
    if (keypad && keypad->GetResult() == KEYPAD_RESULT_CONFIRMED) {
        if (CEditBox* box = GetPasswordBox()) box->SetText(keypad->GetTypedText().c_str());
        keypad->SetResult(KEYPAD_RESULT_NONE);
    }
    if (CNewAccountWindow* newAccount = GetNewAccount(); newAccount && newAccount->TakeCompletion()) {
        ShowButtons(true);
        // Both boxes are changed together: a new account name empties the password, which belonged
        // to the earlier one. With no name configured both keep their text.
        if (!g_config.m_accountName.empty()) {
            if (CEditBox* box = GetAccountBox()) box->SetText(g_config.m_accountName.c_str());
            if (CEditBox* box = GetPasswordBox()) box->SetText("");
        }
    }
    return CBaseWindow::Update();
}

bool CInsertAccountWindow::Draw() {
    // The window's texts lie under its dialogs, not over them.
    DrawUnderDialogs(this, {GetNewAccount(), GetChangePassword(), GetKeypad()}, [this] {
        // Leaves only this block, so the window still draws without its texts and check mark when
        // there is no renderer.
        if (!g_pDirectDraw || !g_pTextRenderer) return;
        CSurfaceResource* surface = g_pDirectDraw->GetRenderSurface();
        g_pTextRenderer->DrawString(surface, m_x + 17, m_y + 13,
                                    GetTableText(kLoginTextTable, kLoginRowTitle), 0, 0xFFFFFF, 1, true);
        g_pTextRenderer->DrawString(surface, m_x + 98, m_y + 41, m_serverName.c_str(), 0, 0xFFFFFF, 1, true);
        g_pTextRenderer->DrawString(surface, m_x + 17, m_y + 112, m_message, 0, 0xFFFFFF, 1, true);
        if (RememberAccountId() && m_checkMark) {
            m_checkMark->SetScreenPosition(m_x + kCheckX, m_y + kCheckY, 0);
            m_checkMark->Draw();
        }
    });
    return true;
}

bool CInsertAccountWindow::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    // The first to see the click takes it: a control of the window, or the window.
    if (button == 0 && IsActive() && kRememberBox.Contains(x - m_x, y - m_y)) {
        ToggleRememberId();
        return false;
    }
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    // Other mouse buttons, and events whose point is off the control, go to the control itself and
    // set off none of the actions below.
    if (button != 0 || !IsClickOn(control, x, y)) return control->OnControlEvent(button, x, y, nullptr);
    if (control == GetButton(kConnect)) {
        SubmitLogin();
        return false;
    }
    if (control == GetButton(kCancel)) {
        CancelLogin();
        return false;
    }
    if (control == GetButton(kKeypad)) {
        OpenKeypad();
        return false;
    }
    if (control == GetButton(kChangePassword)) {
        OpenChangePassword();
        return false;
    }
    if (control == GetButton(kNewAccount)) {
        OpenNewAccount();
        return false;
    }
    // What is left, such as a click in an edit box, is the control's own business.
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CInsertAccountWindow::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (IsActive()) {
        if (key == plat::VK_RETURN) {
            CButton* connect = GetButton(kConnect);
            // SubmitLogin's own test covers only the wait; this one also stops Enter after a
            // login, when the wait is over but the buttons are still off. The key is used up
            // either way.
            if (connect && connect->IsInputOn()) {
                connect->Press();
                SubmitLogin();
            }
            return false;
        }
        if (key == plat::VK_ESCAPE) {
            // The button shows the press even during a wait, though CancelLogin then does nothing.
            if (CButton* cancel = GetButton(kCancel)) cancel->Press();
            CancelLogin();
            return false;
        }
        if (key == plat::VK_TAB) {
            SwitchFocus();
            return false;
        }
    }
    return CBaseWindow::OnKeyDown(key, control);
}
