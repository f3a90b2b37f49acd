/*
 * Keeps two flags in memory, set together by one call and read through one getter each.
 */
#include "ui/sign_display.h"

namespace {

bool g_playerSigns = true;
bool g_npcSigns = true;

}  // namespace

void SetSignDisplay(bool playerSigns, bool npcSigns) {
    g_playerSigns = playerSigns;
    g_npcSigns = npcSigns;
}

bool ShowsPlayerSigns() {
    return g_playerSigns;
}

bool ShowsNpcSigns() {
    return g_npcSigns;
}
