// Fuzz target of the catalogue file's reader and of TextDatabase's load and save.
//
// Any bytes become "books.txt" in a scratch directory. The database built over it must hold
// exactly the catalogue that an independent reading of the bytes gives (records of four
// lines, reading stopping at the first record that is not whole, the first of two records
// with one title winning, a last "misc" line without its line break read when it is not
// empty). A save must then leave the file holding exactly the book writer's records, each
// followed by a line break, and nothing else in the directory; a reload must give the same
// catalogue again, title for title and value for value, in the same order.
//
// The save is the one of the database's destructor, the save that every run of the program
// ends with; each load and each save takes a buffer of its own, which makes up most of the
// time of one input under AddressSanitizer, so the target makes no more of them than it must.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "Book.h"
#include "BookFile.h"
#include "BookSet.h"
#include "FuzzSupport.h"
#include "TextDatabase.h"

namespace {

using Values = std::array<std::string, 4>;
// Titles to the four values, ordered byte by byte as the catalogue is.
using Catalogue = std::map<std::string, Values>;

// The catalogue that the file's bytes hold, read without the program's reader: a value runs
// up to the next line break, or to the end of the file when no line break is left; a value
// that would start at the end of the file is missing and ends the reading.
Catalogue expectedCatalogue(const std::string& bytes) {
    Catalogue catalogue;
    std::size_t position = 0;
    for (;;) {
        Values values;
        for (auto& value : values) {
            if (position == bytes.size())
                return catalogue;
            std::size_t lineBreak = bytes.find('\n', position);
            if (lineBreak == std::string::npos)
                lineBreak = bytes.size();
            value = bytes.substr(position, lineBreak - position);
            position = lineBreak == bytes.size() ? lineBreak : lineBreak + 1;
        }
        catalogue.emplace(values[0], values); // the first record of a title stays
    }
}

Values valuesOf(const Book& book) {
    const auto& keys = Book::keys();
    return {book.at(keys[0]), book.at(keys[1]), book.at(keys[2]), book.at(keys[3])};
}

std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0xf];
        }
    }
    return "\"" + out + "\"";
}

std::string describe(const Values& values) {
    return printable(values[0]) + " / " + printable(values[1]) + " / " + printable(values[2]) +
           " / " + printable(values[3]);
}

void expectSame(const Catalogue& expected, const BookSet& books, const char* when) {
    if (books.size() != expected.size())
        fuzz::finding(std::string(when) + ": " + std::to_string(books.size()) +
                      " books where " + std::to_string(expected.size()) + " were expected");
    auto wanted = expected.begin();
    for (const Book& book : books) {
        const Values values = valuesOf(book);
        if (values != wanted->second)
            fuzz::finding(std::string(when) + ": book " + describe(values) + " where " +
                          describe(wanted->second) + " was expected");
        ++wanted;
    }
}

Catalogue catalogueOf(const BookSet& books) {
    Catalogue catalogue;
    for (const Book& book : books)
        catalogue.emplace(book.at("book"), valuesOf(book));
    return catalogue;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        fuzz::finding("cannot write the input to " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fuzz::finding("cannot read " + path + " back");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a save of these books must leave in the file.
std::string writerOutput(const BookSet& books) {
    std::ostringstream out;
    for (const Book& book : books)
        out << book << '\n';
    return out.str();
}

void expectFile(const std::string& path, const std::string& expected, const char* when) {
    const std::string actual = readFile(path);
    if (actual != expected)
        fuzz::finding(std::string(when) + ": the file holds " + printable(actual) + " where " +
                      printable(expected) + " was expected");
    const auto directory = std::filesystem::path(path).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename() != "books.txt")
            fuzz::finding(std::string(when) + ": " + entry.path().string() + " left behind");
}

void run(const std::string& bytes) {
    const std::string path = fuzz::scratchDirectory("folianto-fuzz-load") + "/books.txt";
    writeFile(path, bytes);
    const Catalogue expected = expectedCatalogue(bytes);

    BookSet loaded;
    std::string saved;
    {
        TextDatabase database(path);
        loaded = database.books();
        expectSame(expected, loaded, "first load");
        if (readFile(path) != bytes)
            fuzz::finding("the load changed the file");
        saved = writerOutput(loaded);
    } // the destructor saves the catalogue
    expectFile(path, saved, "after the save");

    TextDatabase reloaded(path);
    expectSame(catalogueOf(loaded), reloaded.books(), "reload");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        run(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception& error) {
        fuzz::finding(std::string("exception: ") + error.what());
    } catch (...) {
        fuzz::finding("an exception of unknown type");
    }
    return 0;
}
