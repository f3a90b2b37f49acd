// Field objects made from a map's ground objects as blocks come and go.
#include "world/map/field_object.h"

#include <gtest/gtest.h>

#include <span>

#include "anim/ani_mgr.h"
#include "anim/render_queue.h"
#include "graphics/display_settings.h"
#include "graphics/image_resource.h"
#include "tests/anim/ani_test_util.h"
#include "tests/support/alloc_meter.h"
#include "tests/support/cost_growth.h"
#include "tests/world/world_fixture.h"

using namespace worldtest;

namespace {

class FieldObjectTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        WritePicture("tree.pic", 48, 64, 0x07E0);
        WritePicture("sign.pic", 32, 32, 0x001F);
        // Two blocks: a tree and a sign on block 0, a sign variant on block 1.
        WriteMap(
            "map 3\nsize 26 13\ndef 1 kind 1 picture tree.pic\ndef 2 kind 1 picture sign.pic block\n"
            "def 3 kind 2 base 1\ndef 7 kind 0 animation 99 motion 0 facing 2\n"
            "legend . ground 0\ncells\n" +
            Cells(26, 13) +
            "end\nobject 2 at 96 48\nground 1 at 2 2\nground 2 at 3 3\nground 3 at 15 2\n"
            "ground 7 at 4 4\nground 6 at 5 5\nground 300 at 6 6\n"
            "stage 1\ngroup properties\n  @1 table [ word ] { rows 1 3 }\nend\nend\n");
        m_map.Create();
        m_map.LoadStage(1);
        m_map.LoadWholeMap();
        ASSERT_NE(m_map.GetMapData(), nullptr);
    }
    CFieldObjectList& Layer() { return m_map.GetMapData()->GroundLayer(); }
    int32_t Uses(uint32_t imageId) {
        CCachedResource* entry = m_imageCache.AcquireEntry(imageId);
        return entry ? m_imageCache.ReleaseEntry(imageId) : -1;
    }
    int32_t DefinitionUses(int32_t definition) {
        const CImageFileResource* picture = m_map.GetMapData()->Definitions().GetPicture(definition);
        return picture ? Uses(picture->GetId()) : -1;
    }
};

TEST_F(FieldObjectTest, GroundObjectsBecomeFieldObjectsOfTheirKind) {
    // Definitions 1, 2 and 3 make still pictures; 7 (no animation), 6 (no
    // definition) and 300 (beyond the table) make nothing.
    EXPECT_EQ(Layer().PictureCount(), 3);
    EXPECT_EQ(Layer().ActiveCount(), 0);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    const std::span<const FieldPicture> variant = Layer().BlockPictures(1);
    ASSERT_EQ(variant.size(), 1u);
    EXPECT_EQ(variant[0].m_pImage, m_map.GetMapData()->Definitions().GetPicture(1)) << "the base's picture";
    EXPECT_EQ(variant[0].m_fieldX, 15 * 96);
    EXPECT_EQ(variant[0].m_fieldY, 2 * 48);
    EXPECT_EQ(CreateFieldObject(6, 0, 0), nullptr);
    EXPECT_EQ(CreateFieldObject(7, 0, 0), nullptr);
    EXPECT_EQ(CreateFieldObject(1, 0, 0), nullptr) << "a still picture is no object of its own";
}

TEST_F(FieldObjectTest, ABlockHoldsItsPicturesWhileLoadedAndGivesThemBackWhenDropped) {
    CMapData& data = *m_map.GetMapData();
    // Uses of a picture: its definition's and one for each block that shows it.
    EXPECT_EQ(DefinitionUses(1), 3);  // the definition, block 0's tree and block 1's variant
    EXPECT_EQ(DefinitionUses(2), 2);
    const uint32_t signPicture = m_map.GetMapData()->Definitions().GetPicture(2)->GetId();
    // Reading block 0 again puts the same pictures in their place, no use twice.
    data.GetBlock(0)->m_loaded = 0;
    data.RequestBlock(0);
    EXPECT_EQ(Layer().PictureCount(), 3);
    EXPECT_EQ(Layer().BlockPictures(0).size(), 2u);
    EXPECT_EQ(DefinitionUses(1), 3);
    EXPECT_EQ(DefinitionUses(2), 2);
    // Dropping it frees its pictures: the sign, which only block 0 placed,
    // leaves the image cache.
    data.DropFarBlocks(3, 0);
    EXPECT_EQ(Layer().PictureCount(), 1);
    EXPECT_TRUE(Layer().BlockPictures(0).empty());
    EXPECT_EQ(DefinitionUses(1), 2);
    EXPECT_EQ(Uses(signPicture), -1);
    data.RequestBlock(0);
    EXPECT_EQ(Layer().PictureCount(), 3);
    EXPECT_EQ(DefinitionUses(1), 3);
    EXPECT_EQ(DefinitionUses(2), 2);
    // Release gives every use back.
    const uint32_t id = m_map.GetMapData()->Definitions().GetPicture(1)->GetId();
    m_map.Release();
    EXPECT_EQ(m_imageCache.GetEntry(id), nullptr);
}

