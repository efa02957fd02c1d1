/*
 * Checks how adds, removals, saves and the destruction of a TextDatabase show in its file,
 * comparing the exact bytes on disk with the books in memory. An add writes the catalogue at once,
 * while a removal waits for the next save, at the latest the one made on destruction. The tests
 * therefore often reset the pointer before they look at the file. System calls go through an
 * object of the fixture that can be told to fail, which shows what remains in memory, in the file
 * and in the folder after a save goes wrong.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "core/CatalogueFailure.h"
#include "database/TextDatabase.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CatalogueFileTest.h"
#include "tests/support/Catalogues.h"
#include "tests/support/FaultyCalls.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TempDir.h"

namespace folianto {

namespace {

class TextDatabaseTest : public CatalogueFileTest {
protected:
    // A member of the fixture, so it outlives the databases the test bodies create, whose final
    // saves still go through it.
    FaultyCalls calls;

    // Hides the base class's function of the same name, so that a plain open(content) in these
    // tests runs on the calls above and faults can be set afterwards.
    std::unique_ptr<TextDatabase> open(const std::string& content) {
        return CatalogueFileTest::open(content, calls);
    }
};

} // namespace

TEST_F(TextDatabaseTest, AddSavesTheWholeCatalogueAtOnce) {
    auto database = open(duneEmma);
    EXPECT_TRUE(database->add(Book("Beloved", "Toni Morrison", "Novel", "")));
    // The database is still open here, so it was the add that wrote the file and not the final
    // save. The new record comes first because the file is kept in title order.
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Beloved\nToni Morrison\nNovel\n\n" + duneEmma);
    EXPECT_EQ(titles(database->books()), "Beloved,Dune,Emma");
}

TEST_F(TextDatabaseTest, AddRefusesATitleAlreadyHeld) {
    auto database = open(duneEmma);
    EXPECT_FALSE(database->add(Book("Dune", "Someone Else", "Crime", "other")));
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    // Dune is the first title, and its old author shows that the refused add did not overwrite the
    // other fields.
    EXPECT_EQ(database->books().begin()->get("author"), "Frank Herbert");
}

TEST_F(TextDatabaseTest, EmptyTitleIsAnOrdinaryTitle) {
    auto database = open("");
    EXPECT_TRUE(database->add(Book("", "anonymous", "", "")));
    EXPECT_FALSE(database->add(Book("", "another", "", "")));
    EXPECT_PRED_FORMAT2(sameBytes, file(), "\nanonymous\n\n\n");
}

TEST_F(TextDatabaseTest, AddRefusesLineBreaksInAnyValue) {
    auto database = open(duneEmma);
    // In book order: the failure names the field whose value holds the line break.
    const Book books[] = {Book("Two\nlines", "", "", ""), Book("a", "x\n", "", ""),
                          Book("b", "", "\n", ""), Book("c", "", "", "note\nmore")};
    // A record is four lines, one for each value, so a line break inside a value would shift
    // everything after it. The index doubles as the expected field number: books[2] has its break
    // in the genre, and the failure must report field 2.
    for (std::size_t field = 0; field < std::size(books); ++field) {
        try {
            database->add(books[field]);
            ADD_FAILURE() << "took a line break";
        } catch (const Database::Error& error) {
            EXPECT_STREQ(error.what(), "a book's texts cannot hold line breaks");
            const auto* failure = dynamic_cast<const CatalogueFailure*>(&error);
            // The handler catches the general error type, so the cast may give null. The assertion
            // ends the test before the pointer is used.
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(failure->kind(), CatalogueFailure::Kind::lineBreak);
            EXPECT_EQ(failure->field(), field);
        }
    }
    EXPECT_EQ(titles(database->books()), "Dune,Emma");
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
}

TEST_F(TextDatabaseTest, FailedSaveTakesTheBookOutAgain) {
    auto database = open(duneEmma);
    // Set after the opening, so that the fault meets the save made by the add. It strikes once,
    // which lets the second attempt below succeed.
    calls.failAt(FaultyCalls::Write, 1, ENOSPC);
    try {
        database->add(Book("Beloved", "", "", ""));
        FAIL() << "a failed save was reported as success";
    } catch (const Database::Error& error) {
        EXPECT_STREQ(error.what(), "unable to save database");
        const auto* failure = dynamic_cast<const CatalogueFailure*>(&error);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->kind(), CatalogueFailure::Kind::cannotSave);
    }
    // Memory, file and folder must all be as before. If the book stayed in memory, the retry would
    // be refused as a duplicate.
    EXPECT_EQ(titles(database->books()), "Dune,Emma");
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    EXPECT_EQ(dir.listing(), "books.txt");
    // The user can simply try again.
    EXPECT_TRUE(database->add(Book("Beloved", "", "", "")));
    EXPECT_EQ(titles(TextDatabase(path).books()), "Beloved,Dune,Emma");
}

TEST_F(TextDatabaseTest, RemoveLooksAtTheTitleOnlyAndWritesNothing) {
    auto database = open(duneEmma);
    EXPECT_EQ(database->remove(Book("Dune", "wrong author", "wrong genre", "wrong")), 1u);
    EXPECT_EQ(database->remove(Book("Dune", "", "", "")), 0u);
    EXPECT_EQ(database->remove(Book("Missing", "", "", "")), 0u);
    EXPECT_EQ(titles(database->books()), "Emma");
    // The removal is in memory only at this point; the reset below brings it to the file.
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    database.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Emma\nJane Austen\nNovel\nfirst\n");
}

TEST_F(TextDatabaseTest, RemovalReachesTheFileWithTheNextAdd) {
    auto database = open(duneEmma);
    database->remove(Book("Emma", "", "", ""));
    database->add(Book("Beloved", "", "", ""));
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Beloved\n\n\n\nDune\nFrank Herbert\nSF\n\n");
}

TEST_F(TextDatabaseTest, GenresAreDistinctInByteOrder) {
    // Four records whose genres are Crime, crime, an empty one and Crime again. The repeat is
    // counted once, the two spellings stay apart, and the empty genre is listed like the others.
    auto database = open("a\n\nCrime\n\nb\n\ncrime\n\nc\n\n\n\nd\n\nCrime\n\n");
    EXPECT_EQ(database->genres(), (GenreSet{"", "Crime", "crime"}));
    EXPECT_TRUE(open("")->genres().empty());
    EXPECT_TRUE(open("")->books().empty());
}

TEST_F(TextDatabaseTest, DeletingThroughTheInterfaceSaves) {
    // Held by the interface type on purpose: the reset has to reach the destructor of
    // TextDatabase, which makes the final save, through a pointer to the base.
    std::unique_ptr<Database> database = open(duneEmma);
    database->remove(Book("Dune", "", "", ""));
    database.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Emma\nJane Austen\nNovel\nfirst\n");
}

TEST_F(TextDatabaseTest, FailedFinalSaveIsReportedOnStandardOutput) {
    auto database = open(duneEmma);
    database->remove(Book("Dune", "", "", ""));
    // The new content is already written beside the file when the rename fails, so the old file
    // must be intact and the copy cleared away.
    calls.failAt(FaultyCalls::Rename, 1, EIO);
    // Capturing has to begin before the reset, because the message is printed during destruction.
    CapturedOutput output;
    database.reset();
    EXPECT_EQ(output.text(), "unable to save database\nunable to guarantee data consistensy");
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    EXPECT_EQ(dir.listing(), "books.txt");
}

TEST_F(TextDatabaseTest, ASaveWithNothingNewToWriteLeavesTheFileAlone) {
    // A save renames a new file over the old one. Both exist at that moment, so their inode
    // numbers differ, and an unchanged number means that nothing was written.
    const auto inode = [this] {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_ino;
    };
    auto database = open(duneEmma);
    const auto read = inode();
    // The file as read is written once, then its own save is what the file holds.
    database->save();
    const auto written = inode();
    EXPECT_NE(written, read);
    database->save();
    EXPECT_EQ(inode(), written);
    // A delete is something to write; another program's save is something to take in.
    database->remove(Book("Dune", "", "", ""));
    database->save();
    const auto afterDelete = inode();
    EXPECT_NE(afterDelete, written);
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Emma\nJane Austen\nNovel\nfirst\n");
    // Dune returns with this file. Its removal was already saved, so the other program's copy
    // counts as a new addition and the save must keep the book rather than delete it again.
    writeFile(dir.file("elsewhere"), duneEmma);
    ASSERT_EQ(::rename(dir.file("elsewhere").c_str(), path.c_str()), 0);
    const auto theirs = inode();
    database->save();
    EXPECT_NE(inode(), theirs);
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    // Nor does the final save write again.
    const auto last = inode();
    database.reset();
    EXPECT_EQ(inode(), last);
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
}

TEST_F(TextDatabaseTest, ReadErrorIsNoShortCatalogue) {
    // Reading a directory fails with EISDIR; taking that for an empty catalogue would let the
    // final save replace whatever stands there.
    std::string directory = dir.file("shelf");
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    // The constructor itself must throw: no object then exists whose destructor could save over
    // the path.
    EXPECT_THROW(TextDatabase(directory, calls), Database::Error);
}

}  // namespace folianto
