// New NPCs, monsters and pets take their speeds from their definitions, and
// new NPCs and monsters the light their definitions give them: the server's
// objects-in-view message read by its handler and handed to the character
// manager, as the program hands it.
#include <gtest/gtest.h>

#include <vector>

#include "anim/darkness_overlay.h"
#include "core/config.h"
#include "data/game_hooks.h"
#include "net/game_session.h"
#include "net/handlers/object_messages.h"
#include "net/packet_reader.h"
#include "tests/world/chars/char_fixture.h"

using namespace chartest;

namespace {

// A definition's movement cells: speed factor, run speed, walk speed (all
// in thousandths) and the light's radius index.
struct Moves {
    int factor, run, walk, light;
};

class CharResourceMovesTest : public CharFixture {
protected:
    void SetUp() override {
        CharFixture::SetUp();
        g_pDarknessOverlay = &m_dark;
    }
    void TearDown() override {
        CharFixture::TearDown();
        g_pDarknessOverlay = nullptr;
    }

    void WriteTables() override {
        CharFixture::WriteTables();
        // Monster rows 0-2 (kind 2), pet row 3 (kind 3); columns 16-19.
        const Moves monsterRows[] = {{0, 0, 0, 0}, {2000, 300, 120, 5}, {0, 0, 80, 40}, {1000, 250, 90, 7}};
        qmtest::TableBuilder monsters(4, 20);
        monsters.Text(2).Ref(3).U16(16).U16(17).U16(18);
        for (int r = 0; r < 4; ++r) {
            const Moves& m = monsterRows[r];
            monsters.Set(2, r, "Beast").Set(3, r, {kCharAni, 0, 0}).Set(15, r, r == 3 ? 3 : 2);
            monsters.Set(16, r, m.factor).Set(17, r, m.run).Set(18, r, m.walk).Set(19, r, m.light);
        }
        m_db.Write(CCharResourceMgr::MONSTER_FILE, monsters);
        // NPC rows 0-1; columns 11-14.
        const Moves npcRows[] = {{500, 200, 100, 6}, {0, 0, 0, 0}};
        qmtest::TableBuilder npcs(2, 15);
        npcs.Text(0).Text(2).Ref(5).U16(11).U16(12).U16(13);
        for (int r = 0; r < 2; ++r) {
            const Moves& m = npcRows[r];
            npcs.Set(0, r, "folk").Set(2, r, "Folk").Set(5, r, {kCharAni, 0, 0});
            npcs.Set(11, r, m.factor).Set(12, r, m.run).Set(13, r, m.walk).Set(14, r, m.light);
        }
        m_db.Write(CCharResourceMgr::NPC_FILE, npcs);
    }

    // Message 7 with the one character, as the server writes it, through its handler.
    void Arrives(uint8_t kind, uint32_t id, uint32_t resourceId) {
        const std::vector<uint8_t> bytes = WriteObjectsInView(
            {CViewCharacter{kind, id, resourceId, 5, 6, 2, "Someone", ""}}, g_config.m_clientVersion);
        CPacketReader body(bytes.data() + 1, bytes.size() - 1);
        HandleObjectsInView(GameSession(), bytes[0], body);
    }
    // The radius index of the character's light, -1 without one.
    int32_t LightRadius(const CChar* c) {
        const DarknessLight* light = m_dark.FindLight(c->m_lightId);
        return light ? light->m_radius : -1;
    }

