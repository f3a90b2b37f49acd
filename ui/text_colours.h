// The plain colours the windows draw their texts and outlines in (0xBBGGRR).
#pragma once

#include <cstdint>

inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;
