#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/CatalogueFailure.h"
#include "core/Controller.h"
#include "core/Database.h"
#include "core/Gui.h"
#include "core/ImportedBooks.h"
#include "core/TransferFailure.h"
#include "core/PollingWaiter.h"
#include "core/SearchWaiter.h"
#include "database/search/SearchProcess.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CaseName.h"
#include "tests/support/CatalogueFileTest.h"
#include "tests/support/Catalogues.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"
#include "tests/support/SearchFailureKind.h"

namespace folianto {

namespace {

// What a display was told since it was last asked: the genre choices and the books it holds
// now (none when it was not told), how many times it was told each, and the messages shown.
struct Told {
    std::optional<std::string> genres; // 'genre','genre'
    std::optional<std::string> books;  // the titles, title,title
    int genresTimes = 0;
    int booksTimes = 0;
    std::vector<std::string> messages;

    bool operator==(const Told& other) const {
        return std::tie(genres, books, genresTimes, booksTimes, messages) ==
               std::tie(other.genres, other.books, other.genresTimes, other.booksTimes,
                        other.messages);
    }
};

void PrintTo(const Told& told, std::ostream* out) {
    *out << "genres " << (told.genres ? "(" + *told.genres + ")" : "none") << " told "
         << told.genresTimes << " times, books "
         << (told.books ? "(" + *told.books + ")" : "none") << " told " << told.booksTimes
         << " times, messages:";
    for (const auto& message : told.messages)
        *out << " \"" << message << "\"";
}

// Told once with these genre choices and these books.
Told refreshed(const std::string& genres, const std::string& books) {
    return Told{genres, books, 1, 1, {}};
}

// A display that keeps what it was told. Its searches wait by polling, or, once stopping is
// set, are stopped at their first wait, as quitting stops them.
class RecordingGui : public Gui {
public:
    void showBooks(const BookSet& books) override {
        if (failing)
            throw std::bad_alloc();
        told.books = titles(books);
        ++told.booksTimes;
    }
    void addBookRow(const Book& book) override {
        ADD_FAILURE() << "the controller appended the row of " << book.get("book");
    }
    void setGenres(GenreSet genres) override {
        std::string joined;
        for (const auto& genre : genres)
            joined += (joined.empty() ? "" : ",") + ("'" + genre + "'");
        told.genres = joined;
        ++told.genresTimes;
    }
    void showMessage(const std::string& text) override {
        told.messages.push_back(text);
    }
    SearchWaiter* searchWaiter() override {
        return &waiter;
    }

    // What the display was told so far, which is then forgotten.
    Told take() {
        return std::exchange(told, Told{});
    }

    // Whether showBooks fails, as a list out of memory does.
    bool failing = false;

    class Waiter : public SearchWaiter {
    public:
        Event wait(int fd, Clock::time_point deadline) override {
            return stopping ? Event::stopped : polling.wait(fd, deadline);
        }
        bool stopping = false;

    private:
        PollingWaiter polling;
    };
    Waiter waiter;

private:
    Told told;
};

// Shown messages only.
Told messages(std::vector<std::string> texts) {
    Told told;
    told.messages = std::move(texts);
    return told;
}

// Books shown once, the genres left alone.
Told listed(const std::string& books) {
    Told told;
    told.books = books;
    told.booksTimes = 1;
    return told;
}

// A controller started in a fresh directory that holds the given catalogue file (none when
// null), with a recording display attached.
class ControllerTest : public CatalogueFileTest {
protected:
    void start(const char* content = beowulfDuneEmma) {
        // The file has to be in place before the controller is built. Null writes nothing and
        // keeps whatever is at the path; an empty string does write a file, with no bytes.
        if (content)
            writeFile(path, content);
        // The new controller is built before the assignment destroys a previous one, whose end may
        // still save over the file. Tests that start twice therefore reset the controller first.
        controller = std::make_unique<Controller>();
        controller->setGui(&gui);
    }

