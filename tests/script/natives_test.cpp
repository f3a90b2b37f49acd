// The natives on play entries, flights, characters and plain values: each
// finds only its own runner's entries and live characters, finishes at once
// with its failure result on anything else, and waits only where it says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "net/connection.h"
#include "net/game_session.h"
#include "platform/socket.h"
#include "script/script_effects.h"
#include "script/script_natives.h"
#include "tests/script/script_fixture.h"
#include "world/chars/char_events.h"
#include "world/chars/char_mgr.h"

namespace {

using qmtest::ScriptExpr;
using qmtest::ScriptWriter;
using scripttest::kLongAni;
using scripttest::kShortAni;

// The emitters and ambient groups, recorded.
struct FakeScriptEffects : IScriptEffects {
    // Calls are kept in the order made, so a test can compare the whole list at once.
    // CreateAmbientGroup, IsAmbientGroupLive and RemoveAmbientEntry add no line; they are checked
    // by what they answer.
    std::vector<std::string> log;
    // Cuts each value to a whole number and puts one space between two, so {5, 6} gives "5 6". A
    // fraction would be lost here, which is why the tests pass whole numbers.
    static std::string Join(const double* v, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += (i ? " " : "") + std::to_string(int(v[i]));
        return out;
    }
    bool ReplaceEmitter(CAniObject*, const double values[8]) override {
        log.push_back("emitter " + Join(values, 8));
        return true;
    }
    bool RemoveEmitter(CAniObject*) override {
        log.push_back("remove");
        return true;
    }
    bool ReplaceWithTrail(CAniObject*, double a, double b) override {
        const double v[2] = {a, b};
        log.push_back("trail " + Join(v, 2));
        return true;
    }
    bool SetEmitterValues(CAniObject*, const double* values, size_t count) override {
        log.push_back("values " + Join(values, count));
        return true;
    }
    // 31 and, below, 32 are fixed answers: a test that gets them back from natives 49 and 50 knows
    // that the effects' own result was passed on.
    uint32_t CreateAmbientGroup(uint32_t) override { return 31; }
    uint32_t CreateAmbientEntry(uint32_t, uint32_t group, const double values[10]) override {
        log.push_back("entry " + std::to_string(group) + ": " + Join(values, 10));
        return 32;
    }
    // The object is handed over for good. The fake keeps no list of objects, so it deletes this
    // one at once, and no caller may use the pointer afterwards.
    bool AddAmbientObject(uint32_t group, uint32_t entry, CAniObject* object) override {
        log.push_back("object " + std::to_string(group) + " " + std::to_string(entry));
        delete object;
        return true;
    }
    // Just the one group number is live, so a test can get both answers out of native 52: 1 for
    // group 31 and 0 for group 30.
    bool IsAmbientGroupLive(uint32_t group) override { return group == 31; }
    bool RemoveAmbientEntry(uint32_t group, uint32_t entry) override { return group == 31 && entry == 32; }
};

// Gives each test a player, a monster and an idle runner, and the natives are mostly called on
// that runner directly, without a script. The monster is character 5 on cell (2, 3), which is map
// point (48, 36) at 24 by 12 units a cell; several expected numbers below come from that.
class NativesTest : public scripttest::ScriptWorldTest {
protected:
    void SetUp() override {
        ScriptWorldTest::SetUp();
        m_player = MakePlayer();
        m_monster = MonsterAt(5, 2, 3);
        // A fatal failure in SetUp keeps the test body from running, so the tests use the three
        // pointers without checking them again.
        ASSERT_TRUE(m_player && m_monster);
        m_runner = Idle();
        ASSERT_TRUE(m_runner);
    }
    // A new entry of the runner (native 0), placed at the map point.
    uint32_t NewEntry(CScriptRunner* runner, uint32_t animation, int32_t x = 0, int32_t y = 0) {
        // Natives answer in doubles. A double holds every 32-bit number exactly, so the handle
        // survives the way there and back. Native 10 takes the handle last, after x, y and the
        // height.
        const double handle = CallNative(runner, 0, {double(animation)}).result;
        CallNative(runner, 10, {double(x), double(y), 0, handle});
        return uint32_t(handle);
    }
    // Looks the entry up afresh on each call and answers null once it has gone, so a test can ask
    // again after a native that may have removed it.
    CAniObject* ObjectOf(uint32_t handle) {
        CAniPlayEntry* e = m_play.FindEntryByHandle(handle, false);
        return e ? e->m_pObject : nullptr;
    }

