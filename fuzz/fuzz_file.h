// Helpers shared by the fuzz targets that need their input as a file or a
// working folder of their own. Nothing they make outlives the process: the
// input file is removed after each input, the scratch folder when the
// process ends.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/message_box.h"

namespace fuzz {

// Memory-backed /dev/shm when there is one, else the temporary folder.
inline std::filesystem::path ScratchRoot() {
    std::error_code error;
    if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temp;
}

// One file of this process that holds the current input while it is parsed,
// removed when the object goes (one path a process, reused by every input).
class InputFile {
public:
    explicit InputFile(const char* name)
        : m_path(
              (ScratchRoot() / ("qm_fuzz_" + std::string(name) + "_" + std::to_string(getpid()))).string()) {}
    ~InputFile() { unlink(m_path.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& Path() const { return m_path; }
    const char* c_str() const { return m_path.c_str(); }

    bool Write(const uint8_t* data, size_t size) const {
        FILE* f = std::fopen(m_path.c_str(), "wb");
        if (!f) return false;
        bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok;
    }

private:
    std::string m_path;
};

namespace detail {
inline std::filesystem::path& ScratchFolderPath() {
    static std::filesystem::path path;
    return path;
}
inline void RemoveScratchFolder() {
    std::error_code error;
    std::filesystem::path& path = ScratchFolderPath();
    if (path.empty()) return;
    std::filesystem::current_path(ScratchRoot(), error);
    std::filesystem::remove_all(path, error);
    path.clear();
}
}  // namespace detail

// Makes a folder of this process once and makes it the working folder; it is
// removed with everything in it when the process ends. Aborts when it cannot
// be made: a target that writes files must not write them where it was run.
inline const std::filesystem::path& EnterScratchFolder(const char* name) {
    static const bool entered = [name] {
        std::error_code error;
        std::filesystem::path& path = detail::ScratchFolderPath();
        path = ScratchRoot() / ("qm_fuzz_" + std::string(name) + "." + std::to_string(getpid()));
        std::filesystem::remove_all(path, error);
        std::filesystem::create_directories(path, error);
        if (error || chdir(path.c_str()) != 0) return false;
        std::atexit(detail::RemoveScratchFolder);
        return true;
    }();
    if (!entered) std::abort();
    return detail::ScratchFolderPath();
}

// Removes what earlier inputs left in the scratch folder (when there is
// one), so that an input finds it as the first input did.
inline void EmptyScratchFolder() {
    const std::filesystem::path& path = detail::ScratchFolderPath();
    if (path.empty()) return;
    std::error_code error;
    std::vector<std::filesystem::path> left;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        left.push_back(it->path());
    for (const std::filesystem::path& entry : left) std::filesystem::remove_all(entry, error);
}

// Answers every box with its default answer and shows nothing.
class SilentBoxes : public plat::IMessageBoxService {
public:
    int Show(std::string_view, std::string_view, unsigned type) override { return plat::DefaultAnswer(type); }
};

inline void InstallSilentBoxes() {
    static SilentBoxes boxes;
    plat::SetMessageBoxService(&boxes);
}

}  // namespace fuzz
