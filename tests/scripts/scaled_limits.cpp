// Prints the tests' scaled file limits, one name=value a line, so that an
// entry that runs a script on stand-ins checks what the script hands out
// against the limits themselves.
#include "FileLimitTesting.h"

#include <cstdio>

int main()
{
    const FileLimits limits = scaledFileLimits();
    std::printf("modelTextSize=%lld\n", static_cast<long long>(limits.modelTextSize));
    std::printf("transferTextSize=%lld\n", static_cast<long long>(limits.transferTextSize));
    return 0;
}
