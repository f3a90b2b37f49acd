// Readable forms of the world map's location files (.DWM) and the minimap's
// files (.DMM), built into the files by `qmmap worldmap` and `qmmap minimap`
// and dumped back by `qmmap dump`.
//
// .DWM, one item a line:
//   head N                     the first byte (0 when not given)
//   location ID X Y [A B C]    a location: its id, the marker's x and y, and
//                              the three values kept as they are
// .DMM:
//   place X1 Y1 X2 Y2 ROW "label"   a named place: its tile rectangle, its
//                                   marker row and its label (40 bytes at most)
//   plate W H RRGGBB           the name plate, filled with the colour
//   map W H RRGGBB             the map picture, filled with the colour
//   rect plate|map X Y W H RRGGBB   a filled rectangle on either picture
// Both pictures are written as 8-bit palettised span pictures, their palette
// the colours used.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MinimapFile;
struct WorldMapFile;

namespace maptext {

bool BuildWorldMapText(std::string_view text, std::vector<uint8_t>& out, std::string* error);
std::string DumpWorldMap(const WorldMapFile& file);
bool BuildMinimapText(std::string_view text, std::vector<uint8_t>& out, std::string* error);
std::string DumpMinimap(const MinimapFile& file);

}  // namespace maptext
