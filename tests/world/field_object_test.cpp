// Field objects made from a map's ground objects as blocks come and go.
#include "world/map/field_object.h"

#include <gtest/gtest.h>

#include <tuple>

#include "anim/render_queue.h"
#include "graphics/display_settings.h"
#include "graphics/image_resource.h"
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
    // Definitions 1, 2 and 3 make pictured objects; 7 (no animation), 6 (no
    // definition) and 300 (beyond the table) make none.
    EXPECT_EQ(Layer().ActiveCount(), 3);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    CFieldObject* variant = Layer().FindOrReuse(3, 15 * 96, 2 * 48);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->m_linked, 1);
    EXPECT_EQ(variant->m_pImage, m_map.GetMapData()->Definitions().GetPicture(1));
    EXPECT_EQ(CreateFieldObject(6, 0, 0), nullptr);
    EXPECT_EQ(CreateFieldObject(7, 0, 0), nullptr);
    // Picture objects do not fade: the covering test is for animated ones.
    variant->Update();
    EXPECT_EQ(variant->m_coveringPlayer, 0);
}

TEST_F(FieldObjectTest, ReloadedBlocksReuseTheirObjectsWithoutNewPictureUses) {
    CMapData& data = *m_map.GetMapData();
    // Uses of a picture: its definition's and each object's.
    EXPECT_EQ(DefinitionUses(1), 3);  // the definition, the tree and the variant on block 1
    EXPECT_EQ(DefinitionUses(2), 2);
    CFieldObject* tree = Layer().FindOrReuse(1, 2 * 96, 2 * 48);
    CFieldObject* sign = Layer().FindOrReuse(2, 3 * 96, 3 * 48);
    ASSERT_TRUE(tree && sign);
    const uint32_t signPicture = sign->GetImageId();
    // Reading block 0 again finds its objects active: nothing is made or loaded twice.
    data.GetBlock(0)->m_loaded = 0;
    data.RequestBlock(0);
    EXPECT_EQ(Layer().ActiveCount(), 3);
    EXPECT_EQ(Layer().SpareCount(), 0);
    EXPECT_EQ(DefinitionUses(2), 2);
    // Dropping it parks its objects; loading it again takes the same ones back,
    // holding the uses they had.
    data.DropFarBlocks(3, 0);
    EXPECT_EQ(Layer().ActiveCount(), 1);
    EXPECT_EQ(Layer().SpareCount(), 2);
    EXPECT_EQ(DefinitionUses(1), 3);
    EXPECT_EQ(Uses(signPicture), 1);  // the definition only block 0 held is freed
    data.RequestBlock(0);
    EXPECT_EQ(Layer().ActiveCount(), 3);
    EXPECT_EQ(Layer().SpareCount(), 0);
    EXPECT_EQ(Layer().FindOrReuse(1, 2 * 96, 2 * 48), tree);
    EXPECT_EQ(Layer().FindOrReuse(2, 3 * 96, 3 * 48), sign);
    EXPECT_EQ(sign->GetImageId(), signPicture);
    EXPECT_EQ(Uses(signPicture), 1);
    EXPECT_EQ(DefinitionUses(1), 3);
    // Release gives every use back.
    const uint32_t id = tree->GetImageId();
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

// A picture far off the screen shows nothing: it is neither updated nor
// queued for drawing, each frame, until the camera comes near it (its
// updates counted by the object itself, a call the lists always make).
TEST_F(FieldObjectTest, PicturesFarOffTheScreenAreNeitherUpdatedNorDrawn) {
    struct Probe : CFieldObject {
        bool Update() override {
            ++updates;
            return CFieldObject::Update();
        }
        int updates = 0;
    };
    CImageFileResource* picture = m_map.GetMapData()->Definitions().GetPicture(1);
    ASSERT_NE(picture, nullptr);
    const auto make = [&](int32_t x, int32_t y) {
        auto* probe = new Probe;
        probe->SetKindId(1);
        probe->SetSpriteRef(picture);
        probe->m_fieldX = x;
        probe->m_fieldY = y;
        EXPECT_TRUE(Layer().AddActive(probe));
        return probe;
    };
    Probe* near = make(2 * 96 + 8, 2 * 48);
    Probe* far = make(2 * 96 + 8 + 40000, 2 * 48);
    m_map.PlaceCamera(float(near->m_fieldX), float(near->m_fieldY));
    CRenderQueue queue;
    g_pRenderQueue = &queue;
    const auto queued = [&](CFieldObject* object) {
        queue.Clear();
        Layer().QueueAll();
        int found = 0;
        for (const RenderQueueNode& node : queue.Nodes()) found += node.m_object.Get() == object;
        return found;
    };
    for (int frame = 0; frame < 10; ++frame) Layer().UpdateAll();
    const CDisplaySettings& screen = GetDisplaySettings();
    ASSERT_TRUE(near->m_screenX > 0 && near->m_screenX < screen.screenWidth && near->m_screenY > 0 &&
                near->m_screenY < screen.screenHeight);
    ASSERT_GT(far->m_screenX, 4 * screen.screenWidth);
    EXPECT_EQ(near->updates, 10);
    EXPECT_EQ(far->updates, 0);
    EXPECT_EQ(queued(near), 1);
    EXPECT_EQ(queued(far), 0);
    // The camera on it: updated and drawn again.
    m_map.PlaceCamera(float(far->m_fieldX), float(far->m_fieldY));
    Layer().UpdateAll();
    EXPECT_EQ(far->updates, 1);
    EXPECT_EQ(queued(far), 1);
    EXPECT_EQ(queued(near), 0);
    g_pRenderQueue = nullptr;
}

// A block crowded with 65,065 ground objects (385 definitions on each of
// its 169 cells): the objects past the lists' ceiling are not made, each
// made is found with one look, and dropping the block frees all but the
// parked ones; the heap the objects take is counted by the allocation meter.
class CrowdedBlockTest : public WorldFixture {
protected:
    // A 13 x 13 map whose one block holds a ground object of each of defs
    // definitions on each cell.
    void WriteCrowdedMap(size_t defs) {
        WritePicture("tree.pic", 48, 64, 0x07E0);
        std::string text = "map 3\nsize 13 13\ndef 1 kind 1 picture tree.pic\n";
        for (size_t d = 2; d < 2 + defs; ++d) text += "def " + std::to_string(d) + " kind 2 base 1\n";
        text += "legend . ground 0\ncells\n" + Cells(13, 13) + "end\n";
        for (size_t d = 2; d < 2 + defs; ++d)
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 13; ++x)
                    text += "ground " + std::to_string(d) + " at " + std::to_string(x) + " " +
                            std::to_string(y) + "\n";
        text += "stage 1\ngroup properties\n  @1 table [ word ] { rows 1 3 }\nend\nend\n";
        WriteMap(text);
    }
};

