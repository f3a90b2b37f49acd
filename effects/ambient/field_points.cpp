/*
 * Looks the field up on each call and keeps nothing between calls.
 */
#include "effects/ambient/field_points.h"

#include "anim/ani_services.h"

namespace ambient {

IsoPoint Camera() {
    IAniField* field = GetAniField();
    return field ? field->GetScrollPosition() : IsoPoint{};
}

bool ScreenToMap(int32_t x, int32_t y, float* mapX, float* mapY) {
    IAniField* field = GetAniField();
    const CIsoView* view = field ? field->GetIsoView() : nullptr;
    // The outputs stay unwritten on failure.
    if (!view) return false;
    // Detail within the tile is lost: a point in tile (3, 4) gives (72, 48).
    const IsoPoint tile = view->ScreenToTile(x, y);
    *mapX = float(tile.x * 24);
    *mapY = float(tile.y * 12);
    return true;
}

}  // namespace ambient
