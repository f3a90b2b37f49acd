// Effects in the running program, driven by the local server's messages
// through the real handlers: the shatter that opens the field, the overlays
// of the statuses the server begins and ends on the player, a caster that
// the server puts down while its effect runs, which stays down when the
// effect ends, the player's skills of rows the test adds to its own copy of
// the data (a marked skill over a team member, the second cell storm's
// hits, the level slash), a visual event's fade to white, the thunder
// strike's zoom on a screen of 1024 x 768, and the field objects of an
// animation the data lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "anim/ani_object.h"
#include "anim/ani_play_mgr.h"
#include "anim/obj_ani.h"
#include "effects/base/effect_player_mgr.h"
#include "effects/screen/field_screen_effects.h"
#include "effects/screen/screen_surface_effect.h"
#include "effects/screen/screen_texture_effect.h"
#include "net/handlers/appearance_messages.h"
#include "net/handlers/char_handlers.h"
#include "net/handlers/combat_handlers.h"
#include "net/handlers/inline_messages.h"
#include "net/handlers/object_messages.h"
#include "net/handlers/play_messages.h"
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
#include "world/map/map.h"
#include "world/map/map_data.h"

namespace {

using namespace samplefield;

constexpr uint32_t kWardingCircle = 3004520, kInnerFire = 3004523, kBladeRing = 3001495;
constexpr uint32_t kBlast = 3004528, kThunderStrike = 3004790;
constexpr uint32_t kBlastAni = 3237;    // the blast's flash on its caster at the swing's hit frame
constexpr uint16_t kBlastLength = 400;  // the use's, in the wire's tens of milliseconds
constexpr uint32_t kStatusLying = 87;   // the status bit of a character lying on the ground
constexpr uint8_t kPostureHeld = 1;     // the posture of a character held down
constexpr uint32_t kFirstVisitorId = kSlimeId + 60;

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
struct RunStep {
    std::string name;
    std::function<void()> act;
    std::function<bool()> until;  // null: the frames only
    int frames;                   // at most, or exactly without a condition
    std::function<void()> note = nullptr;
};

class FieldEffectStatesTest : public FieldProgramTest {
protected:
    // Runs the steps in turn once the field is ready with the dummy on it
    // and the entry's banner, fade and the keeper's greeting are over; the
    // hook, when given, looks at every frame. A step whose condition never
    // holds is noted among the failures.
    void RunSteps(const std::vector<RunStep>& steps, uint32_t dummyId, std::vector<std::string>& failures,
                  const std::function<void()>& everyFrame = nullptr) {
        int waited = 0;
        WallLimit limit;
        bool settled = false;
        size_t at = 0;
        bool acted = false;
        EXPECT_EQ(Run(
                      [&] {
                          if (everyFrame) everyFrame();
                          if (at == steps.size()) return true;
                          if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                          settled = settled || FieldNotSettled().empty();
                          if (!settled || !g_pScriptMgr->Runners().empty()) return false;
                          const RunStep& s = steps[at];
                          if (!acted) {
                              if (s.act) s.act();
                              acted = true;
                              waited = 0;
                              limit.Restart();
                              return false;
                          }
                          ++waited;
                          // What a step sends comes back from the server's thread: its
                          // condition is given the frames and, for the answer, the wall's time.
                          const bool held = s.until && s.until();
                          if (!held && (waited < s.frames || (s.act && s.until && !limit.Passed())))
                              return false;
                          if (s.until && !s.until()) failures.push_back(s.name + ": did not come");
                          if (s.note) s.note();
                          acted = false;
                          return ++at == steps.size();
                      },
                      4000),
                  EXIT_NORMAL);
        EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts(m_boxes);
        EXPECT_EQ(at, steps.size()) << "the run ended early";
    }
};

TEST_F(FieldEffectStatesTest, TheServersStatusesAndFallsShowOnTheField) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    DummyBesideTheStart(m_world);
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";

