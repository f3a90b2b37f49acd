// The event file reader and the command base's parameter getters.
#include "script/event_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/byte_source.h"
#include "script/event_command.h"
#include "tests/support/event_writer.h"
#include "tests/support/golden_image.h"

namespace {

using qmtest::EventWriter;
using qmtest::PByte;
using qmtest::PName;
using qmtest::PShort;
using qmtest::PText;

// Runs the reader over bytes held in memory, so no test here needs a file on disk. The visual flag
// picks the code table; it also changes the row of a failed header, 20 for a visual event and 21
// for a field script.
bool Read(const std::vector<uint8_t>& bytes, bool visual, EventFileData& out, EventFileError& error) {
    CMemorySource source(bytes);
    return ReadEventFile(source, visual, out, &error);
}

// The damage cases overwrite counts in these bytes by offset: the flag at 0, the function count at
// 1 to 4, the first name at 5 to 68, its command count at 69.
std::vector<uint8_t> Sample() {
    EventWriter w;
    w.Function("StartEvent").Command(2, {PText("30")}).Command(0, {PName("Next")});
    w.Function("Next").Command(4);
    return w.Bytes();
}

TEST(EventFileTest, ReadsWhatTheWriterWrites) {
    EventWriter w;
    w.Data().flag = 7;
    w.Function("StartEvent")
        .Command(900, {PByte(1), PShort(8, 5), PByte(0), PShort(7, 3), qmtest::PTriple(1, 2, 3), PText("9"),
                       PByte(255), PShort(2, 0)})
        .Command(300, {PByte(0), PShort(8, 1), qmtest::PTriple(0, 4, 0), qmtest::PPoint(-3, 12), PByte(0),
                       PText("0.5"), PByte(1)})
        .Command(906, {qmtest::PLong(0x12345678)})
        .Command(300, {qmtest::PPoint(EVENT_POINT_LIMIT, -EVENT_POINT_LIMIT)});
    EventFileData data;
    EventFileError error;
    ASSERT_TRUE(Read(w.Bytes(), false, data, error)) << error.reason;
    EXPECT_EQ(data.flag, 7);
    // The size checks are ASSERTs because the lines after them index into the vectors; a short
    // result has to end the test there.
    ASSERT_EQ(data.functions.size(), 1u);
    const auto& commands = data.functions[0].commands;
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].params[4].tripleSecond, 2);
    EXPECT_EQ(commands[1].params[3].x, -3);
    EXPECT_EQ(commands[1].params[3].y, 12);
    // Four different bytes, so a swapped byte order or a value cut to 16 bits would show.
    EXPECT_EQ(commands[2].params[0].longValue, 0x12345678u);
    // The limit itself is accepted with either sign; one past it is refused in the damage test
    // below.
    EXPECT_EQ(commands[3].params[0].x, EVENT_POINT_LIMIT);
    EXPECT_EQ(commands[3].params[0].y, -EVENT_POINT_LIMIT);
}

// Damaged files are refused with the row of text table 16 that says so and
// where it happened.
TEST(EventFileTest, DamagedFilesAreRefusedWithTheirRow) {
    const std::vector<uint8_t> good = Sample();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool visual;
        int row;
        int32_t index;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, false, 21, -1});
    // Three of the five header bytes. Index -1 means the failure belongs to no command.
    cases.push_back({"header cut", {0, 1, 0}, true, 20, -1});
    // A function count the bytes cannot hold.
    std::vector<uint8_t> manyFunctions = good;
    // A function takes at least 68 bytes, its name and its command count, so 1000 of them would
    // need 68,000.
    StoreU32Le(&manyFunctions[1], 1000);
    cases.push_back({"function count", manyFunctions, false, 21, -1});
    // A command count the bytes cannot hold (after the first name).
    std::vector<uint8_t> manyCommands = good;
    // Offset 69 is the five header bytes plus the 64 of the first name. Even commands without
    // parameters take three bytes each.
    StoreU32Le(&manyCommands[5 + 64], 0x40000000);
    cases.push_back({"command count", manyCommands, false, 21, -1});
    const std::vector<uint8_t> one = EventWriter().Command(2, {PText("1")}).Bytes();
    // The parameter's text lies at bytes 77 to 140, so a cut at 100 leaves 23 of its 64 bytes. Its
    // command is the first, hence index 0.
    cases.push_back(
        {"cut in a parameter", std::vector<uint8_t>(one.begin(), one.begin() + 100), false, 15, 0});
    // Code 7 names no class in field scripts; code 700 is a field-script
    // code only.
    cases.push_back({"field code without a class", EventWriter().Command(7).Bytes(), false, 14, 0});
    // The valid command in front shows that the index counts from zero and names the command that
    // failed, here the second.
    cases.push_back({"unknown code", EventWriter().Command(4).Command(700).Bytes(), true, 14, 1});
    // A point no map or screen holds, whose cell times 24 is no integer.
    for (const auto& [x, y] : {std::pair{INT32_MAX, 0}, std::pair{0, INT32_MIN},
                               std::pair{EVENT_POINT_LIMIT + 1, 0}, std::pair{0, -EVENT_POINT_LIMIT - 1}})
        cases.push_back({"point out of range",
                         EventWriter().Command(4).Command(300, {qmtest::PPoint(x, y)}).Bytes(), false, 15,
                         1});
    for (const Case& c : cases) {
        // Made anew for each case, so a row or index left by the case before cannot satisfy the
        // checks.
        EventFileData data;
        EventFileError error;
        EXPECT_FALSE(Read(c.bytes, c.visual, data, error)) << c.what;
        EXPECT_EQ(error.row, c.row) << c.what;
        EXPECT_EQ(error.index, c.index) << c.what;
    }
    // Takes the last case pushed, the point (0, -EVENT_POINT_LIMIT - 1); a case added after the
    // loop of points would change what is compared with the seed.
    EXPECT_TRUE(qmtest::MatchesFuzzSeed("event_file", "point_out_of_range", cases.back().bytes));
}

