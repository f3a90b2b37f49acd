// Teams with the server's own players (the world file's "player" lines):
// a player invites one of them, it says yes, and the two make a team.
// hall_team.cpp says which requests it takes. It also logs the option
// requests (27), which change nothing on this server.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

std::unique_ptr<CHallFeature> MakeTeamFeature();
