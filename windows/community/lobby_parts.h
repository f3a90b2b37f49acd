// What the room lobbies' windows share: placing and enabling their controls,
// their edit boxes, the player's level and money, closing a lobby window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/message.h"
#include "ui/base_window.h"

class CAniObject;
class CChar;
class CEditBox;

namespace lobby {

// Window events that close a lobby window: the map let go, the server changed.
inline constexpr uint32_t LOBBY_MAP_RELEASED_EVENT = 85, LOBBY_SERVER_CHANGE_EVENT = 86;

// The message's record as the type its id carries, marked read.
template <class Payload>
Payload* As(CMsg* msg) {
    return ReadRecord<Payload>(msg->m_pPayload.get());
}

void Centre(CBaseWindow* window);
// The window's own picture: motion 0 in the direction.
void SetFrameDirection(CBaseWindow* window, uint8_t direction);
// An edit box of the window with the limit, white text and the text; keys
// go to the window first.
CEditBox* MakeBox(CBaseWindow* parent, const char* name, uint32_t limit, const char* text, bool numeric);
void PlaceBox(CEditBox* box, int32_t x, int32_t y, const WindowRect& input);
void Place(const CWeakRef& control, int32_t x, int32_t y);
void PlaceBar(const CWeakRef& control, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t BarPos(const CWeakRef& control);
void SetBarMaximum(const CWeakRef& control, int32_t maximum);
void DrawImageAt(CAniObject* image, int32_t x, int32_t y);
bool IsControl(const CWeakRef& ref, const CBaseWindow* control);
// Hides a lobby window of the name when it shows.
void CloseIfOpen(const char* name);
CChar* OwnChar();
uint32_t OwnLevel();
uint32_t OwnMoney();
// A close event: hides the window when the kind asks for it; true when it did.
bool CloseOnEvent(CBaseWindow* window, uint32_t event, bool closes);

// Update of a list's REFRESH: enabled again once the pause has passed since
// the last request.
void ReenableAfterPause(CBaseWindow* refresh, uint32_t last, uint32_t pause);
// Return in a waiting room: the active chat box sends its text (and is
// emptied) or, empty, lets go; true when the box was active.
bool SendChatOnReturn(CEditBox* chat, uint8_t lobby);
// The blink of a window's frame while asked: every 300 ms between white and
// (200, 200, 200); untinted otherwise.
void BlinkFrame(CAniObject* frame, bool blinking, uint32_t* last, uint8_t* on);
// "name : text" cut at 511 bytes, then into pieces of at most the bytes,
// never inside a double-byte character; nothing for an empty text.
std::vector<std::string> CutChatLine(const char* name, const char* text, size_t pieceBytes);
// Tab among the boxes: the next one (Shift: the previous), wrapping; the
// first when none is active.
void TabAmong(CEditBox* const* boxes, int count);

}  // namespace lobby

// A control that stays drawn but takes no input, and back.
void DisableRoomControl(CBaseWindow* control);
void EnableRoomControl(CBaseWindow* control);
