#pragma once

#include <string>

namespace folianto {

// The failure log, "log.txt" in the current directory, to which a run that ends in an error
// appends a line. A symbolic link there is followed only when this user or the folder's owner
// owns it, as the kernel's protected_symlinks rule has it, so that another user's link in a
// shared folder cannot make the program write to a file it names. Where the log cannot be
// written so, the text goes to standard error instead.
namespace failureLog {

void append(const std::string& text);

} // namespace failureLog

}  // namespace folianto
