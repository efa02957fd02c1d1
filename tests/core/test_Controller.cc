#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Controller.h"
#include "core/Database.h"
#include "core/Gui.h"
#include "core/SearchWaiter.h"
#include "database/SearchProcess.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CatalogueFileTest.h"
#include "tests/support/Catalogues.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"
#include "tests/support/SearchFailureKind.h"

namespace {

// A display that writes down every call it gets, with its argument, in order.
class RecordingGui : public Gui {
public:
    void showBooks(const BookSet& books) override {
        calls.push_back("showBooks(" + titles(books) + ")");
    }
    void addBookRow(const Book& book) override {
        calls.push_back("addBookRow(" + book.get("book") + ")");
    }
    void setGenres(GenreSet genres) override {
        std::string joined;
        for (const auto& genre : genres)
            joined += (joined.empty() ? "" : ",") + ("'" + genre + "'");
        calls.push_back("setGenres(" + joined + ")");
    }
    void showMessage(const std::string& text) override {
        calls.push_back("showMessage(" + text + ")");
    }

    // The calls so far, which are then forgotten.
    std::vector<std::string> take() {
        return std::exchange(calls, {});
    }

private:
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// A controller started in a fresh directory that holds the given catalogue file (none when
// null), with a recording display attached.
class ControllerTest : public CatalogueFileTest {
protected:
    void start(const char* content = beowulfDuneEmma) {
        if (content)
            writeFile(path, content);
        controller = std::make_unique<Controller>();
        controller->setGui(&gui);
    }

    WorkingDirectory cwd{dir.path()};
    RecordingGui gui;
    std::unique_ptr<Controller> controller;
};

TEST_F(ControllerTest, AttachingFillsGenresThenTheList) {
    start();
    EXPECT_EQ(gui.take(), (Calls{"setGenres('','Novel','Science fiction')",
                                 "showBooks(Beowulf,Dune,Emma)"}));
}

TEST_F(ControllerTest, StartsWithoutAFileOrOnAnEmptyOne) {
    for (const char* content : {static_cast<const char*>(nullptr), ""}) {
        std::filesystem::remove(dir.file("books.txt"));
        start(content);
        // The empty list is shown too, so that nothing stale can stay on screen.
        EXPECT_EQ(gui.take(), (Calls{"setGenres()", "showBooks()"}));
        controller.reset();
        EXPECT_PRED_FORMAT2(sameBytes, file(), "");
    }
}

TEST_F(ControllerTest, AddingANewTitleSavesAndShowsTheWholeCatalogue) {
    start();
    gui.take();
    controller->add(Book("Anathem", "Neal Stephenson", "Science fiction", ""));
    EXPECT_EQ(gui.take(), (Calls{"setGenres('','Novel','Science fiction')",
                                 "showBooks(Anathem,Beowulf,Dune,Emma)"}));
    EXPECT_EQ(file().substr(0, 41), "Anathem\nNeal Stephenson\nScience fiction\n\n");
}

TEST_F(ControllerTest, AddingAHeldTitleIsRefusedSilently) {
    start();
    gui.take();
    controller->add(Book("Dune", "someone else", "Poetry", "x"));
    // No message; the list is shown again, as the save may have taken in another's books.
    EXPECT_EQ(gui.take(),
              (Calls{"setGenres('','Novel','Science fiction')", "showBooks(Beowulf,Dune,Emma)"}));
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
    const Calls shown = {"setGenres('','Novel','Science fiction')", "showBooks(Beowulf,Dune,Emma)"};
    EXPECT_EQ(gui.take(), (Calls{shown[0], shown[1], shown[0], shown[1]}));
    EXPECT_PRED_FORMAT2(sameBytes, file(), before);
    // Neither book stayed in the catalogue.
    controller->search(Book());
    EXPECT_EQ(gui.take(), Calls{"showBooks(Beowulf,Dune,Emma)"});
}

TEST_F(ControllerTest, RemovingAlwaysRefreshesAndEmptiesTheListAfterTheLastBook) {
    start();
    gui.take();
    // Only the title counts.
    controller->remove(Book("Dune", "", "Poetry", "y"));
    EXPECT_EQ(gui.take(), (Calls{"setGenres('','Novel')", "showBooks(Beowulf,Emma)"}));
    controller->remove(Book("Solaris", "", "", ""));
    EXPECT_EQ(gui.take(), (Calls{"setGenres('','Novel')", "showBooks(Beowulf,Emma)"}));
    controller->remove(Book("Beowulf", "", "", ""));
    controller->remove(Book("Emma", "", "", ""));
    EXPECT_EQ(gui.take(), (Calls{"setGenres('Novel')", "showBooks(Emma)", "setGenres()",
                                 "showBooks()"}));
    // A removal reaches the file when the catalogue is saved at the end.
    EXPECT_NE(file(), "");
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), "");
}

TEST_F(ControllerTest, SearchShowsItsResultAlsoWhenEmptyAndLeavesGenresAlone) {
    start();
    gui.take();
    struct Case {
        Book query;
        const char* shown;
    };
    for (const Case& c : {Case{Book(), "showBooks(Beowulf,Dune,Emma)"},
                          Case{Book("", "Austen", "", ""), "showBooks(Emma)"},
                          Case{Book("^D", "", "", "anon"), "showBooks(Beowulf,Dune)"},
                          Case{Book("Solaris", "", "", ""), "showBooks()"}}) {
        controller->search(c.query);
        EXPECT_EQ(gui.take(), Calls{c.shown});
    }
}

TEST_F(ControllerTest, ASearchFailureReachesTheCaller) {
    start();
    gui.take();
    EXPECT_EQ(searchFailureOf([&] { controller->search(Book("(", "", "", "")); }),
              SearchFailure::Kind::invalidPattern);
    EXPECT_EQ(gui.take(), Calls{});
}

