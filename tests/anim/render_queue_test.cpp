#include "anim/render_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/direct_draw.h"
#include "tests/graphics/text_fixture.h"

namespace {

std::vector<std::string> g_drawn;

class FakeDrawn : public CBaseObject {
public:
    FakeDrawn(std::string name, int32_t layer, int32_t y, int32_t x)
        : m_name(std::move(name)), m_layer(layer), m_y(y), m_x(x) {}
    bool Draw() override {
        g_drawn.push_back(m_name);
        return true;
    }
    int32_t GetX() override { return m_x; }
    int32_t GetY() override { return m_y; }
    int32_t GetLayer() override { return m_layer; }

    std::string m_name;
    int32_t m_layer, m_y, m_x;
};

class FakeModel : public IQueuedModel {
public:
    FakeModel(std::string name, int32_t y, int32_t x) : m_name(std::move(name)), m_y(y), m_x(x) {}
    int32_t GetScreenX() override { return m_x; }
    int32_t GetScreenY() override { return m_y; }
    void Draw() override { g_drawn.push_back(m_name); }
    std::string m_name;
    int32_t m_y, m_x;
};

std::vector<std::string> QueuedNames(const CRenderQueue& q) {
    std::vector<std::string> out;
    for (const RenderQueueNode& n : q.Nodes()) {
        if (n.m_kind == QUEUE_NODE_TEXT)
            out.push_back("text:" + n.m_text);
        else if (n.m_kind == QUEUE_NODE_MODEL)
            out.push_back(static_cast<FakeModel*>(n.m_model.GetAs<IQueuedModel>())->m_name);
        else
            out.push_back(n.m_object.GetAs<FakeDrawn>()->m_name);
    }
    return out;
}

TEST(RenderQueueTest, OrdersByLayerThenYThenXKeepingEqualKeysInArrivalOrder) {
    g_drawn.clear();
    // name, layer, y, x in arrival order.
    std::vector<std::unique_ptr<FakeDrawn>> objects;
    for (auto [name, layer, y, x] : {std::tuple{"low-right", 5, 100, 50}, std::tuple{"under", 3, 400, 0},
                                     std::tuple{"low-left", 5, 100, 10}, std::tuple{"high", 5, 20, 700},
                                     std::tuple{"twin-a", 5, 100, 10}, std::tuple{"sky", 12, -5, 0},
                                     std::tuple{"twin-b", 5, 100, 10}, std::tuple{"top-layer", 6, 0, 0}})
        objects.push_back(std::make_unique<FakeDrawn>(name, layer, y, x));
    CRenderQueue q;
    FakeModel model("model", 100, 30), tie("model-tie", 100, 10);
    for (size_t i = 0; i < objects.size(); ++i) {
        q.AddObject(objects[i].get());
        if (i == 3) q.AddModel(&model);
        if (i == 5) q.AddModel(&tie);
    }
    q.AddText("late", 0xFFFFFF, 0, 0);  // layer 10 before a later object of layer 12
    q.AddText("early", 0xFFFFFF, 0, -50);
    q.AddObject(nullptr);
    q.AddText("", 0xFFFFFF, 0, 0);
    const std::vector<std::string> expect = {"under",     "high",       "low-left",  "twin-a",
                                             "model-tie", "twin-b",     "model",     "low-right",
                                             "top-layer", "text:early", "text:late", "sky"};
    EXPECT_EQ(QueuedNames(q), expect);

    q.Draw();
    const std::vector<std::string> drawnExpect = {"under",  "high",  "low-left",  "twin-a",    "model-tie",
                                                  "twin-b", "model", "low-right", "top-layer", "sky"};
    EXPECT_EQ(g_drawn, drawnExpect);

    // Clear and the reset slot both empty it.
    q.Clear();
    EXPECT_EQ(q.GetCount(), 0u);
    q.AddObject(objects[0].get());
    q.Reset();
    EXPECT_EQ(q.GetCount(), 0u);
}

// A crowd: hundreds of objects on a few keys, queued out of order, come out
// by key and, within a key, in the order they were queued.
TEST(RenderQueueTest, ACrowdOnFewKeysKeepsArrivalOrderWithinEachKey) {
    g_drawn.clear();
    std::vector<std::unique_ptr<FakeDrawn>> objects;
    CRenderQueue q;
    constexpr int kCount = 600;
    for (int i = 0; i < kCount; ++i) {
        // Keys cycle backwards over 3 layers x 4 rows x 2 columns.
        const int k = (kCount - i) % 24;
        objects.push_back(std::make_unique<FakeDrawn>(std::to_string(i), 4 + k / 8, (k / 2) % 4 * 10, k % 2));
        q.AddObject(objects.back().get());
    }
    std::vector<std::string> expect;
    for (int k = 0; k < 24; ++k)
        for (int i = 0; i < kCount; ++i)
            if ((kCount - i) % 24 == k) expect.push_back(std::to_string(i));
    EXPECT_EQ(QueuedNames(q), expect);
    q.Draw();
    EXPECT_EQ(g_drawn, expect);
}

// Frame after frame the same crowd is queued again with its objects moved:
// a step or two (the sort starts from the last frame's order), a jump across
// the screen (too far for that start to serve), or another crowd of the same
// size; keys tie often. Each frame comes out by key and arrival, as a stable
// sort of that frame's arrivals gives it.
TEST(RenderQueueTest, AQueueFilledFrameAfterFrameComesOutByKeyAndArrivalEveryFrame) {
    std::mt19937 random(119);
    std::vector<std::unique_ptr<FakeDrawn>> objects;
    for (int i = 0; i < 400; ++i)
        objects.push_back(std::make_unique<FakeDrawn>(std::to_string(i), 4 + int(random() % 2),
                                                      int32_t(random() % 60), int32_t(random() % 8)));
    struct Frame {
        const char* what;
        int32_t step;   // the most an object moves in y
        size_t count;   // objects queued
        bool reversed;  // queued in the other order
    };
    const Frame frames[] = {
        {"first", 0, 400, false},       {"still", 0, 400, false},         {"steps", 2, 400, false},
        {"steps again", 3, 400, false}, {"jumps", 1000, 400, false},      {"steps after", 1, 400, false},
        {"fewer", 1, 250, false},       {"as many again", 1, 400, false}, {"other order", 1, 400, true},
        {"steps", 2, 400, true},
    };
    CRenderQueue q;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.what);
        for (auto& o : objects)
            if (frame.step > 0) o->m_y += int32_t(random() % uint32_t(2 * frame.step + 1)) - frame.step;
        std::vector<FakeDrawn*> arrivals;
        for (size_t i = 0; i < frame.count; ++i)
            arrivals.push_back(objects[frame.reversed ? objects.size() - 1 - i : i].get());
        q.Clear();
        for (FakeDrawn* o : arrivals) q.AddObject(o);
        std::stable_sort(arrivals.begin(), arrivals.end(), [](const FakeDrawn* a, const FakeDrawn* b) {
            return std::tuple(a->m_layer, a->m_y, a->m_x) < std::tuple(b->m_layer, b->m_y, b->m_x);
        });
        std::vector<std::string> expect;
        for (const FakeDrawn* o : arrivals) expect.push_back(o->m_name);
        EXPECT_EQ(QueuedNames(q), expect);
    }
}

