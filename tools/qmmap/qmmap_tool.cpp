/*
 * Turns text descriptions into map, path, stage, speech, world map and minimap files, prints such
 * files back as text, and draws a stage into a bitmap. RunMapTool chooses a handler by the first
 * word; the handler checks its own arguments, and the building ones write nothing until the whole
 * text has been built. The handlers return 0 for success, 1 when something cannot be read, built,
 * drawn or written, and 2 for wrong usage or an unknown file extension. Dump and Render record the
 * message boxes raised by the client's code and print their text as errors.
 */
#include "tools/qmmap/qmmap_tool.h"

#include <cstring>
#include <memory>

#include "core/resource_cache.h"
#include "core/util.h"
#include "data/data_boxes.h"
#include "data/data_file_read.h"
#include "data/file_resource.h"
#include "data/pack_archive.h"
#include "data/pack_writer.h"
#include "graphics/image_mgr.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tools/qmmap/map_render.h"
#include "tools/tool_batch.h"
#include "world/map/map.h"
#include "world/map/map_format.h"
#include "world/map/map_guide_text.h"
#include "world/map/map_text.h"
#include "world/map/minimap_file.h"
#include "world/map/speech_data.h"
#include "world/map/speech_text.h"
#include "world/map/stage_data.h"
#include "world/map/stage_text.h"
#include "world/map/world_map_file.h"

