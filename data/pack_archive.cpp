/*
 * Opens a pack file, finds entries in its folder tree and reads their stored bytes. OpenPack sets
 * m_stream only after its checks, and reads are refused without it. A look-up walks nodes from the
 * root; GetNode parses a node when it is first asked for and caches it by file offset, keeping the
 * offsets and name hashes of its records but not their names, which RecordName reads again when
 * needed. Index parsing and file data use separate read windows, so neither displaces the other.
 * Cached nodes and returned buffers belong to the CPackFile and end with Close.
 */
#include "data/pack_archive.h"

#include <algorithm>
#include <cstring>

#include "core/byte_source.h"
#include "core/util.h"
#include "data/data_boxes.h"
#include "data/pack_format.h"
#include "data/pack_path.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"

CPackFile* g_pPackFile = nullptr;
bool g_bUsePackFile = true;
bool g_bUseCompressedFiles = true;

CPackFile::CPackFile() = default;

CPackFile::~CPackFile() {
    Close();
}

void CPackFile::Close() {
    if (m_stream) std::fclose(m_stream);
    m_stream = nullptr;
    m_fileSize = 0;
    m_nodes.clear();
    m_indexWindow.Clear();
    m_indexRead = 0;
    m_indexMemory = 0;
    m_scratch.clear();
    m_scratch.shrink_to_fit();
    m_window.Clear();
}

bool CPackFile::OpenPack(const char* path) {
    Close();
    m_path = path ? path : "";
    if (m_path.size() > 511) m_path.resize(511);
    FILE* f = plat::OpenFile(m_path, "rb");
    bool ok = f && CheckPackHeader(f);
    if (ok) {
        ok = std::fseek(f, 0, SEEK_END) == 0;
        long size = ok ? std::ftell(f) : -1;
        ok = size >= long(pack::kRootOffset);
        m_fileSize = ok ? uint64_t(size) : 0;
    }
    if (!ok) {
        if (f) std::fclose(f);
        databox::Error("OpenPack Faild.");
        return false;
    }
    m_stream = f;
    return true;
}

bool CPackFile::CheckPackHeader(FILE* stream) {
    uint8_t header[pack::kRootOffset];
    size_t got = stream ? std::fread(header, 1, sizeof header, stream) : 0;
    if (got < pack::kMagicSize || std::memcmp(header, pack::kMagic, pack::kMagicSize) != 0 ||
        got < sizeof header) {
        // The text is Korean: shown in the code page in use as far as it can say it.
        databox::Error(plat::FromUtf8("올바른 Pack 파일이 아닙니다."));
        return false;
    }
    m_nameKey = header[14];
    return true;
}

bool CPackFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
    // Subtracting from m_fileSize, once offset is known to lie within it, avoids the overflow that
    // offset + count could have.
    if (!m_stream || offset > m_fileSize || count > m_fileSize - offset) return false;
    return plat::ReadStreamAt(m_stream, offset, buffer, count);
}

void CPackFile::ReadWindow::Clear() {
    bytes.clear();
    bytes.shrink_to_fit();
    start = 0;
    size = 0;
}

// Returns a pointer into the window, valid until that window is refilled or cleared. If it held
// 4096 bytes from offset 1000, a request for 100 bytes at 5000 would reach 5100, past its end at
// 5096, so it would be refilled starting at 5000.
const uint8_t* CPackFile::ReadThrough(ReadWindow& window, uint64_t offset, uint32_t count) {
    if (!m_stream || count > kReadWindow || offset > m_fileSize || count > m_fileSize - offset)
        return nullptr;
    if (offset < window.start || offset + count > window.start + window.size) {
        const uint32_t length = uint32_t(std::min<uint64_t>(kReadWindow, m_fileSize - offset));
        window.bytes.resize(kReadWindow);
        // The window is marked empty before the read, so that a failed read cannot leave the old
        // bounds over overwritten bytes.
        window.size = 0;
        if (length && !ReadAt(offset, window.bytes.data(), length)) return nullptr;
        window.start = offset;
        window.size = length;
    }
    return window.bytes.data() + (offset - window.start);
}

