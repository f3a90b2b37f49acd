// The demo's art for picture tests, linked (or copied) into the folder the
// windows read it from.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/ui/demo_pack.h"

namespace demoart {

// Every animation and texture sheet of demo/pack, or those numbered in `only`
// ("5000" and the like), into the folder `into`. The suite makes the demo
// data once a run and names it in QM_DEMO_DATA: its generator keeps the
// pack's tree in .demo_data_cache/QuillMarrow, and the art is taken from
// there. A piece it does not hold, or every piece for a test binary run on
// its own, is built with our tools once a process.
inline void LinkDemoArt(const std::string& into, const std::vector<std::string>& only = {}) {
    static std::unique_ptr<qmtest::TempDir> built, work;
    if (!built) {
        built = std::make_unique<qmtest::TempDir>();
        work = std::make_unique<qmtest::TempDir>();
    }
    const char* made = std::getenv("QM_DEMO_DATA");
    const std::string tree = made && *made ? std::string(made) + "/.demo_data_cache/QuillMarrow/" : "";
    for (const ArtPiece& piece : DemoArtPieces(only)) {
        std::filesystem::path from = tree + piece.InPack();
        std::error_code error;
        if (tree.empty() || !std::filesystem::is_regular_file(from, error)) {
            from = built->Path() + "/" + piece.Built();
            if (!std::filesystem::exists(from, error)) {
                BuildArtPiece(piece, built->Path(), work->Path());
                if (::testing::Test::HasFatalFailure()) {
                    std::filesystem::remove(from, error);
                    return;
                }
            }
        }
        const std::filesystem::path to = into + "/" + piece.Built();
        std::filesystem::remove(to, error);
        std::filesystem::create_hard_link(from, to, error);
        if (error) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace demoart
