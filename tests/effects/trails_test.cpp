// Swing trails and particle trails: MTD files written and read back (and
// refused when truncated, overlong or unterminated), the cache's numbers and
// references, the trail's key window, placement and mirror; ribbons sampled
// from their owner while the map's trail switch is on, aged out by time and
// by a camera jump, afterimages without sources, and owners let go.
#include <gtest/gtest.h>

#include <cstring>

#include "anim/ani_object.h"
#include "anim/ani_services.h"
#include "core/config.h"
#include "core/global_objects.h"
#include "effects/effects_startup.h"
#include "effects/trails/mtd_file.h"
#include "effects/trails/mtd_trail.h"
#include "effects/trails/particle_mgr.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/temp_dir.h"
#include "world/map/map.h"

namespace {

namespace rs = plat::raster;

MtdKey Key(int32_t time, int32_t x, int32_t y, float angle, float distance) {
    MtdKey k;
    k.timeMs = time;
    k.x = x;
    k.y = y;
    k.outerRadius = 20;
    k.innerRadius = 10;
    k.angle = angle;
    k.distance = distance;
    return k;
}

MtdFile Trail(std::vector<MtdKey> keys, uint32_t length = 100) {
    MtdFile f;
    f.lengthMs = length;
    f.anchorX = 5;
    f.anchorY = 7;
    f.keys = std::move(keys);
    return f;
}

class TrailsTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        plat::SetClock(&m_clock);
        m_oldFolder = g_config.m_folders[FOLDER_3DOBJECT];
        g_config.m_folders[FOLDER_3DOBJECT] = m_dir.Path();
    }
    void TearDown() override {
        g_config.m_folders[FOLDER_3DOBJECT] = m_oldFolder;
        plat::SetClock(nullptr);
        GraphicsFixture::TearDown();
    }
    void WriteTrail(const char* name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(plat::WriteFileAtomic(m_dir.Path() + "/" + name, bytes.data(), bytes.size()));
    }

    qmtest::TempDir m_dir;
    std::string m_oldFolder;
    plat::FakeClock m_clock{10000};
};

TEST_F(TrailsTest, AFileWrittenIsReadBackAndABadOneIsRefusedWhole) {
    MtdFile f = Trail({Key(0, 1, 2, 90, 0), Key(100, 3, 4, 45, 10)});
    f.textured = 1;
    f.textureName = "C:\\art\\blade.bmp";
    const std::vector<uint8_t> bytes = WriteMtdFile(f);
    ASSERT_EQ(bytes.size(), MTD_KEYS_OFFSET + 2 * MTD_KEY_BYTES);
    MtdFile back;
    std::string error;
    ASSERT_TRUE(LoadMtdFile(bytes.data(), bytes.size(), back, &error)) << error;
    EXPECT_EQ(back.textureName, f.textureName);
    ASSERT_EQ(back.keys.size(), 2u);
    EXPECT_EQ(back.keys[1].timeMs, 100);
    EXPECT_FLOAT_EQ(back.keys[1].angle, 45);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<uint8_t> unterminated = bytes;
    std::memset(unterminated.data() + 3, 'a', MTD_NAME_BYTES);
    std::vector<uint8_t> huge = bytes;
    huge[MTD_KEYS_OFFSET - 1] = 0x40;  // a count of about a billion
    const Case cases[] = {
        {"header cut", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000), "shorter than its header"},
        {"last key cut", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), "shorter than its 2 keys"},
        {"a byte past",
         [&] {
             auto b = bytes;
             b.push_back(0);
             return b;
         }(),
         "past its 2 keys"},
        {"huge count", huge, "shorter than its"},
        {"unterminated name", unterminated, "no end"},
    };
    for (const Case& c : cases) {
        MtdFile out;
        std::string e;
        EXPECT_FALSE(LoadMtdFile(c.bytes.data(), c.bytes.size(), out, &e)) << c.what;
        EXPECT_NE(e.find(c.error), std::string::npos) << c.what << ": " << e;
    }
}

