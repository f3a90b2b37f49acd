/*
 * Reads and writes swing-trail files through one Transfer template, whose order of calls is the
 * byte layout of the file. LoadMtdFile first checks the raw bytes for size, key count and the end
 * of the name, and only then hands them to the reader; WriteMtdFile runs the same template the
 * other way. MtdTexturePath turns the stored texture name into a path inside the bitmap folder.
 */
#include "effects/trails/mtd_file.h"

#include <cstring>

#include "anim/model_io.h"
#include "core/util.h"
#include "platform/paths.h"

namespace {

// Ten fields of four bytes make up the 40 of MTD_KEY_BYTES; a field added or dropped here has to
// change that constant too.
template <class IO>
void TransferKey(IO& io, MtdKey& k) {
    io.U32("unused0", k.unused0);
    io.I32("x", k.x);
    io.I32("y", k.y);
    io.U32("unused12", k.unused12);
    io.F32("outer", k.outerRadius);
    io.F32("inner", k.innerRadius);
    io.F32("angle", k.angle);
    io.F32("distance", k.distance);
    io.I32("time", k.timeMs);
    io.U32("unused36", k.unused36);
}

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

template <class IO>
void Transfer(IO& io, MtdFile& file) {
    io.U16("lead", file.lead);
    io.U8("textured", file.textured);
    io.Text("texture", file.textureName, MTD_NAME_BYTES);
    io.U8("coloured", file.coloured);
    io.U16("padding", file.padding);
    io.I32("red", file.red);
    io.I32("green", file.green);
    io.I32("blue", file.blue);
    io.U32("unused1", file.unused[0]);
    io.U32("unused2", file.unused[1]);
    io.U32("length", file.lengthMs);
    io.I32("anchorx", file.anchorX);
    io.I32("anchory", file.anchorY);
    // When writing, this is the number of keys to store; when reading, Count32 replaces it with
    // the stored one.
    uint32_t count = uint32_t(file.keys.size());
    io.Count32("keys", count, MTD_KEY_BYTES);
    // Stops before a count that failed to read is used to size the keys.
    if (io.Failed()) return;
    if constexpr (IO::kReading) file.keys.assign(count, MtdKey{});
    for (MtdKey& k : file.keys) {
        io.Record("key", [&] { TransferKey(io, k); });
        if (io.Failed()) return;
    }
}

// The template's body is in this source file, so each reader and writer used elsewhere needs its
// instance made here.
template void Transfer<CModelReader>(CModelReader&, MtdFile&);
template void Transfer<CModelWriter>(CModelWriter&, MtdFile&);
template void Transfer<CModelTextReader>(CModelTextReader&, MtdFile&);
template void Transfer<CModelTextWriter>(CModelTextWriter&, MtdFile&);

bool LoadMtdFile(const uint8_t* data, size_t size, MtdFile& file, std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (!data || size < MTD_KEYS_OFFSET) return fail("the file is shorter than its header");
    const uint32_t count = ReadU32(data + MTD_KEYS_OFFSET - 4);
    // Computed in 64 bits, since a large count times 40 would wrap in 32. Two keys make 1066 + 80
    // = 1146 bytes.
    const uint64_t expected = MTD_KEYS_OFFSET + uint64_t(count) * MTD_KEY_BYTES;
    if (size < expected) return fail("the file is shorter than its " + std::to_string(count) + " keys");
    if (size > expected) return fail("the file runs on past its " + std::to_string(count) + " keys");
    // The texture name ends within its bytes.
    const char* name = reinterpret_cast<const char*>(data + 3);
    // The name starts at byte 3, after the two bytes of lead and the one of textured.
    if (strnlen(name, MTD_NAME_BYTES) == MTD_NAME_BYTES) return fail("the texture name has no end");
    return ReadModelBinary(data, size, file, error);
}

std::vector<uint8_t> WriteMtdFile(const MtdFile& file) {
    return WriteModelBinary(file);
}

std::string MtdTexturePath(const std::string& bitmapFolder, const std::string& name) {
    // The file's own name, read as the file layer reads it; one that would
    // step out of the folder ("..") names nothing.
    std::string path = plat::PathInside(bitmapFolder, plat::LastPathComponent(name));
    // A character at a time: a trail byte that looks like a letter stays.
    StrToUpper(path.data());
    return path;
}
