/*
 * Turns animation files into text and back, and draws one frame of an animation headless into a
 * bitmap. RunAniTool picks a handler by the first argument and passes on the whole list, so
 * args[0] is still the command word there. The handlers return the exit status: 0 when done, 1
 * when reading, checking, drawing or writing failed, 2 for wrong usage. Drawing parses its options
 * into RenderArgs, brings up a HeadlessStage that swaps process-wide state for its own, plays the
 * object forward on a fake clock and saves the render target. The stage has to outlive the object.
 */
#include "tools/qmani/ani_tool.h"

#include <cstdlib>

#include "anim/ani_file.h"
#include "anim/ani_mgr.h"
#include "anim/ani_object.h"
#include "anim/ani_text.h"
#include "anim/anim_startup.h"
#include "core/config.h"
#include "core/global_objects.h"
#include "data/data_file_read.h"
#include "data/pack_archive.h"
#include "graphics/device_set.h"
#include "graphics/direct3d.h"
#include "graphics/display_settings.h"
#include "graphics/graphics_startup.h"
#include "graphics/surface_resource.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "tools/tool_batch.h"

namespace {

int Usage(FILE* err) {
    std::fprintf(err,
                 "usage: qmani dump FILE.z5a\n"
                 "       qmani write TEXT FILE.z5a\n"
                 "       qmani render FOLDER NUMBER FRAME OUT.bmp [--motion M] [--direction D]\n"
                 "                    [--texture-folder DIR] [--width W] [--height H] [--at X Y]\n"
                 "       qmani batch FILE                  (its commands, one a line)\n");
    return 2;
}

int Dump(const std::vector<std::string>& args, FILE* out, FILE* err) {
    // Two words: the command itself and the file.
    if (args.size() != 2) return Usage(err);
    std::vector<uint8_t> bytes;
    if (!ReadInputFile(args[1], bytes)) {
        std::fprintf(err, "qmani: cannot read %s\n", args[1].c_str());
        return 1;
    }
    AniFile file;
    std::string error;
    if (!ReadAniFile(bytes, file, &error)) {
        std::fprintf(err, "qmani: %s: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    std::fputs(AniFileToText(file).c_str(), out);
    // Bytes left over after the last motion are no error: the text is complete, the count follows
    // it in the same output and the status stays 0.
    if (file.bytesRead != bytes.size())
        std::fprintf(out, "# %zu bytes after the last motion\n", bytes.size() - file.bytesRead);
    return 0;
}

int Write(const std::vector<std::string>& args, FILE* err) {
    if (args.size() != 3) return Usage(err);
    std::vector<uint8_t> text;
    if (!ReadInputFile(args[1], text)) {
        std::fprintf(err, "qmani: cannot read %s\n", args[1].c_str());
        return 1;
    }
    AniFile file;
    std::string error;
    if (!AniFileFromText(std::string(text.begin(), text.end()), file, &error)) {
        std::fprintf(err, "qmani: %s: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = WriteAniFile(file);
    // What the client would refuse is not written.
    AniFile check;
    // The bytes just made are read back with ReadAniFile, the same reader Dump uses. This has to
    // come before the write, so that a refused text leaves the output file as it was.
    if (!ReadAniFile(bytes, check, &error)) {
        std::fprintf(err, "qmani: %s: the client would refuse it: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    if (!plat::WriteFileAtomic(args[2], bytes.data(), bytes.size())) {
        std::fprintf(err, "qmani: cannot write %s\n", args[2].c_str());
        return 1;
    }
    return 0;
}

// Base 0 lets strtol take decimal, 0x hex and leading-zero octal, so "0x10" is 16 and "010" is 8.
// The whole string has to be a number within lo to hi, both included; out is left alone on
// failure, which keeps the defaults of RenderArgs.
bool ParseInt(const std::string& s, long lo, long hi, int32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end || v < lo || v > hi) return false;
    out = int32_t(v);
    return true;
}

// The defaults put the object at 400, 300, the middle of an 800 x 600 target. Another --width or
// --height does not move it; that takes --at.
struct RenderArgs {
    std::string folder, out, textureFolder;
    int32_t number = 0, frame = 0, motion = 0, direction = 1;
    int32_t width = 800, height = 600, x = 400, y = 300;
};

// Options may stand before, between or after the four plain words, which are told apart by their
// order alone: folder, number, frame, output file.
bool ParseRender(const std::vector<std::string>& args, RenderArgs& r) {
    std::vector<std::string> plain;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i past it, so the loop does not see it
        // again as a plain word. An option at the end of the list has no value and fails.
        auto value = [&](long lo, long hi, int32_t& out) {
            return i + 1 < args.size() && ParseInt(args[++i], lo, hi, out);
        };
        if (a == "--motion") {
            if (!value(0, 255, r.motion)) return false;
        } else if (a == "--direction") {
            if (!value(0, 15, r.direction)) return false;
        } else if (a == "--width") {
            if (!value(16, 4096, r.width)) return false;
        } else if (a == "--height") {
            if (!value(16, 4096, r.height)) return false;
        } else if (a == "--at") {
            // Two calls take two arguments in turn: "--at 10 -20" sets x to 10 and y to -20. The
            // || keeps x first.
            if (!value(-100000, 100000, r.x) || !value(-100000, 100000, r.y)) return false;
        } else if (a == "--texture-folder") {
            if (i + 1 >= args.size()) return false;
            r.textureFolder = args[++i];
        } else {
            // A word that matches no option lands here too, and counts towards the four.
            plain.push_back(a);
        }
    }
    if (plain.size() != 4) return false;
    r.folder = plain[0];
    r.out = plain[3];
    // Pictures are looked for beside the animations unless a folder was named; this waits until
    // the loop is over because the option can come last.
    if (r.textureFolder.empty()) r.textureFolder = r.folder;
    return ParseInt(plain[1], 0, 9998, r.number) && ParseInt(plain[2], 0, 100000, r.frame);
}

// The display, the picture managers and the animation manager brought up
// headless for one drawing, and taken down again.
class HeadlessStage {
public:
    // The old configuration and file flags are copied in the initialiser list, before the body
    // overwrites them.
    explicit HeadlessStage(const RenderArgs& a)
        : m_scopedClock(m_clock),
          m_oldConfig(g_config),
          m_oldUsePack(g_bUsePackFile),
          m_oldCompressed(g_bUseCompressedFiles) {
        m_oldDisplay = plat::SetDisplay(std::make_unique<plat::RecordingDisplay>());
        g_config.m_screenWidth = a.width;
        g_config.m_screenHeight = a.height;
        g_config.m_fullScreen = false;
        // With packing and compression both switched off, the two folders are what the loaders are
        // pointed at. The settings and factories have to be in place before the slots are created
        // below.
        g_config.m_folders[FOLDER_ANIMATION] = a.folder;
        g_config.m_folders[FOLDER_TEXTURE] = a.textureFolder;
        g_bUsePackFile = false;
        g_bUseCompressedFiles = false;
        InstallGraphicsGlobals();
        InstallAnimGlobals();
        // The && stops creating at the first slot that fails, since later slots build on earlier
        // ones; m_up then stays false.
        for (GlobalSlot slot : kSlots) m_up = m_up && CreateGlobal(slot);
    }
    ~HeadlessStage() {
        // Takes the slots down in reverse order of creation, and over the whole list even when
        // creation stopped early. The old display and settings come back only after that, so the
        // managers are destroyed under the settings they were made with.
        for (auto it = std::rbegin(kSlots); it != std::rend(kSlots); ++it) DestroyGlobal(*it);
        ClearGlobalFactories();
        plat::SetDisplay(std::move(m_oldDisplay));
        g_config = m_oldConfig;
        g_bUsePackFile = m_oldUsePack;
        g_bUseCompressedFiles = m_oldCompressed;
    }
    // Creating the slots is not enough: Render draws straight into the render target, so that has
    // to exist as well.
    bool Up() const { return m_up && g_pDirect3D && g_pDirect3D->GetRenderTarget(); }
    plat::FakeClock& Clock() { return m_clock; }

private:
    // The device set makes the resource caches but leaves them to their own
    // slot, which takes them down after it.
    static constexpr GlobalSlot kSlots[] = {GlobalSlot::ResourceCaches, GlobalSlot::DirectX,
                                            GlobalSlot::TexImageMgr,    GlobalSlot::AniMgr,
                                            GlobalSlot::ObjSpriteMgr,   GlobalSlot::ImageMgr};
    // Declared before m_scopedClock, which is built from it and, by the reverse order of
    // destruction, goes first.
    plat::FakeClock m_clock{100000};
    plat::ScopedClock m_scopedClock;
    std::unique_ptr<plat::Display> m_oldDisplay;
    CConfig m_oldConfig;
    bool m_oldUsePack, m_oldCompressed;
    bool m_up = true;
};

int Render(const std::vector<std::string>& args, FILE* out, FILE* err) {
    RenderArgs a;
    if (!ParseRender(args, a)) return Usage(err);
    // Made before the object, so that the object is destroyed while the managers are still up.
    HeadlessStage stage(a);
    if (!stage.Up()) {
        std::fprintf(err, "qmani: the display did not come up\n");
        return 1;
    }
    int status = 0;
    {
        CAniObject object;
        if (!object.SetAnimation(uint32_t(a.number))) {
            std::fprintf(err, "qmani: animation %d cannot be loaded from %s\n", a.number, a.folder.c_str());
            return 1;
        }
        object.SetMotion(uint8_t(a.motion));
        // SetMotion's result shows only here: a negative id means the animation lacks the motion
        // asked for.
        if (object.GetCurrentMotionId() < 0) {
            std::fprintf(err, "qmani: animation %d has no motion %d\n", a.number, a.motion);
            return 1;
        }
        object.SetDirection(uint8_t(a.direction));
        object.SetScreenPosition(a.x, a.y, 0);
        object.Play(false);
        // Frame N is drawn N x 33 ms after the start; every update on the way runs.
        for (int32_t f = 0; f <= a.frame; ++f) {
            if (f) stage.Clock().Advance(ANI_FRAME_MS);
            object.Update();
        }
        plat::raster::Surface& target = g_pDirect3D->GetRenderTarget()->Surface()->Pixels();
        // Clears the whole target first, so the bitmap holds nothing but this one drawing.
        plat::raster::Fill(target, target.Bounds(), 0);
        object.Draw();
        if (!plat::SaveFrameBmp(target, a.out)) {
            std::fprintf(err, "qmani: cannot write %s\n", a.out.c_str());
            status = 1;
        }
        // Read after Draw, and printed even when the bitmap could not be written; the status still
        // reports that failure.
        const AniRect b = object.m_bounds;
        if (IsEmptyAniRect(b))
            std::fprintf(out, "bounds empty\n");
        else
            std::fprintf(out, "bounds %d %d %d %d\n", b.left, b.top, b.right, b.bottom);
    }
    return status;
}

}  // namespace

int RunAniTool(const std::vector<std::string>& args, FILE* out, FILE* err) {
    // Batch passes this very function on, so that a line of the batch file is run like a command
    // line of its own.
    if (!args.empty() && args[0] == "batch") return toolbatch::Run("qmani", args, RunAniTool, out, err);
    if (args.empty()) return Usage(err);
    if (args[0] == "dump") return Dump(args, out, err);
    if (args[0] == "write") return Write(args, err);
    if (args[0] == "render") return Render(args, out, err);
    return Usage(err);
}
