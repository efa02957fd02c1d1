// Fuzz target of the catalogue file's reader and writer, and of the save that replaces the
// file, all in memory.
//
// Any bytes are read as the catalogue file, from an in-memory stream, with the reader the
// database loads with. The records read must be exactly those of an independent reading of
// the bytes (records of four lines, reading stopping at the first record that is not whole, a
// last "misc" line without its line break read when it is not empty), and the catalogue the
// first record of each title. The bytes then stand as "books.txt" in a file system in memory
// (MemoryCalls, behind the system-call seam), and the catalogue is saved over them as the
// database saves it: the file must then hold exactly the writer's records, each followed by a
// line break, with nothing else left in the directory and no descriptor left open; reading it
// back must give the same catalogue, title for title and value for value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/Book.h"
#include "core/BookSet.h"
#include "database/file/BookFile.h"
#include "database/file/FileReplacer.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryCalls.h"

namespace folianto {

namespace {

using Values = std::array<std::string, 4>;
// Titles to the four values, ordered byte by byte as the catalogue is.
using Catalogue = std::map<std::string, Values>;

// The records that the file's bytes hold, read without the program's reader: a value runs up
// to the next line break, or to the end of the file when no line break is left; a value that
// would start at the end of the file is missing and ends the reading.
std::vector<Values> expectedRecords(const std::string& bytes) {
    std::vector<Values> records;
    std::size_t position = 0;
    for (;;) {
        Values values;
        for (auto& value : values) {
            if (position == bytes.size())
                return records;
            std::size_t lineBreak = bytes.find('\n', position);
            if (lineBreak == std::string::npos)
                lineBreak = bytes.size();
            value = bytes.substr(position, lineBreak - position);
            position = lineBreak == bytes.size() ? lineBreak : lineBreak + 1;
        }
        records.push_back(values);
    }
}

Catalogue catalogueOf(const std::vector<Values>& records) {
    Catalogue catalogue;
    for (const Values& values : records)
        catalogue.emplace(values[0], values); // the first record of a title stays
    return catalogue;
}

Values valuesOf(const Book& book) {
    const auto& keys = Book::keys();
    return {book.at(keys[Book::title]), book.at(keys[Book::author]), book.at(keys[Book::genre]),
            book.at(keys[Book::note])};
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

// What a save of these books must leave in the file.
std::string writerOutput(const BookSet& books) {
    std::ostringstream out;
    for (const Book& book : books)
        out << book << '\n';
    return out.str();
}

// Reads the bytes as the database loads its file: records in order, the first of a title
// kept. The records go to read as they come.
BookSet readCatalogue(const std::string& bytes, std::vector<Values>& read) {
    std::istringstream in(bytes);
    BookSet books;
    Book book;
    while (in >> book) {
        read.push_back(valuesOf(book));
        books.emplace_hint(books.end(), book);
    }
    if (in.bad())
        fuzz::finding("reading from memory failed");
    return books;
}

const std::string directory = "/catalogue";
const std::string path = directory + "/books.txt";

void run(const std::string& bytes) {
    std::vector<Values> read;
    const BookSet loaded = readCatalogue(bytes, read);
    const std::vector<Values> expected = expectedRecords(bytes);
    if (read != expected)
        fuzz::finding(std::to_string(read.size()) + " records read where " +
                      std::to_string(expected.size()) + " were expected" +
                      (read.empty() || expected.empty() ? ""
                                                        : ", the first " + describe(read[0]) +
                                                              " where " + describe(expected[0])));
    expectSame(catalogueOf(expected), loaded, "load");

    // Never destroyed: libFuzzer may end the process from any thread.
    static MemoryCalls* const calls = new MemoryCalls(directory);
    static FileReplacer* const replacer = new FileReplacer(*calls);
    calls->clear();
    calls->setFile(path, bytes);
    const FileReplacer::Outcome save = replacer->replace(path, [&loaded](std::ostream& out) {
        for (const Book& book : loaded)
            out << book << '\n';
    });
    if (!save.saved)
        fuzz::finding("the save into memory failed");
    const std::string written = writerOutput(loaded);
    if (calls->files().size() != 1 || calls->files().count(path) != 1)
        fuzz::finding("the save left " + std::to_string(calls->files().size()) +
                      " files in the directory");
    const std::string& content = calls->files().at(path);
    if (content != written)
        fuzz::finding("the file holds " + printable(content) + " where " + printable(written) +
                      " was expected");
    if (calls->openDescriptors() != 0)
        fuzz::finding("the save left " + std::to_string(calls->openDescriptors()) +
                      " descriptors open");

    std::vector<Values> reread;
    expectSame(catalogueOf(loaded), readCatalogue(content, reread), "reload");
}

} // namespace

}  // namespace folianto

using namespace folianto;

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
