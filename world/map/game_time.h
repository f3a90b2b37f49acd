// The game's time of day as the server last gave it (map message 84), with
// the moment it came: the clock window runs its hands on from there.
#pragma once
#include <cstdint>

extern uint8_t GameHour;
extern float GameMinute;
extern uint32_t GameTimeStamp;  // timeGetTime() when the time came; 0 before

// Stores the hour and minute with the current time.
void SetGameTime(uint8_t hour, uint8_t minute);
// Runs the game time on to now: a game minute every 5,000 ms, whole hours
// carried and wrapped at 24; the stamp becomes now. A time never set (stamp
// 0) only takes the stamp: its first advance does not count the time since 0.
void AdvanceGameTime(uint32_t now);
