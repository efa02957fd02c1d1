/*
 * Judges a folder by its write bits first; ownership matters only where group or others may write.
 */
#include "core/PlantedNames.h"

#include <sys/stat.h>
#include <unistd.h>

namespace folianto {

bool plantedNames::trusted(uid_t owner, const struct stat& folder) {
    const bool othersWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersWrite || owner == ::geteuid() || owner == folder.st_uid;
}

} // namespace folianto
