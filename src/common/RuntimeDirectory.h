#pragma once
// The per-user folder for the program's sockets and locks.

#include <string>

namespace peltaro {

// $XDG_RUNTIME_DIR when it is a real directory (not a link) owned by this user that nobody
// else may enter and in which the user may make names. Otherwise "quorinex-peltaro-<host>"
// in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made when Create is set:
// only the user can make a name there, where under /tmp anyone could take the name first
// and keep the program out of it. The host name keeps machines that share a home apart.
// That folder too is used only when it is such a private directory; otherwise the result
// is empty.
std::string UserRuntimeDirectory(bool Create);

// That folder of the cache folder alone, for when a file cannot be made in $XDG_RUNTIME_DIR
// (a full file system, say); empty as above. Only a cache folder of this user is used.
// With Create, a folder of this user there whose mode lets others in is made private again,
// and what others put in it is taken out. A name that is not a folder of this user (a
// link, a file, a folder of someone else, left by a run as root, say) is never used nor
// changed, nor is a folder of ours that keeps something of theirs: the next of
// "quorinex-peltaro-<host>-<uid>-1" to "-4" is tried instead, so every start and every
// process told nothing agree on the same folder. Empty when none of them will do.
std::string FallbackRuntimeDirectory(bool Create);

// A real directory (not a link) owned by this user, that nobody else may enter and in
// which its owner may make names.
bool IsPrivateDirectory(const std::string &Path);

} // namespace peltaro
