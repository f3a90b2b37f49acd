// Playing animations: which element is current when, what the nodes do when
// they become current, and how an object ends or loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "anim/ani_node.h"
#include "anim/ani_object.h"
#include "anim/obj_ani.h"
#include "tests/anim/ani_test_util.h"

using namespace anitest;

namespace {

// An object showing animation 1 (written from the file), motion 0, direction 1, playing.
struct Player {
    AniWorld world;
    CAniObject object;
    uint32_t t0 = 0;

    explicit Player(const AniFile& file, float scale = 1.0f, bool loop = false) {
        world.Write(1, file);
        EXPECT_TRUE(object.SetAnimation(1));
        object.SetMotion(0);
        object.SetScale(scale);
        object.Play(loop);
        t0 = world.Clock().Milliseconds();
    }
    // Moves the clock to t0 + t and runs one update; the step element of layer k.
    int32_t At(uint32_t t, int32_t k = 0) {
        world.Clock().SetMilliseconds(t0 + t);
        object.Update();
        return object.GetLayerRecord(k)->m_stepCurrent;
    }
};

// The element current at t ms into the motion at the scale, from the nodes'
// own starts and durations: the first that has started and not yet ended
// (times scaled, then cut to whole milliseconds), else the last that has
// started; -1 while the first has not started (t against the uncut time).
int32_t ElementByTheNodes(const CAniLayer& layer, uint32_t t, float scale) {
    int32_t last = -1;
    for (int32_t i = 0; i < layer.ElementCount(); ++i) {
        CAniNode* node = layer.m_slots[size_t(i)];
        const double start = double(node->m_start) * ANI_FRAME_MS;
        if (i == 0 && double(t) < start * scale) return -1;
        if (int64_t(start * scale) > int64_t(t)) continue;
        last = i;
        if (int64_t((start + node->GetDuration()) * scale) >= int64_t(t)) return i;
    }
    return last;
}

}  // namespace

// Every millisecond of a layer's timeline, and times from a start still to
// come, give the element its nodes' times give, at time scales of one (whole
// milliseconds) and others, for starts in order and out of order, elements of
// no length and elements that outlast later ones.
TEST(AniPlayTest, TheCurrentElementIsTheOneTheNodesTimesGiveAtEveryTime) {
    struct Case {
        const char* name;
        std::vector<AniFileElement> elements;
        bool inOrder;
    };
    const Case cases[] = {
        {"in order with a gap", {Image(0), Hold(2), Image(4)}, true},
        {"a late first element", {Image(3), Image(5)}, true},
        {"elements of no length on one start",
         {Image(0), Hold(0), Image(1), Hold(0), Image(1), Sound(2, 5), Image(2)},
         true},
        {"an element over the next ones", {Image(0), Hold(9), Image(2), Image(4), Hold(1)}, true},
        {"starts out of order", {Image(5), Hold(3), Image(2), Image(8), Image(3), Hold(6), Image(1)}, false},
        {"the end node alone", {}, true},
    };
    const float scales[] = {1.0f, 2.0f, 0.5f, 1.0f / 3.0f, 1.7f, 0.0f};
    for (const Case& c : cases) {
        for (float scale : scales) {
            SCOPED_TRACE(std::string(c.name) + ", scale " + std::to_string(scale));
            AniWorld world;
            world.Write(1, OneLayer(c.elements));
            CAniObject object;
            ASSERT_TRUE(object.SetAnimation(1));
            object.SetMotion(0);
            object.SetScale(scale);
            object.Play(false);
            CObjAni* ani = object.GetAni();
            CAniMotion* motion = object.GetCurrentMotionRecord();
            const CAniLayer& layer = motion->m_layers[1][0];
            EXPECT_EQ(layer.m_spans.size(), layer.m_slots.size());
            EXPECT_EQ(layer.m_startsInOrder, c.inOrder);
            std::vector<uint32_t> times;
            const uint32_t horizon = uint32_t(double(layer.m_endTime) * std::max(1.0f, scale)) + 40;
            for (uint32_t t = 0; t <= horizon; ++t) times.push_back(t);
            for (uint32_t before = 1; before <= 3; ++before) times.push_back(0u - before);
            for (uint32_t t : times) {
                world.Clock().SetMilliseconds(object.m_startTime + t);
                ani->m_pOwner = &object;
                AniFrameLayer record;
                ASSERT_EQ(ani->CurrentElement(motion, layer, record), ElementByTheNodes(layer, t, scale))
                    << "t " << t;
                EXPECT_EQ(record.m_done, 0);
            }
        }
    }
}

