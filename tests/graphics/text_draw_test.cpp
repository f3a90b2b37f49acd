// Text drawn through the display's surfaces with the fixed-block fake font:
// font 0 is 12 pixels high, every byte a block of ink 5 pixels wide (one clear
// column after it) on the cell's rows 1 to 8; its atlas rows are 14 high.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "graphics/text_layout.h"
#include "platform/clock.h"
#include "tests/graphics/text_fixture.h"

namespace {

const std::string kNi = "\x93\xFA";  // a double-byte character, two blocks wide

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// The ink of n bytes of the fake font on one row.
std::string Blocks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "#####.";
    return s;
}

class TextDrawTest : public TextFixture {
protected:
    plat::FakeFontBackend m_fake;
};

TEST_F(TextDrawTest, OneTextInTwoColoursMakesTwoEntriesAndRedrawsFromTheCache) {
    plat::FakeClock clock(1000);
    plat::ScopedClock useClock(clock);
    BringUpText(m_fake);
    CTextFont* f = GetTextFont(0, 0);
    CSurfaceResource* t = MakeTarget(100, 40);
    f->SetTargetSurface(t);
    f->SetColor(kRed);
    f->DrawTextCached(2, 3, "AB", 2);
    f->SetColor(kBlue);
    f->DrawTextCached(2, 20, "AB", 2);
    EXPECT_EQ(f->Atlas().StringCount(), 2u);
    EXPECT_EQ(f->RenderCount(), 2u);

    clock.Advance(50);
    f->SetColor(kRed);
    f->DrawTextCached(40, 3, "AB", 2);
    f->SetColor(kBlue);
    f->DrawTextCached(40, 20, "AB", 2);
    EXPECT_EQ(f->RenderCount(), 2u);  // nothing new rendered
    for (const TextCacheEntry& e : f->Atlas().Strings()) EXPECT_EQ(e.lastUse, 1050u);

    EXPECT_EQ(Row(t, 3, 0, 16, Px(t, kRed)), "................");
    EXPECT_EQ(Row(t, 4, 0, 16, Px(t, kRed)), ".." + Blocks(2) + "..");
    EXPECT_EQ(Row(t, 11, 38, 54, Px(t, kRed)), ".." + Blocks(2) + "..");
    EXPECT_EQ(Row(t, 12, 0, 16, Px(t, kRed)), "................");
    EXPECT_EQ(Row(t, 21, 38, 54, Px(t, kBlue)), ".." + Blocks(2) + "..");
}

TEST_F(TextDrawTest, CollidingTextsAreBothDrawnRight) {
    BringUpText(m_fake);
    ASSERT_EQ(HashText("d  x", 4), HashText("x1Da", 4));
    CTextFont* f = GetTextFont(0, 0);
    CSurfaceResource* t = MakeTarget(40, 60);
    f->SetTargetSurface(t);
    f->SetColor(kWhite);
    f->DrawTextCached(0, 0, "d  x", 4);
    f->DrawTextCached(0, 20, "x1Da", 4);
    f->DrawTextCached(0, 40, "d  x", 4);
    EXPECT_EQ(f->Atlas().StringCount(), 2u);
    EXPECT_EQ(f->RenderCount(), 2u);
    const uint16_t white = Px(t, kWhite);
    EXPECT_EQ(Row(t, 1, 0, 24, white), "#####.............#####.");
    EXPECT_EQ(Row(t, 21, 0, 24, white), Blocks(4));
    EXPECT_EQ(Row(t, 41, 0, 24, white), "#####.............#####.");
}

TEST_F(TextDrawTest, AStringThatCouldNotBeRenderedIsNotCached) {
    BringUpText(m_fake);
    CTextFont* f = GetTextFont(0, 0);
    CSurfaceResource* t = MakeTarget(40, 20);
    f->SetTargetSurface(t);
    f->SetColor(kWhite);
    const int64_t free = f->Atlas().FreeLength();
    g_pDirectDraw->Device()->InjectFault(plat::FaultPoint::kLock, plat::dderr::kSurfaceLost);
    f->DrawTextCached(0, 0, "AB", 2);
    EXPECT_EQ(f->Atlas().StringCount(), 0u);
    EXPECT_EQ(f->Atlas().FreeLength(), free);
    EXPECT_EQ(Row(t, 1, 0, 12, Px(t, kWhite)), "............");
    f->DrawTextCached(0, 0, "AB", 2);  // the next draw renders it
    EXPECT_EQ(f->RenderCount(), 1u);
    EXPECT_EQ(Row(t, 1, 0, 12, Px(t, kWhite)), Blocks(2));
    EXPECT_TRUE(f->Atlas().CheckCoverage());
}

