// The field's weather: every client whose map is ready in the field is told
// the weather (message 31: kind and strength). The world file's line, or the
// command line's `--weather KIND STRENGTH` (which comes after the file's):
//
//   weather KIND STRENGTH   kind 0-5 (1 rain, 2 snow, 3 fireflies, 5 falling
//                           objects), strength 0-255 (the last line counts)
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

std::unique_ptr<CHallFeature> MakeWeatherFeature();
