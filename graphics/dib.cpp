/*
 * Reads pictures from files or memory into one byte buffer and turns them into 16-bit pixels. Load
 * prefers a raw 16-bit copy and otherwise goes to the TGA or BMP loader, which reads the file
 * whole and passes its bytes to LoadFromMemory. The parsers test sizes against the data before
 * they fill m_bits and the fields that describe it. Raw and TGA pictures come out as packed 16-bit
 * pixels at once, while a BMP keeps its padded rows until ConvertTo16 is called, so GetPixels
 * gives null for it before then.
 */
#include "graphics/dib.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/byte_source.h"
#include "data/data_file_read.h"
#include "data/file_resource.h"
#include "data/pack_archive.h"
#include "data/text_tables.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

// Larger pictures than this are refused as corrupt.
constexpr int32_t kMaxSide = 16384;

// The channel that mask selects from pixel, scaled to 8 bits.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
    // An empty mask has no lowest set bit: countr_zero would give 32, and shifting by that is
    // undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    // The mask's own top value becomes 255. With mask 0x7C00 the shift is 10 and max is 31, so a
    // channel of 31 gives 255 and one of 16 gives 16 * 255 / 31 = 131.
    const uint64_t max = mask >> shift;
    return uint8_t(((pixel & mask) >> shift) * 255u / max);
}

enum class Form { kRaw, kTga, kBmp };

// The box text is cut to the buffer by snprintf, so a long name is shortened, not overrun.
void ShowLoadBox(Form form, const char* name) {
    char text[600];
    switch (form) {
        case Form::kRaw:
            std::snprintf(text, sizeof text, "Cannot open file  [%s]", name);
            plat::MessageBox(text, GetTableText(4, 0));
            break;
        case Form::kTga:
            std::snprintf(text, sizeof text, "%s  [%s]", GetTableText(4, 1), name);
            plat::MessageBox(text, GetTableText(4, 2));
            break;
        case Form::kBmp:
            std::snprintf(text, sizeof text, "%s [%s]", GetTableText(4, 1), name);
            plat::MessageBox(text, GetTableText(4, 3));
            break;
    }
}

// Reads a picture file whole. A file that does not open shows the loader's
// box (after the file layer's own question); one the file layer refused has
// shown its box and the loader shows none.
DataFileRead ReadPictureFile(const char* name, std::vector<uint8_t>& out, bool* fromPack) {
    // A null name counts as a missing file, so the loaders show their box with an empty name.
    return name ? ReadDataFile(name, out, DIB_FILE_MAX, fromPack) : DataFileRead::Missing;
}

}  // namespace

// Also sets the status back to kNoMemory, so a caller that wants to report why a load failed must
// save the status first or set it afterwards.
void CDib::Free() {
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_width = m_height = m_bitCount = 0;
    m_tga = m_bottomUp = m_converted = m_alpha = false;
    m_status = kNoMemory;
}

// Changes the recorded size alone; m_bits is not resized. GetVisualRow and ConvertTo16 work out
// addresses from these fields, so they must never describe more pixels than the buffer holds.
void CDib::SetSize(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
}

uint16_t* CDib::GetPixels() {
    if (m_bitCount != 16 || m_bits.empty()) return nullptr;
    return reinterpret_cast<uint16_t*>(m_bits.data());
}

const uint16_t* CDib::GetVisualRow(int32_t r) const {
    const uint16_t* pixels = GetPixels();
    if (!pixels || r < 0 || r >= m_height) return nullptr;
    // A bottom-up picture stores its lowest row first: with a height of 4, shown row 0 is stored
    // row 3.
    const int32_t stored = m_bottomUp ? m_height - 1 - r : r;
    return pixels + size_t(stored) * m_width;
}

uint32_t CDib::GetImageSize() const {
    // 16-bit rows have no padding, so the size follows from the sides. For other depths the
    // buffer's length also counts the row padding.
    if (m_bitCount == 16) return uint32_t(m_width) * uint32_t(m_height) * 2;
    return uint32_t(m_bits.size());
}

