/*
 * Runs the title's four buttons and moves the player between the world list, the terms and the
 * log-in window. A button only stores m_choice, which the scene polls. The child windows work the
 * same way: each keeps its own result, and Update turns it into the next step, so agreed terms
 * lead to the log-in window, while refused terms or a log-in turned back lead to the world list.
 * Server records come in through the port and reach the children from ProcessMessages. A child is
 * made on first use, then hidden and shown again through its weak reference.
 */
#include "windows/play/title_screen.h"

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "net/handlers/login_records.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "windows/play/login_window.h"
#include "windows/play/play_windows.h"
#include "windows/play/server_select_window.h"
#include "windows/play/terms_window.h"

namespace {

constexpr char kTitleScreenButtonName[] = "TITLE_WIN_BUTTON";
// Button i stands at (345, kTitleScreenButtonY[i]) on the screen.
constexpr int32_t kButtonX = 345;
// The index order is not the screen order: from top to bottom stand buttons 3 (393), 2 (416), 0
// (440) and 1 (463), that is start, intro, offline and exit.
constexpr int32_t kTitleScreenButtonY[4] = {440, 463, 416, 393};
// What each button chooses.
constexpr int32_t kButtonChoice[4] = {TITLE_CHOICE_OFFLINE, TITLE_CHOICE_EXIT, TITLE_CHOICE_INTRO,
                                      TITLE_CHOICE_START};
constexpr int kStartButton = 3, kExitButton = 1;

}  // namespace

CTitleScreen::CTitleScreen() {
    CTitleScreen::Create();
}

CTitleScreen::~CTitleScreen() = default;

bool CTitleScreen::Create() {
    m_introFlag = 0;
    CBaseWindow::Create();
    const uint32_t image = CreateWithLayoutPicture(this, TITLE_WINDOW_NAME, TITLE_WINDOW_IMAGE);
    m_choice = TITLE_CHOICE_NONE;
    for (int i = 0; i < 4; ++i) {
        // Button i uses picture part i + 1 and kind id i, and the same i picks its place and its
        // choice, so the tables above have to stay in step.
        CButton* button = MakeChildButton(kTitleScreenButtonName, this, image, uint8_t(i + 1));
        button->SetKindId(uint32_t(i));
        m_buttons[i].Assign(button);
    }
    SetPosition(0, 0);
    m_serverSelect.Assign(nullptr);
    m_login.Assign(nullptr);
    m_terms.Assign(nullptr);
    return true;
}

CButton* CTitleScreen::GetButton(int index) const {
    return index >= 0 && index < 4 ? m_buttons[index].GetAs<CButton>() : nullptr;
}

CMultiServerWindow* CTitleScreen::GetServerSelect() const {
    return m_serverSelect.GetAs<CMultiServerWindow>();
}

CInsertAccountWindow* CTitleScreen::GetLoginWindow() const {
    return m_login.GetAs<CInsertAccountWindow>();
}

CStipulationWindow* CTitleScreen::GetTermsWindow() const {
    return m_terms.GetAs<CStipulationWindow>();
}

bool CTitleScreen::IsLoginFlowClosed() {
    CMultiServerWindow* list = GetServerSelect();
    return list && list->IsCancelled();
}

int32_t CTitleScreen::GetLoginResult() {
    CInsertAccountWindow* login = GetLoginWindow();
    return login ? login->GetResult() : LOGIN_RESULT_NONE;
}

void CTitleScreen::SetLoginResult(int32_t result) {
    if (CInsertAccountWindow* login = GetLoginWindow()) login->SetResult(result);
}

bool CTitleScreen::SetPosition(int32_t x, int32_t y) {
    for (int i = 0; i < 4; ++i)
        if (CButton* button = GetButton(i)) button->SetPosition(kButtonX, kTitleScreenButtonY[i]);
    return CBaseWindow::SetPosition(x, y);
}

bool CTitleScreen::Draw() {
    DrawUnderDialogs(this, {GetServerSelect(), GetLoginWindow(), GetTermsWindow()}, nullptr);
    return true;
}

