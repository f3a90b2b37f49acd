// The script manager: scripts load once by name, a script that is not
// re-entrant runs once at a time, finished runners go when their script asks
// and no owner holds them, and an owner never keeps a runner the manager has
// deleted: the skill actions' scripts from start to stop.
#include "script/script_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anim/ani_play_mgr.h"
#include "data/skill_table_mgr.h"
#include "tests/script/script_fixture.h"
#include "tests/support/data_fixtures.h"
#include "world/chars/skill_action.h"

namespace {

using qmtest::ScriptExpr;
using qmtest::ScriptWriter;
using scripttest::kLongAni;
using scripttest::kShortAni;

// Makes an entry of the animation playing without end, keeps its handle in
// v0, yields once and ends.
ScriptWriter PlaceAndEnd(uint32_t animation, bool removeWhenFinished = false) {
    ScriptWriter w;
    w.Flags(removeWhenFinished, false);
    w.Entry({qmtest::Set(0, ScriptExpr::Native(0, {double(animation)})),
             qmtest::Do(ScriptExpr::Native(8, {0, ScriptExpr::Var(0), 0, 0})), qmtest::Yield()});
    return w;
}

class ScriptMgrTest : public scripttest::ScriptWorldTest {
protected:
    void SetUp() override {
        ScriptWorldTest::SetUp();
        m_keeper = MonsterAt(9, 4, 4);
        ASSERT_TRUE(m_keeper);
    }

    CChar* m_keeper = nullptr;

    bool Listed(const CScriptRunner* runner) const {
        for (const auto& r : g_pScriptMgr->Runners())
            if (r.get() == runner) return true;
        return false;
    }
    uint32_t HandleOf(const CScriptRunner* runner) const { return uint32_t(runner->GetVariable(0)); }
};

TEST_F(ScriptMgrTest, AScriptThatIsNotReentrantRunsOnceWhileItIsListed) {
    ScriptWriter reentrant = PlaceAndEnd(kShortAni);
    reentrant.Flags(false, true);
    m_folder.Write("again", reentrant);
    CScriptRunner* first = Run(PlaceAndEnd(kShortAni), "once");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsRunning());
    EXPECT_EQ(g_pScriptMgr->StartScript("once"), nullptr);
    Frame();
    Frame();
    EXPECT_FALSE(first->IsRunning());
    EXPECT_EQ(g_pScriptMgr->StartScript("once"), nullptr);  // finished, still listed
    CScriptRunner* a = g_pScriptMgr->StartScript("again");
    CScriptRunner* b = g_pScriptMgr->StartScript("again");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a->GetSerial(), b->GetSerial());
    EXPECT_EQ(a->GetScript(), b->GetScript());  // loaded once
    EXPECT_TRUE(g_pScriptMgr->StopScript(first, true));
    EXPECT_NE(g_pScriptMgr->StartScript("once"), nullptr);
    EXPECT_EQ(g_pScriptMgr->LoadedCount(), 2u);
    EXPECT_EQ(g_pScriptMgr->Runners().size(), 3u);
    EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(ScriptMgrTest, AScriptThatCannotLoadShowsTheBoxAtEachAttempt) {
    qmtest::ScopedTextTables texts({{23, {"Cannot read the script %s"}}});
    m_folder.WriteBytes("Damaged", {1, 2, 3});
    for (const char* name : {"Missing", "Missing", "Damaged", "../Missing"}) {
        EXPECT_EQ(g_pScriptMgr->StartScript(name), nullptr);
        EXPECT_EQ(m_ani.LastBoxText(), std::string("Cannot read the script ") + name + "[" + name + "]");
    }
    EXPECT_EQ(NewBoxes().size(), 4u);
    EXPECT_EQ(g_pScriptMgr->LoadedCount(), 0u);
    EXPECT_EQ(g_pScriptMgr->StartScript(nullptr), nullptr);
}