    // The controller is given no path, so it finds books.txt through the working directory.
    // Members end in reverse order: the controller goes first, while its display and this
    // directory are still there for its final save.
    WorkingDirectory cwd{dir.path()};
    RecordingGui gui;
    std::unique_ptr<Controller> controller;
};

TEST_F(ControllerTest, AttachingFillsGenresAndTheList) {
    start();
    EXPECT_EQ(gui.take(), refreshed("'','Novel','Science fiction'", "Beowulf,Dune,Emma"));
}

// A catalogue file of this many books, "Book 00000" on in title order, each of the genres
// "Essay", "Novel" and "Poetry" in turn; and their titles and genres as a display is told them.
struct Generated {
    std::string file, titles, genres;
};

Generated generated(std::size_t count) {
    const char* const genres[] = {"Essay", "Novel", "Poetry"};
    Generated catalogue;
    for (std::size_t i = 0; i < count; ++i) {
        std::string title = std::to_string(i);
        title = "Book " + std::string(5 - title.size(), '0') + title;
        catalogue.file += title + "\nsomeone\n" + genres[i % 3] + "\nnote\n";
        catalogue.titles += (i ? "," : "") + title;
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 3); ++i)
        catalogue.genres += (i ? ",'" : "'") + std::string(genres[i]) + "'";
    return catalogue;
}

struct Sized {
    const char* name;
    std::size_t books;
};

class ControllerRefreshTest : public ControllerTest, public ::testing::WithParamInterface<Sized> {};

// A large catalogue's genres are first counted while the display takes in its books.
TEST_P(ControllerRefreshTest, TellsTheGenresOnceBesideTheBooksAlsoWhenTheListFails) {
    const Generated catalogue = generated(GetParam().books);
    writeFile(path, catalogue.file);
    controller = std::make_unique<Controller>();
    gui.failing = true;
    EXPECT_THROW(controller->setGui(&gui), std::bad_alloc);
    Told genresOnly;
    genresOnly.genres = catalogue.genres;
    genresOnly.genresTimes = 1;
    EXPECT_EQ(gui.take(), genresOnly);
    gui.failing = false;
    for (int refresh = 0; refresh < 2; ++refresh) {
        controller->refresh();
        EXPECT_EQ(gui.take(), refreshed(catalogue.genres, catalogue.titles));
    }
    controller->remove(Book("Book 00001", "", "", ""));
    EXPECT_EQ(gui.take().genresTimes, 1);
}

INSTANTIATE_TEST_SUITE_P(Controller, ControllerRefreshTest,
                         ::testing::Values(Sized{"a few books", 3}, Sized{"many books", 6000}),
                         CaseName());

TEST_F(ControllerTest, StartsWithoutAFileOrOnAnEmptyOne) {
    for (const char* content : {static_cast<const char*>(nullptr), ""}) {
        std::filesystem::remove(dir.file("books.txt"));
        start(content);
        // The empty list is shown too, so that nothing stale can stay on screen.
        EXPECT_EQ(gui.take(), refreshed("", ""));
        controller.reset();
        EXPECT_PRED_FORMAT2(sameBytes, file(), "");
    }
}

TEST_F(ControllerTest, AddingANewTitleSavesAndShowsTheWholeCatalogue) {
    start();
    gui.take();
    controller->add(Book("Anathem", "Neal Stephenson", "Science fiction", ""));
    EXPECT_EQ(gui.take(),
              refreshed("'','Novel','Science fiction'", "Anathem,Beowulf,Dune,Emma"));
    EXPECT_EQ(file().substr(0, 41), "Anathem\nNeal Stephenson\nScience fiction\n\n");
}

TEST_F(ControllerTest, AddingAHeldTitleIsRefusedSilently) {
    start();
    gui.take();
    controller->add(Book("Dune", "someone else", "Poetry", "x"));
    // No message; the list is shown again, as the save may have taken in another's books.
    EXPECT_EQ(gui.take(), refreshed("'','Novel','Science fiction'", "Beowulf,Dune,Emma"));
    controller.reset();
    EXPECT_NE(file().find("Dune\nFrank Herbert\nScience fiction\n\n"), std::string::npos);
    EXPECT_EQ(file().find("Poetry"), std::string::npos);
}

TEST_F(ControllerTest, AFailedAddReachesTheCallerAndChangesNothing) {
    start();
    gui.take();
    const std::string before = file();
    try {
        controller->add(Book("Lines", "one\ntwo", "", ""));
        ADD_FAILURE() << "a line break was taken";
    } catch (const Database::Error& error) {
        EXPECT_STREQ(error.what(), "a book's texts cannot hold line breaks");
    }
    {
        FileSizeLimit limit(before.size() + 4);
        try {
            controller->add(Book("Anathem", "Neal Stephenson", "", ""));
            ADD_FAILURE() << "the save went through";
        } catch (const Database::Error& error) {
            EXPECT_STREQ(error.what(), "unable to save database");
        }
    }
    // Each failure shows the catalogue again, unchanged.
    Told twice = refreshed("'','Novel','Science fiction'", "Beowulf,Dune,Emma");
    twice.genresTimes = twice.booksTimes = 2;
    EXPECT_EQ(gui.take(), twice);
    EXPECT_PRED_FORMAT2(sameBytes, file(), before);
    // Neither book stayed in the catalogue.
    controller->search(Book());
    EXPECT_EQ(gui.take(), listed("Beowulf,Dune,Emma"));
}

TEST_F(ControllerTest, RemovingAlwaysRefreshesAndEmptiesTheListAfterTheLastBook) {
    start();
    gui.take();
    // Only the title counts.
    controller->remove(Book("Dune", "", "Poetry", "y"));
    EXPECT_EQ(gui.take(), refreshed("'','Novel'", "Beowulf,Emma"));
    controller->remove(Book("Solaris", "", "", ""));
    EXPECT_EQ(gui.take(), refreshed("'','Novel'", "Beowulf,Emma"));
    controller->remove(Book("Beowulf", "", "", ""));
    EXPECT_EQ(gui.take(), refreshed("'Novel'", "Emma"));
    controller->remove(Book("Emma", "", "", ""));
    EXPECT_EQ(gui.take(), refreshed("", ""));
    // A removal reaches the file when the catalogue is saved at the end.
    EXPECT_NE(file(), "");
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), "");
}