TEST(RenderQueueTest, AnObjectOrModelGoneBeforeTheDrawIsSkipped) {
    g_drawn.clear();
    CRenderQueue q;
    auto doomed = std::make_unique<FakeDrawn>("doomed", 5, 10, 10);
    auto doomedModel = std::make_unique<FakeModel>("doomed-model", 15, 10);
    FakeDrawn stays("stays", 5, 20, 10);
    FakeModel model("model", 30, 10);
    q.AddObject(doomed.get());
    q.AddModel(doomedModel.get());
    q.AddObject(&stays);
    q.AddModel(&model);
    doomed.reset();
    doomedModel.reset();
    q.Draw();
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"stays", "model"}));
}

// Queues more objects, then empties the queue, while being drawn.
class MeddlingDrawn : public FakeDrawn {
public:
    MeddlingDrawn(CRenderQueue& queue) : FakeDrawn("meddler", 5, 0, 0), m_queue(queue) {}
    bool Draw() override {
        FakeDrawn::Draw();
        for (int i = 0; i < 100; ++i) m_queue.AddObject(this);
        m_queue.Clear();
        return true;
    }
    CRenderQueue& m_queue;
};

TEST(RenderQueueTest, ADrawThatChangesTheQueueEndsTheWalk) {
    g_drawn.clear();
    CRenderQueue q;
    MeddlingDrawn meddler(q);
    FakeDrawn after("after", 6, 0, 0);
    q.AddObject(&meddler);
    q.AddObject(&after);
    q.Draw();
    EXPECT_EQ(g_drawn, std::vector<std::string>{"meddler"});
    EXPECT_EQ(q.GetCount(), 0u);
}

