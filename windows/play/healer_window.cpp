/*
 * Offers an NPC's healing options and carries the choice to the server and the answer back. A
 * click only sends a request; gauges change later, when ProcessMessages hands the server's result
 * to TakeResult. Update works out on every pass which options the player can use and passes them
 * to SetOptions, which stores them for Draw and switches the buttons. However the window is
 * closed, Hide is the step that tells the NPC.
 */
#include "windows/play/healer_window.h"

#include <cstdio>
#include <memory>
#include <string>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "core/message.h"
#include "core/util.h"
#include "data/text_tables.h"
#include "net/game_session.h"
#include "net/handlers/window_records.h"
#include "platform/keyboard.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/window_mgr.h"
#include "windows/play/item_window_parts.h"
#include "windows/play/play_windows.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"
#include "world/chars/hud_windows.h"

namespace {

// The option labels sit in consecutive rows of the table: option k uses row 124 + k, so the five
// take 124 to 128 and the next text follows at 129.
constexpr int kHealerTexts = 14, kHealerRowTitle = 123, kRowFirstOption = 124, kRowChoose = 129;
constexpr char kHealerButtonName[] = "HealerFuncButton";
constexpr uint8_t kOptionMotion = 1, kHealerCloseMotion = 2;
constexpr int32_t kOptionX = 7, kOptionY = 45, kOptionStep = 20, kCloseX = 175, kCloseY = 149;
constexpr int32_t kLabelX = 26, kLabelY = 48, kPriceRight = 220, kTitleCentre = 120, kHealerTitleY = 14;
constexpr int32_t kChooseY = 152, kHealerMoneyRight = 160, kMoneyY = 176;
constexpr int32_t kHealLayer = 7;

// The gauges the first three options fill: value and maximum.
constexpr int kHealerGauges[3][2] = {{VALUE_ENERGY, VALUE_ENERGY_MAX},
                                     {VALUE_SECOND_GAUGE, VALUE_SECOND_GAUGE_MAX},
                                     {VALUE_FOURTH_GAUGE, VALUE_FIFTH_GAUGE}};

template <class Payload>
Payload* HealerAs(CMsg* msg) {
    return ReadRecord<Payload>(msg->m_pPayload.get());
}

// A gauge that equals its maximum is full and gives false. The gauge number indexes kHealerGauges,
// so it must be 0 to 2.
bool BelowMaximum(const CCharData& data, int gauge) {
    return data.m_values[kHealerGauges[gauge][0]] < data.m_values[kHealerGauges[gauge][1]];
}

void PlayHealAnimation(uint32_t animation) {
    CChar* player = PlayerChar();
    if (!g_pAniPlayMgr || !player) return;
    auto object = std::make_unique<CAniObject>();
    if (!object->SetAnimation(animation)) return;
    object->SetMotion(0);
    object->SetDirection(2);
    object->m_layer = kHealLayer;
    object->Play(false);
    // Until this call the unique_ptr frees the object on an early return. From here the play
    // manager holds it, which is why the manager was checked first.
    g_pAniPlayMgr->AddOnCharAtScreenOffset(object.release(), player, 0, 0, 1, 1, 0, 0);
}

}  // namespace

CHealerInterface::CHealerInterface() {
    CHealerInterface::Create();
}

CHealerInterface::~CHealerInterface() = default;

bool CHealerInterface::Create() {
    CBaseWindow::Create();
    const uint32_t image = CreatePanelWindow(this, NPC_HEAL_WINDOW_NAME, HEALER_IMAGE_NAME);
    for (int k = 0; k < HEALER_OPTIONS; ++k) {
        // All six buttons share one name, so the kind id is what tells them apart: 0 to 4 for the
        // options and 5 for the close button.
        m_optionButtons[k] = MakeChildButton(kHealerButtonName, this, image, kOptionMotion);
        if (m_optionButtons[k]) m_optionButtons[k]->SetKindId(uint32_t(k));
    }
    m_closeButton = MakeChildButton(kHealerButtonName, this, image, kHealerCloseMotion);
    if (m_closeButton) m_closeButton->SetKindId(HEALER_OPTIONS);
    m_npcId = 0;
    const bool none[HEALER_OPTIONS] = {};
    const uint32_t free[HEALER_OPTIONS] = {};
    // Every option starts unavailable at price 0 until the server's values arrive. The buttons
    // must already exist, as SetOptions switches them too.
    SetOptions(none, free);
    CentreOnScreen(this);
    return true;
}

