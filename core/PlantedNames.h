#pragma once

#include <sys/types.h>

struct stat;

namespace folianto {

// Names that another user may have planted: in a folder that others may write to (a shared
// group folder, a world-writable one, a sticky one such as /tmp), anyone may put a link or a
// file there. As the kernel's rule for links in sticky folders has it (fs.protected_symlinks),
// such a link is followed, and such a lock file counts, only when it is this user's or the
// folder owner's; in a folder that only its owner writes, every name is the owner's doing.
namespace plantedNames {

// Whether a link or file of that owner, in the folder of that status, may be gone by.
bool trusted(uid_t owner, const struct stat& folder);

} // namespace plantedNames

} // namespace folianto
