// Effects in the running program, driven by the local server's messages
// through the real handlers: the shatter that opens the field, the overlays
// of the statuses the server begins and ends on the player, a caster that
// the server puts down while its effect runs, which stays down when the
// effect ends, a visual event's fade to white, the thunder strike's zoom on
// a screen of 1024 x 768, and the field objects of an animation the data
// lacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "anim/ani_play_mgr.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/screen/field_screen_effects.h"
#include "effects/screen/screen_surface_effect.h"
#include "effects/screen/screen_texture_effect.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/combat_handlers.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/object_messages.h"
#include "net/packet_writer.h"
#include "platform/paths.h"
#include "script/event_mgr.h"
#include "script/script_mgr.h"
#include "tests/app/field_program.h"
#include "tests/app/sample_field.h"
#include "tests/support/event_writer.h"
#include "world/chars/char.h"
#include "world/chars/char_controller.h"
#include "world/chars/char_mgr.h"

namespace {

using namespace samplefield;

constexpr uint32_t kWardingCircle = 3004520, kInnerFire = 3004523, kBladeRing = 3001495;
constexpr uint32_t kBlast = 3004528, kThunderStrike = 3004790;
constexpr uint32_t kBlastAni = 3237;    // the blast's flash on its caster at the swing's hit frame
constexpr uint16_t kBlastLength = 400;  // the use's, in the wire's tens of milliseconds
constexpr uint32_t kStatusLying = 87;   // the status bit of a character lying on the ground
constexpr uint8_t kPostureHeld = 1;     // the posture of a character held down
constexpr uint32_t kFirstVisitorId = kSlimeId + 60;

class FieldEffectStatesTest : public FieldProgramTest {};

CChar* Player() {
    return g_pCharMgr->GetPlayer();
}

// The status's overlay on the character, shown at the head of its list.
bool ShowsOverlayOf(CChar* c, uint32_t skill) {
    const CCharData* data = c ? c->GetData() : nullptr;
    if (!data) return false;
    for (int list = 0; list < ATTACHED_LISTS; ++list)
        if (const CCharStatusObject* shown = data->ShownAttached(list); shown && shown->m_statusId == skill)
            return true;
    return false;
}

// Message 44: the server's word that a status of the skill begins on the character.
std::vector<uint8_t> StatusBegins(uint32_t charId, uint32_t skill) {
    return CMessageWriter(44)
        .PutDword(charId)
        .PutDword(1)
        .PutByte(0)
        .PutDword(skill)
        .PutText("")
        .PutDword(0)
        .PutDword(0)
        .Take();
}
// Message 45: it ends.
std::vector<uint8_t> StatusEnds(uint32_t charId, uint32_t skill) {
    return CMessageWriter(45).PutDword(charId).PutDword(skill).PutDword(0).Take();
}

bool BlastShown() {
    for (CAniPlayEntry* e : g_pAniPlayMgr->Entries())
        if (e->m_aniIndex == kBlastAni) return true;
    return false;
}

uint32_t HitReactions(uint32_t id) {
    CChar* c = g_pCharMgr->GetChar(id);
    return c && c->GetAction() ? c->GetAction()->m_hitReactions : 0;
}

// One step of the run: it acts once, then waits until its condition holds
// (or its frames run out) and notes what it saw.
struct Step {
    std::string name;
    std::function<void()> act;
    std::function<bool()> until;  // null: the frames only
    int frames;                   // at most, or exactly without a condition
    std::function<void()> note = nullptr;
};

TEST_F(FieldEffectStatesTest, TheServersStatusesAndFallsShowOnTheField) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";

    std::vector<Step> steps;
    std::vector<std::string> failures;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    auto send = [&](std::vector<uint8_t> message) { m_server->SendToField(std::move(message)); };