// A search and the titles it shows.
struct Searched {
    const char* name;
    Book query;
    const char* shown;
};

class ControllerSearchTest : public ControllerTest,
                             public ::testing::WithParamInterface<Searched> {};

TEST_P(ControllerSearchTest, ShowsItsResultAlsoWhenEmptyAndLeavesGenresAlone) {
    start();
    gui.take();
    controller->search(GetParam().query);
    EXPECT_EQ(gui.take(), listed(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Controller, ControllerSearchTest,
    ::testing::Values(Searched{"everything", Book(), "Beowulf,Dune,Emma"},
                      Searched{"by author", Book("", "Austen", "", ""), "Emma"},
                      Searched{"a title pattern and a misc pattern", Book("^D", "", "", "anon"),
                               "Beowulf,Dune"},
                      Searched{"nothing found", Book("Solaris", "", "", ""), ""}),
    CaseName());

TEST_F(ControllerTest, ASearchFailureReachesTheCaller) {
    start();
    gui.take();
    EXPECT_EQ(searchFailureOf([&] { controller->search(Book("(", "", "", "")); }),
              SearchFailure::Kind::invalidPattern);
    EXPECT_EQ(gui.take(), Told{});
}

// Behind a link, as a sync folder holds the catalogue: the saves write to the file it names,
// which is what the window watches.
TEST_F(ControllerTest, TellsTheFileItSavesToAndReadsAnImportFileWithoutChangingAnything) {
    std::filesystem::create_directory(dir.file("sync"));
    writeFile(dir.file("sync/books.txt"), beowulfDuneEmma);
    std::filesystem::create_symlink("sync/books.txt", dir.file("books.txt"));
    start(nullptr);
    gui.take();
    EXPECT_EQ(controller->fileSavedTo(), "./sync/books.txt");

    writeFile(dir.file("new.csv"), "title,author\nDune,someone else\nAnathem,Neal Stephenson\n");
    ImportedBooks file = controller->readImport(dir.file("new.csv"));
    EXPECT_EQ(titles(file.books), "Anathem,Dune");
    EXPECT_EQ(file.rows, 2u);
    EXPECT_EQ(controller->heldTitles(file.books), 1u);
    EXPECT_EQ(gui.take(), Told{});
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("sync/books.txt")), beowulfDuneEmma);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("books.txt")));
}

