// The catalogue's and the expression engine's English texts as the window shows them: in
// German from the build's own translations, and unchanged under the C locale.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include <boost/regex.hpp>
#include <libintl.h>

#include "core/BookSet.h"
#include "core/CatalogueFailure.h"
#include "core/Database.h"
#include "core/Messages.h"
#include "core/SearchFailure.h"
#include "database/search/Search.h"
#include "gui/MessageText.h"
#include "tests/support/CaseName.h"

namespace folianto {

namespace {

// One text and what the window should make of it: english goes into messageText::translated,
// german is the answer expected under the German locale. The two are equal where no translation
// applies, as in the last two cases.
struct Case {
    const char* name;
    std::string english;
    std::string german;
};

// GoogleTest prints a parameter through this operator when a test fails, so the report shows the
// short name instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// The search's failure for an invalid pattern in the book field, as the search throws it, or
// the same failure of a field it does not name.
SearchFailure invalidPattern(const std::string& pattern, bool inField = false) {
    try {
        Search(Book(pattern, "", "", "")).matches(BookSet());
    } catch (const SearchFailure& failure) {
        if (inField)
            return failure;
        return SearchFailure::invalidPattern(failure.code(), failure.position(), std::nullopt,
                                             failure.detail(), failure.place());
    }
    return SearchFailure::of(SearchFailure::Kind::unknownReason);
}

// The build's own translations.
void bindTranslations() {
    bindtextdomain("folianto", FOLIANTO_BUILD_LOCALE_DIR);
    bind_textdomain_codeset("folianto", "UTF-8");
    textdomain("folianto");
}

// A failure of the search, in English as the program writes it and in German.
struct FailureCase {
    const char* name;
    SearchFailure failure;
    std::string english;
    std::string german;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

const FailureCase failures[] = {
    {"RefusalOfAVerb", SearchFailure::unsupported("(*SKIP)"),
     "the search does not support (*SKIP)", "Die Suche unterstützt (*SKIP) nicht"},
    {"TimeLimitInSeconds", SearchFailure::timeLimit(std::chrono::seconds(10)),
     "the search was stopped after 10 seconds: the pattern takes too long to match",
     "Die Suche wurde nach 10 Sekunden abgebrochen: Das Muster braucht zu lange"},
    {"TimeLimitOfOneSecond", SearchFailure::timeLimit(std::chrono::seconds(1)),
     "the search was stopped after 1 seconds: the pattern takes too long to match",
     "Die Suche wurde nach 1 Sekunde abgebrochen: Das Muster braucht zu lange"},
    {"TimeLimitInMilliseconds", SearchFailure::timeLimit(std::chrono::milliseconds(300)),
     "the search was stopped after 300 milliseconds: the pattern takes too long to match",
     "Die Suche wurde nach 300 Millisekunden abgebrochen: Das Muster braucht zu lange"},
    {"ProcessEndedBySignal", SearchFailure::of(SearchFailure::Kind::endedBySignal, 11),
     "the search failed: the process that matched the pattern ended with signal 11",
     "Die Suche ist fehlgeschlagen: Der Prozess, der das Muster verglich, endete mit Signal 11"},
    {"ProcessEndedWithStatus", SearchFailure::of(SearchFailure::Kind::endedWithStatus, 3),
     "the search failed: the process that matched the pattern ended with status 3",
     "Die Suche ist fehlgeschlagen: Der Prozess, der das Muster verglich, endete mit Status 3"},
    {"EngineStack",
     SearchFailure::matchLimit(
         boost::regex_constants::error_stack,
         boost::BOOST_REGEX_DETAIL_NS::get_default_error_string(boost::regex_constants::error_stack)),
     "Ran out of stack space trying to match the regular expression.",
     "Beim Vergleich mit dem regulären Ausdruck reichte der Stapelspeicher nicht aus."},
    {"InvalidPatternInAField", invalidPattern("ab(", true),
     "The pattern in the book field is not a valid expression: an opening parenthesis is never "
     "closed.\nUnmatched marking parenthesis ( or \\(.  The error occurred while parsing the "
     "regular expression: 'ab(>>>HERE>>>'.",
     "Das Muster im Feld „Buch“ ist kein gültiger Ausdruck: eine öffnende Klammer wird nie "
     "geschlossen.\nÖffnende Klammer ( oder \\( ohne schließende. Der Fehler steckt im regulären "
     "Ausdruck an dieser Stelle: „ab(>>>HIER>>>“."},
};

class SearchFailureTextTest : public ::testing::TestWithParam<FailureCase> {
protected:
    static void SetUpTestSuite() {
        bindTranslations();
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
    }
};

const Case cases[] = {
    {"NoDatabase", messages::noDatabase, "Die Datenbank kann nicht geöffnet werden"},
    {"SaveFailed", messages::saveFailed, "Die Datenbank kann nicht gespeichert werden"},
    {"LineBreak", messages::lineBreak,
     "Die Texte eines Buchs dürfen keine Zeilenumbrüche enthalten"},
    {"NotImplemented", messages::notImplemented, "Diese Funktion gibt es leider noch nicht"},
    // Not the catalogue's: stays as it is.
    {"SomethingElse", "unable to save database, or so", "unable to save database, or so"},
    {"Empty", "", ""},
};

class MessageTextTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        bindTranslations();
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
    }
    static void speak(const char* locale) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is not installed";
    }
};

