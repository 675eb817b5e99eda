// flock as a file system that refuses locks gives it, for the tests and for a run of the
// program under LD_PRELOAD. REFUSE_LOCKS names the error every flock then fails with
// (ENOLCK, ENOSYS, EOPNOTSUPP, EINVAL, EWOULDBLOCK), or is "NFS": as over NFS, where a
// lock is a byte-range lock, an exclusive lock on a descriptor not open for writing and a
// shared lock on one not open for reading fail with EBADF. Unset, or anything else, flock
// is the real one. The variable is read at each call, so a test may set it
// for part of its run.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

extern "C" int flock(int Fd, int Operation)
{
    struct TRefusal {
        const char *Name;
        int Error;
    };
    static const TRefusal Refusals[] = {
        {"ENOLCK", ENOLCK}, {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EINVAL", EINVAL}, {"EWOULDBLOCK", EWOULDBLOCK},
    };
    if (const char *Mode = std::getenv("REFUSE_LOCKS")) {
        for (const TRefusal &R : Refusals)
            if (std::strcmp(Mode, R.Name) == 0) {
                errno = R.Error;
                return -1;
            }
        if (std::strcmp(Mode, "NFS") == 0) {
            const int Access = ::fcntl(Fd, F_GETFL) & O_ACCMODE;
            if (((Operation & LOCK_EX) && Access == O_RDONLY) || ((Operation & LOCK_SH) && Access == O_WRONLY)) {
                errno = EBADF;
                return -1;
            }
        }
    }
    using TFlock = int (*)(int, int);
    static const auto Real = reinterpret_cast<TFlock>(::dlsym(RTLD_NEXT, "flock"));
    return Real(Fd, Operation);
}
