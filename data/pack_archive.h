// The pack archive: one file holding a tree of zlib-compressed entries, looked
// up by path (case-insensitive for ASCII, either separator). The index is read
// on demand, one directory node at a time, and every record is checked against
// the bytes of its node before it is used: a damaged index makes the lookups
// that reach the damage fail, never read outside the file.
//
// A node keeps a small record of each entry (where its name and data are) and
// a sorted index of the hashes of their folded names; a lookup reads the
// names it finds there again to compare them. What the nodes keep is charged
// against a budget of PACK_INDEX_MEMORY_PER_BYTE bytes for each byte of the
// index read, and PACK_INDEX_MEMORY_BASE more: a node whose records would
// pass it keeps those read before, as a node damaged there would.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr uint64_t PACK_INDEX_MEMORY_PER_BYTE = 8;
inline constexpr uint64_t PACK_INDEX_MEMORY_BASE = 1u << 20;

class CPackFile {
public:
    CPackFile();
    virtual ~CPackFile();
    CPackFile(const CPackFile&) = delete;
    CPackFile& operator=(const CPackFile&) = delete;

    // Opens the pack and checks its header; shows "OpenPack Faild." and returns
    // false when it cannot.
    bool OpenPack(const char* path);
    // Reads and checks the 15-byte header of stream (positioned at its start).
    bool CheckPackHeader(FILE* stream);
    // The pack stream positioned at the stored bytes of the file that path
    // names, with its sizes; null (both sizes 0) when the pack has none.
    FILE* FindPackEntry(const char* path, uint32_t* size, uint32_t* storedSize);
    // The same lookup without moving the stream: the stored bytes' offset in
    // the pack, for ReadStoredAt. False (all 0) when the pack has none.
    bool LocatePackEntry(const char* path, uint32_t* size, uint32_t* storedSize, uint64_t* dataOffset);
    void Close();

    bool IsOpen() const { return m_stream != nullptr; }
    const std::string& GetPath() const { return m_path; }
    uint8_t GetNameKey() const { return m_nameKey; }

    // Reads count stored bytes at the stream's position into a buffer the pack
    // keeps for reuse; null on a short read.
    const uint8_t* ReadStored(uint32_t count);
    // The count stored bytes at offset, the stream's position untouched; null
    // when they pass the end of the pack or a read fails. Small entries come
    // from a read-ahead window (entries read in turn mostly lie side by side),
    // larger ones through the same buffer as ReadStored. Valid until the next
    // read.
    const uint8_t* ReadStoredAt(uint64_t offset, uint32_t count);
    // The size of one read-ahead.
    static constexpr uint32_t kReadWindow = 64 * 1024;

    // Every directory and file of the tree, depth first in stored order; the
    // path is relative to the root, '/'-separated, names as stored. Returns
    // false when part of the index is damaged (what could be read is visited).
    struct EntryInfo {
        std::string path;
        bool isDirectory = false;
        uint32_t size = 0;
        uint32_t storedSize = 0;
    };
    bool ForEachEntry(const std::function<void(const EntryInfo&)>& visit);
    // The root node's own name, as stored.
    std::string GetRootName();

    // The index bytes read so far and the memory the nodes keep.
    uint64_t GetIndexBytesRead() const { return m_indexRead; }
    uint64_t GetIndexMemory() const { return m_indexMemory; }

private:
    struct SubDir {
        uint64_t record;  // its record's name length
        uint64_t offset;  // its node
        uint64_t end;
    };
    struct FileRec {
        uint64_t record;
        uint64_t dataOffset;
        uint32_t size;
        uint32_t storedSize;
    };
    // The hash of a folded name and the entry's place among the node's
    // directories or files; sorted, the first of equal names first.
    struct NameHash {
        uint64_t hash;
        uint32_t index;
        bool operator<(const NameHash& o) const { return hash != o.hash ? hash < o.hash : index < o.index; }
    };
    struct Node {
        bool nameOk = false;  // the node's own name could be read
        std::string key;      // its last component, folded
        std::string name;
        std::vector<SubDir> dirs;
        std::vector<FileRec> files;
        std::vector<NameHash> dirIndex;
        std::vector<NameHash> fileIndex;
        bool complete = false;  // every record of the node was read
    };

    // A read-ahead of up to kReadWindow bytes of the pack.
    struct ReadWindow {
        std::vector<uint8_t> bytes;
        uint64_t start = 0;
        uint32_t size = 0;  // 0: the window holds nothing
        void Clear();
    };
    // count bytes at offset (at most kReadWindow) through the window; null
    // when they pass the end of the pack or a read fails.
    const uint8_t* ReadThrough(ReadWindow& window, uint64_t offset, uint32_t count);

    const Node* GetNode(uint64_t offset, uint64_t end);
    bool ReadAt(uint64_t offset, void* buffer, size_t count);
    // Index reads, through a read-ahead of their own.
    bool ReadIndex(uint64_t offset, void* buffer, size_t count);
    bool ReadU32(uint64_t& offset, uint64_t end, uint32_t& value);
    bool ReadName(uint64_t& offset, uint64_t end, std::string& name);
    // The name of the record at offset, as stored (empty when it cannot be read).
    std::string RecordName(uint64_t record);
    // Takes bytes from the budget of the index read; false when they do not fit.
    bool ChargeIndex(uint64_t bytes);
    // Room for one more element, its growth charged; false when it does not fit.
    template <class T>
    bool Grow(std::vector<T>& v) {
        if (v.size() < v.capacity()) return true;
        const size_t capacity = std::max<size_t>(16, v.capacity() * 2);
        if (!ChargeIndex((capacity - v.capacity()) * sizeof(T))) return false;
        v.reserve(capacity);
        return true;
    }
    // The first of the entries whose folded key (files: the name; directories:
    // its last component) equals key; -1 when none.
    int64_t Find(const std::vector<NameHash>& index, std::string_view key, bool lastComponent,
                 const std::function<uint64_t(uint32_t)>& recordOf);

    FILE* m_stream = nullptr;
    std::string m_path;
    uint8_t m_nameKey = 0;
    uint64_t m_fileSize = 0;
    std::unordered_map<uint64_t, std::unique_ptr<Node>> m_nodes;  // by offset
    Node m_overBudget;  // what a node not kept reads as: no name, no records
    uint64_t m_indexRead = 0;
    uint64_t m_indexMemory = 0;
    std::vector<uint8_t> m_scratch;
    ReadWindow m_window;       // stored bytes
    ReadWindow m_indexWindow;  // index records
};

// The program's pack archive (null while none is open) and the program-wide
// switches every data read passes on (both on in this program).
extern CPackFile* g_pPackFile;
extern bool g_bUsePackFile;
extern bool g_bUseCompressedFiles;
