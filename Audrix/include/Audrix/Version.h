#pragma once

#include "Audrix/Export.h"

#ifdef __cplusplus
extern "C" {
#endif

// The library's version: 1.0, and its what-string ending in a line feed.
AUDRIX_API extern const double AudrixVersionNumber;
AUDRIX_API extern const unsigned char AudrixVersionString[];

#ifdef __cplusplus
}
#endif