TEST_P(MessageTextTest, InGermanFromTheTranslations) {
    speak("de_DE.UTF-8");
    EXPECT_EQ(messageText::translated(GetParam().english), GetParam().german);
}

TEST_P(MessageTextTest, UnderTheCLocaleAsTheyStand) {
    speak("C.UTF-8");
    EXPECT_EQ(messageText::translated(GetParam().english), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(Texts, MessageTextTest, ::testing::ValuesIn(cases),
                         CaseName());

TEST_P(SearchFailureTextTest, InGermanByItsKind) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    EXPECT_EQ(messageText::ofSearchFailure(GetParam().failure), GetParam().german);
    EXPECT_EQ(messageText::ofFailure(GetParam().failure), GetParam().german);
}

TEST_P(SearchFailureTextTest, UnderTheCLocaleAsTheProgramWritesIt) {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(messageText::ofSearchFailure(GetParam().failure), GetParam().english);
    // The English message for the log and standard output says the same, but for the field's
    // sentence, which only the window gives.
    const std::string english = GetParam().english;
    EXPECT_EQ(GetParam().failure.what(), english.substr(english.find('\n') + 1));
}

INSTANTIATE_TEST_SUITE_P(Failures, SearchFailureTextTest, ::testing::ValuesIn(failures),
                         CaseName());

// The system's description of the error, which the C library gives in the user's language.
TEST_F(MessageTextTest, ASearchThatCannotStartWithTheSystemsReason) {
    speak("de_DE.UTF-8");
    const SearchFailure failure = SearchFailure::of(SearchFailure::Kind::cannotStart, ENOMEM);
    EXPECT_EQ(messageText::ofSearchFailure(failure),
              std::string("Die Suche kann nicht gestartet werden: ") + std::strerror(ENOMEM));
    speak("C.UTF-8");
    EXPECT_EQ(messageText::ofSearchFailure(failure),
              "cannot start the search: Cannot allocate memory");
    // The English for the log and standard output, in the language of the moment it failed.
    EXPECT_STREQ(SearchFailure::of(SearchFailure::Kind::cannotStart, ENOMEM).what(),
                 "cannot start the search: Cannot allocate memory");
}

// An invalid pattern: by its code, with the place in the pattern; a long pattern's piece too.
TEST_F(MessageTextTest, AnInvalidPatternInGermanByItsKindAndPlace) {
    speak("de_DE.UTF-8");
    EXPECT_EQ(messageText::ofSearchFailure(invalidPattern("[a")),
              "[ oder [^ ohne schließende Klammer in einer Zeichenklasse. Der Fehler steckt im "
              "regulären Ausdruck an dieser Stelle: „[a>>>HIER>>>“.");
    EXPECT_EQ(messageText::ofSearchFailure(invalidPattern("a{2,1}0123456789abcdefghij")),
              "Ungültiger Inhalt einer Wiederholungsangabe. Der Fehler steckt im regulären "
              "Ausdruck an dieser Stelle: „a{2,>>>HIER>>>1}01234567“.");
}

TEST_F(MessageTextTest, AnInvalidPatternUnderTheCLocaleInTheEnginesWords) {
    speak("C.UTF-8");
    for (const char* pattern : {"[a", "ab(", "a{2,1}0123456789abcdefghij", "(?<x", "\\"}) {
        std::string engine;
        try {
            boost::regex expression(pattern, boost::regex::perl);
        } catch (const boost::regex_error& error) {
            engine = error.what();
        }
        EXPECT_EQ(messageText::ofSearchFailure(invalidPattern(pattern)), engine) << pattern;
    }
}

// The engine's limits on a match reach the window as its own description of the error code;
// the translations know them by that text.
TEST_F(MessageTextTest, TheEnginesLimitsAreKnownByTheEnginesOwnText) {
    speak("de_DE.UTF-8");
    for (auto code :
         {boost::regex_constants::error_complexity, boost::regex_constants::error_stack}) {
        // The text is asked of Boost itself rather than copied here, so a Boost whose wording
        // differs from the translations' keys makes this test fail.
        const std::string english = boost::BOOST_REGEX_DETAIL_NS::get_default_error_string(code);
        // A text without a translation comes back unchanged, so a difference from the English
        // shows that one was found.
        EXPECT_NE(messageText::translated(english), english) << english;
    }
}

// Memory run out reaches the user as the sentence that says nothing changed, never as the C++
// library's "std::bad_alloc"; a failure of no kind known as its own text, as it stands, even
// where it reads as a message id.
TEST_F(MessageTextTest, MemoryRunOutIsASentenceThatSaysNothingChanged) {
    EXPECT_EQ(messageText::ofFailure(std::bad_alloc()), "out of memory; nothing was changed");
    EXPECT_EQ(messageText::ofFailure(std::runtime_error("unable to save database")),
              "unable to save database");
    speak("de_DE.UTF-8");
    EXPECT_EQ(messageText::ofFailure(std::bad_alloc()),
              "kein Speicher mehr frei; nichts wurde ge\xC3\xA4ndert");
    EXPECT_EQ(messageText::ofFailure(std::runtime_error("unable to save database")),
              "unable to save database");
    EXPECT_EQ(messageText::ofFailure(Database::Error("unable to save database")),
              "unable to save database");
}

// The catalogue's failures as the database throws them: English for the log and standard
// output, worded by kind in the user's language for the window, translated once.
struct CatalogueCase {
    const char* name;
    CatalogueFailure failure;
    std::string english;
    std::string german;
};

std::ostream& operator<<(std::ostream& out, const CatalogueCase& c) {
    return out << c.name;
}

const CatalogueCase catalogueFailures[] = {
    {"CannotOpen", CatalogueFailure(CatalogueFailure::Kind::cannotOpen), "unable to open database",
     "Die Datenbank kann nicht geöffnet werden"},
    {"CannotSave", CatalogueFailure(CatalogueFailure::Kind::cannotSave), "unable to save database",
     "Die Datenbank kann nicht gespeichert werden"},
    {"LineBreak", CatalogueFailure::lineBreak(Book::note), "a book's texts cannot hold line breaks",
     "Die Texte eines Buchs dürfen keine Zeilenumbrüche enthalten"},
};

class CatalogueFailureTextTest : public ::testing::TestWithParam<CatalogueCase> {
protected:
    static void SetUpTestSuite() {
        bindTranslations();
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
    }
};

TEST_P(CatalogueFailureTextTest, InGermanByItsKindOnce) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const CatalogueFailure& failure = GetParam().failure;
    EXPECT_EQ(messageText::ofCatalogueFailure(failure), GetParam().german);
    EXPECT_EQ(messageText::ofFailure(failure), GetParam().german);
    EXPECT_EQ(messageText::headlineOf(failure), GetParam().german);
    EXPECT_EQ(messageText::detailOf(failure), "");
    EXPECT_EQ(failure.what(), GetParam().english);
}

TEST_P(CatalogueFailureTextTest, UnderTheCLocaleAsTheProgramWritesIt) {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(messageText::ofFailure(GetParam().failure), GetParam().english);
    EXPECT_EQ(GetParam().failure.what(), GetParam().english);
}

INSTANTIATE_TEST_SUITE_P(Failures, CatalogueFailureTextTest, ::testing::ValuesIn(catalogueFailures),
                         CaseName());

// A save refused at another user's planted link names the link, in the user's language.
TEST_F(MessageTextTest, APlantedLinkIsNamedInTheRefusal) {
    const CatalogueFailure refusal = CatalogueFailure::plantedLink("books.txt");
    EXPECT_STREQ(refusal.what(), "unable to save database");
    EXPECT_EQ(messageText::ofFailure(refusal),
              "books.txt: is another user's link in a folder that others may write to: it is "
              "not followed");
    speak("de_DE.UTF-8");
    EXPECT_EQ(messageText::ofFailure(refusal),
              "books.txt: ist ein Link eines anderen Benutzers in einem Ordner, in den auch "
              "andere schreiben d\xC3\xBCrfen: ihm wird nicht gefolgt");
}

} // namespace

}  // namespace folianto