TEST_F(TextDrawTest, ATextColourThatMatchesTheKeyStillShows) {
    BringUpText(m_fake);
    CSurfaceResource* t = MakeTarget(20, 20);
    const uint32_t keyLike = 0xF81C00;  // 5-6-5: red 0, green 7, blue 31 = 0x00FF, the key's pixel
    ASSERT_EQ(Px(t, keyLike), uint16_t(TEXT_COLOR_KEY));
    ASSERT_TRUE(m_renderer->DrawString(t, 2, 2, "A", 0, keyLike, 0, true));
    EXPECT_EQ(Row(t, 3, 0, 10, uint16_t(TEXT_COLOR_KEY ^ 1)), "..#####...");
}

TEST_F(TextDrawTest, AStringContinuesIntoTheNextRowAndShowsAsOnePiece) {
    BringUpText(m_fake);
    CTextFont* f = GetTextFont(0, 0);
    CSurfaceResource* t = MakeTarget(300, 40);
    f->SetTargetSurface(t);
    f->SetColor(kWhite);
    f->DrawTextCached(0, 0, std::string(40, 'x').c_str(), 40);  // 243 pixels of row 0
    f->DrawTextCached(5, 20, "0123456789", 10);                 // 63: 13 on row 0, 50 on row 14
    const TextCacheEntry* e = f->Atlas().FindString("0123456789", kWhite, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->spans, (std::vector<TextSpan>{{0, 243, 0, 13}, {0, 0, 14, 50}}));
    const uint16_t white = Px(t, kWhite);
    for (int y = 21; y <= 28; ++y) EXPECT_EQ(Row(t, y, 5, 65, white), Blocks(10)) << y;
    EXPECT_EQ(Row(t, 29, 5, 65, white), std::string(60, '.'));
}

TEST_F(TextDrawTest, LeastRecentlyDrawnStringsAreEvictedAndTheirRunsJoined) {
    plat::FakeClock clock(1000);
    plat::ScopedClock useClock(clock);
    BringUpText(m_fake);
    CTextFont* f = GetTextFont(0, 0);  // pages of 18 rows: 4,608 pixels of row length each
    CSurfaceResource* t = MakeTarget(300, 20);
    f->SetTargetSurface(t);
    f->SetColor(kWhite);
    auto text = [](int i) {
        std::string s = "s" + std::to_string(i);
        return s + std::string(40 - s.size(), '-');  // 243 pixels each
    };
    auto draw = [&](int i) {
        clock.Advance(1);
        std::string s = text(i);
        f->DrawTextCached(0, 0, s.c_str(), int32_t(s.size()));
    };
    const int64_t total = int64_t(f->Atlas().PageCount()) * 4608;
    ASSERT_EQ(f->Atlas().FreeLength(), total);
    const int fit = int(total / 243);
    for (int i = 0; i < fit; ++i) draw(i);
    EXPECT_EQ(f->RenderCount(), uint32_t(fit));
    const int64_t left = total - int64_t(fit) * 243;
    EXPECT_EQ(f->Atlas().FreeLength(), left);
    draw(0);  // s0 becomes the most recent
    // The next string needs more than is free: a page's worth (4,608) is freed,
    // oldest first: s1 onwards.
    const int evicted = int((4608 - left + 242) / 243);
    draw(fit);
    EXPECT_EQ(f->RenderCount(), uint32_t(fit + 1));
    EXPECT_EQ(f->Atlas().StringCount(), size_t(fit + 1 - evicted));
    EXPECT_TRUE(f->Atlas().CheckCoverage());
    const auto& free = f->Atlas().FreeSpans();
    for (auto it = free.begin(); it != free.end() && std::next(it) != free.end(); ++it) {
        auto next = std::next(it);
        EXPECT_FALSE(it->page == next->page && it->y == next->y && it->x + it->length == next->x)
            << "runs left unjoined";
    }
    draw(0);
    draw(evicted + 1);
    EXPECT_EQ(f->RenderCount(), uint32_t(fit + 1));
    draw(1);
    EXPECT_EQ(f->RenderCount(), uint32_t(fit + 2));
}

