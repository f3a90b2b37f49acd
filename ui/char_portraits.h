// The portraits of the playable-character types that windows show beside a
// character's name: one image a type, made from the type's portrait
// animation in the character resource table.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "data/char_resource_mgr.h"

class CAniObject;

using CharTypePortraits = std::array<std::unique_ptr<CAniObject>, size_t(PLAYER_TYPE_COUNT)>;

// One image a type, the type's portrait animation in the motion and
// direction; null for a type without a portrait (or without the tables).
CharTypePortraits MakeCharTypePortraits(uint8_t motion, uint8_t direction);
// The portrait of a type; null for a type outside 0-13 or one without a portrait.
CAniObject* CharTypePortrait(const CharTypePortraits& portraits, int32_t type);
