# The compiler settings every Folianto build shares: the program's, the tests', the
# benchmarks' and the fuzz targets'.
#   FOLIANTO_WARNINGS          the warnings every source is compiled with, kept clean
#   FOLIANTO_SANITIZER_FLAGS   AddressSanitizer and UndefinedBehaviorSanitizer, compile side;
#                              undefined behaviour aborts at once instead of going on
#   FOLIANTO_SANITIZER_LINK    the same, link side
set(FOLIANTO_WARNINGS -Wall -Wextra -Wpedantic)
set(FOLIANTO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
set(FOLIANTO_SANITIZER_LINK -fsanitize=address,undefined)
