// A row of the server's ability table for the tests: id, name, kind, order
// key, up to three (material, count) pairs, the money and the second cost.
#pragma once
#include <string>
#include <vector>

#include "data/row_table_mgr.h"

namespace abilitytest {

inline std::vector<std::string> AbilityRow(int id, const char* name, int kind, int order, int64_t money = 0,
                                           int64_t second = 0, std::vector<int> materials = {}) {
    std::vector<std::string> row(CRowTableMgr::COLUMN_COUNT, "0");
    row[0] = std::to_string(id);
    row[1] = name;
    row[2] = "";
    row[3] = std::to_string(kind);
    row[4] = std::to_string(order);
    for (size_t n = 0; n < materials.size() && n < 6; ++n) row[5 + n] = std::to_string(materials[n]);
    row[11] = std::to_string(money);
    row[12] = std::to_string(second);
    return row;
}

}  // namespace abilitytest
