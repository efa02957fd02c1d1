/*
 * Rewrites a file step by step from a child process, under the control of the test. Each public
 * method sends one request line, a letter with its arguments, and waits for one answer line, so
 * the child has finished that step when the method returns. The child's loop in serve keeps all
 * the state between requests: the open file, the text to write and how much of it is written. If
 * the child exits on an error, its end of the pipe closes and ask throws.
 */
#include "tests/support/InPlaceWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/TempDir.h"

namespace folianto {

// path is declared before child, so it is set when the constructor of child forks and the new
// process gets its copy.
InPlaceWriter::InPlaceWriter(const std::string& path)
    : path(path), child([this](int requests, int answers) { serve(requests, answers); }) {}

void InPlaceWriter::rewrite(const std::string& title, const std::string& author, int turns) {
    // Turns 3, Emma and Jane Austen are sent as r3, Emma and Jane Austen with tabs between. A
    // newline would end the request early and a tab in the title would split it.
    ask("r" + std::to_string(turns) + "\t" + title + "\t" + author);
}

void InPlaceWriter::rewriteRecords(std::size_t records, int pause) {
    ask("h" + std::to_string(records) + "\t" + std::to_string(pause));
}

void InPlaceWriter::writeForever() {
    ask("e");
}

bool InPlaceWriter::turn() {
    return ask("t") == "1";
}

void InPlaceWriter::finish() {
    ask("f");
}

std::string InPlaceWriter::written() {
    // The answer is a byte count, used to cut the file's content to what has been written.
    return readFile(path).substr(0, std::stoul(ask("w")));
}

std::string InPlaceWriter::ask(const std::string& request) {
    std::string answer;
    if (!child.send(request) || !child.receive(answer))
        throw std::runtime_error("the writer is gone");
    return answer;
}

void InPlaceWriter::serve(int requests, int answers) {
    int fd = -1;
    std::string text;     // what is to be written, line by line
    std::size_t done = 0; // how much of it is written
    bool forever = false;
    long numbered = 0;
    std::size_t linesPerTurn = 1;
    // Turns left to pause for (none when 0, for ever when negative).
    long pausing = 0;
    // Writes the next linesPerTurn lines and moves done past them; false when no file is open or
    // nothing is left.
    auto writeLine = [&]() -> bool {
        // A new line is added before each write, so the text never runs out and the file stays
        // open.
        if (forever) {
            std::string line = "line " + std::to_string(numbered++) + "\n";
            text += line;
        }
        if (fd < 0 || done >= text.size())
            return false;
        std::size_t end = done;
        for (std::size_t line = 0; line < linesPerTurn && end < text.size(); ++line) {
            end = text.find('\n', end);
            // Steps past the newline; a last line without one ends with the text.
            end = end == std::string::npos ? text.size() : end + 1;
        }
        if (!PipedChild::writeAll(fd, text.substr(done, end - done)))
            ::_exit(3);
        done = end;
        if (!forever && done >= text.size()) { // done: the file is let go, as a writer does
            ::close(fd);
            fd = -1;
        }
        return true;
    };
    // Ends when the pipe is closed on the other side, and the process then exits.
    for (std::string request; PipedChild::readLine(requests, request);) {
        std::string answer = "1";
        switch (request[0]) {
        case 'r':
        case 'e': {
            pausing = 0;
            if (fd >= 0)
                ::close(fd);
            forever = request[0] == 'e';
            // Read before the open below truncates the file, or its content would be lost.
            text = forever ? "" : readFile(path);
            linesPerTurn = 1;
            if (!forever) {
                auto tab = request.find('\t'), second = request.find('\t', tab + 1);
                std::string title = request.substr(tab + 1, second - tab - 1);
                // Completes a four-line record whose genre and misc are empty.
                if (!title.empty())
                    text += title + "\n" + request.substr(second + 1) + "\n\n\n";
                std::size_t lines =
                    static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
                std::size_t turns = std::stoul(request.substr(1, tab - 1));
                // 80 lines in 10 turns give 8 a turn, raised to 9 below because 8 is two whole
                // records. Fewer lines than turns give 0, raised to 1. turns must not be 0.
                linesPerTurn = std::max<std::size_t>(1, lines / turns);
                if (linesPerTurn % 4 == 0)
                    ++linesPerTurn;
            }
            done = 0;
            fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0)
                ::_exit(2);
            // The first share goes out before the answer, so the caller finds it in the file when
            // rewrite returns.
            writeLine();
            break;
        }
        case 'h': {
            if (fd >= 0)
                ::close(fd);
            forever = false;
            text = readFile(path);
            linesPerTurn = 1;
            done = 0;
            auto tab = request.find('\t');
            // Moves done past the first records at four lines each: 2 records are 8 lines.
            for (std::size_t lines = 4 * std::stoul(request.substr(1, tab - 1));
                 lines > 0 && done < text.size(); --lines)
                done = text.find('\n', done) + 1;
            pausing = std::stol(request.substr(tab + 1));
            fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0 || !PipedChild::writeAll(fd, text.substr(0, done)))
                ::_exit(2);
            break;
        }
        case 't':
            if (pausing != 0 && fd >= 0) { // pausing, the file open
                // With a pause of 3, three turns write nothing but still answer 1, and the fourth
                // writes all the rest. A negative pause is not counted down, so just finish or a
                // new rewrite ends it.
                if (pausing > 0 && --pausing == 0)
                    linesPerTurn = text.size(); // then all the rest in one turn
                break;
            }
            answer = writeLine() ? "1" : "0";
            break;
        case 'f':
            pausing = 0;
            // Skipped for numbered lines, which have no end to reach.
            while (!forever && writeLine()) {
            }
            break;
        case 'w':
            answer = std::to_string(done);
            break;
        default:
            answer = "?";
        }
        if (!PipedChild::writeLine(answers, answer))
            ::_exit(3);
    }
    ::_exit(0);
}

} // namespace folianto
