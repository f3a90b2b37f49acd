// Events: talking to a walker starts a field script or a visual event on the
// client, and the client's reports of how an event went (request 108) are logged; a choice
// record (request 108 kind 2) comes back to the client as message 68 form 2,
// so that its selection settles. The world file's lines:
//
//   event-talk WALKER NUMBER FUNCTION   request 20 (talk) on the walker named
//                                       WALKER orders the field script NUMBER
//                                       (four digits) at its FUNCTION
//   event-show WALKER NUMBER FUNCTION   the same for the visual event NUMBER
//
// A visual event plays on a stage of its own and gives the field up: once
// the client reports its end (108 kind 0, or kind 1 when it was stopped)
// the server sends the field back as after a map change (21, the own
// character on its tile, then everyone in view once the map is ready).
//
// The sample world's Elder starts "ElderTalk" of field script 0001, the
// Seer "StartEvent" of visual event 0380.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

std::unique_ptr<CHallFeature> MakeEventsFeature();