namespace {

// Returns the usage status, so a handler can end with "return Usage(err)".
int Usage(FILE* err) {
    std::fprintf(err,
                 "usage: qmmap build MAP.txt DIR [--raw]\n"
                 "       qmmap stage TEXT OUT\n"
                 "       qmmap speech TEXT OUT\n"
                 "       qmmap worldmap TEXT OUT          (a world map's locations, .DWM)\n"
                 "       qmmap minimap TEXT OUT           (a minimap's places and pictures, .DMM)\n"
                 "       qmmap dump FILE [--raw]\n"
                 "       qmmap render DIR STAGE OUT.bmp [--focus X Y] [--size W H]\n"
                 "       qmmap batch FILE                  (its commands, one a line)\n");
    return 2;
}

// Pads to at least four digits: 7 with ".PPD" gives "0007.PPD", while 12345 keeps all five.
std::string NumberName(int32_t number, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d%s", number, extension);
    return name;
}

// Ignores case, so "0007.z5m.zip" matches ".Z5M.ZIP". The casts are needed because toupper is
// undefined for negative char values.
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // Without this the index s.size() - n below would wrap around for a short name.
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(s[s.size() - n + i])) !=
            std::toupper(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

bool ReadText(const std::string& path, std::string& text, FILE* err) {
    std::vector<uint8_t> bytes;
    if (!ReadInputFile(path, bytes)) {
        std::fprintf(err, "qmmap: cannot read %s\n", path.c_str());
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes, FILE* err) {
    if (plat::WriteFileAtomic(path, bytes.data(), bytes.size())) return true;
    std::fprintf(err, "qmmap: cannot write %s\n", path.c_str());
    return false;
}

// Only '/' separates folders: "maps/a.txt" gives "maps", and a bare "a.txt" gives "." for the
// current folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The arguments after the command without the flag, and whether the flag was given.
std::vector<std::string> WithoutFlag(const std::vector<std::string>& args, const char* flag, bool* given) {
    std::vector<std::string> plain;
    *given = false;
    // Starts at 1 to skip the command word. The flag may stand anywhere and may be repeated.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == flag)
            *given = true;
        else
            plain.push_back(args[i]);
    }
    return plain;
}

// Writes up to three files into the folder, and only after the whole text has been built. A failed
// write stops the rest, but files written before it stay.
int Build(const std::vector<std::string>& args, FILE* err) {
    bool raw = false;
    const std::vector<std::string> plain = WithoutFlag(args, "--raw", &raw);
    if (plain.size() != 2) return Usage(err);
    std::string text, error;
    if (!ReadText(plain[0], text, err)) return 1;
    maptext::MapFiles files;
    if (!maptext::BuildMapFiles(text, FolderOf(plain[0]), files, &error)) {
        std::fprintf(err, "qmmap: %s: %s\n", plain[0].c_str(), error.c_str());
        return 1;
    }
    const std::string& dir = plain[1];
    // The name keeps its .Z5M.ZIP ending with --raw as well, so dumping such a file takes --raw
    // too.
    const std::vector<uint8_t> map = raw ? files.map : BuildCompressedFile(files.map);
    if (!Write(dir + "/" + NumberName(files.number, ".Z5M.ZIP"), map, err) ||
        !Write(dir + "/" + NumberName(files.number, ".PPD"), files.paths, err))
        return 1;
    // A negative stage number means the text yields no stage file.
    if (files.stageNumber >= 0 && !Write(dir + "/" + NumberName(files.stageNumber, ".Z5F"), files.stage, err))
        return 1;
    return 0;
}

// The shared path of the four commands that make one file from one text; build is the only part
// that differs. It takes no flags, so exactly three words are required, the command among them.
int Convert(const std::vector<std::string>& args, FILE* err,
            bool (*build)(std::string_view, std::vector<uint8_t>&, std::string*)) {
    if (args.size() != 3) return Usage(err);
    std::string text, error;
    if (!ReadText(args[1], text, err)) return 1;
    std::vector<uint8_t> bytes;
    if (!build(text, bytes, &error)) {
        std::fprintf(err, "qmmap: %s: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    return Write(args[2], bytes, err) ? 0 : 1;
}

// The image cache and manager the map's pictures are read with, when the
// program has none.
class PictureReaders {
public:
    // Fills only the globals that are empty. The unique_ptrs then also record which of the two
    // belong to this object, and the destructor undoes just those.
    PictureReaders() {
        if (!g_pImageCache) {
            m_cache = std::make_unique<CResourceCache>();
            g_pImageCache = m_cache.get();
        }
        if (!g_pImageMgr) {
            m_images = std::make_unique<CImageMgr>();
            g_pImageMgr = m_images.get();
        }
    }
    // The manager goes first. ReleaseAllImages has to run while g_pImageCache still points at the
    // cache, which is itself freed afterwards with the members.
    ~PictureReaders() {
        if (m_images) g_pImageMgr = nullptr;
        m_images.reset();
        if (m_cache) {
            ReleaseAllImages();
            g_pImageCache = nullptr;
        }
    }
    PictureReaders(const PictureReaders&) = delete;
    PictureReaders& operator=(const PictureReaders&) = delete;

private:
    std::unique_ptr<CResourceCache> m_cache;
    std::unique_ptr<CImageMgr> m_images;
};

// Picks a reader by extension and gathers the outcome in ok. Most branches produce their text even
// after a failed read, so the output can show what was understood while the status is still 1.
int Dump(const std::vector<std::string>& args, FILE* out, FILE* err) {
    bool raw = false;
    const std::vector<std::string> plain = WithoutFlag(args, "--raw", &raw);
    if (plain.size() != 1) return Usage(err);
    const std::string& path = plain[0];
    // A file that is not there has no box of its own to explain it.
    const bool known = EndsWith(path, ".Z5M.ZIP") || EndsWith(path, ".Z5M") || EndsWith(path, ".PPD") ||
                       EndsWith(path, ".Z5F") || EndsWith(path, ".VSE") || EndsWith(path, ".SPC");
    // .DWM and .DMM are not in this list; when one of them is missing, the general message at the
    // end reports it.
    if (known && !plat::FileExists(path)) {
        std::fprintf(err, "qmmap: cannot read %s\n", path.c_str());
        return 1;
    }
    // Whatever the client would show in a box is the reason it refuses the file.
    plat::ScopedMessageBoxRecorder boxes;
    std::string text;
    bool ok = true;
    if (EndsWith(path, ".Z5M.ZIP") || EndsWith(path, ".Z5M")) {
        std::vector<uint8_t> bytes;
        // A .Z5M file is read as it stands; a .Z5M.ZIP file goes through the compressed reader
        // unless --raw is given.
        if (raw || !EndsWith(path, ".ZIP")) {
            ok = ReadInputFile(path, bytes);
        } else {
            CFileResource file;
            ok = file.OpenFile(path.c_str(), kFileCompressed, "rb", false, nullptr, MAP_MAX_FILE_BYTES);
            if (ok) {
                bytes.resize(file.GetRemaining());
                // An empty file skips ReadExact and goes on to LoadMapBytes, which decides about
                // it.
                ok = bytes.empty() || file.ReadExact(bytes.data(), bytes.size());
            }
        }
        // Declared before map, so that the map is destroyed while the image cache and manager are
        // still there.
        PictureReaders pictures;
        CMap map;
        ok = ok && map.LoadMapBytes(std::move(bytes), path);
        if (ok) {
            map.LoadWholeMap();
            text = maptext::DumpMap(map);
            // A map can load and still report damage; its text is printed, but the status is 1.
            ok = !map.m_damageReported;
        }
    } else if (EndsWith(path, ".PPD")) {
        std::vector<uint8_t> bytes;
        CPathData paths;
        ok = ReadInputFile(path, bytes) && paths.LoadBytes(bytes.data(), bytes.size(), path.c_str());
        text = maptext::DumpPaths(paths);
    } else if (EndsWith(path, ".Z5F") || EndsWith(path, ".VSE")) {
        std::vector<uint8_t> bytes;
        CStageData stage;
        ok = ReadInputFile(path, bytes) && stage.Load(bytes.data(), bytes.size(), path.c_str());
        text = maptext::DumpStage(stage);
        // Load may return true and still have raised a box; for a stage that counts as refused
        // too.
        ok = ok && boxes.Boxes().empty();
    } else if (EndsWith(path, ".SPC")) {
        std::vector<uint8_t> bytes;
        CSpeechData speech;
        ok = ReadInputFile(path, bytes) &&
             speech.LoadBytes(bytes.data(), bytes.size(), path.c_str(), {}, false);
        text = maptext::DumpSpeech(speech);
    } else if (EndsWith(path, ".DWM")) {
        std::vector<uint8_t> bytes;
        WorldMapFile file;
        std::string why;
        ok = ReadInputFile(path, bytes) && ReadWorldMapFile(bytes.data(), bytes.size(), file, &why);
        if (!why.empty()) std::fprintf(err, "qmmap: %s: %s\n", path.c_str(), why.c_str());
        text = maptext::DumpWorldMap(file);
    } else if (EndsWith(path, ".DMM")) {
        std::vector<uint8_t> bytes;
        MinimapFile file;
        std::string why;
        ok = ReadInputFile(path, bytes) && ReadMinimapFile(bytes.data(), bytes.size(), file, &why);
        if (!why.empty()) std::fprintf(err, "qmmap: %s: %s\n", path.c_str(), why.c_str());
        text = maptext::DumpMinimap(file);
    } else {
        std::fprintf(err, "qmmap: %s is none of .Z5M.ZIP, .Z5M, .PPD, .Z5F, .VSE, .SPC, .DWM, .DMM\n",
                     path.c_str());
        return 2;
    }
    std::fputs(text.c_str(), out);
    for (const auto& box : boxes.Boxes()) std::fprintf(err, "qmmap: %s\n", box.text.c_str());
    // The general message appears only when no box has already given a reason.
    if (!ok && boxes.Boxes().empty()) std::fprintf(err, "qmmap: cannot read %s\n", path.c_str());
    return ok ? 0 : 1;
}

int Render(const std::vector<std::string>& args, FILE* err) {
    qmmap::RenderOptions o;
    std::vector<std::string> plain;
    for (size_t i = 1; i < args.size(); ++i) {
        // An option needs two more words after it: in "render D 5 O.bmp --focus 10 20" i is 4 and
        // 6 < 7 holds, then i moves to 6 and the loop ends. Without them the word is kept as a
        // plain argument and counted below.
        if (args[i] == "--focus" && i + 2 < args.size()) {
            o.focusGiven = true;
            o.focusX = std::strtof(args[i + 1].c_str(), nullptr);
            o.focusY = std::strtof(args[i + 2].c_str(), nullptr);
            i += 2;
        } else if (args[i] == "--size" && i + 2 < args.size()) {
            o.width = std::atoi(args[i + 1].c_str());
            o.height = std::atoi(args[i + 2].c_str());
            i += 2;
            // Each side must lie between 16 and 4096. atoi gives 0 for a word that is no number,
            // so this refuses that as well.
            if (o.width < 16 || o.height < 16 || o.width > 4096 || o.height > 4096) return Usage(err);
        } else {
            plain.push_back(args[i]);
        }
    }
    if (plain.size() != 3) return Usage(err);
    o.folder = plain[0];
    o.stage = std::atoi(plain[1].c_str());
    // Must exist before RenderMap runs, so that boxes raised during loading are caught. They are
    // printed after a successful drawing too.
    plat::ScopedMessageBoxRecorder boxes;
    plat::raster::Surface frame;
    std::string error;
    const bool ok = qmmap::RenderMap(o, frame, &error);
    for (const auto& box : boxes.Boxes()) std::fprintf(err, "qmmap: %s\n", box.text.c_str());
    if (!ok) {
        std::fprintf(err, "qmmap: %s\n", error.c_str());
        return 1;
    }
    if (!plat::SaveFrameBmp(frame, plain[2])) {
        std::fprintf(err, "qmmap: cannot write %s\n", plain[2].c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int RunMapTool(const std::vector<std::string>& args, FILE* out, FILE* err) {
    // The batch runner gets this same function, so a line of the batch file can use the commands
    // below. This test comes first because Usage handles whatever no command matches.
    if (!args.empty() && args[0] == "batch") return toolbatch::Run("qmmap", args, RunMapTool, out, err);
    if (args.empty()) return Usage(err);
    if (args[0] == "build") return Build(args, err);
    if (args[0] == "stage") return Convert(args, err, maptext::BuildStageText);
    if (args[0] == "speech") return Convert(args, err, maptext::BuildSpeechText);
    if (args[0] == "worldmap") return Convert(args, err, maptext::BuildWorldMapText);
    if (args[0] == "minimap") return Convert(args, err, maptext::BuildMinimapText);
    if (args[0] == "dump") return Dump(args, out, err);
    if (args[0] == "render") return Render(args, err);
    return Usage(err);
}