TEST_F(TrailsTest, OnlyTheTextureNamesBaseAndExtensionReachThePath) {
    EXPECT_EQ(MtdTexturePath(".\\BMP", "C:\\art\\blade.bmp"), ".\\BMP/BLADE.BMP");
    EXPECT_EQ(MtdTexturePath("bmp", "../../etc/passwd"), "BMP/PASSWD");
    EXPECT_EQ(MtdTexturePath("bmp", "a/b\\swing.v2.tga"), "BMP/SWING.V2.TGA");
    // A name that steps up names nothing; a trail byte that looks like a
    // letter or a separator stays what it is.
    EXPECT_EQ(MtdTexturePath("bmp", "art\\.."), "");
    plat::ScopedCodePage cp(plat::CP_SHIFT_JIS);
    EXPECT_EQ(MtdTexturePath("bmp", "\x83\x61.bmp"), "BMP/\x83\x61.BMP");
    EXPECT_EQ(MtdTexturePath("bmp", "art\\\x95\x5C.bmp"), "BMP/\x95\x5C.BMP");
}

TEST_F(TrailsTest, TheCacheSharesEntriesByNumberAndRefusesWhatItCannotHold) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    WriteTrail("0012.MTD", WriteMtdFile(Trail({Key(0, 0, 0, 0, 0), Key(200, 0, 0, 0, 5)}, 150)));
    WriteTrail("0013.MTD", [] {
        auto b = WriteMtdFile(Trail({Key(0, 0, 0, 0, 0)}));
        b.pop_back();
        return b;
    }());
    CMtdTrailCache cache;
    CMtdTrail* a = cache.Get(12);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetDuration(), 350u);  // last key 200 + length 150
    EXPECT_EQ(cache.Get(12), a);
    EXPECT_EQ(a->RefCount(), 2u);
    cache.Release(a);
    EXPECT_EQ(cache.Slot(12), a);
    a->Release();  // through the animation's template
    EXPECT_EQ(cache.Slot(12), nullptr);
    cache.Release(nullptr);

    EXPECT_EQ(cache.Get(1000), nullptr);
    EXPECT_EQ(cache.Get(65535), nullptr);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(cache.Get(14), nullptr);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "File Not Found [" + m_dir.Path() + "/0014.MTD]");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "");
    EXPECT_EQ(cache.Get(13), nullptr);  // a cut file
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_NE(m_boxes.Boxes()[1].text.find("0013.MTD"), std::string::npos);
    EXPECT_EQ(cache.Slot(13), nullptr);
    // A file longer than any trail is refused by its size before it is read,
    // with the file layer's box alone: it is there, so not "File Not Found".
    std::vector<uint8_t> overlong = WriteMtdFile(Trail({Key(0, 0, 0, 0, 0)}));
    overlong.resize(MTD_FILE_MAX + 1);
    WriteTrail("0015.MTD", overlong);
    EXPECT_EQ(cache.Get(15), nullptr);
    ASSERT_EQ(m_boxes.Boxes().size(), 3u);
    EXPECT_EQ(m_boxes.Boxes()[2].text, "Cannot Read File [" + m_dir.Path() + "/0015.MTD] / size");
    EXPECT_EQ(cache.Slot(15), nullptr);
}

TEST_F(TrailsTest, AnEntryHeldWhenTheCacheGoesLivesOnUntilDropped) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    WriteTrail("0001.MTD", WriteMtdFile(Trail({Key(0, 0, 0, 0, 0)})));
    auto cache = std::make_unique<CMtdTrailCache>();
    IAniParticleTemplate* held = cache->Get(1);
    ASSERT_NE(held, nullptr);
    cache.reset();
    EXPECT_EQ(held->GetLengthMs(), 100u);
    held->Release();  // freed now; the sanitiser sees no leak and no use after free
}

