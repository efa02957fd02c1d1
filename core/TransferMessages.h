#pragma once

namespace folianto {

// The texts of moving books in and out of the catalogue (--import, --export and a file
// dropped on the window), word for word. The reasons follow "FILE:LINE: " on standard error
// and in the window's message box. They are marked for the translations (xgettext's
// gettext_noop) and stay English here: the program translates them where it prints or shows
// them, so that reading and writing the files needs no locale.
#ifndef gettext_noop
#define gettext_noop(text) text
#endif

namespace transferMessages {

// Why a file cannot be imported or exported, after "FILE:LINE: ".
// TRANSLATORS: the system's description of the error, such as "No such file or directory".
inline constexpr char cannotRead[] = gettext_noop("cannot be read: %s");
inline constexpr char notRegular[] =
    gettext_noop("cannot be imported: it is not a regular file (a folder, a pipe or a device)");
inline constexpr char notText[] = gettext_noop("holds a NUL byte: this is not a text file");
inline constexpr char unterminatedQuote[] =
    gettext_noop("a quoted value opened here is never closed");
inline constexpr char noHeader[] =
    gettext_noop("the file is empty: a header row naming the columns is needed");
inline constexpr char noTitleColumn[] =
    gettext_noop("the header row names no title column (title or book)");
// A row of a site's export that does not split into the header's columns, in English; the
// translations take the plural form of gui/MessageText.cc, which has these two as its ids.
inline constexpr char valueCount[] = "%lu values where the header names %lu";
inline constexpr char oneValueCount[] = "%lu value where the header names %lu";
inline constexpr char overCatalogue[] =
    gettext_noop("the export would write over the catalogue itself");
inline constexpr char cannotWrite[] = gettext_noop("cannot be written");
// A name that is another user's link in a folder that others may write to, after "FILE: ".
inline constexpr char plantedLink[] = gettext_noop(
    "is another user's link in a folder that others may write to: it is not followed");

// The command line's refusals.
inline constexpr char unknownFormat[] =
    // TRANSLATORS: the name given to --format.
    gettext_noop("--format %s: unknown export format (folianto or goodreads)");
inline constexpr char importAndExport[] =
    gettext_noop("--import and --export cannot be given together");
inline constexpr char formatWithoutExport[] = gettext_noop("--format goes with --export");
// TRANSLATORS: the option, --import or --export, given "" as its file.
inline constexpr char emptyFileName[] = gettext_noop("%s needs a file name, not an empty one");

// The names of the layouts, in the summary of an import.
// TRANSLATORS: the layouts of an imported file, the names of the programs and sites as they
// are, in "Imported 3 books from FILE (Goodreads export): ...".
inline constexpr char goodreadsLayout[] = gettext_noop("Goodreads export");
inline constexpr char calibreLayout[] = gettext_noop("Calibre catalogue");
inline constexpr char libraryThingLayout[] = gettext_noop("LibraryThing export");
inline constexpr char storyGraphLayout[] = gettext_noop("StoryGraph export");
inline constexpr char hardcoverLayout[] = gettext_noop("Hardcover export");
inline constexpr char bookWyrmLayout[] = gettext_noop("BookWyrm export");
inline constexpr char namedLayout[] = gettext_noop("named columns");

} // namespace transferMessages

}  // namespace folianto
