// The built program moving books in and out: --import of each layout's fixture and --export,
// with no display; the round trip; malformed files refused with books.txt as it was; the
// summaries and refusals in the user's language; a file dropped on the real window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"
#include "tests/support/ProgramLocale.h"
#include "tests/support/SameBytes.h"

namespace folianto {

namespace program {

namespace {

// Tests build both the argument and the expected summary text with this call, because the
// program's summary repeats the path as it was given.
std::string fixture(const std::string& name) {
    return std::string(FIXTURES) + "/" + name;
}

// A catalogue whose values quoting, trimming, formulas or an encoding could change.
const std::string hardCatalogue =
    std::string("\nthe empty title\n\n\n") + "\t tab, \"quote\"\n=\"0451524934\"\n#\n=1+1\n" +
    std::string("nul\0 in a title\n\0\n\"\0\"\n,\0;\0\t\0\n", 29) + "title\nauthor\ngenre\nmisc\n" +
    "\xFF\xFE not UTF-8\n, \n \n carriage\rreturn\n";

// Base of all the tests here, the parametrised ones included. A test writes the catalogue, calls
// runWithoutDisplay() one or more times, and after each call checks the status, out(), err() and
// the files left behind.
class TransferTest : public ProgramTest {
protected:
    // Runs the program with no display at all, and waits for its end.
    int runWithoutDisplay(const Texts& arguments) {
        // A test may run the program several times with the same two output names. Removing the
        // files first keeps out() and err() from returning the text of an earlier run.
        std::filesystem::remove(outputs.file("stdout"));
        std::filesystem::remove(outputs.file("stderr"));
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // The program inherits this process's environment, so both display variables have to be
        // gone before it starts.
        start(arguments);
        // Waiting for the end here means the output files are complete when the caller reads them.
        int status = exitStatus();
        // The variables were unset in the test process itself, not just for the program, so the
        // environment is set up for the test's X server again before returning.
        setToolkitEnvironment(server.display());
        return status;
    }
    // Read afresh at each call and valid for the latest run only: a caller that needs the text
    // after another run must keep a copy.
    std::string out() {
        return readFile(outputs.file("stdout"));
    }
    std::string err() {
        return readFile(outputs.file("stderr"));
    }
};

} // namespace

TEST_F(TransferTest, ImportsEachLayoutWithNoDisplayAndSaysWhatItDid) {
    writeFile(dir.file("books.txt"), dune);
    struct Case {
        const char* file;
        std::string summary;
        // The titles left out, on standard error: held already, or repeated in the file.
        std::vector<std::string> held, repeated;
    };
    // One import after another into one catalogue: what each finds already present is what the
    // ones before it brought.
    for (const Case& c :
         {Case{"goodreads.csv",
               "(Goodreads export): 1 already present (“Dune”), 1 value with line breaks joined "
               "into one line, 1 title repeated in the file (“Dune”).",
               {"Dune"},
               {"Dune"}},
          Case{"calibre.csv", "(Calibre catalogue): 1 value with line breaks joined", {}, {}},
          Case{
              "librarything.tsv", "(LibraryThing export): 1 value with line breaks joined", {}, {}},
          Case{"named.csv", "(named columns): 1 value with line breaks joined", {}, {}},
          Case{"folianto.csv", "(named columns).\n", {}, {}},
          Case{"storygraph.csv",
               "(StoryGraph export): 3 already present (“Dune”, “Good Omens” and "
               "“Nj\xC3\xA1ls saga”), 1 value with",
               {"Dune", "Good Omens", "Nj\xC3\xA1ls saga"},
               {}},
          Case{"hardcover.csv",
               "(Hardcover export): 1 already present (“Good Omens”), 1 value with",
               {"Good Omens"},
               {}},
          Case{"bookwyrm.csv",
               "(BookWyrm export): 3 already present (“Dune”, “Emma” and “Good Omens”).\n",
               {"Dune", "Emma", "Good Omens"},
               {}},
          Case{"goodreads-aligned.csv", "(Goodreads export).\n", {}, {}}}) {
        EXPECT_EQ(runWithoutDisplay({"--import", fixture(c.file)}), 0) << c.file << ": " << err();
        std::string leftOut;
        for (const std::string& title : c.held)
            leftOut += "folianto: " + fixture(c.file) + ": “" + title +
                       "” left out: the catalogue holds this title already\n";
        for (const std::string& title : c.repeated)
            leftOut += "folianto: " + fixture(c.file) + ": “" + title +
                       "” left out: an earlier row of the file has this title\n";
        EXPECT_EQ(err(), leftOut) << c.file;
        const std::string summary = out();
        // For the record of the run.
        std::cout << summary;
        EXPECT_EQ(summary.rfind("Imported ", 0), 0u) << summary;
        EXPECT_NE(summary.find(fixture(c.file) + " " + c.summary), std::string::npos) << summary;
    }
    const std::string catalogue = file();
    // The book held keeps its values; every layout's books are in, in title order.
    EXPECT_EQ(catalogue.find("Dune\nFrank Herbert\nScience fiction\n\n"), catalogue.find("Dune\n"));
    for (const char* title :
         {"1984\n", "Emma\n", "The Hobbit\n", "Les Essais\n", "Beowulf\n",
          " leading and trailing \n", "The Left Hand of Darkness\n", "The Great Dune Trilogy\n"})
        EXPECT_NE(catalogue.find(title), std::string::npos) << title << " in\n" << catalogue;
    EXPECT_EQ(dir.listing(), "books.txt");
}

TEST_F(TransferTest, ExportWritesTheCatalogueInTitleOrderAndLeavesBooksTxt) {
    // Written with Emma before Dune, against title order, so that the order in the export has to
    // come from the program and a rewritten catalogue would show.
    writeFile(dir.file("books.txt"), emma + dune);
    struct stat before {};
    ASSERT_EQ(::stat(dir.file("books.txt").c_str(), &before), 0);
    // The header is bare, each value is quoted even when empty, as Dune's misc is, and lines end
    // in CR LF.
    const std::string expected = "title,author,genre,misc\r\n"
                                 "\"Dune\",\"Frank Herbert\",\"Science fiction\",\"\"\r\n"
                                 "\"Emma\",\"Jane Austen\",\"Novel\",\"1815\"\r\n";
    EXPECT_EQ(runWithoutDisplay({"--export", "out.csv"}), 0) << err();
    EXPECT_EQ(out(), "Exported 2 books to out.csv.\n");
    EXPECT_EQ(readFile(dir.file("out.csv")), expected);
    // With "-" the CSV itself goes to standard output. Comparing the whole output shows that no
    // summary line is mixed into it.
    EXPECT_EQ(runWithoutDisplay({"--export", "-"}), 0) << err();
    EXPECT_EQ(out(), expected);
    // The same option in its one-word form, with the other layout. The row searched for below
    // starts and ends with a line break, so it has to match as a whole: columns the catalogue has
    // no value for stay empty.
    EXPECT_EQ(runWithoutDisplay({"--export=-", "--format", "goodreads"}), 0) << err();
    EXPECT_EQ(out().substr(0, 17), "Book Id,Title,Aut");
    EXPECT_NE(out().find("\r\n\"\",\"Dune\",\"Frank Herbert\",,,,,,,,,,,,,,\"Science fiction\",,,"
                         "\"\",,,,\r\n"),
              std::string::npos)
        << out();
    // Never over the catalogue, and the catalogue itself untouched.
    EXPECT_EQ(runWithoutDisplay({"--export", "books.txt"}), 1);
    EXPECT_EQ(err(), "folianto: books.txt: the export would write over the catalogue itself\n");
    struct stat after {};
    ASSERT_EQ(::stat(dir.file("books.txt").c_str(), &after), 0);
    // Equal bytes alone would not reveal a save of unchanged content. A new file renamed over the
    // old one changes the inode, and a write in place changes the modification time.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_PRED_FORMAT2(sameBytes, file(), emma + dune);
    // Only the first export made a file: "-" did not become a file name, and the refused export
    // left nothing behind.
    EXPECT_EQ(dir.listing(), "books.txt out.csv");
}

// Goodreads -> Folianto -> Goodreads: the ISBN, rating, year, date and shelf columns of the
// first export are in the second, and its import gives the same catalogue.
TEST_F(TransferTest, GoodreadsRoundTripKeepsTheIsbnRatingYearDateAndShelfColumns) {
    EXPECT_EQ(runWithoutDisplay({"--import", fixture("goodreads.csv")}), 0) << err();
    const std::string catalogue = file();
    EXPECT_EQ(runWithoutDisplay({"--export", outputs.file("again.csv"), "--format", "goodreads"}),
              0)
        << err();
    const std::string again = readFile(outputs.file("again.csv"));
    // For the record of the run.
    std::cout << again;
    for (const char* row :
         {"\r\n\"\",\"1984\",\"George Orwell\",,,\"=\"\"0451524934\"\"\",,\"4\",,,,,,\"1949\",,,"
          "\"\",,\"to-read\",\"\",,,,\r\n",
          "\r\n\"\",\"Dune\",\"Frank Herbert\",,,,\"=\"\"9780441013593\"\"\",\"5\",,,,,,\"1965\","
          "\"2023/04/01\",,\"science-fiction\",,,\"Spice, sand and \"\"worms\"\", at last. A "
          "second "
          "paragraph, after a line break.\",,,,\r\n",
          "\r\n\"\",\"Wuthering Heights\",\"Emily "
          "Bront\xC3\xAB\",,,,,,,,,,,\"1847\",,,\"classics\",,"
          "\"currently-reading\",\"\",,,,\r\n"})
        EXPECT_NE(again.find(row), std::string::npos) << row;
    std::filesystem::remove(dir.file("books.txt"));
    EXPECT_EQ(runWithoutDisplay({"--import", outputs.file("again.csv")}), 0) << err();
    EXPECT_PRED_FORMAT2(sameBytes, file(), catalogue);
}

TEST_F(TransferTest, HelpNamesImportAndExport) {
    EXPECT_EQ(runWithoutDisplay({"--help"}), 0);
    for (const char* text : {"--import=FILE", "--export=FILE", "--format=NAME", "goodreads",
                             "folianto --import goodreads_library_export.csv", "LibraryThing",
                             "  StoryGraph export: Title; Authors;", "BookWyrm export",
                             "<My Rating> stars, <My Review>,\n    private notes: <Private Notes>",
                             "<Review>, <Comment>\""})
        EXPECT_NE(out().find(text), std::string::npos) << text << " in\n" << out();
    EXPECT_EQ(dir.listing(), "");
}

namespace {

// Options that do not go together, and what the program says of them.
struct WrongCombination {
    const char* name;
    Texts arguments;
    std::string message;
};

class WrongCombinationTest : public TransferTest,
                             public ::testing::WithParamInterface<WrongCombination> {};

} // namespace

TEST_P(WrongCombinationTest, WrongCombinationsAreStatus2) {
    const WrongCombination& c = GetParam();
    EXPECT_EQ(runWithoutDisplay(c.arguments), 2) << c.message;
    EXPECT_EQ(err(), c.message);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(dir.listing(), "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, WrongCombinationTest,
    ::testing::Values(
        WrongCombination{
            "unknownFormat",
            {"--export", "x.csv", "--format", "marc"},
            "folianto: --format marc: unknown export format (folianto or goodreads)\n"},
        WrongCombination{"importAndExport",
                         {"--import", "a.csv", "--export", "b.csv"},
                         "folianto: --import and --export cannot be given together\n"},
        WrongCombination{"formatWithoutExport",
                         {"--format", "goodreads"},
                         "folianto: --format goes with --export\n"},
        // The toolkit is not started for an import: its options are not taken.
        WrongCombination{
            "importWithADisplay",
            {"--import", "a.csv", "--display=:1"},
            "folianto: Unknown option --display=:1 (folianto --help lists the options)\n"}),
    CaseName());

TEST_F(TransferTest, ImportOfAnExportGivesTheSameCatalogueByteForByte) {
    writeFile(dir.file("books.txt"), hardCatalogue);
    EXPECT_EQ(runWithoutDisplay({"--export", outputs.file("export.csv")}), 0) << err();
    std::filesystem::remove(dir.file("books.txt"));
    EXPECT_EQ(runWithoutDisplay({"--import", outputs.file("export.csv")}), 0) << err();
    std::cout << out();
    EXPECT_NE(out().find(" (named columns).\n"), std::string::npos) << out();
    EXPECT_PRED_FORMAT2(sameBytes, file(), hardCatalogue);
}

// The export holds the catalogue as the window lists it, and says on standard error what of
// books.txt it left out: the records whose title an earlier one has, a record cut off.
TEST_F(TransferTest, ExportNamesWhatItLeftOut) {
    const std::string catalogue = dune + "Dune\nsomeone else\n\n\n" + emma + "Emma\nagain\n\n\n" +
                                  "Emma\nthird\n\n\n" + "Zazie\nRaymond";
    writeFile(dir.file("books.txt"), catalogue);
    const std::string expected = "title,author,genre,misc\r\n"
                                 "\"Dune\",\"Frank Herbert\",\"Science fiction\",\"\"\r\n"
                                 "\"Emma\",\"Jane Austen\",\"Novel\",\"1815\"\r\n";
    const std::string leftOut =
        "folianto: books.txt: 3 records left out: their titles are earlier records', which were "
        "exported\n"
        "folianto: books.txt: the last 2 lines left out: they are a record cut off at the end of "
        "the file\n";
    EXPECT_EQ(runWithoutDisplay({"--export", "out.csv"}), 0) << err();
    EXPECT_EQ(out(), "Exported 2 books to out.csv.\n");
    EXPECT_EQ(err(), leftOut);
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("out.csv")), expected);
    EXPECT_EQ(runWithoutDisplay({"--export", "-"}), 0) << err();
    EXPECT_PRED_FORMAT2(sameBytes, out(), expected);
    EXPECT_EQ(err(), leftOut);
    // One of each, in the singular; a whole catalogue, with nothing said.
    writeFile(dir.file("books.txt"), dune + dune + emma + "Zazie\n");
    EXPECT_EQ(runWithoutDisplay({"--export", "out.csv"}), 0) << err();
    EXPECT_EQ(err(), "folianto: books.txt: 1 record left out: its title is an earlier record's, "
                     "which was exported\n"
                     "folianto: books.txt: the last 1 line left out: it is a record cut off at "
                     "the end of the file\n");
    writeFile(dir.file("books.txt"), dune + emma);
    EXPECT_EQ(runWithoutDisplay({"--export", "out.csv"}), 0) << err();
    EXPECT_EQ(err(), "");
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune + emma);
}

