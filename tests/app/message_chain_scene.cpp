// Server messages to the game scene: its lists, forms, notice, name list and
// six values, through the running program (see message_chain.h).
#include "tests/app/message_chain.h"

namespace chain {

std::vector<ChainCase> SceneChainCases(ChainState&) {
    return {};
}

}  // namespace chain
