/*
 * Reads whole files into byte vectors, from the pack or the disk, and sorts the failures of data
 * files into Missing or Refused, so that the loader knows whether to show its own box.
 */
#include "data/data_file_read.h"

#include "data/file_resource.h"
#include "data/pack_archive.h"
#include "platform/paths.h"

bool DataFileExists(const char* path) {
    if (!path || !*path) return false;
    uint32_t size = 0, stored = 0;
    if (g_bUsePackFile && g_pPackFile && g_pPackFile->FindPackEntry(path, &size, &stored)) return true;
    return plat::FileExists(path);
}

DataFileRead ReadDataFile(const char* path, std::vector<uint8_t>& out, uint32_t maxBytes, bool* fromPack) {
    out.clear();
    CFileResource file;
    if (!file.OpenFile(path, kFileStream, "rb", g_bUsePackFile, g_pPackFile, maxBytes))
        return DataFileRead::Missing;
    if (fromPack) *fromPack = file.IsFromPack();
    // Tested before the buffer is sized, so a file that is too long costs no allocation here;
    // exactly maxBytes still passes.
    if (file.GetRemaining() > maxBytes) {
        file.CloseFile();
        ShowFileReadError(path, "size");
        return DataFileRead::Refused;
    }
    // An empty file skips ReadExact and counts as Read.
    out.assign(file.GetRemaining(), 0);
    // A short read has shown the file layer's box.
    const bool ok = out.empty() || file.ReadExact(out.data(), out.size());
    file.CloseFile();
    if (ok) return DataFileRead::Read;
    out.clear();
    return DataFileRead::Refused;
}

DataFileRead ReadDataFileIfPresent(const std::string& path, std::vector<uint8_t>& out, uint32_t maxBytes,
                                   bool* fromPack) {
    out.clear();
    if (!DataFileExists(path.c_str())) return DataFileRead::Missing;
    const DataFileRead read = ReadDataFile(path.c_str(), out, maxBytes, fromPack);
    // The file was found above, so failing to open is a refusal; Missing would make the loader add
    // a second box.
    return read == DataFileRead::Missing ? DataFileRead::Refused : read;
}

bool ReadInputFile(std::string_view path, std::vector<uint8_t>& out) {
    return plat::ReadWholeFile(path, out, INPUT_FILE_MAX);
}
