// A hand-edited books.txt with lines the reader cannot take: the program keeps the file as it
// was beside it, as books.txt~, before a save writes over those lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/app/ProgramTest.h"
#include "tests/support/SameBytes.h"

namespace program {

TEST_F(ProgramTest, LinesTheReaderCannotTakeAreKeptBesideTheCatalogue) {
    struct Case {
        const char* name;
        std::string edited, saved;
    };
    const std::string dune = "Dune\nFrank Herbert\nSF\n\n";
    for (const Case& c :
         {Case{"a last book whose empty note lacks its line break",
               dune + "Emma\nJane Austen\nNovel\n", dune},
          Case{"a second record with a title already read", dune + "Dune\nother\n\n\n", dune}}) {
        writeFile(path, c.edited);
        for (const char* name : {"books.txt~", "books.txt.~1~", "books.txt.~2~"})
            ::unlink(dir.file(name).c_str());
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
}

} // namespace program
