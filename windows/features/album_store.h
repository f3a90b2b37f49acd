// The pet album's picture store: one folder per owner under the album root,
// each picture a BMP file with its ".thumb.bmp" thumbnail, an "index.dat" in
// each folder recording every entry's description, sizes and signatures, and
// a "sharing.dat" in the player's own folder naming the shared entries. A
// signature binds a file's bytes to its folder's name, so a file changed or
// moved by hand no longer reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

constexpr int ALBUM_SIGNATURE_WORDS = 8;
// The largest files the album makes: a 615 x 434 page (rows of 1,848 bytes
// after the 54-byte header) and a 150 x 113 thumbnail. Recorded sizes above
// them are not believed.
constexpr uint32_t ALBUM_MAX_PICTURE_SIZE = 54 + 1848 * 434;
constexpr uint32_t ALBUM_MAX_THUMBNAIL_SIZE = 51130;
constexpr const char* ALBUM_THUMBNAIL_SUFFIX = ".thumb.bmp";
// The largest "index.dat" or "sharing.dat" read: a full folder of 1,000
// pictures takes about a quarter of it. A longer file is not read at all.
constexpr size_t ALBUM_MAX_CATALOGUE_SIZE = 1u << 20;

struct CAlbumEntry {
    std::string m_description;
    uint32_t m_pictureSize = 0;
    uint32_t m_pictureSignature[ALBUM_SIGNATURE_WORDS] = {};
    uint32_t m_thumbnailSize = 0;
    uint32_t m_thumbnailSignature[ALBUM_SIGNATURE_WORDS] = {};
    uint32_t m_shared = 0;  // set only from "sharing.dat"
};

// The signature of data stored in folder: the compression function over the
// folder name's first 64 bytes, then over the data in 64-byte blocks, the last
// one zero-filled; no padding or length block.
void ComputeFileSignature(const std::string& folder, const uint8_t* data, size_t size,
                          uint32_t out[ALBUM_SIGNATURE_WORDS]);
// 64 lower-case hexadecimal digits, the words in order.
std::string FormatSignature(const uint32_t signature[ALBUM_SIGNATURE_WORDS]);
// The reverse; a text not exactly 64 characters long gives zeros, a character
// that is no digit counts as 0.
void ParseSignature(const std::string& text, uint32_t out[ALBUM_SIGNATURE_WORDS]);

// "folder/name" split at its first "/"; both empty when there is none.
std::string GetEntryKeyFolder(const std::string& key);
std::string GetEntryKeyName(const std::string& key);
// Whether a name can be one folder of the album: a plain file name (read a
// character at a time; see plat::IsPlainFileName) without "..".
bool IsAlbumFolderName(const std::string& folder);
// Whether a text can be the album root: a path relative to the working
// folder that stays inside it (no "..", no absolute path or drive, no control
// character).
bool IsAlbumRootPath(const std::string& root);
// Text table 14, row 632, a path relative to the working folder; empty when
// the text is missing or would lead out of the working folder.
std::string GetAlbumRootFolder();
// The character the player entered with, "@" and the account's server name
// without blanks (the login's second option text); empty when that would not
// name one folder (the player then has no album of his own).
std::string GetOwnerFolderName();

class CAlbumStore {
public:
    // The album root and the player's own folder from the program's state.
    // Without a root (no text for it) no file is read or written: the paths
    // would start at the file system's root.
    CAlbumStore();
    CAlbumStore(std::string root, std::string ownFolder);
    ~CAlbumStore();

    const std::string& Root() const { return m_root; }
    const std::string& OwnFolder() const { return m_ownFolder; }

    // Rebuilds the folders and entries from the index files on disk. A folder
    // whose index exists but cannot be read (too long, or unreadable) is left
    // out and kept as it is: nothing is written into it until the next scan,
    // so its index is never replaced by one that lacks its entries.
    void ScanIndexFiles();
    // Sets the shared flags from the own folder's "sharing.dat". One that
    // exists but cannot be read, or whose folder's index cannot be read, is
    // not replaced until the next load.
    void LoadSharingList();
    // Rewrite the catalogue files; false when one could not be written (the
    // old file then stays) or may not be (it could not be read).
    bool SaveIndexFile();
    bool SaveSharingList();
    // Whether the folder's index exists but could not be read at the last scan.
    bool IsFolderUnreadable(const std::string& folder) const;

    bool GetEntry(const std::string& folder, const std::string& name, CAlbumEntry& out) const;
    bool HasFolder(const std::string& folder) const;
    int ListFolders(std::vector<std::string>& out) const;
    int ListEntries(const std::string& folder, std::vector<std::string>& out) const;
    // Whether the entry's picture (or thumbnail) may be read: its recorded size
    // is within the album's largest and equals the file's size on disk. Check
    // it before allocating a buffer of the recorded size.
    bool CanRead(const std::string& folder, const std::string& name, bool thumbnail) const;
    // True when the file was read whole into buffer and matches its record.
    bool ReadPicture(const std::string& folder, const std::string& name, uint8_t* buffer,
                     uint32_t size) const;
    bool ReadThumbnail(const std::string& folder, const std::string& name, uint8_t* buffer,
                       uint32_t size) const;
    // True when the file was written (replacing any old one whole) and the
    // entry recorded and signed; on failure the old file and the maps stay.
    bool WritePicture(const std::string& folder, const std::string& name, const CAlbumEntry& record,
                      const uint8_t* data, uint32_t size);
    bool WriteThumbnail(const std::string& folder, const std::string& name, const CAlbumEntry& record,
                        const uint8_t* data, uint32_t size);
    // Copies the picture, then the thumbnail when it reads; a new copy whose
    // thumbnail read but could not be written is taken back whole.
    void CopyEntry(const std::string& fromFolder, const std::string& fromName, const std::string& toFolder,
                   const std::string& toName);
    void DeleteEntry(const std::string& folder, const std::string& name);

    // root/folder/name when it stays inside root/folder, no link on the way
    // leading elsewhere, else "".
    std::string GetEntryPath(const std::string& folder, const std::string& name) const;

    // The catalogue files' bytes: an index file's entries added under folder
    // (which joins the folders), a sharing list's names marked shared; the
    // texts the save operations write.
    void ReadIndexFile(const std::string& folder, const std::vector<uint8_t>& bytes);
    void ReadSharingList(const std::vector<uint8_t>& bytes);
    std::string IndexFileText(const std::string& folder) const;
    std::string SharingListText() const;

private:
    bool EnsureFolder(const std::string& folder) const;
    // Whether the folder is a link to a folder elsewhere.
    bool IsLinkedAway(const std::string& folder) const;
    bool ReadFile(const std::string& folder, const std::string& name, bool thumbnail, uint8_t* buffer,
                  uint32_t size) const;
    bool WriteFile(const std::string& folder, const std::string& name, bool thumbnail,
                   const CAlbumEntry& record, const uint8_t* data, uint32_t size);
    std::string FolderPath(const std::string& folder) const;

    std::string m_root;
    std::string m_ownFolder;
    std::set<std::string> m_folders;
    std::map<std::string, CAlbumEntry> m_entries;
    std::set<std::string> m_unreadableFolders;
    bool m_sharingUnreadable = false;
};
