// Server messages to the item windows: deposits, the personal store, the
// exchange, NPC services, pets, through the running program (see
// message_chain.h).
#include "tests/app/message_chain.h"

namespace chain {

std::vector<ChainCase> ItemWindowChainCases(ChainState&) {
    return {};
}

}  // namespace chain