// The layout is width and height as 32-bit values, then a has-alpha byte if alphaByte is set, then
// the pixels row by row. Bytes after the last pixel are ignored.
bool CDib::ParseRaw(const uint8_t* data, size_t size, bool alphaByte) {
    const size_t header = alphaByte ? 9 : 8;
    if (size < header) return false;
    const uint32_t w = LoadU32Le(data), h = LoadU32Le(data + 4);
    if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide)) return false;
    // With both sides at most 16384 this is at most 2^29 bytes, which fits size_t. The header was
    // checked first, so size - header below cannot wrap.
    const size_t bytes = size_t(w) * h * 2;
    if (size - header < bytes) return false;
    // The copy also brings the pixels to the start of the buffer; after a 9-byte header they lie
    // at an odd offset in the source.
    m_bits.assign(data + header, data + header + bytes);
    m_width = int32_t(w);
    m_height = int32_t(h);
    m_bitCount = 16;
    m_alpha = alphaByte && data[8] != 0;
    m_converted = true;
    m_bottomUp = false;
    return true;
}

bool CDib::ParseTga(const uint8_t* data, size_t size) {
    if (size < 18) return false;
    const uint8_t idLength = data[0], mapType = data[1], imageType = data[2];
    if (mapType != 0 || (imageType != 2 && imageType != 10)) return false;
    const uint32_t w = LoadU16Le(data + 12), h = LoadU16Le(data + 14);
    const uint8_t depth = data[16];
    // Only 32-bit pixels are read (a run-length picture is read as if it were not).
    if (depth != 32 || w == 0 || h == 0) return false;
    // The picture's id field, of idLength bytes, lies between the 18-byte header and the pixels:
    // an id of 10 bytes puts the first pixel at 28.
    const size_t start = 18 + size_t(idLength);
    const size_t count = size_t(w) * h;
    if (size < start || size - start < count * 4) return false;
    m_bits.resize(count * 2);
    uint16_t* out = reinterpret_cast<uint16_t*>(m_bits.data());
    bool alpha = false;
    const uint8_t* p = data + start;
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint8_t b = p[0], g = p[1], r = p[2], a = p[3];
        // The full 8-bit alpha is tested, before it is cut to 4 bits: an alpha of 250 is stored as
        // 15, the opaque value, yet still marks the picture as having alpha.
        if (a < 255) alpha = true;
        // Keeps the top four bits of each channel: a 255, r 128, g 64, b 32 becomes 0xF842.
        out[i] = uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    }
    m_width = int32_t(w);
    m_height = int32_t(h);
    m_bitCount = 16;
    m_alpha = alpha;
    m_tga = true;
    m_converted = true;
    m_bottomUp = false;
    return true;
}

