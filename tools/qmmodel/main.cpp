/*
 * Registers the mtd kind before the tool runs, so lookups find it.
 */
#include <cstdio>

#include "tools/qmmodel/model_tool.h"
#include "tools/qmmodel/trails/mtd_kind.h"

int main(int argc, char** argv) {
    AddMtdModelKind();
    return RunModelTool(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
