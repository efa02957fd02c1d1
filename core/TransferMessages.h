#pragma once

// The texts of moving books in and out of the catalogue (--import, --export and a file
// dropped on the window), word for word. The reasons follow "FILE:LINE: " on standard error
// and in the window's message box.
namespace transferMessages {

inline constexpr char cannotRead[] = "cannot be read";
inline constexpr char notText[] = "holds a NUL byte: this is not a text file";
inline constexpr char unterminatedQuote[] = "a quoted value opened here is never closed";
inline constexpr char noHeader[] = "the file is empty: a header row naming the columns is needed";
inline constexpr char noTitleColumn[] =
    "the header row names no title column (title or book)";
inline constexpr char overCatalogue[] = "the export would write over the catalogue itself";
inline constexpr char cannotWrite[] = "cannot be written";
inline constexpr char unknownFormat[] = "unknown export format (folianto or goodreads)";
inline constexpr char importAndExport[] = "--import and --export cannot be given together";
inline constexpr char formatWithoutExport[] = "--format goes with --export";

// The summary of an import: "Imported N books from NAME (LAYOUT): N already present, N values
// with line breaks joined into one line."
inline constexpr char importedStart[] = "Imported ";
inline constexpr char importedBooksFrom[] = " books from ";
inline constexpr char alreadyPresent[] = " already present, ";
inline constexpr char joinedValues[] = " values with line breaks joined into one line.";
// The summary of an export to a file: "Exported N books to NAME."
inline constexpr char exportedStart[] = "Exported ";
inline constexpr char exportedBooksTo[] = " books to ";

// The question when a file is dropped on the window: "Import N books from NAME?"
inline constexpr char askImportStart[] = "Import ";
inline constexpr char askImportBooksFrom[] = " books from ";
inline constexpr char askImportEnd[] = "?";

// The names of the layouts, in the summary.
inline constexpr char goodreadsLayout[] = "Goodreads export";
inline constexpr char calibreLayout[] = "Calibre catalogue";
inline constexpr char libraryThingLayout[] = "LibraryThing export";
inline constexpr char namedLayout[] = "named columns";

} // namespace transferMessages
