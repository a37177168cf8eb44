#pragma once

// Checkpoints of the start-up, printed only by a build configured with -DNOLVAR_STARTUP_TRACE=ON (for
// bench/startup_trace.py); elsewhere they compile to nothing.

#ifdef NOLVAR_STARTUP_TRACE
#include <cstdio>
#include <ctime>

namespace core {
inline void traceStartup(const char* checkpoint)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "nolvar-trace %lld.%09ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec, checkpoint);
}
} // namespace core

#define NOLVAR_TRACE(checkpoint) ::core::traceStartup(checkpoint)
#else
#define NOLVAR_TRACE(checkpoint) static_cast<void>(0)
#endif
