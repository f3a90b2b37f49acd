// The field's weather and life in the running program, with the weather the
// local server tells and a stage of the test's own copy of the data, while
// the player walks by clicks and the view scrolls after it: the rain's drops,
// the ribbons of another player's arrows, the falling leaves and the
// player's afterimages keep their place on the map (their screen points
// shift by exactly the view's move the other way, and by their own fall),
// the fireflies flicker each at its own pace, and the flying creatures beat
// their wings at ten times their animation's pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "effects/ambient/field_effects.h"
#include "effects/ambient/map_life.h"
#include "effects/ambient/weather_effects.h"
#include "effects/trails/particle_mgr.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/combat_handlers.h"
#include "platform/paths.h"
#include "script/script_mgr.h"
#include "tests/app/field_program.h"
#include "tests/app/sample_field.h"
#include "world/map/map.h"

namespace {

using namespace samplefield;

// The weather line the server reads from its world file.
CWorldLine Weather(int kind, int strength) {
    const std::string k = std::to_string(kind), s = std::to_string(strength);
    return {"weather", {k, s}, k + " " + s, 0};
}

IsoPoint View() {
    return g_pMap->GetScrollPosition();
}

// Where a point of the map is on the screen with the view at the origin.
IsoPoint OnMap(int32_t mapX, int32_t mapY) {
    const IsoPoint on = g_pMap->GetIsoView()->MapToScreen(mapX, mapY), view = View();
    return {on.x + view.x, on.y + view.y};
}

// Changes to the test's own pack, shell lines run with $tree the demo's pack
// tree (as the made data set keeps it, linked), $src the demo's pack
// sources, $tools the tools and $dir the copy. The shipped demo data stays
// as it is.
//
// The stage of the field asks for its ambient life's flying creatures (flag 0x04).
constexpr const char* kStageWithCreatures =
    R"(sed 's/^  @46 /  @41 byte 4\n  @46 /' "$src/FIELDSCRIPT/0001.Z5F.txt" > "$dir/.test_stage.txt"
grep -q '@41 byte 4' "$dir/.test_stage.txt"
rm -f "$tree/FIELDSCRIPT/0001.Z5F"
"$tools/qmmap" stage "$dir/.test_stage.txt" "$tree/FIELDSCRIPT/0001.Z5F" >/dev/null
)";
// The mystic's walk (motion 2) turns its afterimage trail on as it starts,
// in each facing.
constexpr const char* kWalkWithTrail = R"(awk '/^motion /{walk = $2 == 2} {print}
  walk && /^  direction /{print "    layer"; print "      map-effect start 0 mode 1 arg 1"}' \
  "$src/DAC/1001.z5a.txt" > "$dir/.test_1001.txt"
grep -q 'map-effect' "$dir/.test_1001.txt"
rm -f "$tree/DAC/1001.z5a"
"$tools/qmani" write "$dir/.test_1001.txt" "$tree/DAC/1001.z5a" >/dev/null
)";

class FieldAmbientTest : public FieldProgramTest {
protected:
    // The test's own pack: the demo's pack tree changed by the steps, packed
    // over the copy's.
    bool Repack(const std::string& steps) {
        const char* made = std::getenv("QM_DEMO_DATA");
        const std::string dir = m_dir.Path(), script = dir + "/.test_pack.sh";
        const std::string text =
            "set -e\nsrc=\"$2\"; tools=\"$3\"; dir=\"$4\"; tree=\"$dir/.test_pack\"\n"
            "cp -as \"$1/.demo_data_cache/QuillMarrow\" \"$tree\"\n" +
            steps + "\"$tools/qmpack\" create \"$dir/PACK/QuillMarrow.DAT\" \"$tree\" >/dev/null\n";
        if (!plat::WriteFileAtomic(script, text.data(), text.size())) return false;
        const std::string command = "bash '" + script + "' '" + (made && *made ? made : s_data->Path()) +
                                    "' '" + qmtest::SourceDir() + "/demo/pack' '" + QM_TOOLS_DIR + "' '" +
                                    dir + "'";
        return std::system(command.c_str()) == 0;
    }

