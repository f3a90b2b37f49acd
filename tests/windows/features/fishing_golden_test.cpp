// The fishing windows drawn on the demo data: the lure panel open on the
// player's two lures with the spinner selected, and the result box of a
// caught carp in the middle of the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/char_resource_mgr.h"
#include "data/item_table_mgr.h"
#include "data/skill_table_mgr.h"
#include "net/handlers/char_records.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/items/item_icon.h"
#include "ui/window_mgr.h"
#include "windows/features/fishing_window.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

constexpr uint32_t kWorm = 57010, kSpinner = 57011, kCarp = 57012;

class FishingGoldenTest : public featuregolden::FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        for (const char* ani : {"1000", "5720", "5721", "5722"}) {
            const auto run =
                qmtest::RunTool(RunAniTool, {"write", featuregolden::Pack() + "DAC/" + ani + ".z5a.txt",
                                             m_dir.Path() + "/" + ani + ".z5a"});
            ASSERT_EQ(run.status, 0) << ani << ": " << run.err;
        }
        const std::string bmp = m_work.Path() + "/drawn.bmp";
        auto run =
            qmtest::RunTool(RunImageTool, {"draw", bmp, featuregolden::Pack() + "TEX/1575.DTX.ZIP.draw.txt"});
        ASSERT_EQ(run.status, 0) << run.err;
        run = qmtest::RunTool(RunImageTool, {"dtx", m_dir.Path() + "/1575.DTX", bmp,
                                             featuregolden::Pack() + "TEX/1575.DTX.ZIP.units.txt"});
        ASSERT_EQ(run.status, 0) << run.err;

        WriteTable(CItemTableMgr::ITEM_TABLE_FILE, featuregolden::DemoTable("0007.Z5D.txt"));
        WriteTable(SKILL_TABLE_FILE, featuregolden::DemoTable("0006.Z5D.txt"));
        for (const auto& [file, name] : {std::pair{int(CCharResourceMgr::PLAYER_FILE), "0011.Z5D.txt"},
                                         {CCharResourceMgr::MONSTER_FILE, "0009.Z5D.txt"},
                                         {CCharResourceMgr::NPC_FILE, "0010.Z5D.txt"},
                                         {CCharResourceMgr::CLASS_ANI_FILE, "0068.Z5D.txt"},
                                         {CCharResourceMgr::ID_ANI_FILE, "0113.Z5D.txt"},
                                         {CCharResourceMgr::LEVEL_COLOR_FILE, "0119.Z5D.txt"},
                                         {CCharResourceMgr::GROUP_FILE, "0138.Z5D.txt"},
                                         {EMOTICON_TABLE_FILE, "0015.Z5D.txt"},
                                         {CHAR_SOUND_TABLE_FILE, "0059.Z5D.txt"}})
            WriteTable(file, featuregolden::DemoTable(name));
        m_items = std::make_unique<CItemTableMgr>();
        g_pItemTableMgr = m_items.get();
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        m_resources = std::make_unique<CCharResourceMgr>();
        g_pCharResourceMgr = m_resources.get();
        SetCharResourceHooks(m_resources.get());
        m_chars = std::make_unique<CCharMgr>();
        g_pCharMgr = m_chars.get();
        CCharCreateFields f;
        f.m_charId = 1;
        f.m_ownFlag = 1;
        f.m_resourceId = CHAR_PLAYER_BASE;
        CopyRecordText(f.m_name, "Ardent");
        CCharCreateMsg msg;
        msg.Set(f);
        m_player = m_chars->AddOrUpdateChar(msg);
        ASSERT_TRUE(m_player);
        m_player->GetData()->m_values[VALUE_MONEY] = 12500;
    }
    void TearDown() override {
        if (g_pWindowMgr) g_pWindowMgr->DeleteAllChildren();
        g_pCharMgr = nullptr;
        m_chars.reset();
        SetCharResourceHooks(nullptr);
        g_pCharResourceMgr = nullptr;
        m_resources.reset();
        g_pSkillTableMgr = nullptr;
        m_skills.reset();
        g_pItemTableMgr = nullptr;
        m_items.reset();
        FeatureGoldenFixture::TearDown();
    }
    CItemIcon* Put(uint32_t itemId, int32_t slot, uint32_t count) {
        return dynamic_cast<CItemIcon*>(
            m_player->GetController()->GetOrCreateItem(itemId, count, slot, true));
    }

    CItemIconFactory m_factory;
    ScopedItemObjectFactory m_factoryScope{m_factory};
    std::unique_ptr<CItemTableMgr> m_items;
    std::unique_ptr<CSkillTableMgr> m_skills;
    std::unique_ptr<CCharResourceMgr> m_resources;
    std::unique_ptr<CCharMgr> m_chars;
    CChar* m_player = nullptr;
};

TEST_F(FishingGoldenTest, TheLureListAndACaughtCarp) {
    Put(kWorm, 2, 12);
    Put(kSpinner, 5, 3);
    CFishingWindow window;
    window.SetItemContainer(m_player->GetData());
    window.Show();
    CChangeLureWindow* lures = window.GetLureWindow();
    CBaseWindow* open = lures->GetOpenButton();
    open->UpdateRect();
    lures->OnControlEvent(0, open->GetRect().left + 2, open->GetRect().top + 2, open);
    ASSERT_FALSE(lures->IsFolded());
    ASSERT_EQ(lures->GetLureCount(), 2);
    lures->OnControlEvent(0, lures->GetX() + 40, lures->GetY() + 36 + 18 + 4, nullptr);
    ASSERT_EQ(lures->GetSelectedRow(), 1);
    window.ShowResult(0, kCarp);
    ASSERT_TRUE(window.Draw());
    EXPECT_TRUE(qmtest::MatchesGolden(Picture(), "tests/windows/golden/demo_fishing.png"));
}

}  // namespace
