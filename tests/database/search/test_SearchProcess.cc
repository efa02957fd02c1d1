// The search in a process of its own: what comes back from it, and how it is stopped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/regex.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/PollingWaiter.h"
#include "database/search/Search.h"
#include "database/search/SearchProcess.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CaseName.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/SearchFailureKind.h"

namespace folianto {

namespace {

using namespace std::chrono_literals;

std::vector<std::size_t> hang(const Search&, const BookSet&) {
    for (;;)
        ::pause();
}

// No search process is left running or unreaped.
void expectNoChild() {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// A waiter that reports a stop at once, as the window does when the user quits.
class StoppingWaiter : public SearchWaiter {
public:
    Event wait(int, Clock::time_point) override {
        ++calls;
        return Event::stopped;
    }
    int calls = 0;
};

BookSet catalogue() {
    return {Book("Dune", "Frank Herbert", "SF", ""), Book("Emma", "Jane Austen", "Novel", "1815"),
            Book("aaaaaaaaaaaaaaaaaaaaa", "", "", std::string(20000, 'a'))};
}

} // namespace

TEST(SearchProcess, AMatcherThatHangsIsKilledAtTheTimeLimitOrOnAStop) {
    const SearchProcess process(&hang, 200ms);
    PollingWaiter polling;
    const Search query(Book("D.ne", "", "", ""));
    try {
        process.run(query, catalogue(), polling);
        FAIL() << "not stopped";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::timeLimit);
        EXPECT_STREQ(error.what(),
                     "the search was stopped after 200 milliseconds: the pattern takes too long "
                     "to match");
    }
    expectNoChild();
    StoppingWaiter stopping;
    EXPECT_EQ(searchFailureOf([&] { process.run(query, catalogue(), stopping); }),
              SearchFailure::Kind::stopped);
    EXPECT_EQ(stopping.calls, 1);
    expectNoChild();
    // Plain text needs no engine and no process: it is never stopped.
    EXPECT_EQ(titles(process.run(Search(Book("Dune", "", "", "")), catalogue(), stopping)), "Dune");
    EXPECT_EQ(stopping.calls, 1);
}

// Where the matcher, in its process, tells its process id.
int reportTo = -1;

std::vector<std::size_t> reportAndHang(const Search& search, const BookSet& catalogue) {
    const pid_t self = ::getpid();
    if (::write(reportTo, &self, sizeof self) != sizeof self)
        ::_exit(1);
    return hang(search, catalogue);
}

TEST(SearchProcess, AProgramThatEndsAtOnceTakesItsSearchWithIt) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        reportTo = ends[1];
        const SearchProcess process(&reportAndHang, std::chrono::hours(1));
        PollingWaiter polling;
        try {
            process.run(Search(Book("D.ne", "", "", "")), catalogue(), polling);
        } catch (...) {
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    pid_t search = -1;
    ASSERT_EQ(::read(ends[0], &search, sizeof search), static_cast<ssize_t>(sizeof search));
    ::close(ends[0]);
    // The program is killed, as the toolkit ends it when the display goes away.
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    ASSERT_EQ(::waitpid(program, nullptr, 0), program);
    const auto gone = waitUntil("the search process to end", [&] {
        // Gone, or a zombie of its new parent's that only waits to be reaped.
        std::string state;
        if (FILE* stat = std::fopen(("/proc/" + std::to_string(search) + "/stat").c_str(), "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, stat))
                state = line;
            std::fclose(stat);
        }
        auto close = state.rfind(')');
        return state.empty() || (close != std::string::npos && state.compare(close, 4, ") Z ") == 0);
    });
    if (!gone)
        ::kill(search, SIGKILL);
    EXPECT_TRUE(gone) << "the search process outlived its program";
}

TEST(SearchProcess, AMatcherThatDiesIsAFailureAndAnswersOfAnySizeComeBackWhole) {
    PollingWaiter polling;
    const Search query(Book(".", "", "", ""));
    const SearchProcess crashing(
        [](const Search&, const BookSet&) -> std::vector<std::size_t> {
            ::raise(SIGKILL);
            return {};
        },
        10s);
    try {
        crashing.run(query, catalogue(), polling);
        FAIL() << "no failure";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::endedBySignal);
        EXPECT_EQ(error.number(), SIGKILL);
        EXPECT_STREQ(error.what(), "the search failed: the process that matched the pattern ended "
                                   "with signal 9");
    }
    const SearchProcess outOfMemory(
        [](const Search&, const BookSet&) -> std::vector<std::size_t> { throw std::bad_alloc(); },
        10s);
    EXPECT_THROW(outOfMemory.run(query, catalogue(), polling), std::bad_alloc);
    // Far more positions than a pipe holds at once.
    BookSet many;
    for (int i = 0; i < 100000; ++i)
        many.insert(Book("Book " + std::to_string(100000 + i), "", "", ""));
    EXPECT_EQ(SearchProcess().run(Search(Book("[02468]$", "", "", "")), many, polling).size(),
              50000u);
    expectNoChild();
}

TEST(SearchProcess, TheEnginesFailuresComeBackAsItThrewThem) {
    PollingWaiter polling;
    const SearchProcess process;
    for (const char* pattern : {"(", "[abc", "a{2,1}", "*", "(?<x>a)\\k<y>"}) {
        std::string direct;
        boost::regex_constants::error_type code{};
        try {
            boost::regex expression(pattern);
        } catch (const boost::regex_error& error) {
            direct = error.what();
            code = error.code();
        }
        try {
            process.run(Search(Book("", pattern, "", "")), catalogue(), polling);
            FAIL() << pattern;
        } catch (const SearchFailure& error) {
            EXPECT_EQ(error.kind(), SearchFailure::Kind::invalidPattern) << pattern;
            EXPECT_EQ(error.what(), direct) << pattern;
            EXPECT_EQ(error.code(), code) << pattern;
            // The author's field, in book order.
            EXPECT_EQ(error.field(), std::optional<std::size_t>(1)) << pattern;
        }
    }
    // Beyond the engine's limit on matching work: its own text.
    try {
        process.run(Search(Book("", "", "", "(a*)*b")), catalogue(), polling);
        FAIL() << "no failure";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::matchLimit);
        EXPECT_EQ(error.code(), boost::regex_constants::error_complexity);
        EXPECT_EQ(std::string(error.what()).rfind("The complexity of matching", 0), 0u)
            << error.what();
    }
    expectNoChild();
}

