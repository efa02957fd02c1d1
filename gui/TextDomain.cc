#include "gui/TextDomain.h"

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include <glib/gi18n-lib.h>

namespace {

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

} // namespace

void useTextDomain() {
    std::setlocale(LC_ALL, "");
    bindtextdomain(GETTEXT_PACKAGE,
                   runsFromBuildTree() ? FOLIANTO_BUILD_LOCALE_DIR : FOLIANTO_LOCALE_DIR);
    // GTK takes UTF-8 only, whatever the locale's own character set.
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);
}
