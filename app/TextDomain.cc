#include "app/TextDomain.h"

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include <glib/gi18n-lib.h>

namespace folianto {

namespace {

#ifdef FOLIANTO_BUILT_PROGRAM
// The program's own file, links resolved; empty when the system does not say.
std::string runningProgram() {
    const std::unique_ptr<char, decltype(&std::free)> path(realpath("/proc/self/exe", nullptr),
                                                           &std::free);
    return path ? std::string(path.get()) : std::string();
}

// Whether the program running is the one the build tree made (and not an installed copy,
// which lives under the install prefix). The build tree's program takes the build tree's
// translations, so that it speaks the user's language before anything is installed.
bool runsFromBuildTree() {
    const std::unique_ptr<char, decltype(&std::free)> built(
        realpath(FOLIANTO_BUILT_PROGRAM, nullptr), &std::free);
    return built && runningProgram() == built.get();
}
#endif

// The build tree's translations for the build tree's program, else the installed ones. A build
// configured without the build tree's path (a Debian package's) always takes the installed ones.
const char* localeFolder() {
#ifdef FOLIANTO_BUILT_PROGRAM
    if (runsFromBuildTree())
        return FOLIANTO_BUILD_LOCALE_DIR;
#endif
    return FOLIANTO_LOCALE_DIR;
}

} // namespace

void useTextDomain() {
    std::setlocale(LC_ALL, "");
    bindtextdomain(GETTEXT_PACKAGE, localeFolder());
    // GTK takes UTF-8 only, whatever the locale's own character set.
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);
}

}  // namespace folianto
