/*
 * Checks a locale by loading it before exporting it as LC_ALL, which programs started afterwards
 * inherit. The destructor removes LC_ALL and leaves LANGUAGE unset.
 */
#include "tests/support/ProgramLocale.h"

#include <locale.h>

#include <cstdlib>

namespace folianto {

ProgramLocale::~ProgramLocale() {
    ::unsetenv("LC_ALL");
}

::testing::AssertionResult ProgramLocale::use(const std::string& locale) {
    // Debian's locales-all holds every locale, ready to use.
    locale_t usable = ::newlocale(LC_ALL_MASK, locale.c_str(), nullptr);
    if (!usable)
        return ::testing::AssertionFailure() << "the locale " << locale << " is not installed";
    ::freelocale(usable);
    ::setenv("LC_ALL", locale.c_str(), 1);
    ::unsetenv("LANGUAGE");
    return ::testing::AssertionSuccess();
}

}  // namespace folianto
