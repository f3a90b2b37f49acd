/*
 * Checks the batch form of the command line tools, where a text file holds one command per line,
 * and the size limit on their input files. Apart from the word splitting, which is called
 * directly, the checks hand a tool's entry function and an argument list to qmtest::RunTool and
 * judge the returned status, output and error text. Files live in a temporary folder that each
 * check makes for itself, so commands share state only through what earlier lines of the same
 * batch wrote there. A status of 1 goes with a command that failed or a file that could not be
 * read, 2 with a line or call that is malformed.
 */
#include "tools/tool_batch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/data_file_read.h"
#include "platform/bmp_file.h"
#include "platform/paths.h"
#include "tests/support/alloc_meter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"
#include "tools/qmani/ani_tool.h"
#include "tools/qmevent/qmevent_tool.h"
#include "tools/qmimage/image_tool.h"
#include "tools/qmmap/qmmap_tool.h"
#include "tools/qmmedia/media_tool.h"
#include "tools/qmmodel/model_tool.h"
#include "tools/qmpack/pack_tool.h"
#include "tools/qmscript/qmscript_tool.h"
#include "tools/qmserver/qmserver_tool.h"
#include "tools/qmtable/table_tool.h"

using qmtest::ToolRun;

TEST(ToolBatchTest, SplitsALineIntoWords) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Quotes group characters without ending a word, so a"b c"d gives the single word ab cd, and
    // an empty pair still yields an empty word. Inside quotes a backslash keeps the next quote or
    // backslash as plain text. The carriage return counts as a blank, which lets lines with
    // Windows ends split cleanly.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"zip a b", {"zip", "a", "b"}},
        {"  zip\ta   b \r", {"zip", "a", "b"}},
        {R"(zip "a b" c)", {"zip", "a b", "c"}},
        {R"("" x)", {"", "x"}},
        {R"("say \"hi\" \\ there")", {R"(say "hi" \ there)"}},
        {R"(draw a"b c"d)", {"draw", "ab cd"}},
    };
    for (const Case& c : cases) {
        // The leftover word shows that SplitLine replaces the contents of the vector: for an empty
        // line the result must be empty, not "stale".
        std::vector<std::string> words{"stale"};
        std::string error;
        EXPECT_TRUE(toolbatch::SplitLine(c.line, words, &error)) << c.line << ": " << error;
        EXPECT_EQ(words, c.words) << c.line;
    }
    // Three ways to leave a quote open: no closing quote, a line that ends on a backslash inside
    // the quotes, and a lone quote.
    for (const char* bad : {R"(zip "a b)", R"(zip "a\)", R"(")"}) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_FALSE(toolbatch::SplitLine(bad, words, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(ToolBatchTest, RunsEveryLineInOrderInOneCall) {
    qmtest::TempDir dir;
    // The blank in the name forces the batch line to quote it; the other paths are written bare,
    // so the temporary folder's own path must hold no blank.
    const std::string in = dir.WriteFile("in one.bin", "first");
    const std::string p = dir.Path();
    // Comments, blank lines and Windows line ends are skipped; the second line
    // reads what the first wrote.
    const std::string batch =
        dir.WriteFile("batch.txt", "# zip then unzip\r\n\r\nzip \"" + in + "\" " + p + "/a.zip\r\n   \n" +
                                       "zip " + p + "/a.zip " + p + "/b.zip\n#\nunzip " + p + "/a.zip");
    // The last line of the batch has no line end, so the unzip output checked below also proves
    // that an unterminated line is run.
    const ToolRun r = qmtest::RunTool(RunPackTool, {"batch", batch});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(plat::FileExists(p + "/a.zip"));
    EXPECT_TRUE(plat::FileExists(p + "/b.zip"));
    EXPECT_EQ(r.out, "first");  // unzip writes the plain bytes out
}

