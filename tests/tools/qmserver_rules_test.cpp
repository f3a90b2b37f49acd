// The table of what each request needs of the player's state: a request
// finds the row of the longest name it begins with, part by part, under the
// name the log gives it; and the maintainers' table in docs/local-server.md
// is the code's, row for row.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/request_bytes.h"
#include "tests/support/temp_dir.h"
#include "tools/qmserver/server_rules.h"

namespace {

using namespace qmreq;

// Naming and lookup are checked apart: RequestName turns the bytes into a name and an NPC id, and
// FindRequestRule is then given the expected name, so a wrong name does not also upset the lookup.
TEST(QmServerRulesTest, ARequestFindsTheRowOfItsLongestName) {
    struct Case {
        const char* what;
        Bytes request;
        const char* name;  // as the log gives it
        const char* rule;  // the row found (null: none)
        uint32_t npcId;
    };
    // The four id bytes after a 5 go to npcId and stay out of the name: 5, 500001, 9, 3, 0 gives
    // "5/9/3", which has its own row, while "5/9/2" has none and falls back to "5". For 81 the
    // second byte is left out as well: 81, 1, 3, 0 gives "81/3/0".
    const Case cases[] = {
        {"a fight club entry", Bytes{5} + U32(500001) + Bytes{9, 2, 0}, "5/9/2", "5", 500001},
        {"leaving the fight club's queue", Bytes{5} + U32(500001) + Bytes{9, 3, 0}, "5/9/3", "5/9/3", 500001},
        {"the club storage's close", Bytes{5} + U32(500003) + Bytes{7, 1, 1}, "5/7/1", "5/7/1", 500003},
        {"the club storage's money", Bytes{5} + U32(500003) + Bytes{7, 1, 6} + U32(5), "5/7/6", "5/7",
         500003},
        {"the own club's storage", Bytes{5} + U32(500003) + Bytes{10, 0}, "5/10/0", "5/10", 500003},
        {"an NPC's window closed", Bytes{5} + U32(500002) + Bytes{129}, "5/129", "5/129", 500002},
        {"a deal names its keeper", Bytes{5} + U32(500002) + Bytes{128, 1}, "5/128/1", "5/128", 500002},
        {"a talk", Bytes{20} + U32(500004), "20", "20", 500004},
        {"a talk cut short", Bytes{20, 1}, "20", "20", 0},
        {"a split", Bytes{48, 8} + U16(0) + U16(0) + U16(1), "48/8", "48/8", 0},
        {"a bag's other move", Bytes{48, 1} + U16(0), "48/1", "48", 0},
        {"a warp", Bytes{60, 1, 2}, "60/1", "60", 0},
        {"a club's settings", Bytes{61, 3, 1}, "61/3", "61", 0},
        {"founding a club", Bytes{61, 1, 0}, "61/1", "61/1", 0},
        {"ending fishing", Bytes{78, 2, 5}, "78/2/5", "78/2/5", 0},
        {"cooking", Bytes{78, 3, 4, 1}, "78/3/4", "78", 0},
        {"a waiting room's start", Bytes{81, 1, 3, 0}, "81/3/0", "81/3/0", 0},
        {"a waiting room's chat", Bytes{81, 1, 3, 5}, "81/3/5", "81", 0},
        {"beginning an exchange", Bytes{74, 0} + U32(700000), "74/0", "74/0", 0},
        {"the version, of the log-in", Bytes{0, 0, 103, 65}, "0", "0", 0},
        {"the terms' checksum", Bytes{15, 3}, "15/3", "15", 0},
        {"the map ready", Bytes{57}, "57", "57", 0},
        {"a code the server does not serve", Bytes{200}, "200", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 99, so those expecting 0 pass only if RequestName writes the 0 itself,
        // even for a talk too short to hold an id.
        uint32_t npcId = 99;
        EXPECT_EQ(RequestName(c.request, &npcId), c.name);
        EXPECT_EQ(npcId, c.npcId);
        const CRequestRule* rule = FindRequestRule(c.name);
        if (!c.rule) {
            EXPECT_EQ(rule, nullptr);
            continue;
        }
        // A null rule must end the test here, since the next line reads through it.
        ASSERT_NE(rule, nullptr);
        EXPECT_STREQ(rule->name, c.rule);
    }
}

// The documented table lists every rule of the code with its needs, and no
// other.
TEST(QmServerRulesTest, TheDocumentedTableIsTheCodes) {
    std::ifstream file(qmtest::SourceDir() + "/docs/local-server.md");
    ASSERT_TRUE(file.good());
    std::string line;
    // The heading must match to the letter; otherwise the loop runs to the end of the file and the
    // check below fails.
    while (std::getline(file, line) && line != "### The rules of each request") {
    }
    ASSERT_TRUE(file.good()) << "no section of the rules";
    std::vector<std::string> documented;
    bool inTable = false;
    while (std::getline(file, line)) {
        if (line.rfind("| request |", 0) == 0) {
            inTable = true;
            continue;
        }
        // The separator also begins with "| ", so it has to be skipped before the row check or it
        // would be collected as a rule.
        if (!inTable || line.rfind("| ---", 0) == 0) continue;
        // The first line that is no row ends the table, so later tables are not read.
        if (line.rfind("| ", 0) != 0) break;
        documented.push_back(line);
    }
    std::vector<std::string> code;
    for (const CRequestRule& rule : RequestRules())
        code.push_back(std::string("| ") + rule.name + " | " + rule.what + " | " +
                       RequestNeedWords(rule.needs) + " |");
    // Whole lines are compared in order, so a moved row or extra padding in a cell fails too.
    EXPECT_EQ(documented, code);
}

}  // namespace