    CChar* m_player = nullptr;
    CChar* m_monster = nullptr;
    CScriptRunner* m_runner = nullptr;
};

// Checks what a new entry starts with: standing still, facing 2, one play, not removed by itself.
// The serial stored in m_userValue ties the entry to its runner.
TEST_F(NativesTest, NativeZeroMakesAnEntryUnderTheRunnersSerial) {
    const uint32_t handle = uint32_t(CallNative(m_runner, 0, {double(kShortAni)}).result);
    CAniPlayEntry* e = m_play.FindEntryByHandle(handle, true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_userValue, m_runner->GetSerial());
    EXPECT_EQ(e->m_pObject->GetCurrentMotionId(), 0);
    EXPECT_EQ(e->m_pObject->m_direction, 2);
    EXPECT_EQ(e->m_pObject->m_stopped, 1);
    EXPECT_EQ(e->m_pObject->m_hideable, 1);
    EXPECT_EQ(e->m_pObject->m_pOwner, nullptr);  // the runner has no owner
    EXPECT_EQ(e->m_repeat, 1);
    EXPECT_EQ(e->m_autoRemove, 0);
    // It lives on after its plays until the script or the runner's stop removes it.
    for (int i = 0; i < 10; ++i) Frame();
    // The same entry object, not just one with the same handle, must still be listed after the ten
    // frames.
    EXPECT_EQ(m_play.FindEntryByHandle(handle, true), e);

    // The owner is read when native 0 is called: the entry made before this line has none, the
    // next one gets the monster.
    m_runner->SetOwnerChar(m_monster);
    const uint32_t owned = uint32_t(CallNative(m_runner, 0, {double(kShortAni)}).result);
    EXPECT_NE(owned, handle);
    EXPECT_EQ(ObjectOf(owned)->m_pOwner, m_monster);
    // Without the play manager nothing is made.
    g_pAniPlayMgr = nullptr;
    // This check must not be a fatal one: returning from here would leave the global manager
    // pointer null for whatever runs next.
    EXPECT_EQ(CallNative(m_runner, 0, {double(kShortAni)}).result, 0.0);
    g_pAniPlayMgr = &m_play;
}

// A script that makes entries in an endless loop holds 128 at the most, the
// calls beyond answering 0; another runner still makes its own, and one
// removed frees a place.
TEST_F(NativesTest, ARunnerHoldsAHundredAndTwentyEightEntriesAtTheMost) {
    using qmtest::While;
    ScriptWriter w;
    // Variable 1 keeps the answer of the latest call and variable 2 counts the passes, so the
    // calls made can be told apart from the entries held.
    const uint32_t body = w.Block({qmtest::Set(1, ScriptExpr::Native(0, {double(kLongAni)})),
                                   qmtest::Set(2, ScriptExpr::Var(2) + 1.0)});
    // The condition is never false, so each frame must cut the script off partway and take it up
    // again later; otherwise Frame() below would not return.
    w.Entry({While(1.0, body)});
    CScriptRunner* spray = Run(w, "spray");
    ASSERT_TRUE(spray);
    // Counts by the serial stored in each entry; the comparison adds 1 for an entry of this runner
    // and 0 for another's.
    auto held = [this](CScriptRunner* runner) {
        size_t n = 0;
        for (const CAniPlayEntry* e : m_play.Entries()) n += e->m_userValue == runner->GetSerial();
        return n;
    };
    for (int i = 0; i < 5; ++i) Frame();
    // More than 300 passes is over twice the cap of 128, so the refused calls have neither stopped
    // the script nor held it up.
    EXPECT_GT(spray->GetVariable(2), 300.0) << "the loop goes on";
    EXPECT_EQ(held(spray), 128u);
    EXPECT_EQ(spray->GetVariable(1), 0.0) << "a call beyond the cap answers 0";
    const uint32_t other = uint32_t(CallNative(m_runner, 0, {double(kShortAni)}).result);
    EXPECT_NE(other, 0u);
    EXPECT_EQ(held(m_runner), 1u);
    // The cap counts the entries held, not the calls made.
    const uint32_t first = m_play.Entries().front()->m_handle;
    // The list also holds the other runner's entry. The one about to be removed must be the
    // spraying runner's, or no place of its own would come free.
    ASSERT_EQ(m_play.FindEntryByHandle(first, false)->m_userValue, spray->GetSerial());
    ASSERT_TRUE(m_play.RemoveByObject(m_play.FindEntryByHandle(first, false)->m_pObject));
    EXPECT_NE(CallNative(spray, 0, {double(kShortAni)}).result, 0.0);
    // 128 less the one removed is 127, and the call just made fills the place again.
    EXPECT_EQ(held(spray), 128u);
}

// Runs each native on five handles that are not the runner's own: zero, a number never given out,
// an entry of a running script, one of a stopped script, and one no script made. Every call must
// finish at once with the native's failure result.
TEST_F(NativesTest, EntryNativesFindOnlyTheirRunnersListedEntries) {
    // With the effects in place, natives 12 to 16 can fail only because of the handle. Without
    // them they would answer 0 anyway and the test would prove nothing.
    FakeScriptEffects effects;
    ScopedScriptEffects scopedEffects(effects);
    CScriptRunner* other = Idle("other");
    CScriptRunner* stopped = Idle("stopped");
    const uint32_t foreign = NewEntry(other, kLongAni);
    const uint32_t orphan = NewEntry(stopped, kLongAni);
    // Stopped only after its entry was made, so that the entry carries the serial of a runner that
    // has ended. The runner pointer is not used after this call.
    g_pScriptMgr->StopScript(stopped, false);
    // Added through the manager itself, so the entry has a handle that can be found but belongs to
    // no runner.
    CAniPlayEntry* plain = m_play.AddAtMapPosition(new CAniObject(), 0, 0, 0, 1, 1, 1, 0);
    const double player = m_player->GetCharId();
    // Each native with its arguments; the handle goes where H stands.
    constexpr double H = -12345;
    struct Case {
        uint32_t id;
        std::vector<double> args;
        double failure;
    };
    // Native 20 is the odd one out: it answers 1 for an entry it cannot find, the same as for one
    // that has played out, so a script asking whether it may go on is not held up by an entry that
    // is gone.
    const Case cases[] = {
        {1, {H}, 0},           {2, {1, H}, 0},         {3, {4, H}, 0},
        {4, {7, H}, 0},        {5, {player, 7, H}, 0}, {6, {H}, 0},
        {7, {H}, 0},           {8, {1, H, 1, 0}, 0},   {9, {player, H, 1}, 0},
        {10, {1, 2, 3, H}, 0}, {11, {1, 2, 3, H}, 0},  {12, {H, 1, 2}, 0},
        {13, {H}, 0},          {14, {H, 1, 2}, 0},     {15, {H, 1, 2}, 0},
        {16, {H, 1, 2, 3}, 0}, {17, {H}, 0},           {18, {H}, 0},
        {19, {H}, 0},          {20, {H}, 1},           {45, {H, 2}, 0},
        {46, {H}, 0},          {48, {7, H}, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t handle : {0u, 999999u, foreign, orphan, plain->m_handle}) {
            SCOPED_TRACE(std::to_string(c.id) + " on " + std::to_string(handle));
            std::vector<double> args = c.args;
            // Works on a copy, so the table's row is whole again for the next handle. The exact
            // comparison holds because H is copied, never computed, and no other argument has its
            // value.
            for (double& a : args)
                if (a == H) a = handle;
            const Answer a = CallNative(m_runner, c.id, args);
            EXPECT_EQ(a.result, c.failure);
            EXPECT_TRUE(a.done);
        }
    }
    EXPECT_TRUE(effects.log.empty());
    EXPECT_TRUE(m_sound.effects.empty());
    // Still 5, although the rows for natives 4 and 5 both asked for layer 7.
    EXPECT_EQ(ObjectOf(foreign)->m_layer, 5);
    // Native 1 was also tried on this entry, so its object being there shows that the refusal came
    // before any removal.
    EXPECT_NE(ObjectOf(orphan), nullptr);
    EXPECT_EQ(m_play.FindEntryByHandle(plain->m_handle, false), plain);
}

// The calls build on one another: each check reads the state the calls before it left, and the
// removal comes last because no other native finds the entry after it.
TEST_F(NativesTest, EntryNativesOnTheRunnersOwnEntry) {
    const uint32_t h = NewEntry(m_runner, kLongAni, 48, 24);
    const double hd = h;
    CAniObject* o = ObjectOf(h);
    ASSERT_TRUE(o);
    // Natives 17, 18 and 19 read back x, y and the height that NewEntry set: 48, 24 and 0.
    EXPECT_EQ(CallNative(m_runner, 17, {hd}).result, 48.0);
    EXPECT_EQ(CallNative(m_runner, 18, {hd}).result, 24.0);
    EXPECT_EQ(CallNative(m_runner, 19, {hd}).result, 0.0);
    EXPECT_EQ(CallNative(m_runner, 4, {9, hd}).result, 1.0);
    EXPECT_EQ(o->m_layer, 9);
    EXPECT_EQ(CallNative(m_runner, 3, {6, hd}).result, 1.0);
    EXPECT_EQ(o->m_direction, 6);
    EXPECT_EQ(CallNative(m_runner, 7, {hd}).result, 1.0);
    EXPECT_EQ(o->m_stopped, 0);
    EXPECT_EQ(CallNative(m_runner, 6, {hd}).result, 1.0);
    EXPECT_EQ(o->m_stopped, 1);
    EXPECT_EQ(CallNative(m_runner, 5, {double(m_monster->GetCharId()), 3, hd}).result, 1.0);
    EXPECT_EQ(o->m_layer, 3);
    // Attaching moves the object into the character's own draw list, where it must be the only
    // one.
    EXPECT_EQ(m_monster->DrawList(), std::vector<CAniObject*>{o});
    EXPECT_EQ(CallNative(m_runner, 5, {424242, 3, hd}).result, 0.0);
    EXPECT_EQ(CallNative(m_runner, 10, {240, 120, 6, hd}).result, 1.0);  // leaves the character
    EXPECT_TRUE(m_monster->DrawList().empty());
    EXPECT_EQ(o->m_mapX, 240);
    EXPECT_EQ(o->m_mapZ, 6);
    EXPECT_EQ(CallNative(m_runner, 48, {7, hd}).result, 1.0);
    EXPECT_EQ(m_sound.effects, std::vector<uint32_t>{7});
    EXPECT_EQ(CallNative(m_runner, 46, {hd}).result, 1.0);
    EXPECT_EQ(CallNative(m_runner, 1, {hd}).result, 1.0);
    EXPECT_EQ(ObjectOf(h), nullptr);
    // The handle no longer leads to an entry, so a second removal is an ordinary failure and not
    // an error.
    EXPECT_EQ(CallNative(m_runner, 1, {hd}).result, 0.0);
}

TEST_F(NativesTest, NativeEightWaitsWhilePlayingOnlyWhenAskedAndNeverForEndlessPlays) {
    struct Case {
        double repeat, wait;
        bool waits;
        int32_t entryRepeat;
    };
    // A repeat of 0 or less is stored as PLAY_FOREVER, and the wait flag is then ignored, as such
    // a wait would have no end. Of the counted plays, the one with the flag set waits and the one
    // without it finishes at once.
    for (const Case& c : {Case{1, 1, true, 1}, Case{2, 0, false, 2}, Case{0, 1, false, PLAY_FOREVER},
                          Case{-3, 1, false, PLAY_FOREVER}}) {
        SCOPED_TRACE(c.repeat);
        const uint32_t h = NewEntry(m_runner, kShortAni);
        const Answer a = CallNative(m_runner, 8, {c.repeat, double(h), c.wait, 1});
        EXPECT_EQ(a.result, 1.0);
        EXPECT_EQ(a.done, !c.waits);
        CAniPlayEntry* e = m_play.FindEntryByHandle(h, true);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->m_repeat, c.entryRepeat);
        EXPECT_EQ(e->m_autoRemove, 1);
        EXPECT_EQ(e->m_pObject->m_stopped, 0);
    }
    // Through a script: the wait ends once the object has played out.
    ScriptWriter w;
    // Native 20 is asked only after WaitNatives lets the script on, so a 1 in variable 1 shows
    // that the entry had played out by then. Asked earlier, it would say nothing about the wait.
    w.Entry({qmtest::Set(0, ScriptExpr::Native(0, {double(kShortAni)})),
             qmtest::Do(ScriptExpr::Native(8, {1, ScriptExpr::Var(0), 1, 0})), qmtest::WaitNatives(),
             qmtest::Set(1, ScriptExpr::Native(20, {ScriptExpr::Var(0)}))});
    CScriptRunner* runner = Run(w, "play");
    int frames = 0;
    // The limit of 30 frames turns a wait that never ends into a failed check instead of a test
    // that hangs.
    while (runner->IsRunning() && frames < 30) {
        Frame();
        ++frames;
    }
    // At least three frames must pass, or the script would not have waited at all.
    EXPECT_GE(frames, 3);
    EXPECT_LT(frames, 30);
    EXPECT_EQ(runner->GetVariable(1), 1.0);
}

