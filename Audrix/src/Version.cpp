#include "Audrix/Version.h"

// `extern` because a const object at namespace scope would otherwise have internal linkage.
extern "C" {

AUDRIX_API extern const double AudrixVersionNumber = 1.0;
AUDRIX_API extern const unsigned char AudrixVersionString[] =
    "@(#)PROGRAM:Audrix  PROJECT:Melobar-1\n";
}