TEST_F(TrailsTest, TheKeyWindowTakesTheKeysFromTheTrailsStartToNow) {
    CMtdTrailCache cache;
    struct Case {
        uint32_t t;
        size_t points;
        int32_t firstTime;
    };
    // Keys at 50, 100, 200, 300; length 100.
    CMtdTrail late(
        nullptr, 1,
        Trail({Key(50, 0, 0, 0, 0), Key(100, 0, 0, 0, 1), Key(200, 0, 0, 0, 2), Key(300, 0, 0, 0, 4)}));
    for (const Case& c : {Case{40, 0, 0}, Case{120, 0, 0}, Case{160, 2, 50}, Case{250, 2, 100},
                          Case{300, 2, 200}, Case{1000, 0, 0}}) {
        late.BuildPoints(c.t);
        ASSERT_EQ(late.Points().size(), c.points) << c.t;
        if (c.points) {
            EXPECT_EQ(late.Points()[0].timeMs, c.firstTime) << c.t;
        }
    }
    // A first key at 0 is reached while t - length is still below it; a
    // window of a single key draws nothing.
    CMtdTrail early(nullptr, 2, Trail({Key(0, 0, 0, 0, 0), Key(100, 0, 0, 0, 2), Key(200, 0, 0, 0, 4)}));
    early.BuildPoints(50);
    EXPECT_TRUE(early.Points().empty());
    early.BuildPoints(150);
    ASSERT_EQ(early.Points().size(), 2u);
    EXPECT_FLOAT_EQ(early.Points()[1].distance, 0.5f);
    // No keys: no length, nothing drawn; a length of 0 puts every point at v 0.
    CMtdTrail empty(nullptr, 3, Trail({}));
    EXPECT_EQ(empty.GetDuration(), 0u);
    empty.BuildPoints(10);
    EXPECT_TRUE(empty.Points().empty());
    CMtdTrail flat(nullptr, 4, Trail({Key(0, 0, 0, 0, 0), Key(10, 0, 0, 0, 0)}));
    flat.BuildPoints(10);
    ASSERT_EQ(flat.Points().size(), 2u);
    EXPECT_EQ(flat.Points()[1].distance, 0.0f);
}

TEST_F(TrailsTest, TheTrailIsPlacedAgainstItsAnchorFadedAndMirrored) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    MtdFile f = Trail({Key(0, 100, 100, 0, 0), Key(100, 100, 100, 90, 10)});
    f.coloured = 1;
    f.red = 0x1FF;  // the low byte
    f.green = 0x20;
    f.blue = 0x30;
    CMtdTrail trail(nullptr, 1, f);
    const auto v = trail.MakeVertices(150, 400, 300, false, 0);
    ASSERT_EQ(v.size(), 4u);
    // Key 0 (angle 0): outer at (120, 100), inner at (90, 100), less the anchor (5, 7), at (400, 300).
    EXPECT_NEAR(v[0].x, -5 + 515 / 80.0f, 1e-4);
    EXPECT_NEAR(v[0].y, 3.75f - 393 / 80.0f, 1e-4);
    EXPECT_NEAR(v[1].x, -5 + 485 / 80.0f, 1e-4);
    // Key 1 (angle 90): outer below the point.
    EXPECT_NEAR(v[2].y, 3.75f - 413 / 80.0f, 1e-4);
    // u 0 outside, 1 inside; v the share of the length; alpha 1 - age / length.
    EXPECT_EQ(v[0].tu, 0.0f);
    EXPECT_EQ(v[1].tu, 1.0f);
    EXPECT_EQ(v[2].tv, 1.0f);
    EXPECT_EQ(v[0].diffuse, 0u << 24 | 0xFF2030u);  // 150 ms old of 100: faded out
    EXPECT_EQ(v[2].diffuse, 127u << 24 | 0xFF2030u);
    const auto m = trail.MakeVertices(150, 400, 300, true, 450);
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(m[i].x + v[i].x, 2 * (-5 + 450 / 80.0f), 1e-4) << i;
        EXPECT_EQ(m[i].y, v[i].y);
    }
}

TEST_F(TrailsTest, ADrawnTrailLightsThePictureAdditively) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    MtdFile f = Trail({Key(0, 0, 0, 0, 0), Key(50, 0, 40, 0, 10)}, 500);
    CMtdTrail trail(nullptr, 1, f);
    plat::raster::Fill(Target(), Target().Bounds(), 0);
    EXPECT_TRUE(trail.Draw(60, 400, 300, false, 0));
    // Between the keys, between the sides: lit; far away: dark.
    EXPECT_NE(Target().Row(315)[400], 0);
    EXPECT_EQ(Target().Row(100)[100], 0);
}

// The map the ribbons read the camera from.
class TestField : public IAniField {
public:
    const CIsoView* GetIsoView() override { return &m_view; }
    bool TriggerEffectSlot(uint32_t, uint32_t, bool) override { return false; }
    IsoPoint GetScrollPosition() override { return m_scroll; }

    CIsoView m_view;
    IsoPoint m_scroll{0, 0};
};

