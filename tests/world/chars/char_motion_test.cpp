// The action object's motions frame by frame, and the status objects a
// character carries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/world/chars/char_fixture.h"

using namespace chartest;

namespace {

// Drives single characters through their action object in fixed time steps and checks which
// motion, hidden mark and animation state they end in. Most tests put a character at rest, start a
// motion through GetAction(), run frames and then read the motion back from GetData(). Time passes
// for a character only when Frame is called, so state checked without a frame in between shows
// what the call itself did. The last test hands small logging objects to a character's data and
// follows their turns by the order of the log entries.
class CharMotionTest : public CharFixture {
protected:
    void Frame(CChar* c, uint32_t ms = 40) { CharFrame(c, ms); }
    // A monster standing at tile (8, 8), its rest animation finished.
    CChar* Standing(uint32_t id) {
        CChar* c = Make(CHAR_KIND_MONSTER, id, CHAR_MONSTER_BASE);
        if (!c) return nullptr;
        // SetPosition takes map pixels, and a tile is 24 wide and 12 high, so tile (8, 8) is pixel
        // (192, 96).
        c->SetPosition(8 * 24, 8 * 12, 0);
        c->GetData()->SetMotion(MOTION_STAND);
        Frame(c, 200);
        return c;
    }
};

TEST_F(CharMotionTest, OneShotMotionsReturnToRestWhenTheirAnimationEnds) {
    struct Case {
        const char* name;
        std::function<void(CChar*)> start;
        uint32_t motion;      // right after the start
        uint8_t hiddenAfter;  // once back at rest
    };
    const Case cases[] = {
        {"hit", [](CChar* c) { c->GetAction()->TakeHit(); }, MOTION_HIT, 0},
        {"vanish", [](CChar* c) { c->GetAction()->Vanish(); }, MOTION_VANISH, 1},
        {"appear",
         [](CChar* c) {
             // Hidden by hand first, because Appear does nothing on a character that is already
             // shown.
             c->GetData()->m_hiddenMark = 1;
             c->GetAction()->Appear();
             // Checked inside the start, since the check after the loop could not tell a mark
             // cleared at once from one cleared when the motion ends.
             EXPECT_EQ(c->GetData()->m_hiddenMark, 0) << "shown as it starts";
         },
         MOTION_APPEAR, 0},
        {"motion 18",
         [](CChar* c) {
             c->GetData()->m_hiddenMark = 1;
             c->GetAction()->PlayMotion18(true);
         },
         MOTION_ONCE_18, 0},
        {"timed 0 ms", [](CChar* c) { c->GetAction()->PlayTimedMotion(0); }, MOTION_TIMED, 0},
    };
    uint32_t id = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case takes a new id, so no motion, mark or animation state carries over from the
        // case before.
        CChar* c = Standing(++id);
        ASSERT_TRUE(c);
        k.start(c);
        EXPECT_EQ(c->GetData()->m_motion, k.motion);
        int frames = 0;
        // The cap of 20 frames turns a motion that never ends into a failed check instead of an
        // endless loop. A passing case needs at most 4 frames of 40 ms, which is 160 ms.
        while (c->GetData()->m_motion == k.motion && frames < 20) {
            Frame(c);
            ++frames;
        }
        EXPECT_EQ(c->GetData()->m_motion, MOTION_STAND);
        EXPECT_LE(frames, 4);
        EXPECT_EQ(c->GetData()->m_hiddenMark, k.hiddenAfter);
    }
}

