// Whether this build checks what the frame account leaves out and what the
// picture list puts back (plat::FrameAccount, CDrawPictures): every build with
// the tests does (QM_CHECKING, set on the two files that read this where the
// tests are built), whatever its optimisation or NDEBUG, and so does every
// build without NDEBUG.
#pragma once

namespace plat {

#if defined(QM_CHECKING) || !defined(NDEBUG)
inline constexpr bool kCheckingBuild = true;
#else
inline constexpr bool kCheckingBuild = false;
#endif

}  // namespace plat
