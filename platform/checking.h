// Whether this build checks what the frame account leaves out and what the
// picture list puts back (plat::FrameAccount, CDrawPictures): every build with
// the tests does (QM_CHECKING, set on the two files that read this where the
// tests are built), whatever its optimisation or NDEBUG, and so does every
// build without NDEBUG.
#pragma once
#include <cstdint>

namespace plat {

#if defined(QM_CHECKING) || !defined(NDEBUG)
inline constexpr bool kCheckingBuild = true;
#else
inline constexpr bool kCheckingBuild = false;
#endif

// Whether such a build checks the nth use in a row of what was kept (a
// frame left out, a picture put back): the first, second, fourth, eighth and
// sixteenth after each change, then one in sixteen. What a kept picture got
// wrong stays on the screen until it is drawn again, so it is still there
// for a later check to find, without drawing every still frame twice.
inline constexpr bool CheckedInARow(uint32_t n) {
    return n != 0 && (((n & (n - 1)) == 0 && n <= 16) || n % 16 == 0);
}

}  // namespace plat