    // Runs the program into the field; once it has settled (and ready()
    // holds, when given) the player walks by clicks to the screen points in
    // turn, a leg's frames each, while look(leg, frame of the leg) sees
    // every frame from the settling on. The view's whole move on each axis is kept.
    void Walk(const std::vector<IsoPoint>& points, int legFrames, const std::function<void(int, int)>& look,
              const std::function<bool()>& ready = nullptr) {
        for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
        int leg = 0, legFrame = 0;
        bool settled = false;
        IsoPoint last{};
        EXPECT_EQ(Run(
                      [&] {
                          if (!InField()) return false;
                          settled = settled || FieldNotSettled().empty();
                          if (!settled || !g_pScriptMgr->Runners().empty() || (ready && !ready())) {
                              last = View();
                              return false;
                          }
                          const IsoPoint view = View();
                          m_viewMoved.x += std::abs(view.x - last.x);
                          m_viewMoved.y += std::abs(view.y - last.y);
                          last = view;
                          look(leg, legFrame);
                          if (leg == int(points.size())) return true;
                          // The pointer arrives, rests a frame, then presses.
                          const plat::LParam at =
                              plat::MakeLParam(points[size_t(leg)].x, points[size_t(leg)].y);
                          if (legFrame == 0) plat::PostMessage(plat::WM_MOUSEMOVE, 0, at);
                          if (legFrame == 1) {
                              plat::PostMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
                              plat::PostMessage(plat::WM_LBUTTONUP, 0, at);
                          }
                          if (++legFrame == legFrames) {
                              legFrame = 0;
                              ++leg;
                          }
                          return false;
                      },
                      5000),
                  EXIT_NORMAL);
        EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
        EXPECT_EQ(leg, int(points.size())) << "the walk was not done";
    }

    IsoPoint m_viewMoved{};
    CObjectMgr::ChildList m_noChildren;
};

// Right along the grass, back down to the left, right again and up.
const std::vector<IsoPoint> kWalk = {{620, 300}, {200, 380}, {560, 440}, {400, 200}};
constexpr int kLegFrames = 90;
// The spirit arrow, a missile with a ribbon, and the player who shoots it.
constexpr uint32_t kSpiritArrow = 3004791, kArcherId = kSlimeId + 70;