// The layers of one object show one moment: a clock that moves on between
// one layer's reading and the next (a millisecond each reading here) never
// leaves two layers of the same timeline on different elements, in the
// update or in the draw, around the moment one element gives way to the next.
TEST(AniPlayTest, TheLayersOfAnObjectShowOneMomentWhileTheClockMoves) {
    class TickingClock : public plat::IClock {
    public:
        explicit TickingClock(uint32_t ms) : m_ms(ms) {}
        uint32_t Milliseconds() override { return m_ms++; }
        uint64_t PerfCounter() override { return uint64_t(m_ms) * 1000; }
        uint64_t PerfFrequency() override { return 1000000; }
        void Sleep(uint32_t ms) override { m_ms += ms; }

    private:
        uint32_t m_ms;
    };
    const AniFileLayer layer = Layer({Image(0), Image(2), Image(3)});
    Player p(File(14, {Motion(0, {Direction(1, {layer, layer, layer})})}));
    const uint32_t change = 2 * ANI_FRAME_MS;
    for (uint32_t t = change - 3; t <= change + 3; ++t) {
        SCOPED_TRACE(t);
        TickingClock clock(p.t0 + t);
        plat::ScopedClock installed(clock);
        p.object.Update();
        p.object.Draw();
        for (int32_t k = 1; k < 3; ++k) {
            EXPECT_EQ(p.object.GetLayerRecord(k)->m_stepCurrent, p.object.GetLayerRecord(0)->m_stepCurrent);
            EXPECT_EQ(p.object.GetLayerRecord(k)->m_drawCurrent, p.object.GetLayerRecord(0)->m_drawCurrent);
        }
    }
}

// A phase that holds a moment steps and draws its objects to that moment
// however far the clock moves meanwhile, nested holds keep the outermost's,
// and the clock is read again once the phase is over. An object started
// after the reading (in the phase, by a real read) shows the time since its
// own start, not a time before it; a looping object played out in the phase
// starts again at the held moment.
TEST(AniPlayTest, ObjectsStepAndDrawToTheMomentTheirPhaseHolds) {
    const uint32_t change = 2 * ANI_FRAME_MS;
    {
        Player p(OneLayer({Image(0), Image(2), Image(3), Hold(9)}));
        plat::FakeClock& clock = p.world.Clock();
        {
            clock.SetMilliseconds(p.t0 + change - 1);
            const CAniMoment phase;
            clock.Advance(40);
            {
                const CAniMoment inner;
                clock.Advance(40);
            }
            p.object.Update();
            p.object.Draw();
            EXPECT_EQ(p.object.GetLayerRecord(0)->m_stepCurrent, 0);
            EXPECT_EQ(p.object.GetLayerRecord(0)->m_drawCurrent, 0);

            CAniObject late;
            ASSERT_TRUE(late.SetAnimation(1));
            late.SetMotion(0);
            late.Play(false);
            EXPECT_EQ(late.m_startTime, clock.Milliseconds());
            clock.Advance(change);
            late.Update();
            late.Draw();
            EXPECT_EQ(late.GetLayerRecord(0)->m_stepCurrent, 1);
            EXPECT_EQ(late.GetLayerRecord(0)->m_drawCurrent, 1);
            EXPECT_EQ(late.m_stopped, 0);
        }
        clock.SetMilliseconds(p.t0 + change + 1);
        p.object.Update();
        EXPECT_EQ(p.object.GetLayerRecord(0)->m_stepCurrent, 1);
    }
    {
        Player looping(OneLayer({Image(0), Image(1)}), 1.0f, true);
        looping.world.Clock().SetMilliseconds(looping.t0 + 70);
        const CAniMoment phase;
        looping.world.Clock().Advance(25);
        looping.object.Update();
        EXPECT_EQ(looping.object.m_startTime, looping.t0 + 70);
    }
}

