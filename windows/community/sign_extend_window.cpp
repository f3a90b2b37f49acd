/*
 * Shows a popup about one other character and runs one of four actions on it. ShowSign stores the
 * character's id, name and texts; Draw and Update work from these copies, while actions that need
 * the live character look it up again by id. A left click goes through HitTestLine to DoRowAction,
 * which closes the popup when the action has been dealt with. Create must have made the button,
 * images and tip before the window is placed and shown.
 */
#include "windows/community/sign_extend_window.h"

#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "data/text_tables.h"
#include "graphics/display_settings.h"
#include "net/game_session.h"
#include "platform/codepage.h"
#include "ui/button.h"
#include "ui/game_scene_windows.h"
#include "ui/text_colours.h"
#include "ui/tooltip_window.h"
#include "ui/window_mgr.h"
#include "windows/community/community_draw.h"
#include "world/chars/char.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr char kExitButton[] = "SIGNEXTEND_EXIT_BUTTON";
constexpr int32_t kFirstRowText = 372;
constexpr uint32_t kRowColour = 10108232, kTitleColour = 0x9A3D48;
constexpr size_t kRowTextMax = 31;
constexpr uint8_t kPortraitMotion = 1, kPortraitDirection = 14;

// Looks under id 0 first and then under the player's id. The result may be null, which the
// callers' dynamic_cast passes on as null.
CBaseWindow* SignExtendFindGameWindow(const char* name) {
    if (!g_pWindowMgr) return nullptr;
    if (CBaseWindow* window = g_pWindowMgr->FindWindowByName(name, 0, true)) return window;
    // The player's own windows carry the player's id.
    CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
    return player ? g_pWindowMgr->FindWindowByName(name, player->GetCharId(), true) : nullptr;
}

}  // namespace

CStoreInterfaceWindowEXT::CStoreInterfaceWindowEXT() {
    CStoreInterfaceWindowEXT::Create();
}

CStoreInterfaceWindowEXT::~CStoreInterfaceWindowEXT() {
    CStoreInterfaceWindowEXT::Release();
}

bool CStoreInterfaceWindowEXT::Create() {
    CBaseWindow::Create();
    const uint32_t image = FindAniByName(SIGN_EXTEND_IMAGE);
    CreateNamedWithAni(WINDOW_DRAG_TYPE, SIGN_EXTEND_WINDOW_NAME, image, image == 0);
    if (m_pAniObject) {
        m_pAniObject->SetMotion(9);
        m_pAniObject->SetDirection(2);
    }
    SetName(SIGN_EXTEND_WINDOW_NAME);
    SetKindId(0);
    m_hoverRow = -1;
    m_portraitIndex = -1;
    m_targetId = 0;
    m_targetName.clear();
    m_title.clear();
    m_signText.clear();
    m_toolTip = std::make_unique<CToolTipWindow>();
    MakeChildButton(kExitButton, this, image, 1);
    m_rowImage = MakeWindowImage(image, 2, 2);
    m_portraits = MakeCharTypePortraits(kPortraitMotion, kPortraitDirection);
    // The popup starts hidden and waits for ShowSign.
    CBaseWindow::Hide();
    const CDisplaySettings& screen = GetDisplaySettings();
    // Centres by halving both sizes: a screen 1024 wide and an image 164 wide give x = 512 - 82 =
    // 430. It comes after the exit button is made, because SetPosition moves that button too.
    SetPosition(screen.screenWidth / 2 - ImageWidth() / 2, screen.screenHeight / 2 - ImageHeight() / 2);
    return true;
}

bool CStoreInterfaceWindowEXT::Release() {
    m_rowImage.reset();
    m_toolTip.reset();
    for (auto& portrait : m_portraits) portrait.reset();
    return CBaseWindow::Release();
}

bool CStoreInterfaceWindowEXT::SetPosition(int32_t x, int32_t y) {
    // The button's position is given in screen coordinates, so it has to be moved along with the
    // window.
    if (CButton* exit = FindChildButton(this, kExitButton)) exit->SetPosition(x + 51, y + 143);
    return CBaseWindow::SetPosition(x, y);
}

// Keeps an id instead of a pointer, so a character that has left is found as null and not reached
// through a stale pointer.
CChar* CStoreInterfaceWindowEXT::Target() const {
    return m_targetId && g_pCharMgr ? g_pCharMgr->GetChar(m_targetId) : nullptr;
}

void CStoreInterfaceWindowEXT::ShowSign(CChar* character, const char* title, const char* text) {
    if (!character || (g_pCharMgr && g_pCharMgr->GetPlayer() == character)) return;
    m_hoverRow = -1;
    // A text of 20 bytes leaves the tip empty; one of 21 bytes is kept whole.
    m_signText = text && std::strlen(text) > 20 ? text : "";
    m_targetId = character->GetCharId();
    m_portraitIndex = GetCharTypeIndex(character->GetResourceId());
    // The name is copied, so drawing and the chat row still work after the character has gone.
    m_targetName = character->m_info;
    m_title = title ? title : "";
    Show();
    SetActive(true, false);
}

// Rows are 20 pixels apart with bands from 59 to 75, 79 to 95 and so on, both ends included. A
// point at 77 falls in the gap and gives -1.
int32_t CStoreInterfaceWindowEXT::HitTestLine(int32_t x, int32_t y) const {
    if (x < m_x + 6 || x > m_x + 157) return -1;
    for (int32_t i = 0; i < SIGN_EXTEND_ROWS; ++i)
        if (y >= m_y + 59 + 20 * i && y <= m_y + 75 + 20 * i) return i;
    return -1;
}

void CStoreInterfaceWindowEXT::Close() {
    Hide();
    CBaseWindow::SetActive(false, false);
}

