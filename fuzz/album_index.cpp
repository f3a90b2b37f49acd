// Fuzzes the album's catalogue readers. The first byte picks the file: 'I' an
// "index.dat" of the player's own folder, 'S' a "sharing.dat" read over one
// entry. What reads must write out and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "windows/features/album_store.h"

namespace {

const char* const kOwn = "Tester@World1";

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
    CAlbumStore store("/nonexistent-album-root", kOwn);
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
    CAlbumStore again("/nonexistent-album-root", kOwn);
    again.ReadIndexFile(kOwn, std::vector<uint8_t>(text.begin(), text.end()));
    again.ReadSharingList(std::vector<uint8_t>(shared.begin(), shared.end()));
    if (!SameEntries(store, again)) std::abort();
    return 0;
}