bool CHealerInterface::SetPosition(int32_t x, int32_t y) {
    // The base call goes first because the buttons are placed from m_x and m_y. Option 4, for
    // example, lands at m_y + 45 + 20 * 4 = m_y + 125.
    CBaseWindow::SetPosition(x, y);
    for (int k = 0; k < HEALER_OPTIONS; ++k)
        if (m_optionButtons[k])
            m_optionButtons[k]->SetPosition(m_x + kOptionX, m_y + kOptionY + kOptionStep * k);
    if (m_closeButton) m_closeButton->SetPosition(m_x + kCloseX, m_y + kCloseY);
    return true;
}

void CHealerInterface::SetNpc(uint32_t npcId) {
    m_npcId = npcId;
    CChar* npc = g_pCharMgr ? g_pCharMgr->GetChar(npcId) : nullptr;
    // The id is kept even when no such character is found; the name is then empty.
    CopyRecordText(m_npcName, npc ? npc->GetName() : "");
}

void CHealerInterface::SetOptions(const bool available[HEALER_OPTIONS],
                                  const uint32_t price[HEALER_OPTIONS]) {
    for (int k = 0; k < HEALER_OPTIONS; ++k) {
        m_optionAvailable[k] = available[k];
        m_optionPrice[k] = price[k];
        CButton* button = m_optionButtons[k];
        if (!button) continue;
        if (available[k]) {
            button->Show();
        } else {
            // Hide comes before SetDrawOn: in the other order the button would vanish instead of
            // staying visible without taking clicks.
            button->Hide();
            button->SetDrawOn(true);
        }
    }
}

bool CHealerInterface::Update() {
    // The base update may destroy this window, so the weak reference is tested before any member
    // is used.
    CWeakRef self(this);
    CBaseWindow::Update();
    if (!self) return true;
    // Options 0-2 while their gauge is short, 3 while any is; 4 as the
    // server said.
    bool available[HEALER_OPTIONS] = {};
    // Without player data the first four options stay unavailable. With the first gauge at 80 of
    // 100 and the other two full, options 0 and 3 are offered.
    if (CCharData* data = PlayerData()) {
        for (int g = 0; g < 3; ++g) available[g] = BelowMaximum(*data, g);
        available[3] = available[0] || available[1] || available[2];
    }
    // Only this flag survives from the server's message. The flags it sent for options 0 to 3 are
    // overwritten here on the next update.
    available[4] = m_optionAvailable[4] != 0;
    // The stored prices are passed back in as their own source, so SetOptions copies each onto
    // itself and they stay as they were.
    SetOptions(available, m_optionPrice);
    return true;
}

bool CHealerInterface::ProcessMessages() {
    while (CMsg* msg = GetPort()->Pop()) {
        // The popped message belongs to this loop and is freed at the end of each turn, so nothing
        // may keep a pointer into its payload. Messages with other ids are dropped.
        const std::unique_ptr<CMsg> owned(msg);
        if (msg->m_eventId == MSG_HEAL_VALUES) {
            if (auto* values = HealerAs<CHealValuesMsg>(msg)) {
                bool available[HEALER_OPTIONS];
                for (int k = 0; k < HEALER_OPTIONS; ++k) available[k] = values->m_kinds[k] != 0;
                SetOptions(available, values->m_values);
            }
        } else if (msg->m_eventId == MSG_HEAL_RESULT) {
            if (auto* result = HealerAs<CHealResultMsg>(msg)) TakeResult(*result);
        }
    }
    return true;
}