namespace {

// A pattern and the construct for which the search refuses it.
struct Refusal {
    const char* pattern;
    const char* construct; // empty: not refused
};
const char* const skip = "(*SKIP)";
const char* const comment = "a comment (?#...) right after a possessive repeat";
const Refusal refusals[] = {
    // Found hanging: (*SKIP) where a match fails without having moved.
    {"(*SKIP)(?!)", skip},
    {"(?!(*SKIP))", skip},
    {"(?<!(*SKIP))", skip},
    {"(?:(*SKIP)|a)(?!)", skip},
    {"(*SKIP)", skip},
    // Found hanging while the pattern is built: a possessive repeat, comments, then
    // anything but the end, a group or a repeat.
    {"a++(?#x)b", comment},
    {"a*+(?#x)b", comment},
    {"a?+(?#x)b", comment},
    {"a{2}+(?#x)b", comment},
    {"(a)++(?#x)b", comment},
    {"a++(?#x)(?#y)b", comment},
    {"a++(?#x)\\d", comment},
    {"(?x)a++ (?#x)b", comment},
    {"(?x)a++(?#x) b", comment},
    {"(.*+(?#x))", comment},
    // Found by the fuzzer: a lazy mark between the repeat and the possessive one.
    {"a??+(?#i)b", comment},
    {"a*?+(?#x)b", comment},
    {"a{2}?+(?#x)b", comment},
    // Found by the fuzzer: "\c" takes the backslash of "\Q" as its control character.
    {"\\c\\Qa++(?#x)\\E", comment},
    // Found by the fuzzer: a blank after the comment, taken as itself where free spacing
    // begins only later in the pattern.
    {"a*+(?#) ?(?x)", comment},
    // Found by the fuzzer: in free spacing, blanks inside a bounded repeat and before the
    // possessive mark.
    {"(?x)a* +(?#c)b", comment},
    {"(?x)a{0} +(?#c)b", comment},
    {"(?x)a{ 0 }+(?#c)b", comment},
    {"(?x)a{0,  2}+(?#c)b", comment},
    // Found by the fuzzer: blanks inside a bounded repeat, a line break among them, count
    // for nothing there without free spacing too.
    {"0{1\n}+(?#)E", comment},
    {"a{ 0 }+(?#c)b", comment},
    {"a{0 ,\t2}+(?#c)b", comment},
    // Found by the fuzzer: a group's name that the refusal had read as a bracketed set.
    {"(?'['a++(?#x)b", comment},
    {"(?<[>a++(?#x)b", comment},
    {"(?('[')a++(?#x)b)", comment},
    // Found by the fuzzer: numbers with a sign in a bounded repeat.
    {"(a){-0}+(?#)-", comment},
    {"a{+1}+(?#x)b", comment},
    {"a{1,-2}+(?#x)b", comment},
    // Found by the fuzzer: a sign the engine does not take, so that the brace is text,
    // repeated possessively.
    {"g{-1}++(?#)b", comment},
    // Found by the fuzzer: a call of a group by a name that the check read as a set.
    {"(?&[)*+(?#)\\", comment},
    // Where a reading of the text would go wrong: what free spacing's "#" comments hide,
    // an escape with a brace of its own, a verb behind a comment.
    {"(?x)#[\na++(?#)b", comment},
    {"(?x)#\\Q\na++(?#)b", comment},
    {"(?x)a#(?#\n++(?#)b", comment},
    {"\\x{20}++(?#)b", comment},
    {"(?x)#[\n(*SKIP)(?!)", skip},
    {"(?x)#(?#\n(*SKIP)(?!)", skip},
    // The same texts where they mean something else, and what the engine finishes.
    {"\\(*SKIP)", ""},
    {"[(*SKIP)]", ""},
    {"\\Q(*SKIP)\\E", ""},
    {"(?#(*SKIP))", ""},
    {"(*PRUNE)(?!)", ""},
    {"(?!(*THEN))", ""},
    {"(?!(*COMMIT))", ""},
    {"(?!(*ACCEPT))", ""},
    {"(?!(*FAIL))", ""},
    {"a++(?#x)", ""},
    {"a++(?#x)(b)", ""},
    {"a++ (?#x)b", ""},
    {"a* +(?#c)b", ""},
    {"(?<=a)b", ""},
    {"(?<!a)b", ""},
    {"a+?(?#x)b", ""},
    {"a*?+", ""},
    {"a??+b", ""},
    {"a+(?#x)b", ""},
    {"a\\++(?#x)b", ""},
    {"[a+]+(?#x)", ""},
    {"\\Qa++(?#x)b\\E", ""},
    {"Foo (Bar)", ""},
    {"(a*)*(?!)", ""},
    {"(?R)", ""},
    {"(?(?=a)a|b)", ""},
};

// The refused constructs on which the engine does run for ever. ("(*SKIP)" alone is refused
// only so that no place of the verb is left to chance.)
std::vector<Refusal> runningForEver() {
    std::vector<Refusal> found;
    for (const Refusal& c : refusals)
        if (*c.construct && std::string(c.pattern) != "(*SKIP)")
            found.push_back(c);
    return found;
}

void PrintTo(const Refusal& c, std::ostream* out) {
    *out << "\"" << c.pattern << "\"";
}

// The cases are named by their patterns, numbered, as several patterns share their letters.
std::string patternName(const ::testing::TestParamInfo<Refusal>& info) {
    return std::to_string(info.index) + "_" + caseName(info.param.pattern);
}

class RefusalTest : public ::testing::TestWithParam<Refusal> {};
class RunForEverTest : public RefusalTest {};

} // namespace

