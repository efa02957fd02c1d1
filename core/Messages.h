#pragma once

// The texts the program says to the user, word for word: in the window's message boxes, on
// standard output at the end, and in the failure log. The texts of the message boxes are
// marked for the translations (xgettext's gettext_noop): the window translates them when it
// shows them, while standard output and the log always get them in English as they stand.
#ifndef gettext_noop
#define gettext_noop(text) text
#endif

namespace messages {

// The catalogue file can be neither read nor created; every request answers with this.
inline constexpr char noDatabase[] = gettext_noop("unable to open database");
// A save that failed; the file keeps its old content.
inline constexpr char saveFailed[] = gettext_noop("unable to save database");
// The line after a failed final save, on standard output.
inline constexpr char noConsistency[] = "unable to guarantee data consistensy";
// Memory ran out in the middle of a request, which then changed nothing.
inline constexpr char outOfMemory[] = gettext_noop("out of memory; nothing was changed");
inline constexpr char lineBreak[] = gettext_noop("a book's texts cannot hold line breaks");
inline constexpr char notImplemented[] =
    gettext_noop("sorry, but this feature isn't implemented yet");
// What the failure log "log.txt" gets when the program ends in an error.
inline constexpr char unexpectedError[] = "an unexpected error occured";

} // namespace messages
