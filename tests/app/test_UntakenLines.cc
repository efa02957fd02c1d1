// A hand-edited books.txt with lines the reader cannot take: the program keeps the file as it
// was beside it, as books.txt~, before a save writes over those lines.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"
#include "tests/support/SameBytes.h"

namespace folianto {

namespace program {

namespace {

const std::string duneSF = "Dune\nFrank Herbert\nSF\n\n";

// A books.txt edited by hand, and what the program saves of it.
struct Edited {
    const char* name;
    std::string edited, saved;
};

class EditedTest : public ProgramTest, public ::testing::WithParamInterface<Edited> {};

TEST_P(EditedTest, LinesTheReaderCannotTakeAreKeptBesideTheCatalogue) {
    const Edited& c = GetParam();
    writeFile(path, c.edited);
    writeFile(dir.file("books.txt~"), "an older copy");
    start();
    mainWindowOnly();
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0) << c.name;
    EXPECT_PRED_FORMAT2(sameBytes, file(), c.saved) << c.name;
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("books.txt~")), c.edited) << c.name;
    // The older copy is not lost: it keeps the first number.
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("books.txt.~1~")), "an older copy")
        << c.name;
    EXPECT_EQ(dir.listing(), "books.txt books.txt.~1~ books.txt~") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, EditedTest,
    ::testing::Values(Edited{"a last book whose empty note lacks its line break",
                             duneSF + "Emma\nJane Austen\nNovel\n", duneSF},
                      Edited{"a second record with a title already read",
                             duneSF + "Dune\nother\n\n\n", duneSF}),
    CaseName());

} // namespace

} // namespace program

}  // namespace folianto