// Objects of one (definition, position) are found and parked in the order
// a walk down each list meets them.
TEST_F(FieldObjectTest, ObjectsOfOneKeyAreFoundAndReusedInListOrder) {
    CFieldObjectList list;
    CFieldObject* made[3];
    for (CFieldObject*& object : made) {
        object = new CFieldObject;
        object->SetKindId(9);
        object->m_fieldX = 96;
        object->m_fieldY = 48;
        list.AddActive(object);
    }
    EXPECT_EQ(list.FindOrReuse(9, 96, 48), made[0]);
    ASSERT_TRUE(list.Deactivate(9, 96, 48));  // the first, then the second
    ASSERT_TRUE(list.Deactivate(9, 96, 48));
    EXPECT_EQ(list.FindOrReuse(9, 96, 48), made[2]) << "an active one comes first";
    ASSERT_TRUE(list.Deactivate(9, 96, 48));
    EXPECT_FALSE(list.Deactivate(9, 96, 48));
    EXPECT_EQ(list.SpareCount(), 3);
    EXPECT_EQ(list.FindOrReuse(9, 96, 48), made[0]) << "the first parked is taken back first";
    ASSERT_TRUE(list.Deactivate(9, 96, 48));
    EXPECT_EQ(list.FindOrReuse(9, 96, 48), made[1]);
    EXPECT_EQ(list.FindOrReuse(9, 97, 48), nullptr);
    EXPECT_EQ(list.FindOrReuse(8, 96, 48), nullptr);
}

// A picture far off the screen shows nothing: it is not queued for drawing,
// each frame, until the camera comes near it; one in sight is queued at its
// screen point on the objects' layer.
TEST_F(FieldObjectTest, PicturesFarOffTheScreenAreNotDrawn) {
    CImageFileResource* picture = m_map.GetMapData()->Definitions().GetPicture(1);
    ASSERT_NE(picture, nullptr);
    const FieldPicture near{picture, 2 * 96 + 8, 2 * 48}, far{picture, 2 * 96 + 8 + 40000, 2 * 48};
    EXPECT_EQ(Layer().SetBlockPictures(50, {near, far}), 2u);
    CRenderQueue queue;
    g_pRenderQueue = &queue;
    const CIsoView& view = m_map.View();
    const auto queuedAt = [&](const FieldPicture& p) {
        queue.Clear();
        Layer().QueueAll();
        const IsoPoint s = view.MapToScreen(p.m_fieldX, p.m_fieldY);
        int found = 0;
        for (const RenderQueueNode& node : queue.Nodes())
            found += node.m_kind == QUEUE_NODE_PICTURE && node.m_object.Get() == picture &&
                     node.m_key == RenderQueueKey{FIELD_PICTURE_LAYER, s.y, s.x};
        return found;
    };
    m_map.PlaceCamera(float(near.m_fieldX), float(near.m_fieldY));
    const CDisplaySettings& screen = GetDisplaySettings();
    const IsoPoint nearAt = view.MapToScreen(near.m_fieldX, near.m_fieldY);
    ASSERT_TRUE(nearAt.x > 0 && nearAt.x < screen.screenWidth && nearAt.y > 0 &&
                nearAt.y < screen.screenHeight);
    ASSERT_GT(view.MapToScreen(far.m_fieldX, far.m_fieldY).x, 4 * screen.screenWidth);
    EXPECT_EQ(queuedAt(near), 1);
    EXPECT_EQ(queuedAt(far), 0);
    // The camera on it: drawn again.
    m_map.PlaceCamera(float(far.m_fieldX), float(far.m_fieldY));
    EXPECT_EQ(queuedAt(far), 1);
    EXPECT_EQ(queuedAt(near), 0);
    g_pRenderQueue = nullptr;
}