// Drawing sets each layer's alpha and value from its tables at the frame of
// the time since the start (the last frame past the end), for a layer the
// ramps change over time, one a ramp sets to a single other value from the
// start, one no ramp touches, and two whose value only or alpha only changes.
TEST(AniPlayTest, DrawingTakesEachLayersAlphaAndValueFromItsTablesAtTheFrame) {
    Player p(
        File(14, {Motion(0, {Direction(1, {Layer({Image(0), Hold(19)}), Layer({Image(0), Hold(19)}),
                                           Layer({Image(0), Hold(19)}),
                                           Layer({Ramp(ANI_NODE_ALPHA_RAMP, 0, false, 255, 0, 1),
                                                  Ramp(ANI_NODE_VALUE_RAMP, 1, true, 100, 250, 0),
                                                  Ramp(ANI_NODE_ALPHA_RAMP, 2, false, 50, 100, 0),
                                                  Ramp(ANI_NODE_VALUE_RAMP, 1, true, 100, 250, 4),
                                                  Ramp(ANI_NODE_ALPHA_RAMP, 2, false, 50, 100, 5)}),
                                           Layer({Image(0), Hold(19)}), Layer({Image(0), Hold(19)})})})}));
    struct Case {
        uint32_t t;
        uint32_t alpha0, value0;
    };
    const Case cases[] = {{0, 255, 0},     {40, 255, 100},  {70, 205, 200},   {100, 155, 250},
                          {140, 105, 250}, {170, 100, 250}, {5000, 100, 250}, {40, 255, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        p.world.Clock().SetMilliseconds(p.t0 + c.t);
        for (int32_t k = 0; k < 6; ++k) {
            p.object.GetLayerRecord(k)->m_alpha = 7;
            p.object.GetLayerRecord(k)->m_value = 7;
        }
        p.object.Draw();
        EXPECT_EQ(p.object.GetLayerRecord(0)->m_alpha, c.alpha0);
        EXPECT_EQ(p.object.GetLayerRecord(0)->m_value, c.value0);
        EXPECT_EQ(p.object.GetLayerRecord(4)->m_alpha, 255u);
        EXPECT_EQ(p.object.GetLayerRecord(4)->m_value, c.value0);
        EXPECT_EQ(p.object.GetLayerRecord(5)->m_alpha, c.alpha0);
        EXPECT_EQ(p.object.GetLayerRecord(5)->m_value, 0u);
        EXPECT_EQ(p.object.GetLayerRecord(1)->m_alpha, 0u);
        EXPECT_EQ(p.object.GetLayerRecord(1)->m_value, 0u);
        EXPECT_EQ(p.object.GetLayerRecord(2)->m_alpha, 255u);
        EXPECT_EQ(p.object.GetLayerRecord(2)->m_value, 0u);
    }
}

TEST(AniPlayTest, CurrentElementTimelineAtTimeScales) {
    // Image at 0 held 2 frames (66 ms), image at frame 4, end node at frame 5.
    const AniFile file = OneLayer({Image(0), Hold(2), Image(4)});
    struct Step {
        uint32_t t;
        int32_t element;
    };
    struct Case {
        float scale;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {1.0f, {{0, 0}, {66, 0}, {67, 0}, {131, 0}, {132, 1}, {165, 1}, {166, 2}, {198, 2}, {1000, 2}}},
        {2.0f, {{0, 0}, {132, 0}, {263, 0}, {264, 1}, {330, 1}, {331, 2}, {2000, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Player p(file, c.scale);
        for (const Step& s : c.steps) EXPECT_EQ(p.At(s.t), s.element) << "t " << s.t;
    }
}

TEST(AniPlayTest, NothingIsCurrentBeforeTheFirstElementStarts) {
    Player p(OneLayer({Image(3)}));
    EXPECT_EQ(p.At(0), -1);
    EXPECT_EQ(p.At(98), -1);
    EXPECT_EQ(p.At(99), 0);
}

TEST(AniPlayTest, TheEndNodeEndsTheLayerAndTheObjectStops) {
    Player p(OneLayer({Image(0)}));
    p.world.Write(2, OneLayer({Image(0), Hold(50)}));
    CAniObject child;
    ASSERT_TRUE(child.SetAnimation(2));
    child.AttachToParent(&p.object, 1);
    p.object.Play(false);
    p.At(10);
    EXPECT_EQ(p.object.GetLayerRecord(0)->m_done, 0);
    EXPECT_EQ(p.object.m_stopped, 0);
    EXPECT_EQ(p.At(40), 1);  // the end node at frame 1
    EXPECT_EQ(p.object.GetLayerRecord(0)->m_done, 1);
    EXPECT_EQ(p.object.m_stopped, 1);
    EXPECT_EQ(child.m_stopped, 1);
    // A stopped object stays on its last element.
    EXPECT_EQ(p.At(5000), 1);
}

TEST(AniPlayTest, ALoopingObjectRestartsFromTheFirstFrame) {
    Player p(OneLayer({Image(0), Image(1)}), 1.0f, true);
    // At 70 ms the end node is current: the layer is done and the object
    // restarts with a new start time, before its first element again.
    EXPECT_EQ(p.At(70), -1);
    EXPECT_EQ(p.object.m_startTime, p.t0 + 70);
    EXPECT_EQ(p.object.GetLayerRecord(0)->m_done, 0);
    EXPECT_EQ(p.object.m_stopped, 0);
    EXPECT_EQ(p.At(80), 0);
}

// After a looping play (a walk), what cannot play ends at once or within a
// few frames, so that nothing waiting for its end waits for ever: a motion
// the animation lacks, played once or set alone, and a motion lacking the
// direction faced and every one below it. A looping motion that is there
// plays on.
TEST(AniPlayTest, WhatCannotPlayIsPlayedOutWhateverTheLoopBefore) {
    // Motion 0 in directions 0 and 2; motion 7 in direction 5 alone.
    const AniFile file = File(
        14,
        {Motion(0, {Direction(0, {Layer({Image(0), Hold(2)})}), Direction(2, {Layer({Image(0), Hold(2)})})}),
         Motion(7, {Direction(5, {Layer({Image(0)}), Layer({Image(0)})})})});
    struct Case {
        const char* name;
        uint8_t direction;
        uint8_t motion;
        bool play;  // played once after the set
        bool ends;
    };
    const Case cases[] = {
        {"a lacked motion played once", 2, 9, true, true},
        {"a lacked motion set alone", 2, 9, false, true},
        {"a motion lacking the facing and all below, played once", 0, 7, true, true},
        {"the looping motion set again", 2, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AniWorld world;
        world.Write(1, file);
        CAniObject object;
        ASSERT_TRUE(object.SetAnimation(1));
        object.SetDirection(c.direction);
        object.SetMotion(0);
        object.Play(true);
        for (int i = 0; i < 5; ++i) {
            world.Clock().Advance(33);
            object.Update();
        }
        ASSERT_EQ(object.m_stopped, 0);
        object.SetMotion(c.motion);
        if (c.play) object.Play(false);
        int frames = 0;
        for (; frames < 20 && !object.m_stopped; ++frames) {
            world.Clock().Advance(33);
            object.Update();
        }
        EXPECT_EQ(object.m_stopped != 0, c.ends);
        EXPECT_EQ(object.IsFinished(), c.ends);
        if (c.ends) {
            EXPECT_LE(frames, 3);
        }
    }
}

TEST(AniPlayTest, ASoundPlaysOncePerPass) {
    FakeSound sound;
    AniServiceSet services;
    services.sound = &sound;
    ScopedServices scoped(services);
    // Image, sound at frame 2 (positional), image at frame 3 held 5 frames, end at frame 10.
    Player p(OneLayer({Image(0), Sound(2, 77, true), Image(3), Hold(5)}), 1.0f, true);
    p.object.SetScreenPosition(40, 50, 0);
    EXPECT_EQ(p.At(70), 1);
    ASSERT_EQ(sound.plays.size(), 1u);
    EXPECT_EQ(sound.plays[0].id, 77u);
    EXPECT_EQ(sound.plays[0].x, 40);
    EXPECT_EQ(sound.plays[0].y, 50);
    // Moving on executes the sound again with the catch-up flag: the guard holds.
    EXPECT_EQ(p.At(120), 2);
    EXPECT_EQ(sound.plays.size(), 1u);
    // The next pass starts at 340; an update that skips past the sound still plays it once.
    EXPECT_EQ(p.At(340), -1);  // the end node: the next pass begins
    EXPECT_EQ(p.At(340 + 120), 2);
    EXPECT_EQ(sound.plays.size(), 2u);
    EXPECT_EQ(p.At(340 + 150), 2);
    EXPECT_EQ(sound.plays.size(), 2u);
}

TEST(AniPlayTest, CharacterCountersAndRatio) {
    FakeCharacters chars;
    AniServiceSet services;
    services.characters = &chars;
    ScopedServices scoped(services);
    CChar* me = reinterpret_cast<CChar*>(0x1000);
    chars.ids[me] = 321;
    AniFileElement percent = Node(ANI_NODE_OWNER_PERCENT, 2);
    percent.mode = 40;
    Player p(OneLayer(
        {Node(ANI_NODE_TARGET_COUNT, 0), Node(ANI_NODE_OWNER_COUNT, 1), percent, Image(3), Hold(3)}));
    p.object.SetOwner(me);
    p.At(0);
    p.At(10);
    EXPECT_EQ(chars.secondHits[321], 1);
    p.At(80);  // skips the owner count and lands on the percent node
    EXPECT_EQ(chars.firstHits[me], 1);
    EXPECT_FLOAT_EQ(chars.ratios[me], 0.4f);
    p.At(140);
    EXPECT_EQ(chars.secondHits[321], 1);
    EXPECT_EQ(chars.firstHits[me], 1);
}

TEST(AniPlayTest, LayerSwitchModes) {
    auto switchNode = [](uint16_t start, uint8_t mode) {
        AniFileElement e = Node(ANI_NODE_LAYER_SWITCH, start);
        e.target = 1;
        e.mode = mode;
        return e;
    };
    Player p(File(14, {Motion(0, {Direction(1, {Layer({switchNode(0, 0), switchNode(1, 1), switchNode(2, 2),
                                                       switchNode(3, 3), Image(4)}),
                                                Layer({Image(0), Hold(9)})})})}));
    CAniLayer& target = p.object.GetCurrentMotionRecord()->m_layers[1][1];
    EXPECT_EQ(p.At(0), 0);
    EXPECT_EQ(target.m_switch, 1);
    EXPECT_EQ(p.At(66), 1);
    EXPECT_EQ(p.At(99), 2);
    EXPECT_EQ(target.m_switch, 1);  // modes 1 and 2 change nothing
    EXPECT_EQ(p.At(132), 3);
    EXPECT_EQ(target.m_switch, 0);
}

TEST(AniPlayTest, SkippedRampsLeaveTheirLimitAndCurrentOnesStartARamp) {
    Player p(
        File(14, {Motion(0, {Direction(1, {Layer({Ramp(ANI_NODE_ALPHA_RAMP, 0, false, 10, 60, 1),
                                                  Ramp(ANI_NODE_VALUE_RAMP, 1, true, 5, 90, 1), Image(2)}),
                                           Layer({Image(0), Hold(9)})})})}));
    p.At(40);  // the value ramp is current, the alpha ramp was skipped
    EXPECT_EQ(p.object.GetLayerRecord(0)->m_alpha, 60u);
    const AniRamp& ramp = p.object.GetLayerRecord(1)->m_valueRamp;
    EXPECT_EQ(ramp.m_step, 5);
    EXPECT_EQ(ramp.m_limit, 90u);
    EXPECT_EQ(ramp.m_startTime, p.t0 + 40);
}

TEST(AniPlayTest, OrderNodesMoveTheOwnerAmongItsParentsChildren) {
    for (uint8_t code : std::initializer_list<uint8_t>{0, 1}) {
        SCOPED_TRACE(int(code));
        AniWorld world;
        AniFileElement order = Node(ANI_NODE_ORDER, 0);
        order.mode = code;
        world.Write(1, OneLayer({Image(0), Hold(20)}));
        world.Write(2, OneLayer({order, Image(1), Hold(20)}));
        CAniObject parent, child;
        ASSERT_TRUE(parent.SetAnimation(1));
        ASSERT_TRUE(child.SetAnimation(2));
        parent.SetMotion(0);
        child.AttachToParent(&parent, 0);
        parent.Play(false);
        parent.Update();
        EXPECT_EQ(child.m_priority, code == 0 ? 4 : -4);
        const std::vector<CAniObject*> entries = parent.Entries();
        EXPECT_EQ(entries, code == 0 ? (std::vector<CAniObject*>{&parent, &child})
                                     : (std::vector<CAniObject*>{&child, &parent}));
    }
}

TEST(AniPlayTest, ChildNodesPlayTheirAnimationFromTheNodesStart) {
    AniWorld world;
    world.Write(1, OneLayer({Image(0), Child(2, 2), Image(8)}));
    world.Write(2, OneLayer({Image(0), Image(1), Image(2)}));
    CAniObject object;
    ASSERT_TRUE(object.SetAnimation(1));
    object.SetMotion(0);
    object.Play(false);
    const uint32_t t0 = world.Clock().Milliseconds();
    world.Clock().SetMilliseconds(t0 + 66 + 40);
    object.Update();
    auto* node = static_cast<CAniChildNode*>(object.GetCurrentMotionRecord()->m_layers[1][0].m_slots[1]);
    ASSERT_NE(node->m_pChild, nullptr);
    EXPECT_EQ(node->m_pChild->m_startTime, t0 + 66);
    EXPECT_EQ(node->m_pChild->GetLayerRecord(0)->m_stepCurrent, 1);
}

TEST(AniPlayTest, ToonFacing) {
    CAniToonNode node;
    CAniObject owner;
    owner.m_direction = 6;
    EXPECT_FLOAT_EQ(node.FacingAngle(&owner), -90.0f);
    node.m_facing = 3;  // faces direction 14 whatever the owner's direction
    EXPECT_FLOAT_EQ(node.FacingAngle(&owner), 90.0f);
    owner.m_angleSet = 1;
    owner.m_angle = 33.0f;
    EXPECT_FLOAT_EQ(node.FacingAngle(&owner), 33.0f);
}

TEST(AniPlayTest, MeshFramePeriodZeroCountsAsOneFrame) {
    plat::FakeClock clock(5000);
    plat::ScopedClock scoped(clock);
    CAniMeshNode node;
    node.m_start = 1;
    CAniObject owner;
    owner.m_startTime = 5000 - 33 - 99;
    owner.m_frame3DPeriod = 0;
    EXPECT_EQ(node.CurrentFrame(&owner), 2);
    owner.m_frame3DPeriod = 11;
    EXPECT_EQ(node.CurrentFrame(&owner), 8);
}

// Setting an object up for another motion, direction or animation leaves
// every playing record as one set up afresh for it leaves them: the layers
// played before, and the records handed out, whatever they hold, start anew.
TEST(AniPlayTest, ASetUpLeavesTheRecordsOfAnObjectSetUpAfresh) {
    AniWorld world;
    auto layers = [](int n) {
        std::vector<AniFileLayer> out;
        for (int k = 0; k < n; ++k) out.push_back(Layer({Image(0), Image(uint16_t(k + 1)), Hold(3)}));
        return out;
    };
    world.Write(1, File(14, {Motion(0, {Direction(1, layers(3)), Direction(2, layers(2))}),
                             Motion(1, {Direction(1, layers(1))})}));
    world.Write(2, File(14, {Motion(0, {Direction(1, layers(2))})}));
    struct Shown {
        uint32_t animation;
        uint8_t motion, direction;
    };
    struct Case {
        const char* name;
        Shown from, to;
        bool handedOut;  // records past the layers are handed out and written
    };
    const Case cases[] = {
        {"fewer layers", {1, 0, 1}, {1, 1, 1}, false},
        {"fewer layers, records handed out", {1, 0, 1}, {1, 1, 1}, true},
        {"more layers, records handed out", {1, 1, 1}, {1, 0, 1}, true},
        {"another direction", {1, 0, 1}, {1, 0, 2}, false},
        {"another direction, records handed out", {1, 0, 2}, {1, 0, 1}, true},
        {"another animation", {1, 0, 1}, {2, 0, 1}, false},
        {"another animation, records handed out", {1, 1, 1}, {2, 0, 1}, true},
    };
    auto show = [](CAniObject& o, const Shown& s) {
        ASSERT_TRUE(o.SetAnimation(s.animation));
        o.SetMotion(s.motion);
        o.SetDirection(s.direction);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAniObject object;
        show(object, c.from);
        object.Play(false);
        for (int frame = 0; frame < 3; ++frame) {
            world.Clock().Advance(40);
            object.Update();
        }
        ASSERT_GE(object.m_frameLayers[0].m_stepCurrent, 0) << "the frames played";
        if (c.handedOut)
            for (int32_t k = 0; k < 8; ++k) {
                AniFrameLayer* record = object.GetLayerRecord(k);
                record->m_alpha = uint32_t(k + 1);
                record->m_stepCurrent = 7;
                record->m_valueRamp.m_step = 2;
            }
        if (c.to.animation != c.from.animation) {
            ASSERT_TRUE(object.SetAnimation(c.to.animation));
        }
        object.SetMotion(c.to.motion);
        object.SetDirection(c.to.direction);
        CAniObject fresh;
        show(fresh, c.to);
        EXPECT_EQ(object.m_layerCount, fresh.m_layerCount);
        for (int32_t k = 0; k < ANI_MAX_FRAME_LAYERS; ++k)
            EXPECT_EQ(object.m_frameLayers[k], fresh.m_frameLayers[k]) << "record " << k;
    }
}
