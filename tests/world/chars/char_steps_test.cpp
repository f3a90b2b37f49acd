// Walking, following and picking up as queued steps, started by the
// controller's events.
#include "world/chars/char_steps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/item_object.h"
#include "data/item_table_mgr.h"
#include "tests/world/chars/char_fixture.h"
#include "ui/items/item_icon.h"

using namespace chartest;

namespace {

class CharStepsTest : public CharFixture {
protected:
    void Post(CChar* c, std::unique_ptr<CMsgPayload> payload) {
        const uint32_t id = payload->m_id;
        PostMessageTo(0, c, 0, id, MsgDataPtr(payload.release()), nullptr);
    }
    // Frames of every character until the character's steps are done.
    int RunSteps(CChar* c, std::vector<CChar*> others = {}, int limit = 1500) {
        int frames = 0;
        others.push_back(c);
        do {
            for (CChar* o : others) CharFrame(o, 33);
            ++frames;
        } while (
            (c->GetController()->Holder()->PendingCount() > 0 || c->GetData()->m_motion == MOTION_WALK) &&
            frames < limit);
        return frames;
    }
    size_t Pending(CChar* c) { return c->GetController()->Holder()->PendingCount(); }
};

TEST_F(CharStepsTest, TheServersMoveOrderWalksTheCharacterToItsTile) {
    CChar* c = MonsterAt(5, 10, 10);
    ASSERT_TRUE(c);
    CCharMoveOrder order;
    order.m_charId = 5;
    order.m_tileX = 14;
    order.m_tileY = 10;
    order.m_speed = 120;  // the local server's walkers: 0.12 map units a millisecond
    const std::vector<uint8_t> message = WriteMoveOrder(order);  // as the local server sends it
    ASSERT_EQ(message.front(), 100);
    ASSERT_TRUE(m_mgr->HandleServerUpdate(100, message.data() + 1, message.size() - 1));
    RunSteps(c);
    EXPECT_EQ(c->GetMapPoint(), std::make_pair(14, 10));
}

TEST_F(CharStepsTest, AWalkOrderGoesToItsTileAndEnds) {
    CChar* c = MonsterAt(5, 10, 10);
    ASSERT_TRUE(c);
    Post(c, std::make_unique<CCharMoveMsg>(5, 14, 10));
    RunSteps(c);
    EXPECT_EQ(c->GetMapPoint(), std::make_pair(14, 10));
    EXPECT_EQ(Pending(c), 0u);
    // The direct form walks at once, with no step queued.
    auto direct = std::make_unique<CCharMoveMsg>(5, 18, 12);
    direct->m_direct = 1;
    Post(c, std::move(direct));
    CharFrame(c, 33);
    EXPECT_EQ(c->GetData()->m_motion, MOTION_WALK);
    EXPECT_EQ(Pending(c), 0u);
    RunSteps(c);
    EXPECT_EQ(c->GetMapPoint(), std::make_pair(18, 12));
}

TEST_F(CharStepsTest, AnExplicitPointOverridesTheStepsGoal) {
    CChar* c = MonsterAt(5, 10, 10);
    CChar* target = MonsterAt(6, 30, 10);
    ASSERT_TRUE(c && target);
    // A walk to a tile and one to a character, both sent to the point instead.
    auto toTile = std::make_unique<CWalkStep>(c->GetController()->Holder(), 14, 10, 0);
    toTile->SetExplicitPoint(12.0f, 13.0f);
    c->GetController()->Holder()->AppendStep(std::move(toTile));
    RunSteps(c);
    EXPECT_EQ(c->GetMapPoint(), std::make_pair(12, 13));
    auto toChar = std::make_unique<CWalkStep>(c->GetController()->Holder(), 6, 2, 4, 0, false);
    toChar->SetExplicitPoint(9.0f, 8.0f);
    c->GetController()->Holder()->AppendStep(std::move(toChar));
    for (int k = 0; k < 200; ++k) CharFrame(c, 33);
    EXPECT_EQ(c->GetMapPoint(), std::make_pair(9, 8));
}

TEST_F(CharStepsTest, TwoCharactersOfSize15StopFourTilesApart) {
    CChar* walker = MonsterAt(5, 10, 10);
    CChar* target = MonsterAt(6, 30, 10);
    ASSERT_TRUE(walker && target);
    auto follow = std::make_unique<CCharMoveMsg>(5, 0, 0);
    follow->m_follow = 1;
    follow->m_targetId = 6;
    Post(walker, std::move(follow));
    RunSteps(walker, {target});
    EXPECT_EQ(Pending(walker), 0u);
    EXPECT_EQ(walker->GetMapPoint(), std::make_pair(26, 10));  // 1.5 + 1.5 is raised to 4 tiles
}

TEST_F(CharStepsTest, AFollowStepWhoseTargetIsGoneFinishesAtOnce) {
    CChar* walker = MonsterAt(5, 10, 10);
    CChar* target = MonsterAt(6, 40, 10);
    ASSERT_TRUE(walker && target);
    auto follow = std::make_unique<CCharMoveMsg>(5, 0, 0);
    follow->m_follow = 1;
    follow->m_targetId = 6;
    Post(walker, std::move(follow));
    CharFrame(walker, 33);
    CharFrame(walker, 33);
    ASSERT_EQ(Pending(walker), 1u);
    ASSERT_TRUE(m_mgr->RemoveCharacter(6));
    CharFrame(walker, 33);
    EXPECT_EQ(Pending(walker), 0u);
    // A walk to a character that never was ends the same way.
    auto nobody = std::make_unique<CCharMoveMsg>(5, 0, 0);
    nobody->m_follow = 1;
    nobody->m_targetId = 77;
    Post(walker, std::move(nobody));
    CharFrame(walker, 33);
    EXPECT_EQ(Pending(walker), 0u);
}

TEST_F(CharStepsTest, PickUpsAskAtOnceWhenNearAndOnArrivalWhenFar) {
    CChar* player = MakePlayer();  // at (10, 10)
    ASSERT_TRUE(player);
    // Asked by the server's object ids, not the item ids.
    CItemIconFactory icons;
    ScopedItemObjectFactory useIcons{icons};
    DropOnGround(901, 5001, "Potion", 13, 10);  // 3 tiles: near
    DropOnGround(902, 5002, "Potion", 30, 10);  // 20 tiles: far
    auto pickUp = [&](uint32_t object) {
        Post(player, std::make_unique<CCharValueMsg>(CHAR_EVENT_PICK_UP, 1, object));
    };
    auto sent = [&] {
        std::vector<std::string> out;
        for (const std::string& s : m_requests.sent)
            if (s.rfind("7 ", 0) == 0) out.push_back(s);
        return out;
    };
    pickUp(901);
    CharFrame(player, 33);
    EXPECT_EQ(sent(), (std::vector<std::string>{"7 901"}));
    EXPECT_EQ(player->GetMapPoint(), std::make_pair(10, 10)) << "near: no walk";
    EXPECT_EQ(Pending(player), 0u);

    pickUp(902);
    CharFrame(player, 33);
    EXPECT_EQ(player->GetData()->m_motion, MOTION_RUN);  // the player runs outside no-battle zones
    EXPECT_EQ(sent().size(), 1u) << "far: nothing asked before the walk";
    RunSteps(player);
    EXPECT_EQ(player->GetMapPoint(), std::make_pair(30, 10));
    EXPECT_EQ(sent(), (std::vector<std::string>{"7 901", "7 902"}));

    // Taken by someone else: the step ends without a request.
    pickUp(903);
    CharFrame(player, 33);
    EXPECT_EQ(Pending(player), 0u);
    EXPECT_EQ(sent().size(), 2u);
}

TEST_F(CharStepsTest, FollowCommandsKeepTheStepAndStopClearsIt) {
    CChar* player = MakePlayer();
    CChar* pet = MonsterAt(5, 20, 20);
    ASSERT_TRUE(player && pet);
    auto follow = std::make_unique<CCharStateMsg>(MSG_CHAR_STATE_74);
    follow->Set(1, 5);  // the pet follows the player
    Post(player, std::move(follow));
    CharFrame(player, 33);
    EXPECT_EQ(pet->GetData()->m_followFlags[0], 1);
    EXPECT_EQ(pet->GetController()->m_followSource, 1u);
    for (int i = 0; i < 40; ++i) CharFrame(pet, 33);
    EXPECT_EQ(Pending(pet), 1u) << "a follow step never ends by itself";
    auto stop = std::make_unique<CCharStateMsg>(MSG_CHAR_STATE_75);
    stop->Set(5, 0);
    Post(player, std::move(stop));
    CharFrame(player, 33);
    EXPECT_EQ(pet->GetData()->m_followFlags[0], 0);
    EXPECT_EQ(Pending(pet), 0u);
    // A missing character is looked up.
    auto missing = std::make_unique<CCharStateMsg>(MSG_CHAR_STATE_74);
    missing->Set(1, 99);
    Post(player, std::move(missing));
    CharFrame(player, 33);
    EXPECT_EQ(m_requests.sent.back(), "lookup 99");
}

// The one followed leaves the view, or the map changes under the user's own
// character that follows: the follow ends at once, and a walk ordered after
// it arrives instead of being held by a follow with no one to follow.
TEST_F(CharStepsTest, AFollowEndsWhenTheOneFollowedIsGone) {
    struct Case {
        const char* name;
        bool mapChange;
    };
    for (const Case& c : {Case{"the leader leaves", false}, Case{"the map changes", true}}) {
        SCOPED_TRACE(c.name);
        m_mgr->RemoveAllChars(false);
        CChar* follower = c.mapChange ? MakePlayer() : MonsterAt(5, 20, 20);
        CChar* leader = MonsterAt(6, 30, 20);
        ASSERT_TRUE(follower && leader);
        const uint32_t followerId = follower->GetCharId();
        auto follow = std::make_unique<CCharStateMsg>(MSG_CHAR_STATE_74);
        follow->Set(6, followerId);  // the follower follows the leader
        Post(leader, std::move(follow));
        CharFrame(leader, 33);
        for (int i = 0; i < 5; ++i) CharFrame(follower, 33);
        ASSERT_EQ(follower->GetData()->m_followFlags[0], 1);
        ASSERT_EQ(Pending(follower), 1u);
        if (c.mapChange) {
            m_mgr->RemoveAllButPlayer();
        } else {
            ASSERT_TRUE(m_mgr->RemoveCharacter(6));
            CharFrame(follower, 33);
            EXPECT_EQ(Pending(follower), 0u) << "the follow step ends at once";
        }
        Post(follower, std::make_unique<CCharMoveMsg>(followerId, 14, 12));
        for (int i = 0;
             i < 300 && (Pending(follower) > 0 || follower->GetMapPoint() != std::make_pair(14, 12)); ++i)
            CharFrame(follower, 33);
        EXPECT_EQ(Pending(follower), 0u);
        EXPECT_EQ(follower->GetMapPoint(), std::make_pair(14, 12));
        EXPECT_EQ(follower->GetData()->m_followFlags[0], 0);
        EXPECT_EQ(follower->GetController()->m_followSource, 0u);
    }
}

TEST_F(CharStepsTest, TheLaterOfFollowAndKeepAwayHolds) {
    // 74 names a character that follows this one, 73 one that keeps away
    // from the player; the step reads the follow flag first, so a stale one
    // would win over the later order.
    struct Case {
        uint32_t first, second;
        uint8_t follows, keepsAway;
    };
    CChar* player = MakePlayer();
    ASSERT_TRUE(player);
    uint32_t petId = 5;
    for (const Case& c : {Case{MSG_CHAR_STATE_74, MSG_CHAR_STATE_73, 0, 1},
                          Case{MSG_CHAR_STATE_73, MSG_CHAR_STATE_74, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        CChar* pet = MonsterAt(++petId, 20, 20);
        ASSERT_TRUE(pet);
        for (uint32_t order : {c.first, c.second}) {
            auto msg = std::make_unique<CCharStateMsg>(order);
            if (order == MSG_CHAR_STATE_74)
                msg->Set(1, petId);
            else
                msg->Set(petId, 0);
            Post(player, std::move(msg));
            CharFrame(player, 33);
        }
        EXPECT_EQ(pet->GetData()->m_followFlags[0], c.follows);
        EXPECT_EQ(pet->GetData()->m_followFlags[1], c.keepsAway);
        EXPECT_EQ(Pending(pet), 1u);
    }
}

// A character keeping away from the player runs 16 tiles straight away from
// him; with its back to an edge of the 64 x 64 tile map it runs along the
// edge instead of off it, whether the server moves it (the destination it
// asks for) or it walks by itself (where it ends up).
TEST_F(CharStepsTest, AKeptAwayCharacterNeverFleesOffTheMap) {
    struct Case {
        const char* name;
        int32_t x, y, playerX, playerY;
    };
    const Case cases[] = {
        {"right edge", 58, 20, 50, 20},
        {"bottom edge", 20, 58, 20, 50},
        {"bottom right corner", 60, 60, 52, 52},
        {"slanting to the right", 60, 30, 50, 25},
        {"left edge", 5, 20, 13, 20},
        {"top edge", 20, 3, 20, 11},
        {"top left corner", 3, 3, 11, 11},
    };
    CChar* player = MakePlayer();
    ASSERT_TRUE(player);
    auto onMap = [](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < 64 && y < 64; };
    uint32_t petId = 5;
    for (const Case& k : cases) {
        for (const bool reports : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (reports ? ", moved by the server" : ", walking"));
            player->SetPosition(k.playerX * 24, k.playerY * 12, 0);
            CChar* pet = MonsterAt(++petId, k.x, k.y);
            ASSERT_TRUE(pet);
            pet->m_reportFlag = reports ? 1 : 0;
            const float before = TileDistance(k.x, k.y, k.playerX, k.playerY);
            auto keepAway = std::make_unique<CCharStateMsg>(MSG_CHAR_STATE_73);
            keepAway->Set(petId, 0);
            Post(player, std::move(keepAway));
            CharFrame(player, 33);
            ASSERT_EQ(Pending(pet), 1u);
            const std::string prefix = "33/1 " + std::to_string(petId) + " ";
            m_requests.sent.clear();
            for (int i = 0; i < 400; ++i) CharFrame(pet, 33);  // a few retargeting periods
            if (reports) {
                int asked = 0;
                for (const std::string& line : m_requests.sent) {
                    if (line.rfind(prefix, 0) != 0) continue;
                    ++asked;
                    int32_t x = -1, y = -1;
                    ASSERT_EQ(std::sscanf(line.c_str() + prefix.size(), "%d %d", &x, &y), 2) << line;
                    EXPECT_TRUE(onMap(x, y)) << line;
                    EXPECT_GT(TileDistance(x, y, k.playerX, k.playerY), before) << line;
                }
                EXPECT_GE(asked, 2) << "the first goal and the retargets";
            } else {
                const auto [x, y] = pet->GetMapPoint();
                EXPECT_TRUE(onMap(x, y)) << x << "," << y;
                EXPECT_GT(TileDistance(x, y, k.playerX, k.playerY), before) << x << "," << y;
            }
            ASSERT_TRUE(m_mgr->RemoveCharacter(petId));
        }
    }
}

}  // namespace

namespace {

// The server's update of a monster (57) with its statuses, through the
// character manager's queue as the handler posts it.
void SendStatuses(CCharMgr& mgr, uint32_t id, std::initializer_list<int32_t> statuses) {
    CCharAppearFields f;
    f.m_charId = id;
    f.m_resourceId = CHAR_MONSTER_BASE;
    f.m_tileX = 10;
    f.m_tileY = 10;
    for (int32_t s : statuses) f.m_status[(s - 1) / 32] |= 1u << ((s - 1) % 32);
    auto msg = std::make_unique<CCharAppearMsg>();
    msg->Set(f);
    mgr.PostRecord(std::move(msg), 0);
    mgr.Update();
}

TEST_F(CharStepsTest, StatusesThatHoldACharacterStopItsWalkAndOthersLetItGoOn) {
    ASSERT_TRUE(MakePlayer(1));
    struct Case {
        int32_t status;
        bool stops;
    } cases[] = {{4, true},  {6, true},  {7, true},  {8, true},   {19, true},
                 {5, false}, {9, false}, {3, false}, {20, false}, {1, false}};
    uint32_t id = 100;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        CChar* c = MonsterAt(++id, 10, 10);
        ASSERT_TRUE(c);
        CCharMoveOrder order;
        order.m_charId = id;
        order.m_tileX = 20;
        order.m_tileY = 10;
        order.m_speed = 120;
        const std::vector<uint8_t> message = WriteMoveOrder(order);
        ASSERT_TRUE(m_mgr->HandleServerUpdate(100, message.data() + 1, message.size() - 1));
        for (int n = 0; n < 50 && c->GetData()->m_motion != MOTION_WALK; ++n) CharFrame(c, 33);
        ASSERT_EQ(c->GetData()->m_motion, MOTION_WALK);
        SendStatuses(*m_mgr, id, {k.status});
        EXPECT_EQ(c->GetData()->m_motion == MOTION_WALK, !k.stops);
    }
}

TEST_F(CharStepsTest, StatusOneMarksTheCharacterTranslucentUnlessItLiesDead) {
    ASSERT_TRUE(MakePlayer(1));
    CChar* c = MonsterAt(100, 10, 10);
    ASSERT_TRUE(c);
    SendStatuses(*m_mgr, 100, {1});
    EXPECT_EQ(c->GetData()->m_translucentMark, 1);
    SendStatuses(*m_mgr, 100, {2});
    EXPECT_EQ(c->GetData()->m_translucentMark, 0);
    // Dying with it (status 49: motion 16), the mark stays as it was.
    SendStatuses(*m_mgr, 100, {1, 49});
    EXPECT_EQ(c->GetData()->m_motion, MOTION_DEAD);
    EXPECT_EQ(c->GetData()->m_translucentMark, 0);
}

}  // namespace