TEST_F(NativesTest, NativeNinePlacesAtOrFollowsACharacterForExactModesOnly) {
    const uint32_t h = NewEntry(m_runner, kLongAni);
    const double monster = m_monster->GetCharId();
    // The mode is compared as it stands, without rounding: 0.5 is refused and not taken for 0 or
    // 1.
    for (double mode : {0.5, 2.0, -1.0})
        EXPECT_EQ(CallNative(m_runner, 9, {monster, double(h), mode}).result, 0.0);
    // The refused modes have not moved the object, which is still at 0 and not at the monster's x
    // of 48.
    EXPECT_EQ(ObjectOf(h)->m_mapX, 0);
    m_monster->m_z = 5;
    // Mode 1 takes over the character's height of 5 as well; mode 0 below puts the object at
    // height 0.
    EXPECT_EQ(CallNative(m_runner, 9, {monster, double(h), 1.0}).result, 1.0);
    EXPECT_EQ(ObjectOf(h)->m_mapX, m_monster->m_x);
    EXPECT_EQ(ObjectOf(h)->m_mapZ, 5);
    EXPECT_EQ(CallNative(m_runner, 9, {monster, double(h), 0.0}).result, 1.0);
    EXPECT_EQ(ObjectOf(h)->m_mapZ, 0);
    // Sets an offset of (24, 12, 0) from the character. Once the monster stands at (240, 120), the
    // next frame puts the object at 240 + 24 = 264 and 120 + 12 = 132.
    EXPECT_EQ(CallNative(m_runner, 11, {24, 12, 0, double(h)}).result, 1.0);
    m_monster->SetPosition(240, 120, 0);
    Frame();
    EXPECT_EQ(ObjectOf(h)->m_mapX, 264);
    EXPECT_EQ(ObjectOf(h)->m_mapY, 132);
    EXPECT_EQ(CallNative(m_runner, 9, {424242, double(h), 1.0}).result, 0.0);
}

