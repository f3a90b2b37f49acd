// qmevent: an event file's readable form builds the file the client reads,
// the dump shows it back in the same form (or why the client refuses it),
// and the fuzz target's seeds are event files it builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "platform/paths.h"
#include "script/event_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"
#include "tools/qmevent/event_text.h"
#include "tools/qmevent/qmevent_tool.h"

namespace {

using qmtest::RunTool;

// Every parameter type once, in a field script of two functions.
constexpr char kEveryParam[] = R"(# every parameter type
flag 7
function Start
  902 b1 h8:2 b0 h7:1 b255 b0
  300 b0 h8:0 p-3,12 r500,2,1 h11:65535 l4294967295 h2:9 h3:8 h5:7 h9:6 u13 u255
  0 n"Next"
  908 h7:3 t"a \"quoted\" \\ text" n""
function Next
  1
)";

// Turns readable text into file bytes through the library, without the tool, so the tests can hold
// one against the other. visual chooses which table of codes the text is checked against. A parse
// error is reported here but does not end the test, so the caller still gets bytes, of whatever
// was read.
std::vector<uint8_t> Build(const std::string& text, bool visual) {
    EventFileData data;
    std::string error;
    EXPECT_TRUE(ParseEventText(text, visual, data, &error)) << error;
    CByteWriter out;
    WriteEventFile(data, out);
    return out.Take();
}

// Goes round once: text to file with the tool, the same text to bytes with the library, and the
// file's dump back to bytes. All three must agree, so a mistake in either direction shows.
TEST(QmeventTest, BuildAndDumpShowTheSameFile) {
    qmtest::TempDir dir;
    const std::string text = dir.WriteFile("all.txt", std::string(kEveryParam));
    const std::string file = dir.Path() + "/0001.EVT";
    const qmtest::ToolRun built = RunTool(RunEventTool, {"build", text, file});
    ASSERT_EQ(built.status, 0) << built.err;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(file, bytes));
    EXPECT_EQ(bytes, Build(kEveryParam, false));
    // Flag, function count, then the first function's 64-byte name.
    ASSERT_GT(bytes.size(), 5u + EVENT_NAME_SIZE);
    EXPECT_EQ(bytes[0], 7);
    // The count is stored lowest byte first, and the sample has two functions, Start and Next.
    EXPECT_EQ(LoadU32Le(bytes.data() + 1), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 5)), "Start");

    const qmtest::ToolRun dumped = RunTool(RunEventTool, {"dump", file});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    // These parts hold the parameters most easily spoiled on the way: a negative number and the
    // largest 16-bit and 32-bit values.
    EXPECT_NE(dumped.out.find("p-3,12 r500,2,1 h11:65535 l4294967295"), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find("h9:6 u13 u255\n"), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find(R"(t"a \"quoted\" \\ text")"), std::string::npos) << dumped.out;
    // What the dump shows builds the same file again.
    EXPECT_EQ(Build(dumped.out, false), bytes);
}