// A block crowded with ground objects: the objects past the lists' ceiling
// are not made, a still picture costs no more than four times the 8 bytes
// of its record, and dropping the block frees them; the heap is counted by
// the allocation meter.
class CrowdedBlockTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_pAniMgr = &m_anis;
        // Animation 40: one layer that holds for a second; 41 sounds as it starts.
        m_dir.WriteFile("0040.z5a", WriteAniFile(anitest::OneLayer({anitest::Hold(30)})));
        m_dir.WriteFile("0041.z5a",
                        WriteAniFile(anitest::OneLayer({anitest::Sound(0, 5), anitest::Hold(30)})));
    }
    void TearDown() override {
        m_map.Release();
        m_anis.ReleaseAll();
        g_pAniMgr = nullptr;
        WorldFixture::TearDown();
    }
    // A 13 x 13 map whose one block holds a ground object of each of defs
    // definitions on each of its first cells cells: still pictures, or
    // animations.
    void WriteCrowdedMap(size_t defs, bool animated = false, int cells = 169) {
        WritePicture("tree.pic", 48, 64, 0x07E0);
        std::string text = "map 3\nsize 13 13\ndef 1 kind 1 picture tree.pic\n";
        for (size_t d = 2; d < 2 + defs; ++d)
            text += "def " + std::to_string(d) +
                    (animated ? " kind 0 animation 40 motion 0 facing 1\n" : " kind 2 base 1\n");
        text += "legend . ground 0\ncells\n" + Cells(13, 13) + "end\n";
        for (size_t d = 2; d < 2 + defs; ++d)
            for (int cell = 0; cell < cells; ++cell)
                text += "ground " + std::to_string(d) + " at " + std::to_string(cell % 13) + " " +
                        std::to_string(cell / 13) + "\n";
        text += "stage 1\ngroup properties\n  @1 table [ word ] { rows 1 3 }\nend\nend\n";
        WriteMap(text);
    }
    // The heap the whole map holds once loaded.
    size_t LoadedBytes() {
        m_map.Create();
        m_map.LoadStage(1);
        qmtest::AllocMeter meter;
        m_map.LoadWholeMap();
        if (!m_map.GetMapData()) ADD_FAILURE() << (BoxTexts().empty() ? "no map" : BoxTexts().front());
        const size_t live = meter.Live();
        return live;
    }
    CAniMgr m_anis;
};

TEST_F(CrowdedBlockTest, AStillPictureCostsAtMostFourTimesItsRecord) {
    constexpr size_t kDefs = 48, kObjects = kDefs * 169;
    static_assert(kObjects <= size_t(FIELD_OBJECTS_MAX));
    WriteCrowdedMap(kDefs, false, 0);
    const size_t bare = LoadedBytes();
    m_map.Release();
    WriteCrowdedMap(kDefs);
    const size_t crowded = LoadedBytes();
    EXPECT_EQ(size_t(m_map.GetMapData()->GroundLayer().PictureCount()), kObjects);
    EXPECT_LE(crowded, bare + 4 * 8 * kObjects) << "bytes an object: " << double(crowded - bare) / kObjects;
}

// An animated ground object that only shows its frames costs what its
// record says, where it stands: what the first object of a definition
// brings (the animation played) is shared by the block's others.
TEST_F(CrowdedBlockTest, AQuietAnimationCostsAtMostFourTimesItsRecord) {
    constexpr size_t kDefs = 48, kObjects = kDefs * 169;
    static_assert(kObjects <= size_t(FIELD_OBJECTS_MAX));
    const auto made = [&] {
        const CFieldObjectList& layer = m_map.GetMapData()->GroundLayer();
        return size_t(layer.ActiveCount() + layer.AnimationCount());
    };
    WriteCrowdedMap(kDefs, true, 1);
    const size_t single = LoadedBytes();
    EXPECT_EQ(made(), kDefs);
    m_map.Release();
    WriteCrowdedMap(kDefs, true);
    const size_t crowded = LoadedBytes();
    EXPECT_EQ(made(), kObjects);
    const size_t more = kObjects - kDefs;
    EXPECT_LE(crowded, single + 4 * 8 * more) << "bytes an object: " << double(crowded - single) / more;
}