bool CTitleScreen::Update() {
    // Results count only while their window is drawn. A hidden window keeps its last result, which
    // would otherwise be acted on again in each frame.
    if (CStipulationWindow* terms = GetTermsWindow(); terms && terms->IsDrawOn()) {
        const int32_t result = terms->GetResult();
        if (result == TERMS_RESULT_DISAGREED) {
            terms->Hide();
            OpenServerSelect();
        } else if (result == TERMS_RESULT_AGREED) {
            OpenLogin();
        }
    }
    if (CInsertAccountWindow* login = GetLoginWindow(); login && login->IsDrawOn()) {
        const int32_t result = login->GetResult();
        if (result == LOGIN_RESULT_BACK) {
            login->Hide();
            OpenServerSelect();
        } else if (result == LOGIN_RESULT_LOGGED_IN) {
            login->Hide();
        }
    }
    return CBaseWindow::Update();
}

bool CTitleScreen::ProcessMessages() {
    uint32_t sender = 0, eventId = 0;
    MsgDataPtr payload, parameter;
    while (GetPort()->PopFields(&sender, &eventId, &payload, &parameter)) {
        if (eventId == MSG_SERVER_LIST && ReadRecord<CServerListMsg>(payload.get())) {
            // A new server list matters only to a world list that exists; without one the record
            // is read and dropped.
            if (CMultiServerWindow* list = GetServerSelect()) list->ListArrived();
        } else if (eventId == MSG_SHOW_TERMS && ReadRecord<CShowTermsMsg>(payload.get())) {
            OpenTerms();
        }
        ReportIfUnread(payload.get(), "title screen");
    }
    return true;
}

bool CTitleScreen::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    for (int i = 0; i < 4; ++i)
        if (control == GetButton(i) && button == 0 && IsClickOn(control, x, y)) {
            m_choice = kButtonChoice[i];
            // The flag outlives the choice: the scene's SetChoice(-1) leaves it set, and of the
            // methods here only Create clears it.
            if (m_choice == TITLE_CHOICE_INTRO) m_introFlag = 1;
            return false;
        }
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CTitleScreen::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (IsActive() && !control && (key == plat::VK_RETURN || key == plat::VK_ESCAPE)) {
        // Each key takes the same path as its button: Enter gives index 3 and so start, Escape
        // gives index 1 and so exit.
        const int index = key == plat::VK_RETURN ? kStartButton : kExitButton;
        if (CButton* pressed = GetButton(index)) pressed->Press();
        m_choice = kButtonChoice[index];
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

void CTitleScreen::Open(bool showServerSelect, bool showLogin) {
    SetPosition(0, 0);
    m_choice = TITLE_CHOICE_NONE;
    // With both flags set the order matters: the world list is opened and connects first, then
    // OpenLogin takes the selected name from it and hides it again.
    if (showServerSelect) OpenServerSelect();
    if (showLogin) OpenLogin();
}

void CTitleScreen::OpenServerSelect() {
    if (CStipulationWindow* terms = GetTermsWindow()) terms->Hide();
    CMultiServerWindow* list = GetServerSelect();
    if (!list) {
        list = new CMultiServerWindow;
        AddChild(list);
        m_serverSelect.Assign(list);
    }
    // Connects at each opening, not only when the window is made.
    list->ConnectToServer();
    list->Show();
    list->SetActive(true, false);
}

void CTitleScreen::OpenLogin() {
    if (CStipulationWindow* terms = GetTermsWindow()) terms->Hide();
    std::string serverName;
    if (CMultiServerWindow* list = GetServerSelect()) {
        // The name is taken before the list is hidden; without a list it stays empty.
        serverName = list->SelectedServerName();
        list->Hide();
    }
    CInsertAccountWindow* login = GetLoginWindow();
    if (!login) {
        login = new CInsertAccountWindow;
        AddChild(login);
        m_login.Assign(login);
    }
    login->LoadSavedID();
    login->Show();
    login->SetActive(true, false);
    login->SetServerName(serverName.c_str());
}

void CTitleScreen::OpenTerms() {
    CStipulationWindow* terms = GetTermsWindow();
    if (!terms) {
        terms = new CStipulationWindow;
        AddChild(terms);
        m_terms.Assign(terms);
    }
    if (CMultiServerWindow* list = GetServerSelect()) list->Hide();
    SetButtonsTakeInput({terms->GetAgreeButton(), terms->GetDisagreeButton()}, false);
    // The old answer has to go before the window shows: Update acts on any result of a drawn terms
    // window and would leave it at once. The buttons wait until the terms' own Update finds the
    // text.
    terms->SetResult(TERMS_RESULT_NONE);
    terms->Show();
    terms->SetActive(true, false);
}
