#pragma once
// The states of a runtime folder that can make nothing new, for the tests that run with
// the FullFolder shim (FullFolder.cpp): FULL_FOLDER_ERROR, and whether the lock file of an
// earlier run is still there. A full file system still opens a file that is there (no new
// inode is needed) but makes no socket; a read-only one opens nothing for writing.

struct TFullFolderCase {
    const char *What;
    const char *Error;  // FULL_FOLDER_ERROR
    bool LockFileLeft;
};

inline constexpr TFullFolderCase FullFolderCases[] = {
    {"full", "ENOSPC", false},
    {"full, with the lock file of an earlier run", "ENOSPC", true},
    {"read-only", "EROFS", false},
    {"read-only, with the lock file of an earlier run", "EROFS", true},
};