    // The program's way from the handler to the character manager.
    struct ToTheCharMgr : IGameWorldHooks {
        bool HandleCharRecord(const CMsgPayload& record) override {
            g_pCharMgr->HandleMessage(record);
            return true;
        }
    } m_world;
    ScopedGameWorldHooks m_scopedWorld{m_world};
    CDarknessOverlay m_dark;
};

constexpr uint8_t NPC = CViewCharacter::KIND_NPC, MONSTER = CViewCharacter::KIND_MONSTER,
                  PET = CViewCharacter::KIND_PET;

TEST_F(CharResourceMovesTest, NewCharactersTakeTheirDefinitionsSpeedsAndLight) {
    // What a character keeps where its definition says 0: the manager's
    // placing speeds and a new character's run speed.
    const float keptFactor = 1.5f, keptWalk = 0.01f, keptRun = g_runVelocity;
    struct Case {
        const char* what;
        uint8_t kind;
        uint32_t resourceId;
        bool made;
        float factor, run, walk;
        int32_t light;  // radius index, -1 for none
    };
    const Case cases[] = {
        {"a monster", MONSTER, CHAR_MONSTER_BASE + 1, true, 2.0f, 0.3f, 0.12f, 5},
        {"a monster with a walk speed alone; its light held to the largest radius", MONSTER,
         CHAR_MONSTER_BASE + 2, true, keptFactor, keptRun, 0.08f, DARK_RADIUS_COUNT - 1},
        {"a monster whose row is all 0", MONSTER, CHAR_MONSTER_BASE, true, keptFactor, keptRun, keptWalk, -1},
        {"a pet, which carries no light", PET, CHAR_MONSTER_BASE + 3, true, 1.0f, 0.25f, 0.09f, -1},
        {"an NPC", NPC, CHAR_NPC_BASE, true, 0.5f, 0.2f, 0.1f, 6},
        {"an NPC whose row is all 0", NPC, CHAR_NPC_BASE + 1, true, keptFactor, keptRun, keptWalk, -1},
        {"a monster past its table", MONSTER, CHAR_MONSTER_BASE + 4, false, 0, 0, 0, -1},
        {"a pet past its table", PET, CHAR_MONSTER_BASE + 4, false, 0, 0, 0, -1},
        {"an NPC past its table", NPC, CHAR_NPC_BASE + 2, false, 0, 0, 0, -1},
    };
    uint32_t id = 100;
    size_t lights = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrives(c.kind, ++id, c.resourceId);
        CChar* made = m_mgr->GetChar(id);
        ASSERT_EQ(made != nullptr, c.made);
        if (!made) continue;
        const CCharData* data = made->GetData();
        ASSERT_TRUE(data);
        EXPECT_FLOAT_EQ(data->m_speedFactor, c.factor);
        EXPECT_FLOAT_EQ(data->m_runSpeed, c.run);
        EXPECT_FLOAT_EQ(data->m_walkSpeed, c.walk);
        EXPECT_EQ(LightRadius(made), c.light);
        if (c.light >= 0) ++lights;
    }
    EXPECT_EQ(m_dark.GetLightCount(), lights);

    // Known characters come again: their lights stay the ones they have, and
    // their speeds (the server's moves may have set them since) stay too.
    CChar* monster = m_mgr->GetChar(101);
    CChar* npc = m_mgr->GetChar(105);
    ASSERT_TRUE(monster && npc);
    const int32_t monsterLight = monster->m_lightId, npcLight = npc->m_lightId;
    monster->GetData()->m_walkSpeed = 0.2f;
    Arrives(MONSTER, 101, CHAR_MONSTER_BASE + 1);
    Arrives(NPC, 105, CHAR_NPC_BASE);
    EXPECT_EQ(monster->m_lightId, monsterLight);
    EXPECT_EQ(npc->m_lightId, npcLight);
    EXPECT_FLOAT_EQ(monster->GetData()->m_walkSpeed, 0.2f);
    EXPECT_EQ(m_dark.GetLightCount(), lights);
    // A character the manager already has without a light gets none either.
    CChar* dark = Make(CHAR_KIND_MONSTER, 120, CHAR_MONSTER_BASE + 1);
    ASSERT_TRUE(dark);
    Arrives(MONSTER, 120, CHAR_MONSTER_BASE + 1);
    EXPECT_EQ(dark->m_lightId, NO_LIGHT);
    EXPECT_EQ(m_dark.GetLightCount(), lights);
}

TEST_F(CharResourceMovesTest, WithoutADarknessOverlayANewMonsterTakesItsSpeedsAndNoLight) {
    g_pDarknessOverlay = nullptr;
    Arrives(MONSTER, 7, CHAR_MONSTER_BASE + 1);
    CChar* monster = m_mgr->GetChar(7);
    ASSERT_TRUE(monster && monster->GetData());
    EXPECT_FLOAT_EQ(monster->GetData()->m_speedFactor, 2.0f);
    EXPECT_EQ(monster->m_lightId, NO_LIGHT);
    g_pDarknessOverlay = &m_dark;
    EXPECT_EQ(m_dark.GetLightCount(), 0u);
}

}  // namespace
