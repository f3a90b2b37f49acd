// Server messages about characters: skills' hits and uses, value lists,
// signals, sounds, actions, worn items, through the running program (see
// message_chain.h).
#include "tests/app/message_chain.h"

namespace chain {

std::vector<ChainCase> CharacterChainCases(ChainState&) {
    return {};
}

}  // namespace chain
