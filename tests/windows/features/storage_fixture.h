// The storage and store windows' test bed: the user's own character "Me"
// with its money, a small item table (second and list sort keys, a weight
// and a stack limit), text table 14 with a text of its own in every row
// ("14/387"), and the program's session over a connected scripted socket
// whose requests stay queued for the test to read.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/main_window.h"
#include "data/item_table_mgr.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "platform/socket.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/player_clicks.h"
#include "tests/support/request_bytes.h"
#include "tests/support/window_driver.h"
#include "tests/ui/items/item_fixture.h"
#include "tests/world/chars/char_fixture.h"
#include "ui/button.h"
#include "ui/edit_mgr.h"
#include "ui/items/item_icon.h"
#include "ui/message_box.h"
#include "ui/number_input_window.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace storagetest {

using itemtest::Row;
using qmreq::Bytes;

inline std::map<int, std::vector<std::string>> Texts() {
    std::map<int, std::vector<std::string>> tables;
    for (int row = 0; row < 700; ++row) tables[14].push_back("14/" + std::to_string(row));
    tables[14][376] = "Free";
    tables[14][385] = "Pay ";
    tables[14][386] = " gold?";
    return tables;
}

inline std::string BoxText(CMessageBox* box) {
    const auto& runs = box->Text().Row(0);
    return runs.empty() ? std::string() : std::string(runs.front().text);
}

class StorageFixture : public chartest::CharFixture {
protected:
    void SetUp() override {
        CharFixture::SetUp();
        plat::WSAStartup(plat::MakeWord(2, 2), nullptr);
        g_config.m_useServer = true;
        qmtest::TableBuilder items = itemtest::ItemTable();
        items.U8(ITEM_COL_SORT_2).U32(ITEM_COL_LIST_SORT).U8(ITEM_COL_WEIGHT).U16(ITEM_COL_STACK_LIMIT);
        // Second keys and list keys: Potion 2/30, Scroll 1/10, Bomb 3/20, Fragile 2/40.
        const int rows[4] = {itemtest::kPotion, itemtest::kScroll, itemtest::kBomb, itemtest::kFragile};
        const int second[4] = {2, 1, 3, 2}, list[4] = {30, 10, 20, 40};
        for (int i = 0; i < 4; ++i)
            items.Set(ITEM_COL_SORT_2, rows[i], second[i]).Set(ITEM_COL_LIST_SORT, rows[i], list[i]);
        items.Set(ITEM_COL_WEIGHT, itemtest::kBomb, 5).Set(ITEM_COL_STACK_LIMIT, itemtest::kPotion, 10);
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
        m_previousTables = g_pItemTableMgr;
        g_pItemTableMgr = new CItemTableMgr;
        GameSession().Reset();
        g_connection = new CConnection(nullptr, WM_SOCKET_NOTIFY);
        g_connection->Connect(plat::MakeIPv4(127, 0, 0, 1), 40000);
        ASSERT_TRUE(g_connection->IsConnected());
        m_driver.UseCursor();
        MakePlayer();
        Values()[VALUE_MONEY] = 1000;
    }
    void TearDown() override {
        m_driver.Mgr().DeleteAllChildren();
        delete g_connection;
        g_connection = nullptr;
        GameSession().Reset();
        g_config.m_useServer = false;
        plat::WSACleanup();
        delete g_pItemTableMgr;
        g_pItemTableMgr = m_previousTables;
        if (g_pEditMgr == &m_edit) {
            g_pEditControl = nullptr;
            g_pEditMgr = m_oldEditMgr;
            g_textFocus = false;
        }
        CharFixture::TearDown();
    }
    // The text input manager as start-up makes it: typing reaches the focused box.
    void UseTextInput() {
        ASSERT_TRUE(m_edit.Init(plat::GetMainWindow(), EditSubclassProc));
        g_pEditMgr = &m_edit;
        g_pEditControl = m_edit.GetImeEdit();
    }
    uint32_t* Values() { return g_pCharMgr->GetPlayer()->GetData()->m_values; }
    std::vector<Bytes> Sent() {
        std::vector<Bytes> out;
        for (size_t i = m_seen; i < GameSession().QueuedMessages(); ++i)
            out.push_back(GameSession().QueuedMessage(i));
        m_seen = GameSession().QueuedMessages();
        return out;
    }
    std::unique_ptr<CItemIcon> Make(Row row, const char* name = nullptr) {
        std::unique_ptr<CItemIcon> icon(
            dynamic_cast<CItemIcon*>(g_pItemTableMgr->CreateItem(itemtest::kIds[row])));
        if (icon && name) icon->SetName(name);
        return icon;
    }
    // A stack of five potions from bag slot 12 let go at (x, y) after the
    // pointer rested there, and 0 typed into the count it asks for; true when
    // the count was asked and its window went with Enter. Nothing is sent
    // unless the window dropped on sends it for a count of 0.
    bool DropStackAndTypeZero(int32_t x, int32_t y) {
        auto potion = Make(itemtest::kPotion);
        potion->SetSlotIndex(12);
        potion->SetCount(5);
        potion->SetState(ITEM_IN_INVENTORY);
        m_driver.MoveTo(x, y);
        m_driver.Frame();
        if (!potion->BeginDrag(ITEM_DRAG_FROM_INVENTORY)) return false;
        potion->EndDrag();
        m_driver.Frame();
        CNumberInputWindow* input = nullptr;
        for (CBaseWindow* w : m_driver.Mgr().TopLevelWindows())
            if (auto* found = dynamic_cast<CNumberInputWindow*>(w); found && found->IsDrawOn()) input = found;
        if (!input) return false;
        input->SetNumber(0, true);
        CWeakRef asked(input);
        m_driver.Key(0x1C, plat::VK_RETURN);
        // The window manager's frame reads the answer and closes the input.
        m_driver.Frame();
        return !asked;
    }
    // The texts of the boxes shown, oldest first.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (CMsgObject* w : m_driver.Mgr().Children())
            if (auto* box = dynamic_cast<CMessageBox*>(w); box && box->IsDrawOn())
                out.push_back(BoxText(box));
        return out;
    }
    // The control's middle (a button without a picture is given one).
    static std::pair<int32_t, int32_t> Middle(CBaseWindow* control) {
        if (auto* button = dynamic_cast<CButton*>(control); button && !button->GetImage())
            button->SetImage(20, 14, "");
        control->UpdateRect();
        const WindowRect r = control->GetRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Press(CBaseWindow* control) {
        ASSERT_NE(control, nullptr);
        const auto [x, y] = Middle(control);
        m_driver.Click(0, x, y);
        m_driver.Frame();
    }
    // As a player presses it: the pointer arrives and rests first.
    void PlayerPress(CBaseWindow* control) {
        ASSERT_NE(control, nullptr);
        const auto [x, y] = Middle(control);
        qmtest::PlayerClick(m_driver, 0, x, y);
    }

    CItemIconFactory m_factory;
    ScopedItemObjectFactory m_useFactory{m_factory};
    plat::ScriptedSockets m_sockets;
    plat::ScopedSockets m_socketScope{m_sockets};
    qmtest::ScopedTextTables m_texts{Texts()};
    qmtest::WindowDriver m_driver;
    CItemTableMgr* m_previousTables = nullptr;
    size_t m_seen = 0;
    CEditMgr* m_oldEditMgr = g_pEditMgr;
    CEditMgr m_edit;
};

}  // namespace storagetest
