// A folder in which nothing new can be made, as on a full file system (no inode left) or
// a read-only mount, for the tests and for a run of the program under LD_PRELOAD.
// FULL_FOLDER names the folder; FULL_FOLDER_ERROR is ENOSPC (full: a file that is there
// still opens for writing) or EROFS (read-only: no file there opens for writing either).
// Making a file, a folder or a socket in that folder or below it then fails with that
// error. Unset, every call is the real one. The variables are read at each call, so a
// test may set them for part of its run.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The error a call that makes Path, or opens it with Flags, fails with; 0 for the real call.
int Refusal(int DirFd, const char *Path, bool Makes, int Flags = 0)
{
    const char *Folder = std::getenv("FULL_FOLDER");
    const char *Mode = std::getenv("FULL_FOLDER_ERROR");
    if (!Folder || !Mode || !Path || !*Path)
        return 0;
    const int Error = std::strcmp(Mode, "EROFS") == 0 ? EROFS : std::strcmp(Mode, "ENOSPC") == 0 ? ENOSPC : 0;
    if (Error == 0)
        return 0;
    std::string Full = Path;
    if (Path[0] != '/')
        Full = DirFd == AT_FDCWD ? std::string(".") + "/" + Path : "/proc/self/fd/" + std::to_string(DirFd) + "/" + Path;
    // The folder it is made in, as the kernel names it (a long socket path goes through
    // /proc/self/fd/<n>/<name>).
    const std::string Parent = Full.substr(0, Full.rfind('/'));
    char Resolved[PATH_MAX], Refused[PATH_MAX];
    if (!::realpath(Parent.empty() ? "/" : Parent.c_str(), Resolved) || !::realpath(Folder, Refused))
        return 0;
    const std::size_t N = std::strlen(Refused);
    if (std::strncmp(Resolved, Refused, N) != 0 || (Resolved[N] != '\0' && Resolved[N] != '/'))
        return 0;
    struct stat St;
    const bool Exists = ::fstatat(AT_FDCWD, Full.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0;
    if (Makes && !Exists)
        return Error;
    return Error == EROFS && (Flags & O_ACCMODE) != O_RDONLY ? EROFS : 0;
}

template <typename T>
T Real(const char *Name)
{
    return reinterpret_cast<T>(::dlsym(RTLD_NEXT, Name));
}

int OpenAt(const char *RealName, int DirFd, const char *Path, int Flags, mode_t Mode)
{
    if (const int Error = Refusal(DirFd, Path, (Flags & O_CREAT) != 0, Flags)) {
        errno = Error;
        return -1;
    }
    using TOpenAt = int (*)(int, const char *, int, ...);
    static const auto RealOpenAt = Real<TOpenAt>("openat");
    static const auto RealOpenAt64 = Real<TOpenAt>("openat64");
    return (std::strcmp(RealName, "openat64") == 0 ? RealOpenAt64 : RealOpenAt)(DirFd, Path, Flags, Mode);
}

mode_t ModeOf(int Flags, va_list Args)
{
    return (Flags & O_CREAT) || (Flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(Args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char *Path, int Flags, ...)
{
    va_list Args;
    va_start(Args, Flags);
    const mode_t Mode = ModeOf(Flags, Args);
    va_end(Args);
    return OpenAt("openat", AT_FDCWD, Path, Flags, Mode);
}

int open64(const char *Path, int Flags, ...)
{
    va_list Args;
    va_start(Args, Flags);
    const mode_t Mode = ModeOf(Flags, Args);
    va_end(Args);
    return OpenAt("openat64", AT_FDCWD, Path, Flags, Mode);
}

int openat(int DirFd, const char *Path, int Flags, ...)
{
    va_list Args;
    va_start(Args, Flags);
    const mode_t Mode = ModeOf(Flags, Args);
    va_end(Args);
    return OpenAt("openat", DirFd, Path, Flags, Mode);
}

int openat64(int DirFd, const char *Path, int Flags, ...)
{
    va_list Args;
    va_start(Args, Flags);
    const mode_t Mode = ModeOf(Flags, Args);
    va_end(Args);
    return OpenAt("openat64", DirFd, Path, Flags, Mode);
}

int mkdir(const char *Path, mode_t Mode)
{
    if (const int Error = Refusal(AT_FDCWD, Path, true)) {
        errno = Error;
        return -1;
    }
    static const auto RealMkdir = Real<int (*)(const char *, mode_t)>("mkdir");
    return RealMkdir(Path, Mode);
}

int mkdirat(int DirFd, const char *Path, mode_t Mode)
{
    if (const int Error = Refusal(DirFd, Path, true)) {
        errno = Error;
        return -1;
    }
    static const auto RealMkdirAt = Real<int (*)(int, const char *, mode_t)>("mkdirat");
    return RealMkdirAt(DirFd, Path, Mode);
}

int bind(int Fd, const struct sockaddr *Address, socklen_t Size)
{
    if (Address && Address->sa_family == AF_UNIX && Size > offsetof(sockaddr_un, sun_path)) {
        const auto *Unix = reinterpret_cast<const sockaddr_un *>(Address);
        const std::string Path(Unix->sun_path, strnlen(Unix->sun_path, Size - offsetof(sockaddr_un, sun_path)));
        if (const int Error = Refusal(AT_FDCWD, Path.c_str(), true)) {
            errno = Error;
            return -1;
        }
    }
    static const auto RealBind = Real<int (*)(int, const struct sockaddr *, socklen_t)>("bind");
    return RealBind(Fd, Address, Size);
}

} // extern "C"
