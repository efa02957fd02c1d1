// Another program rewriting books.txt in place while a window is open: a save or a reload
// takes in only the whole file, once it has settled, and never writes over it while it is
// still being written. The writer is a process of its own that writes a line whenever the
// database looks at the file, so that every look but the last finds it changed.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "database/TextDatabase.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CaseName.h"
#include "tests/support/CatalogueFileTest.h"
#include "tests/support/InPlaceWriter.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TurnTakingCalls.h"

namespace folianto {

namespace {

const std::string threeBooks = "Dune\nFrank Herbert\nSF\n\n"
                               "Emma\nJane Austen\nNovel\n\n"
                               "Ulysses\nJames Joyce\nNovel\n\n";

class SettledFileTest : public CatalogueFileTest {
protected:
    std::unique_ptr<InPlaceWriter> writer;
    // The writer takes a turn at every look, and (when asked) begins a rewrite once the save
    // has merged and creates its new file.
    bool rewriteAtNewFile = false;
    TurnTakingCalls calls{[this](TurnTakingCalls::Moment moment) {
        if (moment == TurnTakingCalls::Look)
            writer->turn();
        else if (rewriteAtNewFile && moment == TurnTakingCalls::NewFile) {
            rewriteAtNewFile = false;
            writer->rewrite("Late", "them");
        }
    }};
    // Short times: the writer's turns, not the clock, decide what a look finds.
    FileWaits waits{std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                              std::chrono::milliseconds(5000)};

    void SetUp() override {
        writeFile(path, threeBooks);
        writer = std::make_unique<InPlaceWriter>(path);
    }
};

} // namespace

namespace {

enum Action { Add, DeleteThenReloadThenSave, DeleteThenQuit };

// What the window does while the writer rewrites the file, and the titles in the file after.
struct WhileWritten {
    const char* name;
    Action action;
    bool adds; // the writer adds a book of its own
    const char* file;
};

class WhileWrittenTest : public SettledFileTest,
                         public ::testing::WithParamInterface<WhileWritten> {};

} // namespace

// What the window does while the file is half written, and what the file and the window hold
// once the writer is done.
TEST_P(WhileWrittenTest, TheWholeFileIsTakenInOnceItHasSettled) {
    const WhileWritten& c = GetParam();
    writeFile(path, threeBooks);
    auto database = std::make_unique<TextDatabase>(path, calls, waits);
    if (c.action != Add) {
        EXPECT_EQ(database->remove(Book("Dune", "", "", "")), 1u);
    }
    if (c.adds)
        writer->rewrite("Orlando", "Virginia Woolf");
    else
        writer->rewrite();
    switch (c.action) {
    case Add:
        EXPECT_TRUE(database->add(Book("Walden", "Henry David Thoreau", "", "")));
        EXPECT_EQ(titles(database->books()), c.file);
        break;
    case DeleteThenReloadThenSave:
        EXPECT_FALSE(database->reload()); // the same books, Dune still deleted
        EXPECT_EQ(titles(database->books()), "Emma,Ulysses");
        database->save();
        break;
    case DeleteThenQuit:
        database.reset();
        break;
    }
    EXPECT_FALSE(writer->turn()) << "the writer was not done";
    EXPECT_EQ(titlesInFile(path), c.file);
    database.reset();
    EXPECT_EQ(titlesInFile(path), c.file);
    EXPECT_EQ(dir.listing(), "books.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Actions, WhileWrittenTest,
    ::testing::Values(
        WhileWritten{"an add", Add, true, "Dune,Emma,Orlando,Ulysses,Walden"},
        WhileWritten{"a reload while the same books are written again, then the delete's save",
                     DeleteThenReloadThenSave, false, "Emma,Ulysses"},
        WhileWritten{"the final save after a delete", DeleteThenQuit, true,
                     "Emma,Orlando,Ulysses"}),
    CaseName());

// A writer that begins only once the save has read and merged the file: the save sees it
// right before its new file would take the file's place, and merges again.
TEST_F(SettledFileTest, AWriterThatBeginsDuringTheSaveIsTakenInToo) {
    TextDatabase database(path, calls, waits);
    rewriteAtNewFile = true;
    EXPECT_TRUE(database.add(Book("Walden", "Henry David Thoreau", "", "")));
    EXPECT_FALSE(rewriteAtNewFile) << "the writer never began";
    EXPECT_FALSE(writer->turn());
    EXPECT_EQ(titlesInFile(path), "Dune,Emma,Late,Ulysses,Walden");
    EXPECT_EQ(titles(database.books()), "Dune,Emma,Late,Ulysses,Walden");
    EXPECT_EQ(dir.listing(), "books.txt");
}

// A file that never settles is never written over: the save fails as any failed save does,
// a reload fails, and the catalogue in memory stays as it was.
TEST_F(SettledFileTest, AFileThatNeverSettlesIsRefused) {
    waits.bound = std::chrono::milliseconds(100);
    auto database = std::make_unique<TextDatabase>(path, calls, waits);
    database->remove(Book("Emma", "", "", ""));
    writer->writeForever();
    try {
        database->add(Book("Walden", "", "", ""));
        ADD_FAILURE() << "saved over a file still being written";
    } catch (const Database::Error& error) {
        EXPECT_STREQ(error.what(), "unable to save database");
    }
    EXPECT_EQ(titles(database->books()), "Dune,Ulysses");
    EXPECT_PRED_FORMAT2(sameBytes, file(), writer->written());
    EXPECT_THROW(database->reload(), Database::Error);
    EXPECT_EQ(titles(database->books()), "Dune,Ulysses");
    EXPECT_PRED_FORMAT2(sameBytes, file(), writer->written());
    std::string output;
    {
        CapturedOutput captured;
        database.reset();
        output = captured.text();
    }
    EXPECT_EQ(output, "unable to save database\nunable to guarantee data consistensy");
    EXPECT_PRED_FORMAT2(sameBytes, file(), writer->written());
    EXPECT_EQ(dir.listing(), "books.txt");
}

}  // namespace folianto