TEST_F(CrowdedBlockTest, ObjectsPastTheCeilingAreNotMadeAndADroppedBlockFreesThem) {
    constexpr int kDefs = 385;
    WriteCrowdedMap(kDefs);
    CMap& map = m_map;
    map.Create();
    map.LoadStage(1);
    qmtest::AllocMeter meter;
    map.LoadWholeMap();
    ASSERT_NE(map.GetMapData(), nullptr) << (BoxTexts().empty() ? "" : BoxTexts().front());
    // The block's records (8 bytes each) and, within the ceiling, a picture of 16 bytes for each.
    EXPECT_LE(meter.Peak(), size_t(kDefs) * 169 * 8 + FIELD_OBJECTS_MAX * 16 + (4u << 20))
        << "bytes while loading";
    CFieldObjectList& layer = map.GetMapData()->GroundLayer();
    EXPECT_EQ(layer.PictureCount(), FIELD_OBJECTS_MAX);
    const std::span<const FieldPicture> kept = layer.BlockPictures(0);
    ASSERT_EQ(kept.size(), size_t(FIELD_OBJECTS_MAX));
    // The first records of the block are the ones kept.
    const int32_t last = FIELD_OBJECTS_MAX - 1;
    EXPECT_EQ(kept.back().m_fieldX, last % 13 * 96);
    EXPECT_EQ(kept.back().m_fieldY, last / 13 % 13 * 48);

    const size_t loaded = meter.Live();
    map.GetMapData()->DropFarBlocks(100, 100);
    EXPECT_EQ(layer.PictureCount(), 0);
    EXPECT_LE(meter.Live() + size_t(kDefs) * 169 * 8 + FIELD_OBJECTS_MAX * 16, loaded)
        << "the dropped block's records and pictures are freed";
    map.GetMapData()->RequestBlock(0);
    EXPECT_EQ(layer.PictureCount(), FIELD_OBJECTS_MAX);
    map.Release();
}

// A block's animations that only show their frames: one player for each
// definition; read again, the block keeps them; dropped, they are parked
// (the most FIELD_SPARES_MAX, the first deactivated going first) and taken
// back with their play when it comes again; the ones let go start afresh.
TEST_F(CrowdedBlockTest, ADroppedBlocksAnimationsAreParkedAndTakenBackWithTheirPlay) {
    constexpr int kDefs = 8, kObjects = kDefs * 169;
    static_assert(kObjects > FIELD_SPARES_MAX && kObjects - FIELD_SPARES_MAX < 2 * 169);
    WriteCrowdedMap(kDefs, true);
    m_map.Create();
    m_map.LoadStage(1);
    m_map.LoadWholeMap();
    ASSERT_NE(m_map.GetMapData(), nullptr);
    CMapData& data = *m_map.GetMapData();
    CFieldObjectList& layer = data.GroundLayer();
    EXPECT_EQ(layer.AnimationCount(), kObjects);
    EXPECT_EQ(layer.PlayerCount(), kDefs);
    EXPECT_EQ(layer.ActiveCount(), 0);
    const auto startOf = [&](size_t record) {
        return layer.Player(layer.BlockAnimations(0)[record])->m_startTime;
    };
    const uint32_t started = startOf(0);
    m_clock.Advance(1000);
    data.GetBlock(0)->m_loaded = 0;
    data.RequestBlock(0);
    EXPECT_EQ(layer.AnimationCount(), kObjects);
    EXPECT_EQ(layer.PlayerCount(), kDefs);
    EXPECT_EQ(startOf(kObjects - 1), started);

    data.DropFarBlocks(100, 100);
    EXPECT_EQ(layer.AnimationCount(), 0);
    EXPECT_EQ(layer.ParkedAnimationCount(), FIELD_SPARES_MAX);
    EXPECT_EQ(layer.PlayerCount(), kDefs - 1) << "the first definition's records all went";
    data.RequestBlock(0);
    EXPECT_EQ(layer.AnimationCount(), kObjects);
    EXPECT_EQ(layer.ParkedAnimationCount(), 0);
    EXPECT_EQ(layer.PlayerCount(), kDefs + 1) << "the first two definitions' records let go start afresh";
    EXPECT_EQ(startOf(kObjects - FIELD_SPARES_MAX - 1), started + 1000);
    EXPECT_EQ(startOf(kObjects - FIELD_SPARES_MAX), started);
}