// A spreadsheet's empty rows add no book and are counted; of the titles the catalogue holds
// already, those repeated in the file are counted apart.
TEST_F(TransferTest, BlankRowsAddNoBookAndRepeatedTitlesAreCountedApart) {
    writeFile(dir.file("in.csv"),
              "Title;Author;Genre;Notes\r\n;;;\r\nDune;x;;\r\nZazie;Queneau;;\r\n"
              ";;;\r\nZazie;again;;\r\n;;;\r\nZazie;third;;\r\n");
    EXPECT_EQ(runWithoutDisplay({"--import", "in.csv"}), 0) << err();
    EXPECT_EQ(out(), "Imported 2 books from in.csv (named columns): 2 titles repeated in the "
                     "file (“Zazie”), 3 blank rows skipped.\n");
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Dune\nx\n\n\nZazie\nQueneau\n\n\n");
    writeFile(dir.file("in.csv"), "title,author\nDune,y\n,\nDune,z\nEmma,Jane Austen\n");
    EXPECT_EQ(runWithoutDisplay({"--import", "in.csv"}), 0) << err();
    EXPECT_EQ(out(), "Imported 1 book from in.csv (named columns): 1 already present (“Dune”), 1 "
                     "title repeated in the file (“Dune”), 1 blank row skipped.\n");
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        "Dune\nx\n\n\nEmma\nJane Austen\n\n\nZazie\nQueneau\n\n\n");
}

