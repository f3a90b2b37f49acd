/*
 * Keeps a catalogue of pictures in memory, keyed "folder/name", beside the files it describes. A
 * scan rebuilds the folders and entries from each "index.dat"; the sharing list has to be loaded
 * after it, because that step only marks entries already in the map and a scan resets their flags.
 * A write puts the file on disk first and then records and signs it in memory, while the catalogue
 * files change only in the two save operations. A read goes from the record to the path, the bytes
 * and last the signature. Folders whose index could not be read are held in a set of their own,
 * which blocks writes and saves for them.
 */
#include "windows/features/album_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/app_state.h"
#include "core/config.h"
#include "core/util.h"
#include "data/sha256.h"
#include "data/text_tables.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int ALBUM_ROOT_TEXT_TABLE = 14;
constexpr int ALBUM_ROOT_TEXT_ROW = 632;

// One line of a catalogue file from pos: the characters up to a line feed
// (dropped) or the end; an empty line at the end. Nothing else is stripped.
std::string ReadTextLine(const std::vector<uint8_t>& bytes, size_t& pos) {
    // The end of the bytes and a blank line give the same empty text; ReadBlocks treats both as
    // the end of the file.
    if (pos >= bytes.size()) return {};
    const char* start = reinterpret_cast<const char*>(bytes.data()) + pos;
    const size_t left = bytes.size() - pos;
    // The bytes carry no terminating zero, so the search is bounded by what is left.
    const void* feed = std::memchr(start, '\n', left);
    const size_t length = feed ? size_t(static_cast<const char*>(feed) - start) : left;
    // Steps over the line feed as well: for "ab\ncd" the first call returns "ab" and leaves pos at
    // 3, the second returns "cd" and leaves it at 5, the end.
    pos += feed ? length + 1 : length;
    return std::string(start, length);
}

bool StartsWith(const std::string& line, const char* prefix) {
    // A line shorter than the prefix compares as unequal, so callers may take substr at the prefix
    // length after a true result.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// Reads the "+++" ... "---" blocks of a catalogue file, handing each finished
// one to done. An empty line or the end of the file ends the file.
template <class Begin, class Line, class Done>
void ReadBlocks(const std::vector<uint8_t>& bytes, Begin begin, Line line, Done done) {
    size_t pos = 0;
    for (;;) {
        std::string text = ReadTextLine(bytes, pos);
        if (text.empty()) return;
        // The match is exact: "+++\r" from a file with CR LF line ends opens no block and is
        // passed over like any other stray line.
        if (text != "+++") continue;
        begin();
        for (;;) {
            text = ReadTextLine(bytes, pos);
            if (text.empty() || text == "---") break;
            line(text);
        }
        // Also reached when an empty line or the end of the file cut the block short; the fields
        // read up to there are handed over.
        done();
        if (text.empty()) return;
    }
}

uint32_t ReadSize(const std::string& rest) {
    // atol stops at the first character that is no digit, and a text without a number gives 0, a
    // size CanRead refuses.
    return uint32_t(std::atol(rest.c_str()));
}

}  // namespace

void ComputeFileSignature(const std::string& folder, const uint8_t* data, size_t size,
                          uint32_t out[ALBUM_SIGNATURE_WORDS]) {
    uint32_t state[SHA256_STATE_WORDS];
    Sha256Init(state);
    uint8_t block[SHA256_BLOCK_SIZE] = {};
    // The block starts zeroed, so a name shorter than 64 bytes is followed by zeros. Running it
    // first makes every later state depend on the folder.
    std::memcpy(block, folder.data(), std::min<size_t>(folder.size(), SHA256_BLOCK_SIZE));
    Sha256Transform(state, block);
    size_t pos = 0;
    // For 150 bytes this loop takes the blocks at 0 and 64 and stops with pos at 128; the 22 bytes
    // left then go into a block with 42 zeros behind them.
    for (; pos + SHA256_BLOCK_SIZE <= size; pos += SHA256_BLOCK_SIZE) Sha256Transform(state, data + pos);
    // A size that is a multiple of 64 leaves no rest, and no extra block is run. The block still
    // holds the folder name here, so it is cleared before the rest is copied in.
    if (pos < size) {
        std::memset(block, 0, sizeof(block));
        std::memcpy(block, data + pos, size - pos);
        Sha256Transform(state, block);
    }
    std::copy(state, state + ALBUM_SIGNATURE_WORDS, out);
}