// Each flight is started, the clock is moved by hand and the native is called again, so that the
// position depends on the time gone and not on the number of calls.
TEST_F(NativesTest, FlightsMoveByTheTimeGoneAndArrivalEndsTheWait) {
    const double monster = m_monster->GetCharId();
    // Puts the monster on the x axis, so that the flights toward it from (0, 0) can be followed in
    // x alone.
    m_monster->SetPosition(480, 0, 0);
    // 24: straight to a point at 264 units a second.
    uint32_t h = NewEntry(m_runner, kLongAni, 0, 6);
    const std::vector<double> toPoint = {264, 6, 0, double(h), 264, 0};
    Answer a = CallNative(m_runner, 24, toPoint);
    EXPECT_EQ(a.result, 1.0);
    EXPECT_FALSE(a.done);
    Clock().Advance(500);
    // The false at the end marks a later call of a native that is already waiting: the flight goes
    // on from its start. After 500 ms at 264 units a second the object is at 132, halfway.
    EXPECT_FALSE(CallNative(m_runner, 24, toPoint, false).done);
    EXPECT_EQ(ObjectOf(h)->m_mapX, 132);
    EXPECT_EQ(ObjectOf(h)->m_tile1, (IsoPoint{5, 0}));  // its depth follows
    Clock().Advance(500);
    EXPECT_TRUE(CallNative(m_runner, 24, toPoint, false).done);
    EXPECT_EQ(ObjectOf(h)->m_mapX, 264);

    // 21 then 22: toward the character; without the stop flag one step only.
    h = NewEntry(m_runner, kLongAni);
    EXPECT_EQ(CallNative(m_runner, 22, {monster, double(h), 0, 1}).result, 0.0);  // no flight yet
    // Native 21 only stores the flight, here at 480 units a second; native 22 moves the object.
    // 250 ms give 120 units, and the full second gives 480, where the monster stands.
    EXPECT_EQ(CallNative(m_runner, 21, {monster, double(h), 480, 0, 0}).result, 1.0);
    a = CallNative(m_runner, 22, {monster, double(h), 0, 1});
    EXPECT_FALSE(a.done);
    Clock().Advance(250);
    EXPECT_FALSE(CallNative(m_runner, 22, {monster, double(h), 0, 1}, false).done);
    EXPECT_EQ(ObjectOf(h)->m_mapX, 120);
    Clock().Advance(750);
    EXPECT_TRUE(CallNative(m_runner, 22, {monster, double(h), 0, 1}, false).done);
    EXPECT_EQ(ObjectOf(h)->m_mapX, 480);
    EXPECT_TRUE(CallNative(m_runner, 22, {monster, double(h), 0, 0}).done);

    // 25 then 26: a curve over 1,000 ms toward the character, control point
    // halfway at height 100 moved by (0, 40).
    h = NewEntry(m_runner, kLongAni);
    EXPECT_EQ(CallNative(m_runner, 25, {monster, double(h), 1000, 100}).result, 1.0);
    EXPECT_FALSE(CallNative(m_runner, 26, {0, 40, double(h)}).done);
    Clock().Advance(500);
    EXPECT_FALSE(CallNative(m_runner, 26, {0, 40, double(h)}, false).done);
    EXPECT_EQ(ObjectOf(h)->m_mapX, 240);  // 0.25 * 0 + 0.5 * 240 + 0.25 * 480
    EXPECT_EQ(ObjectOf(h)->m_mapY, 20);   // 0.5 * 40
    EXPECT_EQ(ObjectOf(h)->m_mapZ, 50);   // 0.5 * 100
    Clock().Advance(500);
    // At the end of the curve the weights are 0, 0 and 1: the control point and its shift no
    // longer count, and the object is exactly on its target.
    EXPECT_TRUE(CallNative(m_runner, 26, {0, 40, double(h)}, false).done);
    EXPECT_EQ(ObjectOf(h)->m_mapX, 480);

    // 27 then 28: a curve to a point, its control point raised by 20.
    h = NewEntry(m_runner, kLongAni, 0, 120);
    EXPECT_EQ(CallNative(m_runner, 27, {240, 120, 0, double(h), 400, 60}).result, 1.0);
    Clock().Advance(200);
    // This is the first call of native 28, yet the object is already halfway: the 400 ms run from
    // native 27. In x that is 0.25 * 0 + 0.5 * 120 + 0.25 * 240 = 120.
    EXPECT_FALSE(CallNative(m_runner, 28, {0, 20, 0, double(h)}).done);
    EXPECT_EQ(ObjectOf(h)->m_mapX, 120);
    EXPECT_EQ(ObjectOf(h)->m_mapZ, 40);  // 0.5 * (60 + 20)
    Clock().Advance(200);
    EXPECT_TRUE(CallNative(m_runner, 28, {0, 20, 0, double(h)}, false).done);
    EXPECT_EQ(ObjectOf(h)->m_mapX, 240);
    EXPECT_EQ(ObjectOf(h)->m_mapY, 120);

    // A flight whose entry has gone ends the wait.
    EXPECT_EQ(CallNative(m_runner, 1, {double(h)}).result, 1.0);
    EXPECT_TRUE(CallNative(m_runner, 28, {0, 20, 0, double(h)}, false).done);
    EXPECT_TRUE(CallNative(m_runner, 24, {0, 0, 0, double(h), 10, 0}, false).done);
}