namespace {

// An option that takes a file, given an empty one, with a display or without one.
struct EmptyName {
    std::string name;
    Texts arguments;
    const char* option;
    bool display = false;
};

// Each command line, without a display and with one.
std::vector<EmptyName> bothWays(const std::vector<EmptyName>& commands) {
    std::vector<EmptyName> cases;
    for (EmptyName command : commands) {
        cases.push_back(command);
        command.name += " with a display";
        command.display = true;
        cases.push_back(command);
    }
    return cases;
}

class EmptyNameTest : public TransferTest, public ::testing::WithParamInterface<EmptyName> {};

} // namespace

// An option that takes a file, given an empty one: refused before anything else, with no
// window on a display that is there, and nothing written.
TEST_P(EmptyNameTest, AnEmptyFileNameIsRefused) {
    const EmptyName& c = GetParam();
    if (c.display) {
        start(c.arguments);
        EXPECT_EQ(exitStatus(), 2);
    } else {
        EXPECT_EQ(runWithoutDisplay(c.arguments), 2);
    }
    EXPECT_EQ(err(),
              std::string("folianto: ") + c.option + " needs a file name, not an empty one\n");
    EXPECT_EQ(out(), "");
    EXPECT_EQ(dir.listing(), "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, EmptyNameTest,
    ::testing::ValuesIn(bothWays(
        {EmptyName{"import", {"--import", ""}, "--import"},
         EmptyName{"importEquals", {"--import="}, "--import"},
         EmptyName{"export", {"--export", ""}, "--export"},
         EmptyName{"exportEquals", {"--export="}, "--export"},
         EmptyName{"exportWithAFormat", {"--export", "", "--format", "goodreads"}, "--export"},
         EmptyName{"exportWithAnImport", {"--export", "", "--import", "a.csv"}, "--export"}})),
    CaseName());

// A file to import that is no regular file is refused at once: a pipe is not waited for, a
// device not read.
TEST_F(TransferTest, AnImportOfAPipeADeviceOrAFolderIsRefused) {
    writeFile(dir.file("books.txt"), dune);
    ASSERT_EQ(::mkfifo(dir.file("pipe.csv").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.file("folder.csv"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.csv"));
    for (const char* name : {"pipe.csv", "folder.csv", "zero.csv"}) {
        EXPECT_EQ(runWithoutDisplay({"--import", name}), 1) << name;
        EXPECT_EQ(err(), std::string("folianto: ") + name +
                             ": cannot be imported: it is not a regular file (a folder, a pipe "
                             "or a device)\n");
        EXPECT_EQ(out(), "");
    }
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune);
    EXPECT_EQ(dir.listing(), "books.txt folder.csv pipe.csv zero.csv");
}

// One input file that the import must refuse, and what it must say.
struct Malformed {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // The text "(missing)" is a marker: the test then writes no file at all. An empty string, by
    // contrast, makes an empty file.
    std::string content;
    std::string message;
};

// GoogleTest finds this function by its argument's type and prints the short name instead of the
// object's raw bytes.
void PrintTo(const Malformed& c, std::ostream* out) {
    *out << c.name;
}

class MalformedImportTest : public TransferTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedImportTest, IsRefusedWholeWithFileLineAndReason) {
    const Malformed& c = GetParam();
    const std::string catalogue = dune + emma;
    writeFile(dir.file("books.txt"), catalogue);
    if (c.content != "(missing)")
        writeFile(dir.file("in.csv"), c.content);
    EXPECT_EQ(runWithoutDisplay({"--import", "in.csv"}), 1);
    std::cout << err();
    EXPECT_EQ(err(), "folianto: in.csv" + c.message + "\n");
    EXPECT_EQ(out(), "");
    EXPECT_PRED_FORMAT2(sameBytes, file(), catalogue);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedImportTest,
    ::testing::Values(
        Malformed{"missing", "(missing)", ": cannot be read: No such file or directory"},
        Malformed{"unterminated", "title,author\nOne,x\n\"Two,\"\"y\"\",z\nThree\n",
                  ":3: a quoted value opened here is never closed"},
        Malformed{"noTitle", "\xEF\xBB\xBFname;author\r\nx;y\r\n",
                  ":1: the header row names no title column (title or book)"},
        Malformed{"nul", std::string("title\nOne\n\x89PNG\0\0\n", 16),
                  ":3: holds a NUL byte: this is not a text file"},
        Malformed{"empty", "", ":1: the file is empty: a header row naming the columns is needed"},
        // A comma left unquoted in a site's export: its row has a value more than its header.
        Malformed{"unquotedComma",
                  "Book Id,Title,Author,Bookshelves,Exclusive Shelf\r\n1,Emma,Jane Austen,,read\r\n"
                  "2,Dune, the novel,Frank Herbert,,read\r\n",
                  ":3: 6 values where the header names 5"}),
    CaseName());

// What the program says about an import and an export, in the language of the locale it runs
// in: English word for word under C.UTF-8.
struct Language {
    const char* name;
    const char* locale;
    // The summaries of an import of two books, of one, and of an export of one.
    std::string importedTwo, importedOne, exported;
    // Refusals: a file without a title column, a site's row of one value, a missing file (with
    // the C library's reason in the locale's language), --import with --export, an unknown
    // --format.
    std::string noTitle, oneValue, missing, together, unknownFormat;
    // Words of the help.
    Texts help;
    // An empty file name refused; what an export left out; a summary with a title repeated
    // and a blank row.
    std::string emptyName, leftOut, repeatedAndBlank, importLeftOut;
    // More titles left out than the summary names, and the first line of standard error's list.
    std::string amongThem, firstLeftOut;
};

void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

const Language languages[] = {
    {"English",
     "C.UTF-8",
     "Imported 2 books from two.csv (Goodreads export): 1 value with line breaks joined into one "
     "line.\n",
     "Imported 1 book from one.csv (named columns): 1 already present (“Dune”).\n",
     "Exported 1 book to out.csv.\n",
     "folianto: bad.csv:1: the header row names no title column (title or book)\n",
     "folianto: short.csv:3: 1 value where the header names 5\n",
     "folianto: missing.csv: cannot be read: No such file or directory\n",
     "folianto: --import and --export cannot be given together\n",
     "folianto: --format marc: unknown export format (folianto or goodreads)\n",
     {"  --import=FILE ", "Moving books in and out:\n", "  Goodreads export: Title; Author;"},
     "folianto: --import needs a file name, not an empty one\n",
     "folianto: books.txt: 2 records left out: their titles are earlier records', which were "
     "exported\nfolianto: books.txt: the last 1 line left out: it is a record cut off at the end "
     "of the file\n",
     "Imported 0 books from rb.csv (named columns): 1 already present (“Emma”), 1 title "
     "repeated in the file (“Emma”), 1 blank row skipped.\n",
     "folianto: rb.csv: “Emma” left out: the catalogue holds this title already\n"
     "folianto: rb.csv: “Emma” left out: an earlier row of the file has this title\n",
     "Imported 1 book from many.csv (named columns): 4 already present, among them “Dune”, "
     "“Emma” and “Kindred”, 1 title repeated in the file (“Piranesi”).\n",
     "folianto: many.csv: “Dune” left out: the catalogue holds this title already\n"},
    {"German",
     "de_DE.UTF-8",
     "2 Bücher aus two.csv (Goodreads-Export) importiert: 1 Wert mit Zeilenumbrüchen zu einer "
     "Zeile zusammengefügt.\n",
     "1 Buch aus one.csv (benannte Spalten) importiert: 1 bereits vorhanden („Dune“).\n",
     "1 Buch nach out.csv exportiert.\n",
     "folianto: bad.csv:1: die Kopfzeile nennt keine Titelspalte (title oder book)\n",
     "folianto: short.csv:3: 1 Wert, die Kopfzeile nennt aber 5\n",
     "folianto: missing.csv: kann nicht gelesen werden: Datei oder Verzeichnis nicht gefunden\n",
     "folianto: --import und --export können nicht zusammen angegeben werden\n",
     "folianto: --format marc: unbekanntes Exportformat (folianto oder goodreads)\n",
     {"  --import=DATEI ", "Bücher übernehmen und ausgeben:\n", "  Goodreads-Export: Title;",
      "(ohne das Regal read und die Bewertung 0)"},
     "folianto: --import braucht einen Dateinamen, keinen leeren\n",
     "folianto: books.txt: 2 Einträge ausgelassen: ihre Titel gehören schon früheren Einträgen, "
     "die exportiert wurden\nfolianto: books.txt: die letzte Zeile (1) ausgelassen: sie ist ein "
     "am Dateiende abgeschnittener Eintrag\n",
     "0 Bücher aus rb.csv (benannte Spalten) importiert: 1 bereits vorhanden („Emma“), 1 Titel "
     "doppelt in der Datei („Emma“), 1 leere Zeile übersprungen.\n",
     "folianto: rb.csv: „Emma“ ausgelassen: der Katalog enthält diesen Titel bereits\n"
     "folianto: rb.csv: „Emma“ ausgelassen: eine frühere Zeile der Datei hat diesen Titel\n",
     "1 Buch aus many.csv (benannte Spalten) importiert: 4 bereits vorhanden, darunter „Dune“, "
     "„Emma“ und „Kindred“, 1 Titel doppelt in der Datei („Piranesi“).\n",
     "folianto: many.csv: „Dune“ ausgelassen: der Katalog enthält diesen Titel bereits\n"},
    {"French",
     "fr_FR.UTF-8",
     "2 livres importés depuis two.csv (export Goodreads) : 1 valeur contenant des retours à la "
     "ligne mise sur une seule ligne.\n",
     "1 livre importé depuis one.csv (colonnes nommées) : 1 déjà présent (« Dune »).\n",
     "1 livre exporté dans out.csv.\n",
     "folianto: bad.csv:1: la ligne d'en-tête ne nomme aucune colonne de titre (title ou book)\n",
     "folianto: short.csv:3: 1 valeur alors que l'en-tête en nomme 5\n",
     "folianto: missing.csv: lecture impossible : Aucun fichier ou dossier de ce type\n",
     "folianto: --import et --export ne peuvent pas être donnés ensemble\n",
     "folianto: --format marc : format d'export inconnu (folianto ou goodreads)\n",
     {"  --import=FICHIER ", "Importer et exporter des livres :\n"},
     "folianto: --import demande un nom de fichier non vide\n",
     "folianto: books.txt: 2 fiches omises : leurs titres sont ceux de fiches précédentes, qui "
     "ont été exportées\nfolianto: books.txt: la dernière ligne (1) omise : c'est une fiche "
     "coupée à la fin du fichier\n",
     "0 livre importé depuis rb.csv (colonnes nommées) : 1 déjà présent (« Emma »), 1 titre "
     "répété dans le fichier (« Emma »), 1 ligne vide ignorée.\n",
     "folianto: rb.csv: « Emma » omis : le catalogue contient déjà ce titre\n"
     "folianto: rb.csv: « Emma » omis : une ligne précédente du fichier a ce titre\n",
     "1 livre importé depuis many.csv (colonnes nommées) : 4 déjà présents, dont « Dune », "
     "« Emma » et « Kindred », 1 titre répété dans le fichier (« Piranesi »).\n",
     "folianto: many.csv: « Dune » omis : le catalogue contient déjà ce titre\n"},
    {"Spanish",
     "es_ES.UTF-8",
     "Se importaron 2 libros de two.csv (exportación de Goodreads): 1 valor con saltos de línea "
     "unido en una sola línea.\n",
     "Se importó 1 libro de one.csv (columnas con nombre): 1 ya presente («Dune»).\n",
     "Se exportó 1 libro a out.csv.\n",
     "folianto: bad.csv:1: la fila de encabezado no nombra ninguna columna de título (title o "
     "book)\n",
     "folianto: short.csv:3: 1 valor cuando el encabezado nombra 5\n",
     "folianto: missing.csv: no se puede leer: No existe el fichero o el directorio\n",
     "folianto: --import y --export no pueden indicarse juntos\n",
     "folianto: --format marc: formato de exportación desconocido (folianto o goodreads)\n",
     {"  --import=ARCHIVO ", "Importar y exportar libros:\n"},
     "folianto: --import necesita un nombre de archivo, no uno vacío\n",
     "folianto: books.txt: 2 registros omitidos: sus títulos son los de registros anteriores, "
     "que se exportaron\nfolianto: books.txt: la última línea (1) omitida: es un registro "
     "cortado al final del archivo\n",
     "Se importaron 0 libros de rb.csv (columnas con nombre): 1 ya presente («Emma»), 1 "
     "título repetido en el archivo («Emma»), 1 fila vacía omitida.\n",
     "folianto: rb.csv: «Emma» omitido: el catálogo ya contiene este título\n"
     "folianto: rb.csv: «Emma» omitido: una fila anterior del archivo tiene este título\n",
     "Se importó 1 libro de many.csv (columnas con nombre): 4 ya presentes, entre ellos «Dune», "
     "«Emma» y «Kindred», 1 título repetido en el archivo («Piranesi»).\n",
     "folianto: many.csv: «Dune» omitido: el catálogo ya contiene este título\n"},
};

class TransferLanguageTest : public TransferTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        ASSERT_TRUE(language.use(GetParam().locale));
    }

    ProgramLocale language;
};

