#pragma once

#include <sys/types.h>

struct stat;

namespace folianto {

// The kernel's rule for links in folders that every user may write to (fs.protected_symlinks):
// in a sticky, world-writable folder (/tmp, a shared 1777 folder) anyone may plant a name, so a
// link there is followed, and a lock file there counts, only when it is this user's or the
// folder owner's.
namespace stickyFolder {

// Whether a link or file of that owner, in the folder of that status, may be gone by.
bool trusts(uid_t owner, const struct stat& folder);

} // namespace stickyFolder

} // namespace folianto
