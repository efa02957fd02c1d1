#include "database/search/Search.h"

#include <optional>
#include <stdexcept>

#include <boost/regex.hpp>

#include "core/Messages.h"
#include "core/SearchFailure.h"

namespace folianto {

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

// Boost.Regex's own character classification (regex_traits), counting how often the parser asks for
// a character's meaning. Boost.Regex 1.74, after a possessive repeat followed by comments, never
// finishes building some patterns ("a++(?#x)b"): its parser then asks for the meaning of one
// character over and over. Everywhere else it asks a few times per character, so a count far beyond
// that is this loop.
class CountingTraits : public boost::regex_traits<char> {
public:
    // The questions the next trial build may ask; reached, the build is given up.
    static thread_local std::size_t questionsLeft;

    struct TooManyQuestions {};

    boost::regex_constants::syntax_type syntax_type(char c) const {
        if (questionsLeft == 0)
            throw TooManyQuestions();
        --questionsLeft;
        return boost::regex_traits<char>::syntax_type(c);
    }
};

thread_local std::size_t CountingTraits::questionsLeft = 0;

// Far above what building a pattern asks per character: at most five, in the fuzzer's corpus
// and in long patterns of every kind.
constexpr std::size_t questionsPerCharacter = 256;

// True when the built pattern holds the verb (*SKIP), found among Boost.Regex's compiled states
// rather than in the text, where a set, a quote, a comment or free spacing can hide it.
bool holdsSkipVerb(const boost::basic_regex<char, CountingTraits>& built) {
    namespace detail = boost::BOOST_REGEX_DETAIL_NS;
    for (const detail::re_syntax_base* state = built.get_first_state(); state;
         state = state->next.p)
        if (state->type == detail::syntax_element_commit &&
            static_cast<const detail::re_commit*>(state)->action == detail::commit_skip)
            return true;
    return false;
}

const char* const skipVerb = "(*SKIP)";
const char* const commentAfterPossessive =
    gettext_noop("a comment (?#...) right after a possessive repeat");

// Where Boost.Regex's message about an invalid pattern points, as its parser words it
// (basic_regex_parser::fail): the whole pattern, or a piece of a long one, between quotes,
// with a mark where the error lies. None when it points nowhere.
std::optional<SearchFailure::Place> placeIn(const std::string& message) {
    static const std::string whole = "  The error occurred while parsing the regular expression: '";
    static const std::string piece =
        "  The error occurred while parsing the regular expression fragment: '";
    static const std::string mark = ">>>HERE>>>";
    std::size_t start = message.find(whole);
    std::size_t length = whole.size();
    if (start == std::string::npos) {
        start = message.find(piece);
        length = piece.size();
    }
    // "'." ends the message after the pattern.
    if (start == std::string::npos || message.size() < start + length + 2)
        return std::nullopt;
    SearchFailure::Place place;
    place.piece = message.substr(start + length, message.size() - start - length - 2);
    place.mark = place.piece.find(mark);
    if (place.mark != std::string::npos)
        place.piece.erase(place.mark, mark.size());
    return place;
}

// A match beyond Boost.Regex's limits, which it throws as a plain std::runtime_error holding
// its own description of the error code (raise_error): the code found back from that text.
SearchFailure matchLimitOf(const std::runtime_error& error) {
    const boost::regex_traits<char> traits;
    const std::string message = error.what();
    for (int code = boost::regex_constants::error_ok; code < boost::regex_constants::error_unknown;
         ++code)
        if (message == traits.error_string(static_cast<boost::regex_constants::error_type>(code)))
            return SearchFailure::matchLimit(code, message);
    return SearchFailure::matchLimit(boost::regex_constants::error_unknown, message);
}

} // namespace

Search::Search(const Book& query) {
    const auto& keys = Book::keys();
    for (std::size_t i = 0; i < patterns.size(); ++i)
        patterns[i] = query.at(keys[i]);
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
            throw SearchFailure::unsupported(construct);
    }
}

std::vector<std::size_t> Search::matches(const BookSet& catalogue) const {
    refuseUnsupported();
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
        boost::regex expression;
        try {
            expression.assign(pattern, boost::regex::perl);
        } catch (const boost::regex_error& error) {
            throw SearchFailure::invalidPattern(error.code(), error.position(), field,
                                                error.what(), placeIn(error.what()));
        }
        // With the sub-matches kept: Boost.Regex's limits on matching work depend on it.
        boost::smatch match;
        try {
            for (const Book& book : catalogue) {
                // Also where an earlier field matched: a field beyond Boost.Regex's limits
                // fails the search, whatever the other fields found.
                if (boost::regex_search(book.at(key), match, expression, boost::match_default))
                    found[position] = true;
                ++position;
            }
        } catch (const std::runtime_error& error) {
            throw matchLimitOf(error);
        }
    }
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < found.size(); ++position)
        if (found[position])
            positions.push_back(position);
    return positions;
}

std::string Search::unsupportedConstruct(const std::string& pattern) {
    if (isLiteral(pattern))
        return std::string();
    // The pattern is built once with Boost.Regex's own parser, counting its questions. What
    // Boost.Regex reads is then what is checked.
    CountingTraits::questionsLeft = questionsPerCharacter * (pattern.size() + 16);
    try {
        const boost::basic_regex<char, CountingTraits> built(pattern, boost::regex::perl);
        return holdsSkipVerb(built) ? skipVerb : std::string();
    } catch (const CountingTraits::TooManyQuestions&) {
        return commentAfterPossessive;
    } catch (const boost::regex_error&) {
        return std::string(); // not a pattern: building it for the search says why
    }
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

}  // namespace folianto
