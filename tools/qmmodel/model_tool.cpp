/*
 * Turns readable text into binary model files and back. RunModelTool checks the arguments, takes
 * the kind from the last argument or from a path's extension, reads the input whole and passes it
 * to that kind's build or dump function. Five kinds are fixed in the enum and go through the Build
 * and Dump templates; further ones sit in a table filled by AddModelFileKind, which has to run
 * before a name is looked up. Outside batch, the exit code is 0 for success, 1 for a file that
 * fails and 2 for a wrong command line.
 */
#include "tools/qmmodel/model_tool.h"

#include "anim/map_model_files.h"
#include "anim/toon_files.h"
#include "data/data_file_read.h"
#include "platform/paths.h"
#include "tools/tool_batch.h"

namespace {

// The type File steers both calls, so one template serves the five kinds. out is assigned after
// the parse has succeeded; bad text leaves the caller's bytes as they were.
template <class File>
bool Build(std::string_view text, std::vector<uint8_t>& out, std::string* error) {
    File file;
    if (!ParseModelText(text, file, error)) return false;
    out = WriteModelBinary(file);
    return true;
}

// The loader is passed in because it has a different name for each kind, while DumpModelText is
// picked by the type of file.
template <class File, class Loader>
bool Dump(const std::vector<uint8_t>& bytes, std::string& text, std::string* error, Loader load) {
    File file;
    if (!load(bytes.data(), bytes.size(), file, error)) return false;
    text = DumpModelText(file);
    return true;
}

struct ExtraKind {
    std::string name;
    ModelKindBuild build;
    ModelKindDump dump;
};
// A static inside the function is built at the first call, so a registration made while other
// static objects are still being set up finds the table ready.
std::vector<ExtraKind>& ExtraKinds() {
    static std::vector<ExtraKind> kinds;
    return kinds;
}
// The result points into the vector, so it holds only until the next AddModelFileKind; null means
// no such kind.
const ExtraKind* FindExtraKind(std::string_view nameOrPath) {
    // "a/b.mtd" is compared as "mtd"; a bare "mtd" has no dot and is compared whole.
    const size_t dot = nameOrPath.find_last_of('.');
    const std::string_view ext = dot == std::string_view::npos ? nameOrPath : nameOrPath.substr(dot + 1);
    for (const ExtraKind& k : ExtraKinds())
        if (plat::EqualsNoCase(ext, k.name)) return &k;
    return nullptr;
}

int Usage(FILE* err) {
    std::fprintf(err,
                 "usage: qmmodel build TEXT OUT [obj|ani|mat|msh|kfd|mtd]\n"
                 "       qmmodel dump FILE [obj|ani|mat|msh|kfd|mtd]\n"
                 "       qmmodel batch FILE                  (its commands, one a line)\n");
    return 2;
}

}  // namespace

// A kind added with AddModelFileKind also gives kUnknown here, so a caller has to ask the table
// before giving up.
ModelFileKind ModelFileKindOf(std::string_view nameOrPath) {
    const size_t dot = nameOrPath.find_last_of('.');
    const std::string_view ext = dot == std::string_view::npos ? nameOrPath : nameOrPath.substr(dot + 1);
    if (plat::EqualsNoCase(ext, "obj")) return ModelFileKind::kToonMesh;
    if (plat::EqualsNoCase(ext, "ani")) return ModelFileKind::kToonAnim;
    if (plat::EqualsNoCase(ext, "mat")) return ModelFileKind::kToonMaterial;
    if (plat::EqualsNoCase(ext, "msh")) return ModelFileKind::kMapMesh;
    if (plat::EqualsNoCase(ext, "kfd")) return ModelFileKind::kKeyframes;
    return ModelFileKind::kUnknown;
}

bool BuildModelFile(ModelFileKind kind, std::string_view text, std::vector<uint8_t>& out,
                    std::string* error) {
    switch (kind) {
        case ModelFileKind::kToonMesh:
            return Build<ToonMesh>(text, out, error);
        case ModelFileKind::kToonAnim:
            return Build<ToonAnim>(text, out, error);
        case ModelFileKind::kToonMaterial:
            return Build<ToonMaterial>(text, out, error);
        case ModelFileKind::kMapMesh:
            return Build<ModelMeshData>(text, out, error);
        case ModelFileKind::kKeyframes:
            return Build<KeyframeData>(text, out, error);
        // Leaves the switch for the error below. With no default label, a compiler can warn about
        // a new enumerator that has no case.
        case ModelFileKind::kUnknown:
            break;
    }
    if (error) *error = "unknown model file kind";
    return false;
}