// Rain at 80 falls while the player walks: a splashing drop moves with the
// view only, so its screen point shifts by exactly the view's move the other
// way; a falling drop shifts by that and its own fall (260 degrees, 0.3
// pixels a millisecond, a frame's 33 ms). Another player shoots spirit
// arrows at the dummy meanwhile: the samples of their ribbons stay where they
// were made on the map. The stage asks for flying creatures: their frames
// last a tenth of the animation's, so each starts its wing beat again every
// frame or so.
TEST_F(FieldAmbientTest, RainAndRibbonsKeepTheirPlaceOnTheMapAndTheBirdsBeatTheirWingsFast) {
    ASSERT_TRUE(Repack(kStageWithCreatures));
    m_world.lines.push_back(Weather(1, 80));
    const float kRadians = 3.141592f / 180.0f;
    const float fallX = std::cos(260.0f * kRadians) * float(kFrameMs) * 0.3f;
    const float fallY = -std::sin(260.0f * kRadians) * float(kFrameMs) * 0.3f;

    DummyBesideTheStart(m_world);
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";
    auto send = [&](std::vector<uint8_t> message) { m_server->SendToField(std::move(message)); };

    std::vector<CRainEffect::Drop> before;
    IsoPoint viewBefore{};
    int splashes = 0, falls = 0, movedFrames = 0, frames = 0;
    std::vector<std::string> faults;
    auto fault = [&](const std::string& what) {
        if (faults.size() < 10) faults.push_back("frame " + std::to_string(frames) + ": " + what);
    };
    std::map<const CFlyingCreature*, uint32_t> beatStarts;
    int beats = 0, birdFrames = 0;
    // A ribbon's samples by their time, with the middle between their sides.
    using Sample = std::pair<const CParticleObject*, uint32_t>;
    std::map<Sample, std::pair<float, float>> samplesBefore;
    int samples = 0, scrolledSamples = 0, shots = 0, shotLeg = -1;
    Walk(kWalk, kLegFrames, [&](int leg, int legFrame) {
        ++frames;
        const IsoPoint view = View();
        const int32_t dx = view.x - viewBefore.x, dy = view.y - viewBefore.y;
        viewBefore = view;
        // Another player comes beside the player as it turns back, and on
        // each leg from then on shoots the spirit arrow at the dummy.
        if (leg == 1 && legFrame == 1) {
            CCharCreateFields f;
            f.m_charId = kArcherId;
            f.m_resourceId = g_pCharMgr->GetPlayer()->GetResourceId();
            const auto [x, y] = TileOf(g_pCharMgr->GetPlayer()->GetCharId());
            f.m_tileX = uint32_t(x);
            f.m_tileY = uint32_t(y + 1);
            std::snprintf(f.m_name, sizeof f.m_name, "Archer");
            send(WriteCharAppears(f));
        }
        if (leg >= 1 && legFrame >= 10 && shotLeg != leg && g_pCharMgr->GetChar(kArcherId)) {
            shotLeg = leg;
            const auto [x, y] = TileOf(kArcherId);
            const auto [tx, ty] = TileOf(dummyId);
            send(WriteSkillAction(kSpiritArrow, 1, kArcherId, uint16_t(x), uint16_t(y), 1, 0, dummyId, 0));
            send(WriteSkillHit(kSpiritArrow, kArcherId, uint16_t(tx), uint16_t(ty), 1, 0,
                               {{dummyId, 12, 0, 0}}, 120));
            ++shots;
        }

        // The ribbons: the middle between a sample's sides, as drawn, moves
        // by exactly the view's move the other way.
        std::map<Sample, std::pair<float, float>> samplesNow;
        if (!g_pParticleMgr) fault("no particle manager");
        for (CMsgObject* child : g_pParticleMgr ? g_pParticleMgr->Children() : m_noChildren) {
            const auto* ribbon = dynamic_cast<const CParticleObject*>(child);
            if (!ribbon || ribbon->m_kind != PARTICLE_RIBBON) continue;
            for (const RibbonSides& r : ribbon->RibbonAt(plat::timeGetTime())) {
                const std::pair<float, float> middle{(r.x1 + r.x2) / 2.0f, (r.y1 + r.y2) / 2.0f};
                samplesNow[{ribbon, r.timeMs}] = middle;
                const auto was = samplesBefore.find({ribbon, r.timeMs});
                if (was == samplesBefore.end()) continue;
                ++samples;
                if (dx || dy) ++scrolledSamples;
                const float x = was->second.first - float(dx), y = was->second.second - float(dy);
                if (std::fabs(middle.first - x) > 0.01f || std::fabs(middle.second - y) > 0.01f)
                    fault("a ribbon's sample at " + std::to_string(middle.first) + "," +
                          std::to_string(middle.second) + ", not " + std::to_string(x) + "," +
                          std::to_string(y) + "; the view moved " + std::to_string(dx) + "," +
                          std::to_string(dy));
            }
        }
        samplesBefore = std::move(samplesNow);

        // The birds: a new start of the animation is a new wing beat.
        for (const CFlyingCreature* bird : CFlyingCreature::Array()) {
            const CAniObject* o = bird->Object();
            if (!o) continue;
            const auto [at, fresh] = beatStarts.emplace(bird, o->m_startTime);
            if (!fresh && at->second != o->m_startTime) ++beats;
            at->second = o->m_startTime;
            ++birdFrames;
        }

        // The rain.
        const CRainEffect* rain = RainOf(g_pMap->GetWeatherEffect(1));
        if (!rain) return;
        const size_t n = std::min(before.size(), size_t(std::max(rain->ActiveDrops(), 0)));
        if ((dx || dy) && n) ++movedFrames;
        for (size_t i = 0; i < n; ++i) {
            const CRainEffect::Drop &was = before[i], &is = rain->Drops()[i];
            float x = was.x - float(dx), y = was.y - float(dy);
            if (was.state == 0) {
                x += fallX;
                y += fallY;
                ++falls;
            } else if (was.splashSteps < 3) {
                ++splashes;
            } else {
                continue;  // it falls again from a new point
            }
            if (std::fabs(is.x - x) > 0.01f || std::fabs(is.y - y) > 0.01f)
                fault("drop " + std::to_string(i) + " (state " + std::to_string(was.state) + ") at " +
                      std::to_string(is.x) + "," + std::to_string(is.y) + ", not " + std::to_string(x) + "," +
                      std::to_string(y) + "; the view moved " + std::to_string(dx) + "," +
                      std::to_string(dy));
        }
        before.assign(rain->Drops().begin(), rain->Drops().begin() + std::ptrdiff_t(rain->ActiveDrops()));
    });
    EXPECT_GT(m_viewMoved.x, 100) << "the view hardly scrolled";
    EXPECT_GT(m_viewMoved.y, 20) << "the view hardly scrolled";
    EXPECT_GT(movedFrames, 40) << "few frames of rain while the view moved";
    EXPECT_GT(splashes, 200);
    EXPECT_GT(falls, 500);
    EXPECT_GE(shots, 2) << "the archer did not come";
    EXPECT_GT(scrolledSamples, 10) << "few ribbon samples while the view moved (" << samples << ")";
    for (const std::string& f : faults) ADD_FAILURE() << f;

    ASSERT_FALSE(beatStarts.empty()) << "no flying creatures on the field";
    // A beat at a tenth of the demo bird's length is shorter than a frame:
    // one starts nearly every frame (every seventh at the animation's own
    // pace).
    EXPECT_GT(double(beats) / double(birdFrames), 0.5) << beats << " beats in " << birdFrames << " frames";
}

