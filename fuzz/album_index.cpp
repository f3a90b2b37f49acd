// Fuzzes the album's catalogue readers. The first byte picks the file: 'I' an
// "index.dat" of the player's own folder, 'S' a "sharing.dat" read over one
// entry. What reads must write out and read back the same, and no entry's
// path may lead out of its folder as the file operations read it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "windows/features/album_store.h"

namespace {

const char* const kOwn = "Tester@World1";
const char* const kRoot = "/nonexistent-album-root";

// Whether the path, mapped as every file operation maps it, stays below the
// own folder: it begins there and no component steps up.
bool InsideOwnFolder(const std::string& path) {
    const std::string mapped = plat::MapPath(path);
    const std::string folder = std::string(kRoot) + "/" + kOwn + "/";
    if (mapped.compare(0, folder.size(), folder) != 0) return false;
    const std::string rest = "/" + mapped.substr(folder.size()) + "/";
    return rest.find("/../") == std::string::npos;
}

bool SameEntries(const CAlbumStore& a, const CAlbumStore& b) {
    std::vector<std::string> namesA, namesB;
    a.ListEntries(kOwn, namesA);
    b.ListEntries(kOwn, namesB);
    if (namesA != namesB) return false;
    for (const std::string& name : namesA) {
        CAlbumEntry x, y;
        if (!a.GetEntry(kOwn, name, x) || !b.GetEntry(kOwn, name, y)) return false;
        if (x.m_description != y.m_description || x.m_pictureSize != y.m_pictureSize ||
            x.m_thumbnailSize != y.m_thumbnailSize || x.m_shared != y.m_shared ||
            FormatSignature(x.m_pictureSignature) != FormatSignature(y.m_pictureSignature) ||
            FormatSignature(x.m_thumbnailSignature) != FormatSignature(y.m_thumbnailSignature))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t kind = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    // No folder on disk: only the readers and the texts run.
    CAlbumStore store(kRoot, kOwn);
    if (kind == 'I') {
        store.ReadIndexFile(kOwn, bytes);
    } else if (kind == 'S') {
        const std::string index = std::string("+++\nName: a.bmp\n---\n");
        store.ReadIndexFile(kOwn, std::vector<uint8_t>(index.begin(), index.end()));
        store.ReadSharingList(bytes);
    } else {
        return 0;
    }
    const std::string text = store.IndexFileText(kOwn);
    const std::string shared = store.SharingListText();
    CAlbumStore again(kRoot, kOwn);
    again.ReadIndexFile(kOwn, std::vector<uint8_t>(text.begin(), text.end()));
    again.ReadSharingList(std::vector<uint8_t>(shared.begin(), shared.end()));
    if (!SameEntries(store, again)) std::abort();
    std::vector<std::string> names;
    store.ListEntries(kOwn, names);
    for (const std::string& name : names) {
        const std::string path = store.GetEntryPath(kOwn, name);
        if (!path.empty() && !InsideOwnFolder(path)) std::abort();
    }
    return 0;
}
