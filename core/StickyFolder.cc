/*
 * Compares a name's owner with this process's effective user and the folder's owner, though only
 * where the folder is both sticky and world-writable.
 */
#include "core/StickyFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace folianto {

bool stickyFolder::trusts(uid_t owner, const struct stat& folder) {
    const bool openToAll = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !openToAll || owner == ::geteuid() || owner == folder.st_uid;
}

} // namespace folianto