TEST_F(CrowdedBlockTest, ObjectsPastTheCeilingAreNotMadeAndADroppedBlockFreesThem) {
    constexpr int kDefs = 385;
    WriteCrowdedMap(kDefs);
    CMap& map = m_map;
    map.Create();
    map.LoadStage(1);
    // An object and its bookkeeping take a few kilobytes; the block's file
    // holds 8 bytes an object.
    constexpr size_t kObjectBytes = 2 * sizeof(CFieldObject) + 1024;
    qmtest::AllocMeter meter;
    map.LoadWholeMap();
    ASSERT_NE(map.GetMapData(), nullptr) << (BoxTexts().empty() ? "" : BoxTexts().front());
    EXPECT_LE(meter.Peak(), FIELD_OBJECTS_MAX * kObjectBytes + (16u << 20)) << "bytes while loading";
    CFieldObjectList& layer = map.GetMapData()->GroundLayer();
    constexpr int32_t kObjects = kDefs * 169;
    const auto objectAt = [](int32_t i) {
        return std::tuple(uint32_t(2 + i / 169), i % 13 * 96, i / 13 % 13 * 48);
    };
    EXPECT_EQ(layer.ActiveCount(), FIELD_OBJECTS_MAX);
    const auto [lastDef, lastX, lastY] = objectAt(FIELD_OBJECTS_MAX - 1);
    CFieldObject* last = layer.FindOrReuse(lastDef, lastX, lastY);
    ASSERT_NE(last, nullptr);
    const auto [pastDef, pastX, pastY] = objectAt(FIELD_OBJECTS_MAX);
    EXPECT_EQ(layer.FindOrReuse(pastDef, pastX, pastY), nullptr);

    const size_t loaded = meter.Live();
    map.GetMapData()->DropFarBlocks(100, 100);
    EXPECT_EQ(layer.ActiveCount(), 0);
    EXPECT_EQ(layer.SpareCount(), FIELD_SPARES_MAX);
    EXPECT_LE(meter.Live() + size_t(FIELD_OBJECTS_MAX - FIELD_SPARES_MAX) * sizeof(CFieldObject), loaded)
        << "the dropped block's objects are freed";
    map.GetMapData()->RequestBlock(0);
    EXPECT_EQ(layer.ActiveCount(), FIELD_OBJECTS_MAX);
    EXPECT_EQ(layer.SpareCount(), 0);
    EXPECT_EQ(layer.FindOrReuse(lastDef, lastX, lastY), last)
        << "the last parked is taken back, not made again";
    // Made (a look that finds nothing), parked and taken back: a few looks each.
    EXPECT_LE(layer.ObjectsLookedAt(), uint64_t(3 * kObjects + 2));
    map.Release();
}

// The same counted from outside the layer: the thread's processor time a
// ground object takes to be made as its block loads is about the same for
// 8,112 objects as for 1,014 (a walk down the list for each object costs
// eight times as much an object), both within the lists' ceiling.
TEST_F(CrowdedBlockTest, ABlockIsLoadedAtTheSameCostAnObjectWhateverItsCrowd) {
    static_assert(48 * 169 <= FIELD_OBJECTS_MAX);
    const auto load = [&](size_t objects) {
        const size_t defs = objects / 169;
        WriteCrowdedMap(defs);
        CMap& map = m_map;
        map.Create();
        map.LoadStage(1);
        const double t0 = qmtest::ThreadCpuSeconds();
        map.LoadWholeMap();
        const double spent = qmtest::ThreadCpuSeconds() - t0;
        if (!map.GetMapData()) {
            ADD_FAILURE() << (BoxTexts().empty() ? "no map" : BoxTexts().front());
            return 0.0;
        }
        EXPECT_EQ(size_t(map.GetMapData()->GroundLayer().ActiveCount()), defs * 169);
        map.Release();
        return spent;
    };
    EXPECT_LT(qmtest::PerUnitGrowth(6 * 169, 48 * 169, load), 3.0);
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