// Queues its targets each time it is drawn (the first ten times: a walk
// that never ends still ends in the test).
class QueueingDrawn : public FakeDrawn {
public:
    QueueingDrawn(CRenderQueue& queue, std::string name, int32_t layer)
        : FakeDrawn(std::move(name), layer, 0, 0), m_queue(queue) {}
    bool Draw() override {
        FakeDrawn::Draw();
        if (++m_draws <= 10)
            for (CBaseObject* target : m_targets) m_queue.AddObject(target);
        return true;
    }
    int m_draws = 0;
    CRenderQueue& m_queue;
    std::vector<CBaseObject*> m_targets;
};

// What a draw queues during the walk: a node ahead of the walk is drawn in
// its place this frame; one behind it is not, and does not make the walk
// draw the current node again; what a node queued during the walk queues in
// turn is left undrawn, so a draw that queues on every call ends.
TEST(RenderQueueTest, NodesQueuedDuringTheWalkNeitherRepeatNorProlongIt) {
    struct Case {
        const char* name;
        std::vector<int32_t> targetLayers;  // what the drawer (layer 6) queues: "t<layer>", or 0 itself
        std::vector<std::string> drawn;
        size_t left;  // nodes in the queue afterwards
    } cases[] = {
        {"behind", {4}, {"first", "drawer", "last"}, 4},
        {"ahead", {8}, {"first", "drawer", "t8", "last"}, 4},
        {"behind and ahead", {4, 8, 4}, {"first", "drawer", "t8", "last"}, 6},
        {"itself, every call", {0}, {"first", "drawer", "drawer", "last"}, 5},
        {"itself three times", {0, 0, 0}, {"first", "drawer", "drawer", "drawer", "drawer", "last"}, 15},
    };
    for (const Case& c : cases) {
        g_drawn.clear();
        CRenderQueue q;
        FakeDrawn first("first", 5, 0, 0), last("last", 9, 0, 0);
        QueueingDrawn drawer(q, "drawer", 6);
        std::vector<std::unique_ptr<FakeDrawn>> targets;
        for (int32_t layer : c.targetLayers) {
            if (layer == 0) {
                drawer.m_targets.push_back(&drawer);
                continue;
            }
            targets.push_back(std::make_unique<FakeDrawn>("t" + std::to_string(layer), layer, 0, 0));
            drawer.m_targets.push_back(targets.back().get());
        }
        q.AddObject(&last);
        q.AddObject(&drawer);
        q.AddObject(&first);
        q.Draw();
        EXPECT_EQ(g_drawn, c.drawn) << c.name;
        EXPECT_EQ(q.GetCount(), c.left) << c.name;
    }
}

TEST(RenderQueueTest, LongTextsAreCutBetweenCharacters) {
    CRenderQueue q;
    std::string text(QUEUE_TEXT_MAX - 1, 'a');
    text += "\x93\xFA";  // a double-byte character that would cross the limit
    text += "tail";
    q.AddText(text.c_str(), 0, 1, 2);
    ASSERT_EQ(q.GetCount(), 1u);
    EXPECT_EQ(q.Nodes()[0].m_text, std::string(QUEUE_TEXT_MAX - 1, 'a'));
}

// Texts are drawn with the shadow over the objects queued at the same place.
class RenderQueueTextTest : public TextFixture {
protected:
    plat::FakeFontBackend m_fake;
};

class FillingObject : public CBaseObject {
public:
    bool Draw() override {
        CSurfaceResource* s = g_pDirectDraw->GetRenderSurface();
        plat::raster::Fill(s->Surface()->Pixels(), plat::raster::Rect{0, 0, 60, 30}, 0x1234);
        return true;
    }
    int32_t GetLayer() override { return 5; }
    int32_t GetY() override { return 500; }  // lower on the screen than the text
};

TEST_F(RenderQueueTextTest, TextsDrawOverObjectsInFontZeroWithAShadow) {
    BringUpText(m_fake);
    CSurfaceResource* target = g_pDirectDraw->GetRenderSurface();
    target->FillSurface(kBackground, nullptr);
    CRenderQueue q;
    FillingObject under;
    q.AddText("AB", 0x0000FF, 4, 6);
    q.AddObject(&under);
    q.Draw();
    const uint16_t red = Px(target, 0x0000FF);
    // Font 0 inks rows 1-8 of the cell below y; the shadow lies one pixel right and down.
    std::string row = Row(target, 8, 0, 20, red);
    EXPECT_EQ(row.substr(4, 11), "#####k#####") << row;
    EXPECT_EQ(Row(target, 20, 0, 20, red), std::string(20, '?'));  // the object's fill around it
}

}  // namespace