class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetClock(&m_clock);
        SetAniField(&m_field);
        m_mgr.Create();
        g_pParticleMgr = &m_mgr;
    }
    void TearDown() override {
        m_mgr.Release();
        g_pParticleMgr = nullptr;
        SetAniField(nullptr);
        plat::SetClock(nullptr);
    }
    // Moves the owner and runs a frame after ms.
    void Step(CParticleObject* p, int32_t x, int32_t y, uint32_t ms = 20) {
        m_clock.Advance(ms);
        m_owner.m_screenX = x;
        m_owner.m_screenY = y;
        p->Update();
    }

    plat::FakeClock m_clock{10000};
    TestField m_field;
    CParticleMgr m_mgr;
    CAniObject m_owner;
};

TEST_F(ParticlesTest, ARibbonStoresItsFirstSampleOnlySkipsRepeatsAndKeepsItsInterval) {
    CParticleObject* p = m_mgr.CreateParticle(&m_owner, PARTICLE_RIBBON, 0xFF0000, 10, 0, 100, 4.0f, 4.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetLayer(), 5);
    Step(p, 100, 100);
    EXPECT_TRUE(p->m_points.empty());
    EXPECT_EQ(p->m_lastX, 100);
    Step(p, 100, 100);  // the same point
    EXPECT_TRUE(p->m_points.empty());
    Step(p, 110, 100, 5);  // within the interval of 10 after the last sample
    EXPECT_TRUE(p->m_points.empty());
    Step(p, 110, 100, 6);
    ASSERT_EQ(p->m_points.size(), 1u);
    // Moving right: the sides stand 4 above and below.
    EXPECT_EQ(p->m_points[0].x1, 110);
    EXPECT_EQ(p->m_points[0].y1, 104);
    EXPECT_EQ(p->m_points[0].y2, 96);
    EXPECT_EQ(p->m_lastX, 110);
    Step(p, 120, -1200);  // beyond the far-off limit: not taken
    EXPECT_EQ(p->m_points.size(), 1u);
    m_owner.m_hidden = 1;
    Step(p, 130, 100);
    EXPECT_EQ(p->m_points.size(), 1u);
}

TEST_F(ParticlesTest, ARibbonSamplesOnlyOverAMapWhoseTrailSwitchIsOn) {
    CMap map;
    ScopedAniField onTheMap{map};
    const struct {
        uint8_t trails;
        size_t points;
    } cases[] = {{0, 0}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.trails));
        map.m_particleTrails = c.trails;
        CParticleObject* p = m_mgr.CreateParticle(&m_owner, PARTICLE_RIBBON, 0xFF, 10, 0, 100, 1.0f, 1.0f);
        Step(p, 0, 0);
        Step(p, 10, 0);
        Step(p, 20, 0);
        EXPECT_EQ(p->m_points.size(), c.points);
        m_mgr.DeleteAllChildren();
    }
}

TEST_F(ParticlesTest, PointsAgeOutAndACameraJumpOfMoreThan500DropsThem) {
    for (int32_t jump : {500, 501}) {
        SCOPED_TRACE(jump);
        CParticleObject* p = m_mgr.CreateParticle(&m_owner, PARTICLE_RIBBON, 0xFF, 10, 0, 100, 1.0f, 1.0f);
        Step(p, 0, 0);
        Step(p, 10, 0);
        Step(p, 20, 0);
        ASSERT_EQ(p->m_points.size(), 2u);
        m_field.m_scroll = {jump, 0};
        p->Draw();
        EXPECT_EQ(p->m_points.size(), jump > 500 ? 0u : 2u);
        m_field.m_scroll = {0, 0};
        m_mgr.DeleteAllChildren();
    }
    CParticleObject* p = m_mgr.CreateParticle(&m_owner, PARTICLE_RIBBON, 0xFF, 10, 0, 100, 1.0f, 1.0f);
    Step(p, 0, 0);
    Step(p, 10, 0);       // made at +40
    Step(p, 20, 0);       // made at +60
    m_clock.Advance(80);  // the first is 100 old: gone; the second 80
    p->Draw();
    EXPECT_EQ(p->m_points.size(), 1u);
}

TEST_F(ParticlesTest, ARibbonWithoutLifetimeKeepsItsNewest64Points) {
    CParticleObject* p = m_mgr.CreateParticle(&m_owner, PARTICLE_RIBBON, 0xFF, 0, 0, 0, 1.0f, 1.0f);
    for (int32_t i = 0; i < 100; ++i) Step(p, i * 3, 0);
    ASSERT_EQ(p->m_points.size(), CParticleObject::MAX_LASTING_POINTS);
    EXPECT_EQ(p->m_points.back().x1, 297);
}

