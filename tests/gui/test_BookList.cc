#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtkmm/treeview.h>

#include "tests/support/CaseName.h"
#include "tests/support/WindowHarness.h"

namespace folianto {

namespace {

// A value that a text layout could set on more than one line: a value holds no line feed, but
// any other byte.
struct OddValue {
    const char* name;
    std::string value;
};

// A 64 KiB note of words, with no line break.
std::string longNote() {
    std::string note;
    while (note.size() < 65536)
        note += "word" + std::to_string(note.size() % 97) + " ";
    return note;
}

class BookListRowsTest : public WindowHarness, public ::testing::WithParamInterface<OddValue> {};

// The list gives every row the height of its first (fixed-height mode), so that a cell of two
// lines would make every row taller, or be cut in half in a later row. Every cell is one line,
// whether the odd value is in the first row or a later one, in any column.
TEST_P(BookListRowsTest, EveryCellIsOneLineHigh) {
    const std::string& odd = GetParam().value;
    writeFile(path, "A first" + odd + "\n" + odd + "author\ngenre" + odd + "\nnote" + odd + "\n" +
                        "B plain\nauthor\ngenre\nnote\n" + "C later" + odd + "\n" + odd +
                        "author\ngenre" + odd + "\nnote" + odd + "\n");
    open();
    Gtk::TreeView* view = list();
    auto model = view->get_model();
    ASSERT_EQ(model->children().size(), 3u);
    for (auto column : view->get_columns()) {
        // Each row's height as the list measures a row.
        std::vector<int> heights;
        for (const auto& row : model->children()) {
            column->cell_set_cell_data(model, row, false, false);
            int x = 0, y = 0, width = 0, height = 0;
            column->cell_get_size(Gdk::Rectangle(), x, y, width, height);
            heights.push_back(height);
        }
        // The plain row's height, as every row's.
        EXPECT_EQ(heights, std::vector<int>(3, heights[1])) << column->get_title();
        Gdk::Rectangle area;
        view->get_background_area(Gtk::TreeModel::Path("0"), *column, area);
        EXPECT_GE(area.get_height(), heights[1]) << column->get_title();
    }
}

INSTANTIATE_TEST_SUITE_P(
    BookList, BookListRowsTest,
    ::testing::Values(OddValue{"a carriage return", "\r"},
                      OddValue{"carriage returns between words", " one\rtwo\r\rthree"},
                      OddValue{"a line separator", " one\u2028two"},
                      OddValue{"a paragraph separator", " one\u2029two"},
                      OddValue{"a vertical tab and a form feed", " one\vtwo\fthree"},
                      OddValue{"a 64 KiB value of words", " " + longNote()}),
    CaseName());

} // namespace

} // namespace folianto
