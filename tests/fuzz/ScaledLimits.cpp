// Linked into the <target>_scaled variants: the reader runs at the tests'
// scaled file limits, which lie within a fuzzed input's length, so that
// every size limit is met and passed.
#include "FileLimitTesting.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // For the whole run, as the limits are taken anew by each reading.
    static const ScaledFileLimits scaled;
    return 0;
}
