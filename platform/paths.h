// Path mapping: the game names files with '\' separators and expects Windows'
// case-insensitive lookup. Every file the program opens goes through here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Maps a game path onto the Linux file system: '\' becomes '/', repeated
// separators fold, and each component is matched against what exists, the
// exact name first, then case-insensitively (ASCII letters only). Components
// from the first one that does not exist on are kept as given.
std::string MapPath(std::string_view path);

// Like MapPath, for a file about to be created: an existing file matching the
// last component (in any case) is reused, otherwise the last component keeps
// the case it was given.
inline std::string MapPathForCreate(std::string_view path) {
    return MapPath(path);
}

// fopen through MapPath.
FILE* OpenFile(std::string_view path, const char* mode);
// The same, null for a directory (which stdio would open for reading): the
// path is mapped once for both.
FILE* OpenFileNotDirectory(std::string_view path, const char* mode);

bool FileExists(std::string_view path);       // a regular file
bool DirectoryExists(std::string_view path);  // a directory
// Whether the path itself (not what it points at) is a symbolic link.
bool IsSymbolicLink(std::string_view path);
// The component of path that starts at at; at moves past it and its
// separator ('/' or '\\', read a character at a time), beyond the end after
// the last one.
std::string_view NextPathComponent(std::string_view path, size_t& at);
// Creates the directory (and its parents); true when it exists afterwards.
bool CreateDirectories(std::string_view path);
bool RemoveFile(std::string_view path);
// Size of a regular file, or -1.
int64_t FileSize(std::string_view path);

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out);
// The same for a file that may hold at most maxSize bytes: false (and out
// empty) when it holds more, having read no more than the limit and one block.
bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out, size_t maxSize);

// Writes a file atomically: the bytes go to a temporary file beside the
// target, which is flushed and then renamed over it. On failure the old file
// is left untouched and false is returned.
bool WriteFileAtomic(std::string_view path, const void* data, size_t size);

// Case-insensitive equality of two names, read a character at a time in the
// code page in use: only single-byte letters 'A'-'Z' fold, never the trail
// byte of a double-byte character (in 932 0x83 0x41 and 0x83 0x61 are two
// characters, and two names).
bool EqualsNoCase(std::string_view a, std::string_view b);
// The name with the same folding, as a key: two names are EqualsNoCase
// exactly when their keys are equal.
std::string FoldNameCase(std::string_view name);

// A name from elsewhere (a character's, a chat partner's) that may name a
// file of its own in the folder it is put in: not empty, not ending in '.'
// ("." and ".." among them; some systems drop trailing dots), no '/', '\\',
// ':' or control byte of its own, no lead byte without its trail byte. It is
// read a character at a time in the code page in use: a trail byte such as
// 0x5C belongs to its character.
bool IsPlainFileName(std::string_view name);
// The file name a name from elsewhere (a chat partner's) is given, with its
// extension (".html"; not empty): a plain name keeps itself, so the files
// written for plain names keep the names they always had. In any other each
// byte that keeps it from being plain (a stray lead byte, a separator, ':', a
// control byte, a final '.') and each '%' becomes "%XX", its value in
// hexadecimal, and a '.' ends it before the extension. No plain name ends in
// '.', so a name made plain never names a plain name's file, and the escapes
// keep two other names apart. Empty for an empty name.
std::string MakePlainFileName(std::string_view name, std::string_view extension);

// The one check for a path built from text that came from elsewhere (a file,
// the server, another player): whether relative, put below a folder, names
// something inside it. It is read as MapPath reads it: split at '/' and '\'
// a character at a time (a trail byte separates nothing), so that no
// component may be "..", whichever separator it is written with. Refused as
// well: an absolute path ('/' or '\' first), a drive or stream (any ':'), a
// control byte, a lead byte without its trail byte, and a path that names
// the folder itself (empty, or only "." components).
bool StaysInside(std::string_view relative);
// folder + "/" + relative when StaysInside(relative), else "". An empty
// folder is the working folder: relative itself.
std::string PathInside(std::string_view folder, std::string_view relative);
// The same for one file of the folder: a name that IsPlainFileName.
std::string FileInside(std::string_view folder, std::string_view name);
// The last component of a path as MapPath reads it (a trail byte 0x5C is no
// separator); empty when the path ends in a separator.
std::string_view LastPathComponent(std::string_view path);

}  // namespace plat
