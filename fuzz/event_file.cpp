// Fuzzes the event file reader as both kinds, then runs each loaded event's
// first function for up to 100 frames of a fake clock with no world: no map,
// characters, windows or sound.
#include "script/event_file.h"

#include <cstdint>

#include "core/byte_source.h"
#include "fuzz/fuzz_file.h"
#include "platform/clock.h"
#include "script/event_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallSilentBoxes();
    // Every input starts at the same time, so that one that fails fails
    // again alone (the clock would otherwise run on from input to input).
    static plat::FakeClock clock;
    clock.SetMilliseconds(100000);
    plat::SetClock(&clock);
    for (const uint8_t kind : {EVENT_FIELD_SCRIPT, EVENT_VISUAL}) {
        CMemorySource source(data, size, "fuzz");
        EventFileData file;
        if (!ReadEventFile(source, kind == EVENT_VISUAL, file, nullptr) || file.functions.empty()) continue;
        CEventScript event;
        if (!event.LoadData(kind, "fuzz", file) || !event.StartFunction(file.functions[0].name)) continue;
        // At most 100 frames, and no more list steps than 16 for each input
        // byte, so that one input's run stays linear in its size.
        uint64_t steps = 0;
        for (int frame = 0; frame < 100 && steps <= 16 * uint64_t(size) && event.Update(); ++frame) {
            clock.Advance(33);
            if (const CEventFunction* running = event.Running()) steps += running->LastFrameSteps();
        }
    }
    return 0;
}