TEST_P(RefusalTest, ConstructsOnWhichTheEngineRunsForEverAreRefusedByName) {
    const Refusal& c = GetParam();
    PollingWaiter polling;
    EXPECT_EQ(Search::unsupportedConstruct(c.pattern), c.construct) << c.pattern;
    if (*c.construct) {
        try {
            SearchProcess().run(Search(Book("", "", c.pattern, "")), catalogue(), polling);
            ADD_FAILURE() << c.pattern << " was not refused";
        } catch (const SearchFailure& error) {
            EXPECT_EQ(error.kind(), SearchFailure::Kind::unsupported) << c.pattern;
            EXPECT_EQ(error.detail(), c.construct) << c.pattern;
            EXPECT_EQ(error.what(), std::string("the search does not support ") + c.construct);
        }
    }
    expectNoChild();
}

INSTANTIATE_TEST_SUITE_P(SearchRefusal, RefusalTest, ::testing::ValuesIn(refusals), patternName);

// Each refused construct does run for ever in the engine: applied directly, apart from the
// refusal, it is stopped by the time limit.
TEST_P(RunForEverTest, TheEngineAppliedDirectlyIsStoppedByTheTimeLimit) {
    const std::string pattern = GetParam().pattern;
    PollingWaiter polling;
    const SearchProcess direct(
        [pattern](const Search&, const BookSet& books) {
            const boost::regex expression(pattern, boost::regex::perl);
            boost::smatch match;
            for (const Book& book : books)
                for (const auto& key : Book::keys())
                    boost::regex_search(book.at(key), match, expression);
            return std::vector<std::size_t>();
        },
        200ms);
    EXPECT_EQ(searchFailureOf(
                  [&] { direct.run(Search(Book("D.ne", "", "", "")), catalogue(), polling); }),
              SearchFailure::Kind::timeLimit)
        << pattern;
    expectNoChild();
}

