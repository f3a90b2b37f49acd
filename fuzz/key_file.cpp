// Fuzzes the configuration key readers: the input as "Cardane.INI", read for
// keys of the kinds the program reads from it, in its order and out of it.
#include "core/key_file.h"

#include <cstdint>

#include "fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputFile input("keys");
    if (!input.Write(data, size)) return 0;
    CKeyFile ini(input.c_str());
    volatile float sink = 0;
    for (const char* key :
         {"SCREEN_WIDTH", "SCREEN_HEIGHT", "FULLSCREEN", "SOUND", "PACK_FOLDER", "FONT_FILE", "RUN_VELOCITY",
          "SCREEN_WIDTH", "MISSING", "WALK_VELOCITY", "FILLER", ""}) {
        char text[16];
        ini.ReadIniString(key, text, sizeof text, "");
        // Added as floats: two large values read from the file would overflow an int.
        sink = sink + float(ini.ReadIniLong(key, 1)) + float(ini.ReadIniInt(key, 2)) + float(text[0]) +
               ini.ReadIniFloat(key, 0.f);
    }
    (void)sink;
    return 0;
}