std::string FormatSignature(const uint32_t signature[ALBUM_SIGNATURE_WORDS]) {
    std::string text;
    // Eight digits and the terminating zero.
    char word[9];
    for (int i = 0; i < ALBUM_SIGNATURE_WORDS; ++i) {
        // The leading zeros matter: ParseSignature finds each word by its position, so 0x1F has to
        // be written as "0000001f".
        std::snprintf(word, sizeof(word), "%08x", unsigned(signature[i]));
        text += word;
    }
    return text;
}

void ParseSignature(const std::string& text, uint32_t out[ALBUM_SIGNATURE_WORDS]) {
    // Zeroed before the length test, so that out is defined even when the text is refused.
    std::fill(out, out + ALBUM_SIGNATURE_WORDS, 0u);
    if (text.size() != size_t(ALBUM_SIGNATURE_WORDS) * 8) return;
    for (int i = 0; i < ALBUM_SIGNATURE_WORDS; ++i) {
        uint32_t word = 0;
        for (int d = 0; d < 8; ++d) {
            const char c = text[size_t(i) * 8 + size_t(d)];
            uint32_t digit = 0;
            if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
            if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
            if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
            // The first digit ends up highest: "0000001f" gives 1 after the seventh digit and 1 <<
            // 4 | 15 = 31 after the eighth.
            word = word << 4 | digit;
        }
        out[i] = word;
    }
}

