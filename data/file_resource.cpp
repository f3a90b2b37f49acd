/*
 * Opens a file from a pack, from disk as a stdio stream, or from a compressed disk file, and
 * offers the same read and seek calls for all of them. m_mode selects the state in use: m_stream
 * for streams, or m_data, m_size and m_readPos for bytes held in memory. Each open first releases
 * what was held. Files opened for writing alone go to a temporary file that replaces the target on
 * CloseFile. Discard drops the data but keeps the path and modes, from which Restore opens the
 * file again.
 */
#include "data/file_resource.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/byte_source.h"
#include "data/data_boxes.h"
#include "data/pack_archive.h"
#include "data/pack_format.h"
#include "data/text_format.h"
#include "data/text_tables.h"
#include "data/whole_inflate.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace {

bool IsWriteMode(const char* stdioMode) {
    return std::strpbrk(stdioMode, "wa+") != nullptr;
}

// Returns null instead of throwing when memory runs out. A count of 0 still asks for one byte, so
// null means failure and not an empty file.
std::unique_ptr<uint8_t[]> Allocate(size_t count) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[count ? count : 1]);
}

// Expects a zlib result code; callers also pass one for their own size and memory checks. Codes
// other than the two tested are shown as corrupted data.
void ShowInflateError(int result, const char* path, uint32_t expected) {
    char text[512];
    if (result == Z_BUF_ERROR)
        std::snprintf(text, sizeof text, "Cannot Uncompress File [%s] (buffer error - expected: %u)", path,
                      expected);
    else if (result == Z_MEM_ERROR)
        std::snprintf(text, sizeof text, "Cannot Uncompress File [%s] (not enough memory)", path);
    else
        std::snprintf(text, sizeof text, "Cannot Uncompress File [%s] (corrupted/incomplete data)", path);
    databox::Error(text);
}

// A resource cache asked for an entry of its default kind makes a file.
class CFileResourceFactory : public IResourceEntryFactory {
public:
    CCachedResource* NewEntry() override { return new CFileResource; }
};

}  // namespace

IResourceEntryFactory& FileResourceFactory() {
    static CFileResourceFactory factory;
    return factory;
}

CFileResource::CFileResource() {
    CFileResource::Reset();
}

CFileResource::~CFileResource() {
    // Closing first commits a file being written; Reset alone would abandon it.
    if (IsOpen()) CloseFile();
    CFileResource::Reset();
}

// Takes over the buffer and rewinds. The caller sets m_mode afterwards, and until then the object
// still counts as closed.
void CFileResource::SetOwned(std::unique_ptr<uint8_t[]> buffer, uint32_t size) {
    m_buffer = std::move(buffer);
    m_data = m_buffer.get();
    m_size = size;
    m_readPos = 0;
    m_borrowed = false;
}

// Tries the pack once, then the disk until it opens or the user cancels. The path and modes are
// stored before the first attempt because OpenDisk, OpenFromPack and a later Restore read them.
// maxBytes limits inflated data only, not plain streams.
bool CFileResource::OpenFile(const char* path, int openMode, const char* stdioMode, bool usePack,
                             CPackFile* pack, uint32_t maxBytes) {
    // Must come before m_path is overwritten, since committing an earlier written file still needs
    // its old path.
    Release();
    m_maxDataSize = maxBytes;
    if (!path || !stdioMode) return false;
    if (std::strlen(path) >= kPathCapacity) {
        char text[512];
        std::snprintf(text, sizeof text, "CFileResource::OpenFile() Error, path too long [%.400s]", path);
        databox::Error(text);
        return false;
    }
    // Compressed mode also needs the global switch; otherwise the file is opened as a stream.
    uint8_t mode = openMode == kFileCompressed && g_bUseCompressedFiles ? kFileCompressed : kFileStream;
    m_requestedMode = mode;
    std::strcpy(m_path, path);
    std::snprintf(m_stdioMode, sizeof m_stdioMode, "%s", stdioMode);
    m_fromPack = usePack;

    FILE* f = nullptr;
    for (;;) {
        if (usePack && pack) {
            uint32_t size = 0, storedSize = 0;
            uint64_t offset = 0;
            // An entry that is found settles the result: if it cannot be read or inflated, the
            // open fails without trying the disk.
            if (pack->LocatePackEntry(m_path, &size, &storedSize, &offset))
                return OpenFromPack(pack, size, storedSize, offset);
        }
        usePack = false;  // a pack that missed is not asked again
        m_fromPack = false;
        f = OpenDisk();
        if (f) break;
        std::string text = std::string(GetTableText(0, 11)) + " [" + m_path + "]";
        if (!databox::RetryCancel(text, GetTableText(0, 12))) return false;
    }

    // A temporary path means a newly started output file, which has no length yet. Other files are
    // measured by seeking to the end and back, and a failed measurement counts as 0.
    if (m_tempPath.empty()) {
        long length = -1;
        if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        m_size = length < 0 ? 0 : uint32_t(std::min<long>(length, UINT32_MAX));
    } else {
        m_size = 0;
    }
    if (mode == kFileCompressed) {
        // OpenCompressed closes f on success and on failure, so it must not be used after this.
        if (!OpenCompressed(f)) return false;
    } else {
        m_stream = f;
        m_mode = kFileStream;
    }
    m_discarded = false;
    return true;
}