TEST_P(TransferLanguageTest, SummariesAndRefusalsSpeakTheLocalesLanguage) {
    const Language& language = GetParam();
    // Two books of a Goodreads export, one review with a line break; then one book already in.
    writeFile(dir.file("two.csv"), "Book Id,Title,Author,Bookshelves,Exclusive Shelf,My Review\n"
                                   "1,Dune,Frank Herbert,read,read,\"Spice\nand sand\"\n"
                                   "2,Emma,Jane Austen,novels,read,\n");
    writeFile(dir.file("one.csv"), "title\nDune\nZazie\n");
    EXPECT_EQ(runWithoutDisplay({"--import", "two.csv"}), 0) << err();
    EXPECT_EQ(out(), language.importedTwo);
    EXPECT_EQ(runWithoutDisplay({"--import", "one.csv"}), 0) << err();
    EXPECT_EQ(out(), language.importedOne);
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        "Dune\nFrank Herbert\n\nSpice and sand\nEmma\nJane Austen\nnovels\n\n"
                        "Zazie\n\n\n\n");
    writeFile(dir.file("books.txt"), emma);
    EXPECT_EQ(runWithoutDisplay({"--export", "out.csv"}), 0) << err();
    EXPECT_EQ(out(), language.exported);
    EXPECT_EQ(runWithoutDisplay({"--import", ""}), 2);
    EXPECT_EQ(err(), language.emptyName);
    writeFile(dir.file("rb.csv"), "title,author\n,\nEmma,x\nEmma,y\n");
    EXPECT_EQ(runWithoutDisplay({"--import", "rb.csv"}), 0) << err();
    EXPECT_EQ(out(), language.repeatedAndBlank);
    EXPECT_EQ(err(), language.importLeftOut);
    // Of four titles held already the summary names three, standard error all five left out.
    writeFile(dir.file("books.txt"), "Dune\n\n\n\nEmma\n\n\n\nKindred\n\n\n\nZazie\n\n\n\n");
    writeFile(dir.file("many.csv"), "title\nDune\nEmma\nKindred\nZazie\nPiranesi\nPiranesi\n");
    EXPECT_EQ(runWithoutDisplay({"--import", "many.csv"}), 0) << err();
    EXPECT_EQ(out(), language.amongThem);
    const std::string leftOut = err();
    EXPECT_EQ(leftOut.rfind(language.firstLeftOut, 0), 0u) << leftOut;
    EXPECT_EQ(std::count(leftOut.begin(), leftOut.end(), '\n'), 5) << leftOut;
    writeFile(dir.file("books.txt"), emma + emma + emma + "Zazie\n");
    EXPECT_EQ(runWithoutDisplay({"--export", "out.csv"}), 0) << err();
    EXPECT_EQ(err(), language.leftOut);
    EXPECT_EQ(runWithoutDisplay({"--help"}), 0);
    for (const std::string& words : language.help)
        EXPECT_NE(out().find(words), std::string::npos) << "no \"" << words << "\" in\n" << out();
}

