/*
 * Adds the swing-trail kind to the model tool. Text is parsed into an MtdFile and written as
 * bytes, or bytes are loaded and printed as text, by two functions registered as pointers.
 */
#include "tools/qmmodel/trails/mtd_kind.h"

#include "anim/model_io.h"
#include "effects/trails/mtd_file.h"
#include "tools/qmmodel/model_tool.h"

namespace {

bool BuildMtd(std::string_view text, std::vector<uint8_t>& out, std::string* error) {
    MtdFile file;
    if (!ParseModelText(text, file, error)) return false;
    out = WriteMtdFile(file);
    return true;
}

bool DumpMtd(const std::vector<uint8_t>& bytes, std::string& text, std::string* error) {
    MtdFile file;
    if (!LoadMtdFile(bytes.data(), bytes.size(), file, error)) return false;
    text = DumpModelText(file);
    return true;
}

}  // namespace

void AddMtdModelKind() {
    AddModelFileKind("mtd", BuildMtd, DumpMtd);
}
