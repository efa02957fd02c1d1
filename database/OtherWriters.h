#pragma once

struct stat;

namespace folianto {

// The other processes that hold a file open for writing, as far as the kernel lets this user
// see them: this user's own processes (every process, for root), through /proc.
namespace otherWriters {

// Whether a process other than this one holds the file of that status (its device and
// inode) open for writing. False where /proc cannot be read.
bool holdOpen(const struct stat& file);

} // namespace otherWriters

}  // namespace folianto