    // The statuses the server begins and ends on the player: a circle at
    // its feet, a fire over its body, the ring of blades.
    struct Status {
        const char* name;
        uint32_t skill;
    };
    const Status statuses[] = {
        {"warding circle", kWardingCircle},
        {"inner fire", kInnerFire},
        {"blade ring", kBladeRing},
    };
    for (const Status& s : statuses) {
        const uint32_t skill = s.skill;
        const std::string name = s.name;
        steps.push_back({name + " begins", [&, skill] { send(StatusBegins(Player()->GetCharId(), skill)); },
                         [skill] { return ShowsOverlayOf(Player(), skill); }, 30,
                         [&, skill, name] {
                             if (!ShowsOverlayOf(Player(), skill))
                                 fail(name + ": no overlay after message 44");
                         }});
        steps.push_back({name + " ends", [&, skill] { send(StatusEnds(Player()->GetCharId(), skill)); },
                         [skill] { return !Player()->GetData()->FindAttachedById(skill); }, 30,
                         [&, skill, name] {
                             if (Player()->GetData()->FindAttachedById(skill))
                                 fail(name + ": the overlay stays after message 45");
                         }});
    }

    // Another player blasts the dummy; after the swing, before the blast
    // lands two seconds later, the server puts it down. The blast lands and
    // its effect ends: the caster stays down.
    struct Fall {
        const char* name;
        void (*putDown)(CCharCreateFields&);
        uint32_t motion;
    };
    const Fall falls[] = {
        {"held down", [](CCharCreateFields& f) { f.m_smallFields[2] = kPostureHeld; }, MOTION_HELD_DOWN},
        {"lying",
         [](CCharCreateFields& f) { f.m_status[(kStatusLying - 1) / 32] |= 1u << ((kStatusLying - 1) % 32); },
         MOTION_LYING},
    };
    uint32_t hitsBefore = 0;
    for (size_t k = 0; k < std::size(falls); ++k) {
        const Fall& fall = falls[k];
        const uint32_t id = kFirstVisitorId + uint32_t(k);
        const std::string name = fall.name;
        auto fields = [id] {
            CCharCreateFields f;
            f.m_charId = id;
            f.m_resourceId = Player()->m_resourceId;
            const auto [x, y] = TileOf(Player()->GetCharId());
            f.m_tileX = uint32_t(x);
            f.m_tileY = uint32_t(y + 1);
            std::snprintf(f.m_name, sizeof f.m_name, "Visitor%u", id);
            return f;
        };
        steps.push_back({name + ": the caster comes", [&, fields] { send(WriteCharAppears(fields())); },
                         [id] { return g_pCharMgr->GetChar(id) != nullptr; }, 60});
        steps.push_back({name + ": settles", nullptr, nullptr, 10});
        steps.push_back({name + ": the blast's swing",
                         [&, id] {
                             hitsBefore = HitReactions(dummyId);
                             const auto [x, y] = TileOf(id);
                             const auto [dx, dy] = TileOf(dummyId);
                             send(
                                 WriteSkillAction(kBlast, 1, id, uint16_t(x), uint16_t(y), 1, 0, dummyId, 0));
                             send(WriteSkillHit(kBlast, id, uint16_t(dx), uint16_t(dy), 1, 0,
                                                {{dummyId, 12, 0, 0}}, kBlastLength));
                         },
                         BlastShown, 60,
                         [&, name] {
                             if (!BlastShown())
                                 fail(name + ": the blast's swing never reached its hit frame");
                         }});
        steps.push_back({name + ": put down",
                         [&, fields, putDown = fall.putDown] {
                             CCharCreateFields f = fields();
                             putDown(f);
                             send(WriteCharAppears(f));
                         },
                         [id, motion = fall.motion] {
                             CChar* c = g_pCharMgr->GetChar(id);
                             return c && c->GetData()->m_motion == motion;
                         },
                         15});
        // The blast lands and its effect ends, some frames pass.
        steps.push_back({name + ": the blast lands", nullptr,
                         [] { return RunningEffect<CEffectPlayer>() == nullptr; }, 150,
                         [&, name] {
                             if (HitReactions(dummyId) == hitsBefore) fail(name + ": the blast never landed");
                         }});
        steps.push_back(
            {name + ": after the effect", nullptr, nullptr, 20, [&, id, name, motion = fall.motion] {
                 CChar* c = g_pCharMgr->GetChar(id);
                 if (!c || c->GetData()->m_motion != motion)
                     fail(name + ": the caster got up when its effect ended (motion " +
                          std::to_string(c ? c->GetData()->m_motion : 0) + ")");
             }});
        steps.push_back({name + ": the caster leaves", [&, id] { send(WriteObjectLeaves(id)); },
                         [id] { return g_pCharMgr->GetChar(id) == nullptr; }, 60});
    }