// The window's export: the books held, the deletes not yet saved left out, in the layout named,
// books.txt as it was; the catalogue itself is refused.
TEST_F(ControllerTest, ExportsTheBooksHeldInTheLayoutNamedAndLeavesTheCatalogue) {
    writeFile(dir.file("books.txt"), beowulfDuneEmma);
    start(nullptr);
    controller->remove(Book("Beowulf", "", "", ""));
    EXPECT_EQ(controller->exportBooks(dir.file("out.csv"), "folianto"), 2u);
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("out.csv")),
                        "title,author,genre,misc\r\n\"Dune\",\"Frank Herbert\",\"Science "
                        "fiction\",\"\"\r\n\"Emma\",\"Jane Austen\",\"Novel\",\"1815\"\r\n");
    EXPECT_EQ(controller->exportBooks(dir.file("goodreads.csv"), "goodreads"), 2u);
    EXPECT_EQ(readFile(dir.file("goodreads.csv")).rfind("Book Id,Title,Author,", 0), 0u);
    EXPECT_EQ(titles(controller->readImport(dir.file("goodreads.csv")).books), "Dune,Emma");
    try {
        controller->exportBooks(dir.file("books.txt"), "folianto");
        ADD_FAILURE() << "an export over the catalogue went through";
    } catch (const TransferFailure& failure) {
        EXPECT_EQ(failure.kind(), TransferFailure::Kind::overCatalogue);
    }
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("books.txt")), beowulfDuneEmma);
}

// A book given to update.
struct Updated {
    const char* name;
    Book book;
};

class ControllerUpdateTest : public ControllerTest,
                             public ::testing::WithParamInterface<Updated> {};

TEST_P(ControllerUpdateTest, OnlySaysItIsNotAvailable) {
    start();
    gui.take();
    const std::string before = file();
    controller->update(GetParam().book);
    EXPECT_EQ(gui.take(), messages({"sorry, but this feature isn't implemented yet"}));
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), before);
}

INSTANTIATE_TEST_SUITE_P(Controller, ControllerUpdateTest,
                         ::testing::Values(Updated{"an empty book", Book()},
                                           Updated{"a held title changed",
                                                   Book("Dune", "changed", "", "")},
                                           Updated{"a new title", Book("New", "", "", "")}),
                         CaseName());

// A request that needs the database, made of a controller that has none.
struct Request {
    const char* name;
    std::function<void(Controller&, const TempDir&)> make;
};

// A controller started where its database cannot be opened.
class ControllerWithoutADatabaseTest : public ControllerTest {
protected:
    void SetUp() override {
        // A directory where the file should be can be neither read nor replaced by a file.
        std::filesystem::create_directory(dir.file("books.txt"));
        start(nullptr);
        EXPECT_EQ(gui.take(), messages({"unable to open database"}));
    }
    // Nothing was written in its place, also when the catalogue is saved at the end.
    void TearDown() override {
        controller.reset();
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("books.txt")));
        EXPECT_EQ(dir.listing(), "books.txt");
    }
};

class ControllerRequestWithoutADatabaseTest : public ControllerWithoutADatabaseTest,
                                              public ::testing::WithParamInterface<Request> {};

TEST_P(ControllerRequestWithoutADatabaseTest, TheRequestSaysSoAndNothingIsWritten) {
    try {
        GetParam().make(*controller, dir);
        ADD_FAILURE() << "a request went through without a database";
    } catch (const Database::Error& error) {
        EXPECT_STREQ(error.what(), "unable to open database");
        const auto* failure = dynamic_cast<const CatalogueFailure*>(&error);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->kind(), CatalogueFailure::Kind::cannotOpen);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controller, ControllerRequestWithoutADatabaseTest,
    ::testing::Values(
        Request{"search",
                [](Controller& c, const TempDir&) { c.search(Book("Dune", "", "", "")); }},
        Request{"add", [](Controller& c, const TempDir&) { c.add(Book("Dune", "", "", "")); }},
        Request{"remove",
                [](Controller& c, const TempDir&) { c.remove(Book("Dune", "", "", "")); }},
        Request{"read an import",
                [](Controller& c, const TempDir& dir) { c.readImport(dir.file("new.csv")); }},
        Request{"export", [](Controller& c, const TempDir& dir) {
                    c.exportBooks(dir.file("out.csv"), "folianto");
                }}),
    CaseName());

