#pragma once

namespace folianto {

// Whether a process waits in the kernel's queue for a flock on the file that fd opens (a "->"
// line of /proc/locks on its inode), at this look; false when fd's status cannot be had. For a
// waitUntil that waits for another process or thread to block on a lock held here.
bool flockAwaited(int fd);

} // namespace folianto