// Falling leaves (weather 5) at a level of 40 or more while the player walks:
// each leaf stays at its point of the map, which moves only by its own fall,
// so from its spawn its screen point shifts by the view's move the other way
// and by its fall on the map as the view projects it (a pixel's rounding).
// The player's walk turns its afterimage trail on (the test's copy of its
// animation): the afterimages it leaves stay where they were captured on
// the map, moving by exactly the view's move the other way.
TEST_F(FieldAmbientTest, FallingLeavesAndAWalkersAfterimagesKeepTheirPlaceOnTheMap) {
    ASSERT_TRUE(Repack(kWalkWithTrail));
    m_world.lines.push_back(Weather(5, 100));
    struct Seen {
        uint32_t spawn = 0;
        IsoPoint screen, view, onMap;
    };
    std::map<int32_t, Seen> first;
    int looks = 0, scrolledLooks = 0, spawns = 0, images = 0, scrolledImages = 0;
    std::map<uint32_t, IsoPoint> imagesBefore;  // by their capture time
    IsoPoint viewBefore{};
    std::vector<std::string> faults;
    auto fault = [&](const std::string& what) {
        if (faults.size() < 10) faults.push_back(what);
    };
    auto leaves = [] { return FallingObjectsOf(g_pMap->GetWeatherEffect(5)); };
    Walk(
        kWalk, kLegFrames,
        [&](int, int) {
            const IsoPoint view = View();
            const int32_t dx = view.x - viewBefore.x, dy = view.y - viewBefore.y;
            viewBefore = view;

            const CAniObject* sprite = g_pCharMgr->GetPlayer()->GetAniObject();
            std::map<uint32_t, IsoPoint> imagesNow;
            for (const AniAfterimage& a : sprite ? sprite->m_afterimages : std::vector<AniAfterimage>{}) {
                const IsoPoint at = sprite->AfterimageAt(a);
                imagesNow[a.m_time] = at;
                const auto was = imagesBefore.find(a.m_time);
                if (was == imagesBefore.end()) continue;
                ++images;
                if (dx || dy) ++scrolledImages;
                if (at.x != was->second.x - dx || at.y != was->second.y - dy)
                    fault("an afterimage at " + std::to_string(at.x) + "," + std::to_string(at.y) + ", not " +
                          std::to_string(was->second.x - dx) + "," + std::to_string(was->second.y - dy) +
                          "; the view moved " + std::to_string(dx) + "," + std::to_string(dy));
            }
            imagesBefore = std::move(imagesNow);

            const CFallingObjectEffect* effect = leaves();
            if (!effect) return;
            for (int32_t i = 0; i < CFallingObjectEffect::SLOTS; ++i) {
                const CFallingObjectEffect::Slot& slot = effect->GetSlot(i);
                if (!slot.active || !slot.object) {
                    first.erase(i);
                    continue;
                }
                const IsoPoint screen{slot.object->m_screenX, slot.object->m_screenY};
                const IsoPoint onMap = OnMap(int32_t(slot.x), int32_t(slot.y));
                auto [at, fresh] = first.try_emplace(i, Seen{slot.object->m_startTime, screen, view, onMap});
                if (at->second.spawn != slot.object->m_startTime) {
                    at->second = Seen{slot.object->m_startTime, screen, view, onMap};
                    fresh = true;
                }
                if (fresh) {
                    ++spawns;
                    continue;
                }
                const Seen& was = at->second;
                const int32_t viewX = view.x - was.view.x, viewY = view.y - was.view.y;
                const int32_t expectX = was.screen.x - viewX + onMap.x - was.onMap.x;
                const int32_t expectY = was.screen.y - viewY + onMap.y - was.onMap.y;
                ++looks;
                if (std::abs(viewX) + std::abs(viewY) >= 4) ++scrolledLooks;
                if (std::abs(screen.x - expectX) > 1 || std::abs(screen.y - expectY) > 1)
                    fault("leaf " + std::to_string(i) + " at " + std::to_string(screen.x) + "," +
                          std::to_string(screen.y) + ", not " + std::to_string(expectX) + "," +
                          std::to_string(expectY) + "; the view moved " + std::to_string(viewX) + "," +
                          std::to_string(viewY) + " since it fell");
            }
        },
        [&] { return leaves() && leaves()->GetLevel() >= 40.0f; });
    EXPECT_GT(m_viewMoved.x, 100) << "the view hardly scrolled";
    EXPECT_GT(scrolledLooks, 8) << "few looks at leaves after the view moved (" << looks << " looks, "
                                << spawns << " leaves)";
    EXPECT_GT(scrolledImages, 20) << "few afterimages while the view moved (" << images << ")";
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

// Fireflies (weather 3): each flickers at its own pace, its animation's
// frames lasting 0.5 to 1.9 times their length, so each starts its flicker
// again after its own number of frames, steady for the firefly (the demo's
// flicker starts again every 8 frames at its own pace).
TEST_F(FieldAmbientTest, EachFireflyFlickersAtItsOwnPace) {
    m_world.lines.push_back(Weather(3, 30));
    std::map<const IFieldEffect*, std::vector<uint64_t>> starts;  // the frames its flicker starts
    std::map<const IFieldEffect*, uint32_t> last;
    int frame = 0;
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField()) return false;
                      ++frame;
                      for (int32_t i = 0;
                           i < g_pMap->m_firefliesShown && i < int32_t(g_pMap->Fireflies().size()); ++i) {
                          const IFieldEffect* effect = g_pMap->Fireflies()[size_t(i)].get();
                          const CFireflyEffect* firefly = FireflyOf(effect);
                          if (!firefly || !firefly->Object()) continue;
                          const uint32_t start = firefly->Object()->m_startTime;
                          const auto [at, fresh] = last.emplace(effect, start);
                          if (!fresh && at->second != start) starts[effect].push_back(uint64_t(frame));
                          at->second = start;
                      }
                      return frame > 300;
                  },
                  3000),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    std::multiset<uint64_t> paces;
    for (const auto& [effect, frames] : starts) {
        if (frames.size() < 4) continue;
        std::vector<uint64_t> gaps;
        for (size_t k = 2; k < frames.size(); ++k) gaps.push_back(frames[k] - frames[k - 1]);
        const auto [low, high] = std::minmax_element(gaps.begin(), gaps.end());
        EXPECT_LE(*high - *low, 1u) << "a firefly's pace is not steady";
        // 0.5 to 1.9 times the 8 frames of the animation's own pace.
        EXPECT_GE(*low, 3u);
        EXPECT_LE(*high, 17u);
        paces.insert(*low);
    }
    std::string all;
    for (uint64_t p : paces) all += " " + std::to_string(p);
    ASSERT_GE(paces.size(), 10u) << "few fireflies flickered:" << all;
    std::set<uint64_t> distinct(paces.begin(), paces.end());
    EXPECT_GE(distinct.size(), 5u) << "the fireflies flicker at one pace:" << all;
}

}  // namespace