INSTANTIATE_TEST_SUITE_P(Languages, TransferLanguageTest, ::testing::ValuesIn(languages),
                         CaseName());

namespace {

// A refusal of the command line, with its exit status and its message in one language.
struct LanguageRefusal {
    std::string name;
    const char* locale;
    Texts arguments;
    int status;
    std::string message;
};

// Each refusal in each language: a file without a title column, a site's row of one value, a
// missing file, --import with --export, an unknown --format.
std::vector<LanguageRefusal> refusalsInEachLanguage() {
    struct Refusal {
        const char* name;
        Texts arguments;
        int status;
        std::string Language::*message;
    };
    const Refusal refusals[] = {
        {"no title column", {"--import", "bad.csv"}, 1, &Language::noTitle},
        {"a row of one value", {"--import", "short.csv"}, 1, &Language::oneValue},
        {"a missing file", {"--import", "missing.csv"}, 1, &Language::missing},
        {"import and export", {"--import", "a.csv", "--export", "b.csv"}, 2, &Language::together},
        {"an unknown format",
         {"--export", "x.csv", "--format", "marc"},
         2,
         &Language::unknownFormat}};
    std::vector<LanguageRefusal> cases;
    for (const Language& language : languages)
        for (const Refusal& refusal : refusals)
            cases.push_back({std::string(language.name) + " " + refusal.name, language.locale,
                             refusal.arguments, refusal.status, language.*refusal.message});
    return cases;
}

class LanguageRefusalTest : public TransferTest,
                            public ::testing::WithParamInterface<LanguageRefusal> {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        ASSERT_TRUE(language.use(GetParam().locale));
    }