    std::vector<RunStep> steps;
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
            f.m_resourceId = Player()->GetResourceId();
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
    RunSteps(steps, dummyId, failures, [&] {
        // The shatter of the map's entry runs once the map is ready.
        if (const CScreenTextureEffect* shatter = FieldScreenEffects().Shatter();
            shatter && !shatter->IsFinished() && SceneKind() == SCENE_GAME)
            shattered = true;
    });
    EXPECT_TRUE(shattered) << "no shatter when the field's map was ready";
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

// The levels of a test skill: three, with the sample attacks' times and
// attribute numbers, and the columns given.
std::string LevelTable(std::map<int, std::string> columns) {
    for (const auto& [column, cells] : std::map<int, std::string>{{3, "int code=0 1 1 3"},
                                                                  {4, "int code=0 0 0 0"},
                                                                  {5, "dword 0 0 0"},
                                                                  {28, "int code=2 4 4 3"},
                                                                  {30, "int code=0 0 1 2"},
                                                                  {31, "int code=2 6 5 4"},
                                                                  {32, "int code=2 3 3 2"}})
        columns.emplace(column, cells);
    for (int column = 19; column <= 24; ++column) columns.emplace(column, "int code=2 0 0 0");
    std::string table = "table 3";
    for (int column = 0; column <= 32; ++column) {
        const auto it = columns.find(column);
        table += " column " + (it == columns.end() ? std::string("int code=5") : it->second);
    }
    return table + " end";
}

// A row of the skill table in the form of the demo's row files, with the
// kind (column 15) that the test's copy of the table holds.
std::string SkillRow(uint32_t row, const char* name, int kind, int effect, const std::string& levels) {
    return "row " + std::to_string(row) + " " + std::to_string(3000000 + row) + " \"" + name +
           "\" 0 1 0 0 0 0 (4204 0 2) (10000 0 0) " + std::to_string(kind) + " 0 1 (0 4) 1 " +
           std::to_string(effect) + " 0 0 \"\" \"\" (0 0 0) (0 0 0)\n    " + levels + "\n";
}

// The test's own pack, written over the copy's: the demo's pack tree (as
// the made data set keeps it, linked, not copied) with the demo's skill
// table made again with a kind (column 15, 0 on the demo's rows) and the
// test's rows, and the test's animations. The shipped demo data stays as it
// is. Arguments: the made set, the demo's pack sources, the tools, the copy.
constexpr const char* kTestPackScript = R"(set -e
tree="$4/.test_pack"; table="$4/.test_table"
cp -as "$1/.demo_data_cache/QuillMarrow" "$tree"
cp -r "$2/DATABASE/0006.Z5D.txt" "$2/DATABASE/0006.Z5D.d" "$table/"
sed -i 's/column int code=5       # 15:/column int code=0       # 15:/' "$table/0006.Z5D.txt"
sed -i -E 's/^(row [0-9]+ [0-9]+ "[^"]*"( [^ ]+){6} \([^)]*\) \([^)]*\))/\1 0/' "$table"/0006.Z5D.d/*.rows
mv "$table/test.rows" "$table/0006.Z5D.d/"
rm -f "$tree/DATABASE/0006.Z5D"
"$3/qmtable" build "$table/0006.Z5D.txt" "$tree/DATABASE/0006.Z5D"
for ani in "$table"/*.z5a.txt; do
  name=$(basename "${ani%.txt}")
  rm -f "$tree/DAC/$name"
  "$3/qmani" write "$ani" "$tree/DAC/$name"
done
"$3/qmpack" create "$4/PACK/QuillMarrow.DAT" "$tree"
)";

// The test's files (name and text) go in the folder the script reads.
bool WriteTestPack(const std::string& made, const std::string& dir,
                   const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string table = dir + "/.test_table";
    if (!plat::CreateDirectories(table)) return false;
    for (const auto& [name, text] : files)
        if (!plat::WriteFileAtomic(table + "/" + name, text.data(), text.size())) return false;
    if (!plat::WriteFileAtomic(dir + "/.test_pack.sh", kTestPackScript, std::strlen(kTestPackScript)))
        return false;
    const std::string command = "bash '" + dir + "/.test_pack.sh' '" + made + "' '" + qmtest::SourceDir() +
                                "/demo/pack' '" + QM_TOOLS_DIR + "' '" + dir + "'";
    return std::system(command.c_str()) == 0;
}

// An animation of one texture unit a motion, each played for some frames.
std::string Animation(const std::vector<std::pair<int, int>>& unitsAndFrames) {
    std::string text = "version 14\n";
    for (size_t motion = 0; motion < unitsAndFrames.size(); ++motion)
        text += "motion " + std::to_string(motion) +
                "\n  direction 2 height 28 spare 0\n    layer\n      image start 0 texture 1480 unit " +
                std::to_string(unitsAndFrames[motion].first) + "\n      hold frames " +
                std::to_string(unitsAndFrames[motion].second) + "\n";
    return text;
}

constexpr uint32_t kMarkedCut = 3004906, kSecondStorm = 3004939, kLevelSlash = 3004918;
constexpr uint32_t kDigitsAni = 9;  // the numbers over another character
constexpr uint32_t kStormHitAni = 3212, kSecondStormAni = 3398, kLevelSlashAni = 3196;

// The play manager's entries of the animation: how many, and how many of
// them are also in a character's draw list.
std::pair<int, int> PlayEntriesOf(uint32_t animation) {
    int entries = 0, linked = 0;
    for (CAniPlayEntry* e : g_pAniPlayMgr->Entries())
        if (e->m_aniIndex == animation) {
            ++entries;
            linked += e->m_linked ? 1 : 0;
        }
    return {entries, linked};
}

bool DrawnWith(uint32_t charId, uint32_t animation) {
    CChar* c = g_pCharMgr->GetChar(charId);
    if (!c) return false;
    for (CAniObject* o : c->DrawList())
        if (o->GetAni() && o->GetAni()->m_number == animation) return true;
    return false;
}

// The player's skills of the test's own rows, through the server's
// messages: a marked skill (kind 6) shows its number over another player
// but none over a member of the player's team; the second cell storm's
// waves strike with the storm's hit animation, not with its own cloud; the
// level slash on each target plays from the play manager alone, not also
// drawn with the target.
TEST_F(FieldEffectStatesTest, ThePlayersSkillsOfTheTestsRowsShowWhatTheyHit) {
    for (CServerWalker& walker : m_world.walkers) walker.loop.resize(1);
    DummyBesideTheStart(m_world);
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";
    const char* made = std::getenv("QM_DEMO_DATA");
    const std::string rows =
        SkillRow(kMarkedCut - 3000000, "Marked Cut", 6, 3, LevelTable({{15, "int code=0 1 1 1"}})) +
        SkillRow(kSecondStorm - 3000000, "Second Storm", 0, 39, LevelTable({{12, "int code=0 3 3 3"}})) +
        SkillRow(kLevelSlash - 3000000, "Level Slash", 0, 18, LevelTable({}));
    ASSERT_TRUE(WriteTestPack(made && *made ? made : s_data->Path(), m_dir.Path(),
                              {{"test.rows", rows},
                               {"3398.z5a.txt", Animation({{3, 6}, {3, 4}, {3, 6}, {3, 6}})},
                               {"3196.z5a.txt", Animation({{2, 4}, {11, 6}})}}));

    std::vector<RunStep> steps;
    std::vector<std::string> failures;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    auto send = [&](std::vector<uint8_t> message) { m_server->SendToField(std::move(message)); };
    // The player uses the skill on the target: the use, its hit, and the
    // frames until its effect has ended.
    auto use = [&](const std::string& name, uint32_t skill, uint32_t targetId) {
        steps.push_back(
            {name,
             [&, skill, targetId] {
                 const uint32_t id = Player()->GetCharId();
                 const auto [x, y] = TileOf(id);
                 const auto [tx, ty] = TileOf(targetId);
                 send(WriteSkillAction(skill, 1, id, uint16_t(x), uint16_t(y), 1, 0, targetId, 0));
                 send(
                     WriteSkillHit(skill, id, uint16_t(tx), uint16_t(ty), 1, 0, {{targetId, 12, 0, 0}}, 300));
             },
             nullptr, 20});
        steps.push_back({name + ": its effect ends", nullptr,
                         [] { return RunningEffect<CEffectPlayer>() == nullptr; }, 150});
        steps.push_back({name + ": after it", nullptr, nullptr, 20});
    };

    // Two other players stand by the player; the first is a member of its
    // team.
    const uint32_t memberId = kFirstVisitorId + 10, otherId = kFirstVisitorId + 11;
    for (const uint32_t id : {memberId, otherId})
        steps.push_back({"visitor " + std::to_string(id) + " comes",
                         [&, id] {
                             CCharCreateFields f;
                             f.m_charId = id;
                             f.m_resourceId = Player()->GetResourceId();
                             const auto [x, y] = TileOf(Player()->GetCharId());
                             f.m_tileX = uint32_t(x + int32_t(id - memberId) * 2 - 1);
                             f.m_tileY = uint32_t(y + 1);
                             std::snprintf(f.m_name, sizeof f.m_name, "Visitor%u", id);
                             send(WriteCharAppears(f));
                         },
                         [id] { return g_pCharMgr->GetChar(id) != nullptr; }, 60});
    steps.push_back({"the member joins the team",
                     [&] {
                         CPartyMemberOnField member;
                         member.name = "Visitor" + std::to_string(memberId);
                         member.resourceId = PARTY_VALUE_BASE + 1;
                         const auto [x, y] = TileOf(memberId);
                         member.x = uint16_t(x);
                         member.y = uint16_t(y);
                         send(WritePartyMember(5, member));
                     },
                     [&] {
                         return Player()->GetController()->IsTeamMember(
                             ("Visitor" + std::to_string(memberId)).c_str());
                     },
                     60});

    // What the frames of the uses showed.
    bool digits = false;
    int stormHits = 0, storm2Hits = 0, slashes = 0, linkedSlashes = 0;
    bool slashDrawnWithDummy = false;
    struct Marked {
        const char* name;
        uint32_t target;
        bool numbered;
    };
    // The member first: the other's number would still be in the air.
    for (const Marked& m : {Marked{"the marked cut on a team member", memberId, false},
                            Marked{"the marked cut on another player", otherId, true}}) {
        steps.push_back({std::string(m.name) + ": before", [&] { digits = false; }, nullptr, 1});
        use(m.name, kMarkedCut, m.target);
        steps.push_back({std::string(m.name) + ": its number", nullptr, nullptr, 1, [&, m] {
                             if (digits != m.numbered)
                                 fail(std::string(m.name) +
                                      (digits ? ": a number shown" : ": no number shown"));
                         }});
    }
    use("the second storm on the dummy", kSecondStorm, dummyId);
    use("the level slash on the dummy", kLevelSlash, dummyId);

    RunSteps(steps, dummyId, failures, [&] {
        if (!g_pAniPlayMgr || !g_pCharMgr) return;
        digits = digits || PlayEntriesOf(kDigitsAni).first > 0;
        stormHits = std::max(stormHits, PlayEntriesOf(kStormHitAni).first);
        storm2Hits = std::max(storm2Hits, PlayEntriesOf(kSecondStormAni).first);
        const auto [entries, linked] = PlayEntriesOf(kLevelSlashAni);
        slashes = std::max(slashes, entries);
        linkedSlashes = std::max(linkedSlashes, linked);
        slashDrawnWithDummy = slashDrawnWithDummy || DrawnWith(dummyId, kLevelSlashAni);
    });
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_GT(stormHits, 0) << "the second storm's waves showed no storm hit";
    EXPECT_EQ(storm2Hits, 0) << "the second storm's waves struck with its cloud";
    EXPECT_GT(slashes, 0) << "no level slash on the dummy";
    EXPECT_EQ(linkedSlashes, 0) << "the level slash was also put in the dummy's draw list";
    EXPECT_FALSE(slashDrawnWithDummy) << "the level slash was drawn with the dummy";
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
    int frame = 0;
    WallLimit limit;
    EXPECT_EQ(Run(
                  [&] {
                      if (frame == 0 && (!InField() || !FieldQuiet())) return false;
                      if (frame++ == 0) {
                          m_server->SendToField(WriteEventOrder(0, "0950", "StartEvent", 1, 0));
                          limit.Restart();
                      }
                      if (!started) {
                          // The order comes from the server's thread.
                          started = g_pEventMgr && g_pEventMgr->IsVisualEventRunning();
                          if (started) frame = 1;
                          return !started && limit.Passed();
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
    DummyBesideTheStart(m_world);
    const uint32_t dummyId = WalkerId(m_world, "Dummy");
    ASSERT_NE(dummyId, 0u) << "the sample world has a dummy";
    SetScreenSize(1024, 768);
    WallLimit limit;
    bool settled = false, sent = false, zoomed = false;
    int32_t centreX = 0, centreY = 0;
    EXPECT_EQ(Run(
                  [&] {
                      if (!InField() || !g_pCharMgr->GetChar(dummyId)) return false;
                      settled = settled || FieldNotSettled().empty();
                      if (!settled || !g_pScriptMgr->Runners().empty()) return false;
                      if (!sent) {
                          const uint32_t id = Player()->GetCharId();
                          const auto [x, y] = TileOf(id);
                          const auto [dx, dy] = TileOf(dummyId);
                          m_server->SendToField(WriteSkillAction(kThunderStrike, 1, id, uint16_t(x),
                                                                 uint16_t(y), 1, 0, dummyId, 0));
                          m_server->SendToField(WriteSkillHit(kThunderStrike, id, uint16_t(dx), uint16_t(dy),
                                                              1, 0, {{dummyId, 12, 0, 0}}, 120));
                          sent = true;
                          limit.Restart();
                          return false;
                      }
                      if (const CScreenSurfaceEffect* zoom = FieldScreenEffects().Zoom();
                          zoom && zoom->IsActive() && !zoomed) {
                          zoomed = true;
                          centreX = zoom->CentreX();
                          centreY = zoom->CentreY();
                      }
                      // The strike comes from the server's thread.
                      return zoomed || limit.Passed();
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
    int settled = 0, frames = 0, sent = 0, framesWithAll = 0;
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
                // Both batches come from the server's thread: the frames
                // after the last object stands on the map.
                CMapData* data = g_pMap->GetMapData();
                if (sent == 2 && data && data->FindObjectByKey(uint16_t(100 + 2 * kObjects - 1)))
                    ++framesWithAll;
                return framesWithAll > 30;
            },
            2000),
        EXIT_NORMAL);
    EXPECT_EQ(sent, 2);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << BoxTexts(m_boxes);
    EXPECT_NE(m_boxes.Boxes()[0].text.find(std::to_string(kMissing)), std::string::npos) << BoxTexts(m_boxes);
}

}  // namespace