    bool shattered = false;
    int settled = 0, waited = 0;
    size_t at = 0;
    bool acted = false;
    EXPECT_EQ(Run(
                  [&] {
                      // The shatter of the map's entry runs once the map is ready.
                      if (const CScreenTextureEffect* shatter = FieldScreenEffects().Shatter();
                          shatter && !shatter->IsFinished() && SceneKind() == SCENE_GAME)
                          shattered = true;
                      if (at == steps.size()) return true;
                      if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                      // The entry's banner, fade and the keeper's greeting are over.
                      if (settled < 120 || !g_pScriptMgr->Runners().empty()) {
                          ++settled;
                          return false;
                      }
                      const Step& s = steps[at];
                      if (!acted) {
                          if (s.act) s.act();
                          acted = true;
                          waited = 0;
                          return false;
                      }
                      ++waited;
                      if (waited < s.frames && !(s.until && s.until())) return false;
                      if (s.until && !s.until()) fail(s.name + ": did not come");
                      if (s.note) s.note();
                      acted = false;
                      return ++at == steps.size();
                  },
                  4000),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    EXPECT_EQ(at, steps.size()) << "the run ended early";
    EXPECT_TRUE(shattered) << "no shatter when the field's map was ready";
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

// The mean of each channel of a frame.
struct Means {
    double c[3] = {0, 0, 0};
};
Means MeansOf(const qmtest::RgbImage& frame) {
    Means m;
    const size_t pixels = frame.rgb.size() / 3;
    if (pixels == 0) return m;
    for (size_t i = 0; i < frame.rgb.size(); ++i) m.c[i % 3] += frame.rgb[i];
    for (double& v : m.c) v /= double(pixels);
    return m;
}

// A visual event the server orders (on the stage of the Seer's vision)
// fades the screen to white over two seconds: half way the picture, black
// as the event begins, is half covered by white, not by grey.
TEST_F(FieldEffectStatesTest, AFadeToWhiteCoversThePictureWithWhite) {
    constexpr uint32_t kFadeMs = 2000;
    constexpr uint16_t kFadeCode = 301;  // a visual event's fade: to a colour (1), white (1), its length
    constexpr int kHalfFrames = int(kFadeMs / 2 / kFrameMs);
    const std::string name = m_dir.Path() + "/VISUALEVENT/0950";
    ASSERT_TRUE(plat::CreateDirectories(m_dir.Path() + "/VISUALEVENT"));
    qmtest::EventWriter event;
    event.Function("StartEvent")
        .Command(kFadeCode, {qmtest::PByte(1), qmtest::PByte(1), qmtest::PText(std::to_string(kFadeMs))});
    const std::vector<uint8_t> bytes = event.Bytes();
    ASSERT_TRUE(plat::WriteFileAtomic(name + ".VET", bytes.data(), bytes.size()));
    const std::string stage = std::string(QM_TOOLS_DIR) + "/qmmap stage '" + qmtest::SourceDir() +
                              "/demo/pack/VISUALEVENT/0380.VSE.txt' '" + name + ".VSE' >/dev/null";
    ASSERT_EQ(std::system(stage.c_str()), 0) << stage;
    Means start, half;
    bool started = false;
    int settled = 0, frame = 0;
    EXPECT_EQ(Run(
                  [&] {
                      if (frame == 0 && (!InField() || ++settled < 120 || !g_pScriptMgr->Runners().empty()))
                          return false;
                      if (frame++ == 0) m_server->SendToField(WriteEventOrder(0, "0950", "StartEvent", 1, 0));
                      if (!started) {
                          started = g_pEventMgr && g_pEventMgr->IsVisualEventRunning();
                          if (started) frame = 1;
                          return frame > 90;
                      }
                      if (frame == 2) start = MeansOf(Shown());
                      if (frame == kHalfFrames + 1) half = MeansOf(Shown());
                      return frame > kHalfFrames + 1;
                  },
                  3000),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_TRUE(started) << "the server's order started no visual event";
    for (int ch = 0; ch < 3; ++ch) {
        // Half way to white, give or take a frame's step.
        EXPECT_NEAR(half.c[ch], start.c[ch] + (255.0 - start.c[ch]) / 2.0, 12.0) << "channel " << ch;
    }
}

// The player's thunder strike on the dummy, on a screen of 1024 x 768: the
// zoom that comes with it is centred on the screen, where the player stands.
TEST_F(FieldEffectStatesTest, TheThunderStrikeZoomsIntoTheMiddleOfA1024By768Screen) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";
    SetScreenSize(1024, 768);
    int settled = 0, frames = 0;
    bool sent = false, zoomed = false;
    int32_t centreX = 0, centreY = 0;
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                      if (settled < 120 || !g_pScriptMgr->Runners().empty()) {
                          ++settled;
                          return false;
                      }
                      if (!sent) {
                          const uint32_t id = Player()->GetCharId();
                          const auto [x, y] = TileOf(id);
                          const auto [dx, dy] = TileOf(dummyId);
                          m_server->SendToField(WriteSkillAction(kThunderStrike, 1, id, uint16_t(x),
                                                                 uint16_t(y), 1, 0, dummyId, 0));
                          m_server->SendToField(WriteSkillHit(kThunderStrike, id, uint16_t(dx), uint16_t(dy),
                                                              1, 0, {{dummyId, 12, 0, 0}}, 120));
                          sent = true;
                          return false;
                      }
                      if (const CScreenSurfaceEffect* zoom = FieldScreenEffects().Zoom();
                          zoom && zoom->IsActive() && !zoomed) {
                          zoomed = true;
                          centreX = zoom->CentreX();
                          centreY = zoom->CentreY();
                      }
                      return zoomed || ++frames > 120;
                  },
                  2000),
              EXIT_NORMAL);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
    ASSERT_TRUE(zoomed) << "the strike never zoomed";
    EXPECT_EQ(centreX, 512);
    EXPECT_EQ(centreY, 384);
}

