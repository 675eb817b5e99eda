#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peltaro {

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

// Whether Name is what a save of the file Base names its new text while writing it:
// "." + Base + "." + one to eight small hexadecimal digits + ".tmp".
bool IsTemporaryOf(std::string_view Name, std::string_view Base)
{
    constexpr std::string_view Suffix = ".tmp";
    if (Name.size() < Base.size() + 3 + Suffix.size() || Name[0] != '.' || Name.substr(1, Base.size()) != Base ||
        Name[1 + Base.size()] != '.' || !Name.ends_with(Suffix))
        return false;
    const std::string_view Hex = Name.substr(Base.size() + 2, Name.size() - Base.size() - 2 - Suffix.size());
    return Hex.size() <= 8 &&
           std::all_of(Hex.begin(), Hex.end(), [](char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'); });
}

SaveStepHook ActiveSaveStepHook;

void SaveStep(TSaveStep Step, const QByteArray &Path)
{
    if (ActiveSaveStepHook)
        ActiveSaveStepHook(Step, Path);
}

// A save killed half-way leaves its new text under the temporary name; the next save of
// the same file removes it. Only regular files of that naming, of this file and of this
// user, are removed, and only those nobody holds locked: each save keeps a lock on its own
// temporary file while it writes it, and another process may be saving into the same
// folder (two instances ending together at a log-out). Where the file system refuses
// locks, a stale file cannot be told from one being written: every one stays. The saves
// there still leave none of their own, so only a killed save leaves one.
void RemoveStaleTemporaries(const QByteArray &Folder, const QByteArray &Base)
{
    DIR *Dir = ::opendir(Folder.constData());
    if (!Dir)
        return;  // the save itself reports what is wrong with the folder
    const std::string_view BaseName(Base.constData(), static_cast<std::size_t>(Base.size()));
    while (const dirent *Entry = ::readdir(Dir)) {
        struct stat Held {}, Named {};
        // Opening a device or a pipe could have effects of its own: only regular files are opened.
        if (!IsTemporaryOf(Entry->d_name, BaseName) ||
            ::fstatat(::dirfd(Dir), Entry->d_name, &Named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Named.st_mode))
            continue;
        // Open for writing: over NFS an exclusive lock is refused on a descriptor that is not.
        const int Fd = ::openat(::dirfd(Dir), Entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0)
            continue;
        SaveStep(TSaveStep::StaleOpened, Folder + '/' + Entry->d_name);
        // Still the same file under that name once locked: not one made meanwhile.
        if (::fstat(Fd, &Held) == 0 && S_ISREG(Held.st_mode) && Held.st_uid == ::geteuid() &&
            ::flock(Fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(Dir), Entry->d_name, &Named, AT_SYMLINK_NOFOLLOW) == 0 &&
            Named.st_dev == Held.st_dev && Named.st_ino == Held.st_ino)
            ::unlinkat(::dirfd(Dir), Entry->d_name, 0);
        ::close(Fd);
    }
    ::closedir(Dir);
}

} // namespace

TSafeFile::TSafeFile(const QString &FileName) : FFileName(FileName)
{
    // Through a symbolic link the file it points at is the one replaced, not the link.
    const QFileInfo Info(FileName);
    const QString Target = Info.exists() ? Info.canonicalFilePath() : FileName;
    FTarget = QFile::encodeName(Target);

    struct stat Old {};
    const bool HasOld = ::stat(FTarget.constData(), &Old) == 0;
    // Only a regular file is replaced: a named pipe, a device or a folder stays as it was.
    if (HasOld && !S_ISREG(Old.st_mode))
        Fail("not a regular file", 0);
    // A file made read-only is refused, not silently replaced through its folder.
    if (HasOld && ::access(FTarget.constData(), W_OK) != 0)
        Fail("the file is read-only", errno);

    const QFileInfo TargetInfo(Target);
    FFolder = QFile::encodeName(TargetInfo.absolutePath());
    const QByteArray Base = QFile::encodeName(TargetInfo.fileName());
    RemoveStaleTemporaries(FFolder, Base);
    int Error = 0;
    for (int Try = 0; Try < 100 && FFd < 0; ++Try) {
        FTemp = FFolder + "/." + Base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        FFd = ::open(FTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FFd < 0) {
            Error = errno;
            if (Error == EEXIST)
                continue;
            Fail("creating the new file", Error);
        }
        SaveStep(TSaveStep::TemporaryMade, FTemp);
        if (!LockedAndNamed(Error)) {
            // Another save's clean-up took the new file for a stale one between its
            // making and its locking: it is gone, or about to go. Gone it must be
            // either way, for no failed save may leave its file behind.
            Discard();
        }
    }
    if (FFd < 0)
        Fail("creating the new file", Error);
    // The lock lasts until the file has its final name, after the writing end is closed.
    // Without a descriptor to spare it ends with the close: the save still goes on, as a
    // clean-up that took the file in that moment makes the rename fail, reported.
    if (FLocked)
        FLock = ::fcntl(FFd, F_DUPFD_CLOEXEC, 0);
    if (HasOld)
        ::fchmod(FFd, Old.st_mode & 07777);  // the permissions the user gave the file stay
    FBuffer.reserve(BufferSize);
}

TSafeFile::~TSafeFile()
{
    if (FFd >= 0)
        ::close(FFd);
    if (!FCommitted)
        ::unlink(FTemp.constData());
    if (FLock >= 0)
        ::close(FLock);
}

void TSafeFile::Write(const void *Data, std::size_t Size)
{
    FBuffer.append(static_cast<const char *>(Data), Size);
    if (FBuffer.size() >= BufferSize)
        Flush();
}

void TSafeFile::Commit()
{
    Flush();
    if (FFailedStep)
        Fail(FFailedStep, FError);
    if (::fsync(FFd) != 0)
        Fail("flushing to disk", errno);
    const int Closed = ::close(FFd);
    FFd = -1;
    if (Closed != 0)
        Fail("closing", errno);
    SaveStep(TSaveStep::Renaming, FTemp);
    if (::rename(FTemp.constData(), FTarget.constData()) != 0)
        Fail("replacing the file", errno);
    FCommitted = true;
    // The new name reaches the disk with its folder; a failure here loses nothing.
    const int Dir = ::open(FFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Dir >= 0) {
        ::fsync(Dir);
        ::close(Dir);
    }
}

// The lock tells other saves' clean-up that this temporary file is being written. Only
// "already locked" means that a clean-up holds it. On a file system that refuses locks
// (ENOLCK, ENOSYS, EOPNOTSUPP, EINVAL...) the file is written without one, as saves were
// before locks came in; no clean-up there can lock it to remove it. False, with Error
// set, when the new file is not to be used.
bool TSafeFile::LockedAndNamed(int &Error)
{
    FLocked = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
    if (!FLocked && errno == EWOULDBLOCK) {
        Error = errno;
        return false;
    }
    struct stat St {};
    if (::fstat(FFd, &St) != 0 || St.st_nlink == 0) {
        Error = EEXIST;
        return false;
    }
    return true;
}

// The new file is closed and its name removed, unless the name leads elsewhere by now.
void TSafeFile::Discard()
{
    struct stat Made {}, Named {};
    if (::fstat(FFd, &Made) == 0 && Made.st_nlink > 0 && ::lstat(FTemp.constData(), &Named) == 0 &&
        Named.st_dev == Made.st_dev && Named.st_ino == Made.st_ino)
        ::unlink(FTemp.constData());
    ::close(FFd);
    FFd = -1;
    FLocked = false;
}

void TSafeFile::Flush()
{
    std::size_t Done = 0;
    while (!FFailedStep && Done < FBuffer.size()) {
        const ssize_t N = ::write(FFd, FBuffer.data() + Done, FBuffer.size() - Done);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0) {
            FError = N < 0 ? errno : EIO;
            FFailedStep = "writing";
            break;
        }
        Done += static_cast<std::size_t>(N);
    }
    FBuffer.clear();
}

// Error is an errno value, or 0 when What says it all.
void TSafeFile::Fail(const char *What, int Error) const
{
    throw ESafeFileError('"' + FFileName.toStdString() + "\": cannot be written (" + What +
                         (Error ? std::string(": ") + std::strerror(Error) : std::string()) + ")");
}

void SetSaveStepHook(SaveStepHook Hook) { ActiveSaveStepHook = std::move(Hook); }

} // namespace peltaro
