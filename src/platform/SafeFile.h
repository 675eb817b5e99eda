#pragma once
// The crash-safe replacement of a file: the new text is written under a temporary name
// beside the file, reaches the disk, and only then takes the file's name, so a save that
// fails or is killed half-way leaves the previous file exactly as it was. What a killed
// save leaves under its temporary name goes at the next save of the same file.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace peltaro {

// A file that cannot be replaced; the text names the file and the step that failed.
class ESafeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces FileName as a whole or not at all: only Commit gives the new text the file's
// name; an object destroyed before that leaves the previous file untouched and removes
// its new one. Through a symbolic link the file it points at is replaced, and it keeps
// its permissions. Anything but a regular file, or a file made read-only, is refused.
class TSafeFile {
public:
    // Removes the stale temporary files of FileName and makes the new one; raises
    // ESafeFileError when the file may not or cannot be replaced.
    explicit TSafeFile(const QString &FileName);
    ~TSafeFile();
    TSafeFile(const TSafeFile &) = delete;
    TSafeFile &operator=(const TSafeFile &) = delete;

    // The first failure to write is kept and raised by Commit, so that a writer that
    // cannot be interrupted (the XML library's) may call this.
    void Write(const void *Data, std::size_t Size);
    void Put(std::string_view Text) { Write(Text.data(), Text.size()); }
    // Raises ESafeFileError when the new text did not take the file's name.
    void Commit();

private:
    bool LockedAndNamed(int &Error);
    void Discard();
    void Flush();
    [[noreturn]] void Fail(const char *What, int Error) const;

    QString FFileName;
    QByteArray FTarget, FTemp, FFolder;
    int FFd = -1;
    int FLock = -1;
    bool FLocked = false;
    std::string FBuffer;
    const char *FFailedStep = nullptr;
    int FError = 0;
    bool FCommitted = false;
};

// The moments of a save at which another process saving into the same folder can act
// upon its files. A test stops a save there to act as that process would.
enum class TSaveStep {
    TemporaryMade,  // the new file exists under its temporary name, not locked yet
    Renaming,       // the new file is written and closed, about to take the file's name
    StaleOpened,    // the clean-up has opened another save's temporary file, not locked yet
};
using SaveStepHook = std::function<void(TSaveStep Step, const QByteArray &Path)>;
void SetSaveStepHook(SaveStepHook Hook);  // an empty hook lets saves run through

} // namespace peltaro
