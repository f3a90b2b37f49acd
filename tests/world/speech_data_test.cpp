// Speech texts written by qmmap, read with the server's substitution table.
#include "world/map/speech_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "data/meta_cache.h"
#include "tests/support/golden_image.h"
#include "tests/support/meta_fixtures.h"
#include "tests/world/world_fixture.h"

using namespace worldtest;

namespace {

class SpeechDataTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_pMetaCache = &m_cache;
    }
    void TearDown() override {
        g_pMetaCache = nullptr;
        WorldFixture::TearDown();
    }
    void WriteSpeech(int32_t map, const std::string& text) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.SPC", map);
        m_dir.WriteFile(name, SpeechBytes(text));
    }
    void Substitutions(const std::vector<std::vector<std::string>>& rows) {
        qmtest::PutMetaTable(m_cache, SPEECH_SUBSTITUTION_TABLE, qmtest::MetaRowsData(rows));
    }
    CMetaCache m_cache{m_dir.Path() + "/cache.dat"};
};

TEST_F(SpeechDataTest, MarkersAreReplacedFromTheServerTable) {
    const SpeechSubstitutions table = {
        {"NAME", "Mia"}, {"ECHO", "<[NAME]> and <[NAME]>"}, {"SELF", "<[SELF]>!"}};
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"Hello <[NAME]>.", "Hello Mia."},
        {"no markers", "no markers"},
        {"<[NAME]><[NAME]>", "MiaMia"},
        {"unclosed <[NAME", "unclosed __NAME"},
        {"<[NAME]> then <[open", "Mia then __open"},
        {"<[UNKNOWN]>", "___________"},                   // seven letters: eleven underscores
        {"<[name]>", "________"},                         // keys compare whole and case-sensitive
        {"<[ECHO]>", "Mia and Mia"},                      // a replacement's markers are replaced too
        {"<[SELF]>", "________" + std::string(64, '!')},  // 64 replacements, then underscores
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SubstituteSpeech(c.text, table), c.expected);
    }
}

// The rule as it reads: after each replacement the search starts again at
// the beginning of the text.
std::string SubstituteFromTheStart(std::string text, const SpeechSubstitutions& table) {
    int replaced = 0;
    for (size_t pos = text.find("<["); pos != std::string::npos; pos = text.find("<[")) {
        const size_t end = text.find("]>", pos + 2);
        if (end == std::string::npos) {
            text[pos] = text[pos + 1] = '_';
            break;
        }
        const std::string* r = replaced < SPEECH_MAX_REPLACEMENTS
                                   ? table.Find(std::string_view(text).substr(pos + 2, end - pos - 2))
                                   : nullptr;
        if (r) ++replaced;
        text.replace(pos, end + 2 - pos, r ? *r : std::string(end + 2 - pos, '_'));
    }
    return text;
}

// Markers that a replacement makes with what stands beside it, or that nest,
// come out as the search from the start makes them.
TEST_F(SpeechDataTest, ResumingGivesWhatSearchingFromTheStartGives) {
    const SpeechSubstitutions table = {{"NAME", "Mia"},
                                       {"LT", "<"},
                                       {"TAIL", "x<"},
                                       {"OPEN", "<[NA"},
                                       {"EMPTY", ""},
                                       {"BR", "[NAME]>"},
                                       {"TWO", "<[NAME]<[NAME]>]>"},
                                       {"DEEP", "(<[ECHO]>)"},
                                       {"ECHO", "<[NAME]> and <[NAME]>"},
                                       {"SELF", "<[SELF]>!"}};
    const char* texts[] = {
        "<[LT]>[NAME]>",          "<[TAIL]>[NAME]>",   "<[OPEN]>ME]>",     "<<[EMPTY]>[NAME]>",
        "<[LT]><[BR]>",           "<[TWO]>",           "<[DEEP]><[DEEP]>", "a<[NAME]b]>c",
        "<[<[NAME]>]>",           "<[SELF]> <[NAME]>", "<[EMPTY]<[",       "]><[NAME]><",
        "<[LT]><[EMPTY]>[NAME]>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SubstituteSpeech(text, table), SubstituteFromTheStart(text, table));
    }
}

// A row of the server's table that names itself: each replacement adds
// 10,000 bytes and the marker again (sent compressed, the row takes well
// under a kilobyte). A marked text stops short of what the talk window can
// show, and the marker left becomes underscores; the texts after it share
// what is left of the file's budget.
TEST_F(SpeechDataTest, ARowThatNamesItselfStopsAtWhatTheTalkWindowShows) {
    Substitutions({{"K", std::string(10000, 'k') + "<[K]>"}, {"NAME", "Mia"}});
    std::string text = "scrambled 0\n";
    for (int id = 1; id <= 4; ++id) text += "text " + std::to_string(id) + " \"Hello <[NAME]>, <[K]>\"\n";
    WriteSpeech(3, text);
    CSpeechData speech;
    speech.Load(3);
    ASSERT_EQ(speech.GetTextCount(), 4);
    // A fifth copy would not fit.
    EXPECT_TRUE(speech.GetTextAt(0) == "Hello Mia, " + std::string(40000, 'k') + "_____");
    for (int32_t i = 0; i < speech.GetTextCount(); ++i) {
        const std::string shown = speech.GetTextAt(i);
        EXPECT_LE(shown.size(), SPEECH_MAX_TEXT_BYTES);
        EXPECT_EQ(shown.rfind("Hello Mia, ", 0), 0u);
    }
    EXPECT_TRUE(BoxTexts().empty());
}