// Message 7 as a server writes field objects (kind 5) of the animation, one
// per key from the first.
std::vector<uint8_t> FieldObjects(uint16_t animation, uint16_t firstKey, uint16_t count) {
    CMessageWriter m(SERVER_OBJECTS_IN_VIEW);
    m.PutWord(count);
    for (uint16_t n = 0; n < count; ++n) {
        const uint16_t key = uint16_t(firstKey + n);
        m.PutByte(5).PutDword(90000u + key);
        // Two values, the tile rectangle, the key, a second word, the animation.
        for (uint16_t word : {uint16_t(0), uint16_t(0), uint16_t(10 + n), uint16_t(10), uint16_t(10 + n),
                              uint16_t(10), key, uint16_t(0), animation})
            m.PutWord(word);
        m.PutByte(0).PutByte(2).PutByte(0).PutByte(0).PutByte(0);  // motion, direction, shown, two bytes
        m.PutText("");
    }
    return m.Take();
}

// The server places field objects of an animation the data lacks, twice
// over: the missing file is reported once, not once for each object.
TEST_F(FieldEffectStatesTest, AnAnimationTheDataLacksIsReportedOnceForAllItsObjects) {
    constexpr uint16_t kMissing = 9876;
    constexpr uint16_t kObjects = 5;
    int settled = 0, frames = 0, sent = 0;
    EXPECT_EQ(
        Run(
            [&] {
                if (!InField()) return false;
                if (settled < 60) {
                    ++settled;
                    return false;
                }
                if (frames++ % 15 == 0 && sent < 2) {
                    m_server->SendToField(FieldObjects(kMissing, uint16_t(100 + sent * kObjects), kObjects));
                    ++sent;
                }
                return sent == 2 && frames > 45;
            },
            2000),
        EXIT_NORMAL);
    EXPECT_EQ(sent, 2);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << BoxTexts(m_boxes);
    EXPECT_NE(m_boxes.Boxes()[0].text.find(std::to_string(kMissing)), std::string::npos) << BoxTexts(m_boxes);
}

}  // namespace
