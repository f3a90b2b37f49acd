// A window's own fade of the whole screen (the telescope view's 300 ms from
// black). The running program makes them over the scenes' gamma fade; without
// a maker, or when it makes none, a window's fade counts as done at once.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/seam.h"

class IWindowFade {
public:
    virtual ~IWindowFade() = default;
    // Starts (again) from the colour (direction 1) or to it (0), 0x00BBGGRR,
    // over the duration.
    virtual void Start(int32_t direction, uint32_t colour, uint32_t durationMs) = 0;
    // Advances the fade to the clock's time.
    virtual void Update() = 0;
    virtual bool IsFinished() = 0;
};

class IWindowFadeMaker {
public:
    virtual ~IWindowFadeMaker() = default;
    // Null when no fade can be made.
    virtual std::unique_ptr<IWindowFade> MakeWindowFade() = 0;
};

void SetWindowFadeMaker(IWindowFadeMaker* maker);
IWindowFadeMaker* GetWindowFadeMaker();
using ScopedWindowFadeMaker = plat::ScopedInstall<GetWindowFadeMaker, SetWindowFadeMaker>;
