#include "RuntimeDirectory.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace peltaro {

// Also one in which its owner may make names: a folder made read-only (0500) cannot hold
// a lock file or a socket, and would keep the program from both.
bool IsPrivateDirectory(const std::string &Path)
{
    struct stat St;
    if (::lstat(Path.c_str(), &St) != 0)
        return false;
    return S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && (St.st_mode & (S_IRWXG | S_IRWXO)) == 0 &&
           (St.st_mode & (S_IWUSR | S_IXUSR)) == (S_IWUSR | S_IXUSR);
}

namespace {

std::string AbsoluteVariable(const char *Name)
{
    const char *Value = std::getenv(Name);
    return Value && Value[0] == '/' ? std::string(Value) : std::string();
}

std::string HostName()
{
    char Name[256] = {};
    if (::gethostname(Name, sizeof(Name) - 1) != 0 || Name[0] == '\0')
        return "localhost";
    return Name;
}

} // namespace

std::string UserRuntimeDirectory(bool Create)
{
    // A runtime folder that others may enter, that is not ours or that is a link is no
    // guard: it counts as no runtime folder at all.
    if (const std::string Runtime = AbsoluteVariable("XDG_RUNTIME_DIR"); !Runtime.empty() && IsPrivateDirectory(Runtime))
        return Runtime;
    return FallbackRuntimeDirectory(Create);
}

std::string FallbackRuntimeDirectory(bool Create)
{
    std::string Cache = AbsoluteVariable("XDG_CACHE_HOME");
    if (Cache.empty()) {
        const std::string Home = AbsoluteVariable("HOME");
        if (Home.empty())
            return {};
        Cache = Home + "/.cache";
    }
    const std::string Dir = Cache + "/quorinex-peltaro-" + HostName();
    if (Create) {
        if (::mkdir(Cache.c_str(), 0700) != 0 && errno != EEXIST)
            return {};
        if (::mkdir(Dir.c_str(), 0700) != 0 && errno != EEXIST)
            return {};
    }
    return IsPrivateDirectory(Dir) ? Dir : std::string();
}

} // namespace peltaro
