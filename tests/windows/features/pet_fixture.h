// The pet windows' test bed: the storage windows' (the player "Me", a small
// item table, text table 14 with "14/N" in every row, the session's queued
// requests) with an egg item (colour class 6) and pet food, the player's
// talk-window face, the egg table (110), the pet talk table (111) for pet
// 2100653 and a recorder of the sounds played.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/main_window.h"
#include "core/message.h"
#include "tests/ui/test_windows.h"
#include "tests/windows/features/storage_fixture.h"
#include "ui/edit_mgr.h"
#include "ui/ui_services.h"
#include "windows/features/pet_incubator_window.h"
#include "windows/features/pet_window.h"

namespace pettest {

using qmreq::Bytes;

inline constexpr uint32_t kPet = CHAR_MONSTER_BASE + 653, kOtherPet = CHAR_MONSTER_BASE + 654;
inline constexpr uint32_t kEggId = 1004540;  // the fixture's "Guarded" row, made an egg here
inline constexpr itemtest::Row kEggRow = itemtest::kGuarded;
inline constexpr uint16_t kEggAni = chartest::kCharAni;

inline std::map<int, std::vector<std::string>> Texts() {
    std::map<int, std::vector<std::string>> tables = storagetest::Texts();
    for (int row = int(tables[14].size()); row < 800; ++row)
        tables[14].push_back("14/" + std::to_string(row));
    return tables;
}

class PetFixture : public storagetest::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        qmtest::TableBuilder items = itemtest::ItemTable();
        items.U8(ITEM_COL_COLOR_CLASS).Set(ITEM_COL_COLOR_CLASS, kEggRow, 6);
        m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
        delete g_pItemTableMgr;
        g_pItemTableMgr = nullptr;
        g_pItemTableMgr = new CItemTableMgr;

        qmtest::TableBuilder eggs(1, 3);
        eggs.U32(0).U16(2).Set(0, 0, kEggId).Set(2, 0, kEggAni);
        m_db.Write(INCUBATOR_EGG_TABLE, eggs);
        // Pet 2100653: sounds 100-115, and what it says to class 0 at each intimacy.
        qmtest::TableBuilder sounds(16, 1);
        sounds.U16(0);
        for (int i = 0; i < 16; ++i) sounds.Set(0, i, 100 + i);
        qmtest::TableBuilder talk(5, 2);
        talk.Text(0, 64).Text(1, 64);
        for (int i = 0; i < 5; ++i)
            talk.Set(0, i, "first " + std::to_string(i)).Set(1, i, "second " + std::to_string(i));
        qmtest::TableBuilder pets(1, 4);
        pets.U32(0).Nested(2).Nested(3).Set(0, 0, kPet).Set(2, 0, sounds.Layout()).Set(3, 0, talk.Layout());
        m_db.Write(PET_TALK_TABLE, pets);
        ASSERT_TRUE(m_edit.Init(plat::GetMainWindow(), EditSubclassProc));
        g_pEditMgr = &m_edit;
        g_pEditControl = m_edit.GetImeEdit();
        g_options.SetByte(OPT_PET_WINDOW_SHOWN, 1);
        g_options.SetByte(OPT_PET_ASK_FEED, 1);
        g_options.SetByte(OPT_INCUBATOR_ASK, 1);
    }
    void TearDown() override {
        m_driver.Mgr().DeleteAllChildren();
        g_pEditControl = nullptr;
        g_pEditMgr = m_oldEditMgr;
        StorageFixture::TearDown();
    }
    void WriteTables() override {
        StorageFixture::WriteTables();
        // The player types' talk-window face (column 6).
        qmtest::TableBuilder players(16, 15);
        players.Text(2).Text(3).Text(4).Ref(5).U16(6);
        for (int r = 0; r < 16; ++r)
            players.Set(5, r, {chartest::kCharAni, 0, 0}).Set(6, r, chartest::kCharAni);
        m_db.Write(CCharResourceMgr::PLAYER_FILE, players);
    }

    // A record into the window's port, taken on the next frame.
    void Post(CBaseWindow* window, std::unique_ptr<CMsgPayload> record) {
        const uint32_t id = record->m_id;
        PostMessageToPort(0, window->GetPort(), 0, id, std::move(record), nullptr);
        m_driver.Frame();
    }
    std::unique_ptr<CItemIcon> Item(itemtest::Row row, int32_t slot) {
        auto icon = Make(row);
        icon->SetSlotIndex(slot);
        icon->SetState(2);
        return icon;
    }
    // The bag's item taken on the cursor, carried to the point and let go: the
    // drop goes to the window found under the pointer, as in the game.
    void DropAt(CItemIcon* icon, int32_t x, int32_t y) {
        ASSERT_TRUE(icon->BeginDrag(ITEM_DRAG_FROM_INVENTORY));
        m_driver.Cursor().SetPointedObject(icon);
        m_driver.MoveTo(x, y);
        m_driver.Frame();
        m_driver.Cursor().SetPointedObject(nullptr);
    }
    // Clicks OK (1) or CANCEL (0) of a box.
    void Answer(CMessageBox* box, bool ok) {
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->IsDrawOn());
        Press(ok ? box->GetOkButton() : box->GetCancelButton());
    }
    std::vector<uint16_t> Sounds() {
        std::vector<uint16_t> out;
        for (const auto& play : m_sound.plays) out.push_back(play.id);
        m_sound.plays.clear();
        return out;
    }

    qmtest::ScopedTextTables m_petTexts{Texts()};
    CEditMgr* m_oldEditMgr = g_pEditMgr;
    CEditMgr m_edit;
    uitest::RecordingSound m_sound;
    ScopedUiSound m_soundScope{m_sound};
};

}  // namespace pettest