TEST_F(ControllerWithoutADatabaseTest, RefreshFailsAndUpdateOnlySaysItIsNotAvailable) {
    const Book book("Dune", "", "", "");
    EXPECT_THROW(controller->refresh(), Database::Error);
    EXPECT_EQ(controller->fileSavedTo(), "");
    controller->update(book);
    EXPECT_EQ(gui.take(), messages({"sorry, but this feature isn't implemented yet"}));
}

} // namespace

namespace {

// Another program saves the catalogue: a new file renamed over the old one.
void saveElsewhere(const TempDir& dir, const std::string& content) {
    writeFile(dir.file("elsewhere"), content);
    std::filesystem::rename(dir.file("elsewhere"), dir.file("books.txt"));
}

} // namespace

TEST_F(ControllerTest, ReloadTakesInOnlyWhatAnotherProgramSavedAndKeepsDeletesMadeHere) {
    start();
    gui.take();
    EXPECT_FALSE(controller->reload());
    controller->add(Book("Anathem", "", "", ""));
    gui.take();
    // Its own save is no change to take in.
    EXPECT_FALSE(controller->reload());
    EXPECT_EQ(gui.take(), Told{});

    controller->remove(Book("Dune", "", "", ""));
    gui.take();
    saveElsewhere(dir, file() + "Zazie\nQueneau\nNovel\nmetro\n");
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(), refreshed("'','Novel'", "Anathem,Beowulf,Emma,Zazie"));
    EXPECT_FALSE(controller->reload());
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        std::string("Anathem\n\n\n\nBeowulf\n\n\nanonymous\n") +
                            "Emma\nJane Austen\nNovel\n1815\nZazie\nQueneau\nNovel\nmetro\n");
}

TEST_F(ControllerTest, CloseSavesForTheLastTime) {
    start();
    controller->remove(Book("Dune", "", "", ""));
    controller->close();
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        "Beowulf\n\n\nanonymous\nEmma\nJane Austen\nNovel\n1815\n");
    // Nothing is saved again, and no request reaches a database.
    saveElsewhere(dir, beowulfDuneEmma);
    EXPECT_FALSE(controller->reload());
    EXPECT_THROW(controller->add(Book("Anathem", "", "", "")), Database::Error);
    // The other program's file has Dune again. Were the controller to save at its end, Dune would
    // vanish from it.
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma);
}

TEST_F(ControllerTest, AReloadRunsTheSearchShownAgainUntilTheWholeCatalogueIsShown) {
    start();
    controller->search(Book("^D|^Z", "", "", ""));
    gui.take();
    saveElsewhere(dir, file() + "Zazie\nQueneau\nNovel\nmetro\n");
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(), refreshed("'','Novel','Science fiction'", "Dune,Zazie"));
    // A search with every field empty shows the whole catalogue, and so does a reload then.
    controller->search(Book());
    gui.take();
    saveElsewhere(dir, "Anathem\n\n\n\n" + file());
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(),
              refreshed("'','Novel','Science fiction'", "Anathem,Beowulf,Dune,Emma,Zazie"));
    // So does one after a refresh, such as a delete's.
    controller->search(Book("^A", "", "", ""));
    controller->remove(Book("Beowulf", "", "", ""));
    gui.take();
    saveElsewhere(dir, file() + "Zola\n\n\n\n");
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(),
              refreshed("'','Novel','Science fiction'", "Anathem,Dune,Emma,Zazie,Zola"));
}

