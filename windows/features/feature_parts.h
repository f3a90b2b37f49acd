// What the feature windows share: their pictures and their lists' scroll bars.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class CAniObject;
class CBaseWindow;
class CMessageBox;

// A picture of the named animation playing the motion in the direction, or
// null when the animation is missing.
std::unique_ptr<CAniObject> MakeFeatureImage(const char* animation, uint8_t motion, uint8_t direction);
// Draws it at the screen point (nothing for null).
void DrawFeatureImage(CAniObject* image, int32_t x, int32_t y);

// The window's own picture plays the motion in the direction, drawn over
// the window rather than under it (nothing without a picture).
void ShowWindowPicture(CBaseWindow& window, uint8_t motion, uint8_t direction);

// The window's child control with the name, or null.
CBaseWindow* FindChildControl(const CBaseWindow& window, const char* name);

// A scroll bar follows a mouse move with the button held only while the
// press began on the bar or its thumb; a move after a press elsewhere in its
// window (a list row) leaves it. True when the move is for the control.
bool ScrollBarTakesMove(CBaseWindow* control);

// A message box with the text and only an OK button, raised by the owner
// (see RaiseMessageBox); the box, or null without a window manager.
CMessageBox* ShowFeatureOkBox(CBaseWindow* owner, const char* text);

// A text in the colour (red in the low byte) with the windows' shadow, at the screen point.
void DrawFeatureText(int32_t x, int32_t y, const char* text, uint32_t colour);

// What an item's line in a list shows: the name cut to its room of bytes
// with "..." and the suffix after it; hovered, a name longer than its room
// is shown whole with the suffix in the tooltip instead (whole is set).
struct ItemNameLine {
    std::string text;
    bool whole = false;
};
ItemNameLine MakeItemNameLine(const char* name, int room, const std::string& suffix, bool hovered);