TEST(ToolBatchTest, TheFirstFailingLineStopsTheBatchAndIsNamed) {
    struct Case {
        const char* name;
        std::string lines;  // "IN" and "DIR" stand for the input file and the folder
        int status;
        const char* error;
        bool firstWritten;  // the line before the bad one ran
    };
    const Case cases[] = {
        {"a command fails", "zip IN DIR/1.zip\nzip DIR/missing DIR/2.zip\nzip IN DIR/3.zip\n", 1,
         "batch.txt:2: zip failed (status 1)", true},
        {"a usage error", "zip IN DIR/1.zip\n\nfrobnicate\nzip IN DIR/3.zip\n", 2,
         "batch.txt:3: frobnicate failed", true},
        {"an open quote", "zip IN DIR/1.zip\nzip \"IN DIR/2.zip\nzip IN DIR/3.zip\n", 2,
         "batch.txt:2: a quote is not closed", true},
        {"a batch in a batch", "batch DIR/batch.txt\nzip IN DIR/3.zip\n", 2,
         "batch.txt:1: a batch cannot start another", false},
    };
    for (const Case& c : cases) {
        qmtest::TempDir dir;
        const std::string in = dir.WriteFile("in.bin", "bytes");
        // One pass over the lines: a folder's random name may itself hold "IN" or "DIR".
        std::string text;
        // Copies the text while swapping the placeholders: "zip IN DIR/1.zip" becomes zip, the
        // input path, then the folder followed by /1.zip. They match anywhere in capitals, so case
        // text must not contain those letters for another purpose. Near the end compare looks at
        // fewer characters and simply does not match.
        for (size_t at = 0; at < c.lines.size();) {
            if (c.lines.compare(at, 3, "DIR") == 0) {
                text += dir.Path();
                at += 3;
            } else if (c.lines.compare(at, 2, "IN") == 0) {
                text += in;
                at += 2;
            } else {
                text += c.lines[at++];
            }
        }
        // The name matters twice: the expected messages start with it, and the nested case names
        // this very file, which would start itself without end if it were not refused.
        const std::string batch = dir.WriteFile("batch.txt", text);
        const ToolRun r = qmtest::RunTool(RunPackTool, {"batch", batch});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
        // The nested batch fails on its first line, so there 1.zip is never written.
        EXPECT_EQ(plat::FileExists(dir.Path() + "/1.zip"), c.firstWritten) << c.name;
        EXPECT_FALSE(plat::FileExists(dir.Path() + "/3.zip")) << c.name << ": a line after the failure ran";
    }
}

TEST(ToolBatchTest, EveryDataToolTakesABatch) {
    qmtest::TempDir dir;
    const std::string empty = dir.WriteFile("empty.txt", "# nothing to do\n");
    const std::string missing = dir.Path() + "/missing.txt";
    struct Tool {
        const char* name;
        toolbatch::Entry entry;
    };
    const Tool tools[] = {{"qmpack", RunPackTool},   {"qmtable", RunTableTool}, {"qmani", RunAniTool},
                          {"qmimage", RunImageTool}, {"qmmap", RunMapTool},     {"qmmedia", RunMediaTool},
                          {"qmmodel", RunModelTool}};
    for (const Tool& t : tools) {
        // A file holding nothing but a comment is a valid batch that does no work and succeeds.
        ToolRun r = qmtest::RunTool(t.entry, {"batch", empty});
        EXPECT_EQ(r.status, 0) << t.name << ": " << r.err;
        // An unreadable batch file is a failure (1), reported under the tool's own name.
        r = qmtest::RunTool(t.entry, {"batch", missing});
        EXPECT_EQ(r.status, 1) << t.name;
        EXPECT_NE(r.err.find(std::string(t.name) + ": cannot read"), std::string::npos) << t.name << r.err;
        // Leaving out the file name is a usage error (2), answered with the usage text.
        r = qmtest::RunTool(t.entry, {"batch"});
        EXPECT_EQ(r.status, 2) << t.name;
        EXPECT_NE(r.err.find("batch FILE"), std::string::npos) << t.name << r.err;
    }
}

