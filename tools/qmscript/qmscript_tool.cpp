/*
 * Converts script files between their readable text and their compiled form. Build reads the text,
 * parses it into ScriptFileData and writes that as bytes; Dump goes the other way, and its reader
 * gives a reason when it refuses a file. Both work in memory on the whole file, and exit with 1
 * after a failure, or 2 for a wrong command line.
 */
#include "tools/qmscript/qmscript_tool.h"

#include "core/byte_source.h"
#include "data/data_file_read.h"
#include "platform/paths.h"
#include "script/script_file.h"
#include "tools/qmscript/script_text.h"
#include "tools/tool_batch.h"

namespace {

int Usage(FILE* err) {
    std::fprintf(err,
                 "usage: qmscript build TEXT OUT\n"
                 "       qmscript dump FILE\n"
                 "       qmscript batch FILE      (its commands, one a line)\n");
    return 2;
}

int Build(const std::string& textPath, const std::string& outPath, FILE* err) {
    std::vector<uint8_t> text;
    if (!ReadInputFile(textPath, text)) {
        std::fprintf(err, "qmscript: cannot read %s\n", textPath.c_str());
        return 1;
    }
    ScriptFileData script;
    std::string error;
    // The view points into the bytes just read, so text has to stay alive and unchanged during the
    // parse.
    if (!ParseScriptText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), script,
                         &error)) {
        std::fprintf(err, "qmscript: %s: %s\n", textPath.c_str(), error.c_str());
        return 1;
    }
    CByteWriter bytes;
    WriteScriptFile(script, bytes);
    // Comes after the parse and the write to memory, so bad text leaves an existing file at
    // outPath alone.
    if (!plat::WriteFileAtomic(outPath, bytes.Data().data(), bytes.Data().size())) {
        std::fprintf(err, "qmscript: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

int Dump(const std::string& path, FILE* out, FILE* err) {
    std::vector<uint8_t> bytes;
    if (!ReadInputFile(path, bytes)) {
        std::fprintf(err, "qmscript: cannot read %s\n", path.c_str());
        return 1;
    }
    CMemorySource source(bytes);
    ScriptFileData script;
    std::string reason;
    if (!ReadScriptFile(source, script, &reason)) {
        std::fprintf(err, "qmscript: %s: refused: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    const std::string text = DumpScriptText(script);
    std::fwrite(text.data(), 1, text.size(), out);
    // Bytes left over do not make the dump fail: the text is already on out, the note goes to err
    // and the exit code stays 0.
    if (source.Remaining() > 0)
        std::fprintf(err, "qmscript: %llu bytes after the last function\n",
                     static_cast<unsigned long long>(source.Remaining()));
    return 0;
}

}  // namespace

int RunScriptTool(const std::vector<std::string>& args, FILE* out, FILE* err) {
    // RunScriptTool hands itself to the batch runner, so a line of the batch file takes the same
    // commands as the command line.
    if (!args.empty() && args[0] == "batch") return toolbatch::Run("qmscript", args, RunScriptTool, out, err);
    if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2], err);
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1], out, err);
    return Usage(err);
}
