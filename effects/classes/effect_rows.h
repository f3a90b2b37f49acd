// Factory rows of a family whose effect ids share one class template, each
// id its own class (C<Id>).
#pragma once
#include <cstdint>

#include "effects/base/effect_player_mgr.h"

template <template <uint32_t> class C, uint32_t... Ids>
void SetEffectRows(CEffectFactory& factory) {
    (factory.Set(Ids, CEffectFactory::MakeOf<C<Ids>>), ...);
}
