// The clubs' guardians: monsters that keep a club's ground, each shown to
// everyone in the field with its club's name (message 7, kind 7), whom a
// member of that club moves to one of its four posts (request 77: sub-code
// 0, the post 1-4). The world file's line:
//
//   club-guardian RESOURCE NAME X Y X1 Y1 X2 Y2 X3 Y3 X4 Y4 CLUB
//
// a monster resource (2100000 and up) whose row marks it a guardian, its
// name, the tile it stands on, its four posts and the club's name (the rest
// of the line). The guardians take ids from HALL_FIRST_GUARDIAN_ID in file
// order. A move by a player of no club, of another club than a guardian's,
// or to a post past the fourth is refused (no-guardian), as is a sub-code
// other than 0 (not-served).
#pragma once
#include <cstdint>
#include <memory>

#include "tools/qmserver/hall_feature.h"

inline constexpr uint32_t HALL_FIRST_GUARDIAN_ID = 800000;

std::unique_ptr<CHallFeature> MakeGuardiansFeature();