TEST_F(TextDrawTest, ACrowdsCaptionsAreRenderedOnceAndDrawnFromTheCacheAfter) {
    // A thousand characters' captions, each in two versions (a walker
    // crossing into the next tile): the second frame renders none again.
    BringUpText(m_fake);
    CTextFont* f = GetTextFont(0, 0);
    CSurfaceResource* t = MakeTarget(200, 20);
    f->SetTargetSurface(t);
    f->SetColor(kWhite);
    auto frame = [&] {
        for (int i = 0; i < 1000; ++i)
            for (int step = 0; step < 2; ++step) {
                const std::string caption = "[1/1] " + std::to_string(100 + i) + "," + std::to_string(step);
                f->DrawTextCached(0, 0, caption.c_str(), int32_t(caption.size()));
            }
    };
    frame();
    EXPECT_EQ(f->RenderCount(), 2000u);
    frame();
    EXPECT_EQ(f->RenderCount(), 2000u);
    EXPECT_LE(int64_t(f->Atlas().PageCount()) * CTextAtlas::PAGE_BYTES, TEXT_CACHE_BYTES);
    EXPECT_TRUE(f->Atlas().CheckCoverage());
    EXPECT_EQ(Row(t, 1, 0, 12, Px(t, kWhite)), Blocks(2));
}

TEST_F(TextDrawTest, KeyedTextOnTheScreenLandsAsThroughTheScratchSurface) {
    // Keyed text on a screen-sized target is drawn straight from the cache,
    // kept to the screen where it stands over an edge, and with a run from
    // the images the run keeps; on a larger target it still goes through the
    // scratch surface. Every font size, style and place on and over the
    // screen's edges gives the same screen each way.
    BringUpText(m_fake);
    CSurfaceResource* screen = MakeTarget(800, 600);
    CSurfaceResource* larger = MakeTarget(816, 616);
    CSurfaceResource* withRuns = MakeTarget(800, 600);
    CSurfaceResource* layOutOn = MakeTarget(800, 600);
    const uint32_t styles[] = {0,
                               TEXT_STYLE_SHADOW,
                               TEXT_STYLE_OUTLINE,
                               TEXT_STYLE_BOLD,
                               TEXT_STYLE_BOLD | TEXT_STYLE_OUTLINE,
                               TEXT_STYLE_SHADOW | TEXT_STYLE_UNDERLINE};
    const std::pair<int, int> places[] = {{100, 100}, {1, 1},    {0, 0},   {-3, 50},   {780, 300},
                                          {400, 590}, {400, -5}, {2, 585}, {795, 598}, {1, 587}};
    int at = 0;
    for (const uint32_t style : styles)
        for (const int font : {0, 2, 5})
            for (const auto& [x, y] : places) {
                const std::string text = "[1/1] " + std::to_string(at++) + " " + kNi;
                const uint32_t colour = at % 2 ? kRed : kWhite;
                const int top = y + (at % 7) * 2;
                for (CSurfaceResource* target : {screen, larger})
                    ASSERT_TRUE(
                        m_renderer->DrawString(target, x, top, text.c_str(), font, colour, style, true));
                // Laid out by a draw elsewhere (unless wholly off the screen),
                // then drawn from what the run keeps.
                CTextRun run;
                for (CSurfaceResource* target : {layOutOn, withRuns})
                    ASSERT_TRUE(
                        m_renderer->DrawString(run, target, x, top, text.c_str(), font, colour, style, true));
                EXPECT_EQ(run.IsLaidOut(), top < 600) << "at " << x << "," << top;
            }
    int drawn = 0, differ = 0, differWithRuns = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint16_t p = Pixels(screen).At(x, y);
            drawn += p != kBackground;
            if (p != Pixels(larger).At(x, y) && differ++ == 0) ADD_FAILURE() << "first at " << x << "," << y;
            if (Pixels(withRuns).At(x, y) != Pixels(larger).At(x, y) && differWithRuns++ == 0)
                ADD_FAILURE() << "with runs, first at " << x << "," << y;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(differWithRuns, 0);
    EXPECT_GT(drawn, 2000);
}