// A damaged script file of 1 GiB (a file's end that never was written) is
// refused by its size before anything is read or made from it.
TEST_F(ScriptMgrTest, AScriptFileLongerThanAnyScriptIsRefusedUnread) {
    qmtest::ScopedTextTables texts({{23, {"Cannot read the script %s"}}});
    m_folder.Write("Long", PlaceAndEnd(kShortAni));
    std::filesystem::resize_file(m_folder.Path() + "/Long", uintmax_t(1) << 30);
    EXPECT_EQ(g_pScriptMgr->StartScript("Long"), nullptr);
    const std::vector<std::string> boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Long] / size"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[1], "Cannot read the script Long[Long]");
    EXPECT_EQ(g_pScriptMgr->LoadedCount(), 0u);
}

TEST_F(ScriptMgrTest, AFinishedRunnerGoesWhenItsScriptAsksUnlessAnOwnerHoldsIt) {
    m_folder.Write("flash", PlaceAndEnd(kLongAni, true));
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        CScriptRunner* runner = g_pScriptMgr->StartScript("flash");
        ASSERT_TRUE(runner);
        RegisterScriptNatives(runner->GetScript());
        if (held) runner->SetOwnerChar(m_keeper);
        Frame();
        const uint32_t handle = HandleOf(runner);
        ASSERT_NE(m_play.FindEntryByHandle(handle, true), nullptr);
        Frame();  // finished in this frame
        EXPECT_EQ(Listed(runner), held);
        if (held) {
            EXPECT_TRUE(g_pScriptMgr->IsEnded(runner));
            EXPECT_NE(m_play.FindEntryByHandle(handle, true), nullptr);
            g_pScriptMgr->StopScript(runner, false);
            EXPECT_FALSE(Listed(runner));
        }
        // Its entry stays, kept by no runner.
        EXPECT_EQ(m_play.FindEntryByHandle(handle, true), nullptr);
        EXPECT_NE(m_play.FindEntryByHandle(handle, false), nullptr);
    }
}

TEST_F(ScriptMgrTest, RunnersThatFinishInOneFrameGoTogetherAndTheRestKeepTheirOrder) {
    ScriptWriter flash = PlaceAndEnd(kLongAni, true);
    flash.Flags(true, true);
    m_folder.Write("flash", flash);
    std::vector<CScriptRunner*> flashes, kept;
    for (int i = 0; i < 3; ++i) {
        flashes.push_back(g_pScriptMgr->StartScript("flash"));
        ASSERT_TRUE(flashes.back());
        kept.push_back(Idle("keep" + std::to_string(i)));
    }
    RegisterScriptNatives(flashes[0]->GetScript());
    Frame();
    for (CScriptRunner* r : flashes) EXPECT_FALSE(g_pScriptMgr->IsEnded(r));
    Frame();  // every flash finishes here
    std::vector<CScriptRunner*> listed;
    for (const auto& r : g_pScriptMgr->Runners()) listed.push_back(r.get());
    EXPECT_EQ(listed, kept);
    for (CScriptRunner* r : flashes) {
        EXPECT_EQ(g_pScriptMgr->FindRunner(r), nullptr);
        EXPECT_TRUE(g_pScriptMgr->IsEnded(r));
    }
    for (CScriptRunner* r : kept) EXPECT_EQ(g_pScriptMgr->FindRunner(r), r);
}

TEST_F(ScriptMgrTest, StoppingARunnerRemovesItsEntriesOrLeavesThemOutOfReach) {
    for (bool deleteObjects : {true, false}) {
        SCOPED_TRACE(deleteObjects);
        CScriptRunner* runner = Run(PlaceAndEnd(kLongAni), "place");
        Frame();
        const uint32_t handle = HandleOf(runner);
        CAniPlayEntry* entry = m_play.FindEntryByHandle(handle, true);
        ASSERT_TRUE(entry);
        CScriptRunner* other = Idle();
        EXPECT_EQ(CallNative(other, 2, {1, double(handle)}).result, 0.0);  // not its entry
        g_pScriptMgr->StopScript(runner, deleteObjects);
        EXPECT_FALSE(Listed(runner));
        EXPECT_EQ(m_play.FindEntryByHandle(handle, false) != nullptr, !deleteObjects);
        // A new runner (a new serial) cannot reach it either.
        EXPECT_EQ(CallNative(Idle("idle2"), 2, {1, double(handle)}).result, 0.0);
        g_pScriptMgr->Release();
        m_play.Release();
    }
    // A runner the manager does not hold is left alone.
    CScriptRunner stranger;
    EXPECT_TRUE(g_pScriptMgr->StopScript(&stranger, true));
    EXPECT_TRUE(g_pScriptMgr->IsEnded(&stranger));
}

