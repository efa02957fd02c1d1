#pragma once

namespace folianto {

class CommandLine;

// `folianto --import FILE` and `folianto --export FILE [--format goodreads]`: books moved into
// or out of "books.txt" in the current folder, with no window and no display. An import is one
// save of the catalogue, merged with what another program saved, all or nothing.
namespace transferCommand {

// Runs what the command line asks for and returns the exit status: 0 with the summary on
// standard output, 1 with "folianto: FILE:LINE: reason" on standard error, both in the
// user's language.
int run(const CommandLine& commandLine);

} // namespace transferCommand

}  // namespace folianto