TEST_F(TextDrawTest, ARunDrawsWhatDrawStringDrawsThroughEveryChangeThatMustLayItOutAgain) {
    // A caption drawn frame after frame through its run, beside the same
    // string drawn by plain DrawString: after each change the two screens
    // match, so a run never draws a layout it should have made again.
    plat::FakeClock clock(1000);
    plat::ScopedClock useClock(clock);
    BringUpText(m_fake);
    CSurfaceResource* withRun = MakeTarget(800, 600);
    CSurfaceResource* plain = MakeTarget(800, 600);
    CTextRun run;
    struct Caption {
        std::string text = "[1/1] 10,20";
        int font = 0;
        uint32_t colour = kWhite;
        uint32_t style = 0;
        int x = 100, y = 100;
    } caption;
    // Fills font 0's cache with strings drawn later than the caption, so that
    // the caption's images go and their rows carry other strings.
    auto crowdOut = [&] {
        CTextFont* f = GetTextFont(0, 0);
        f->SetTargetSurface(plain);
        f->SetColor(kRed);
        const int64_t room = int64_t(f->Atlas().PageCount()) * f->Atlas().PageLength();
        for (int i = 0; int64_t(i) * 243 < room + 243; ++i) {
            clock.Advance(1);
            const std::string s = "o" + std::to_string(i) + std::string(38 - std::to_string(i).size(), '-');
            f->DrawTextCached(0, 0, s.c_str(), int32_t(s.size()));
        }
    };
    const struct {
        const char* change;
        std::function<void()> apply;
        bool laidOutAfter;
    } cases[] = {
        {"first draw", [] {}, true},
        {"drawn again", [] {}, true},
        {"moved", [&] { caption.x = 300, caption.y = 40; }, true},
        {"another tile", [&] { caption.text = "[1/1] 10,21"; }, true},
        {"a longer text", [&] { caption.text = "[1/1] 100,21"; }, true},
        {"colour", [&] { caption.colour = kRed; }, true},
        {"font", [&] { caption.font = 2; }, true},
        {"back to font 0", [&] { caption.font = 0; }, true},
        {"outlined", [&] { caption.style = TEXT_STYLE_OUTLINE; }, true},
        {"the underlined twin", [&] { caption.style = TEXT_STYLE_UNDERLINE; }, true},
        {"plain again", [&] { caption.style = 0; }, true},
        {"the font's cache let it go", crowdOut, true},
        {"the font released", [] { GetTextFont(0, 0)->Release(); }, true},
        // Over the screen's edge the run is drawn cut at the edge; wholly off
        // it nothing is drawn and the run keeps what it holds.
        {"partly off the left", [&] { caption.x = -4; }, true},
        {"on the screen again", [&] { caption.x = 20; }, true},
        {"off the bottom", [&] { caption.y = 700; }, true},
        {"a text wider than the screen",
         [&] { caption.text = std::string(140, 'w'), caption.x = 1, caption.y = 50; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        clock.Advance(33);
        for (CSurfaceResource* t : {withRun, plain}) t->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(m_renderer->DrawString(run, withRun, caption.x, caption.y, caption.text.c_str(),
                                           caption.font, caption.colour, caption.style, true));
        ASSERT_TRUE(m_renderer->DrawString(plain, caption.x, caption.y, caption.text.c_str(), caption.font,
                                           caption.colour, caption.style, true));
        int differ = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) differ += Pixels(withRun).At(x, y) != Pixels(plain).At(x, y);
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(run.IsLaidOut(), c.laidOutAfter);
    }
}

TEST_F(TextDrawTest, WidthsUnusedForAMinuteAreSweptAtTheNextRender) {
    plat::FakeClock clock(1000);
    plat::ScopedClock useClock(clock);
    BringUpText(m_fake);
    CTextFont* f = GetTextFont(0, 0);
    CSurfaceResource* t = MakeTarget(100, 20);
    f->SetTargetSurface(t);
    f->SetColor(kWhite);
    EXPECT_EQ(f->GetTextWidth("old", 3), 18);
    clock.Advance(59999);
    f->DrawTextCached(0, 0, "new", 3);  // less than a minute since the fonts were made: no sweep
    EXPECT_NE(f->Atlas().FindWidth("old", 59999 + 1000), nullptr);
    clock.Advance(60001);
    f->DrawTextCached(0, 0, "newer", 5);
    EXPECT_EQ(f->Atlas().FindWidth("old", 0), nullptr);
    EXPECT_NE(f->Atlas().FindWidth("newer", 0), nullptr);
    EXPECT_EQ(f->GetTextWidth("old", 3), 18);  // measured again
}

TEST_F(TextDrawTest, TextsWiderThanTheScreenSplitBetweenCharacters) {
    BringUpText(m_fake);
    CTextFont* f = GetTextFont(0, 0);
    CSurfaceResource* t = MakeTarget(1000, 20);
    f->SetTargetSurface(t);
    f->SetColor(kWhite);
    std::string text = "A";
    for (int i = 0; i < 80; ++i) text += kNi;  // 161 bytes, 966 pixels
    f->DrawTextCached(0, 0, text.c_str(), int32_t(text.size()));
    std::vector<std::string> pieces;
    for (const TextCacheEntry& e : f->Atlas().Strings()) pieces.push_back(e.text);
    ASSERT_EQ(pieces.size(), 2u);
    std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    EXPECT_EQ(pieces[0], text.substr(0, 131));  // 131 bytes: 786 + 3 pixels fit in 800
    EXPECT_EQ(pieces[1], text.substr(131));
    EXPECT_EQ(Row(t, 1, 0, 966, Px(t, kWhite)), Blocks(161));

    // One character wider than the screen still ends: drawn alone, cut.
    GetDisplaySettings().screenWidth = 10;
    CTextFont* g = GetTextFont(1, 0);
    g->SetTargetSurface(t);
    g->SetColor(kWhite);
    g->DrawTextCached(0, 5, kNi.c_str(), 2);
    EXPECT_EQ(g->RenderCount(), 1u);
    GetDisplaySettings().screenWidth = 800;
}

TEST_F(TextDrawTest, StylePassesAndTheRingAroundBold) {
    BringUpText(m_fake);
    struct Case {
        uint32_t style;
        std::vector<std::string> rows;  // rows 9 to 21, columns 8 to 17
    } cases[] = {
        {0,
         {"..........", "..........", "..#####...", "..#####...", "..#####...", "..#####...", "..#####...",
          "..#####...", "..#####...", "..#####...", "..........", "..........", ".........."}},
        {2,
         {"..........", "..........", "..#####...", "..#####k..", "..#####k..", "..#####k..", "..#####k..",
          "..#####k..", "..#####k..", "..#####k..", "...kkkkk..", "..........", ".........."}},
        {8,
         {"..........", "..kkkkk...", ".k#####k..", ".k#####k..", ".k#####k..", ".k#####k..", ".k#####k..",
          ".k#####k..", ".k#####k..", ".k#####k..", "..kkkkk...", "..........", ".........."}},
        {4,
         {"..........", "..........", "..######..", "..######..", "..######..", "..######..", "..######..",
          "..######..", "..######..", "..######..", "..######..", "..........", ".........."}},
        {12,
         {"..........", ".kkkkkkkk.", ".k######k.", ".k######k.", ".k######k.", ".k######k.", ".k######k.",
          ".k######k.", ".k######k.", ".k######k.", ".k######k.", ".kkkkkkkk.", ".........."}},
    };
    for (const Case& c : cases) {
        CSurfaceResource* t = MakeTarget(40, 40);
        ASSERT_TRUE(m_renderer->DrawString(t, 10, 10, "A", 0, kWhite, c.style, true));
        for (int y = 9; y <= 21; ++y)
            EXPECT_EQ(Row(t, y, 8, 18, Px(t, kWhite)), c.rows[size_t(y - 9)])
                << "style " << c.style << " row " << y;
    }
    // Outline and bold make two cache entries (black and white), drawn once each.
    EXPECT_EQ(GetTextFont(0, 0)->RenderCount(), 2u);
}

TEST_F(TextDrawTest, DrawStringResultsAndNumbers) {
    BringUpText(m_fake);
    CSurfaceResource* t = MakeTarget(60, 30);
    EXPECT_FALSE(m_renderer->DrawString(t, 0, 0, "", 0, kWhite, 0, true));
    EXPECT_FALSE(m_renderer->DrawString(t, 0, 0, nullptr, 0, kWhite, 0, true));
    EXPECT_FALSE(m_renderer->DrawString(t, 0, 0, "A", 6, kWhite, 0, true));
    EXPECT_TRUE(m_renderer->DrawString(t, 800, 0, "A", 0, kWhite, 0, true));
    EXPECT_TRUE(m_renderer->DrawString(t, -20, 0, "A", 0, kWhite, 0, true));
    EXPECT_TRUE(m_renderer->DrawString(t, 0, 600, "A", 0, kWhite, 0, true));
    EXPECT_EQ(GetTextFont(0, 0)->RenderCount(), 0u);
    ASSERT_TRUE(m_renderer->DrawInt(t, 2, 2, -42, 0, kWhite, 0, true));
    EXPECT_EQ(Row(t, 3, 0, 22, Px(t, kWhite)), ".." + Blocks(3) + "..");
    ASSERT_TRUE(m_renderer->DrawUInt(t, 2, 15, 4000000000u, 0, kWhite, 0, true));
    EXPECT_EQ(Row(t, 16, 0, 60, Px(t, kWhite)), ".." + Blocks(9) + "####");
    // Without the colour key the text stands on white.
    CSurfaceResource* u = MakeTarget(20, 20);
    ASSERT_TRUE(m_renderer->DrawString(u, 2, 2, "A", 0, kRed, 0, false));
    EXPECT_EQ(Row(u, 3, 0, 12, Px(u, kRed)), ".?#####????.");
}

TEST_F(TextDrawTest, QueuedStringsDrawInOrderAndTheQueueHoldsAHundred) {
    BringUpText(m_fake);
    CSurfaceResource* t = MakeTarget(40, 20);
    for (int i = 0; i < CTextRenderer::QUEUE_SIZE; ++i)
        ASSERT_TRUE(m_renderer->QueueString(t, 2, 2, "A", 0, i == 99 ? kBlue : kRed, 0));
    EXPECT_FALSE(m_renderer->QueueString(t, 2, 2, "A", 0, kWhite, 0));
    EXPECT_FALSE(m_renderer->QueueString(t, 2, 2, "", 0, kWhite, 0));
    EXPECT_EQ(m_renderer->QueueCount(), 100);
    m_renderer->FlushQueuedStrings();
    EXPECT_EQ(m_renderer->QueueCount(), 0);
    EXPECT_EQ(Row(t, 3, 0, 10, Px(t, kBlue)), "..#####...");  // the last one lies on top

    std::string longText = "A";
    for (int i = 0; i < 200; ++i) longText += kNi;
    ASSERT_TRUE(m_renderer->QueueString(t, 0, 0, longText.c_str(), 0, kWhite, 0));
    EXPECT_EQ(std::string(m_renderer->Queued(0).text), longText.substr(0, 257));
}

TEST_F(TextDrawTest, AStringQueuedWithARunIsDrawnByTheFlushAsWithout) {
    // The version line is queued every frame with its run: the flush lays it
    // out and draws it from the run after, the same as a plain queued string
    // also when the text changes to one as long, and a text too wide for one
    // piece is not laid out.
    BringUpText(m_fake);
    CSurfaceResource* withRun = MakeTarget(800, 600);
    CSurfaceResource* plain = MakeTarget(800, 600);
    CTextRun run;
    const struct {
        std::string text;
        bool laidOutAfter;
    } cases[] = {{"v 1.0", true}, {"v 1.0", true}, {"v 2.0", true}, {std::string(200, 'w'), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (CSurfaceResource* t : {withRun, plain}) t->FillSurface(kBackground, nullptr);
        ASSERT_TRUE(m_renderer->QueueString(plain, 30, 40, c.text.c_str(), 0, kWhite, TEXT_STYLE_SHADOW));
        ASSERT_TRUE(
            m_renderer->QueueString(withRun, 30, 40, c.text.c_str(), 0, kWhite, TEXT_STYLE_SHADOW, &run));
        m_renderer->FlushQueuedStrings();
        int differ = 0, ink = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                differ += Pixels(withRun).At(x, y) != Pixels(plain).At(x, y);
                ink += Pixels(withRun).At(x, y) != kBackground;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(ink, 0);
        EXPECT_EQ(run.IsLaidOut(), c.laidOutAfter);
    }
}

TEST_F(TextDrawTest, FormattedTextPlacesAndCentresLines) {
    BringUpText(m_fake);
    CSurfaceResource* t = MakeTarget(300, 60);
    m_renderer->DrawFormattedText(t, 100, 10, 10, 2, "AB\\nCD\\c255000000EF\\aC\\nGH\\nIJ", 1, 12, 0);
    const uint16_t white = Px(t, kWhite), red = Px(t, kRed);
    // Line 1 at y 10 from x 100, its second run red; line 2 centred on x + 3 * 10.
    EXPECT_EQ(Row(t, 11, 98, 126, white), ".." + Blocks(2) + "?????.?????...");
    EXPECT_EQ(Row(t, 11, 112, 126, red), Blocks(2) + "..");
    EXPECT_EQ(Row(t, 23, 122, 138, red), ".." + Blocks(2) + "..");
    for (int y : {0, 35, 47}) EXPECT_EQ(Row(t, y, 0, 300, white), std::string(300, '.')) << y;
    EXPECT_EQ(CountFormattedTextLines("AB\\nCD\\c255000000EF\\aC\\nGH\\nIJ", 10), 4);
    EXPECT_EQ(CountFormattedTextLines(std::string(10001, 'x').c_str(), 10), 1);
}

TEST_F(TextDrawTest, EditTextCaretBlinksAndCompositionIsMarked) {
    plat::FakeClock clock(0);
    plat::ScopedClock useClock(clock);
    BringUpText(m_fake);
    CSurfaceResource* t = m_d3d->GetRenderTarget();
    auto draw = [&](const EditComposition* comp) {
        t->FillSurface(kBackground, nullptr);
        m_renderer->DrawEditText(t, 2, true, 20, 30, 10, "ABCD\r\nEF", 0, kWhite, 0, true, comp);
    };
    draw(nullptr);
    plat::raster::Surface& p = Pixels(t);
    EXPECT_EQ(p.At(32, 30), 0);  // caret: 2 pixels wide, a line high, after "AB"
    EXPECT_EQ(p.At(33, 42), 0);
    EXPECT_EQ(p.At(31, 30), kBackground);
    EXPECT_EQ(p.At(34, 30), kBackground);
    EXPECT_EQ(Row(t, 44, 18, 34, Px(t, kWhite)), ".." + Blocks(2) + "..");  // "EF" on the next line
    clock.Advance(CTextRenderer::CARET_BLINK_MS);
    draw(nullptr);
    EXPECT_EQ(p.At(32, 30), kBackground);

    EditComposition comp{1, 2, 1, 1};
    draw(&comp);
    EXPECT_EQ(p.At(30, 42), 0);            // the composed bytes underlined
    EXPECT_EQ(p.At(38, 42), kBackground);  // not past them
    EXPECT_EQ(p.At(25, 35), 0);            // the clause boxed
    EXPECT_EQ(p.At(29, 30), 0);

    // The marks show without the focus too; the caret needs the focus and a place.
    clock.Advance(CTextRenderer::CARET_BLINK_MS);
    draw(&comp);
    EXPECT_EQ(p.At(33, 36), 0);  // the caret over "C", in its visible half-second
    for (auto [caret, focused] : {std::pair{2, false}, std::pair{-1, true}}) {
        t->FillSurface(kBackground, nullptr);
        m_renderer->DrawEditText(t, caret, focused, 20, 30, 10, "ABCD\r\nEF", 0, kWhite, 0, true, &comp);
        EXPECT_EQ(p.At(30, 42), 0) << caret;
        EXPECT_EQ(p.At(33, 36), Px(t, kWhite)) << caret;  // "C" without a caret
    }
}

TEST_F(TextDrawTest, RealFontInkIsOnlyTheTextColour) {
    plat::FreeTypeFontBackend freetype;
    BringUpText(freetype);
    CSurfaceResource* t = MakeTarget(300, 60);
    const uint32_t yellow = 0x00FFFF;
    const std::string japanese = "\x82\xA0\x82\xA2\x82\xA4\x93\xFA\x96\x7B";
    ASSERT_TRUE(m_renderer->DrawString(t, 5, 5, "Quill 42", 0, yellow, 0, true));
    ASSERT_TRUE(m_renderer->DrawString(t, 5, 25, japanese.c_str(), 5, yellow, 0, true));
    int ink = 0, right = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) {
            uint16_t v = Pixels(t).At(x, y);
            ASSERT_TRUE(v == kBackground || v == Px(t, yellow)) << x << "," << y;
            if (v != kBackground) ++ink, right = std::max(right, x);
        }
    EXPECT_GT(ink, 100);
    EXPECT_LT(right, 5 + GetTextFont(5, 0)->GetTextWidth(japanese.c_str(), int32_t(japanese.size())) + 1);
}

}  // namespace