// Texts and names the readable form has to escape or quote: the dump of a
// file holding them builds back to the same bytes.
TEST(QmeventTest, EveryDumpBuildsBackToTheSameBytes) {
    // Line breaks, a leading hash, a backslash and an empty text each mean something in the
    // readable form, so they break the file unless the dump escapes them.
    const char* const texts[] = {"two\nlines",      "a carriage\r\nreturn", "ends in a feed\n",
                                 "# not a comment", "back\\n slash",        ""};
    // Must have as many entries as the texts, because one index runs through both.
    const char* const names[] = {"Two words", "", "tab\there", "with \"quotes\"", "hash#name", "line\nfeed"};
    EventFileData data;
    data.flag = 3;
    // Each function gets one command with two texts, one counted from the front and one from the
    // back. For i = 0 these are "two\nlines" and the empty text, so every text appears twice, once
    // in each place.
    for (size_t i = 0; i < std::size(names); ++i) {
        EventCommandData command;
        command.code = 908;
        for (const char* text : {texts[i], texts[std::size(texts) - 1 - i]}) {
            EventParam p;
            p.type = 0;
            // strncpy fills the rest of the field with zeros, so no leftover bytes get into the
            // file that is compared below.
            std::strncpy(p.text, text, EVENT_TEXT_SIZE);
            command.params.push_back(p);
        }
        data.functions.push_back({names[i], {command}});
    }
    CByteWriter writer;
    WriteEventFile(data, writer);
    const std::vector<uint8_t> bytes = writer.Take();
    qmtest::TempDir dir;
    const std::string file =
        dir.WriteFile("0002.EVT", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const qmtest::ToolRun dumped = RunTool(RunEventTool, {"dump", file});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    const std::string text = dir.WriteFile("back.txt", dumped.out);
    // This name ends in .EVT like the first file's, because the ending decides which table of
    // codes the build uses.
    const std::string rebuilt = dir.Path() + "/0003.EVT";
    const qmtest::ToolRun built = RunTool(RunEventTool, {"build", text, rebuilt});
    ASSERT_EQ(built.status, 0) << built.err << "\n" << dumped.out;
    std::vector<uint8_t> back;
    ASSERT_TRUE(plat::ReadWholeFile(rebuilt, back));
    EXPECT_EQ(back, bytes) << dumped.out;
}

// The tool has no option for the kind of event: .VET means visual and .EVT means field script, for
// both build and dump. The same text, and later the same bytes, must pass under one name and fail
// under the other.
TEST(QmeventTest, TheOutputNameGivesTheKind) {
    // 1100 (the movie) is a code of visual events only.
    qmtest::TempDir dir;
    const std::string visual =
        dir.WriteFile("v.txt", std::string("function StartEvent\n  1100 t\"a.avi\"\n"));
    EXPECT_EQ(RunTool(RunEventTool, {"build", visual, dir.Path() + "/0379.VET"}).status, 0);
    const qmtest::ToolRun refused = RunTool(RunEventTool, {"build", visual, dir.Path() + "/0001.EVT"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("line 2: code 1100 is not one of the field-script table"), std::string::npos)
        << refused.err;
    // The same bytes dumped as the other kind are refused for their code.
    std::vector<uint8_t> bytes;
    // Copies the good visual file under a field-script name, so only the name can be the cause of
    // the refusal.
    ASSERT_TRUE(plat::ReadWholeFile(dir.Path() + "/0379.VET", bytes));
    const std::string asFieldPath =
        dir.WriteFile("0379.EVT", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const qmtest::ToolRun asField = RunTool(RunEventTool, {"dump", asFieldPath});
    EXPECT_EQ(asField.status, 1);
    EXPECT_NE(asField.err.find("refused (text 16, 14)"), std::string::npos) << asField.err;
    // Commands are counted from 0 within their function, so the first one is command 0.
    EXPECT_NE(asField.err.find("(command 0 of StartEvent, code 1100)"), std::string::npos) << asField.err;
}

// Calls the parser directly, so the error text comes without anything the tool might add. Code 0
// is a known code, and the cases that use it fail on their parameters alone.
TEST(QmeventTest, ABadTextIsRefusedWithItsLine) {
    // Numbers are tried one past their limit: b256 for a byte, h7:65536 for 16 bits, 256 for the
    // last part of r. The long name has 31 characters, which is already too many for an n
    // parameter. The reason is looked up as a part of the error, so some cases leave out the line
    // number.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"1\n", "line 1: a command before the first function"},
        {"function A\n  go\n", "line 2: a line that is not a command: go"},
        {"function A\n  7\n", "line 2: code 7 is not one of the field-script table"},
        {"function A\n  0 n\"open\n", "line 2: a text without its closing quote"},
        {"function A\n  0 b256\n", "a parameter it does not read: b256"},
        {"function A\n  0 h4:1\n", "a parameter it does not read: h4:1"},
        {"function A\n  0 h7:65536\n", "a parameter it does not read"},
        {"function A\n  0 p1\n", "a parameter it does not read: p1"},
        {"function A\n  0 r1,2,256\n", "a parameter it does not read"},
        {"function A\n  0 x1\n", "a parameter it does not read: x1"},
        {"function A\n  0 n\"0123456789012345678901234567890\"\n", "a text longer than its field"},
        {"flag 300\n", "line 1: flag takes a byte"},
        {"function\n", "line 1: function takes a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EventFileData data;
        std::string error;
        EXPECT_FALSE(ParseEventText(c.text, false, data, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(QmeventTest, TheDumpSaysWhyTheClientRefusesAFile) {
    qmtest::TempDir dir;
    const std::vector<uint8_t> good = Build(kEveryParam, false);
    // Writes the bytes under an .EVT name, so each of them is read as a field script. The file is
    // overwritten on every call.
    auto dump = [&](const std::vector<uint8_t>& bytes) {
        const std::string path =
            dir.WriteFile("f.EVT", std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return RunTool(RunEventTool, {"dump", path});
    };
    // The text is the last thing in this file, so taking one byte off its end cuts that parameter
    // and nothing else.
    const std::vector<uint8_t> one = Build("function Start\n  902 b1 t\"text\"\n", false);
    std::vector<uint8_t> manyFunctions = good;
    // Only the count at offset 1 is changed, from 2 to 1000. The functions behind it stay whole,
    // so the refusal must come from checking the count against the file's size.
    StoreU32Le(manyFunctions.data() + 1, 1000);
    // The first case has 3 bytes where flag and count need 5. The third loses the final byte of
    // its only command.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"header cut", {0, 1, 0}, "refused (text 16, 21): the header ends early"},
        {"count past the end", manyFunctions, "refused (text 16, 21): more functions than the file holds"},
        {"text cut", std::vector<uint8_t>(one.begin(), one.end() - 1),
         "refused (text 16, 15): a parameter ends early (command 0 of Start, code 902)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qmtest::ToolRun run = dump(c.bytes);
        EXPECT_EQ(run.status, 1);
        // A refused file prints nothing, not even the functions read before the bad place, so half
        // a dump cannot be mistaken for a whole one.
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // Bytes after the last function are read past, and said.
    std::vector<uint8_t> tail = good;
    tail.push_back(0);
    const qmtest::ToolRun run = dump(tail);
    // Extra bytes do not make the file unreadable: the status is 0 and the count of them goes to
    // the error output.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("1 bytes after the last function"), std::string::npos) << run.err;

    EXPECT_EQ(RunTool(RunEventTool, {"dump", dir.Path() + "/missing.EVT"}).status, 1);
    EXPECT_EQ(RunTool(RunEventTool, {"build", dir.Path() + "/missing", dir.Path() + "/out.EVT"}).status, 1);
    // A missing argument or an unknown command gives 2, a file that cannot be read gives 1.
    EXPECT_EQ(RunTool(RunEventTool, {"dump"}).status, 2);
    EXPECT_EQ(RunTool(RunEventTool, {"make", "a", "b"}).status, 2);
}

// The fuzz target's seeds: the sample world's two event files and a flow
// with a timed team selection, as qmevent builds them.
TEST(QmeventTest, TheFuzzSeedsAreEventFilesItBuilds) {
    // Reads one of the sample world's texts from the source tree. It returns a value, so it cannot
    // use ASSERT, which needs a void function; when the read fails the test is marked as failed
    // and goes on with an empty text.
    auto demo = [](const char* path) {
        std::vector<uint8_t> text;
        EXPECT_TRUE(plat::ReadWholeFile(qmtest::SourceDir() + "/demo/pack/" + path, text)) << path;
        return std::string(text.begin(), text.end());
    };
    const struct {
        const char* name;
        std::string text;
        bool visual;
    } seeds[] = {
        {"elder_talk", demo("FIELDSCRIPT/0001.EVT.txt"), false},
        {"offline_379", demo("VISUALEVENT/0379.VET.txt"), true},
        {"flow_and_selection",
         "function StartEvent\n  911\n  2 t\"3\"\n  0 n\"Next\"\nfunction Next\n"
         "  906 b2 h7:0 t\"1\" t\"100\" t\"1\" t\"0\" l16384\n  908 h7:0 t\"50\" n\"Next\"\n"
         "  909 t\"0\" h7:0 t\"10\" n\"\"\n  907 n\"A\" n\"B\" n\"\" n\"\" n\"\"\n  910\n  3\n",
         false},
    };
    const std::string corpus = qmtest::SourceDir() + "/fuzz/corpus/event_file/";
    // Set to 1, this variable makes the test write the stored seeds anew. Any other value, or
    // none, leaves them alone and only compares.
    const char* refresh = std::getenv("QM_REFRESH_GOLDEN");
    for (const auto& s : seeds) {
        SCOPED_TRACE(s.name);
        const std::vector<uint8_t> seed = Build(s.text, s.visual);
        if (refresh && std::string(refresh) == "1") {
            plat::CreateDirectories(corpus);
            // Rewriting does not skip the check: the seed is read back and compared below like any
            // other.
            ASSERT_TRUE(plat::WriteFileAtomic(corpus + s.name, seed.data(), seed.size()));
        }
        std::vector<uint8_t> stored;
        ASSERT_TRUE(plat::ReadWholeFile(corpus + s.name, stored));
        // The stored seeds must stay equal to what the texts build now. After a wanted change to a
        // text or to the file format they have to be written again, or this fails.
        EXPECT_EQ(stored, seed);
    }
}

}  // namespace
