#pragma once

#include <chrono>
#include <string>

struct stat;

namespace folianto {

class SystemCalls;

// The other processes that hold a file open for writing, as far as the kernel lets this user
// see them. For a file this user owns (any file, for root) the kernel answers in one call: a
// read lease, which it refuses while any process holds the file open for writing. For another
// user's file, this user's own processes are looked at through /proc, for a bounded time.
namespace otherWriters {

// How long the look through /proc may take at most; what it has not reached by then counts as
// holding no writer, so that thousands of processes cost a save no more than that.
inline constexpr std::chrono::milliseconds lookFor{250};

// Whether a process other than this one holds the file at path, of that status (its device
// and inode), open for writing. False where neither a lease nor /proc can tell.
bool holdOpen(SystemCalls& calls, const std::string& path, const struct stat& file);

} // namespace otherWriters

}  // namespace folianto