    ProgramLocale language;
};

} // namespace

TEST_P(LanguageRefusalTest, RefusalsSpeakTheLocalesLanguageAndLeaveTheCatalogue) {
    const LanguageRefusal& c = GetParam();
    writeFile(dir.file("bad.csv"), "name,author\nx,y\n");
    writeFile(dir.file("short.csv"), "Book Id,Title,Author,Bookshelves,Exclusive Shelf\n"
                                     "1,Emma,Jane Austen,,read\nDune\n");
    writeFile(dir.file("books.txt"), emma);
    EXPECT_EQ(runWithoutDisplay(c.arguments), c.status) << c.message;
    EXPECT_EQ(err(), c.message);
    EXPECT_EQ(out(), "");
    EXPECT_PRED_FORMAT2(sameBytes, file(), emma);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageRefusalTest,
                         ::testing::ValuesIn(refusalsInEachLanguage()), CaseName());

// A file dropped on the window: the question, the import, the summary; the books in the file.
TEST_F(TransferTest, FileDroppedOnTheWindowIsImportedAfterTheQuestion) {
    writeFile(dir.file("books.txt"), dune);
    std::filesystem::copy_file(fixture("calibre.csv"), outputs.file("calibre.csv"));
    start();
    mainWindowOnly();
    const std::string uri = "file://" + outputs.file("calibre.csv");
    ASSERT_EQ(std::system((std::string(DROP_FILE) + " " + window + " '" + uri + "'").c_str()), 0)
        << state();
    // "Import 3 books from calibre.csv?" answered with its default, yes.
    answerWithDefault();
    // Then the summary.
    answerWithDefault();
    ASSERT_TRUE(waitUntil("the dropped book in books.txt", [&] {
        return file().find("Good Omens\n") != std::string::npos;
    })) << file();
    EXPECT_EQ(file().find(dune), 0u);
    xdotool("windowfocus --sync " + window);
    quit();
    EXPECT_EQ(exitStatus(), 0);
    for (const char* title : {"Emma\n", "Good Omens\n", "Nj\xC3\xA1ls saga\n"})
        EXPECT_NE(file().find(title), std::string::npos) << title;
}