TEST_F(ScriptMgrTest, AReleaseDeletesWhatNoOwnerHoldsAndKeepsTheRestForTheirOwners) {
    CScriptRunner* loose = Run(PlaceAndEnd(kLongAni), "loose");
    CScriptRunner* held = Run(PlaceAndEnd(kLongAni), "held");
    held->SetOwnerChar(m_keeper);
    Frame();
    const uint32_t heldEntry = HandleOf(held);
    EXPECT_FALSE(g_pScriptMgr->IsEnded(held));
    g_pScriptMgr->Release();
    g_pScriptMgr->Init();
    EXPECT_TRUE(g_pScriptMgr->Runners().empty());
    EXPECT_EQ(g_pScriptMgr->LoadedCount(), 0u);
    EXPECT_EQ(g_pScriptMgr->FindRunner(loose), nullptr);
    // The held one reads as ended and waits for its owner's stop.
    EXPECT_TRUE(g_pScriptMgr->IsEnded(held));
    ASSERT_EQ(g_pScriptMgr->FindRunner(held), held);
    EXPECT_FALSE(held->IsRunning());
    EXPECT_EQ(held->GetScript()->GetName(), "held");
    Frame();
    g_pScriptMgr->StopScript(held, true);
    EXPECT_EQ(g_pScriptMgr->FindRunner(held), nullptr);
    EXPECT_EQ(m_play.FindEntryByHandle(heldEntry, false), nullptr);
}

// ---- The skill actions' scripts ----

class SkillScriptTest : public ScriptMgrTest {
protected:
    void SetUp() override {
        ScriptMgrTest::SetUp();
        m_player = MakePlayer();
        m_monster = Make(CHAR_KIND_MONSTER, 5);
        ASSERT_TRUE(m_player && m_monster);
        m_player->GetData()->SetMotion(MOTION_STAND);
        // The attack's script: places the short animation, plays it once
        // and waits, removes it.
        ScriptWriter slash;
        slash.Entry({qmtest::Set(0, ScriptExpr::Native(0, {double(kShortAni)})),
                     qmtest::Do(ScriptExpr::Native(8, {1, ScriptExpr::Var(0), 1, 0})), qmtest::WaitNatives(),
                     qmtest::Do(ScriptExpr::Native(1, {ScriptExpr::Var(0)}))});
        m_folder.Write("slash", slash);
    }
    void TearDown() override {
        m_mgr.reset();  // the characters end their uses first
        g_pCharMgr = nullptr;
        ScriptMgrTest::TearDown();
    }
    // The server's use (event 30) and its hit, which gives the use its length
    // and names the targets it reaches.
    void Use(uint32_t timeMs = 5000, std::vector<CSkillTarget> targets = {}) {
        UseBy(m_player, m_monster, timeMs, std::move(targets));
    }
    void UseBy(CChar* caster, CChar* target, uint32_t timeMs = 5000, std::vector<CSkillTarget> targets = {}) {
        CSkillActionMsg record;
        record.Set(SKILL_ID_BASE + uint32_t(chartest::kAttackRow), 1, caster->GetCharId(), 0, 0, 1, 0,
                   target->GetCharId(), 0);
        PostMessageTo(0, caster, 0, MSG_SKILL_ACTION, MsgDataPtr(new CSkillActionMsg(record)), nullptr);
        auto hit = std::make_unique<CSkillHitMsg>();
        hit->Set(record.m_skillId, 1, caster->GetCharId(), targets.size(), targets.data(), 0, 0, 0, 0,
                 uint32_t(caster->m_cellX), uint32_t(caster->m_cellY), timeMs / 10, 0);
        PostMessageTo(0, caster, 0, MSG_SKILL_HIT, MsgDataPtr(hit.release()), nullptr);
        caster->GetController()->UpdateController(0);
    }
    CSkillAction* Running() { return m_player->GetAction()->m_pSkillAction; }
    void SkillFrame() {
        Frame();
        g_pSkillTableMgr->UpdateSkillUses();
    }

