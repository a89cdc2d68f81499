#pragma once

// The library is built with hidden visibility; only what carries this mark is exported (and the
// linker's version script, Audrix.map, keeps everything else local). Valid in C and C++.
#if defined(__GNUC__) || defined(__clang__)
#define AUDRIX_API __attribute__((visibility("default")))
#else
#define AUDRIX_API
#endif