void CHealerInterface::TakeResult(const CHealResultMsg& result) {
    char text[sizeof result.m_text];
    std::snprintf(text, sizeof text, "%s", result.m_text);
    // The text is shown before success is tested, so a refusal can explain itself. An empty text
    // opens no box.
    if (text[0]) ShowOkBox(this, text);
    // A kind outside the five options changes nothing, even when marked as a success.
    if (!result.m_success || result.m_kind >= HEALER_OPTIONS) return;
    // Kinds 0-2 fill their gauge, 3 all three; 4 cures ailments, which the
    // server's status messages take away.
    if (CCharData* data = PlayerData())
        for (int g = 0; g < 3; ++g)
            if (result.m_kind == g || result.m_kind == 3)
                data->m_values[kHealerGauges[g][0]] = data->m_values[kHealerGauges[g][1]];
    PlayHealAnimation(result.m_kind == 4 ? CURE_ANIMATION : HEAL_ANIMATION);
}

bool CHealerInterface::OnControlEvent(int32_t button, int32_t x, int32_t y, CBaseWindow* control) {
    if (button != 0 || !control) return CBaseWindow::OnControlEvent(button, x, y, nullptr);
    // An option that is drawn but takes no input stops here, so a greyed option sends no request.
    if (!IsClickOn(control, x, y) || !control->IsInputOn()) return true;
    if (control == m_closeButton) {
        Close();
        return false;
    }
    for (int k = 0; k < HEALER_OPTIONS; ++k)
        if (control == m_optionButtons[k]) {
            GameSession().SendHealRequest(m_npcId, uint8_t(k));
            return false;
        }
    return control->OnControlEvent(button, x, y, nullptr);
}

bool CHealerInterface::OnKeyDown(uint32_t key, CBaseWindow* control) {
    if (key == plat::VK_ESCAPE && IsActive()) {
        Close();
        return false;
    }
    return CBaseWindow::OnKeyDown(key, control);
}

void CHealerInterface::Close() {
    if (g_pWindowMgr && g_pWindowMgr->HasWindow(this))
        g_pWindowMgr->CloseWindow(this);  // hides it, then lets it go
    else
        Hide();
}

bool CHealerInterface::Hide() {
    // Only a shown healer tells its NPC, once.
    if (IsDrawOn() && m_npcId != 0) GameSession().SendNpcClose(m_npcId);
    return CBaseWindow::Hide();
}

std::string HealerPriceText(uint32_t price) {
    char text[32];
    // A price of 500 becomes four spaces, "500" and " seed", 12 characters in all. The largest
    // value has ten digits and makes 15, well inside the buffer.
    std::snprintf(text, sizeof text, "%7u seed", unsigned(price));
    return text;
}

bool CHealerInterface::Draw() {
    if (!IsDrawOn()) return true;
    CWeakRef self(this);
    CBaseWindow::Draw();
    if (!self) return true;
    const std::string title = GetTableText(kHealerTexts, kHealerRowTitle);
    DrawItemText(CentredX(m_x + kTitleCentre, title), m_y + kHealerTitleY, title, ITEM_TEXT_WHITE);
    for (int k = 0; k < HEALER_OPTIONS; ++k) {
        const uint32_t colour = m_optionAvailable[k] ? ITEM_TEXT_WHITE : 0x808080;
        const int32_t y = m_y + kLabelY + kOptionStep * k;
        DrawItemText(m_x + kLabelX, y, GetTableText(kHealerTexts, kRowFirstOption + k), colour);
        const std::string line = HealerPriceText(m_optionPrice[k]);
        // Right alignment counts 6 pixels for each character: a line of 12 starts 72 pixels left
        // of the edge, at m_x + 148.
        DrawItemText(m_x + kPriceRight - 6 * int32_t(line.size()), y, line, colour);
    }
    DrawItemText(m_x + kLabelX, m_y + kChooseY, GetTableText(kHealerTexts, kRowChoose), ITEM_TEXT_WHITE);
    CCharData* data = PlayerData();
    // Without player data the money shows as 0. "1,234,567" has 9 characters, so it starts at m_x
    // + 160 - 54 = m_x + 106.
    const std::string money = FormatNumberWithCommas(data ? uint32_t(data->m_values[VALUE_MONEY]) : 0u);
    DrawItemText(m_x + kHealerMoneyRight - 6 * int32_t(money.size()), m_y + kMoneyY, money, ITEM_TEXT_WHITE);
    return true;
}
