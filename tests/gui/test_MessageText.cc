// The catalogue's and the expression engine's English texts as the window shows them: in
// German from the build's own translations, and unchanged under the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <new>
#include <stdexcept>
#include <string>

#include <boost/regex.hpp>
#include <libintl.h>

#include "core/Messages.h"
#include "gui/MessageText.h"

namespace {

struct Case {
    const char* name;
    std::string english;
    std::string german;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// The engine's message about a pattern, as it throws it.
boost::regex_error engineError(const std::string& pattern) {
    try {
        boost::regex expression(pattern, boost::regex::perl);
    } catch (const boost::regex_error& error) {
        return error;
    }
    return boost::regex_error(std::string("no error"), boost::regex_constants::error_unknown, 0);
}

const Case cases[] = {
    {"NoDatabase", messages::noDatabase, "Die Datenbank kann nicht geöffnet werden"},
    {"SaveFailed", messages::saveFailed, "Die Datenbank kann nicht gespeichert werden"},
    {"LineBreak", messages::lineBreak,
     "Die Texte eines Buchs dürfen keine Zeilenumbrüche enthalten"},
    {"NotImplemented", messages::notImplemented, "Diese Funktion gibt es leider noch nicht"},
    {"RefusalOfAVerb", "the search does not support (*SKIP)",
     "Die Suche unterstützt (*SKIP) nicht"},
    {"TimeLimitInSeconds",
     "the search was stopped after 10 seconds: the pattern takes too long to match",
     "Die Suche wurde nach 10 Sekunden abgebrochen: Das Muster braucht zu lange"},
    {"TimeLimitOfOneSecond",
     "the search was stopped after 1 seconds: the pattern takes too long to match",
     "Die Suche wurde nach 1 Sekunde abgebrochen: Das Muster braucht zu lange"},
    {"TimeLimitInMilliseconds",
     "the search was stopped after 300 milliseconds: the pattern takes too long to match",
     "Die Suche wurde nach 300 Millisekunden abgebrochen: Das Muster braucht zu lange"},
    {"ProcessEndedBySignal",
     "the search failed: the process that matched the pattern ended with signal 11",
     "Die Suche ist fehlgeschlagen: Der Prozess, der das Muster verglich, endete mit Signal 11"},
    {"ProcessEndedWithStatus",
     "the search failed: the process that matched the pattern ended with status 3",
     "Die Suche ist fehlgeschlagen: Der Prozess, der das Muster verglich, endete mit Status 3"},
    {"NoProcess", "cannot start the search: Cannot allocate memory",
     "Die Suche kann nicht gestartet werden: Cannot allocate memory"},
    {"EngineStack", "Ran out of stack space trying to match the regular expression.",
     "Beim Vergleich mit dem regulären Ausdruck reichte der Stapelspeicher nicht aus."},
    // Not the catalogue's: stays as it is.
    {"SomethingElse", "unable to save database, or so", "unable to save database, or so"},
    {"Empty", "", ""},
};

class MessageTextTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        bindtextdomain("folianto", FOLIANTO_BUILD_LOCALE_DIR);
        bind_textdomain_codeset("folianto", "UTF-8");
        textdomain("folianto");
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
                         [](const auto& info) { return std::string(info.param.name); });

// An invalid pattern: by its code, with the place in the pattern; a long pattern's piece too.
TEST_F(MessageTextTest, AnInvalidPatternInGermanByItsKindAndPlace) {
    speak("de_DE.UTF-8");
    EXPECT_EQ(messageText::ofPatternError(engineError("[a")),
              "[ oder [^ ohne schließende Klammer in einer Zeichenklasse. Der Fehler steckt im "
              "regulären Ausdruck an dieser Stelle: „[a>>>HIER>>>“.");
    EXPECT_EQ(messageText::ofPatternError(engineError("a{2,1}0123456789abcdefghij")),
              "Ungültiger Inhalt einer Wiederholungsangabe. Der Fehler steckt im regulären "
              "Ausdruck an dieser Stelle: „a{2,>>>HIER>>>1}01234567“.");
}

TEST_F(MessageTextTest, AnInvalidPatternUnderTheCLocaleInTheEnginesWords) {
    speak("C.UTF-8");
    for (const char* pattern : {"[a", "ab(", "a{2,1}0123456789abcdefghij", "(?<x", "\\"}) {
        const boost::regex_error error = engineError(pattern);
        EXPECT_EQ(messageText::ofPatternError(error), error.what()) << pattern;
    }
}

// The engine's limits on a match reach the window as its own description of the error code;
// the translations know them by that text.
TEST_F(MessageTextTest, TheEnginesLimitsAreKnownByTheEnginesOwnText) {
    speak("de_DE.UTF-8");
    for (auto code :
         {boost::regex_constants::error_complexity, boost::regex_constants::error_stack}) {
        const std::string english = boost::BOOST_REGEX_DETAIL_NS::get_default_error_string(code);
        EXPECT_NE(messageText::translated(english), english) << english;
    }
}

// Memory run out reaches the user as the sentence that says nothing changed, never as the C++
// library's "std::bad_alloc"; any other failure as its own text.
TEST_F(MessageTextTest, MemoryRunOutIsASentenceThatSaysNothingChanged) {
    EXPECT_EQ(messageText::ofFailure(std::bad_alloc()), "out of memory; nothing was changed");
    EXPECT_EQ(messageText::ofFailure(std::runtime_error("unable to save database")),
              "unable to save database");
    speak("de_DE.UTF-8");
    EXPECT_EQ(messageText::translated(messageText::ofFailure(std::bad_alloc())),
              "kein Speicher mehr frei; nichts wurde ge\xC3\xA4ndert");
}

} // namespace