bool CPackFile::ReadIndex(uint64_t offset, void* buffer, size_t count) {
    const uint8_t* bytes = ReadThrough(m_indexWindow, offset, uint32_t(count));
    if (!bytes) return false;
    if (count) std::memcpy(buffer, bytes, count);
    return true;
}

bool CPackFile::ReadU32(uint64_t& offset, uint64_t end, uint32_t& value) {
    uint8_t b[4];
    if (offset + 4 > end || !ReadIndex(offset, b, 4)) return false;
    value = LoadU32Le(b);
    offset += 4;
    return true;
}

bool CPackFile::ReadName(uint64_t& offset, uint64_t end, std::string& name) {
    uint32_t len = 0;
    if (!ReadU32(offset, end, len) || len > pack::kMaxNameLength || offset + len > end) return false;
    char buf[pack::kMaxNameLength + 1];
    if (!ReadIndex(offset, buf, len)) return false;
    offset += len;
    XorBytes(buf, len, m_nameKey);
    buf[len] = '\0';
    name.assign(buf);  // a name ends at its first NUL, as the game compares them
    return true;
}

namespace {

std::string Fold(std::string_view s) {
    std::string k(s);
    UpperCaseAscii(k);
    return k;
}

// FNV-1a of a folded name.
uint64_t HashKey(std::string_view key) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

bool CPackFile::ChargeIndex(uint64_t bytes) {
    // The allowance grows with the index bytes actually read, so memory stays in proportion to the
    // real index and not to the counts it claims. With a budget of 1000 and 900 used, 100 more
    // pass and 101 are refused. min keeps the subtraction from wrapping below zero.
    const uint64_t budget = PACK_INDEX_MEMORY_BASE + PACK_INDEX_MEMORY_PER_BYTE * m_indexRead;
    if (bytes > budget - std::min(budget, m_indexMemory)) return false;
    m_indexMemory += bytes;
    return true;
}

std::string CPackFile::RecordName(uint64_t record) {
    std::string name;
    ReadName(record, m_fileSize, name);
    return name;
}

const CPackFile::Node* CPackFile::GetNode(uint64_t offset, uint64_t end) {
    // A cached node is held by its own unique_ptr, so the pointer returned stays good while the
    // map grows, until Close.
    auto it = m_nodes.find(offset);
    if (it != m_nodes.end()) return it->second.get();
    // A node past the budget is not kept: it reads as one that is damaged.
    if (!ChargeIndex(sizeof(Node) + 64)) return &m_overBudget;
    auto node = std::make_unique<Node>();
    Node& n = *node;
    uint64_t pos = offset;
    uint32_t dirCount = 0, fileCount = 0;
    if (ReadName(pos, end, n.name)) {
        n.nameOk = true;
        n.key = Fold(LastComponent(n.name));
        bool ok = ReadU32(pos, end, dirCount) && ReadU32(pos, end, fileCount);
        m_indexRead += pos - offset;
        ok = ok && ChargeIndex(2 * n.name.size());
        // The vectors grow as records come, not by the counts, which a
        // damaged node can inflate; each growth is charged before it is made.
        std::string name;
        for (uint32_t i = 0; ok && i < dirCount; ++i) {
            const uint64_t record = pos;
            uint32_t bytes = 0;
            ok = ReadName(pos, end, name) && ReadU32(pos, end, bytes) && bytes <= end - pos;
            m_indexRead += pos - record;
            ok = ok && Grow(n.dirs) && Grow(n.dirIndex);
            if (!ok) break;
            n.dirIndex.push_back({HashKey(Fold(LastComponent(name))), uint32_t(n.dirs.size())});
            // The child's bytes follow its record. With a record at 100 and a 5-byte name, pos is
            // 100 + 4 + 5 + 4 = 113; a byte count of 40 makes the child 113 to 153, and the next
            // record starts at 153. A child starts after its parent's start and ends within it, so
            // nodes cannot form a loop.
            n.dirs.push_back({record, pos, pos + bytes});
            pos += bytes;
        }
        for (uint32_t i = 0; ok && i < fileCount; ++i) {
            const uint64_t record = pos;
            FileRec f{record, 0, 0, 0};
            uint32_t reserved = 0;
            ok = ReadName(pos, end, name) && ReadU32(pos, end, f.size) && ReadU32(pos, end, f.storedSize) &&
                 ReadU32(pos, end, reserved) && f.storedSize <= end - pos;
            m_indexRead += pos - record;
            ok = ok && Grow(n.files) && Grow(n.fileIndex);
            if (!ok) break;
            f.dataOffset = pos;
            pos += f.storedSize;
            n.fileIndex.push_back({HashKey(Fold(name)), uint32_t(n.files.size())});
            n.files.push_back(f);
        }
        n.complete = ok;
        // Find needs sorted indexes for lower_bound; dirs and files themselves stay in file order,
        // which the stored positions refer to. A damaged node is sorted too, so the records before
        // the damage can still be found.
        std::sort(n.dirIndex.begin(), n.dirIndex.end());
        std::sort(n.fileIndex.begin(), n.fileIndex.end());
    }
    const Node* result = node.get();
    m_nodes.emplace(offset, std::move(node));
    return result;
}

// The key has to be folded already. An equal hash only makes a candidate: the name is read back
// and compared, so two names with one hash are told apart. Folders compare by their last
// component, files by the whole stored name.
int64_t CPackFile::Find(const std::vector<NameHash>& index, std::string_view key, bool lastComponent,
                        const std::function<uint64_t(uint32_t)>& recordOf) {
    const NameHash first{HashKey(key), 0};
    for (auto it = std::lower_bound(index.begin(), index.end(), first);
         it != index.end() && it->hash == first.hash; ++it) {
        const std::string name = RecordName(recordOf(it->index));
        if (Fold(lastComponent ? LastComponent(name) : std::string_view(name)) == key) return it->index;
    }
    return -1;
}

// Leaves the shared stream at the entry's stored bytes, where ReadStored picks them up. The
// CPackFile still owns and closes the stream, and another read through it may move the position.
FILE* CPackFile::FindPackEntry(const char* path, uint32_t* size, uint32_t* storedSize) {
    uint64_t offset = 0;
    if (!LocatePackEntry(path, size, storedSize, &offset)) return nullptr;
    if (std::fseek(m_stream, long(offset), SEEK_SET) != 0) {
        if (size) *size = 0;
        if (storedSize) *storedSize = 0;
        return nullptr;
    }
    return m_stream;
}

bool CPackFile::LocatePackEntry(const char* path, uint32_t* size, uint32_t* storedSize,
                                uint64_t* dataOffset) {
    if (size) *size = 0;
    if (storedSize) *storedSize = 0;
    if (dataOffset) *dataOffset = 0;
    if (!m_stream || !path) return false;
    std::string work(path);
    UpperCaseAscii(work);
    std::string component(work.size() + 1, '\0');
    uint64_t offset = pack::kRootOffset, end = m_fileSize;
    int matched = 0;
    // Each turn takes one component off work. With an intact root DATA that holds a folder MAP,
    // the components NOPE, DATA, MAP, A.TXT go as follows: NOPE is skipped, DATA matches the root
    // and stays there, MAP moves offset and end to that folder, and A.TXT is looked up among its
    // files. Only unknown folders are skipped; an unknown file name gives false.
    for (;;) {
        bool last = SplitFirstComponent(work.data(), component.data(), component.size()) == 1;
        std::string_view name(component.c_str());
        const Node* node = GetNode(offset, end);
        if (last) {  // the file name
            const int64_t hit =
                Find(node->fileIndex, name, false, [node](uint32_t i) { return node->files[i].record; });
            if (hit < 0) return false;
            const FileRec& f = node->files[size_t(hit)];
            if (size) *size = f.size;
            if (storedSize) *storedSize = f.storedSize;
            if (dataOffset) *dataOffset = f.dataOffset;
            return true;
        }
        if (!node->nameOk) return false;
        if (node->key == name) {  // the node itself: a path may begin with the root's name
            if (++matched > pack::kMaxDirectoryMatches) return false;
            continue;
        }
        const int64_t hit =
            Find(node->dirIndex, name, true, [node](uint32_t i) { return node->dirs[i].record; });
        if (hit >= 0) {
            if (++matched > pack::kMaxDirectoryMatches) return false;
            offset = node->dirs[size_t(hit)].offset;
            end = node->dirs[size_t(hit)].end;
        } else if (!node->complete) {
            return false;  // the records after the damage cannot be searched
        }
        // Otherwise a directory the pack lacks: skip it and stay at this node.
    }
}

// Reads from where the stream stands, so it has to follow FindPackEntry directly. The result lies
// in m_scratch, which a later read may overwrite or move.
const uint8_t* CPackFile::ReadStored(uint32_t count) {
    if (!m_stream || count > m_fileSize) return nullptr;
    if (m_scratch.size() < count) m_scratch.resize(count);
    if (count && std::fread(m_scratch.data(), 1, count, m_stream) != count) return nullptr;
    return m_scratch.data();
}

const uint8_t* CPackFile::ReadStoredAt(uint64_t offset, uint32_t count) {
    // Checked before the buffer grows: a damaged size must not allocate gigabytes.
    if (!m_stream || offset > m_fileSize || count > m_fileSize - offset) return nullptr;
    // Small reads share a window, so entries close together can be served by one file read; larger
    // ones go to m_scratch. Either way the pointer is good only until the next read.
    if (count <= kReadWindow) return ReadThrough(m_window, offset, count);
    if (m_scratch.size() < count) m_scratch.resize(count);
    if (!ReadAt(offset, m_scratch.data(), count)) return nullptr;
    return m_scratch.data();
}

std::string CPackFile::GetRootName() {
    if (!m_stream) return {};
    return GetNode(pack::kRootOffset, m_fileSize)->name;
}

// Walks depth-first with a stack of its own: a folder is visited before what it holds, and the
// folders of a level before its files, for example MAP/, MAP/A.TXT, then the files of the root.
// The root's own name is not part of the paths. visit must not close the pack, which would free
// the nodes in use.
bool CPackFile::ForEachEntry(const std::function<void(const EntryInfo&)>& visit) {
    if (!m_stream) return false;
    struct Frame {
        const Node* node;
        std::string prefix;
        size_t nextDir;
    };
    bool intact = true;
    std::vector<Frame> stack;
    stack.push_back({GetNode(pack::kRootOffset, m_fileSize), "", 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Node* node = top.node;
        // A lookup goes no deeper than kMaxDirectoryMatches folders, and
        // neither does the listing: each level keeps its whole path, so a
        // chain of nested folders as long as the index allows would keep
        // paths of the square of its length.
        if (top.nextDir < node->dirs.size() && stack.size() > size_t(pack::kMaxDirectoryMatches)) {
            intact = false;
            // Counting the remaining folders as done still lets the files of this level be listed.
            top.nextDir = node->dirs.size();
        }
        if (top.nextDir < node->dirs.size()) {
            const SubDir& d = node->dirs[top.nextDir++];
            EntryInfo info;
            info.path = top.prefix + RecordName(d.record) + "/";
            info.isDirectory = true;
            visit(info);
            std::string prefix = info.path;
            // push_back may move the frames, so top is not used after it; nextDir has already
            // advanced, so the walk resumes with the next folder once the child is popped.
            stack.push_back({GetNode(d.offset, d.end), std::move(prefix), 0});
            continue;
        }
        if (!node->complete) intact = false;
        for (const FileRec& f : node->files) {
            EntryInfo info;
            info.path = top.prefix + RecordName(f.record);
            info.size = f.size;
            info.storedSize = f.storedSize;
            visit(info);
        }
        stack.pop_back();
    }
    return intact;
}