TEST_F(ControllerTest, ASearchThatFailsOnAReloadLetsItsFailureThroughAfterTheWholeCatalogue) {
    start();
    // The note's pattern costs the engine seconds on Zazie's note alone, so that the search
    // after the reload is still running when the display's waiter is first asked: a search
    // whose child has answered before that is never stopped.
    controller->search(Book("^D", "", "", "(a*)*(?!)"));
    gui.take();
    saveElsewhere(dir, file() + "Zazie\n\n\n" + std::string(24, 'a') + "\n");
    gui.waiter.stopping = true;
    EXPECT_EQ(searchFailureOf([&] { controller->reload(); }), SearchFailure::Kind::stopped);
    gui.waiter.stopping = false;
    // The genres once for the search, once more with the whole catalogue.
    Told whole = refreshed("'','Novel','Science fiction'", "Beowulf,Dune,Emma,Zazie");
    whole.genresTimes = 2;
    EXPECT_EQ(gui.take(), whole);
    // The search is forgotten with it.
    saveElsewhere(dir, file() + "Zola\n\n\n\n");
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(),
              refreshed("'','Novel','Science fiction'", "Beowulf,Dune,Emma,Zazie,Zola"));
}

TEST_F(ControllerTest, SearchesStopAtTheGivenLimitAndWaitThroughTheGivenWaiter) {
    // Titles on which this pattern costs the engine about a second each.
    std::string runaway;
    for (int i = 0; i < 200; ++i)
        runaway += std::string(21, 'a') + " " + std::to_string(1000 + i) + "\n\n\n\n";
    writeFile(dir.file("books.txt"), runaway);
    controller = std::make_unique<Controller>(std::chrono::milliseconds(100));
    controller->setGui(&gui);
    gui.take();
    const Book query("(a*)*(?!)", "", "", "");
    try {
        controller->search(query);
        FAIL() << "the search was not stopped";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::timeLimit);
        EXPECT_STREQ(error.what(), "the search was stopped after 100 milliseconds: the pattern "
                                   "takes too long to match");
    }
    gui.waiter.stopping = true;
    EXPECT_EQ(searchFailureOf([&] { controller->search(query); }),
              SearchFailure::Kind::stopped);
    gui.waiter.stopping = false;
    controller->search(Book("1199$", "", "", ""));
    EXPECT_EQ(gui.take(), listed(std::string(21, 'a') + " 1199"));
}

TEST_F(ControllerTest, SaveLetsItsFailureThroughAfterShowingWhatItTookIn) {
    start();
    controller->remove(Book("Dune", "", "", ""));
    saveElsewhere(dir, std::string(beowulfDuneEmma) + "Zazie\nQueneau\nNovel\nmetro\n");
    gui.take();
    {
        FileSizeLimit limit(16);
        EXPECT_THROW(controller->save(), Database::Error);
    }
    EXPECT_EQ(gui.take(), refreshed("'','Novel'", "Beowulf,Emma,Zazie"));
    controller->save();
    EXPECT_EQ(gui.take(), Told{});
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        std::string("Beowulf\n\n\nanonymous\nEmma\nJane Austen\nNovel\n1815\n") +
                            "Zazie\nQueneau\nNovel\nmetro\n");
}

TEST_F(ControllerTest, CloseTellsWhetherTheLastSaveWentThrough) {
    for (bool room : {true, false}) {
        start();
        controller->remove(Book("Dune", "", "", ""));
        {
            // Declared outside the condition, so that the limit lasts until the end of the block,
            // past close().
            std::unique_ptr<FileSizeLimit> limit;
            if (!room)
                limit = std::make_unique<FileSizeLimit>(16);
            CapturedOutput out;
            // A failed last save is reported on the output and not thrown; savedAtClose() then
            // tells the outcome.
            controller->close();
            EXPECT_EQ(out.text(),
                      room ? "" : "unable to save database\nunable to guarantee data consistensy");
        }
        EXPECT_EQ(controller->savedAtClose(), room);
        EXPECT_EQ(file(),
                  room ? "Beowulf\n\n\nanonymous\nEmma\nJane Austen\nNovel\n1815\n" : beowulfDuneEmma);
        controller.reset();
        writeFile(dir.file("books.txt"), beowulfDuneEmma);
    }
}

}  // namespace folianto
