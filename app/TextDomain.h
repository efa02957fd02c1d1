#pragma once

namespace folianto {

// Takes the user's locale from the environment and binds the program's text domain,
// "folianto", to the folder of its translations: the build tree's when this is the program
// of the build tree, the installed one otherwise. Called first thing, before the command line
// is read, so that the help and the command line's errors are in the user's language too.
void useTextDomain();

}  // namespace folianto