// A damaged 8 MB speech file: a text of nothing but markers, and as many
// short marked texts as the rest holds. What substitution adds to all of
// them stays within the file's budget, and the markers no key matches turn
// to underscores in one pass.
TEST_F(SpeechDataTest, ADamagedLargeFileMakesNoMoreThanItsBudget) {
    Substitutions({{"K", std::string(2000, 'k') + "<[K]>"}, {"x", "y"}});
    std::vector<uint8_t> file = {0};
    auto u16 = [&](uint32_t v) { file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    std::string markers;
    while (markers.size() < (4u << 20)) markers += "<[?]><[x]>";
    const std::string marked = "<[K]>";
    const uint32_t shortTexts =
        uint32_t(((SPEECH_MAX_FILE_BYTES - 64) - markers.size()) / (6 + marked.size()));
    u32(1 + shortTexts);
    u16(1), u32(uint32_t(markers.size()));
    file.insert(file.end(), markers.begin(), markers.end());
    for (uint32_t i = 0; i < shortTexts; ++i) {
        u16(2), u32(uint32_t(marked.size()));
        file.insert(file.end(), marked.begin(), marked.end());
    }
    ASSERT_LE(file.size(), SPEECH_MAX_FILE_BYTES);
    m_dir.WriteFile("0004.SPC", file);
    CSpeechData speech;
    speech.Load(4);
    ASSERT_EQ(speech.GetTextCount(), int32_t(1 + shortTexts));
    std::string expected;
    for (size_t n = 0; n < markers.size() / 10; ++n)
        expected += n < SPEECH_MAX_REPLACEMENTS ? "_____y" : "__________";
    EXPECT_TRUE(speech.GetTextAt(0) == expected);
    uint64_t added = 0;
    for (int32_t i = 1; i < speech.GetTextCount(); ++i) {
        const size_t length = std::strlen(speech.GetTextAt(i));
        EXPECT_LE(length, SPEECH_MAX_TEXT_BYTES);
        added += length - marked.size();
    }
    EXPECT_LE(added, file.size() * SPEECH_MEMORY_PER_BYTE + SPEECH_MAX_TEXT_BYTES);
    EXPECT_GT(added, 0u);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SpeechDataTest, LoadsScrambledTextsAndReportsUnknownIds) {
    Substitutions({{"NAME", "Mia"}});
    WriteSpeech(7, "scrambled 1\ntext 5 \"Hi <[NAME]>\"\ntext 6 \"\"\ntext 5 \"second\"\n");
    CSpeechData speech;
    speech.Load(7);
    ASSERT_EQ(speech.GetTextCount(), 3);
    EXPECT_STREQ(speech.GetText(5), "Hi Mia");  // the first text of the id
    EXPECT_EQ(speech.GetText(6), nullptr);      // empty: no text, nothing reported
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(speech.GetText(9), nullptr);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

TEST_F(SpeechDataTest, TheSameMapIsNotLoadedAgainAndAMissingFileIsQuiet) {
    WriteSpeech(7, "scrambled 0\ntext 1 \"first\"\n");
    CSpeechData speech;
    speech.Load(7);
    WriteSpeech(7, "scrambled 0\ntext 1 \"changed\"\n");
    speech.Load(7);
    EXPECT_STREQ(speech.GetText(1), "first");
    speech.Load(8);
    EXPECT_EQ(speech.GetTextCount(), 0);
    EXPECT_EQ(speech.GetMapNumber(), 8);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SpeechDataTest, DamagedFilesKeepTheTextsReadBefore) {
    const std::vector<uint8_t> bytes = SpeechBytes("scrambled 0\ntext 1 \"one\"\ntext 2 \"two\"\n");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t kept;
    };
    std::vector<uint8_t> bigCount = bytes;
    bigCount[4] = 0x10;  // 2^28 texts
    std::vector<uint8_t> bigLength = bytes;
    bigLength[16] = 0xFF;  // the second text's length
    const Case cases[] = {
        {"cut in the count", {0, 2}, 0},
        {"cut in the second text", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), 1},
        {"count beyond the data", bigCount, 0},
        {"length beyond the data", bigLength, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSpeechData speech;
        const size_t before = m_boxes.Boxes().size();
        EXPECT_FALSE(speech.LoadBytes(c.bytes.data(), c.bytes.size(), "0001.SPC", {}));
        EXPECT_EQ(m_boxes.Boxes().size(), before + 1);
        EXPECT_EQ(speech.GetTextCount(), c.kept);
    }
}

// Seeds of the speech fuzz target, written by the map tool: clear and
// scrambled texts, markers that nest, refer to themselves or are left open,
// empty texts, repeated and extreme ids. With QM_REFRESH_GOLDEN=1 this
// rewrites them.
TEST_F(SpeechDataTest, FuzzSeedsAreFilesTheMapToolWrites) {
    const struct {
        const char* name;
        const char* text;
    } seeds[] = {
        {"plain.spc", "scrambled 0\ntext 1 \"Welcome.\"\n"},
        {"scrambled_markers.spc",
         "scrambled 1\ntext 1 \"Hi <[NAME]>\"\ntext 2 \"<[A]>\"\ntext 3 \"<[SELF]>\"\ntext 4 \"open <[\"\n"},
        {"empty_and_repeated.spc",
         "scrambled 0\ntext 0 \"\"\ntext 7 \"first\"\ntext 7 \"again\"\ntext 65535 \"last\"\n"},
        {"scrambled_plain.spc", "scrambled 1\ntext 9 \"no markers at all, a longer line to unscramble\"\n"},
    };
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const std::vector<uint8_t> bytes = SpeechBytes(seed.text);
        ASSERT_FALSE(bytes.empty());
        CSpeechData speech;
        EXPECT_TRUE(speech.LoadBytes(bytes.data(), bytes.size(), seed.name, {{"NAME", "Mia"}}));
        EXPECT_TRUE(qmtest::MatchesFuzzSeed("speech_file", seed.name, bytes));
    }
}

}  // namespace
