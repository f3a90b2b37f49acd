// Server messages about the world: objects, the map's weather, data tables,
// map objects, through the running program (see message_chain.h).
#include "tests/app/message_chain.h"

namespace chain {

std::vector<ChainCase> WorldChainCases(ChainState&) {
    return {};
}

}  // namespace chain
