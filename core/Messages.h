#pragma once

namespace folianto {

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

// Why a search gave no books (core/SearchFailure), as its English what() says it and, marked
// here, as the window translates it. The time limit's sentences have plural forms: the window
// takes those of gui/MessageText.cc, which has these two as its ids.
inline constexpr char searchUnsupported[] = gettext_noop("the search does not support %s");
inline constexpr char searchTimeLimitSeconds[] =
    "the search was stopped after %lu seconds: the pattern takes too long to match";
inline constexpr char searchTimeLimitMilliseconds[] =
    "the search was stopped after %lu milliseconds: the pattern takes too long to match";
// Never shown: the window that stops a search is closing.
inline constexpr char searchStopped[] = "the search was stopped";
inline constexpr char searchEnded[] =
    gettext_noop("the search failed: the process that matched the pattern ended with %s");
// TRANSLATORS: why the search's process ended: "signal 11", "status 3".
inline constexpr char bySignal[] = gettext_noop("signal %s");
inline constexpr char withStatus[] = gettext_noop("status %s");
inline constexpr char searchIncomplete[] =
    gettext_noop("the search failed: its answer was incomplete");
inline constexpr char searchUnknown[] = gettext_noop("the search failed for an unknown reason");
// TRANSLATORS: the system's description of the error, such as "Cannot allocate memory".
inline constexpr char searchCannotStart[] = gettext_noop("cannot start the search: %s");
inline constexpr char searchCannotRead[] = gettext_noop("cannot read the search: %s");

} // namespace messages

}  // namespace folianto
