// The field's weather: every client whose map is ready in the field is told
// the weather (message 31: kind and strength). The world file's line, or the
// command line's `--weather KIND STRENGTH` (which comes after the file's):
//
//   weather KIND STRENGTH   kind 0-5 (1 rain, 2 snow, 3 fireflies, 5 falling
//                           objects), strength 0-255 (the last line counts)
//
// The chat line "+weather KIND STRENGTH" (request 14, kind 0) changes the
// weather while the field plays, as the weather turns: everyone whose map is
// ready is told the new one at once, and those who come later find it. A
// kind or strength out of range is not a change: the line goes on to the
// chat.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

std::unique_ptr<CHallFeature> MakeWeatherFeature();