// A parameter of a type past 12 has no payload: the record keeps its type,
// reads empty, and the parameters after it read on.
TEST(EventFileTest, AnUnknownParameterTypeIsKeptEmptyAndReadingGoesOn) {
    // The first value past the known types and the largest a byte holds.
    for (const uint8_t type : {uint8_t(13), uint8_t(255)}) {
        EventWriter w;
        w.Command(2, {PText("1"), PText("x"), PByte(4)}).Command(4);
        std::vector<uint8_t> bytes = w.Bytes();
        // The second parameter's type, its 64 bytes of text cut out.
        const size_t second = 5 + 64 + 4 + 2 + 1 + 1 + 64;
        // The sum comes to 141: 73 bytes up to the first command, three for its code and count,
        // then 65 for the first parameter.
        bytes[second] = type;
        // Drops bytes 142 to 205, which puts the third parameter's type right behind the unknown
        // one. A reader that skipped a payload here would lose its place, and the later checks on
        // the byte 4 and the second command would fail.
        bytes.erase(bytes.begin() + long(second) + 1, bytes.begin() + long(second) + 1 + 64);
        EventFileData data;
        EventFileError error;
        ASSERT_TRUE(Read(bytes, false, data, error)) << int(type) << ": " << error.reason;
        const auto& commands = data.functions[0].commands;
        ASSERT_EQ(commands.size(), 2u) << int(type);
        ASSERT_EQ(commands[0].params.size(), 3u) << int(type);
        EXPECT_EQ(commands[0].params[1].type, type);
        EXPECT_STREQ(commands[0].params[1].text, "");
        EXPECT_EQ(commands[0].params[2].byteValue, 4) << int(type);
        EXPECT_EQ(commands[1].code, 4) << int(type);
    }
}

TEST(EventFileTest, NamesAndTextsAreTerminatedAfterTheirField) {
    EventWriter w;
    w.Function(std::string(64, 'F'))
        .Command(2, {PText(std::string(64, 'x'))})
        .Command(0, {PName(std::string(30, 'n'))});
    EventFileData data;
    EventFileError error;
    ASSERT_TRUE(Read(w.Bytes(), false, data, error));
    // The name fills its 64 bytes with no zero among them, so equality needs a terminator stored
    // beyond the field.
    EXPECT_EQ(data.functions[0].name, std::string(64, 'F'));
    EXPECT_EQ(std::string(data.functions[0].commands[0].params[0].text), std::string(64, 'x'));
    EXPECT_EQ(std::string(data.functions[0].commands[1].params[0].text), std::string(30, 'n'));
}

TEST(EventFileTest, CodeTablesOfTheTwoKinds) {
    struct Case {
        uint16_t code;
        bool visual;
        int kind;
    };
    // The same code can mean different kinds, as 300 does (38 in a field script, 31 in a visual
    // event), and two codes can share one, as 919 and 914 do. -1 stands for a code the table
    // lacks.
    const Case cases[] = {{300, false, 38}, {500, true, 38}, {300, true, 31},  {919, false, 22},
                          {914, false, 22}, {914, true, -1}, {1100, true, 76}, {1100, false, -1},
                          {100, false, -1}, {6, true, 7},    {6, false, 6},    {8, false, 7}};
    for (const Case& c : cases) EXPECT_EQ(EventCommandKind(c.code, c.visual), c.kind) << c.code;
}

// A command that shows its getters.
class Probe : public CEventCommand {
public:
    Probe() : CEventCommand(3) {}
    using CEventCommand::OptionalByte;
};

TEST(EventFileTest, GettersTakeDefaultsAndEmptyRecordsPastTheCount) {
    EventCommandData data;
    data.params = {PByte(255), PByte(0), PShort(8, 5)};
    Probe probe;
    ASSERT_TRUE(probe.Load(data, nullptr));
    EXPECT_EQ(probe.GetByteParam(0, 9), 9);  // 255: the caller's default
    // A stored 0 is a real value and does not give way to the default.
    EXPECT_EQ(probe.GetByteParam(1, 9), 0);
    EXPECT_EQ(probe.GetByteParam(7, 9), 9);  // past the count: the default
    // Index 3 is the first past the three parameters. The 9 passed in is not used here, unlike in
    // GetByteParam.
    EXPECT_EQ(probe.OptionalByte(3, 9), 0);  // the optional form: 0
    EXPECT_STREQ(probe.GetTextParam(5), "");
    EXPECT_EQ(probe.GetType2Param(5), 0);
    // The stored 5 is added to a base chosen by mode: 2000000 for modes 0 and 2, 2200000 for 1,
    // 2100000 for 3.
    const uint32_t bases[] = {2000005, 2200005, 2000005, 2100005};
    for (uint8_t mode = 0; mode < 4; ++mode) EXPECT_EQ(probe.GetType8Param(2, mode), bases[mode]);
}

}  // namespace
