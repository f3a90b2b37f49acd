// The two switches of the option window for the characters' signs in the
// field: players' signs and NPCs' signs (both shown at start).
#pragma once

void SetSignDisplay(bool playerSigns, bool npcSigns);
bool ShowsPlayerSigns();
bool ShowsNpcSigns();
