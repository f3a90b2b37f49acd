// The feature windows that show the player's items, drawn on the demo data:
// the demo's item, skill and character tables, the player Ardent with 12,500
// seed, item icons, and the window's own animations and texture sheet built
// from demo/pack with our tools.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "data/char_resource_mgr.h"
#include "data/item_table_mgr.h"
#include "data/skill_table_mgr.h"
#include "net/handlers/char_records.h"
#include "tests/windows/features/feature_golden.h"
#include "ui/items/item_icon.h"
#include "ui/window_mgr.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace featuregolden {

// Builds a player with item, skill and character data for golden-picture tests of item windows.
// SetUp writes the demo tables, then makes the managers, publishes each through its global pointer
// and adds the player; TearDown takes this down in reverse. A derived test calls WriteAnimations
// or WriteSheet for its window's art and Put for the items it shows, all after SetUp.
class ItemGoldenFixture : public FeatureGoldenFixture {
protected:
    void SetUp() override {
        FeatureGoldenFixture::SetUp();
        WriteAnimations({"1000"});
        WriteTable(CItemTableMgr::ITEM_TABLE_FILE, DemoTable("0007.Z5D.txt"));
        WriteTable(SKILL_TABLE_FILE, DemoTable("0006.Z5D.txt"));
        // The first entry is a spelled-out pair because the bare braces after it give the compiler
        // no type to deduce; its int cast lets file numbers of different constant types share the
        // list.
        for (const auto& [file, name] : {std::pair{int(CCharResourceMgr::PLAYER_FILE), "0011.Z5D.txt"},
                                         {CCharResourceMgr::MONSTER_FILE, "0009.Z5D.txt"},
                                         {CCharResourceMgr::NPC_FILE, "0010.Z5D.txt"},
                                         {CCharResourceMgr::CLASS_ANI_FILE, "0068.Z5D.txt"},
                                         {CCharResourceMgr::ID_ANI_FILE, "0113.Z5D.txt"},
                                         {CCharResourceMgr::LEVEL_COLOR_FILE, "0119.Z5D.txt"},
                                         {CCharResourceMgr::GROUP_FILE, "0138.Z5D.txt"},
                                         {EMOTICON_TABLE_FILE, "0015.Z5D.txt"},
                                         {CHAR_SOUND_TABLE_FILE, "0059.Z5D.txt"}})
            WriteTable(file, DemoTable(name));
        m_items = std::make_unique<CItemTableMgr>();
        g_pItemTableMgr = m_items.get();
        m_skills = std::make_unique<CSkillTableMgr>();
        g_pSkillTableMgr = m_skills.get();
        m_resources = std::make_unique<CCharResourceMgr>();
        g_pCharResourceMgr = m_resources.get();
        // The hooks hold a raw pointer to the manager, so TearDown clears them before freeing it.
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
        // A failed assert leaves SetUp here, before the next line would use a null player.
        ASSERT_TRUE(m_player);
        m_player->GetData()->m_values[VALUE_MONEY] = 12500;
    }
    void TearDown() override {
        // Windows go first, while the managers and the player their contents may refer to still
        // exist. Below, each global is cleared before its object is freed, so none is left
        // dangling.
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

    // The demo's animations (DAC/NAME.z5a.txt) and a texture sheet (TEX/NAME.DTX.ZIP.*).
    void WriteAnimations(std::initializer_list<const char*> animations) {
        demoart::LinkDemoArt(m_dir.Path(), std::vector<std::string>(animations.begin(), animations.end()));
    }
    void WriteSheet(const std::string& sheet) { demoart::LinkDemoArt(m_dir.Path(), {sheet}); }
    // Takes slot before count, while GetOrCreateItem takes count before slot. The result is null
    // if the object made is not a CItemIcon.
    CItemIcon* Put(uint32_t itemId, int32_t slot, uint32_t count) {
        return dynamic_cast<CItemIcon*>(
            m_player->GetController()->GetOrCreateItem(itemId, count, slot, true));
    }

    CItemIconFactory m_factory;
    // Declared after m_factory, which it refers to, so it is destroyed first.
    ScopedItemObjectFactory m_factoryScope{m_factory};
    std::unique_ptr<CItemTableMgr> m_items;
    std::unique_ptr<CSkillTableMgr> m_skills;
    std::unique_ptr<CCharResourceMgr> m_resources;
    std::unique_ptr<CCharMgr> m_chars;
    // Not owned here: it comes from m_chars and must not be used once that is reset.
    CChar* m_player = nullptr;
};

}  // namespace featuregolden
