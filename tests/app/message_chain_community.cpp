// Server messages to the community windows: event log, fortress, mini games,
// lobbies, event input, timers, through the running program (see
// message_chain.h).
#include "tests/app/message_chain.h"

namespace chain {

std::vector<ChainCase> CommunityChainCases(ChainState&) {
    return {};
}

}  // namespace chain
