// The built program in the user's language: its window, a message box and the command line
// read in the locale it is started in, English word for word under C.UTF-8. The window is read
// as a screen reader reads it, over a private accessibility bus.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/AccessibilityBus.h"
#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"
#include "tests/support/ProgramLocale.h"
#include "tests/support/SameBytes.h"

namespace folianto {

namespace program {
namespace {

struct Language {
    const char* name;
    const char* locale;
    // The main window's labels, action buttons, list, its columns, about and quit, in order.
    Texts window;
    // The button that opens a message box, and the box's text and button.
    const char* button;
    std::string message;
    const char* ok;
    // The message boxes of a search for a construct the search refuses, and of one for a
    // pattern that is not a valid expression: its headline, then Boost.Regex's detail.
    std::string refusal;
    Texts invalid;
    // Words of the command line's help and of its answer to an option it does not know.
    Texts help;
    const char* unknownOption;
};

std::ostream& operator<<(std::ostream& out, const Language& language) {
    return out << language.name;
}

const char* const aboutEnglish = "Folianto\n"
                                 "\twritten by the Folianto developers\n"
                                 "\n"
                                 "This program comes with ABSOLUTELY NO WARRANTY!\n"
                                 "\n"
                                 "file://" FOLIANTO_DOC_DIR "/";

const std::vector<Language> languages = {
    {"English",
     "C.UTF-8",
     {"label book: ", "label author: ", "label genre: ", "label misc: ", "button search",
      "button add entry", "button update entry", "button delete entry", "table books",
      "column Book", "column Author", "column Genre", "column Misc", "button about...",
      "button Quit"},
     "update entry",
     "sorry, but this feature isn't implemented yet",
     "OK",
     "the search does not support a comment (?#...) right after a possessive repeat",
     {"The pattern in the book field is not a valid expression: an opening parenthesis is never "
      "closed.",
      "Unmatched marking parenthesis ( or \\(.  The error occurred while parsing the regular "
      "expression: 'ab(>>>HERE>>>'."},
     {"Usage:\n  folianto [OPTION\u2026]\n\n",
      "\nApplication Options:\n"
      "  -h, --help               Show the options and what the program does\n"
      "  --version                Show the version\n",
      "Keeps a catalogue of books (title, author, genre and a note) in one window: list it,\n"
      "add and delete books, search it with regular expressions.\n"
      "\n"
      "The catalogue is the file books.txt in the current folder. It is read at start,\n"
      "created empty when it is missing, and saved after every book added and at the end.\n"},
     "folianto: Unknown option --frobnicate (folianto --help lists the options)\n"},
    {"EnglishAbout",
     "en_GB.UTF-8",
     {"label book: ", "label author: ", "label genre: ", "label misc: ", "button search",
      "button add entry", "button update entry", "button delete entry", "table books",
      "column Book", "column Author", "column Genre", "column Misc", "button about...",
      "button Quit"},
     "about...",
     aboutEnglish,
     "OK",
     "the search does not support a comment (?#...) right after a possessive repeat",
     {"The pattern in the book field is not a valid expression: an opening parenthesis is never "
      "closed.",
      "Unmatched marking parenthesis ( or \\(.  The error occurred while parsing the regular "
      "expression: 'ab(>>>HERE>>>'."},
     {"  --version                Show the version\n"},
     "folianto: Unknown option --frobnicate (folianto --help lists the options)\n"},
    {"German",
     "de_DE.UTF-8",
     {"label Buch: ", "label Autor: ", "label Genre: ", "label Notiz: ", "button Suchen",
      "button Eintrag hinzufügen", "button Eintrag ändern", "button Eintrag löschen",
      "table Bücher", "column Buch", "column Autor", "column Genre", "column Notiz",
      "button Über...", "button Beenden"},
     "Eintrag ändern",
     "Diese Funktion gibt es leider noch nicht",
     "OK",
     "Die Suche unterstützt einen Kommentar (?#...) direkt nach einer possessiven Wiederholung "
     "nicht",
     {"Das Muster im Feld „Buch“ ist kein gültiger Ausdruck: eine öffnende Klammer wird nie "
      "geschlossen.",
      "Öffnende Klammer ( oder \\( ohne schließende. Der Fehler steckt im regulären Ausdruck an "
      "dieser Stelle: „ab(>>>HIER>>>“."},
     {"Die Optionen und den Zweck des Programms anzeigen\n", "Die Version anzeigen\n",
      "Der Katalog ist die Datei books.txt im aktuellen Ordner."},
     "folianto: Unbekannte Option --frobnicate (folianto --help nennt die Optionen)\n"},
    {"GermanAbout",
     "de_DE.UTF-8",
     {"label Buch: ", "label Autor: ", "label Genre: ", "label Notiz: ", "button Suchen",
      "button Eintrag hinzufügen", "button Eintrag ändern", "button Eintrag löschen",
      "table Bücher", "column Buch", "column Autor", "column Genre", "column Notiz",
      "button Über...", "button Beenden"},
     "Über...",
     "Folianto\n\tgeschrieben von den Folianto-Entwicklern\n\nDieses Programm kommt OHNE JEDE "
     "GEWÄHRLEISTUNG!\n\nfile://" FOLIANTO_DOC_DIR "/",
     "OK",
     "Die Suche unterstützt einen Kommentar (?#...) direkt nach einer possessiven Wiederholung "
     "nicht",
     {"Das Muster im Feld „Buch“ ist kein gültiger Ausdruck: eine öffnende Klammer wird nie "
      "geschlossen.",
      "Öffnende Klammer ( oder \\( ohne schließende. Der Fehler steckt im regulären Ausdruck an "
      "dieser Stelle: „ab(>>>HIER>>>“."},
     {"Die Version anzeigen\n"},
     "folianto: Unbekannte Option --frobnicate (folianto --help nennt die Optionen)\n"},
    {"French",
     "fr_FR.UTF-8",
     {"label Livre : ", "label Auteur : ", "label Genre : ", "label Note : ", "button Rechercher",
      "button Ajouter l'entrée", "button Modifier l'entrée", "button Supprimer l'entrée",
      "table livres", "column Livre", "column Auteur", "column Genre", "column Note",
      "button À propos...", "button Quitter"},
     "Modifier l'entrée",
     "Désolé, cette fonction n'existe pas encore",
     "Valider",
     "La recherche ne prend pas en charge les commentaires (?#...) juste après une répétition "
     "possessive",
     // With no-break spaces before the colons and inside the quotes: the quoted pattern and
     // its closing quote stay together on one line.
     {"Le motif du champ «\u00a0Livre\u00a0» n'est pas une expression valide\u00a0: une "
      "parenthèse ouvrante n'est jamais fermée.",
      "Parenthèse ( ou \\( sans parenthèse fermante. L'erreur se trouve à cet endroit de "
      "l'expression régulière\u00a0: «\u00a0ab(>>>ICI>>>\u00a0»."},
     {"Afficher les options et ce que fait le programme\n", "Afficher la version\n"},
     "(folianto --help affiche les options)\n"},
    {"Spanish",
     "es_ES.UTF-8",
     {"label Libro: ", "label Autor: ", "label Género: ", "label Nota: ", "button Buscar",
      "button Añadir entrada", "button Actualizar entrada", "button Eliminar entrada",
      "table libros", "column Libro", "column Autor", "column Género", "column Nota",
      "button Acerca de...", "button Salir"},
     "Actualizar entrada",
     "Lo sentimos, esta función aún no está disponible",
     "Aceptar",
     "La búsqueda no admite comentarios (?#...) justo después de una repetición posesiva",
     {"El patrón del campo «Libro» no es una expresión válida: un paréntesis de apertura nunca "
      "se cierra.",
      "Paréntesis ( o \\( sin cerrar. El error está en este punto de la expresión regular: "
      "«ab(>>>AQUÍ>>>»."},
     {"Mostrar las opciones y lo que hace el programa\n", "Mostrar la versión\n"},
     "(folianto --help muestra las opciones)\n"},
};

class TranslationTest : public ProgramTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(language.use(GetParam().locale));
    }
    void TearDown() override {
        ProgramTest::TearDown();
        bus.reset();
    }
    // A session bus with its accessibility bus, as a desktop session gives them.
    void startAccessibilityBus() {
        bus = std::make_unique<AccessibilityBus>();
        ASSERT_TRUE(bus->failure().empty()) << bus->failure();
    }
    // The texts of the window and then of the message box the button opens, one per line.
    // The message box that the button opens, in the window's order as read() gives it.
    Texts messageBox(const std::string& button) {
        Texts message;
        for (const std::string& line : read(button)) {
            if (line.rfind("message\t", 0) != 0)
                continue;
            std::string text = line.substr(8);
            const auto kind = text.find('\t');
            if (kind != std::string::npos)
                text[kind] = ' ';
            message.push_back(text);
        }
        return message;
    }
    std::vector<std::string> read(const std::string& button) {
        std::string quoted = "'";
        for (char c : button)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        const std::string said =
            output(std::string(CLIENT) + " texts " + std::to_string(pid) + " " + quoted + "' 2>&1");
        std::vector<std::string> lines;
        std::istringstream in(said);
        // A message box's text may hold line breaks: a line without a kind before it continues
        // the line before.
        for (std::string line; std::getline(in, line);) {
            const auto tab = line.find('\t');
            const std::string kind = tab == std::string::npos ? "" : line.substr(0, tab);
            if (lines.empty() || !(kind == "label" || kind == "button" || kind == "table" ||
                                   kind == "column" || kind == "field" || kind == "message"))
                lines.empty() ? lines.push_back(line) : (void)(lines.back() += "\n" + line);
            else
                lines.push_back(line);
        }
        return lines;
    }
    std::unique_ptr<AccessibilityBus> bus;
    ProgramLocale language;
};

TEST_P(TranslationTest, WindowAndMessageBoxSpeakTheLocalesLanguage) {
    const Language& language = GetParam();
    startAccessibilityBus();
    start();
    mainWindowOnly();
    Texts window, message;
    for (const std::string& line : read(language.button)) {
        std::string text = line;
        const auto tab = text.find('\t');
        ASSERT_NE(tab, std::string::npos) << "not a text of the window: " << line;
        text[tab] = ' ';
        if (text.rfind("message ", 0) == 0) {
            text = text.substr(8);
            const auto kind = text.find('\t');
            ASSERT_NE(kind, std::string::npos) << "not a text of the message box: " << line;
            text[kind] = ' ';
            message.push_back(text);
        } else if (text.rfind("field ", 0) != 0)
            window.push_back(text);
    }
    EXPECT_EQ(window, language.window);
    EXPECT_EQ(message, (Texts{"label " + language.message, "button " + std::string(language.ok)}))
        << "the message box's texts";
    // The quit button's key differs from language to language; the end of the session ends
    // the program as the button does.
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

TEST_P(TranslationTest, SearchFailuresSpeakTheLocalesLanguage) {
    const Language& language = GetParam();
    startAccessibilityBus();
    const std::string search = language.window.at(4).substr(std::string("button ").size());
    // A construct the search refuses, named in the message, and the engine's own refusal of
    // an invalid pattern, with the place it points at.
    for (const auto& [pattern, message] :
         {std::pair{"a++(?#x)b", Texts{language.refusal}}, std::pair{"ab(", language.invalid}}) {
        start();
        mainWindowOnly();
        // The title field has the keyboard at start.
        xdotool("type --delay 5 -- '" + std::string(pattern) + "'");
        Texts expected;
        for (const std::string& line : message)
            expected.push_back("label " + line);
        expected.push_back("button " + std::string(language.ok));
        EXPECT_EQ(messageBox(search), expected) << pattern;
        ::kill(pid, SIGTERM);
        EXPECT_EQ(exitStatus(), 0);
    }
}

TEST_P(TranslationTest, HelpAndCommandLineErrorsSpeakTheLocalesLanguage) {
    const Language& language = GetParam();
    const std::string help = output(std::string(FOLIANTO_PROGRAM) + " --help");
    for (const auto& words : language.help)
        EXPECT_NE(help.find(words), std::string::npos) << "no \"" << words << "\" in\n" << help;
    const std::string refusal = output(std::string(FOLIANTO_PROGRAM) + " --frobnicate 2>&1");
    EXPECT_NE(refusal.find(language.unknownOption), std::string::npos) << refusal;
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationTest, ::testing::ValuesIn(languages),
                         CaseName());

// A search that runs into the time limit (10 seconds) says so in the user's language, with the
// number in it, and so does one that runs into the engine's limit on the work of a match; in
// English each as the search or the engine writes it.
class LimitTest : public TranslationTest {};

TEST_P(LimitTest, ASearchStoppedAtTheTimeLimitSaysSoInTheLocalesLanguage) {
    const Language& language = GetParam();
    // Books on which "(a*)*(?!)" costs the engine about a second each.
    std::string books;
    for (int i = 0; i < 200; ++i)
        books += std::string(21, 'a') + " " + std::to_string(1999 - i) + "\n\n\n\n";
    writeFile(dir.file("books.txt"), books);
    startAccessibilityBus();
    start();
    mainWindowOnly();
    xdotool("type --delay 5 -- '(a*)*(?!)'");
    const std::string search = language.window.at(4).substr(std::string("button ").size());
    const std::string stopped =
        std::string(language.name) == "German"
            ? "Die Suche wurde nach 10 Sekunden abgebrochen: Das Muster braucht zu lange"
            : "the search was stopped after 10 seconds: the pattern takes too long to match";
    EXPECT_EQ(messageBox(search),
              (Texts{"label " + stopped, "button " + std::string(language.ok)}));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

TEST_P(LimitTest, TheEnginesLimitOnAMatchSpeaksTheLocalesLanguage) {
    const Language& language = GetParam();
    writeFile(dir.file("books.txt"), std::string(40, 'a') + "\n\n\n\n");
    startAccessibilityBus();
    start();
    mainWindowOnly();
    // Far more work than the engine allows on a title of forty letters.
    xdotool("type --delay 5 -- '(a+a+)+b'");
    const std::string search = language.window.at(4).substr(std::string("button ").size());
    const std::string refused =
        std::string(language.name) == "German"
            ? "Der Vergleich mit dem regulären Ausdruck braucht mehr Arbeit als erlaubt. "
              "Formulieren Sie den Ausdruck so um, dass jede Wahl eindeutig ist; die Grenze "
              "verhindert Vergleiche, die unabsehbar lange dauern."
            : "The complexity of matching the regular expression exceeded predefined bounds.  "
              "Try refactoring the regular expression to make each choice made by the state "
              "machine unambiguous.  This exception is thrown to prevent \"eternal\" matches "
              "that take an indefinite period time to locate.";
    EXPECT_EQ(messageBox(search),
              (Texts{"label " + refused, "button " + std::string(language.ok)}));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, LimitTest, ::testing::Values(languages.at(0), languages.at(2)),
                         CaseName());

// An empty list says what to do, and after a search that finds nothing that no book matches,
// as a screen reader reads the list: its description.
class EmptyListTest : public TranslationTest {
protected:
    // The list's description once it is the given one; what it is otherwise.
    std::string describedAs(const std::string& expected) {
        // The list's name in the language: "table NAME" among the window's texts.
        const std::string list = GetParam().window.at(8).substr(std::string("table ").size());
        std::string said;
        waitUntil("the list's description in the language", [&] {
            said.clear();
            std::istringstream lines(output(std::string(CLIENT) + " query " +
                                            std::to_string(pid) + " '" + list + "'"));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("description\t", 0) == 0)
                    said = line.substr(std::string("description\t").size());
            return said == expected;
        });
        return said;
    }
};

TEST_P(EmptyListTest, TheEmptyListSaysWhyInTheLocalesLanguage) {
    const bool german = std::string(GetParam().name) == "German";
    const std::string firstStart =
        german ? "Noch keine Bücher. Füllen Sie die Felder oben aus und drücken Sie „Eintrag "
                 "hinzufügen“, oder ziehen Sie eine CSV-Datei hierher."
               : "No books yet. Fill in the fields above and press \u201c"
                 "add entry\u201d, or drop a CSV file here.";
    const std::string noMatch =
        german ? "Kein Buch passt auf die Suche. Groß- und Kleinschreibung zählen: (?i) am "
                 "Anfang eines Musters lässt sie außer Acht."
               : "No book matches the search. Matching is case-sensitive: (?i) at the start of "
                 "a pattern ignores case.";
    writeFile(dir.file("books.txt"), "");
    startAccessibilityBus();
    start();
    mainWindowOnly();
    EXPECT_EQ(describedAs(firstStart), firstStart);
    // A book added, then a search for another: no book matches.
    type({"Dune", "", "", ""});
    press(add);
    EXPECT_EQ(describedAs(""), "");
    type({"Solaris", "", "", ""});
    press(search);
    EXPECT_EQ(describedAs(noMatch), noMatch);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, EmptyListTest,
                         ::testing::Values(languages.at(0), languages.at(2)),
                         CaseName());

// A CSV file dropped on the window: the question and the summary in the user's language, the
// counts said in the language's singular or plural; in English "Import 3 books from NAME?".
class DropTest : public TranslationTest {
protected:
    // The labels of the message boxes shown now, once one is.
    Texts openBoxLabels() {
        Texts labels;
        std::istringstream said(openBoxTexts());
        const std::string label = "message\tlabel\t";
        for (std::string line; std::getline(said, line);)
            if (line.rfind(label, 0) == 0)
                labels.push_back(line.substr(label.size()));
        return labels;
    }

    // What the message boxes shown now say, once one is, one text a line.
    std::string openBoxTexts() {
        return output(std::string(CLIENT) + " texts " + std::to_string(pid) + " --open 2>&1");
    }

    // Starts the window over this catalogue and drops the Calibre fixture on it.
    void startAndDropCalibre(const std::string& catalogue) {
        writeFile(dir.file("books.txt"), catalogue);
        std::filesystem::copy_file(std::string(FIXTURES) + "/calibre.csv",
                                   outputs.file("calibre.csv"));
        startAccessibilityBus();
        start();
        mainWindowOnly();
        const std::string uri = "file://" + outputs.file("calibre.csv");
        ASSERT_EQ(
            std::system((std::string(DROP_FILE) + " " + window + " '" + uri + "'").c_str()), 0)
            << state();
    }
};

// The question counts the books that will go in and says how many titles the catalogue holds
// already; its buttons are verbs.
TEST_P(DropTest, TheQuestionCountsTheBooksAddedAndTheTitlesHeld) {
    const bool german = std::string(GetParam().name) == "German";
    ASSERT_NO_FATAL_FAILURE(startAndDropCalibre(emma));
    // The question, then below it the titles held.
    EXPECT_EQ(openBoxLabels(),
              german ? (Texts{"2 B\u00fccher aus calibre.csv importieren?",
                              "1 Titel ist schon im Katalog und bleibt, wie er ist."})
                     : (Texts{"Import 2 books from calibre.csv?",
                              "1 title is in the catalogue already and stays as it is."}));
    const std::string buttons = openBoxTexts();
    EXPECT_NE(buttons.find(german ? "button\tAbbrechen\n" : "button\tCancel\n"),
              std::string::npos)
        << buttons;
    EXPECT_NE(buttons.find(german ? "button\tImportieren\n" : "button\tImport\n"),
              std::string::npos)
        << buttons;
    answerWithDefault();
    answerWithDefault();
    ASSERT_TRUE(waitUntil("the dropped book in books.txt",
                          [&] { return file().find("Good Omens\n") != std::string::npos; }));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

// A file whose titles the catalogue holds all says so, with "Close" alone and no "Import".
TEST_P(DropTest, AFileWithNothingNewSaysSoWithOneClose) {
    const bool german = std::string(GetParam().name) == "German";
    ASSERT_NO_FATAL_FAILURE(startAndDropCalibre(emma + "Good Omens\n\n\n\nNj\xC3\xA1ls saga\n\n\n\n"));
    EXPECT_EQ(openBoxLabels(),
              german ? (Texts{"Nichts Neues aus calibre.csv zu importieren.",
                              "3 Titel sind schon im Katalog und bleiben, wie sie sind."})
                     : (Texts{"Nothing new to import from calibre.csv.",
                              "3 titles are in the catalogue already and stay as they are."}));
    const std::string said = openBoxTexts();
    std::size_t buttons = 0;
    for (std::size_t at = said.find("button\t"); at != std::string::npos;
         at = said.find("button\t", at + 1))
        ++buttons;
    EXPECT_EQ(buttons, 1u) << said;
    EXPECT_NE(said.find(german ? "button\tSchlie\u00dfen\n" : "button\tClose\n"),
              std::string::npos)
        << said;
    answerWithDefault();
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), emma + "Good Omens\n\n\n\nNj\xC3\xA1ls saga\n\n\n\n");
}

TEST_P(DropTest, TheQuestionAndTheSummarySpeakTheLocalesLanguage) {
    const bool german = std::string(GetParam().name) == "German";
    ASSERT_NO_FATAL_FAILURE(startAndDropCalibre(dune));
    const std::string question =
        german ? "3 Bücher aus calibre.csv importieren?" : "Import 3 books from calibre.csv?";
    EXPECT_EQ(openBoxLabels(), Texts{question});
    answerWithDefault();
    const std::string summary =
        german ? "3 Bücher aus calibre.csv (Calibre-Katalog) importiert: 1 Wert mit "
                 "Zeilenumbrüchen zu einer Zeile zusammengefügt."
               : "Imported 3 books from calibre.csv (Calibre catalogue): 1 value with line breaks "
                 "joined into one line.";
    Texts labels;
    // The question's box may still be on the bus while the summary's comes up.
    ASSERT_TRUE(waitUntil("the question's message box to give way", [&] {
        labels = openBoxLabels();
        return labels != Texts{question};
    }));
    EXPECT_EQ(labels, Texts{summary});
    answerWithDefault();
    EXPECT_NE(file().find("Good Omens\n"), std::string::npos) << file();
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

// A dropped file that is no regular file, and one too large for the memory: the window says
// why in the user's language, and is not kept waiting by a pipe or a device; nothing changes.
TEST_P(DropTest, FilesThatCannotBeReadSayWhyInTheLocalesLanguage) {
    const bool german = std::string(GetParam().name) == "German";
    writeFile(dir.file("books.txt"), dune);
    ASSERT_EQ(::mkfifo(outputs.file("pipe.csv").c_str(), 0644), 0);
    std::filesystem::create_directory(outputs.file("folder.csv"));
    std::filesystem::create_symlink("/dev/zero", outputs.file("zero.csv"));
    struct Case {
        const char* name;
        std::string reason;
    };
    std::vector<Case> cases;
    const std::string notRegular =
        german ? "kann nicht importiert werden: keine reguläre Datei (ein Ordner, eine Pipe oder "
                 "ein Gerät)"
               : "cannot be imported: it is not a regular file (a folder, a pipe or a device)";
    for (const char* name : {"pipe.csv", "folder.csv", "zero.csv"})
        cases.push_back({name, outputs.file(name) + ": " + notRegular});
    Launch how;
#if !defined(__SANITIZE_ADDRESS__)
    // Sixteen tebibytes, none of them on the disk, where the address space holds eight: the
    // import's room for the file cannot be had. (AddressSanitizer refuses such a request
    // itself, by ending the program.)
    {
        std::ofstream(outputs.file("huge.csv"));
        std::error_code error;
        std::filesystem::resize_file(outputs.file("huge.csv"), (16ull << 40) - 4096, error);
        if (!error) {
            cases.push_back({"huge.csv", german ? "kein Speicher mehr frei; nichts wurde geändert"
                                                : "out of memory; nothing was changed"});
            how.memoryLimit = 8ull << 40;
        }
    }
#endif
    startAccessibilityBus();
    start({}, how);
    mainWindowOnly();
    // One window takes every refused drop in turn: each refusal leaves it ready for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uri = "file://" + outputs.file(c.name);
        ASSERT_EQ(std::system((std::string(DROP_FILE) + " " + window + " '" + uri + "'").c_str()),
                  0)
            << state();
        Texts labels;
        ASSERT_TRUE(waitUntil("a message box", [&] {
            labels = openBoxLabels();
            return !labels.empty();
        }));
        EXPECT_EQ(labels, Texts{c.reason});
        answerWithDefault();
        ++figures.cases;
    }
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune);
    // The window still answers: the session's end ends the run, which its main loop hears.
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune);
}

INSTANTIATE_TEST_SUITE_P(Languages, DropTest, ::testing::Values(languages.at(0), languages.at(2)),
                         CaseName());

} // namespace
} // namespace program

}  // namespace folianto