FILE* CFileResource::OpenDisk() {
    const char* stdioMode = m_requestedMode == kFileCompressed ? "rb" : m_stdioMode;
    // Only "w" without "+" is written through a temporary file, leaving the target untouched until
    // the commit. Modes such as "r+", "a" and "w+" work on the file itself.
    if (std::strchr(stdioMode, 'w') && !std::strchr(stdioMode, '+')) {
        if (plat::DirectoryExists(m_path)) return nullptr;
        return plat::OpenReplacement(m_path, stdioMode, &m_tempPath);
    }
    return plat::OpenFileNotDirectory(m_path, stdioMode);  // stdio would open a folder for reading
}

bool CFileResource::OpenFromPack(CPackFile* pack, uint32_t size, uint32_t storedSize, uint64_t offset) {
    // The entry's sizes are tested before allocating, against both what the stored bytes could
    // inflate to and the caller's limit.
    if (size > pack::MaxInflatedSize(storedSize) || size > m_maxDataSize) {
        ShowInflateError(Z_DATA_ERROR, m_path, size);
        return false;
    }
    auto data = Allocate(size);
    if (!data) {
        ShowInflateError(Z_MEM_ERROR, m_path, size);
        return false;
    }
    const uint8_t* stored = pack->ReadStoredAt(offset, storedSize);
    if (!stored) {
        ShowFileReadError(m_path, "body");
        return false;
    }
    size_t length = 0;
    const int result = InflateWhole(data.get(), size, stored, storedSize, &length);
    // The output must have exactly the listed size. A clean inflate of another length is reported
    // as a data error.
    if (result != Z_OK || length != size) {
        ShowInflateError(result == Z_OK ? Z_DATA_ERROR : result, m_path, size);
        return false;
    }
    SetOwned(std::move(data), size);
    // Only m_mode becomes memory. m_requestedMode keeps what OpenFile chose, so Restore can still
    // reopen the entry by path.
    m_mode = kFileMemory;
    m_fromPack = true;
    m_discarded = false;
    return true;
}

// The file is a four-byte inflated size, low byte first, then the compressed body: 1004 bytes on
// disk hold a body of 1000. m_size is cleared at the start, so a failed open leaves it 0.
bool CFileResource::OpenCompressed(FILE* f) {
    uint8_t header[4];
    uint32_t fileSize = m_size;
    m_size = 0;
    if (fileSize < 4 || std::fread(header, 1, 4, f) != 4) {
        std::fclose(f);
        ShowFileReadError(m_path, "header");
        return false;
    }
    uint32_t expected = LoadU32Le(header);
    uint32_t bodySize = fileSize - 4;
    // The announced size is checked before anything is read or allocated.
    if (expected > pack::MaxInflatedSize(bodySize) || expected > m_maxDataSize) {
        std::fclose(f);
        ShowInflateError(Z_DATA_ERROR, m_path, expected);
        return false;
    }
    auto body = Allocate(bodySize);
    if (!body) {
        std::fclose(f);
        ShowInflateError(Z_MEM_ERROR, m_path, expected);
        return false;
    }
    bool complete = std::fread(body.get(), 1, bodySize, f) == bodySize;
    std::fclose(f);
    if (!complete) {
        ShowFileReadError(m_path, "body");
        return false;
    }
    auto data = Allocate(expected);
    if (!data) {
        ShowInflateError(Z_MEM_ERROR, m_path, expected);
        return false;
    }
    size_t length = 0;
    const int result = InflateWhole(data.get(), expected, body.get(), bodySize, &length);
    if (result != Z_OK) {
        ShowInflateError(result, m_path, expected);
        return false;
    }
    // The size kept is the length actually produced, not the one in the header.
    SetOwned(std::move(data), uint32_t(length));
    m_mode = kFileCompressed;
    return true;
}

