// Fuzzes the speech file reader, then looks every text up. An input that
// begins with 't' carries the server's substitution table first (u16 length,
// then the table's binary rows), stored through the table cache as the
// server sends it; any other input is a speech file read with a fixed table
// whose keys nest and refer to themselves.
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "data/meta_cache.h"
#include "fuzz/fuzz_file.h"
#include "world/map/speech_data.h"

namespace {

void LookEverythingUp(const CSpeechData& speech) {
    volatile size_t sink = 0;
    for (int32_t i = 0; i < speech.GetTextCount(); ++i)
        if (const char* t = speech.GetText(speech.GetId(i))) sink = sink + t[0];
    speech.GetText(0xFFFF);
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallSilentBoxes();
    if (size >= 3 && data[0] == 't') {
        const size_t length = std::min<size_t>(data[1] | size_t(data[2]) << 8, size - 3);
        fuzz::InputFile input("speech_cache");
        input.Write(nullptr, 0);
        CMetaCache cache(input.Path());
        uLongf packedSize = compressBound(uLong(length));
        std::vector<uint8_t> packed(packedSize);
        if (compress2(packed.data(), &packedSize, data + 3, uLong(length), 1) != Z_OK ||
            packedSize > UINT16_MAX)
            return 0;
        cache.StoreTable(SPEECH_SUBSTITUTION_TABLE, uint16_t(packedSize), packed.data());
        g_pMetaCache = &cache;
        CSpeechData speech;
        speech.LoadBytes(data + 3 + length, size - 3 - length, "fuzz.SPC", LoadSpeechSubstitutions());
        g_pMetaCache = nullptr;
        LookEverythingUp(speech);
        return 0;
    }
    static const SpeechSubstitutions kTable = {{"NAME", "Mia"},
                                               {"A", "<[NAME]> and <[B]>"},
                                               {"B", "<[A]>"},
                                               {"SELF", "<[SELF]><[SELF]>"},
                                               {"", "<["}};
    CSpeechData speech;
    speech.LoadBytes(data, size, "fuzz.SPC", kTable);
    LookEverythingUp(speech);
    return 0;
}