// An import beside an open window: the window's own unsaved delete stays deleted, the imported
// books stay, and the book the window deleted is not brought back by the import.
TEST_F(TransferTest, ImportBesideAnOpenWindowKeepsItsUnsavedDeletes) {
    writeFile(dir.file("books.txt"), dune + emma);
    // Emma is in books.txt as well as in this file, under another author, so only Zazie counts as
    // new.
    writeFile(outputs.file("more.csv"), "title,author\nEmma,someone else\nZazie,Raymond Queneau\n");
    start();
    mainWindowOnly();
    type({"Emma", "", "", ""});
    press(remove);
    handled();
    // The import runs through the shell and not through runWithoutDisplay(), because the fixture's
    // start() and exitStatus() are in use for the open window. "env -u" removes the display
    // variables for this one command.
    const std::string import = "cd '" + dir.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                               FOLIANTO_PROGRAM + " --import '" + outputs.file("more.csv") + "'";
    const std::string summary = output(import);
    std::cout << summary;
    EXPECT_NE(summary.find("Imported 1 book from "), std::string::npos) << summary;
    // Emma is still in the file, with her own author: the window's delete has not been saved, and
    // the import does not replace a book already there.
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune + emma + "Zazie\nRaymond Queneau\n\n\n");
    quit();
    EXPECT_EQ(exitStatus(), 0);
    // On quitting, the window applies its delete to the file as it now stands, instead of writing
    // back the list it loaded: Emma goes and Zazie stays.
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune + "Zazie\nRaymond Queneau\n\n\n");
}

} // namespace program

} // namespace folianto
