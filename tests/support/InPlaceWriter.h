#pragma once

#include <string>

#include "tests/support/PipedChild.h"

namespace folianto {

// Another program that rewrites a catalogue file in place, as scripts, some editors and some
// network file systems do: it truncates the file and writes it again one line at a time, a
// line whenever it is given a turn, so that whoever looks at the file in between sees it
// change. Once the last line is written it closes the file. It runs in a process of its own,
// driven through two pipes; any process forked from the one that made it may give it turns.
class InPlaceWriter {
public:
    explicit InPlaceWriter(const std::string& path);
    InPlaceWriter(const InPlaceWriter&) = delete;
    InPlaceWriter& operator=(const InPlaceWriter&) = delete;

    // Reads the file, truncates it and writes its first line again; the rest follows turn by
    // turn, with a record of this title and author after the last one when title is given.
    // With more lines than turns, each turn writes several (never a whole record's worth
    // exactly, so that a turn mostly leaves a record cut off).
    void rewrite(const std::string& title = "", const std::string& author = "",
                 int turns = 1000000);
    // Reads the file, truncates it and writes its first records again, then pauses between
    // two records with the file open for writing: for that many turns, which write nothing,
    // the turn after them writing all the rest; for ever when pause is negative, until finish.
    void rewriteRecords(std::size_t records, int pause = -1);
    // Truncates the file and writes numbered lines for ever, one a turn.
    void writeForever();
    // Writes the next line, if there is one left to write; true when it did.
    bool turn();
    // Writes every line that is left.
    void finish();
    // The lines written since the last rewrite began.
    std::string written();

private:
    std::string ask(const std::string& request);
    [[noreturn]] void serve(int requests, int answers);

    std::string path;
    PipedChild child;
};

} // namespace folianto