TEST_F(NativesTest, CharacterNativesOnAMissingCharacterFinishAtOnce) {
    constexpr double kNobody = 424242;
    struct Case {
        uint32_t id;
        std::vector<double> args;
        double result;
    };
    // Native 31 answers 1 here, as it does for a motion that has ended, so a script asking about a
    // character that is gone goes on. Native 34 has two rows because either of its two characters
    // may be the missing one.
    const Case cases[] = {{29, {kNobody, 1, 1}, 0}, {30, {kNobody}, 0},       {31, {kNobody}, 1},
                          {32, {kNobody, 4}, 0},    {33, {kNobody, 0, 0}, 0}, {34, {kNobody, 5}, 0},
                          {34, {5, kNobody}, 0},    {36, {kNobody, 1}, 0},    {37, {kNobody}, 0},
                          {39, {kNobody}, 0},       {40, {kNobody}, 0},       {41, {kNobody, 1}, 0},
                          {67, {kNobody}, 0},       {68, {kNobody}, 0},       {69, {kNobody}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Answer a = CallNative(m_runner, c.id, c.args);
        EXPECT_EQ(a.result, c.result);
        EXPECT_TRUE(a.done);
    }
    // 66 only looks the character up: the result register stays.
    EXPECT_EQ(CallNative(m_runner, 66, {5}).result, -1.0);
}

TEST_F(NativesTest, TurningTheUsersOwnCharacterTellsTheServerWhenConnected) {
    const double player = m_player->GetCharId(), monster = m_monster->GetCharId();
    // The session is shared by the whole program; emptied first, it makes the message counts below
    // start from 0.
    GameSession().Reset();
    EXPECT_EQ(CallNative(m_runner, 32, {player, 4}).result, 1.0);  // no connection: nothing sent
    EXPECT_EQ(m_player->m_direction, 4);
    EXPECT_EQ(GameSession().QueuedMessages(), 0u);

    // The scripted sockets must be in place before the start-up and Connect, so that the
    // connection is made against them and not on a real network.
    plat::ScriptedSockets sockets;
    plat::ScopedSockets scopedSockets(sockets);
    plat::WSAStartup(plat::MakeWord(2, 2), nullptr);
    g_connection = new CConnection(nullptr, WM_SOCKET_NOTIFY);
    g_connection->Connect(plat::MakeIPv4(127, 0, 0, 1), 40000);
    ASSERT_TRUE(GameSession().CanQueue()) << ::testing::PrintToString(sockets.Calls());
    EXPECT_EQ(CallNative(m_runner, 32, {monster, 6}).result, 1.0);  // another character: nothing sent
    EXPECT_EQ(m_monster->m_direction, 6);
    EXPECT_EQ(GameSession().QueuedMessages(), 0u);
    EXPECT_EQ(CallNative(m_runner, 32, {player, 12}).result, 1.0);
    // The point lies 240 units to the right of the player, which is direction 4.
    EXPECT_EQ(CallNative(m_runner, 33, {player, m_player->m_x + 240.0, double(m_player->m_y)}).result, 1.0);
    EXPECT_EQ(m_player->m_direction, 4);  // toward +x
    // Here the monster turns toward the player. The user's own character does not move, so the
    // queue stays at two messages.
    EXPECT_EQ(CallNative(m_runner, 34, {monster, player}).result, 1.0);
    ASSERT_EQ(GameSession().QueuedMessages(), 2u);
    // The second byte is half the direction: 12 goes out as 6, and 4 in the next message as 2.
    EXPECT_EQ(GameSession().QueuedMessage(0), (std::vector<uint8_t>{17, 6}));
    EXPECT_EQ(GameSession().QueuedMessage(1), (std::vector<uint8_t>{17, 2}));
    // The connection goes while the scripted sockets are still in place and before WSACleanup, and
    // the session is emptied so that the two messages do not reach a later test.
    delete g_connection;
    g_connection = nullptr;
    GameSession().Reset();
    plat::WSACleanup();
}

TEST_F(NativesTest, HitNativesWaitForTheirCounterAndCountItOff) {
    const double monster = m_monster->GetCharId();
    CCharController* controller = m_monster->GetController();
    CAniObject* body = m_monster->GetAniObject();
    struct Case {
        uint32_t id;
        // A pointer to the counter's member lets the same steps run for native 39 with one counter
        // and for native 40 with the other.
        int32_t CCharController::*counter;
    };
    for (const Case& c :
         {Case{39, &CCharController::m_firstHits}, Case{40, &CCharController::m_secondHits}}) {
        SCOPED_TRACE(c.id);
        // The motion has to be playing: with the body stopped, the wait would be over at once,
        // whatever the counter says.
        body->Play(true);
        const Answer first = CallNative(m_runner, c.id, {monster});
        EXPECT_EQ(first.result, 1.0);
        EXPECT_FALSE(first.done);
        EXPECT_FALSE(CallNative(m_runner, c.id, {monster}, false).done);
        controller->*c.counter = 2;
        EXPECT_TRUE(CallNative(m_runner, c.id, {monster}, false).done);
        // The counter goes from 2 to 0 in one go: one wait uses up all the hits counted so far, so
        // none is left over for the next.
        EXPECT_EQ(controller->*c.counter, 0);
        // The motion's end ends the wait too.
        body->Stop();
        EXPECT_TRUE(CallNative(m_runner, c.id, {monster}, false).done);
    }
    // 41 waits while the motion plays.
    body->SetMotion(1);
    body->Play(true);
    EXPECT_FALSE(CallNative(m_runner, 41, {monster, 1}).done);
    EXPECT_FALSE(CallNative(m_runner, 41, {monster, 1}, false).done);
    // Native 41 was told to wait for motion 1, so another motion in its place ends the wait.
    body->SetMotion(2);
    EXPECT_TRUE(CallNative(m_runner, 41, {monster, 1}, false).done);
    // 29 plays a motion once and waits until it has played.
    const Answer play = CallNative(m_runner, 29, {monster, 3, 1});
    EXPECT_FALSE(play.done);
    EXPECT_EQ(body->GetCurrentMotionId(), 3);
    EXPECT_EQ(CallNative(m_runner, 31, {monster}).result, 0.0);
    // Stopping the body by hand takes the place of playing the motion to its end.
    body->Stop();
    EXPECT_TRUE(CallNative(m_runner, 29, {monster, 3, 1}, false).done);
    EXPECT_EQ(CallNative(m_runner, 31, {monster}).result, 1.0);
    // Played out, the character goes back to rest: its frames do not play the motion again.
    for (int frame = 0; frame < 5; ++frame) m_monster->GetController()->UpdateController(33);
    EXPECT_NE(body->GetCurrentMotionId(), 3);
    EXPECT_EQ(m_monster->GetData()->m_motion, m_monster->GetData()->m_restMotion);
}

// A skill's script plays a motion on a walking character, then waits for
// its hit or its end. The frames go as the field runs them: the scripts,
// then the characters. A motion the character lacks is played out at once,
// whether the wait is native 29's own or that of 39 or 40 after it: the
// walk's loop, or the rest the character goes back to, must not hold the
// script. A character taken away while waited on ends the wait too.
TEST_F(NativesTest, AWaitOnAMotionTheCharacterLacksOrWhoLeftEnds) {
    constexpr double kLacked = 50;  // no motion of the character's animation
    struct Case {
        const char* name;
        double motion;
        double waitFlag;  // native 29's own wait
        uint32_t after;   // the native that waits after it (0: none)
        bool removed;     // the character is taken away while waited on
    };
    const Case cases[] = {
        {"lacked, then 39", kLacked, 0, 39, false},
        {"lacked, then 40", kLacked, 0, 40, false},
        {"lacked, 29 waits, then 39", kLacked, 1, 39, false},
        {"lacked, 29 waits", kLacked, 1, 0, false},
        {"played and waited by 29, then 39", 3, 1, 39, false},
        {"taken away while 29 waits", 3, 1, 0, true},
    };
    constexpr int kBound = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's index gives each case a character of its own, 30 to 35, and further down a
        // script name of its own, so no case meets what another has left.
        CChar* walker = MonsterAt(30 + uint32_t(&c - cases), 2, 3);
        ASSERT_TRUE(walker);
        const double id = walker->GetCharId();
        // The move goes through the character's message queue, so the walk begins only in the
        // frames run below. The target is twelve cells away.
        PostMessageTo(0, walker, 0, CHAR_EVENT_MOVE, MsgDataPtr(new CCharMoveMsg(uint32_t(id), 14, 3)),
                      nullptr);
        for (int i = 0; i < 3; ++i) {
            Clock().Advance(33);
            walker->UpdateFrame(33, false);
        }
        // Both checks guard the case itself: the walk must be on and looping, as a looped motion
        // never ends by itself and could hold the script for ever.
        ASSERT_EQ(walker->GetData()->m_motion, uint32_t(MOTION_WALK));
        ASSERT_EQ(walker->GetAniObject()->m_loop, 1);

        ScriptWriter w;
        std::vector<ScriptStatement> body = {qmtest::Do(ScriptExpr::Native(29, {id, c.motion, c.waitFlag}))};
        if (c.after) body.push_back(qmtest::Do(ScriptExpr::Native(c.after, {id})));
        body.push_back(qmtest::WaitNatives());
        // Reached only past the wait. The final check of variable 1 therefore tells a script that
        // went on from one that was merely ended.
        body.push_back(qmtest::Set(1, 1));
        w.Entry(body);
        CScriptRunner* runner = Run(w, std::string("wait") + std::to_string(&c - cases));
        ASSERT_TRUE(runner);
        int frames = 0;
        while (runner->IsRunning() && frames < kBound) {
            Clock().Advance(33);
            g_pScriptMgr->Update();
            m_play.UpdateAll();
            // By the third pass the script has begun its wait. The character is removed between
            // the scripts and the characters' frames, not inside ForEachChar, where the list is
            // being walked.
            if (c.removed && frames == 2) m_mgr->RemoveCharacter(uint32_t(id));
            m_mgr->ForEachChar([](CChar* ch) { ch->UpdateFrame(33, false); });
            ++frames;
        }
        EXPECT_LT(frames, kBound);
        EXPECT_EQ(runner->GetVariable(1), 1.0);
        if (!c.removed) m_mgr->RemoveCharacter(uint32_t(id));
    }
}