TEST_F(ParticlesTest, AfterimagesWithoutSourcesAreNotMadeAndThePointsAreSpent) {
    CParticleObject* p = m_mgr.CreateParticle(&m_owner, PARTICLE_AFTERIMAGES, 0, 0, 3, 100, 1.0f, 1.0f);
    Step(p, 0, 0);
    Step(p, 10, 0);
    Step(p, 20, 0);
    EXPECT_EQ(p->m_points.size(), 2u);
    EXPECT_EQ(p->m_lastX, 0) << "afterimages keep the first sample";
    p->Draw();
    EXPECT_TRUE(p->m_afterimages.empty());
    EXPECT_TRUE(p->m_points.empty());
}

TEST_F(ParticlesTest, EveryParticleOfAReleasedOwnerLetsItGoAndEndsOnceItsTrailIsGone) {
    CAniObject other;
    CParticleObject* a = m_mgr.CreateParticle(&m_owner, PARTICLE_RIBBON, 0, 0, 0, 50, 1.0f, 1.0f);
    CParticleObject* b = m_mgr.CreateParticle(&other, PARTICLE_RIBBON, 0, 0, 0, 50, 1.0f, 1.0f);
    CParticleObject* c = m_mgr.CreateParticle(&m_owner, PARTICLE_AFTERIMAGES, 0, 0, 0, 50, 1.0f, 1.0f);
    EXPECT_EQ(m_mgr.FindByOwner(&m_owner), a);
    EXPECT_EQ(m_mgr.FindByOwner(nullptr), nullptr);
    // The running program's particle service: the cache's slot installs it.
    InstallEffectsGlobals();
    ASSERT_TRUE(CreateGlobal(GlobalSlot::EffectObjMgr));
    ASSERT_NE(GetAniParticles(), nullptr);
    Step(a, 0, 0);
    Step(a, 10, 0);
    Step(a, 20, 0);
    ASSERT_EQ(a->m_points.size(), 2u);
    m_mgr.RemoveByOwner(nullptr);
    // Releasing the object lets every one of its particles go.
    m_owner.Release();
    EXPECT_EQ(a->m_pOwner, nullptr);
    EXPECT_EQ(c->m_pOwner, nullptr);
    EXPECT_EQ(b->m_pOwner, &other);
    EXPECT_EQ(m_mgr.FindByOwner(&m_owner), nullptr);
    m_mgr.UpdateAll();  // c has nothing left; a still shows its points
    EXPECT_EQ(m_mgr.ChildCount(), 2);
    m_clock.Advance(60);
    a->Draw();  // the points age out
    m_mgr.UpdateAll();
    EXPECT_EQ(m_mgr.ChildCount(), 1);
    EXPECT_EQ(m_mgr.FindByOwner(&other), b);
    DestroyGlobal(GlobalSlot::EffectObjMgr);
    EXPECT_EQ(GetAniParticles(), nullptr);
    ClearGlobalFactories();
}

TEST_F(TrailsTest, ARibbonStaysWhereItWasDrawnOnTheMapWhenTheViewMoves) {
    ASSERT_EQ(BringUp(800, 600, false), plat::kOk);
    TestField field;
    SetAniField(&field);
    CParticleMgr mgr;
    mgr.Create();
    CAniObject owner;
    CParticleObject* p = mgr.CreateParticle(&owner, PARTICLE_RIBBON, 0xFFFFFF, 10, 0, 1000, 6.0f, 6.0f);
    ASSERT_NE(p, nullptr);
    for (int32_t x : {100, 150, 200}) {
        m_clock.Advance(20);
        owner.m_screenX = x;
        owner.m_screenY = 300;
        p->Update();
    }
    ASSERT_EQ(p->m_points.size(), 2u);  // at 150 and 200
    auto lit = [&](int32_t x) { return Target().Row(300)[x] != 0; };
    plat::raster::Fill(Target(), Target().Bounds(), 0);
    p->Draw();
    EXPECT_TRUE(lit(190));
    EXPECT_FALSE(lit(140));
    // The view moves 20 right: the ribbon is drawn 20 left, from 130 to 180.
    field.m_scroll = {20, 0};
    plat::raster::Fill(Target(), Target().Bounds(), 0);
    p->Draw();
    EXPECT_TRUE(lit(140));
    EXPECT_FALSE(lit(190));
    mgr.Release();
    SetAniField(nullptr);
}

}  // namespace