// An animation of the rest and walk motions alone has no hit or vanish to
// play: the character is over them at once instead of held in them for
// good (a hit kept the player from walking or using a skill ever after).
TEST_F(CharMotionTest, AMotionTheAnimationLacksIsOverAtOnce) {
    using namespace anitest;
    constexpr uint32_t kBareAni = 101;
    std::vector<AniFileMotion> motions;
    for (uint32_t m : {0u, 1u, 2u, 3u}) motions.push_back(Motion(m, {Direction(0, {Layer({Image(0)})}, 80)}));
    m_ani.Write(kBareAni, File(14, motions));
    struct Case {
        const char* name;
        bool walking;
        std::function<void(CChar*)> start;
    };
    const Case cases[] = {
        {"hit standing", false, [](CChar* c) { c->GetAction()->TakeHit(); }},
        {"hit walking", true, [](CChar* c) { c->GetAction()->TakeHit(); }},
        {"vanish", false, [](CChar* c) { c->GetAction()->Vanish(); }},
    };
    uint32_t id = 20;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CChar* c = m_mgr->CreateChar(kMonsterRes, ++id, CHAR_KIND_MONSTER, -1, int32_t(kBareAni));
        ASSERT_TRUE(c);
        c->SetPosition(8 * 24, 8 * 12, 0);
        c->GetData()->SetMotion(MOTION_STAND);
        if (k.walking) {
            ASSERT_TRUE(c->GetAction()->MoveTo(20, 8));
            Frame(c);
            ASSERT_EQ(c->GetData()->m_motion, MOTION_WALK);
        } else {
            c->GetAniObject()->Play(true);  // its rest playing on, as after a walk
        }
        // Guards the setup: if the earlier animation had already stopped, its leftover state could
        // end the new motion and hide the case being tested.
        ASSERT_EQ(c->GetAniObject()->m_stopped, 0) << "its rest or walk still playing";
        const uint32_t before = c->GetData()->m_motion;
        k.start(c);
        // The start changes the motion even though the animation has no such entry. The return to
        // rest is then expected within the next three frames, 120 ms in all.
        ASSERT_NE(c->GetData()->m_motion, before);
        for (int frame = 0; frame < 3; ++frame) Frame(c);
        EXPECT_EQ(c->GetData()->m_motion, MOTION_STAND);
        EXPECT_TRUE(c->GetController()->CanStartAction());
    }
}

TEST_F(CharMotionTest, TimedMotionsEndOnceMoreThanTheirDurationHasPassed) {
    CChar* c = Standing(5);
    ASSERT_TRUE(c);
    c->GetAction()->PlayTimedMotion(500);
    // Elapsed time adds up over frames: 300 + 200 = 500 leaves the motion running, and one more
    // millisecond makes 501, which is past the duration.
    Frame(c, 300);
    Frame(c, 200);  // exactly 500 ms: not more than the duration
    EXPECT_EQ(c->GetData()->m_motion, MOTION_TIMED);
    Frame(c, 1);
    EXPECT_EQ(c->GetData()->m_motion, MOTION_STAND);
}

TEST_F(CharMotionTest, HitsAreIgnoredInTheMotionsThatHoldTheCharacter) {
    CChar* c = Standing(5);
    ASSERT_TRUE(c);
    // The casts give the braced list a single element type, which the range-for needs to deduce
    // it.
    for (uint32_t motion : {uint32_t(MOTION_SKILL), 4u, uint32_t(MOTION_PUSHED), uint32_t(MOTION_HELD_DOWN),
                            uint32_t(MOTION_LYING)}) {
        SCOPED_TRACE(motion);
        c->GetData()->SetMotion(motion);
        c->GetAction()->TakeHit();
        EXPECT_EQ(c->GetData()->m_motion, motion);
    }
    // Vanishing while hidden and appearing while shown do nothing.
    c->GetData()->SetMotion(MOTION_STAND);
    c->GetData()->m_hiddenMark = 1;
    c->GetAction()->Vanish();
    EXPECT_EQ(c->GetData()->m_motion, MOTION_STAND);
    c->GetData()->m_hiddenMark = 0;
    c->GetAction()->Appear();
    EXPECT_EQ(c->GetData()->m_motion, MOTION_STAND);
}

TEST_F(CharMotionTest, DeadMonstersDisappearAndDeadPlayersStay) {
    CChar* monster = Standing(5);
    CChar* player = MakePlayer();
    ASSERT_TRUE(monster && player);
    for (CChar* c : {monster, player}) {
        c->GetAction()->Die();
        EXPECT_EQ(c->GetData()->m_motion, MOTION_DEAD);
    }
    for (int i = 0; i < 10; ++i) {
        Frame(monster);
        Frame(player);
    }
    EXPECT_EQ(monster->GetData()->m_hiddenMark, 1);
    EXPECT_EQ(player->GetData()->m_hiddenMark, 0);
    EXPECT_EQ(player->GetData()->m_motion, MOTION_DEAD);
}

