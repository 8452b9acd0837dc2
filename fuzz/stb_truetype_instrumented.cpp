// stb_truetype compiled into the font fuzz target, so the fuzzer sees its
// branches and AddressSanitizer its reads: the game links Debian's shared
// build, whose functions these take the place of in this program. Its
// assertions stay on (the Debian build keeps them), whatever NDEBUG says.
#include <cstdlib>

#define STBTT_assert(x) ((x) ? (void)0 : std::abort())
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
