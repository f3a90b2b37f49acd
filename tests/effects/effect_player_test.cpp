// A hit landing on a target: what the record's entry shows, and what it
// leaves (applied entries, kills, marks, warps).
#include "effects/base/effect_player.h"

#include <functional>

#include "tests/effects/effects_fixture.h"
#include "world/chars/char_mgr.h"

using namespace fxtest;

namespace {

// The hit tests share one route: Target places a character, Use starts a skill row with entries of
// target id, value, flags and a last byte, and returns the effect, then ApplyHit lands a hit whose
// results are read back through Shown(), Record() and Action(). The record exists once Use has
// run, so a test changes it between Use and ApplyHit.
class EffectPlayerTest : public EffectsFixture {};

TEST_F(EffectPlayerTest, AHitShowsWhatTheRecordsEntrySays) {
    struct Case {
        const char* name;
        int32_t row;
        uint32_t value;
        uint8_t flags;  // bit 0 missed, bit 1 flash
        // 0 leaves the default spark in, which shows as "4500:0"; NO_DEFAULT_SPARK takes that
        // entry away and changes nothing else in the row.
        int32_t spark;
        // Runs on the record after the use has started and before the hit lands, for fields that
        // Use does not take, such as the combo count or the warp order.
        std::function<void(CSkillHitMsg&)> prepare;
        // Compared whole, so order and count matter. A value shows one entry per digit, highest
        // first: 25 gives "9:2" then "9:5", after the spark and after any flash or combo entries.
        std::vector<std::string> shown;
        // A push is read from a draw offset that is not zero, a reaction from the target's motion
        // being MOTION_HIT. The two are checked apart from the number: a marked skill whose level
        // shows no number still pushes.
        bool pushed, reacts;
        std::vector<std::string> sounds;
    };
    const std::function<void(CSkillHitMsg&)> none = [](CSkillHitMsg&) {};
    const Case cases[] = {
        {"a plain hit", kPlainRow, 25, 0, 0, none, {"4500:0", "9:2", "9:5"}, true, true, {"1 5 0"}},
        {"no default spark", kPlainRow, 25, 0, NO_DEFAULT_SPARK, none, {"9:2", "9:5"}, true, true, {"1 5 0"}},
        {"the skill forces its sound",
         kForcedSoundRow,
         7,
         0,
         0,
         none,
         {"4500:0", "9:7"},
         true,
         true,
         {"1 5 1"}},
        {"a miss: the word over the attacker",
         kPlainRow,
         25,
         1,
         0,
         none,
         {"4500:0", "4501:11"},
         false,
         false,
         {}},
        {"no value: the miss word", kPlainRow, 0, 0, 0, none, {"4500:0", "4501:11"}, false, false, {}},
        {"the flash mark", kPlainRow, 4, 2, 0, none, {"4500:0", "4501:12", "9:4"}, true, true, {"1 5 0"}},
        {"a combo count over the attacker",
         kPlainRow,
         4,
         0,
         0,
         [](CSkillHitMsg& r) { r.m_comboCount = 3; },
         {"4500:0", "4501:10", "4501:3", "9:4"},
         true,
         true,
         {"1 5 0"}},
        {"a warp in place of the push",
         kPlainRow,
         4,
         0,
         0,
         [](CSkillHitMsg& r) {
             // Cell x 3, y 4, which the loop below compares with the target's cell after the hit.
             r.m_warpOrder = CSkillHitMsg::WarpOrder{3, 4};
         },
         {"4500:0", "9:4", "595:0"},  // the dust where the target stood
         true,                        // the sprite slides from there
         true,
         {"1 5 0"}},
        {"plain numbers: no spark, sound, push nor reaction",
         kPlainNumberRow,
         25,
         0,
         0,
         none,
         {"265:2", "265:5"},
         false,
         false,
         {}},
        {"a marked skill's miss is the mark",
         kMarkedRow,
         25,
         1,
         0,
         none,
         {"4500:0", "9:10"},
         false,
         false,
         {}},
        {"a marked skill shows the number its level asks for",
         kMarkedRow,
         25,
         0,
         0,
         none,
         {"4500:0", "9:2", "9:5"},
         true,
         true,
         {"1 5 0"}},
        {"a marked skill whose level asks for none shows none",
         kMarkedSilentRow,
         25,
         0,
         0,
         none,
         {"4500:0"},
         true,
         true,
         {}},
        {"a marked skill without a value shows nothing",
         kMarkedRow,
         0,
         0,
         0,
         none,
         {"4500:0"},
         false,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChar* target = Target(5);
        CEffectPlayer* effect = Use(c.row, {{5, c.value, c.flags, 0}});
        ASSERT_TRUE(effect);
        c.prepare(*Record());
        // Drops whatever the start of the use put in the play list, so that the comparison below
        // sees the entries of this one hit.
        ClearShown();
        m_sound.hitSounds.clear();
        effect->ApplyHit(m_caster, target, c.spark, c.value);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(target->m_drawOffset[0] != 0 || target->m_drawOffset[1] != 0, c.pushed);
        EXPECT_EQ(target->GetData()->m_motion == MOTION_HIT, c.reacts);
        EXPECT_EQ(m_sound.hitSounds, c.sounds);
        // A miss spends the entry just as a landed hit does, so this holds for the miss rows as
        // well.
        EXPECT_EQ(Record()->m_appliedBytes[0], 1);
        EXPECT_FALSE(Record()->m_warpOrder);  // spent when there was one
        // The comparison is with the text of the case's name, so the two strings must stay the
        // same for the cell checks to run.
        if (std::string(c.name) == "a warp in place of the push") {
            EXPECT_EQ(target->m_cellX, 3);
            EXPECT_EQ(target->m_cellY, 4);
        }
        // The use has to end and target 5 has to go before the next row: a character left over
        // would bring its draw offset, motion and cell into that row's checks.
        m_caster->GetAction()->EndSkillUse();
        m_mgr->RemoveCharacter(5);
    }
}

TEST_F(EffectPlayerTest, TheAttackersWeaponSparkComesBeforeTheDefaultOne) {
    UseHitEffectItems();
    CChar* target = Target(5);
    // Four entries for the four cases below, since each ApplyHit spends one. The second case
    // therefore meets value 4 and expects "9:4"; a fifth case would need a fifth entry.
    CEffectPlayer* effect = Use(kPlainRow, {{5, 3, 0, 0}, {5, 4, 0, 0}, {5, 5, 0, 0}, {5, 6, 0, 0}});
    ASSERT_TRUE(effect);
    struct Case {
        const char* name;
        uint32_t worn;  // 0: nothing new
        int32_t sparkOption;
        std::string spark;  // the first entry shown
    };
    // The order matters: the weapon put on in the third case is still worn in the fourth, where
    // worn is 0. The two cases without a weapon have to come first.
    const Case cases[] = {
        {"no weapon: the default spark", 0, 0, "4500:0"},
        {"no weapon, the default left out: no spark", 0, NO_DEFAULT_SPARK, "9:4"},
        {"the weapon's own spark", chartest::kFxWeapon, 0, "4600:1"},
        {"the weapon's spark even when the default is left out", 0, NO_DEFAULT_SPARK, "4600:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.worn) Wear(m_caster, c.worn);
        ClearShown();
        // The value passed is 0, yet the second case shows "9:4": the number comes from the
        // record's entry, not from this argument.
        effect->ApplyHit(m_caster, target, c.sparkOption, 0);
        ASSERT_FALSE(Shown().empty());
        // The spark is played ahead of the number, so the first entry settles it. When a number
        // stands there, as in the second case, no spark was shown.
        EXPECT_EQ(Shown()[0], c.spark);
        CAniPlayEntry* first = m_play.Entries()[0];
        if (c.spark == "4600:1") {
            EXPECT_EQ(first->m_pObject->m_direction, 4);
            EXPECT_EQ(first->m_pObject->m_layer, 7);
        }
    }
}

TEST_F(EffectPlayerTest, EachHitTakesTheTargetsNextEntryAndThenMisses) {
    CChar* a = Target(5);
    CChar* b = Target(6, 13, 10);
    // Target 6's entry sits between the two of target 5, so taking the next entry has to go by
    // target id and not by position alone.
    CEffectPlayer* effect = Use(kPlainRow, {{5, 3, 0, 0}, {6, 4, 0, 0}, {5, 8, 0, 0}});
    ASSERT_TRUE(effect);
    struct Step {
        CChar* target;
        std::vector<std::string> shown;
    };
    // Traced through the record: a takes entry 0 (value 3), then passes over 6's entry to entry 2
    // (value 8), then finds none left. b still gets entry 1 (value 4), untouched by the hits on a.
    const Step steps[] = {
        {a, {"4500:0", "9:3"}},
        {a, {"4500:0", "9:8"}},
        {a, {"4500:0", "4501:11"}},  // every entry of 5 applied: a miss
        {b, {"4500:0", "9:4"}},
    };
    for (const Step& s : steps) {
        ClearShown();
        effect->ApplyHit(m_caster, s.target, 0, 0);
        EXPECT_EQ(Shown(), s.shown);
    }
    // A missing attacker or target, or a use without its hits, lands nothing.
    ClearShown();
    // a has no entry left, but a hit on it would still show the spark and the miss word, as the
    // third step did. An empty list therefore proves that these calls stop before showing
    // anything.
    effect->ApplyHit(nullptr, a, 0, 0);
    effect->ApplyHit(m_caster, nullptr, 0, 0);
    CEffectPlayer loose;
    loose.ApplyHit(m_caster, a, 0, 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(EffectPlayerTest, AKillingHitRemovesTheTargetOnceAndHandsItsDropsToTheMap) {
    CChar* target = Target(5);
    Target(6, 13, 10);
    CEffectPlayer* effect = Use(kPlainRow, {{5, 30, 0, 0}, {6, 30, 0, 0}});
    ASSERT_TRUE(effect);
    // This mark is what makes the hit on 5 a killing one. It is set before ApplyHit, which clears
    // it when it removes the target.
    Action()->m_targets[0].m_hit = true;  // the server reported 5 finished
    CSkillHitMsg::PendingDrop drop;
    drop.m_item.Set(700, 1234, 1, 0, "Apple", nullptr, CItemRecord(), 12, 10, 0);
    Record()->m_pendingDrops.push_back(drop);
    CSkillHitMsg::NumberMarks marks;
    // Two slots, with 5's mark in the second, so that the hit on 5 must search the ids instead of
    // taking slot 0.
    marks.m_count = 2;
    marks.m_ids[0] = 6;
    marks.m_values[0] = 77;
    marks.m_ids[1] = 5;
    marks.m_values[1] = 55;
    Record()->m_numberMarks = marks;

    effect->ApplyHit(m_caster, target, 0, 30);
    EXPECT_EQ(target->m_beingRemoved, 1);
    EXPECT_FALSE(Action()->m_targets[0].m_hit);  // the use's end does not remove it again
    EXPECT_TRUE(Record()->m_pendingDrops.empty());
    // The drop is looked for on the map after the field has worked through its messages; item id
    // 700 is the key it is found by.
    m_field.ProcessMessages();
    EXPECT_TRUE(m_field.FindFieldObject(700));
    // 5's number mark shows; 6's waits for 6's hit.
    EXPECT_TRUE(Shows("4501:5"));
    ASSERT_TRUE(Record()->m_numberMarks);
    // A shown mark frees its slot by setting the id to 0, and the other slot stays where it was.
    // The marks as a whole are dropped once the last slot is used, which the hit on 6 brings
    // about.
    EXPECT_EQ(Record()->m_numberMarks->m_ids[1], 0u);
    ClearShown();
    effect->ApplyHitById(1, 6, 0, 30);
    EXPECT_TRUE(Shows("4501:7"));
    EXPECT_FALSE(Record()->m_numberMarks);  // none left
}

// A use that ends with drops no killing hit handed over (its effect ended
// first) hands them to the map as it finishes: once, and nothing is left.
TEST_F(EffectPlayerTest, TheUsesEndHandsTheDropsNoHitHandedOverToTheMap) {
    CChar* target = Target(5);
    CEffectPlayer* effect = Use(kPlainRow, {{5, 30, 0, 0}});
    ASSERT_TRUE(effect);
    CSkillHitMsg::PendingDrop handed, left;
    handed.m_item.Set(701, 1234, 1, 0, "Pear", nullptr, CItemRecord(), 12, 10, 0);
    // Marks the drop as handed over already. Both drops stay in the record until the use finishes,
    // and this flag decides which of them goes to the map.
    handed.m_delivered = 1;
    left.m_item.Set(700, 1234, 1, 0, "Apple", nullptr, CItemRecord(), 12, 10, 0);
    Record()->m_pendingDrops = {handed, left};
    effect->ApplyHit(m_caster, target, 0, 30);  // not a killing hit
    ASSERT_EQ(Record()->m_pendingDrops.size(), 2u);
    // The pointer is taken before Finish and used after it: Finish lets go of the hit record,
    // while the action itself can still be asked for it.
    CSkillAction* action = Action();
    action->Finish();
    EXPECT_EQ(action->HitRecord(), nullptr);
    m_field.ProcessMessages();
    EXPECT_TRUE(m_field.FindFieldObject(700));
    EXPECT_FALSE(m_field.FindFieldObject(701)) << "a drop handed over already is not handed again";
}

TEST_F(EffectPlayerTest, HitCountersAreReadOnceAndALostCasterCountsAsAHit) {
    Target(5);
    CEffectPlayer* effect = Use(kPlainRow, {{5, 1, 0, 0}});
    ASSERT_TRUE(effect);
    CCharController* controller = m_caster->GetController();
    EXPECT_FALSE(effect->ConsumeHitFlag(m_caster));
    EXPECT_FALSE(effect->ConsumeHitFlag2(m_caster));
    // 2 and not 1, to show that a read clears the counter instead of counting it down: the first
    // read gives true and leaves 0, so the next gives false. The second counter is separate and
    // still reads true afterwards.
    controller->m_firstHits = 2;
    controller->m_secondHits = 1;
    EXPECT_TRUE(effect->ConsumeHitFlag(m_caster));
    EXPECT_EQ(controller->m_firstHits, 0);
    EXPECT_FALSE(effect->ConsumeHitFlag(m_caster));
    EXPECT_TRUE(effect->ConsumeHitFlag2ById(1));
    EXPECT_FALSE(effect->ConsumeHitFlag2(m_caster));
    // No character has id 4242. The answer is true so that an effect waiting for a hit does not
    // wait for ever on a caster that is gone.
    EXPECT_TRUE(effect->ConsumeHitFlagById(4242));  // nobody to wait for
    // The caster falls: the use's caster is no longer valid.
    m_caster->GetData()->SetMotion(MOTION_HELD_DOWN);
    CEffectPlayer loose;
    loose.SetSkillAction(nullptr);
    // A caster held down does not by itself count as a hit: with no skill action set the answer is
    // false, the first counter being 0 since it was read above.
    EXPECT_FALSE(loose.ConsumeHitFlag(m_caster));
}

TEST_F(EffectPlayerTest, AnimatedObjectsAreMadeOffScreenAndAnEmptyCountMakesNone) {
    CEffectPlayer effect;
    // The object starts at x -1000, out of view until it is given a position. The caller owns it
    // through the unique_ptr.
    std::unique_ptr<CAniObject> one = effect.CreateAniObject(133, 0, 4, 1, 1, 6);
    EXPECT_EQ(one->m_screenX, -1000);
    EXPECT_EQ(one->m_layer, 6);
    EXPECT_EQ(one->m_direction, 4);
    EXPECT_EQ(one->m_loop, 1);
    EXPECT_EQ(effect.CreateAniObjects(3, 133, 0, 2, 0, 0, 6).size(), 3u);
    EXPECT_TRUE(effect.CreateAniObjects(0, 133, 0, 2, 0, 0, 6).empty());
    // The count is signed, and a negative one gives an empty list just as 0 does.
    EXPECT_TRUE(effect.CreateAniObjects(-1, 133, 0, 2, 0, 0, 6).empty());
}

TEST_F(EffectPlayerTest, AMarkedSkillShowsNoNumberOverATeamMember) {
    // Another player, in the caster's team by its name.
    CCharCreateFields f;
    f.m_charId = 7;
    f.m_resourceId = chartest::kPlayerRes;
    f.m_tileX = 12;
    f.m_tileY = 10;
    CopyRecordText(f.m_name, "Ally");
    CCharCreateMsg msg;
    msg.Set(f);
    CChar* ally = m_mgr->AddOrUpdateChar(msg);
    ASSERT_TRUE(ally);
    CTeamMember member;
    // The name is all that ties the member to character 7, as no id is filled in here. Both texts
    // must match for the target to count as a team member.
    CopyRecordText(member.m_name, "Ally");
    ASSERT_TRUE(m_caster->GetData()->Party().AddOrUpdateMember(member, "Me"));
    // The same row and value show "9:2" and "9:5" over a target outside the team, so the missing
    // number here comes from the membership alone.
    CEffectPlayer* effect = Use(kMarkedRow, {{7, 25, 0, 0}});
    ASSERT_TRUE(effect);
    ClearShown();
    effect->ApplyHit(m_caster, ally, 0, 25);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"4500:0"})) << "the spark, no number";
}

TEST_F(EffectPlayerTest, EndRestartsTheMotionOfACasterLeftDown) {
    // A caster knocked down, held or dead when its effect ends stays so: its
    // own motion starts again (a timed motion would send it to rest).
    for (uint32_t down : {MOTION_HELD_DOWN, MOTION_LYING, MOTION_DEAD}) {
        SCOPED_TRACE(down);
        // The pass before left the caster down; standing it up first makes the next motion a fresh
        // change and not a step from one fallen state to another.
        m_caster->GetData()->SetMotion(MOTION_STAND);
        m_caster->GetData()->SetMotion(down);
        CEffectPlayer effect;
        effect.SetCaster(1);
        effect.End();
        EXPECT_TRUE(effect.IsFinished());
        EXPECT_EQ(m_caster->GetData()->m_motion, down);
    }
    // HitAllTargets without the caster ends the effect without hits.
    CEffectPlayer orphan;
    // With no character behind id 4242 there is nobody to land hits for, and the effect must still
    // finish or it would keep running.
    orphan.SetCaster(4242);
    orphan.HitAllTargets(false);
    EXPECT_TRUE(orphan.IsFinished());
}

}  // namespace