TEST_F(CharMotionTest, TheRestAnimationReplaysRarelyExceptForNpcsThatAlwaysReplay) {
    std::srand(7);
    CChar* monster = Standing(5);
    CChar* npc = Make(CHAR_KIND_NPC, 6);  // column 10 of its row is 0
    ASSERT_TRUE(monster && npc);
    npc->SetPosition(4 * 24, 4 * 12, 0);
    npc->GetData()->SetMotion(MOTION_STAND);
    int replays[2] = {0, 0};
    for (int i = 0; i < 2000; ++i) {
        CChar* both[2] = {monster, npc};
        for (int k = 0; k < 2; ++k) {
            // Marked as finished before every call, so a value of 0 after Idle can only mean that
            // this call restarted the animation.
            both[k]->GetAniObject()->m_stopped = 1;
            both[k]->GetAction()->Idle();
            replays[k] += both[k]->GetAniObject()->m_stopped == 0;
        }
    }
    // At one chance in a hundred, 2000 calls give about 20 replays. The bounds of 5 and 40 leave
    // wide room around that, and the fixed seed keeps a run repeatable.
    EXPECT_GE(replays[0], 5);
    EXPECT_LE(replays[0], 40);  // one chance in a hundred a frame
    EXPECT_EQ(replays[1], 2000);
}

// Records, as it is deleted, whether its character still held it.
struct StatusObject : CCharStatusObject {
    // The data and the log are borrowed, and the destructor uses both, so they must outlive the
    // object.
    StatusObject(uint32_t id, CCharData* data, int list, std::vector<std::string>* log)
        : CCharStatusObject(id), m_data(data), m_list(list), m_log(log) {}
    ~StatusObject() override {
        // Looks for itself both by id and as the shown object of its list. The base part is still
        // alive here, so m_statusId can be read. This also runs for the refused list number 7, so
        // ShownAttached has to accept that number.
        const bool held =
            m_data->FindAttachedById(m_statusId) == this || m_data->ShownAttached(m_list) == this;
        m_log->push_back(std::to_string(m_statusId) + (held ? " deleted while held" : " deleted"));
    }
    bool Show() override {
        m_log->push_back(std::to_string(m_statusId) + " shown");
        return true;
    }
    // Returning false is how the object reports that it has ended.
    bool Update() override { return !m_ended; }
    CCharData* m_data;
    int m_list;
    std::vector<std::string>* m_log;
    bool m_ended = false;
};

TEST_F(CharMotionTest, AnEndedStatusObjectLeavesItsListBeforeItIsDeleted) {
    CChar* c = Standing(5);
    ASSERT_TRUE(c);
    CCharData* data = c->GetData();
    std::vector<std::string> log;
    // Plain observers, taken before ownership moves to the list. Once an ended object has been
    // deleted by a frame, its entry must not be dereferenced.
    StatusObject* objects[3];
    for (uint32_t i = 0; i < 3; ++i) {
        auto object = std::make_unique<StatusObject>(100 + i, data, 2, &log);
        objects[i] = object.get();
        ASSERT_TRUE(data->AttachStatusObject(2, std::move(object)));
    }
    // List 7 is refused, so the object dies with this statement without being shown, which puts "9
    // deleted" in the log right after "100 shown".
    EXPECT_FALSE(data->AttachStatusObject(7, std::make_unique<StatusObject>(9, data, 7, &log)));
    EXPECT_EQ(data->ShownAttached(2), objects[0]);
    EXPECT_EQ(data->FindAttachedById(101), objects[1]);
    objects[0]->m_ended = true;
    Frame(c);
    EXPECT_EQ(data->ShownAttached(2), objects[1]);
    EXPECT_EQ(data->AttachedCount(2), 2u);
    objects[1]->m_ended = true;
    // Object 102 ends while still waiting behind 101, yet the log expects it to be shown before it
    // is deleted. Two frames follow so that both can leave.
    objects[2]->m_ended = true;
    Frame(c);
    Frame(c);
    EXPECT_EQ(data->ShownAttached(2), nullptr);
    EXPECT_EQ(data->FindAttachedById(102), nullptr);
    // Attaching shows only the first object, as 101 and 102 wait their turn. When one ends, its
    // successor is shown before the ended one is deleted, hence "101 shown" ahead of "100
    // deleted". An entry with "deleted while held" would mean the list still pointed at an object
    // being destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"100 shown", "9 deleted", "101 shown", "100 deleted",
                                             "102 shown", "101 deleted", "102 deleted"}));
}

}  // namespace