    CChar* m_player = nullptr;
    CChar* m_monster = nullptr;
};

TEST_F(SkillScriptTest, ASkillsScriptRunsForItsActionAndIsStoppedByIt) {
    ASSERT_NE(GetSkillScripts(), nullptr);
    Use();
    CSkillAction* action = Running();
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->IsScriptMode());
    ASSERT_EQ(g_pScriptMgr->Runners().size(), 1u);
    CScriptRunner* runner = g_pScriptMgr->Runners().front().get();
    EXPECT_EQ(runner->GetOwner(), action);
    EXPECT_EQ(runner->GetOwnerChar(), m_player);
    SkillFrame();
    const uint32_t handle = HandleOf(runner);
    CAniPlayEntry* entry = m_play.FindEntryByHandle(handle, true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_userValue, runner->GetSerial());
    EXPECT_EQ(entry->m_pObject->m_pOwner, m_player);
    int frames = 0;
    while (!g_pScriptMgr->Runners().empty() && frames < 20) {
        SkillFrame();
        ++frames;
    }
    // The animation played out, the script removed it and ended, and the
    // action stopped its runner: the caster rests while the use runs on.
    EXPECT_GT(frames, 2);
    EXPECT_TRUE(g_pScriptMgr->Runners().empty());
    EXPECT_EQ(m_play.FindEntryByHandle(handle, false), nullptr);
    EXPECT_EQ(Running(), action);
    EXPECT_EQ(m_player->GetData()->m_motion, m_player->GetData()->m_restMotion);
    EXPECT_TRUE(NewBoxes().empty());
}

