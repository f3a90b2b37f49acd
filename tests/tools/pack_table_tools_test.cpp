/*
 * Runs the pack tool and the table tool in process and compares what they write, print and return
 * with what went in. The pack tests put a folder into one file and take every entry out again, and
 * do the same with a single zipped file. The table tests build binary tables from text and dump
 * them back, then go through the refusals. Both tools return 0 when done, 1 when the input fails
 * them and 2 when the call itself is wrong.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/tool_run.h"
#include "tools/qmpack/pack_tool.h"
#include "tools/qmtable/table_tool.h"

namespace {

using qmtest::RunTool;
using qmtest::ToolRun;

ToolRun Pack(std::vector<std::string> args) {
    return RunTool(RunPackTool, std::move(args));
}
ToolRun Table(std::vector<std::string> args) {
    return RunTool(RunTableTool, std::move(args));
}

TEST(PackTool, CreateThenCatGivesEveryFileBack) {
    qmtest::TempDir dir;
    // The fixed seed gives the same files on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::map<std::string, std::string> files;
    for (const char* name : {"Data/DATABASE/0037.Z5D", "Data/Ani/0001.z5a", "Data/Ani/Deep/x.bin",
                             "Data/top.txt", "Data/empty.dat"}) {
        std::string content;
        // The file named empty gets no bytes, the others 1000 to 5999.
        size_t n = std::string(name).find("empty") != std::string::npos ? 0 : 1000 + rng() % 5000;
        // Every third byte is one of four values and the rest are random, so the content is
        // neither plain repetition nor pure noise, and it includes zero bytes.
        for (size_t i = 0; i < n; ++i) content += char(rng() % (i % 3 ? 256 : 4));
        files[name] = content;
        dir.WriteFile(name, content);
    }
    std::string pack = dir.Path() + "/QuillMarrow.DAT";
    ToolRun created = Pack({"create", pack, dir.Path() + "/Data", "--key", "0xa7"});
    ASSERT_EQ(created.status, 0) << created.err;

    for (const auto& [name, content] : files) {
        // The pack keeps the root folder's name apart from its entries, so they are asked for
        // without "Data/", which is five characters.
        std::string inPack = name.substr(5);  // below the root folder
        ToolRun cat = Pack({"cat", pack, inPack});
        EXPECT_EQ(cat.status, 0) << name << cat.err;
        EXPECT_EQ(cat.out, content) << name;
    }
    // Lookup must ignore case and take backslashes for slashes.
    EXPECT_EQ(Pack({"cat", pack, "data\\ANI\\deep\\X.BIN"}).out, files["Data/Ani/Deep/x.bin"]);

    ToolRun list = Pack({"list", pack});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("root \"Data\", name key 0xa7"), std::string::npos) << list.out;
    // Folders get lines of their own, ending in a slash, and the empty file is listed like the
    // others.
    for (const char* line : {"  Ani/\n", "  Ani/Deep/\n", "  Ani/Deep/x.bin\n", "  DATABASE/0037.Z5D\n",
                             "         0          8  empty.dat\n"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;

    ToolRun missing = Pack({"cat", pack, "Ani/none.z5a"});
    EXPECT_EQ(missing.status, 1);
    // cat prints a file's content on the standard output, so an error may not put anything there.
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("no such entry"), std::string::npos);
}

TEST(PackTool, RefusesWhatItCannotDo) {
    qmtest::TempDir dir;
    // Catches the message boxes the pack code puts up, so that the test can count them. It has to
    // be in place before the first run.
    plat::ScopedMessageBoxRecorder boxes;
    EXPECT_EQ(Pack({}).status, 2);
    EXPECT_EQ(Pack({"create", dir.Path() + "/p", dir.Path() + "/none"}).status, 1);
    // The key has to fit a byte. 300 does not, which counts as a wrong call and gives 2, while the
    // folder that is not there gives 1.
    EXPECT_EQ(Pack({"create", dir.Path() + "/p", dir.Path(), "--key", "300"}).status, 2);
    dir.WriteFile("notapack", "hello");
    EXPECT_EQ(Pack({"list", dir.Path() + "/notapack"}).status, 1);
    // The count covers the whole test, so the three calls before the list must not have put up a
    // box.
    EXPECT_EQ(boxes.Boxes().size(), 2u);  // the header box and "OpenPack Faild."
}

TEST(PackTool, ZipAndUnzipLooseFiles) {
    qmtest::TempDir dir;
    // A long run of one letter packs very small; the different ending shows whether the last bytes
    // survive.
    std::string in = dir.WriteFile("0001.Z5M", std::string(10000, 'm') + "end");
    ASSERT_EQ(Pack({"zip", in, dir.Path() + "/0001.Z5M.ZIP"}).status, 0);
    ToolRun r = Pack({"unzip", dir.Path() + "/0001.Z5M.ZIP"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(10000, 'm') + "end");
}

TEST(TableTool, BuildThenDumpShowsWhatTheClientReads) {
    qmtest::TempDir dir;
    // The dump has to give this text back letter for letter, so its indentation, quotes and
    // escapes must be those the dump writes. It holds the nested cases too: a table inside a
    // column, and a table with no columns.
    std::string text =
        "table 2\n"
        "  column int code=2\n"
        "    1 65535\n"
        "  column text width=8\n"
        "    \"a \\\"b\\\"\" \"\\x82\\xa0\"\n"
        "  column table\n"
        "    table 1\n"
        "      column list k=2\n"
        "        (1 2)\n"
        "    end\n"
        "    table 0\n"
        "    end\n"
        "  column ref flag=0 kind=2\n"
        "    (1 2) (3 4)\n"
        "end\n";
    std::string desc = dir.WriteFile("t.txt", text);
    ASSERT_EQ(Table({"build", desc, dir.Path() + "/0006.Z5D"}).status, 0);
    ToolRun dump = Table({"dump", dir.Path() + "/0006.Z5D"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out, text);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(dir.Path() + "/0006.Z5D", bytes));
    // One byte short is enough to make the whole table unreadable.
    bytes.resize(bytes.size() - 1);
    dir.WriteFile("cut.Z5D", bytes);
    ToolRun cut = Table({"dump", dir.Path() + "/cut.Z5D"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("not a readable data table"), std::string::npos);
    // 300 is too large for an int column of code 0, though code 2 above takes 65535.
    EXPECT_EQ(
        Table({"build", dir.WriteFile("bad.txt", "table 1 column int code=0 300 end"), dir.Path() + "/x"})
            .status,
        1);
    // Several in one run; the first that fails stops it.
    const std::string one = dir.WriteFile("one.txt", "table 1 column byte 7 end");
    ASSERT_EQ(Table({"build", desc, dir.Path() + "/a.Z5D", one, dir.Path() + "/b.Z5D"}).status, 0);
    EXPECT_EQ(Table({"dump", dir.Path() + "/a.Z5D"}).out, text);
    // The source was written on one line, so this shows that the dump lays a table out its own way
    // whatever the input looked like.
    EXPECT_EQ(Table({"dump", dir.Path() + "/b.Z5D"}).out, "table 1\n  column byte\n    7\nend\n");
    EXPECT_EQ(
        Table({"build", dir.Path() + "/bad.txt", dir.Path() + "/c.Z5D", one, dir.Path() + "/d.Z5D"}).status,
        1);
    // The pair for d.Z5D is good but comes after the bad one, so its absence shows that the run
    // stopped there.
    EXPECT_FALSE(plat::FileExists(dir.Path() + "/d.Z5D"));
    // A text without an output is half a pair, which makes it a wrong call.
    EXPECT_EQ(Table({"build", one}).status, 2);
}

// Each refusal names what went wrong on a line of its own (RunTool checks the
// newline that ends it).
TEST(TableTool, EachRefusalIsALineOfItsOwn) {
    qmtest::TempDir dir;
    const std::string good = dir.WriteFile("good.txt", "table 1 column byte 7 end");
    const std::string table = dir.Path() + "/t.Z5D";
    ASSERT_EQ(Table({"build", good, table}).status, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(table, bytes));
    // One byte too many, unlike one too few, still dumps with status 0, and the extra byte is only
    // reported.
    bytes.push_back(0);
    const std::string longer = dir.WriteFile("longer.Z5D", bytes);
    const std::string missing = dir.Path() + "/none.txt";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // The files are written while this list is being built, before the first case runs. A batch
    // returns 2 when its own text is wrong and 1 when a command in it fails. The last batch has no
    // newline at its end and its command must still be run.
    const Case cases[] = {
        {{"build", missing, table}, 1, "cannot read"},
        {{"build", dir.WriteFile("bad.txt", "table 1 column int code=0 300 end"), table}, 1, "bad.txt: "},
        {{"build", dir.WriteFile("open.txt", "table 1 column byte 7"), table}, 1, "open.txt: "},
        {{"build", good, dir.Path() + "/no/such/folder/t.Z5D"}, 1, "cannot write"},
        {{"dump", missing}, 1, "cannot read"},
        {{"dump", good}, 1, "not a readable data table"},
        {{"dump", longer}, 0, "1 bytes after the table"},
        {{}, 2, "usage: qmtable"},
        {{"batch", missing}, 1, "cannot read"},
        {{"batch", dir.WriteFile("quote.txt", "dump \"t.Z5D\n")}, 2, "a quote is not closed"},
        {{"batch", dir.WriteFile("nested.txt", "batch x\n")}, 2, "a batch cannot start another"},
        {{"batch", dir.WriteFile("fails.txt", "dump " + missing)}, 1, "dump failed (status 1)"},
    };
    for (const Case& c : cases) {
        // The case without arguments needs a name of its own, because back() may not be called on
        // an empty vector.
        SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args[0] + " " + c.args.back());
        const ToolRun run = Table(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

}  // namespace