// Copies the bytes, so the caller may free them afterwards. They must not lie in this object's own
// buffer, which Release frees before the copy.
bool CFileResource::OpenMemory(const void* bytes, uint32_t count) {
    Release();
    auto data = Allocate(count);
    if (!data) return false;
    if (count) std::memcpy(data.get(), bytes, count);
    SetOwned(std::move(data), count);
    m_mode = kFileMemory;
    m_requestedMode = kFileMemory;
    return true;
}

// Nothing is copied: the bytes must stay valid for as long as this object reads them. A null
// pointer opens as empty data.
bool CFileResource::OpenBorrowedMemory(const void* bytes, uint32_t count) {
    Release();
    m_data = static_cast<const uint8_t*>(bytes);
    m_size = bytes ? count : 0;
    m_readPos = 0;
    m_borrowed = true;
    m_mode = kFileMemory;
    m_requestedMode = kFileMemory;
    return true;
}

// Returns bytes, not items as fread does. Reads from memory are cut at the end without a message,
// while a short stream read is reported in whole items: 22 bytes of ten 4-byte items show as 10
// and 5.
size_t CFileResource::ReadInto(void* buffer, size_t size, size_t count) {
    size_t total = size * count;
    if (m_mode == kFileStream) {
        size_t got = total ? std::fread(buffer, 1, total, m_stream) : 0;
        // A short read implies a nonzero total, so size cannot be 0 in the division.
        if (got < total) ReportShortRead(count, got / size);
        return got;
    }
    if (m_mode == kFileClosed) return 0;
    size_t n = std::min<size_t>(total, m_size - m_readPos);
    if (n) std::memcpy(buffer, m_data + m_readPos, n);
    m_readPos += uint32_t(n);
    return n;
}

// The result has two meanings: size after a full read, or the number of bytes when the data ran
// out. In memory, reaching the end exactly also gives the byte count. With 20 bytes held, reading
// 4 x 3 returns 4, and the same call again returns the 8 left.
uint32_t CFileResource::ReadBytes(void* buffer, uint32_t size, uint32_t count) {
    uint64_t total = uint64_t(size) * count;
    if (m_mode == kFileStream) {
        size_t got = ReadInto(buffer, size, count);
        return got == total ? size : uint32_t(got);
    }
    if (m_mode == kFileClosed || m_readPos >= m_size) return 0;
    if (m_readPos + total < m_size) {
        ReadInto(buffer, size, count);
        return size;
    }
    return uint32_t(ReadInto(buffer, 1, m_size - m_readPos));
}

void CFileResource::ReportShortRead(uint64_t count, uint64_t got) const {
    if (m_mode == kFileStream) databox::Error(FormatTableText(GetTableText(22, 2), {count, got}));
}

bool CFileResource::ReadExact(void* buffer, size_t count) {
    return ReadInto(buffer, 1, count) == count;
}

bool CFileResource::Write(const void* buffer, uint32_t size, uint32_t count) {
    // Data held in memory is read-only.
    if (m_mode != kFileStream) return false;
    return std::fwrite(buffer, size, count, m_stream) == count;
}

bool CFileResource::Seek(int32_t offset, int origin) {
    if (m_mode == kFileStream) {
        int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
        return whence >= 0 && std::fseek(m_stream, offset, whence) == 0;
    }
    if (m_mode == kFileClosed) return false;
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m_readPos) : origin == 2 ? int64_t(m_size) : -1;
    if (base < 0) return false;
    // Added in 64 bits so that a large position plus the offset cannot wrap.
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(m_size)) {
        // A target outside the data fails but still moves to the nearer end: from 90 of 100 bytes,
        // 20 forward leaves the position at 100. Seeking to exactly 100 succeeds.
        m_readPos = target < 0 ? 0 : m_size;
        return false;
    }
    m_readPos = uint32_t(target);
    return true;
}

