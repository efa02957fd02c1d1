// Which folders other machines may write to: a local disk's and a memory file system's are
// this machine's alone; a folder that cannot be asked is taken for shared.
#include <gtest/gtest.h>

#include <string>

#include "core/SharedFolder.h"

namespace folianto {

TEST(SharedFolder, LocalFoldersAreNotShared) {
    EXPECT_FALSE(sharedFolder::isShared("/dev/shm"));
    EXPECT_FALSE(sharedFolder::isShared("/proc"));
}

TEST(SharedFolder, AFolderThatCannotBeAskedCountsAsShared) {
    EXPECT_TRUE(sharedFolder::isShared("/nonexistent/folder/of/no/one"));
}

}  // namespace folianto
