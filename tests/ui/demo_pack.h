// The demo data's own art and tables for picture tests: the animations and
// texture sheets of demo/pack built with our tools as scripts/make_demo_data
// builds them, into the folder the program reads them from, and the demo's
// table texts.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "data/data_table_text.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"
#include "tools/qmani/ani_tool.h"
#include "tools/qmimage/image_tool.h"

namespace demoart {

inline constexpr uint16_t kBackground = 0x8410;

inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

inline bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

inline TablePlan DemoTable(const std::string& file) {
    TablePlan plan;
    std::string error;
    const std::string path = qmtest::SourceDir() + "/demo/pack/DATABASE/" + file;
    std::vector<TableRowsText> parts;
    EXPECT_TRUE(ReadTableSource(path, parts, &error) &&
                ParseTableText(qmtest::ReadTextFile(path), parts, plan, &error))
        << file << ": " << error;
    return plan;
}

// Text tables 0, 10 and 14 as the demo holds them.
inline std::map<int, std::vector<std::string>> DemoTexts() {
    std::map<int, std::vector<std::string>> texts;
    for (const auto& [table, file] :
         {std::pair{0, "0037.Z5D.txt"}, {10, "0088.Z5D.txt"}, {14, "0092.Z5D.txt"}}) {
        const TablePlan plan = DemoTable(file);
        texts[table] = plan.columns.empty() ? std::vector<std::string>{} : plan.columns[0].texts;
    }
    return texts;
}

// A piece of the demo's art: an animation (DAC/NAME.z5a.txt, built as
// NAME.z5a) or a texture sheet (TEX/NAME.DTX.ZIP.draw.txt with its
// .units.txt, built as NAME.DTX).
struct ArtPiece {
    std::string stem;  // "5000" and the like
    bool sheet = false;

    std::string Built() const { return stem + (sheet ? ".DTX" : ".z5a"); }
    // Where scripts/make_demo_data puts it in the pack's tree.
    std::string InPack() const { return sheet ? "TEX/" + stem + ".DTX.ZIP" : "DAC/" + stem + ".z5a"; }
};

// Every animation and texture sheet of demo/pack, or those numbered in
// `only`; a number in `only` that names neither fails the test.
inline std::vector<ArtPiece> DemoArtPieces(const std::vector<std::string>& only = {}) {
    const std::string pack = qmtest::SourceDir() + "/demo/pack/";
    std::vector<ArtPiece> pieces;
    const std::tuple<const char*, std::string, bool> kinds[] = {{"DAC", ".z5a.txt", false},
                                                                {"TEX", ".DTX.ZIP.draw.txt", true}};
    for (const auto& [folder, tail, sheet] : kinds) {
        std::vector<std::string> names = FilesIn(pack + folder);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (!EndsWith(name, tail)) continue;
            ArtPiece piece{name.substr(0, name.size() - tail.size()), sheet};
            if (only.empty() || std::find(only.begin(), only.end(), piece.stem) != only.end())
                pieces.push_back(piece);
        }
    }
    for (const std::string& wanted : only)
        if (std::none_of(pieces.begin(), pieces.end(), [&](const ArtPiece& p) { return p.stem == wanted; }))
            ADD_FAILURE() << "the demo has no animation or texture sheet " << wanted;
    return pieces;
}

// Builds a piece of the demo's art with our tools into the folder `into`
// (work: a folder for the drawn picture of a sheet).
inline void BuildArtPiece(const ArtPiece& piece, const std::string& into, const std::string& work) {
    const std::string pack = qmtest::SourceDir() + "/demo/pack/";
    if (!piece.sheet) {
        const auto run = qmtest::RunTool(
            RunAniTool, {"write", pack + "DAC/" + piece.stem + ".z5a.txt", into + "/" + piece.Built()});
        ASSERT_EQ(run.status, 0) << piece.stem << ": " << run.err;
        return;
    }
    const std::string bmp = work + "/drawn.bmp";
    const std::string tex = pack + "TEX/" + piece.stem + ".DTX.ZIP";
    auto run = qmtest::RunTool(RunImageTool, {"draw", bmp, tex + ".draw.txt"});
    ASSERT_EQ(run.status, 0) << piece.stem << ": " << run.err;
    run = qmtest::RunTool(RunImageTool, {"dtx", into + "/" + piece.Built(), bmp, tex + ".units.txt"});
    ASSERT_EQ(run.status, 0) << piece.stem << ": " << run.err;
}

}  // namespace demoart