std::string GetEntryKeyFolder(const std::string& key) {
    // Only the first slash divides the key, so a name may hold slashes of its own: "a/b/c" is the
    // folder "a" and the name "b/c".
    const size_t slash = key.find('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

std::string GetEntryKeyName(const std::string& key) {
    const size_t slash = key.find('/');
    return slash == std::string::npos ? std::string() : key.substr(slash + 1);
}

bool IsAlbumFolderName(const std::string& folder) {
    // Two dots are refused anywhere in the name, not only as the whole of it: "a..b" is no album
    // folder either.
    return folder.find("..") == std::string::npos && plat::IsPlainFileName(folder);
}

bool IsAlbumRootPath(const std::string& root) {
    return plat::StaysInside(root);
}

std::string GetAlbumRootFolder() {
    const char* text = GetTableText(ALBUM_ROOT_TEXT_TABLE, ALBUM_ROOT_TEXT_ROW);
    // The null test has to come first, since the path check takes a std::string, which cannot be
    // made from a null pointer.
    return text && IsAlbumRootPath(text) ? text : "";
}

std::string GetOwnerFolderName() {
    // One byte longer than the option field and zeroed, so that a field filled to its last byte
    // still ends in a zero.
    char account[OPT_TEXT_3 - OPT_TEXT_2 + 1] = {};
    std::memcpy(account, g_options.m_block + OPT_TEXT_2, sizeof(account) - 1);
    char compact[sizeof(account)] = {};
    RemoveSpaces(account, compact);
    // The same spare zero as for the account, because the name is copied at its full array size.
    char character[sizeof(g_currentCharName) + 1] = {};
    std::memcpy(character, g_currentCharName, sizeof(g_currentCharName));
    const std::string folder = std::string(character) + "@" + compact;
    return IsAlbumFolderName(folder) ? folder : std::string();
}

CAlbumStore::CAlbumStore() : CAlbumStore(GetAlbumRootFolder(), GetOwnerFolderName()) {}

// The root is taken as given. An own folder that fails the name test becomes empty, which turns
// off loading and saving the sharing list; the test runs before the move and so sees the name
// intact.
CAlbumStore::CAlbumStore(std::string root, std::string ownFolder)
    : m_root(std::move(root)),
      m_ownFolder(IsAlbumFolderName(ownFolder) ? std::move(ownFolder) : std::string()) {}

CAlbumStore::~CAlbumStore() {
    m_entries.clear();
    m_folders.clear();
}

std::string CAlbumStore::FolderPath(const std::string& folder) const {
    // Makes no checks itself. With an empty root the result would be "/folder", so the methods
    // here test m_root before they use it.
    return m_root + "/" + folder;
}

std::string CAlbumStore::GetEntryPath(const std::string& folder, const std::string& name) const {
    if (m_root.empty() || !IsAlbumFolderName(folder) || IsLinkedAway(folder)) return {};
    // The name is read as every file operation reads it: "..\\x" steps up
    // as surely as "../x".
    const std::string path = plat::PathInside(FolderPath(folder), name);
    if (path.empty()) return {};
    // Nor does a folder on the way that is a link to somewhere else.
    std::string inside = FolderPath(folder);
    // The path grows by one component a turn and is tested at each step, because a link in the
    // middle would redirect everything below it.
    size_t at = 0;
    for (std::string_view part = plat::NextPathComponent(name, at); at <= name.size();
         part = plat::NextPathComponent(name, at)) {
        // Empty parts and "." name no further level, so there is nothing new to test.
        if (part.empty() || part == ".") continue;
        inside += "/" + std::string(part);
        if (plat::IsSymbolicLink(inside)) return {};
    }
    return path;
}

bool CAlbumStore::IsLinkedAway(const std::string& folder) const {
    return plat::IsSymbolicLink(FolderPath(folder));
}

bool CAlbumStore::EnsureFolder(const std::string& folder) const {
    // A folder that is a link leads out of the album: nothing is written there.
    if (m_root.empty() || !IsAlbumFolderName(folder) || IsLinkedAway(folder)) return false;
    // The folders are read as every file operation reads them.
    const fs::path path(plat::MapPath(FolderPath(folder)));
    std::error_code ec;
    // The error_code forms return false instead of throwing. When the existence test itself fails,
    // control goes on to the creation, whose result then decides.
    if (fs::exists(path, ec)) return true;
    // Only this last level: the root has to exist.
    return fs::create_directory(path, ec) && !ec;
}

void CAlbumStore::ScanIndexFiles() {
    // Cleared before anything can fail, so a scan without a root or with an unreadable one leaves
    // an empty store, not a stale one.
    m_folders.clear();
    m_entries.clear();
    m_unreadableFolders.clear();
    if (m_root.empty()) return;
    std::error_code ec;
    fs::directory_iterator it(fs::path(plat::MapPath(m_root)), ec);
    if (ec) return;
    std::vector<std::string> folders;
    // increment(ec) reports a failure through ec instead of throwing. A listing that breaks off
    // ends the loop, and the folders found up to then are still read.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Kept apart from ec, so that an entry whose type cannot be told is skipped without ending
        // the whole listing.
        std::error_code typeError;
        // Only folders, and none that is a link to a folder elsewhere; the
        // listing gives no "." or "..".
        if (!it->is_directory(typeError) || typeError || it->is_symlink(typeError) || typeError) continue;
        const std::string name = it->path().filename().string();
        if (IsAlbumFolderName(name)) folders.push_back(name);
    }
    for (const std::string& folder : folders) {
        std::vector<uint8_t> bytes;
        const std::string index = FolderPath(folder) + "/index.dat";
        // A folder without an index is neither listed nor marked unreadable; the first file
        // written into it adds it to m_folders.
        if (!plat::FileExists(index)) continue;
        if (plat::ReadWholeFile(index, bytes, ALBUM_MAX_CATALOGUE_SIZE))
            ReadIndexFile(folder, bytes);
        else
            m_unreadableFolders.insert(folder);
    }
}

void CAlbumStore::ReadIndexFile(const std::string& folder, const std::vector<uint8_t>& bytes) {
    std::string name;
    // Filled line by line and reset at each "+++", so that a field missing from one block is not
    // carried over from the block before. Of two blocks with the same name the later one wins.
    CAlbumEntry record;
    ReadBlocks(
        bytes,
        [&] {
            name.clear();
            record = CAlbumEntry();
        },
        [&](const std::string& line) {
            // The substr offsets below are the prefix lengths, 6 for "Name: " and 7 for "Size0: ".
            // A line with another prefix is ignored, and the order of the fields does not matter.
            if (StartsWith(line, "Name: "))
                name = line.substr(6);
            else if (StartsWith(line, "Desc: "))
                record.m_description = line.substr(6);
            else if (StartsWith(line, "Sig0: "))
                ParseSignature(line.substr(6), record.m_pictureSignature);
            else if (StartsWith(line, "Sig1: "))
                ParseSignature(line.substr(6), record.m_thumbnailSignature);
            else if (StartsWith(line, "Size0: "))
                record.m_pictureSize = ReadSize(line.substr(7));
            else if (StartsWith(line, "Size1: "))
                record.m_thumbnailSize = ReadSize(line.substr(7));
        },
        [&] { m_entries[folder + "/" + name] = record; });
    // Done even when the file held no block, so an empty folder stays listed and keeps getting its
    // index saved.
    m_folders.insert(folder);
}

void CAlbumStore::LoadSharingList() {
    // Flags are only ever switched on by the list, so they are cleared first; otherwise an entry
    // taken off the list would stay shared.
    for (auto& [key, entry] : m_entries) entry.m_shared = 0;
    m_sharingUnreadable = false;
    if (m_root.empty() || m_ownFolder.empty()) return;
    std::vector<uint8_t> bytes;
    const std::string path = FolderPath(m_ownFolder) + "/sharing.dat";
    // A missing list is a normal state: nothing is shared, and a later save may create the file.
    if (!plat::FileExists(path)) return;
    if (plat::ReadWholeFile(path, bytes, ALBUM_MAX_CATALOGUE_SIZE))
        ReadSharingList(bytes);
    else
        m_sharingUnreadable = true;
}

void CAlbumStore::ReadSharingList(const std::vector<uint8_t>& bytes) {
    if (m_ownFolder.empty()) return;
    std::string name;
    ReadBlocks(
        bytes, [&] { name.clear(); },
        [&](const std::string& line) {
            if (StartsWith(line, "Name: ")) name = line.substr(6);
        },
        [&] {
            // Uses find and not the index operator: a listed name without an entry must not create
            // an empty one. Such a name is gone from the list after the next save.
            auto found = m_entries.find(m_ownFolder + "/" + name);
            if (found != m_entries.end()) found->second.m_shared = 1;
        });
}

std::string CAlbumStore::IndexFileText(const std::string& folder) const {
    std::string text;
    // The largest value, "4294967295" with its line feed and the terminating zero, takes 12 of the
    // 16 bytes.
    char size[16];
    // The map is sorted by key, so the same entries give the same text whatever order they were
    // added in. The shared flag is left out, as it belongs to "sharing.dat".
    for (const auto& [key, entry] : m_entries) {
        if (GetEntryKeyFolder(key) != folder) continue;
        text += "+++\nName: " + GetEntryKeyName(key) + "\nDesc: " + entry.m_description + "\n";
        text += "Sig0: " + FormatSignature(entry.m_pictureSignature) + "\n";
        std::snprintf(size, sizeof(size), "%u\n", unsigned(entry.m_pictureSize));
        text += std::string("Size0: ") + size;
        text += "Sig1: " + FormatSignature(entry.m_thumbnailSignature) + "\n";
        std::snprintf(size, sizeof(size), "%u\n", unsigned(entry.m_thumbnailSize));
        text += std::string("Size1: ") + size + "---\n";
    }
    return text;
}

std::string CAlbumStore::SharingListText() const {
    std::string text;
    // The folder test is needed beside the flag, because CopyEntry copies the whole record and so
    // may carry a set flag into another folder.
    for (const auto& [key, entry] : m_entries)
        if (entry.m_shared && GetEntryKeyFolder(key) == m_ownFolder)
            text += "+++\nName: " + GetEntryKeyName(key) + "\n---\n";
    return text;
}

bool CAlbumStore::SaveIndexFile() {
    bool saved = true;
    for (const std::string& folder : m_folders) {
        // Neither the scan nor a write lists an unreadable folder, but ReadIndexFile called
        // directly can. Its file is left alone and the others are still saved.
        if (IsFolderUnreadable(folder)) {
            saved = false;
            continue;
        }
        // A folder whose entries are all deleted gives an empty text; its "index.dat" is then
        // emptied, not removed.
        const std::string text = IndexFileText(folder);
        if (!EnsureFolder(folder) ||
            !plat::WriteFileAtomic(FolderPath(folder) + "/index.dat", text.data(), text.size()))
            saved = false;
    }
    return saved;
}

bool CAlbumStore::SaveSharingList() {
    // The folder is not made here: without it there is nothing to share.
    // Nor is the list rewritten while the own index could not be read: none
    // of the entries it names is known, so every name would be dropped.
    if (m_root.empty() || m_ownFolder.empty() || m_sharingUnreadable || IsFolderUnreadable(m_ownFolder) ||
        !plat::DirectoryExists(FolderPath(m_ownFolder)) || IsLinkedAway(m_ownFolder))
        return false;
    // With nothing shared the text is empty, and writing it clears the old list.
    const std::string text = SharingListText();
    return plat::WriteFileAtomic(FolderPath(m_ownFolder) + "/sharing.dat", text.data(), text.size());
}

bool CAlbumStore::GetEntry(const std::string& folder, const std::string& name, CAlbumEntry& out) const {
    auto found = m_entries.find(folder + "/" + name);
    if (found == m_entries.end()) return false;
    // A copy, so later changes to the map do not reach the caller's record. When nothing is found,
    // out is left untouched.
    out = found->second;
    return true;
}

bool CAlbumStore::IsFolderUnreadable(const std::string& folder) const {
    return m_unreadableFolders.count(folder) != 0;
}

bool CAlbumStore::HasFolder(const std::string& folder) const {
    return m_folders.count(folder) != 0;
}

int CAlbumStore::ListFolders(std::vector<std::string>& out) const {
    out.insert(out.end(), m_folders.begin(), m_folders.end());
    // Counts whatever out held before the call too, whereas ListEntries counts only the names it
    // adds.
    return int(out.size());
}

int CAlbumStore::ListEntries(const std::string& folder, std::vector<std::string>& out) const {
    int count = 0;
    for (const auto& [key, entry] : m_entries)
        if (GetEntryKeyFolder(key) == folder) {
            out.push_back(GetEntryKeyName(key));
            ++count;
        }
    return count;
}

bool CAlbumStore::CanRead(const std::string& folder, const std::string& name, bool thumbnail) const {
    CAlbumEntry entry;
    if (!GetEntry(folder, name, entry)) return false;
    const uint32_t size = thumbnail ? entry.m_thumbnailSize : entry.m_pictureSize;
    // A size of 0 means that no such file is recorded. The upper bound limits the buffer a caller
    // allocates afterwards to 802,086 bytes for a picture.
    if (size == 0 || size > (thumbnail ? ALBUM_MAX_THUMBNAIL_SIZE : ALBUM_MAX_PICTURE_SIZE)) return false;
    const std::string path = GetEntryPath(folder, name);
    if (path.empty()) return false;
    // Only sizes are compared here; the content is checked against its signature in ReadFile,
    // which can still fail after a true result.
    return plat::FileSize(thumbnail ? path + ALBUM_THUMBNAIL_SUFFIX : path) == int64_t(size);
}

bool CAlbumStore::ReadFile(const std::string& folder, const std::string& name, bool thumbnail,
                           uint8_t* buffer, uint32_t size) const {
    CAlbumEntry entry;
    if (!buffer || !GetEntry(folder, name, entry)) return false;
    // The caller's size has to be the recorded one, and buffer has to hold that many bytes.
    if ((thumbnail ? entry.m_thumbnailSize : entry.m_pictureSize) != size) return false;
    std::string path = GetEntryPath(folder, name);
    if (path.empty()) return false;
    if (thumbnail) path += ALBUM_THUMBNAIL_SUFFIX;
    FILE* file = plat::OpenFile(path, "rb");
    if (!file) return false;
    const size_t read = std::fread(buffer, 1, size, file);
    std::fclose(file);
    // A short read fails before the signature is computed, so bytes that were never read are not
    // hashed. After any failure from here on the buffer may already have been overwritten.
    if (read != size) return false;
    uint32_t signature[ALBUM_SIGNATURE_WORDS];
    ComputeFileSignature(folder, buffer, size, signature);
    const uint32_t* recorded = thumbnail ? entry.m_thumbnailSignature : entry.m_pictureSignature;
    return std::equal(signature, signature + ALBUM_SIGNATURE_WORDS, recorded);
}

bool CAlbumStore::ReadPicture(const std::string& folder, const std::string& name, uint8_t* buffer,
                              uint32_t size) const {
    return ReadFile(folder, name, false, buffer, size);
}

bool CAlbumStore::ReadThumbnail(const std::string& folder, const std::string& name, uint8_t* buffer,
                                uint32_t size) const {
    return ReadFile(folder, name, true, buffer, size);
}

bool CAlbumStore::WriteFile(const std::string& folder, const std::string& name, bool thumbnail,
                            const CAlbumEntry& record, const uint8_t* data, uint32_t size) {
    std::string path = GetEntryPath(folder, name);
    // A folder whose index could not be read takes no new files: its index
    // could not record them without losing the entries it holds.
    if (path.empty() || IsFolderUnreadable(folder) || !EnsureFolder(folder)) return false;
    if (thumbnail) path += ALBUM_THUMBNAIL_SUFFIX;
    // The disk comes before the maps: a failure returns here with the catalogue still describing
    // the old file.
    if (!plat::WriteFileAtomic(path, data, size)) return false;
    // SaveIndexFile goes through m_folders, so without this a new folder would never get its
    // index.
    m_folders.insert(folder);
    CAlbumEntry& entry = m_entries[folder + "/" + name];
    // The whole record is replaced, the other file's size and signature included. A caller writing
    // a thumbnail therefore has to pass the entry as it stands after the picture was written.
    entry = record;
    // Only the file just written is signed, and the signature given in the record for it is
    // overwritten. The recorded size is used as the length of data, which both callers have
    // checked against size.
    if (thumbnail)
        ComputeFileSignature(folder, data, entry.m_thumbnailSize, entry.m_thumbnailSignature);
    else
        ComputeFileSignature(folder, data, entry.m_pictureSize, entry.m_pictureSignature);
    return true;
}

bool CAlbumStore::WritePicture(const std::string& folder, const std::string& name, const CAlbumEntry& record,
                               const uint8_t* data, uint32_t size) {
    // The record has to describe the bytes written: its size signs them.
    if (record.m_pictureSize != size) return false;
    return WriteFile(folder, name, false, record, data, size);
}

bool CAlbumStore::WriteThumbnail(const std::string& folder, const std::string& name,
                                 const CAlbumEntry& record, const uint8_t* data, uint32_t size) {
    // Without this test a recorded size larger than size would make the signing read past the end
    // of data.
    if (record.m_thumbnailSize != size) return false;
    return WriteFile(folder, name, true, record, data, size);
}

void CAlbumStore::CopyEntry(const std::string& fromFolder, const std::string& fromName,
                            const std::string& toFolder, const std::string& toName) {
    CAlbumEntry record;
    // CanRead comes before the allocation below, so a wrong recorded size cannot ask for a huge
    // buffer.
    if (!GetEntry(fromFolder, fromName, record) || !CanRead(fromFolder, fromName, false)) return;
    std::vector<uint8_t> picture(record.m_pictureSize);
    if (!ReadPicture(fromFolder, fromName, picture.data(), record.m_pictureSize)) return;
    CAlbumEntry unused;
    // Has to be asked before the picture is written, because that write creates the entry.
    const bool existed = GetEntry(toFolder, toName, unused);
    if (!WritePicture(toFolder, toName, record, picture.data(), record.m_pictureSize)) return;
    if (!CanRead(fromFolder, fromName, true)) return;
    std::vector<uint8_t> thumbnail(record.m_thumbnailSize);
    if (!ReadThumbnail(fromFolder, fromName, thumbnail.data(), record.m_thumbnailSize)) return;
    // The target's record as the picture write left it, so that its picture
    // keeps the signature made for the target's folder.
    CAlbumEntry target;
    // The target's thumbnail size came over with the source record, so it passes WriteThumbnail's
    // size test. A target that existed before the copy is not deleted on failure; it stays with
    // its new picture.
    if (GetEntry(toFolder, toName, target) &&
        !WriteThumbnail(toFolder, toName, target, thumbnail.data(), record.m_thumbnailSize) && !existed)
        // A new copy whose thumbnail could not be written is not kept.
        DeleteEntry(toFolder, toName);
}

void CAlbumStore::DeleteEntry(const std::string& folder, const std::string& name) {
    auto found = m_entries.find(folder + "/" + name);
    if (found == m_entries.end()) return;
    const std::string path = GetEntryPath(folder, name);
    // When the path is refused no file is touched, but the entry is still forgotten.
    if (!path.empty()) {
        plat::RemoveFile(path);
        plat::RemoveFile(path + ALBUM_THUMBNAIL_SUFFIX);
    }
    // Only the map changes: until SaveIndexFile runs, the index on disk still names the entry and
    // a new scan would bring it back.
    m_entries.erase(found);
}
