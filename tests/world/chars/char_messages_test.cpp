/*
 * Feeds server records to the character manager and checks the characters, requests, sounds and
 * animations that result. PostRecord puts a record in the manager's queue, where Update takes it,
 * while HandleMessage applies one at once and HandleServerUpdate reads raw bytes by their code.
 * Many tests turn on that difference: a record may wait for the player, the map, an option or a
 * number of frames, or be dropped, or cause a request for a character not in view. The fixture's
 * fakes keep what was sent and played, and tests that point a global at a local of their own clear
 * it again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "anim/darkness_overlay.h"
#include "core/config.h"
#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "net/game_session.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/char_records.h"
#include "net/packet_reader.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/world/chars/char_fixture.h"
#include "world/chars/char_world.h"
#include "world/map/map_services.h"

using namespace chartest;

namespace {

// Adds ready-made records to the fixture, and the stage and the read-out for the character action
// tests: ActionStage writes the animations and makes the characters, Act sends one action, and
// Played tells what the play manager then holds.
class CharMessagesTest : public CharFixture {
protected:
    // An appearance record (56). The own flag also picks the name, so "Me" is the user's character
    // and "You" another player.
    std::unique_ptr<CCharCreateMsg> Create56(uint32_t id, bool own, uint32_t x, uint32_t y) {
        CCharCreateFields f;
        f.m_charId = id;
        f.m_ownFlag = own;
        f.m_resourceId = kPlayerRes + 3;
        f.m_tileX = x;
        f.m_tileY = y;
        CopyRecordText(f.m_name, own ? "Me" : "You");
        auto msg = std::make_unique<CCharCreateMsg>();
        msg->Set(f);
        return msg;
    }
    // A monster's record (57) on table row 1, whose text is "Monster1". Its values are 40 of a
    // maximum of 80, which the first test expects as an energy ratio of 25, so the ratio is not a
    // percentage.
    std::unique_ptr<CCharAppearMsg> Monster57(uint32_t id) {
        CCharAppearFields f;
        f.m_charId = id;
        f.m_resourceId = kMonsterRes;
        f.m_tileX = 3;
        f.m_tileY = 4;
        f.m_value1 = 40;
        f.m_value2 = 80;
        auto msg = std::make_unique<CCharAppearMsg>();
        msg->Set(f);
        return msg;
    }
    // Message 28's character action, handed at once (sub-code 3 only waits
    // in the queue), and what it played: "animation:motion:facing:layer"
    // with "on id" for an entry that follows the character or "at x,y" for
    // one placed on the field.
    void Act(uint32_t charId, uint8_t subCode) {
        auto record = std::make_unique<CCharActionMsg>();
        record->Set(charId, subCode);
        if (subCode == 3) {
            // Posted without delay and followed by one Update, so sub-code 3 plays within this
            // call like the others.
            m_mgr->PostRecord(std::move(record), 0);
            m_mgr->Update();
        } else {
            m_mgr->HandleMessage(*record);
        }
    }
    // The actions' animations with motions 0 and 1, facing 0 and 2.
    void WriteActionAnimations() {
        using namespace anitest;
        std::vector<AniFileMotion> motions;
        for (uint32_t m = 0; m < 2; ++m) {
            std::vector<AniFileDirection> directions;
            // With both facings in the files, an entry's facing shows what the action asked for
            // and not merely what was there.
            for (uint8_t d : {uint8_t(0), uint8_t(2)})
                directions.push_back(Direction(d, {Layer({Image(0), Hold(3)})}));
            motions.push_back(Motion(m, directions));
        }
        // Replaces the single-layer files the fixture wrote under these numbers, so it has to run
        // before an action plays them.
        for (uint32_t ani : {198u, 199u, 216u, 264u}) m_ani.Write(ani, File(14, motions));
    }
    // The player and a monster (id 7) for the actions to play over.
    CChar* ActionStage() {
        WriteActionAnimations();
        // The monster is made only if the player was, and a null result fails the caller's
        // assertion. Row 0 turns freely.
        return MakePlayer(1) ? Make(CHAR_KIND_MONSTER, 7, CHAR_MONSTER_BASE) : nullptr;
    }
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        for (const CAniPlayEntry* e : m_play.Entries()) {
            const CAniObject* o = e->m_pObject;
            // An entry may carry no animation object; it has nothing to describe and is left out.
            if (!o) continue;
            // For an entry placed on the field the object's own map position is given, in pixels.
            std::string where = e->m_kind == PLAY_ON_CHAR
                                    ? " on " + std::to_string(e->m_charId)
                                    : " at " + std::to_string(o->m_mapX) + "," + std::to_string(o->m_mapY);
            out.push_back(std::to_string(e->m_aniIndex) + ":" + std::to_string(o->GetCurrentMotionId()) +
                          ":" + std::to_string(o->m_direction) + ":" + std::to_string(o->m_layer) + where);
        }
        return out;
    }
};

// The monster's record stays in the queue while there is no own character, and the first Update
// after that character appears makes the monster.
TEST_F(CharMessagesTest, AMonsterBeforeTheOwnCharacterWaitsOneFrame) {
    m_mgr->PostRecord(Monster57(70), 0);
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetChar(70), nullptr);
    m_mgr->HandleMessage(*Create56(1, true, 10, 10));  // the own character is handed at once
    EXPECT_TRUE(m_mgr->AreCharsReady());
    ASSERT_TRUE(m_mgr->GetPlayer());
    m_mgr->Update();
    CChar* monster = m_mgr->GetChar(70);
    ASSERT_TRUE(monster);
    EXPECT_EQ(monster->GetKind(), CHAR_KIND_MONSTER);
    EXPECT_EQ(monster->GetData()->m_values[VALUE_ENERGY_MAX], 80u);
    EXPECT_EQ(monster->GetData()->m_energyRatio, 25u);
    auto noMaximum = Monster57(70);
    // Without a maximum there is nothing to divide by, and the ratio becomes 0. The record names a
    // character already present, so the same object is updated.
    noMaximum->m_value2 = 0;
    m_mgr->HandleMessage(*noMaximum);
    EXPECT_EQ(monster->GetData()->m_energyRatio, 0u);
    EXPECT_EQ(std::string(monster->m_info), "Monster1");
    // An unknown monster resource makes nothing.
    auto bad = Monster57(71);
    bad->m_resourceId = CHAR_MONSTER_BASE + 9999;
    m_mgr->HandleMessage(*bad);
    EXPECT_EQ(m_mgr->GetChar(71), nullptr);
}

// The party is handed over before there is a player. Making the player passes it on to the
// controller, which then knows its member.
TEST_F(CharMessagesTest, APartyThatCameFirstWaitsForThePlayer) {
    auto party = std::make_unique<CTeam>();
    CTeamMember member;
    CopyRecordText(member.m_name, "Ann");
    party->AddOrUpdateMember(member, "Me");
    m_mgr->SetWaitingParty(std::move(party));
    CChar* player = MakePlayer();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->GetController()->IsTeamMember("Ann"));
}

TEST_F(CharMessagesTest, TheOwnCharacterFarAwayDoesNotMove) {
    CChar* player = MakePlayer(1);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->m_cellX, 10);
    // The character stands at tile 10. A repeated own appearance at 26 is 16 tiles off and is not
    // followed, while 25 is 15 off and is.
    m_mgr->HandleMessage(*Create56(1, true, 26, 10));  // 16 tiles
    EXPECT_EQ(player->m_cellX, 10);
    m_mgr->HandleMessage(*Create56(1, true, 25, 10));  // 15 tiles
    EXPECT_EQ(player->m_cellX, 25);
    EXPECT_TRUE(m_mgr->IsOwnStartKnown());
    // The accepted appearance also sets the remembered start, which the next map load takes its
    // focus from.
    EXPECT_EQ(m_mgr->OwnStartX(), 25u);
}

TEST_F(CharMessagesTest, AMapLoadedBeforeTheOwnAppearanceTakesNoFocusFromTheMapBefore) {
    // Connects the map to the real character functions, through which a map load learns where the
    // own character starts.
    ScopedMapCharacters characters(MapCharacters());
    // Leaving the map keeps the player; removing everyone does not.
    for (const bool everyone : {false, true}) {
        SCOPED_TRACE(everyone ? "everyone removed" : "a map change");
        ASSERT_TRUE(MakePlayer(1));  // appears at tile (10, 10)
        if (everyone)
            m_mgr->RemoveAllChars(false);
        else
            m_mgr->RemoveAllButPlayer();
        LoadField(OpenField(16, 16));
        // The player appeared at tile (10, 10), so a start kept from the old map would give 240
        // and 120 here. Zero shows it was forgotten in both rounds.
        EXPECT_EQ(m_field.GetMapData()->GetTargetX(), 0.0f);
        EXPECT_EQ(m_field.GetMapData()->GetTargetY(), 0.0f);
        // The own appearance on the new map gives the next load its focus.
        m_mgr->HandleMessage(*Create56(1, true, 20, 12));
        LoadField(OpenField(16, 16));
        // The focus is in pixels, 24 to a tile across and 12 down: tile (20, 12) gives 480 and
        // 144.
        EXPECT_EQ(m_field.GetMapData()->GetTargetX(), 20.0f * 24);
        EXPECT_EQ(m_field.GetMapData()->GetTargetY(), 12.0f * 12);
        // Empties the field so that the second round starts with no player, as the first did.
        m_mgr->RemoveAllChars(false);
    }
}

TEST_F(CharMessagesTest, EquipmentIsTakenOffInTheRecordsOrder) {
    qmtest::TableBuilder items(2, 42);
    // Item 800 is worn at position 7 and item 801 at position 6, as column 41 says.
    items.U32(19).Set(19, 0, 800).Set(41, 0, 7).Set(19, 1, 801).Set(41, 1, 6);
    m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
    CItemTableMgr table;
    g_pItemTableMgr = &table;
    MakePlayer();
    CChar* other = Make(CHAR_KIND_PLAYER, 9);
    ASSERT_TRUE(other);
    CCharAppearance record;
    int32_t equipment[EQUIPMENT_SLOTS];
    // In the record -1 stands for an empty slot, and index i describes slot i + 1.
    std::fill(std::begin(equipment), std::end(equipment), -1);
    equipment[6] = 800;  // slot 7
    equipment[5] = 801;  // slot 6
    const uint32_t status[4] = {};
    const uint8_t small[CCharAppearance::SMALL_FIELDS] = {};
    record.Set(9, status, equipment, small, 0, 0, 0);
    m_mgr->ApplyAppearance(record, other);
    ASSERT_TRUE(other->GetController()->GetItemInSlot(7));
    ASSERT_TRUE(other->GetController()->GetItemInSlot(6));
    // Slot 7 empties first, so the item the record now names for slot 6 (worn
    // at position 7) stays on
    equipment[6] = -1;
    // The entry for slot 6 now names an item whose own position is 7, so what this entry puts on
    // lands in slot 7.
    equipment[5] = 800;
    record.Set(9, status, equipment, small, 0, 0, 0);
    m_mgr->ApplyAppearance(record, other);
    // (the other order would equip the new item and then take it off again).
    ASSERT_TRUE(other->GetController()->GetItemInSlot(7));
    EXPECT_EQ(other->GetController()->GetItemInSlot(7)->GetItemId(), 800u);
    // Nothing took the place of 801: the new item went to its own position 7, and the entry for
    // slot 6 was not empty, so 801 was not taken off.
    EXPECT_EQ(other->GetController()->GetItemInSlot(6)->GetItemId(), 801u);
    g_pItemTableMgr = nullptr;
}

// The bands are not symmetric. Gains start above 30 and reach to 32000 inclusive, while losses
// start at -30 itself and end before -32000. Inside them the edges differ too: 100 still belongs
// to the first gain band (417), but -100 already to the second loss band (362).
TEST_F(CharMessagesTest, ValueReactionBands) {
    struct Case {
        int32_t amount;
        uint32_t sound;  // 0: none
    };
    for (const Case& c : {Case{30, 0}, Case{-29, 0}, Case{31, 417}, Case{100, 417}, Case{101, 418},
                          Case{2000, 421}, Case{32000, 422}, Case{32001, 0}, Case{-30, 361}, Case{-99, 361},
                          Case{-100, 362}, Case{-31999, 416}, Case{-32000, 0}}) {
        SCOPED_TRACE(c.amount);
        uint32_t sound = 0;
        uint8_t motion = 0, frame = 0;
        EXPECT_EQ(CCharMgr::ValueReactionBand(c.amount, &sound, &motion, &frame), c.sound != 0);
        // Outside the bands the function returns false and the sound is not looked at.
        if (c.sound) {
            EXPECT_EQ(sound, c.sound);
        }
    }
    CChar* c = Make(CHAR_KIND_MONSTER, 5);
    // Of the three calls only this one has both a band and a character, so a single sound is
    // played and an emote appears.
    m_mgr->ShowValueReaction(false, 5, 31, nullptr);
    m_mgr->ShowValueReaction(false, 5, 30, nullptr);
    m_mgr->ShowValueReaction(false, 6, 31, nullptr);  // absent
    EXPECT_EQ(m_sound.effects, (std::vector<uint32_t>{417}));
    EXPECT_TRUE(c->m_pEmote);
}

// Numbers in these updates come high byte first. The id 0x01020304 has four different bytes, so
// reading them in another order would find no character.
TEST_F(CharMessagesTest, ServerUpdates) {
    CChar* player = MakePlayer(1);
    CChar* c = Make(CHAR_KIND_MONSTER, 0x01020304, CHAR_MONSTER_BASE);  // row 0: turns freely
    ASSERT_TRUE(player && c);
    // The bytes 0x01 0x2C make 300, and this code carries no character id: it concerns the player.
    const uint8_t code11[] = {0, 0x01, 0x2C};
    EXPECT_TRUE(m_mgr->HandleServerUpdate(11, code11, sizeof code11));
    EXPECT_EQ(player->GetData()->m_values[VALUE_HUNDRED_B], 300u);
    // The direction byte is doubled for the character, so 3 becomes 6.
    const uint8_t code17[] = {1, 2, 3, 4, 3};
    EXPECT_TRUE(m_mgr->HandleServerUpdate(17, code17, sizeof code17));
    EXPECT_EQ(c->m_direction, 6);
    // The last byte holds two things: its high bit switches running on, and the low seven bits are
    // the speed in thousandths, here 5 for 0.005.
    const uint8_t code69[] = {1, 2, 3, 4, 0x85};
    EXPECT_TRUE(m_mgr->HandleServerUpdate(69, code69, sizeof code69));
    EXPECT_EQ(c->GetData()->m_runSwitch, 1);
    EXPECT_FLOAT_EQ(c->GetData()->m_curSpeed, 0.005f);
    // Code 100: mode 0 ends, mode 1 a cell, mode 2 two words and a cell.
    const uint8_t mode0[] = {1, 2, 3, 4, 0, 9, 0};
    EXPECT_TRUE(m_mgr->HandleServerUpdate(100, mode0, sizeof mode0));
    EXPECT_FLOAT_EQ(c->GetData()->m_curSpeed, 0.005f);
    // After the id come a run byte and a speed byte, then the mode. Run byte 1 with speed 20 sets
    // the run speed to 0.020, and the cell (5, 6) follows the mode.
    const uint8_t mode1[] = {1, 2, 3, 4, 1, 20, 1, 0, 5, 0, 6};
    EXPECT_TRUE(m_mgr->HandleServerUpdate(100, mode1, sizeof mode1));
    EXPECT_FLOAT_EQ(c->GetData()->m_runSpeed, 0.020f);
    // Run byte 0 sends the speed to the walking one: 7 gives 0.007. Between the mode and the cell
    // stand the two extra words, 1 and 2.
    const uint8_t mode2[] = {1, 2, 3, 4, 0, 7, 2, 0, 1, 0, 2, 0, 5, 0, 6};
    EXPECT_TRUE(m_mgr->HandleServerUpdate(100, mode2, sizeof mode2));
    EXPECT_FLOAT_EQ(c->GetData()->m_walkSpeed, 0.007f);
    // Cut short or of an unknown mode: dropped, nothing changed.
    const uint8_t mode3[] = {1, 2, 3, 4, 0, 9, 3, 0, 5, 0, 6};
    EXPECT_FALSE(m_mgr->HandleServerUpdate(100, mode3, sizeof mode3));
    EXPECT_FALSE(m_mgr->HandleServerUpdate(100, mode2, sizeof mode2 - 1));
    EXPECT_FALSE(m_mgr->HandleServerUpdate(17, code17, 4));
    EXPECT_FALSE(m_mgr->HandleServerUpdate(69, code69, 0));
    EXPECT_FALSE(m_mgr->HandleServerUpdate(11, code11, 2));
    // The record of mode 3 carried speed 9. The walk speed is still 0.007, so the mode is judged
    // before anything is written.
    EXPECT_FLOAT_EQ(c->GetData()->m_walkSpeed, 0.007f);
    EXPECT_TRUE(m_mgr->HandleServerUpdate(55, nullptr, 0));  // other codes are ignored
}

// Message 28's sub-codes 101 and 102 play the character's own one-shot
// motion (17, 18) before their animations; 100 plays none.
TEST_F(CharMessagesTest, CharacterActions101And102PlayTheirOwnMotions) {
    ASSERT_TRUE(MakePlayer(1));
    CChar* c = Make(CHAR_KIND_MONSTER, 0x01020304, CHAR_MONSTER_BASE);
    ASSERT_TRUE(c);
    for (const auto& [subCode, motion] :
         {std::pair{100, MOTION_STAND}, std::pair{101, MOTION_ONCE_17}, std::pair{102, MOTION_ONCE_18}}) {
        // Standing again before each action keeps the motion of one round from passing for the
        // result of the next.
        c->GetData()->SetMotion(MOTION_STAND);
        const uint8_t body[] = {1, 2, 3, 4, uint8_t(subCode)};
        CPacketReader reader(body, sizeof body);
        // The record goes through the packet parser here, so the layout of four id bytes and a
        // sub-code is tested too.
        std::unique_ptr<CCharActionMsg> record = ParseCharAction(reader);
        ASSERT_TRUE(record);
        m_mgr->HandleMessage(*record);
        EXPECT_EQ(c->GetData()->m_motion, uint32_t(motion)) << subCode;
    }
}

TEST_F(CharMessagesTest, NoActionShowsOverACharacterThePlayerCannotSee) {
    ScopedAniCharacters characters(AniCharacters());  // the entries know whom they follow
    CChar* c = ActionStage();
    ASSERT_TRUE(c);
    for (const uint8_t subCode : {uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4), uint8_t(5), uint8_t(100),
                                  uint8_t(101), uint8_t(102)}) {
        SCOPED_TRACE(int(subCode));
        // Its sprite is shown, but the player cannot see it.
        c->GetData()->m_hiddenMark = 1;
        // Empties the play list, so what Played returns comes from this action alone.
        m_play.Release();
        Act(7, subCode);
        EXPECT_EQ(Played(), std::vector<std::string>{});
        // Seen, the same action shows.
        c->GetData()->m_hiddenMark = 0;
        Act(7, subCode);
        // Both the ground animation and the action's own one are back, which shows that the mark
        // alone held them off.
        EXPECT_EQ(Played().size(), 2u);
    }
}

TEST_F(CharMessagesTest, CharacterActionsPlayTheirOwnAnimations) {
    ScopedAniCharacters characters(AniCharacters());  // the entries know whom they follow
    CChar* c = ActionStage();
    ASSERT_TRUE(c);
    // The cell is set by hand so that the one animation placed on the field has a known place.
    c->m_cellX = 5;
    c->m_cellY = 9;
    // 198 on layer 4 under each; the second keeps its own layer.
    const std::string base = "198:0:2:4 on 7";
    struct Case {
        uint8_t subCode;
        std::vector<std::string> played;
    };
    // Expected entries in playing order. Sub-code 4 leaves its second animation on the field at
    // the character's cell: (5, 9) is 5 * 24 = 120 across and 9 * 12 = 108 down. Sub-codes around
    // the known ones play nothing.
    const Case cases[] = {
        {1, {base, "264:0:0:5 on 7"}},
        {2, {base, "264:0:2:5 on 7"}},
        {3, {base, "199:0:2:5 on 7"}},
        {4, {base, "199:0:2:5 at 120,108"}},
        {5, {base, "264:1:2:5 on 7"}},
        {100, {base, "216:0:2:5 on 7"}},
        {101, {base, "216:0:2:5 on 7"}},
        {102, {base, "216:0:2:5 on 7"}},
        {0, {}},
        {7, {}},
        {99, {}},
        {103, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.subCode));
        m_play.Release();
        Act(7, k.subCode);
        EXPECT_EQ(Played(), k.played);
    }
    // Sub-code 3 handed at once plays nothing.
    m_play.Release();
    auto record = std::make_unique<CCharActionMsg>();
    record->Set(7, 3);
    // Act posts sub-code 3 because its handling belongs to the queue; given to HandleMessage
    // directly it has no effect.
    m_mgr->HandleMessage(*record);
    EXPECT_EQ(Played(), std::vector<std::string>{});
}

TEST_F(CharMessagesTest, EmoticonsAndTheirPermissions) {
    // An emoticon can be found by any of its texts, "hi" and "hello" both leading to id 7. Case
    // matters, and -1 means no match.
    EXPECT_EQ(m_mgr->FindEmoticonByText("hi"), 7);
    EXPECT_EQ(m_mgr->FindEmoticonByText("hello"), 7);
    EXPECT_EQ(m_mgr->FindEmoticonByText("wave"), 9);
    EXPECT_EQ(m_mgr->FindEmoticonByText("Hi"), -1);
    EXPECT_EQ(m_mgr->FindEmoticonByText(""), -1);
    // The dance's item (5555), wearable at position 7, and a bag to hold it.
    qmtest::TableBuilder items(1, 42);
    items.U32(19).Set(19, 0, 5555).Set(41, 0, 7);
    m_db.Write(CItemTableMgr::ITEM_TABLE_FILE, items);
    m_items = std::make_unique<CItemTableMgr>();
    g_pItemTableMgr = m_items.get();
    CChar* type0 = Make(CHAR_KIND_PLAYER, 1, kPlayerRes);
    CChar* type1 = Make(CHAR_KIND_PLAYER, 2, kPlayerRes + 1);
    CChar* type1Again = Make(CHAR_KIND_PLAYER, 3, kPlayerRes + 15);  // 15 above the base: type 1
    // Resources 14 and 15 above the base count as types 0 and 1, while 13 remains a type of its
    // own.
    CChar* type0Again = Make(CHAR_KIND_PLAYER, 4, kPlayerRes + 14);
    CChar* type13 = Make(CHAR_KIND_PLAYER, 5, kPlayerRes + 13);
    CChar* wearer = Make(CHAR_KIND_PLAYER, 6, kPlayerRes + 1);
    ASSERT_TRUE(type0 && type1 && type1Again && type0Again && type13 && wearer);
    // The item in the bag allows the dance; worn, it is not in the bag.
    ASSERT_TRUE(type1->GetController()->GetOrCreateItem(5555, 1, 3, false));
    Wear(wearer, 5555);
    ASSERT_TRUE(wearer->GetController()->GetItemInSlot(7));
    struct Case {
        const char* what;
        CChar* character;
        uint32_t id;
        bool allowed;
    };
    // The table's mask decides by type: bit 0 admits everyone, and bit t + 1 admits type t. So
    // mask 1 << 1 of id 9 is for type 0, and 1 << 2 of id 8 for type 1. Id 8 also asks for item
    // 5555 in the bag, while the 1000000 in id 9's item column asks for nothing: type 0 holds no
    // item and may use it.
    const Case cases[] = {
        {"everyone's, type 0", type0, 7, true},
        {"everyone's, type 13", type13, 7, true},
        {"type 0's, type 0", type0, 9, true},
        {"type 0's, type 0 by a resource 14 above the base", type0Again, 9, true},
        {"type 0's, type 1", type1, 9, false},
        {"type 0's, type 13", type13, 9, false},
        {"type 1's with its item in the bag", type1, 8, true},
        {"type 1's without its item", type1Again, 8, false},
        {"type 1's with its item worn, not in the bag", wearer, 8, false},
        {"type 1's, type 0", type0, 8, false},
        {"no character", nullptr, 7, false},
        {"no row", type0, 99, false},
    };
    for (const Case& c : cases) EXPECT_EQ(m_mgr->CanUseEmoticon(c.character, c.id), c.allowed) << c.what;
    // Built-in pictures by kind and index; indexes outside 0-7 show nothing.
    uint32_t ani = 0;
    uint8_t motion = 0, frame = 0;
    // Kind 1 with index 2 is a built-in picture, for which the id in the third argument is 0.
    ASSERT_TRUE(m_mgr->EmoticonPicture(1, 2, 0, &ani, &motion, &frame));
    EXPECT_EQ(ani, 596u);
    EXPECT_EQ(motion, 4);
    EXPECT_EQ(frame, 14);
    EXPECT_FALSE(m_mgr->EmoticonPicture(2, 8, 0, &ani, &motion, &frame));
    // Kind 5 goes by the emoticon id instead: the row of id 7 names animation 596, motion 9, frame
    // 4.
    ASSERT_TRUE(m_mgr->EmoticonPicture(5, 0, 7, &ani, &motion, &frame));  // the table's row
    EXPECT_EQ(motion, 9);
    EXPECT_EQ(frame, 4);
}

TEST_F(CharMessagesTest, SkillGroupsOutsideTwoAreIgnored) {
    CChar* player = MakePlayer();
    CStatusGroupMsg msg;
    const uint32_t values[5] = {3000005, 12, 3000007, 3000008, 3000009};
    const uint8_t kinds[5] = {};
    // Group 1 with a count of 3 and a time of 4. The rows are kept as the values less 3000000, so
    // 3000005 becomes row 5, and the time is kept tenfold, as 40.
    msg.Set(1, 3, values, kinds, 4);
    m_mgr->SetSkillGroup(msg);
    const CSkillGroup& g = player->GetData()->m_skillGroups[1];
    EXPECT_EQ(g.m_rows[0], 5);
    // The value 12 does not reach the skill base, so this row keeps its -1, and the valid value
    // after it is still stored in its own place.
    EXPECT_EQ(g.m_rows[1], -1);  // below the skill base: left
    EXPECT_EQ(g.m_rows[2], 7);
    EXPECT_EQ(g.m_rows[3], -1);  // past the count
    EXPECT_EQ(g.m_time, 40u);
    msg.m_group = 3;
    m_mgr->SetSkillGroup(msg);  // no fourth group: nothing is written
    EXPECT_EQ(player->GetData()->m_groupSize, 3u);
}

TEST_F(CharMessagesTest, DuringAVisualEventOnlyAppearancesWaitForTheMap) {
    MakePlayer();
    // With the map gone an appearance has no field to be placed on, and the event decides which of
    // the other records survive.
    g_pMap = nullptr;
    m_events.visualEvent = true;
    m_mgr->PostRecord(Create56(5, false, 1, 1), 0);
    m_mgr->PostRecord(std::make_unique<CCharTimerMsg>(), 0);
    m_mgr->Update();
    // No map loaded: the 56 waits, the rest is dropped.
    ASSERT_EQ(m_mgr->GetMsgQueue()->GetMessageCount(), 1);
    EXPECT_EQ(m_mgr->GetChar(5), nullptr);
    g_pMap = &m_field;
    m_events.visualEvent = false;
    m_mgr->Update();
    EXPECT_TRUE(m_mgr->GetChar(5));
    // Handed monsters are ignored during an event.
    m_events.visualEvent = true;
    // This one is handed over, not posted, so it has no queue to wait in and is lost for good.
    m_mgr->HandleMessage(*Monster57(80));
    EXPECT_EQ(m_mgr->GetChar(80), nullptr);
}

// An appearance record's first bytes are the appearance kind, the sign kind,
// the colour byte (255 keeps the colour) and the light radius; the fixed
// 255 after the six small fields is no colour.
TEST_F(CharMessagesTest, AnAppearanceGivesAPlayerItsSignKindAndColour) {
    MakePlayer();
    CChar* other = Make(CHAR_KIND_PLAYER, 9);
    ASSERT_TRUE(other && other->GetData());
    int32_t equipment[EQUIPMENT_SLOTS];
    std::fill(std::begin(equipment), std::end(equipment), -1);
    const uint32_t status[4] = {};
    // The record repeats the kind the character already has, so that the sign and the colour are
    // what changes.
    const uint8_t kind = other->GetData()->m_appearanceKind;
    CCharAppearance record;
    const uint8_t colour[CCharAppearance::SMALL_FIELDS] = {kind, 8, 5, 3, 0, 0};
    record.Set(9, status, equipment, colour, 0, 0, 0);
    m_mgr->ApplyAppearance(record, other);
    EXPECT_EQ(other->m_signKind, 8);
    EXPECT_EQ(other->m_colorByte, 5);
    // Same record with 255 as the colour byte: the 5 from the first record has to survive it.
    const uint8_t keep[CCharAppearance::SMALL_FIELDS] = {kind, 8, 255, 3, 0, 0};
    record.Set(9, status, equipment, keep, 0, 0, 0);
    m_mgr->ApplyAppearance(record, other);
    EXPECT_EQ(other->m_colorByte, 5);
}

// Three kinds of record name characters not in view. The dash and the appearance lead to an info
// request and state record 74 to a lookup.
TEST_F(CharMessagesTest, MissingCharactersAreAskedFor) {
    MakePlayer();
    m_mgr->PostRecord(std::make_unique<CCharValueMsg>(CHAR_EVENT_DASH, 444, 0, 1, 1), 0);
    auto state = std::make_unique<CCharStateMsg>(MSG_CHAR_STATE_74);
    state->Set(555, 0);
    m_mgr->PostRecord(std::move(state), 0);
    auto appearance = std::make_unique<CCharAppearance>();
    appearance->m_charId = 666;
    m_mgr->PostRecord(std::move(appearance), 0);
    m_mgr->Update();
    EXPECT_EQ(m_requests.sent, (std::vector<std::string>{"info 444", "lookup 555", "info 666"}));
    // The records are used up by asking. They do not stay queued until the character arrives.
    EXPECT_EQ(m_mgr->GetMsgQueue()->GetMessageCount(), 0);
}

TEST_F(CharMessagesTest, DelayedRecordsWaitTheirFrames) {
    MakePlayer();
    auto timer = std::make_unique<CCharTimerMsg>();
    timer->Set(0, 1, 5);
    // A delay of 2 lets two updates pass and is carried out by the third.
    m_mgr->PostRecord(std::move(timer), 2);
    m_mgr->Update();
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetPlayer()->GetData()->m_timerOn, 0);
    m_mgr->Update();
    EXPECT_EQ(m_mgr->GetPlayer()->GetData()->m_timerOn, 1);
    // The record's 5 is kept as 5000, a thousand times the number sent.
    EXPECT_EQ(m_mgr->GetPlayer()->GetData()->m_timerDuration, 5000u);
}

TEST_F(CharMessagesTest, ThreeBytesForThePlayerWaitForIt) {
    auto values = std::make_unique<CPlayerValuesMsg>();
    values->Set(4, 0, 255);
    m_mgr->PostRecord(std::move(values), 0);
    m_mgr->Update();  // no player yet: it waits
    CChar* player = MakePlayer();
    ASSERT_TRUE(player);
    CCharController* controller = player->GetController();
    // Making the player does not apply the waiting record; that takes the next Update.
    EXPECT_EQ(controller->m_flags[0], 0);
    m_mgr->Update();
    EXPECT_EQ(controller->m_flags[0], 4);
    EXPECT_EQ(controller->m_flags[1], 0);
    EXPECT_EQ(controller->m_flags[2], 255);
}

TEST_F(CharMessagesTest, PartyMarksWaitForTheirSwitch) {
    // The options are global and outlive the fixture, so a copy is kept and put back at the end.
    const COptions saved = g_options;
    CChar* player = MakePlayer();
    CChar* ally = Make(CHAR_KIND_PLAYER, 5);
    CChar* other = Make(CHAR_KIND_PLAYER, 6);
    ASSERT_TRUE(player && ally && other);
    // The list holds another player, an absent character and the player itself, so the marks must
    // get past the gap in the middle.
    const uint32_t ids[] = {5, 404, 1};  // 404 is not in view
    auto marks = std::make_unique<CIdArrayMsg>(MSG_PARTY_MARKS);
    marks->Set(3, ids);
    m_mgr->PostRecord(std::move(marks), 0);
    g_options.SetByte(OPT_PARTY_MARKS, 0);
    m_mgr->Update();
    // A second update with the switch off shows that the record goes on waiting and is not dropped
    // after one try.
    m_mgr->Update();
    EXPECT_EQ(ally->GetController()->m_partyMark, 0);
    g_options.SetByte(OPT_PARTY_MARKS, 1);
    m_mgr->Update();
    EXPECT_EQ(ally->GetController()->m_partyMark, 1);
    EXPECT_EQ(player->GetController()->m_partyMark, 1);
    EXPECT_EQ(other->GetController()->m_partyMark, 0);
    // Unlike the dash or appearance records, party marks cause no request for a character that is
    // not there.
    EXPECT_TRUE(m_requests.sent.empty());  // the absent one is only skipped

    // A count beyond the ids it carries reads only those.
    other->GetController()->m_partyMark = 0;
    auto hostile = std::make_unique<CIdArrayMsg>(MSG_PARTY_MARKS);
    // The count and the ids are written directly so that they can disagree: 200 announced, one
    // carried.
    hostile->m_count = 200;
    hostile->m_ids = {6};
    m_mgr->PostRecord(std::move(hostile), 0);
    m_mgr->Update();
    EXPECT_EQ(other->GetController()->m_partyMark, 1);
    g_options = saved;
}

TEST_F(CharMessagesTest, TheSessionsPartyListGoesToTheOwnCharacter) {
    auto kept = std::make_unique<CTeam>();
    CPartyMember ann;
    CopyRecordText(ann.m_name, "Ann");
    kept->AddOrUpdateMember(ann);
    // The session owns the party until there is a player. It is then moved on, which leaves this
    // pointer null.
    GameSession().m_party = std::move(kept);
    CChar* player = MakePlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(GameSession().m_party, nullptr);  // no longer waiting
    EXPECT_TRUE(player->GetController()->IsTeamMember("Ann"));
    GameSession().m_party.reset();
}

TEST_F(CharMessagesTest, NamesOfCharactersInView) {
    CChar* player = MakePlayer();
    CChar* monster = Make(CHAR_KIND_MONSTER, 8);
    ASSERT_TRUE(player && monster);
    // Replaces the text from the monster table, so the name returned for a monster is seen to come
    // from m_info.
    CChar::CopyText(monster->m_info, "Slime");
    char name[16] = "old";
    EXPECT_TRUE(m_mgr->GetCharName(1, name, sizeof name));
    EXPECT_STREQ(name, "Me");
    EXPECT_TRUE(m_mgr->GetCharName(8, name, sizeof name));
    EXPECT_STREQ(name, "Slime");
    // The capacity counts the terminating zero, so 4 leaves room for three letters.
    EXPECT_TRUE(m_mgr->GetCharName(8, name, 4));  // cut to the capacity
    EXPECT_STREQ(name, "Sli");
    EXPECT_FALSE(m_mgr->GetCharName(9, name, sizeof name));
    // A buffer without room, or none at all, is refused even though the character exists.
    EXPECT_FALSE(m_mgr->GetCharName(8, name, 0));
    EXPECT_FALSE(m_mgr->GetCharName(8, nullptr, 8));
}

}  // namespace

namespace {

using Bytes = std::vector<uint8_t>;

// The fuzz target's seeds: records of [code][length][bytes] against the
// player (id 1), a monster (2) and an NPC (3). QM_REFRESH_GOLDEN=1 rewrites them.
TEST_F(CharMessagesTest, FuzzSeedsApplyCleanly) {
    // The second number of a record is its length without the two leading bytes. The last seed
    // mixes cut and whole records: code 100 stops before its mode, code 17 turns the NPC to 9,
    // code 69 has 2 of its 5 bytes, and code 11 is whole with the value 7.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"code11", {11, 3, 0, 1, 44}},
        {"code17", {17, 5, 0, 0, 0, 2, 3}},
        {"code69", {69, 5, 0, 0, 0, 2, 0x85}},
        {"code100_mode1", {100, 11, 0, 0, 0, 2, 1, 20, 1, 0, 5, 0, 6}},
        {"code100_mode2", {100, 15, 0, 0, 0, 3, 0, 7, 2, 0, 1, 0, 2, 0, 5, 0, 6}},
        {"short_and_mixed", {100, 6, 0, 0, 0, 2, 1, 20, 17, 5, 0, 0, 0, 3, 9, 69, 2, 0, 0, 11, 3, 0, 0, 7}},
    };
    const std::string corpus = qmtest::SourceDir() + "/fuzz/corpus/char_updates/";
    const char* refresh = std::getenv("QM_REFRESH_GOLDEN");
    MakePlayer(1);
    ASSERT_TRUE(Make(CHAR_KIND_MONSTER, 2));
    ASSERT_TRUE(Make(CHAR_KIND_NPC, 3));
    for (const auto& [name, seed] : seeds) {
        SCOPED_TRACE(name);
        if (refresh && std::string(refresh) == "1") {
            plat::CreateDirectories(corpus);
            ASSERT_TRUE(plat::WriteFileAtomic(corpus + name, seed.data(), seed.size()));
        }
        Bytes stored;
        ASSERT_TRUE(plat::ReadWholeFile(corpus + name, stored));
        // Read back even after a rewrite, so a seed changed here without a refresh of its file
        // fails.
        EXPECT_EQ(stored, seed);
        for (size_t at = 0; at + 2 <= seed.size();) {
            // The length byte is limited to the bytes that are left, so a record claiming too much
            // cannot read past the seed. With code11 the length is 3, and the next position, 5, is
            // the end.
            const size_t length = std::min<size_t>(seed[at + 1], seed.size() - at - 2);
            // The result is not checked, since the last seed contains records that are meant to be
            // refused.
            m_mgr->HandleServerUpdate(seed[at], seed.data() + at + 2, length);
            at += 2 + length;
        }
        m_mgr->Update();
    }
    // Direction 9 of the last seed is 18: the next frame turns it to 0.
    CChar* npc = m_mgr->GetChar(3);
    // The doubled 9 is stored as it is; a frame has to run before the direction is back in range.
    EXPECT_EQ(npc->m_direction, 18);
    npc->UpdateFrame(33, false);
    EXPECT_EQ(npc->m_direction, 0);
}

TEST_F(CharMessagesTest, HitResultsOfTheRingSkillsSetTheRingCountOfTheirState) {
    // A status object that notes the ring counts it is given, with " cast" added when the cast
    // animation is asked for.
    struct Ring : CCharStatusObject {
        using CCharStatusObject::CCharStatusObject;
        std::vector<std::string> counts;
        void SetRingCount(int32_t count, bool withCast) override {
            counts.push_back(std::to_string(count) + (withCast ? " cast" : ""));
        }
    };
    MakePlayer();
    CChar* target = Make(CHAR_KIND_MONSTER, 5);
    CChar* bare = Make(CHAR_KIND_MONSTER, 6);
    ASSERT_TRUE(target && bare);
    // The state's tint comes first in the lists and shares the ring's id.
    auto tint = std::make_unique<Ring>(3001495);
    auto ring = std::make_unique<Ring>(3001495);
    auto castRing = std::make_unique<Ring>(3000991);
    // Ownership moves to the character below, so plain pointers are kept for reading the counts
    // afterwards.
    Ring *tintAt = tint.get(), *ringAt = ring.get(), *castAt = castRing.get();
    ASSERT_TRUE(target->GetData()->AttachStatusObject(3, std::move(tint)));
    ASSERT_TRUE(target->GetData()->AttachStatusObject(5, std::move(ring)));
    ASSERT_TRUE(target->GetData()->AttachStatusObject(6, std::move(castRing)));
    struct Hit {
        uint32_t target, value;
        uint8_t flag, kind;
    };
    // The kind chooses the state: 96 goes to the objects with id 3001495 and 46 to the one with
    // 3000991. The flag tells whether the value counts.
    const Hit hits[] = {
        {5, 4, 1, 96},           // the ring: 4
        {5, 7, 1, 46},           // the cast ring: 7, with its cast animation
        {5, 9, 0, 96},           // no value: a hit reaction only
        {6, 3, 1, 96},           // a target without the state: skipped
        {5, 0xFFFFFFFFu, 1, 96}  // a hostile count stays positive
    };
    for (const Hit& h : hits) {
        auto record = std::make_unique<CHitResultMsg>();
        record->Set(h.target, h.value, h.flag, h.kind, 1);
        m_mgr->PostRecord(std::move(record), 0);
    }
    m_mgr->Update();
    // The 9 is absent because its flag was 0. The value 0xFFFFFFFF is limited to 2147483647, where
    // a plain conversion to a signed number would give -1.
    EXPECT_EQ(ringAt->counts, (std::vector<std::string>{"4", "2147483647"}));
    // Both objects with the shared id are told, so the tint standing first does not keep the count
    // from the ring.
    EXPECT_EQ(tintAt->counts, ringAt->counts);
    EXPECT_EQ(castAt->counts, std::vector<std::string>{"7 cast"});
    EXPECT_EQ(m_mgr->GetMsgQueue()->GetMessageCount(), 0);
}

// Sends two hits per attacker, a melee hit and the server's hit result, and expects the same
// animation from both, chosen by what the attacker wears.
TEST_F(CharMessagesTest, HitsShowTheAttackersOwnHitAnimationElseThePlainOne) {
    constexpr uint32_t kPlainHitAni = 4602;
    UseHitEffectItems();
    m_ani.Write(kPlainHitAni,
                anitest::OneLayer({anitest::Image(0), anitest::Hold(3)}, ANI_LATEST_VERSION, 0, 2));
    qmtest::TableBuilder names(1, 2);
    // The plain animation is found by this name, so the table has to be written before Init is
    // called on the play manager.
    names.Text(0).U32(1).Set(0, 0, "SwordAttackEffect").Set(1, 0, kPlainHitAni);
    m_db.Write(PLAY_NAME_TABLE_FILE, names);
    ASSERT_TRUE(m_play.Init());
    ScopedAniCharacters characters(AniCharacters());  // the entries know whom they follow
    MakePlayer();
    CChar* target = MonsterAt(5, 12, 10);
    ASSERT_TRUE(target);
    // "animation:motion:direction" of the first entry played, which plays on
    // layer 7 following the target (a damage number may follow it).
    auto shown = [&]() -> std::string {
        const std::vector<CAniPlayEntry*> entries = m_play.Entries();
        if (entries.empty() || !entries[0]->m_pObject) return "none";
        const CAniPlayEntry* e = entries[0];
        EXPECT_EQ(e->m_pObject->m_layer, 7);
        EXPECT_EQ(e->m_charId, 5u);
        return std::to_string(e->m_aniIndex) + ":" + std::to_string(e->m_pObject->GetCurrentMotionId()) +
               ":" + std::to_string(e->m_pObject->m_direction);
    };
    // The radius of the light on the first entry played, -1 for none: the
    // server's hit result lights its animation, a melee hit does not.
    CDarknessOverlay dark;
    g_pDarknessOverlay = &dark;
    // Clears the global even when an assertion leaves the test early. Being declared after the
    // overlay, it is destroyed before it, so the pointer does not outlive its object.
    struct Restore {
        ~Restore() { g_pDarknessOverlay = nullptr; }
    } restore;
    // Looks the light up by the id stored in the entry, which ties it to this animation and not to
    // another light on the field.
    auto light = [&]() -> int32_t {
        const std::vector<CAniPlayEntry*> entries = m_play.Entries();
        const DarknessLight* l = entries.empty() ? nullptr : dark.FindLight(entries[0]->m_lightId);
        return l ? l->m_radius : -1;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> worn;
        std::string shown;
    };
    // The numbers are those of the item rows: the weapon's {4600, 1, 4} appears as "4600:1:4" and
    // the slot-10 item's {4601, 3, 6} as "4601:3:6". A worn slot-10 item decides alone, so one
    // without an animation leads to the plain 4602 even beside a weapon that has one.
    const Case cases[] = {
        {"nothing worn: the plain animation", {}, "4602:0:2"},
        {"the weapon's own", {kFxWeapon}, "4600:1:4"},
        {"the slot-10 item's before the weapon's", {kFxWeapon, kFxSlot10}, "4601:3:6"},
        {"a slot-10 item that names none stands for the weapon", {kFxWeapon, kPlainSlot10}, "4602:0:2"},
        {"a weapon that names none", {kPlainWeapon}, "4602:0:2"},
    };
    uint32_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round has a fresh attacker, from id 21 up, so nothing worn in one case reaches the
        // next and no id meets the player's 1 or the target's 5.
        CChar* attacker = Make(CHAR_KIND_PLAYER, ++id);
        ASSERT_TRUE(attacker);
        for (uint32_t item : c.worn) Wear(attacker, item);
        // A melee hit (13) on the character the attacker aims at...
        attacker->GetController()->m_target = 5;
        m_play.Release();
        m_mgr->PostRecord(std::make_unique<CCharValueMsg>(CHAR_EVENT_MELEE_HIT, id), 0);
        m_mgr->Update();
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(light(), -1);
        // The hit used up the aim. The hit result below therefore carries its own target, 5, next
        // to the attacker's id.
        EXPECT_EQ(attacker->GetController()->m_target, 0u);
        // ...and the server's hit result (38) of the same attacker.
        m_play.Release();
        auto result = std::make_unique<CHitResultMsg>();
        // Value 12 with its flag set and kind 0, which is neither of the ring kinds.
        result->Set(5, 12, 1, 0, id);
        m_mgr->PostRecord(std::move(result), 0);
        m_mgr->Update();
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(light(), 2);
        m_mgr->RemoveCharacter(id);
    }
}

}  // namespace
