// fsync, fdatasync and rename recorded in their order, for the tests and for a run of the
// program under LD_PRELOAD: with SYNC_LOG naming a file, each call that succeeds appends
// a line to it, "sync <path>" with the path its descriptor has at that moment (as
// /proc/self/fd names it), or "rename <from> <to>" with the names as given. Unset,
// nothing is recorded. The variable is read at each call, so a test may set it for part
// of its run. Every call is the real one.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

template <typename T>
T Real(const char *Name)
{
    return reinterpret_cast<T>(::dlsym(RTLD_NEXT, Name));
}

void Record(const std::string &Line)
{
    const char *Log = std::getenv("SYNC_LOG");
    if (!Log || !*Log)
        return;
    const int Saved = errno;
    const int Fd = ::open(Log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (Fd >= 0) {
        const std::string Text = Line + '\n';
        [[maybe_unused]] const ssize_t Written = ::write(Fd, Text.data(), Text.size());  // one write: whole lines
        ::close(Fd);
    }
    errno = Saved;
}

std::string PathOf(int Fd)
{
    char Path[PATH_MAX];
    const ssize_t N = ::readlink(("/proc/self/fd/" + std::to_string(Fd)).c_str(), Path, sizeof Path);
    return N > 0 ? std::string(Path, static_cast<std::size_t>(N)) : "fd " + std::to_string(Fd);
}

int Synced(int Result, int Fd)
{
    if (Result == 0)
        Record("sync " + PathOf(Fd));
    return Result;
}

} // namespace

extern "C" {

int fsync(int Fd)
{
    static const auto RealFsync = Real<int (*)(int)>("fsync");
    return Synced(RealFsync(Fd), Fd);
}

int fdatasync(int Fd)
{
    static const auto RealFdatasync = Real<int (*)(int)>("fdatasync");
    return Synced(RealFdatasync(Fd), Fd);
}

int rename(const char *From, const char *To)
{
    static const auto RealRename = Real<int (*)(const char *, const char *)>("rename");
    const int Result = RealRename(From, To);
    if (Result == 0)
        Record(std::string("rename ") + From + ' ' + To);
    return Result;
}

} // extern "C"