// Every file a tool takes as input (the batch itself, a text form, a file to
// dump, to pack or to draw from, a table's rows, a map's picture) is refused
// when it is longer than any data file, before it is read: a wrong name or a
// device given by mistake costs nothing.
TEST(ToolBatchTest, AFileLongerThanAnyDataFileIsRefusedUnread) {
    qmtest::TempDir dir;
    const std::string p = dir.Path();
    // Sparse: each file claims its length without filling the disk.
    const auto overlong = [&](const std::string& relative) {
        const std::string path = dir.WriteFile(relative, "x");
        // One byte past the limit is the smallest length that must be refused. The file has to
        // exist before it can be resized, hence the one-byte write first.
        std::filesystem::resize_file(path, INPUT_FILE_MAX + 1);
        return path;
    };
    const std::string big = overlong("big.bin");
    overlong("pack/inside.bin");
    // The table and the map below are short themselves, so a refusal in their cases must come from
    // the overlong file they lead to.
    dir.WriteFile("table.txt", "table auto\nend\n");
    overlong("table.d/big.rows");
    const std::string map = dir.WriteFile("map.txt", "size 1 1\ndef 1 kind 1 picture big.pic\n");
    overlong("big.pic");
    plat::RgbPicture sheet;
    sheet.width = sheet.height = 1;
    sheet.pixels = {0};
    // A missing sheet could also end in "cannot read" and let the dtx case pass for the wrong
    // reason, so the setup stops here if it was not written.
    ASSERT_TRUE(plat::WriteBmp(p + "/sheet.bmp", sheet));
    struct Case {
        const char* name;
        toolbatch::Entry entry;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"batch", RunPackTool, {"batch", big}},
        {"qmpack zip", RunPackTool, {"zip", big, p + "/out"}},
        {"qmpack create", RunPackTool, {"create", p + "/out.dat", p + "/pack"}},
        {"qmtable build", RunTableTool, {"build", big, p + "/out"}},
        {"qmtable rows", RunTableTool, {"build", p + "/table.txt", p + "/out"}},
        {"qmtable dump", RunTableTool, {"dump", big}},
        {"qmani dump", RunAniTool, {"dump", big}},
        {"qmani write", RunAniTool, {"write", big, p + "/out"}},
        {"qmevent build", RunEventTool, {"build", big, p + "/out.EVT"}},
        {"qmevent dump", RunEventTool, {"dump", big}},
        {"qmscript build", RunScriptTool, {"build", big, p + "/out"}},
        {"qmscript dump", RunScriptTool, {"dump", big}},
        {"qmmodel build", RunModelTool, {"build", big, p + "/out", "obj"}},
        {"qmmodel dump", RunModelTool, {"dump", big, "obj"}},
        {"qmmedia list build", RunMediaTool, {"list", "build", big, p + "/out"}},
        {"qmmedia list dump", RunMediaTool, {"list", "dump", big}},
        {"qmmedia info", RunMediaTool, {"info", big}},
        {"qmmap stage", RunMapTool, {"stage", big, p + "/out.Z5F"}},
        {"qmmap dump", RunMapTool, {"dump", overlong("big.Z5F")}},
        {"qmmap build", RunMapTool, {"build", big, p}},
        {"qmmap picture", RunMapTool, {"build", map, p}},
        {"qmimage draw", RunImageTool, {"draw", p + "/out.bmp", big}},
        {"qmimage dtx", RunImageTool, {"dtx", p + "/out", p + "/sheet.bmp", big}},
        {"qmimage dtx-text", RunImageTool, {"dtx-text", p + "/out", big}},
        {"qmserver world", RunQmserverTool, {"--world", big}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun r{};
        size_t peak = 0;
        {
            // The meter lives only around the run, and its peak is taken before it goes, so the
            // strings built by the checks below are not counted.
            qmtest::AllocMeter meter;
            r = qmtest::RunTool(c.entry, c.args);
            peak = meter.Peak();
        }
        EXPECT_NE(r.status, 0) << r.err;
        // The status alone would also accept a usage error; the text shows that the file itself
        // was turned down.
        EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
        // The bound is 16 MiB (16,777,216 bytes), room for a tool's ordinary work. It tells a
        // refusal from a full read only as long as INPUT_FILE_MAX is larger than that.
        EXPECT_LE(peak, size_t(16) << 20) << "the file was read";
    }
}
