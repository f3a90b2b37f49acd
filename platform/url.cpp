/*
 * Hands addresses to xdg-open through an opener that can be replaced. OpenUrl and CanOpenUrls both
 * ask UrlOpener() on each call, so an installed opener takes over both at once. OpenUrl does not
 * look at the scheme; a caller that wants web pages only has to ask IsWebAddress first.
 */
#include "platform/url.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/paths.h"

extern char** environ;

namespace plat {

namespace {

SystemUrlOpener g_systemOpener;
IUrlOpener* g_opener = nullptr;

}  // namespace

IUrlOpener& UrlOpener() {
    return g_opener ? *g_opener : g_systemOpener;
}

// A null result means the system opener was in use. Passing the result back restores that state,
// so nested installs must be undone in reverse order.
IUrlOpener* SetUrlOpener(IUrlOpener* opener) {
    IUrlOpener* previous = g_opener;
    g_opener = opener;
    return previous;
}

bool IsWebAddress(std::string_view url) {
    auto startsWith = [url](std::string_view scheme) {
        return url.size() >= scheme.size() && EqualsNoCase(url.substr(0, scheme.size()), scheme);
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (char ch : url) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without this cast.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool CanOpenUrls() {
    return UrlOpener().IsAvailable();
}

bool OpenUrl(std::string_view url) {
    if (url.empty() || url.front() == '-' || url.find('\0') != std::string_view::npos) return false;
    return UrlOpener().Open(url);
}

bool SystemUrlOpener::IsAvailable() {
    // As posix_spawnp searches: each folder of the list, an empty one being
    // the current folder; the system's folders without a list.
    const char* path = std::getenv("PATH");
    std::string_view folders(path ? path : "/bin:/usr/bin");
    for (;;) {
        // Without a further colon, npos makes substr take the whole rest. "/a::/b" is tried as
        // "/a", "." and "/b".
        const size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        if (folder.empty()) folder = ".";
        const std::string program = folder + "/xdg-open";
        struct stat info {};
        // The file type matters because X_OK also succeeds for a folder that may be searched.
        if (::stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(program.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos) return false;
        folders.remove_prefix(colon + 1);
    }
}

bool SystemUrlOpener::Open(std::string_view url) {
    std::string program = "xdg-open";
    // The copy supplies the ending NUL that a string_view need not have, and the writable
    // characters argv asks for.
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Success means only that the child was started; its exit status is dropped by the waiting
    // thread below.
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The browser may outlive the wait; the child is reaped without holding the game up.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace plat
