/*
 * Fills an array indexed by character type with portrait images it owns, and lends them out by
 * type.
 */
#include "ui/char_portraits.h"

#include "anim/ani_object.h"
#include "ui/base_window.h"

CharTypePortraits MakeCharTypePortraits(uint8_t motion, uint8_t direction) {
    CharTypePortraits portraits;
    for (int32_t type = 0; type < PLAYER_TYPE_COUNT; ++type) {
        const uint32_t animation = g_pCharResourceMgr ? g_pCharResourceMgr->GetPortraitAni(type) : 0;
        portraits[size_t(type)] = MakeWindowImage(animation, motion, direction);
    }
    return portraits;
}

CAniObject* CharTypePortrait(const CharTypePortraits& portraits, int32_t type) {
    // The range test runs before the indexing, so -1 gives null; the array keeps ownership.
    return type >= 0 && type < PLAYER_TYPE_COUNT ? portraits[size_t(type)].get() : nullptr;
}