// An animation that only shows its own frames is left alone while it stands
// more than a screen off the screen, and taken up again as the camera comes
// near; one whose nodes act beyond its frames (a sound) plays on wherever it
// is. Its updates are counted by the object itself, a call the lists make.
TEST_F(CrowdedBlockTest, QuietAnimationsFarOffTheScreenAreLeftAlone) {
    struct Probe : CFieldObject {
        bool Update() override {
            ++updates;
            return CFieldObject::Update();
        }
        int updates = 0;
    };
    WriteCrowdedMap(1);
    m_map.Create();
    m_map.LoadStage(1);
    m_map.LoadWholeMap();
    ASSERT_NE(m_map.GetMapData(), nullptr);
    CFieldObjectList& layer = m_map.GetMapData()->GroundLayer();
    const auto make = [&](uint32_t animation, int32_t x) {
        auto* probe = new Probe;
        EXPECT_TRUE(probe->SetAnimation(animation));
        probe->Play(true);
        probe->NoteQuiet();
        probe->m_fieldX = x;
        probe->m_fieldY = 2 * 48;
        EXPECT_TRUE(layer.AddActive(probe));
        return probe;
    };
    constexpr int32_t kNear = 2 * 96, kFar = kNear + 40000;
    Probe* quietNear = make(40, kNear);
    Probe* quietFar = make(40, kFar);
    Probe* loudFar = make(41, kFar);
    EXPECT_TRUE(quietFar->IsQuiet());
    EXPECT_FALSE(loudFar->IsQuiet());
    CRenderQueue queue;
    g_pRenderQueue = &queue;
    const auto queued = [&](CFieldObject* object) {
        queue.Clear();
        layer.QueueAll();
        int found = 0;
        for (const RenderQueueNode& node : queue.Nodes()) found += node.m_object.Get() == object;
        return found;
    };
    m_map.PlaceCamera(float(kNear), float(2 * 48));
    for (int frame = 0; frame < 10; ++frame) layer.UpdateAll();
    ASSERT_GT(quietFar->m_screenX, 4 * GetDisplaySettings().screenWidth);
    EXPECT_EQ(quietNear->updates, 10);
    EXPECT_EQ(quietFar->updates, 1) << "once, to learn its reach";
    EXPECT_EQ(loudFar->updates, 10);
    EXPECT_EQ(queued(quietNear), 1);
    EXPECT_EQ(queued(quietFar), 0);
    // The camera on it: updated and drawn again.
    m_map.PlaceCamera(float(kFar), float(2 * 48));
    layer.UpdateAll();
    EXPECT_EQ(quietFar->updates, 2);
    EXPECT_EQ(quietNear->updates, 10);
    EXPECT_EQ(queued(quietFar), 1);
    g_pRenderQueue = nullptr;
}

// Counted from outside the layer: the thread's processor time a block of
// animated ground objects takes to be read again while its objects stand on
// the field (each looked up, none made) is about the same an object for
// 8,112 objects as for 507 (a walk down the list for each object costs
// sixteen times as much an object), both within the lists' ceiling.
TEST_F(CrowdedBlockTest, ABlockIsReadAgainAtTheSameCostAnObjectWhateverItsCrowd) {
    static_assert(48 * 169 <= FIELD_OBJECTS_MAX);
    const auto readAgain = [&](size_t objects) {
        const size_t defs = objects / 169;
        WriteCrowdedMap(defs, true);
        CMap& map = m_map;
        map.Create();
        map.LoadStage(1);
        map.LoadWholeMap();
        CMapData* data = map.GetMapData();
        if (!data) {
            ADD_FAILURE() << (BoxTexts().empty() ? "no map" : BoxTexts().front());
            return 0.0;
        }
        EXPECT_EQ(size_t(data->GroundLayer().ActiveCount() + data->GroundLayer().AnimationCount()),
                  defs * 169);
        const double t0 = qmtest::ThreadCpuSeconds();
        data->GetBlock(0)->m_loaded = 0;
        data->RequestBlock(0);
        const double spent = qmtest::ThreadCpuSeconds() - t0;
        EXPECT_EQ(size_t(data->GroundLayer().ActiveCount() + data->GroundLayer().AnimationCount()),
                  defs * 169);
        map.Release();
        return spent;
    };
    EXPECT_LT(qmtest::PerUnitGrowth(3 * 169, 48 * 169, readAgain), 3.0);
}

TEST_F(FieldObjectTest, RecipeEntriesAnswerNothingWithoutTheirManagers) {
    CRecipeEntry entry;
    EXPECT_EQ(entry.m_row, -1);
    EXPECT_EQ(entry.GetResultItemId(), 0u);
    EXPECT_EQ(entry.GetResultItem(), nullptr);
    EXPECT_EQ(entry.GetColumn36(), 0);
    EXPECT_EQ(entry.GetColumn2Item(), nullptr);
}

}  // namespace