TEST_F(ControllerTest, UpdateOnlySaysItIsNotAvailable) {
    start();
    gui.take();
    const std::string before = file();
    for (const Book& book : {Book(), Book("Dune", "changed", "", ""), Book("New", "", "", "")})
        controller->update(book);
    EXPECT_EQ(gui.take(), Calls(3, "showMessage(sorry, but this feature isn't implemented yet)"));
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), before);
}

TEST_F(ControllerTest, WithoutADatabaseEveryRequestSaysSoAndNothingIsWritten) {
    // A directory where the file should be can be neither read nor replaced by a file.
    std::filesystem::create_directory(dir.file("books.txt"));
    start(nullptr);
    EXPECT_EQ(gui.take(), Calls{"showMessage(unable to open database)"});
    const Book book("Dune", "", "", "");
    const std::function<void(Controller&)> requests[] = {
        [&](Controller& c) { c.search(book); }, [&](Controller& c) { c.add(book); },
        [&](Controller& c) { c.remove(book); }};
    for (const auto& request : requests) {
        try {
            request(*controller);
            ADD_FAILURE() << "a request went through without a database";
        } catch (const Database::Error& error) {
            EXPECT_STREQ(error.what(), "unable to open database");
        }
    }
    EXPECT_THROW(controller->refresh(), Database::Error);
    controller->update(book);
    EXPECT_EQ(gui.take(), Calls{"showMessage(sorry, but this feature isn't implemented yet)"});
    controller.reset();
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("books.txt")));
    EXPECT_EQ(dir.listing(), "books.txt");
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
    EXPECT_EQ(gui.take(), Calls{});

    controller->remove(Book("Dune", "", "", ""));
    gui.take();
    saveElsewhere(dir, file() + "Zazie\nQueneau\nNovel\nmetro\n");
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(),
              (Calls{"setGenres('','Novel')", "showBooks(Anathem,Beowulf,Emma,Zazie)"}));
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
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma);
}

TEST_F(ControllerTest, AReloadRunsTheSearchShownAgainUntilTheWholeCatalogueIsShown) {
    start();
    controller->search(Book("^D|^Z", "", "", ""));
    gui.take();
    saveElsewhere(dir, file() + "Zazie\nQueneau\nNovel\nmetro\n");
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(),
              (Calls{"setGenres('','Novel','Science fiction')", "showBooks(Dune,Zazie)"}));
    // A search with every field empty shows the whole catalogue, and so does a reload then.
    controller->search(Book());
    gui.take();
    saveElsewhere(dir, "Anathem\n\n\n\n" + file());
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(), (Calls{"setGenres('','Novel','Science fiction')",
                                 "showBooks(Anathem,Beowulf,Dune,Emma,Zazie)"}));
    // So does one after a refresh, such as a delete's.
    controller->search(Book("^A", "", "", ""));
    controller->remove(Book("Beowulf", "", "", ""));
    gui.take();
    saveElsewhere(dir, file() + "Zola\n\n\n\n");
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(), (Calls{"setGenres('','Novel','Science fiction')",
                                 "showBooks(Anathem,Dune,Emma,Zazie,Zola)"}));
}

// A waiter whose every wait is stopped, as quitting stops a search.
class StoppingWaiter : public SearchWaiter {
public:
    Event wait(int, Clock::time_point) override {
        return Event::stopped;
    }
};

TEST_F(ControllerTest, ASearchThatFailsOnAReloadLetsItsFailureThroughAfterTheWholeCatalogue) {
    start();
    controller->search(Book("^D", "", "", ""));
    gui.take();
    saveElsewhere(dir, file() + "Zazie\n\n\n\n");
    StoppingWaiter stopping;
    controller->setSearchWaiter(&stopping);
    EXPECT_EQ(searchFailureOf([&] { controller->reload(); }), SearchFailure::Kind::stopped);
    controller->setSearchWaiter(nullptr);
    EXPECT_EQ(gui.take(), (Calls{"setGenres('','Novel','Science fiction')",
                                 "setGenres('','Novel','Science fiction')",
                                 "showBooks(Beowulf,Dune,Emma,Zazie)"}));
    // The search is forgotten with it.
    saveElsewhere(dir, file() + "Zola\n\n\n\n");
    EXPECT_TRUE(controller->reload());
    EXPECT_EQ(gui.take(), (Calls{"setGenres('','Novel','Science fiction')",
                                 "showBooks(Beowulf,Dune,Emma,Zazie,Zola)"}));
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
    StoppingWaiter stopping;
    controller->setSearchWaiter(&stopping);
    EXPECT_EQ(searchFailureOf([&] { controller->search(query); }),
              SearchFailure::Kind::stopped);
    controller->setSearchWaiter(nullptr);
    controller->search(Book("1199$", "", "", ""));
    EXPECT_EQ(gui.take(), Calls{"showBooks(" + std::string(21, 'a') + " 1199)"});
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
    EXPECT_EQ(gui.take(), (Calls{"setGenres('','Novel')", "showBooks(Beowulf,Emma,Zazie)"}));
    controller->save();
    EXPECT_EQ(gui.take(), Calls{});
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        std::string("Beowulf\n\n\nanonymous\nEmma\nJane Austen\nNovel\n1815\n") +
                            "Zazie\nQueneau\nNovel\nmetro\n");
}

TEST_F(ControllerTest, CloseTellsWhetherTheLastSaveWentThrough) {
    for (bool room : {true, false}) {
        start();
        controller->remove(Book("Dune", "", "", ""));
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (!room)
                limit = std::make_unique<FileSizeLimit>(16);
            CapturedOutput out;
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
