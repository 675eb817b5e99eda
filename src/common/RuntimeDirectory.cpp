#include "RuntimeDirectory.h"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peltaro {

namespace {

// No one else may enter, and its owner may make names in it: a folder made read-only (0500)
// cannot hold a lock file or a socket, and would keep the program from both.
bool HasPrivateMode(const struct stat &St)
{
    return (St.st_mode & (S_IRWXG | S_IRWXO)) == 0 && (St.st_mode & (S_IWUSR | S_IXUSR)) == (S_IWUSR | S_IXUSR);
}

} // namespace

bool IsPrivateDirectory(const std::string &Path)
{
    struct stat St;
    if (::lstat(Path.c_str(), &St) != 0)
        return false;
    return S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && HasPrivateMode(St);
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

class TFd {
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    TFd &operator=(int Fd)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = Fd;
        return *this;
    }
    int Get() const { return FFd; }

private:
    int FFd;
};

// Whether the folder open at Dir holds only names of this user. With Remove, the names of
// others are taken out first (the folder is ours, and already closed to them, so no new
// one can come meanwhile); what is left (a folder of theirs that is not empty) counts.
bool HoldsOnlyOurs(int Dir, bool Remove)
{
    const int Listed = ::openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Listed < 0)
        return false;
    DIR *Entries = ::fdopendir(Listed);
    if (!Entries) {
        ::close(Listed);
        return false;
    }
    bool Only = true;
    while (const dirent *Entry = ::readdir(Entries)) {
        const std::string Name = Entry->d_name;
        if (Name == "." || Name == "..")
            continue;
        struct stat St;
        if (::fstatat(Dir, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) {
            Only = Only && errno == ENOENT;
            continue;
        }
        if (St.st_uid == ::geteuid())
            continue;
        // Gone already is as good: a start at the same moment took it out.
        if (!Remove || (::unlinkat(Dir, Name.c_str(), S_ISDIR(St.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT))
            Only = false;
    }
    ::closedir(Entries);
    return Only;
}

// What a name in the cache folder is, as the program's private folder.
enum class TPlace {
    Usable,   // a private folder of this user, holding nothing of anyone else
    Foreign,  // never to be used: not a folder, a link, a folder of someone else, or one
              // of ours that holds what cannot be taken out of it
    Missing,  // not there, or not usable now (Create not set), or not to be made
};

// Looks at Name in the cache folder open at Cache through a descriptor of the folder
// itself, so that what is checked is what is used. With Create a missing folder is made,
// and one of this user whose mode lets others in is made private again and emptied of
// what others put in it. Nothing of another user is changed.
TPlace Settle(int Cache, const char *Name, bool Create)
{
    constexpr int Flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    TFd Folder(::openat(Cache, Name, Flags));
    if (Folder.Get() < 0 && errno == ENOENT && Create) {
        if (::mkdirat(Cache, Name, 0700) != 0 && errno != EEXIST)
            return TPlace::Missing;
        Folder = ::openat(Cache, Name, Flags);
    }
    if (Folder.Get() < 0)
        return errno == ENOTDIR || errno == ELOOP ? TPlace::Foreign : TPlace::Missing;
    struct stat St;
    if (::fstat(Folder.Get(), &St) != 0)
        return TPlace::Missing;
    if (!S_ISDIR(St.st_mode) || St.st_uid != ::geteuid())
        return TPlace::Foreign;
    // Its owner must also be able to list it, to see what is in it.
    if (!HasPrivateMode(St) || (St.st_mode & S_IRUSR) == 0) {
        if (!Create)
            return TPlace::Missing;
        // Through the descriptor: the folder checked above, whatever its name holds now.
        const std::string Self = "/proc/self/fd/" + std::to_string(Folder.Get());
        if (::chmod(Self.c_str(), S_IRWXU) != 0)
            return TPlace::Missing;
    }
    TFd Open(::openat(Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Open.Get() < 0)
        return TPlace::Missing;
    // What is left of others is never trusted; the start that made the folder private
    // found the same and went on to the next name too.
    return HoldsOnlyOurs(Open.Get(), Create) ? TPlace::Usable : TPlace::Foreign;
}

// Further names tried in the cache folder, in this order, when the first is not usable.
constexpr int AlternateFolders = 4;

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
    if (Create && ::mkdir(Cache.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // The cache folder itself may be a link: where it is kept is the user's choice. But
    // nothing is made in a folder of someone else.
    const TFd CacheFd(::open(Cache.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat St;
    if (CacheFd.Get() < 0 || ::fstat(CacheFd.Get(), &St) != 0 || St.st_uid != ::geteuid())
        return {};
    const std::string Base = "quorinex-peltaro-" + HostName();
    for (int I = 0; I <= AlternateFolders; ++I) {
        const std::string Name =
            I == 0 ? Base : Base + "-" + std::to_string(::geteuid()) + "-" + std::to_string(I);
        switch (Settle(CacheFd.Get(), Name.c_str(), Create)) {
        case TPlace::Usable:
            return Cache + "/" + Name;
        case TPlace::Foreign:
            continue;
        case TPlace::Missing:
            return {};
        }
    }
    return {};
}

} // namespace peltaro
