// The demo data set for a test run in process: a copy of the set the suite
// made once (QM_DEMO_DATA names it), or, for a test binary run on its own,
// the set made here by scripts/make_demo_data with the data tools.
#pragma once
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace qmtest {

// Copies a made set into the folder without the generator's cache (the
// pack's tree and the drawn pictures, several times the set's size), which
// the program never reads.
inline bool CopyDemoData(const std::string& made, const std::string& dir) {
    const std::string command =
        "tar -C '" + made + "' --exclude=./.demo_data_cache -cf - . | tar -C '" + dir + "' -xf -";
    return std::system(command.c_str()) == 0;
}

inline bool MakeDemoData(const std::string& dir, const std::string& toolsDir) {
    const char* made = std::getenv("QM_DEMO_DATA");
    if (made && *made) return CopyDemoData(made, dir);
    const std::string command =
        "'" + SourceDir() + "/scripts/make_demo_data' '" + dir + "' '" + toolsDir + "' >/dev/null";
    return std::system(command.c_str()) == 0;
}

}  // namespace qmtest
