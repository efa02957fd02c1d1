#include "database/Search.h"

#include <boost/regex.hpp>

namespace {

// True for a pattern of ASCII letters, digits and blanks: no character of it has a meaning of
// its own in a Perl-style expression.
bool isLiteral(const std::string& pattern) {
    for (char c : pattern) {
        bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        if (!plain)
            return false;
    }
    return true;
}

bool startsWith(const std::string& text, std::size_t at, const char* prefix) {
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// True when some option group, "(?x)" or "(?ix:...)" for instance, turns on free spacing,
// in which blanks between the parts of the pattern do not count.
bool mayBeFreeSpacing(const std::string& pattern) {
    for (std::size_t at = pattern.find("(?"); at != std::string::npos;
         at = pattern.find("(?", at + 2)) {
        for (std::size_t i = at + 2; i < pattern.size(); ++i) {
            char c = pattern[i];
            if (c == 'x')
                return true;
            if (c != 'i' && c != 'm' && c != 's')
                break;
        }
    }
    return false;
}

// Where a bracketed set that opens at "at" ends (just past its "]"), or the pattern's end.
std::size_t skipSet(const std::string& pattern, std::size_t at) {
    std::size_t i = at + 1;
    if (i < pattern.size() && pattern[i] == '^')
        ++i;
    if (i < pattern.size() && pattern[i] == ']')
        ++i; // a "]" first stands for itself
    while (i < pattern.size()) {
        if (pattern[i] == '\\') {
            i += 2;
        } else if (pattern[i] == '[' && i + 1 < pattern.size() &&
                   (pattern[i + 1] == ':' || pattern[i + 1] == '.' || pattern[i + 1] == '=')) {
            // a class such as [:digit:], ended by the same character and "]"
            std::string end = std::string(1, pattern[i + 1]) + "]";
            std::size_t close = pattern.find(end, i + 2);
            i = close == std::string::npos ? pattern.size() : close + 2;
        } else if (pattern[i] == ']') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return pattern.size();
}

// Boost.Regex 1.74, after a possessive repeat, skips the comments that follow it, and then
// never finishes building the pattern unless what comes next is the end, a group or a repeat.
bool commentsHangAfterPossessive(const std::string& pattern, std::size_t at, bool freeSpacing) {
    bool comment = false;
    for (;;) {
        while (freeSpacing && at < pattern.size() && isSpace(pattern[at]))
            ++at;
        if (at >= pattern.size())
            return false;
        if (!startsWith(pattern, at, "(?#"))
            break;
        comment = true;
        std::size_t close = pattern.find(')', at);
        if (close == std::string::npos)
            return false;
        at = close + 1;
    }
    char next = pattern[at];
    return comment && next != '(' && next != '*' && next != '+' && next != '?' && next != '{';
}

// Where the pattern of a group that opens at "at" begins: past "(", "(?" or "(*", and past a
// name, which may hold any character: "(?'name'", "(?<name>", "(?P<name>", and the conditions
// "(?('name')" and "(?(<name>)".
std::size_t groupStart(const std::string& pattern, std::size_t at) {
    auto pastName = [&pattern](std::size_t open, char close) {
        std::size_t end = pattern.find(close, open + 1);
        return end == std::string::npos ? pattern.size() : end + 1;
    };
    if (startsWith(pattern, at, "(?'"))
        return pastName(at + 2, '\'');
    if (startsWith(pattern, at, "(?P<"))
        return pastName(at + 3, '>');
    if (startsWith(pattern, at, "(?<") && !startsWith(pattern, at, "(?<=") &&
        !startsWith(pattern, at, "(?<!"))
        return pastName(at + 2, '>');
    if (startsWith(pattern, at, "(?('"))
        return pastName(at + 3, '\'');
    if (startsWith(pattern, at, "(?(<"))
        return pastName(at + 3, '>');
    if (startsWith(pattern, at, "(?") || startsWith(pattern, at, "(*"))
        return at + 2;
    return at + 1;
}

// Where a bounded repeat "{n}", "{n,}" or "{n,m}" that opens at "at" ends (just past its
// "}"), or npos when the brace opens none. The engine takes some numbers with a sign ("{-0}",
// "{+1}") for a repeat and others ("{-1}") for text: with signs read as part of a repeat or
// not. Blanks, line breaks among them, may stand between the parts, with free spacing or
// without: the engine passes over them inside braces whatever the options.
std::size_t boundedRepeatEnd(const std::string& pattern, std::size_t at, bool signsRead) {
    std::size_t i = at + 1;
    bool digits = false;
    while (i < pattern.size() &&
           ((pattern[i] >= '0' && pattern[i] <= '9') || pattern[i] == ',' ||
            (signsRead && (pattern[i] == '-' || pattern[i] == '+')) || isSpace(pattern[i]))) {
        digits |= pattern[i] >= '0' && pattern[i] <= '9';
        ++i;
    }
    return digits && i < pattern.size() && pattern[i] == '}' ? i + 1 : std::string::npos;
}

const char* const skipVerb = "(*SKIP)";
const char* const commentAfterPossessive = "a comment (?#...) right after a possessive repeat";

} // namespace

Search::Unsupported::Unsupported(const std::string& message) noexcept
    : std::runtime_error(message) {}

Search::Search(const Book& query) {
    const auto& keys = Book::keys();
    for (std::size_t i = 0; i < patterns.size(); ++i)
        patterns[i] = query.at(keys[i]);
}

bool Search::empty() const {
    for (const auto& pattern : patterns)
        if (!pattern.empty())
            return false;
    return true;
}

bool Search::needsEngine() const {
    for (const auto& pattern : patterns)
        if (!isLiteral(pattern))
            return true;
    return false;
}

void Search::refuseUnsupported() const {
    for (const auto& pattern : patterns) {
        std::string construct = unsupportedConstruct(pattern);
        if (!construct.empty())
            throw Unsupported("the search does not support " + construct);
    }
}

std::vector<std::size_t> Search::matches(const BookSet& catalogue) const {
    const auto& keys = Book::keys();
    std::vector<bool> found(catalogue.size(), false);
    for (std::size_t field = 0; field < patterns.size(); ++field) {
        const std::string& pattern = patterns[field];
        const std::string& key = keys[field];
        if (pattern.empty())
            continue;
        std::size_t position = 0;
        if (isLiteral(pattern)) {
            // Such a pattern matches exactly where its text occurs; finding the text is faster.
            for (const Book& book : catalogue)
                if (book.at(key).find(pattern) != std::string::npos)
                    found[position++] = true;
                else
                    ++position;
            continue;
        }
        const boost::regex expression(pattern, boost::regex::perl);
        // With the sub-matches kept: the engine's limits on matching work depend on it.
        boost::smatch match;
        for (const Book& book : catalogue) {
            // Also where an earlier field matched: a field beyond the engine's limits fails
            // the search whatever the other fields found.
            if (boost::regex_search(book.at(key), match, expression, boost::match_default))
                found[position] = true;
            ++position;
        }
    }
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < found.size(); ++position)
        if (found[position])
            positions.push_back(position);
    return positions;
}

namespace {

// The first construct of the pattern that the search refuses, read with blanks that count
// or, as free spacing has them, with blanks that do not.
std::string refusedConstruct(const std::string& pattern, bool freeSpacing, bool blanksIgnored,
                             bool signsRead) {
    auto pastBlanks = [&pattern, blanksIgnored](std::size_t at) {
        while (blanksIgnored && at < pattern.size() && isSpace(pattern[at]))
            ++at;
        return at;
    };
    bool afterAtom = false; // whether a repeat here would repeat something
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (blanksIgnored && isSpace(c)) {
            ++i;
        } else if (c == '\\') {
            if (startsWith(pattern, i, "\\c")) {
                i += 3; // a control character: "\c" takes the next character, whatever it is
            } else if (startsWith(pattern, i, "\\Q")) {
                std::size_t end = pattern.find("\\E", i + 2);
                i = end == std::string::npos ? pattern.size() : end + 2;
            } else if ((startsWith(pattern, i, "\\k") || startsWith(pattern, i, "\\g")) &&
                       i + 2 < pattern.size() &&
                       std::string("<'{").find(pattern[i + 2]) != std::string::npos) {
                // A reference by name, "\k<name>", "\k'name'", "\g{name}": the name may hold
                // any character.
                const char open = pattern[i + 2];
                const char close = open == '<' ? '>' : open == '{' ? '}' : '\'';
                std::size_t end = pattern.find(close, i + 3);
                i = end == std::string::npos ? pattern.size() : end + 1;
            } else {
                i += 2;
            }
            afterAtom = true;
        } else if (c == '[') {
            i = skipSet(pattern, i);
            afterAtom = true;
        } else if (startsWith(pattern, i, "(?#")) {
            std::size_t close = pattern.find(')', i);
            i = close == std::string::npos ? pattern.size() : close + 1;
        } else if (startsWith(pattern, i, "(*SKIP")) {
            return skipVerb;
        } else if (startsWith(pattern, i, "(?&") || startsWith(pattern, i, "(?P>") ||
                   startsWith(pattern, i, "(?P=")) {
            // A call or reference by name, whole: the name may hold any character, and the
            // call may be repeated.
            std::size_t close = pattern.find(')', i);
            i = close == std::string::npos ? pattern.size() : close + 1;
            afterAtom = true;
        } else if (c == '(') {
            i = groupStart(pattern, i);
            afterAtom = false;
        } else if (c == '|') {
            ++i;
            afterAtom = false;
        } else if (afterAtom && (c == '*' || c == '+' || c == '?' || c == '{')) {
            std::size_t end =
                c == '{' ? boundedRepeatEnd(pattern, i, signsRead) : i + 1;
            if (end == std::string::npos) {
                ++i; // a brace that stands for itself
                continue;
            }
            // A lazy mark may come between the repeat and the possessive one: "a??+" is
            // possessive too.
            // In free spacing, blanks may come before either.
            if (pastBlanks(end) < pattern.size() && pattern[pastBlanks(end)] == '?')
                end = pastBlanks(end) + 1;
            if (pastBlanks(end) < pattern.size() && pattern[pastBlanks(end)] == '+') {
                end = pastBlanks(end) + 1;
                // Where blanks may or may not count, whichever the engine takes them for.
                if (commentsHangAfterPossessive(pattern, end, false) ||
                    (freeSpacing && commentsHangAfterPossessive(pattern, end, true)))
                    return commentAfterPossessive;
            }
            i = end;
        } else {
            ++i;
            afterAtom = true;
        }
    }
    return std::string();
}

} // namespace

std::string Search::unsupportedConstruct(const std::string& pattern) {
    const bool freeSpacing = mayBeFreeSpacing(pattern);
    // Free spacing may hold for all of the pattern or only part of it: blanks are read both
    // ways, and so are signs in braces.
    for (bool blanksIgnored : {false, true}) {
        if (blanksIgnored && !freeSpacing)
            break;
        for (bool signsRead : {false, true}) {
            std::string construct =
                refusedConstruct(pattern, freeSpacing, blanksIgnored, signsRead);
            if (!construct.empty())
                return construct;
        }
    }
    return std::string();
}

BookSet Search::select(const BookSet& catalogue, const std::vector<std::size_t>& positions) {
    BookSet books;
    std::size_t position = 0;
    auto wanted = positions.begin();
    for (auto book = catalogue.begin(); book != catalogue.end() && wanted != positions.end();
         ++book, ++position) {
        if (position == *wanted) {
            books.emplace_hint(books.end(), *book);
            ++wanted;
        }
    }
    return books;
}