// A skill whose script is not re-entrant, used by a second caster while the
// first use's script runs (a greeting given to two characters at once):
// the second use gets no runner, so its animation never comes, and its
// caster is left standing, free; once the first use's runner has gone, the
// skill's script runs again.
TEST_F(SkillScriptTest, ASecondUseOfAScriptThatIsNotReentrantStartsNothingWhileTheFirstRuns) {
    Use();
    ASSERT_TRUE(Running());
    ASSERT_EQ(g_pScriptMgr->Runners().size(), 1u);
    CScriptRunner* first = g_pScriptMgr->Runners().front().get();
    SkillFrame();
    ASSERT_NE(m_play.FindEntryByHandle(HandleOf(first), true), nullptr);
    const size_t entries = m_play.GetCount();

    UseBy(m_monster, m_player);
    EXPECT_EQ(m_monster->GetAction()->m_pSkillAction, nullptr);
    EXPECT_EQ(m_monster->GetData()->m_motion, m_monster->GetData()->m_restMotion);
    EXPECT_EQ(g_pScriptMgr->Runners().size(), 1u);
    SkillFrame();
    EXPECT_EQ(m_play.GetCount(), entries);  // no second animation

    Running()->Finish();
    SkillFrame();
    ASSERT_TRUE(g_pScriptMgr->Runners().empty());
    UseBy(m_monster, m_player);
    ASSERT_NE(m_monster->GetAction()->m_pSkillAction, nullptr);
    ASSERT_EQ(g_pScriptMgr->Runners().size(), 1u);
    EXPECT_EQ(g_pScriptMgr->Runners().front()->GetOwnerChar(), m_monster);
    EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(SkillScriptTest, AnActionStillHoldsItsRunnerWhenTheManagerIsReleased) {
    Use();
    CSkillAction* action = Running();
    ASSERT_TRUE(action);
    SkillFrame();
    ASSERT_EQ(g_pScriptMgr->Runners().size(), 1u);
    CScriptRunner* runner = g_pScriptMgr->Runners().front().get();
    const uint32_t handle = HandleOf(runner);
    g_pScriptMgr->Release();  // the scene left the field
    g_pScriptMgr->Init();
    EXPECT_EQ(g_pScriptMgr->FindRunner(runner), runner);
    // The action sees its script ended and stops it; nothing is read after.
    g_pSkillTableMgr->UpdateSkillUses();
    EXPECT_EQ(g_pScriptMgr->FindRunner(runner), nullptr);
    EXPECT_EQ(m_play.FindEntryByHandle(handle, false), nullptr);
    action->Finish();
}

TEST_F(SkillScriptTest, ACasterThatIsGoneLeavesTheCharacterNativesWithoutEffect) {
    Use();
    ASSERT_EQ(g_pScriptMgr->Runners().size(), 1u);
    CScriptRunner* runner = g_pScriptMgr->Runners().front().get();
    CChar* other = MonsterAt(6, 3, 3);  // turns freely
    const double id = other->GetCharId();
    EXPECT_EQ(CallNative(runner, 32, {id, 4}).result, 1.0);
    EXPECT_EQ(other->m_direction, 4);
    m_player->GetData()->m_motion = MOTION_DEAD;  // the caster has fallen
    EXPECT_EQ(CallNative(runner, 32, {id, 8}).result, 0.0);
    EXPECT_EQ(other->m_direction, 4);
}

// Native 23 turns an entry to the first target the script's use holds, and
// does nothing for a use that holds none or a runner no use owns.
TEST_F(SkillScriptTest, AnEntryFacesTheTargetOfTheScriptsUse) {
    CChar* other = MonsterAt(6, 2, 9);  // below the player and to its right
    Use(5000, {CSkillTarget{m_monster->GetCharId()}});
    ASSERT_EQ(g_pScriptMgr->Runners().size(), 1u);
    CScriptRunner* runner = g_pScriptMgr->Runners().front().get();
    ASSERT_FALSE(Running()->m_targets.empty());
    Running()->m_targets.front().m_id = other->GetCharId();
    const double handle = CallNative(runner, 0, {double(kShortAni)}).result;
    CallNative(runner, 10, {double(other->m_x), double(other->m_y - 120), 0, handle});
    CAniObject* object = m_play.FindEntryByHandle(uint32_t(handle), true)->m_pObject;
    ASSERT_EQ(object->m_direction, 2);
    EXPECT_EQ(CallNative(runner, 23, {handle}).result, 1.0);
    EXPECT_EQ(object->m_direction, 8);  // down, toward the target
    EXPECT_EQ(object->m_angleSet, 1);
    EXPECT_FLOAT_EQ(object->m_angle, 90.0f);
    CallNative(runner, 10, {double(other->m_x - 240), double(other->m_y), 0, handle});
    EXPECT_EQ(CallNative(runner, 23, {handle}).result, 1.0);
    EXPECT_EQ(object->m_direction, 4);  // right
    EXPECT_FLOAT_EQ(object->m_angle, 0.0f);

    // The target gone, no use or another runner's entry: 0, nothing turns.
    Running()->m_targets.front().m_id = 424242;
    EXPECT_EQ(CallNative(runner, 23, {handle}).result, 0.0);
    Running()->m_targets.clear();
    EXPECT_EQ(CallNative(runner, 23, {handle}).result, 0.0);
    ScriptWriter idle;
    idle.Entry({});
    m_folder.Write("idle", idle);
    CScriptRunner* unowned = g_pScriptMgr->StartScript("idle");
    ASSERT_TRUE(unowned);
    RegisterScriptNatives(unowned->GetScript());
    EXPECT_EQ(CallNative(unowned, 23, {handle}).result, 0.0);
    EXPECT_EQ(object->m_direction, 4);
}

}  // namespace