bool CDib::ParseBmp(const uint8_t* data, size_t size) {
    // 19778 is 0x4D42, the letters BM read as a little-endian number. This is the one failure that
    // sets kNotBmp, which LoadFromMemory passes on; the others end as kCorrupt.
    if (size < 14 || LoadU16Le(data) != 19778) {
        m_status = kNotBmp;
        return false;
    }
    const uint8_t* info = data + 14;
    const size_t rest = size - 14;
    if (rest < 40) return false;
    const uint32_t headerSize = LoadU32Le(info);
    if (headerSize < 40 || headerSize > rest) return false;
    const int32_t w = int32_t(LoadU32Le(info + 4));
    const int32_t hRaw = int32_t(LoadU32Le(info + 8));
    const uint32_t planes = LoadU16Le(info + 12), compression = LoadU32Le(info + 16);
    uint32_t bitCount = LoadU16Le(info + 14);
    const uint32_t clrUsed = LoadU32Le(info + 32);
    // A negative height means rows stored top first. Its lower bound also makes the negation below
    // free of overflow.
    if (planes != 1 || w <= 0 || w > kMaxSide || hRaw == 0 || hRaw < -kMaxSide || hRaw > kMaxSide)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    // Uncompressed rows only (bit-field masks are allowed for 16 and 32 bits).
    if (compression != 0 && !(compression == 3 && (bitCount == 16 || bitCount == 32))) return false;
    uint32_t colours = clrUsed;
    // A count of 0 stands for the full palette, 256 colours at 8 bits. The cap of 256 also covers
    // deeper pictures, which may carry a palette that is only skipped.
    if (colours == 0 && bitCount < 9) colours = 1u << bitCount;
    if (bitCount < 9 && colours > (1u << bitCount)) return false;
    if (colours > 256) return false;
    // Bit-field masks follow a 40-byte header; the larger headers hold them.
    const size_t masks = compression == 3 && headerSize < 52 ? 12 : 0;
    // Counted from info, not from the start of the file: an 8-bit picture with a 40-byte header
    // and 256 colours starts its pixels at 40 + 1024 = 1064.
    const size_t pixelStart = size_t(headerSize) + masks + size_t(colours) * 4;
    const int32_t h = hRaw < 0 ? -hRaw : hRaw;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16. Dividing
    // by the stride below avoids a product that could overflow.
    const size_t stride = ((size_t(w) * bitCount + 31) / 32) * 4;
    if (pixelStart > rest || (rest - pixelStart) / stride < size_t(h)) return false;
    if (bitCount == 16) {
        // 16-bit rows (5-5-5, or the masks given) become 24-bit ones, to be
        // converted to the display's layout like any other BMP.
        uint32_t channel[3] = {0x7C00, 0x03E0, 0x001F};  // red, green, blue
        if (compression == 3)
            for (int i = 0; i < 3; ++i) channel[i] = LoadU32Le(info + 40 + 4 * i);
        const size_t stride24 = ((size_t(w) * 24 + 31) / 32) * 4;
        m_bits.assign(stride24 * h, 0);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = info + pixelStart + size_t(y) * stride;
            uint8_t* out = m_bits.data() + size_t(y) * stride24;
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t p = LoadU16Le(row + 2 * x);
                // Channel 0 is red and goes to the third byte, since 24-bit rows hold blue, green,
                // red.
                for (int i = 0; i < 3; ++i) out[3 * x + 2 - i] = MaskedChannel(p, channel[i]);
            }
        }
        // The new depth is what lets ConvertTo16 accept the widened rows.
        bitCount = 24;
    } else {
        m_bits.assign(info + pixelStart, info + pixelStart + stride * h);
    }
    m_width = w;
    m_height = h;
    m_bitCount = int32_t(bitCount);
    m_bottomUp = hRaw > 0;
    m_converted = false;
    m_tga = false;
    m_alpha = false;
    return true;
}

// Free runs before the bytes are read, so data must not point into this picture's own buffer.
bool CDib::LoadFromMemory(const uint8_t* data, size_t size, bool tga, bool fromPack) {
    Free();
    bool ok;
    if (!data) {
        ok = false;
    } else if (fromPack) {
        // In the pack's form, tga decides whether the header has the alpha byte; ParseRaw leaves
        // m_tga alone, so it is set here.
        ok = ParseRaw(data, size, tga);
        m_tga = tga && ok;
    } else {
        ok = tga ? ParseTga(data, size) : ParseBmp(data, size);
    }
    if (!ok) {
        // Saved before Free wipes it. Null data ends as kCorrupt too.
        const int32_t status = m_status == kNotBmp ? kNotBmp : kCorrupt;
        Free();
        m_status = status;
        return false;
    }
    m_status = kLoaded;
    return true;
}

// Expects the 9-byte header with the alpha byte, whether the file comes from the pack or not, so
// it does not ask which. A missing file also ends as kCorrupt.
bool CDib::LoadRawFile(const char* name) {
    std::vector<uint8_t> bytes;
    Free();
    const DataFileRead read = ReadPictureFile(name, bytes, nullptr);
    if (read != DataFileRead::Read || !ParseRaw(bytes.data(), bytes.size(), true)) {
        Free();
        m_status = kCorrupt;
        if (read != DataFileRead::Refused) ShowLoadBox(Form::kRaw, name ? name : "");
        return false;
    }
    m_status = kLoaded;
    return true;
}

