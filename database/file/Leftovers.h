#pragma once

#include <string>

namespace folianto {

class FileReplacer;
class SystemCalls;

// The files that saves put beside the catalogue's file: the temporary files of saves cut off
// earlier, swept away; and, when the file held lines that the reader could not take, the file
// as last read, kept as "books.txt~" before a save writes over it (an older copy moved to a
// numbered name, "books.txt.~1~"...).
class Leftovers {
public:
    Leftovers(SystemCalls& calls, FileReplacer& replacer);

    // Removes the temporary files that saves cut off earlier left beside target.
    void sweep(const std::string& target);
    // The file as last read, when it held lines that the reader could not take; empty when it
    // held none.
    void remember(std::string untakenContent);
    // Keeps the remembered file beside target ("books.txt~"), an older copy moved to the next
    // numbered name; false when that failed. Nothing to do when nothing is remembered.
    bool keepUntaken(const std::string& target);
    // The file was written over: nothing untaken is left to keep.
    void forget();

private:
    SystemCalls& calls;
    FileReplacer& replacer;
    std::string untakenFile;
};

}  // namespace folianto