bool CStoreInterfaceWindowEXT::DoRowAction(int32_t row) {
    if (m_targetId == 0 || row < 0 || row >= SIGN_EXTEND_ROWS) return false;
    switch (row) {
        case 0:
            // The chat goes by the stored name, whether or not the player is still here.
            if (IOneToOneChat* chat = FindOneToOneChat()) chat->OnCommand(6, m_targetName.c_str());
            break;
        case 1: {
            CChar* target = Target();
            if (!target) return false;
            CBaseWindow* window = SignExtendFindGameWindow("ITEM_EXCHANGE_WINDOW");
            auto* exchange = dynamic_cast<IItemExchange*>(window);
            CChar* player = g_pCharMgr ? g_pCharMgr->GetPlayer() : nullptr;
            if (exchange && player) exchange->StartWith(player->GetCharId(), target->GetCharId());
            break;
        }
        // Unlike the exchange and buddy rows, this one falls through to Close even when the target
        // is gone or the team window is not found.
        case 2:
            if (CChar* target = Target())
                if (auto* team = dynamic_cast<ITeamInvite*>(SignExtendFindGameWindow("TEAM_WINDOW")))
                    team->InviteCharacter(target);
            break;
        default:
            if (!Target()) return false;
            GameSession().SendMessengerAddBuddy(m_targetName.c_str(), 0);
            break;
    }
    Close();
    return true;
}

bool CStoreInterfaceWindowEXT::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (!control) {
        // A click beside the window (and its rows) is left to the windows
        // below it.
        const int32_t row = HitTestLine(x, y);
        UpdateRect();
        if (row < 0 && !HitTest(x, y)) return true;
        // Only the left button runs a row; other buttons pass on.
        if (button != 0) return true;
        // A left click on the popup outside the rows arrives here with row -1: nothing runs, but
        // the click is still used up and does not reach the windows below.
        DoRowAction(row);
        return false;
    }
    if (control->IsInputOn() && IsClickOn(control, x, y) && SameText(control->GetName(), kExitButton)) {
        Close();
        return false;
    }
    return CBaseWindow::OnControlEvent(button, x, y, control);
}

bool CStoreInterfaceWindowEXT::SetActive(bool active, bool keepOrder) {
    // Clears the tip on losing activity, so an old text does not stay beside the mouse.
    if (!active && m_toolTip) m_toolTip->SetText("", kWhite);
    return CBaseWindow::SetActive(active, keepOrder);
}

const char* CStoreInterfaceWindowEXT::GetToolTipText() const {
    return m_toolTip && m_toolTip->IsUpdateOn() ? m_toolTip->GetFirstLine() : "";
}

bool CStoreInterfaceWindowEXT::Update() {
    if (!IsActive()) {
        if (m_toolTip) m_toolTip->SetText("", kWhite);
        return CBaseWindow::Update();
    }
    if (m_toolTip) m_toolTip->Update();
    CWeakRef self(this);
    CBaseWindow::Update();
    // The base update may end the window's life; from here on members are read.
    if (!self) return true;
    const int32_t mx = WindowMouseX(), my = WindowMouseY();
    m_hoverRow = HitTest(mx, my) ? HitTestLine(mx, my) : -1;
    // The title strip is tested separately from the rows: m_signText is the tip there, and
    // elsewhere the tip is emptied.
    const bool title = mx >= m_x + 4 && mx <= m_x + 159 && my >= m_y + 3 && my <= m_y + 20;
    if (m_toolTip) m_toolTip->SetText(title ? m_signText.c_str() : "", kWhite);
    return true;
}

void CStoreInterfaceWindowEXT::DrawPortrait() {
    if (m_portraitIndex < 0) return;
    if (CAniObject* portrait = GetPortrait()) {
        portrait->SetScreenPosition(m_x + 6, m_y + 26, 0);
        portrait->Draw();
    }
    // Centres the name about x + 101 at 6 pixels a byte, halving the byte count first: 8 bytes
    // start at 101 - 24 = 77, and 7 bytes at 101 - 18 = 83.
    DrawCommunityText(m_x + 101 - 6 * int32_t(m_targetName.size() / 2), m_y + 31, m_targetName.c_str(),
                      kWhite);
}

bool CStoreInterfaceWindowEXT::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    // The sign at the top, the player's portrait and name below it.
    const int32_t titleWidth = int32_t(m_title.size()) * 6;
    // Centres the title about x + 82: 10 bytes are taken as 60 pixels wide and start at 82 - 30 =
    // 52.
    DrawCommunityText(m_x + 82 - titleWidth / 2, m_y + 7, m_title.c_str(), kTitleColour);
    DrawPortrait();
    for (int32_t i = 0; i < SIGN_EXTEND_ROWS; ++i) {
        if (m_rowImage) {
            m_rowImage->SetDirection(i == m_hoverRow ? 0 : 2);
            m_rowImage->SetScreenPosition(m_x + 6, m_y + 59 + 20 * i, 0);
            m_rowImage->Draw();
        }
        std::string text = GetTableText(14, kFirstRowText + i);
        // Limits the row's text to 31 bytes, cut so that a double-byte character is not split.
        text.resize(plat::DbcsPrefixLength(text, kRowTextMax));
        DrawCommunityText(m_x + 9, m_y + 62 + 20 * i, text.c_str(), kRowColour);
    }
    // Drawn after the rows, and the tip after it, so that each lies over what came before.
    if (CButton* exit = FindChildButton(this, kExitButton)) exit->Draw();
    if (m_toolTip) {
        m_toolTip->SetPosition(WindowMouseX(), WindowMouseY() - 30);
        m_toolTip->Draw();
    }
    return true;
}
