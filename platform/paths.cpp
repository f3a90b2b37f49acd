#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"

namespace plat {
namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The size of the character at text[at] as names are read: a stray lead
// byte is one byte of its own.
size_t CharSize(std::string_view text, size_t at) {
    return std::max<size_t>(1, DbcsCharSize(text, at));
}

// The component of path that starts at at, which moves past it and its
// separator. Split at '/' and '\\' a character at a time: a 0x5C trail byte
// belongs to its character and separates nothing. Every reader of a path's
// components (MapPath, StaysInside) goes through here.
std::string_view NextComponent(std::string_view path, size_t& at) {
    size_t end = at;
    while (end < path.size() && path[end] != '/' && path[end] != '\\') end += CharSize(path, end);
    end = std::min(end, path.size());
    const std::string_view component = path.substr(at, end - at);
    at = end + 1;
    return component;
}

bool Exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// Finds the entry of dir whose name equals name, ignoring ASCII case. The
// exact name wins; among several case-insensitive matches the first in sorted
// order is taken so the choice does not depend on directory order.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
    if (Exists(dir.empty() ? name : dir + "/" + name)) {
        found = name;
        return true;
    }
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        if (EqualsNoCase(n, name) && (!any || std::string(n) < found)) {
            found.assign(n);
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.back() == '.') return false;
    // A character at a time: the trail byte of a double-byte character (0x5C
    // among them) is part of its character, never a separator.
    for (size_t i = 0; i < name.size();) {
        const size_t size = DbcsCharSize(name, i);
        if (size == 0) return false;
        const char c = name[i];
        const auto b = static_cast<unsigned char>(c);
        if (size == 1 && (c == '/' || c == '\\' || c == ':' || b < 0x20 || b == 0x7F)) return false;
        i += size;
    }
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size();) {
        const size_t size = CharSize(a, i);
        if (size == 1) {
            if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
        } else if (a.compare(i, size, b, i, size) != 0) {
            // A double-byte character is compared as it is, trail byte and all.
            return false;
        }
        i += size;
    }
    return true;
}

std::string FoldNameCase(std::string_view name) {
    std::string key(name);
    for (size_t i = 0; i < key.size(); i += CharSize(key, i))
        if (CharSize(key, i) == 1) key[i] = LowerAscii(key[i]);
    return key;
}

std::string MakePlainFileName(std::string_view name, std::string_view extension) {
    if (name.empty()) return {};
    if (IsPlainFileName(name)) return std::string(name) + std::string(extension);
    // '%' starts every escape, so one of the name's own is escaped as well;
    // the '.' at the end, which no plain name has, keeps these names apart
    // from the plain ones ("%81" stays "%81", a stray byte 0x81 is "%81.").
    std::string plain;
    for (size_t i = 0; i < name.size();) {
        const size_t size = DbcsCharSize(name, i);
        const char c = name[i];
        const auto b = static_cast<unsigned char>(c);
        const bool last = i + std::max<size_t>(size, 1) == name.size();
        if (size == 2) {
            plain.append(name.substr(i, 2));
        } else if (size == 0 || c == '/' || c == '\\' || c == ':' || c == '%' || b < 0x20 || b == 0x7F ||
                   (last && c == '.')) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(b));
            plain += escaped;
        } else {
            plain.push_back(c);
        }
        i += std::max<size_t>(size, 1);
    }
    return plain + "." + std::string(extension);
}

bool StaysInside(std::string_view relative) {
    if (relative.empty() || relative[0] == '/' || relative[0] == '\\') return false;
    bool namesSomething = false;
    for (size_t i = 0; i < relative.size();) {
        const size_t size = DbcsCharSize(relative, i);
        const auto b = static_cast<unsigned char>(relative[i]);
        if (size == 0 || (size == 1 && (b == ':' || b < 0x20 || b == 0x7F))) return false;
        i += size;
    }
    for (size_t at = 0; at < relative.size();) {
        const std::string_view component = NextComponent(relative, at);
        if (component == "..") return false;
        if (!component.empty() && component != ".") namesSomething = true;
    }
    return namesSomething;
}

std::string PathInside(std::string_view folder, std::string_view relative) {
    if (!StaysInside(relative)) return {};
    return folder.empty() ? std::string(relative) : std::string(folder) + "/" + std::string(relative);
}

std::string FileInside(std::string_view folder, std::string_view name) {
    return IsPlainFileName(name) ? PathInside(folder, name) : std::string();
}

std::string_view LastPathComponent(std::string_view path) {
    std::string_view last;
    size_t at = 0;
    do last = NextComponent(path, at);
    while (at <= path.size());
    return last;
}

std::string MapPath(std::string_view path) {
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    std::string result = absolute ? "/" : "";
    bool matching = true;  // false once a component is missing: the rest is kept as given
    size_t i = 0;
    while (i < path.size()) {
        std::string comp(NextComponent(path, i));
        if (comp.empty()) continue;
        if (matching && comp != "." && comp != "..") {
            std::string dir =
                result.size() > 1 && result.back() == '/' ? result.substr(0, result.size() - 1) : result;
            std::string found;
            if (FindNoCase(dir, comp, found))
                comp = found;
            else
                matching = false;
        }
        if (!result.empty() && result.back() != '/') result.push_back('/');
        result.append(comp);
    }
    if (result.empty()) result.push_back('.');
    return result;
}

FILE* OpenFile(std::string_view path, const char* mode) {
    return std::fopen(MapPath(path).c_str(), mode);
}

FILE* OpenFileNotDirectory(std::string_view path, const char* mode) {
    const std::string mapped = MapPath(path);
    struct stat st {};
    if (::stat(mapped.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return std::fopen(mapped.c_str(), mode);
}

bool FileExists(std::string_view path) {
    struct stat st {};
    return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
    struct stat st {};
    return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string_view NextPathComponent(std::string_view path, size_t& at) {
    return NextComponent(path, at);
}

bool IsSymbolicLink(std::string_view path) {
    struct stat st {};
    return ::lstat(MapPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool CreateDirectories(std::string_view path) {
    std::string p = MapPath(path);
    for (size_t k = 1; k <= p.size(); ++k) {
        if (k == p.size() || p[k] == '/') {
            std::string part = p.substr(0, k);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(std::string_view path) {
    return ::unlink(MapPath(path).c_str()) == 0;
}

int64_t FileSize(std::string_view path) {
    struct stat st {};
    if (::stat(MapPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out) {
    return ReadWholeFile(path, out, SIZE_MAX);
}

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out, size_t maxSize) {
    out.clear();
    FILE* f = OpenFile(path, "rb");
    if (!f) return false;
    // A file that says it is too long is not read at all; the reads below
    // hold the limit for one that grows or gives no size.
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) > maxSize) {
        std::fclose(f);
        return false;
    }
    uint8_t buf[65536];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(buf, 1, sizeof buf, f);
        if (n > maxSize - out.size()) {
            // Longer than allowed: nothing past the limit is kept.
            ok = false;
            break;
        }
        out.insert(out.end(), buf, buf + n);
        if (n < sizeof buf) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

bool WriteFileAtomic(std::string_view path, const void* data, size_t size) {
    std::string target = MapPath(path);
    std::string tmp = target + ".tmpXXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::fchmod(fd, 0644) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace plat