INSTANTIATE_TEST_SUITE_P(SearchRefusal, RunForEverTest, ::testing::ValuesIn(runningForEver()),
                         patternName);

TEST(SearchRefusal, LongPatternsOfEveryKindAreBuiltNotRefused) {
    // The refusal gives up building a pattern after a number of questions to the engine's
    // parser that grows with the pattern's length: no pattern the engine finishes may reach
    // it, however long, whatever its constructs.
    const char* const pieces[] = {
        "a{1,2}",     "[[:alpha:]\\]x-z]", "\\Qa+b\\E",      "(?#c)",   "(?x) # c\n",
        "(?:a|b)",    "(?i:x)",            "(?=a)(?<=a)",    "(?<n>a)\\k<n>",
        "x{99999999999999999999y", "{",  "\\x{41}\\p{L}",   "(?(1)a|b)", "(a)(?1)",
        "a++",        "(?>a*?)",           "a{2,}+b",        "(*PRUNE)", "\\c[\\d\\w\\s.",
        "(?x)#(\n",
    };
    PollingWaiter polling;
    for (const char* piece : pieces) {
        std::string pattern;
        while (pattern.size() < 20000)
            pattern += piece;
        EXPECT_EQ(Search::unsupportedConstruct(pattern), "") << piece;
        EXPECT_NO_THROW(
            SearchProcess().run(Search(Book("", "", "", pattern)), catalogue(), polling))
            << piece;
    }
    expectNoChild();
}

}  // namespace folianto
