/*
 * Holds the single, non-owned fade maker; setting null removes it.
 */
#include "ui/window_fade.h"

namespace {
IWindowFadeMaker* g_fadeMaker = nullptr;
}  // namespace

void SetWindowFadeMaker(IWindowFadeMaker* maker) {
    g_fadeMaker = maker;
}

IWindowFadeMaker* GetWindowFadeMaker() {
    return g_fadeMaker;
}