bool CDib::LoadTgaFile(const char* name) {
    std::vector<uint8_t> bytes;
    bool fromPack = false;
    const DataFileRead read = ReadPictureFile(name, bytes, &fromPack);
    // The old picture is cleared by LoadFromMemory, so when the file is not read at all the object
    // keeps what it held.
    if (read != DataFileRead::Read || !LoadFromMemory(bytes.data(), bytes.size(), true, fromPack)) {
        if (read != DataFileRead::Refused) ShowLoadBox(Form::kTga, name ? name : "");
        return false;
    }
    return true;
}

bool CDib::LoadBmpFile(const char* name) {
    std::vector<uint8_t> bytes;
    bool fromPack = false;
    const DataFileRead read = ReadPictureFile(name, bytes, &fromPack);
    if (read != DataFileRead::Read || !LoadFromMemory(bytes.data(), bytes.size(), false, fromPack)) {
        if (read != DataFileRead::Refused) ShowLoadBox(Form::kBmp, name ? name : "");
        return false;
    }
    return true;
}

// A null name fails without a box. When a raw copy is found tga is not used, and IsTga is false
// afterwards.
bool CDib::Load(const char* name, bool tga) {
    if (!name) return false;
    const std::string raw = std::string(name) + "2";
    uint32_t size = 0, stored = 0;
    const bool inPack =
        g_bUsePackFile && g_pPackFile && g_pPackFile->FindPackEntry(raw.c_str(), &size, &stored);
    if (inPack || plat::FileExists(raw)) return LoadRawFile(raw.c_str());
    return tga ? LoadTgaFile(name) : LoadBmpFile(name);
}

namespace {

// One 24-bit pixel (blue, green, red) in the 16-bit layout of the kind.
template <int Kind>
uint16_t PackPixel(uint32_t b, uint32_t g, uint32_t r) {
    // The low bits are dropped, not rounded: r 255, g 128, b 8 gives 0x7C00 | 0x0200 | 1 = 0x7E01.
    if constexpr (Kind == 1 || Kind == 5) return uint16_t(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
    if constexpr (Kind == 2) return uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
    if constexpr (Kind == 3) return uint16_t(((b & 0xF8) << 8) | ((g & 0xFC) << 3) | (r >> 3));
    // The alpha bits are set to 15, since 24-bit pixels carry none.
    if constexpr (Kind == 4) return uint16_t(0xF000 | ((r & 0xF0) << 4) | (g & 0xF0) | (b >> 4));
    return 0;
}

// The kind is chosen once for the whole picture, not again for each pixel.
template <int Kind>
void PackRows(const uint8_t* bits, size_t stride, int32_t width, int32_t height, uint16_t* dst) {
    for (int32_t y = 0; y < height; ++y) {
        // Each row starts from the stride to step over the padding, while dst runs on without
        // gaps. The row order stays, so m_bottomUp still holds.
        const uint8_t* row = bits + size_t(y) * stride;
        for (int32_t x = 0; x < width; ++x, row += 3) *dst++ = PackPixel<Kind>(row[0], row[1], row[2]);
    }
}

}  // namespace

// A 16-bit picture returns true whatever kind is asked for, with its layout unchanged. Palette and
// 32-bit pictures fail.
bool CDib::ConvertTo16(int32_t kind) {
    if (m_bitCount == 16) return true;
    if (m_converted || m_bitCount != 24 || m_bits.empty()) return false;
    if (kind < 1 || kind > 5) return false;
    // Must be the same rounding ParseBmp used for the rows in m_bits.
    const size_t stride = ((size_t(m_width) * 24 + 31) / 32) * 4;
    std::vector<uint8_t> out(size_t(m_width) * m_height * 2);
    uint16_t* dst = reinterpret_cast<uint16_t*>(out.data());
    switch (kind) {
        case 2:
            PackRows<2>(m_bits.data(), stride, m_width, m_height, dst);
            break;
        case 3:
            PackRows<3>(m_bits.data(), stride, m_width, m_height, dst);
            break;
        case 4:
            PackRows<4>(m_bits.data(), stride, m_width, m_height, dst);
            break;
        default:
            PackRows<1>(m_bits.data(), stride, m_width, m_height, dst);
            break;
    }
    // The new pixels replace the old ones only when complete; the 24-bit rows are freed with out.
    m_bits.swap(out);
    m_bitCount = 16;
    m_converted = true;
    return true;
}