bool DumpModelFile(ModelFileKind kind, const std::vector<uint8_t>& bytes, std::string& text,
                   std::string* error) {
    switch (kind) {
        case ModelFileKind::kToonMesh:
            return Dump<ToonMesh>(bytes, text, error, LoadToonMesh);
        case ModelFileKind::kToonAnim:
            return Dump<ToonAnim>(bytes, text, error, LoadToonAnim);
        case ModelFileKind::kToonMaterial:
            return Dump<ToonMaterial>(bytes, text, error, LoadToonMaterial);
        case ModelFileKind::kMapMesh:
            return Dump<ModelMeshData>(bytes, text, error, LoadModelMeshData);
        case ModelFileKind::kKeyframes:
            return Dump<KeyframeData>(bytes, text, error, LoadKeyframeData);
        case ModelFileKind::kUnknown:
            break;
    }
    if (error) *error = "unknown model file kind";
    return false;
}

// The first registration of a name stays; a second one, in whatever case, does nothing. Built-in
// names are not tested here, but RunModelTool tries those first, so an added "obj" would not be
// reached through it.
void AddModelFileKind(const char* name, ModelKindBuild build, ModelKindDump dump) {
    if (!FindExtraKind(name)) ExtraKinds().push_back({name, build, dump});
}

int RunModelTool(const std::vector<std::string>& args, FILE* out, FILE* err) {
    if (!args.empty() && args[0] == "batch") return toolbatch::Run("qmmodel", args, RunModelTool, out, err);
    if (args.empty()) return Usage(err);
    const bool build = args[0] == "build" && (args.size() == 3 || args.size() == 4);
    const bool dump = args[0] == "dump" && (args.size() == 2 || args.size() == 3);
    if (!build && !dump) return Usage(err);
    // Place of the optional kind. Without it the argument before it is used: "build a.txt b.msh"
    // has 3 arguments, so args[2], the output path, gives msh. For dump that is args[1], the input
    // path.
    const size_t kindArg = build ? 3 : 2;
    const std::string& kindName = args.size() > kindArg ? args[kindArg] : args[kindArg - 1];
    const ModelFileKind kind = ModelFileKindOf(kindName);
    // The table is asked only when no built-in kind fits; a non-null extra then selects the
    // function pointers in both branches below.
    const ExtraKind* extra = kind == ModelFileKind::kUnknown ? FindExtraKind(kindName) : nullptr;
    if (kind == ModelFileKind::kUnknown && !extra) {
        std::fprintf(err, "qmmodel: say which kind of file (obj, ani, mat, msh, kfd or mtd)\n");
        return 2;
    }
    std::vector<uint8_t> input;
    if (!ReadInputFile(args[1], input)) {
        std::fprintf(err, "qmmodel: cannot read %s\n", args[1].c_str());
        return 1;
    }
    std::string error;
    if (build) {
        std::vector<uint8_t> bytes;
        const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
        if (extra ? !extra->build(text, bytes, &error) : !BuildModelFile(kind, text, bytes, &error)) {
            std::fprintf(err, "qmmodel: %s: %s\n", args[1].c_str(), error.c_str());
            return 1;
        }
        // Reached only with a complete build, so text that does not parse leaves an existing OUT
        // untouched.
        if (!plat::WriteFileAtomic(args[2], bytes.data(), bytes.size())) {
            std::fprintf(err, "qmmodel: cannot write %s\n", args[2].c_str());
            return 1;
        }
        return 0;
    }
    std::string text;
    if (extra ? !extra->dump(input, text, &error) : !DumpModelFile(kind, input, text, &error)) {
        std::fprintf(err, "qmmodel: %s: the client refuses it: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    // Written by length, so a zero byte in the text would not cut the output short.
    std::fwrite(text.data(), 1, text.size(), out);
    return 0;
}