uint32_t CFileResource::GetPosition() const {
    if (m_mode == kFileStream) {
        long pos = std::ftell(m_stream);
        return pos < 0 ? 0 : uint32_t(std::min<long>(pos, UINT32_MAX));
    }
    return m_mode == kFileClosed ? 0 : m_readPos;
}

// For a stream m_size is the length measured at opening, so bytes written since then do not count.
uint32_t CFileResource::GetRemaining() const {
    uint32_t pos = GetPosition();
    return m_mode == kFileClosed || pos >= m_size ? 0 : m_size - pos;
}

// Closes the stream (a file being written replaces its target only when
// commit is set) and frees the data.
bool CFileResource::DropData(bool commit) {
    bool ok = true;
    if (m_stream) {
        if (m_tempPath.empty())
            std::fclose(m_stream);
        else if (commit)
            ok = plat::CommitReplacement(m_stream, m_tempPath, m_path);
        else
            plat::AbandonReplacement(m_stream, m_tempPath);
    }
    // The path, both modes, the limit and m_size stay as they were, since Restore needs most of
    // them. Clearing the stream and temporary path leaves a second call nothing to commit or
    // abandon.
    m_stream = nullptr;
    m_tempPath.clear();
    m_buffer.reset();
    m_data = nullptr;
    m_readPos = 0;
    m_mode = kFileClosed;
    return ok;
}

bool CFileResource::CloseFile() {
    return DropData(true);
}

bool CFileResource::Release() {
    // Commits a written file before Reset, which would throw it away.
    if (IsOpen()) CloseFile();
    CFileResource::Reset();
    return true;
}

void CFileResource::Reset() {
    DropData(false);
    m_discarded = false;
    m_borrowed = false;
    m_fromPack = false;
}

bool CFileResource::Restore() {
    // An object that is neither open nor discarded has nothing to bring back, and that counts as
    // success.
    bool reopen = m_discarded || IsOpen();
    if (!reopen) {
        CFileResource::Reset();
        return true;
    }
    // Given bytes and files being written cannot be read again.
    if (m_requestedMode == kFileMemory || IsWriteMode(m_stdioMode)) return IsOpen();
    // OpenFile writes into m_path and m_stdioMode, so it needs copies; passing the members would
    // copy them onto themselves.
    char path[kPathCapacity];
    char stdioMode[sizeof m_stdioMode];
    std::memcpy(path, m_path, sizeof path);
    std::memcpy(stdioMode, m_stdioMode, sizeof stdioMode);
    // Uses the current pack settings, so the data may come from another place than before. Reading
    // starts again at the beginning.
    return OpenFile(path, m_requestedMode, stdioMode, g_bUsePackFile, g_pPackFile, m_maxDataSize);
}

// Closing commits a file being written. The mark is set even if nothing was open, in which case
// the result is false.
bool CFileResource::Discard() {
    bool result = IsOpen() ? CloseFile() : false;
    m_discarded = true;
    return result;
}

int32_t CFileResource::GetSize() {
    // Memory modes count the data plus 4, so 1000 bytes give 1004. The cap before the addition
    // keeps the sum within int32_t.
    return m_mode == kFileMemory || m_mode == kFileCompressed
               ? int32_t(std::min<uint32_t>(m_size, INT32_MAX - 4) + 4)
               : 4;
}

CRecord::~CRecord() {
    // A borrowed buffer belongs to someone else and is left alone.
    if (!m_borrowed) delete[] m_buffer;
}

// Forgets the blocks without deleting them; an array that owns its blocks needs Free first.
bool CRecordArray::Clear() {
    m_blockSize = 0;
    m_block = nullptr;
    m_recordCount = 0;
    m_records = nullptr;
    m_extra = 0;
    return true;
}

// Leaves the counts and sizes unchanged, which Clear resets. The null pointers make a second call
// harmless.
void CRecordArray::Free() {
    delete[] m_records;
    delete[] m_block;
    m_records = nullptr;
    m_block = nullptr;
}

void ShowFileReadError(const char* path, const char* part) {
    char text[512];
    std::snprintf(text, sizeof text, "Cannot Read File [%s] / %s", path ? path : "", part ? part : "");
    databox::Error(text);
}