TEST_F(NativesTest, ValueNativesFinishAtOnce) {
    std::srand(7);
    // Draws the first number that seed 7 gives; the next line sets the seed again so that native
    // 74 draws the same one. Nothing before that row may draw a number.
    const int expectedRandom = (std::srand(7), std::rand());
    std::srand(7);
    const double pi = 3.14159265358979323846;
    struct Case {
        uint32_t id;
        std::vector<double> args;
        double result;
    };
    // The square root of -4 is answered with 0 and not with an invalid number. Natives 68 and 69
    // read the monster's place: 2 * 24 = 48 and 3 * 12 = 36.
    const Case cases[] = {
        {44, {}, 1},
        {47, {}, 1},
        {73, {}, double(Clock().Milliseconds())},
        {74, {}, double(expectedRandom)},
        {75, {pi}, -1},
        {76, {pi / 2}, 1},
        {77, {16}, 4},
        {77, {-4}, 0},
        {78, {0, 0, 0, 10}, 90},
        {38, {0, 0, 10}, 4},  // the missing fourth argument reads 0: toward +x
        {68, {5}, 48},
        {69, {5}, 36},
        {67, {double(m_player->GetCharId())}, 0},
        // Nothing is named for them: 0.
        {35, {5, 1}, 0},
        {42, {5}, 0},
        {43, {5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Answer a = CallNative(m_runner, c.id, c.args);
        // The tolerance is for the rows with pi, which a double holds only approximately.
        EXPECT_NEAR(a.result, c.result, 1e-6);
        EXPECT_TRUE(a.done);
    }
    // A number past the natives has no entry at all, unlike 35, 42 and 43, which can be called and
    // answer 0.
    EXPECT_EQ(GetNative(m_runner->GetScript(), 79), nullptr);
}

// The readings read the character argument's data, or the runner's owner
// character's when the first argument is not 0; anything missing reads 0.
TEST_F(NativesTest, ReadingsReadTheCharacterOrTheOwnersData) {
    CCharData* mine = m_player->GetData();
    CCharData* theirs = m_monster->GetData();
    mine->m_values[VALUE_ENERGY] = 120;
    mine->m_values[VALUE_SECOND_GAUGE] = 30;
    mine->m_values[VALUE_FOURTH_GAUGE] = 45;
    mine->m_values[VALUE_STAMINA] = 77;
    mine->m_values[VALUE_LEVEL] = 3;
    // Skills are read by their place in the order learned: place 0 is this one, where native 56
    // answers 2 and native 57 answers 9. Place 1 is the next one, with 1 and 4.
    ASSERT_TRUE(mine->AddOrUpdateSkill(SKILL_ID_BASE + 503, 2, 9, 1));
    ASSERT_TRUE(mine->AddOrUpdateSkill(SKILL_ID_BASE + 200, 1, 4, 40));
    theirs->m_values[VALUE_ENERGY] = 55;
    theirs->m_values[VALUE_LEVEL] = 8;
    theirs->m_values[VALUE_SECOND_GAUGE] = 10;
    m_runner->SetOwnerChar(m_player);
    const double player = m_player->GetCharId(), monster = m_monster->GetCharId(), nobody = 424242;
    struct Case {
        uint32_t id;
        std::vector<double> args;
        double result;
    };
    // Natives 60 and 61 answer a quarter of a gauge: 30 / 4 = 7.5 and 10 / 4 = 2.5 for the second,
    // 45 / 4 = 11.25 for the fourth. The value numbers -1 and VALUE_COUNT lie just outside the two
    // ends of the range and read 0. Native 64 reads the owner's 77 although it is given the
    // monster.
    const Case cases[] = {
        {54, {0, monster}, 55},
        {54, {1, monster}, 120},  // the owner's, whatever the character
        {54, {0, nobody}, 0},
        {55, {0, player, VALUE_STAMINA}, 77},
        {55, {1, nobody, VALUE_LEVEL}, 3},
        {55, {0, player, -1}, 0},
        {55, {0, player, VALUE_COUNT}, 0},
        {56, {1, 0, 0}, 2},
        {57, {1, 0, 0}, 9},
        {56, {1, 0, 1}, 1},
        {57, {0, player, 1}, 4},
        {56, {0, player, 2}, 0},  // past the learned skills
        {56, {0, monster, 0}, 0},
        {58, {}, player},
        {59, {0, monster}, 8},
        {59, {1, monster}, 3},
        {60, {1, 0}, 7.5},
        {60, {0, monster}, 2.5},
        {61, {1, 0}, 11.25},
        {62, {SKILL_ID_BASE + 503, player}, 2},
        {62, {SKILL_ID_BASE + 200, player}, 1},
        {62, {SKILL_ID_BASE + 201, player}, 0},
        {62, {SKILL_ID_BASE + 503, monster}, 0},
        {64, {monster}, 77},
        {65, {}, player},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        SCOPED_TRACE(c.id);
        const Answer a = CallNative(m_runner, c.id, c.args);
        EXPECT_EQ(a.result, c.result);
        EXPECT_TRUE(a.done);
    }
    // Without an owner the owner's readings are 0; without a user's own
    // character, so is the user's id.
    CScriptRunner* unowned = Idle("unowned");
    for (const Case& c :
         {Case{54, {1, player}, 0}, Case{58, {}, 0}, Case{60, {1, player}, 0}, Case{64, {player}, 0}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CallNative(unowned, c.id, c.args).result, c.result);
    }
    // The runner still has the player as its owner, so the 0 shows that native 65 asks the manager
    // for the user's character and does not look at the owner.
    g_pCharMgr->SetPlayerChar(nullptr);
    EXPECT_EQ(CallNative(m_runner, 65, {}).result, 0.0);
}

TEST_F(NativesTest, NativeSeventyTellsWhetherThePointerIsOverAWindow) {
    CWindowMgr windows;
    CWindowMgr* before = g_pWindowMgr;
    g_pWindowMgr = nullptr;
    // Without a window manager the native must answer 0 and not read through the null pointer.
    EXPECT_EQ(CallNative(m_runner, 70, {}).result, 0.0);
    g_pWindowMgr = &windows;
    windows.SetMouseOverWindow(true);
    EXPECT_EQ(CallNative(m_runner, 70, {}).result, 1.0);
    windows.SetMouseOverWindow(false);
    EXPECT_EQ(CallNative(m_runner, 70, {}).result, 0.0);
    g_pWindowMgr = before;
}

TEST_F(NativesTest, NativeSixtyThreeMakesAnEntryOfTheWornItemsHitAnimation) {
    UseHitEffectItems();
    const double player = m_player->GetCharId(), monster = m_monster->GetCharId();
    // Nothing worn, or no such character: no entry.
    EXPECT_EQ(CallNative(m_runner, 63, {player, monster, 3000000}).result, 0.0);
    Wear(m_player, chartest::kFxWeapon);
    // The player now wears the item, so this call can fail only because character 999 does not
    // exist.
    EXPECT_EQ(CallNative(m_runner, 63, {999, monster, 3000000}).result, 0.0);
    // The refused calls must not leave an entry behind, not even one that is never played.
    EXPECT_EQ(m_play.GetCount(), 0u);

    m_runner->SetOwnerChar(m_monster);
    const Answer a = CallNative(m_runner, 63, {player, monster, 3000000});
    EXPECT_TRUE(a.done);
    CAniPlayEntry* e = m_play.FindEntryByHandle(uint32_t(a.result), true);
    ASSERT_TRUE(e);
    // The entry carries the runner's serial like one made by native 0, which is why native 8 can
    // find and start it below.
    EXPECT_EQ(e->m_userValue, m_runner->GetSerial());
    EXPECT_EQ(e->m_aniIndex, chartest::kWeaponFxAni);
    EXPECT_EQ(e->m_pObject->GetCurrentMotionId(), 1);
    EXPECT_EQ(e->m_pObject->m_direction, 4);
    EXPECT_EQ(e->m_pObject->m_stopped, 1);  // until the script plays it
    // The object belongs to the runner's owner, the monster, and not to the player whose item gave
    // the animation.
    EXPECT_EQ(e->m_pObject->m_pOwner, m_monster);
    EXPECT_EQ(CallNative(m_runner, 8, {1, a.result, 0, 1}).result, 1.0);
    EXPECT_EQ(e->m_pObject->m_stopped, 0);
    // Without a target the animation is the same.
    const uint32_t alone = uint32_t(CallNative(m_runner, 63, {player}).result);
    ASSERT_TRUE(m_play.FindEntryByHandle(alone, true));
    EXPECT_EQ(m_play.FindEntryByHandle(alone, true)->m_aniIndex, chartest::kWeaponFxAni);
}

TEST_F(NativesTest, EmittersAndAmbientGroupsGoThroughTheEffectsWhenThereAreAny) {
    const uint32_t h = NewEntry(m_runner, kLongAni);
    const double hd = h;
    struct Case {
        uint32_t id;
        std::vector<double> args;
        double result;  // with the effects
    };
    // The same rows run twice, so the results listed are those of the second pass. Natives 15 and
    // 16 end in the same call of the effects, with two and with three values.
    const Case cases[] = {
        {12, {hd, 1, 2, 3, 4, 5, 6, 7, 8}, 1},
        {13, {hd}, 1},
        {14, {hd, 5, 6}, 1},
        {15, {hd, 7, 8}, 1},
        {16, {hd, 7, 8, 9}, 1},
        {49, {}, 31},
        {50, {31, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 32},
        {51, {31, 32, double(kShortAni), 0, 1}, 1},
        {52, {31}, 1},
        {52, {30}, 0},
        {53, {31, 32}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Each native must answer 0 here and leave the runner's entry as it is, because the second
        // pass uses the same handle.
        EXPECT_EQ(CallNative(m_runner, c.id, c.args).result, 0.0);  // without the effects
    }
    FakeScriptEffects effects;
    ScopedScriptEffects scoped(effects);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CallNative(m_runner, c.id, c.args).result, c.result);
    }
    EXPECT_EQ(effects.log,
              (std::vector<std::string>{"emitter 1 2 3 4 5 6 7 8", "remove", "trail 5 6", "values 7 8",
                                        "values 7 8 9", "entry 31: 1 2 3 4 5 6 7 8 9 10", "object 31 32"}));
}

}  // namespace
