#include "VeltrixKit/Simulator/AppClock.h"

namespace veltrix::AppClock {

// On the simulator the dynamic loader's interpose section redirects the
// clock calls; on Linux the same wrappers are found first through
// LD_PRELOAD and reach the real functions with dlsym(RTLD_NEXT).
const std::string_view source = R"APPCLOCK(/* Shifts the app's wall clock by a fixed offset from the moment it loads. */
#ifndef __APPLE__
#include <dlfcn.h>
#ifndef RTLD_NEXT
#define RTLD_NEXT ((void *)-1l)
#endif
#else
#include <CoreFoundation/CoreFoundation.h>
#endif
#include <stdint.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

static double veltrix_offset = 0;

#ifdef __APPLE__
#define LUMENO_INTERPOSE(replacement, replaced) \
    __attribute__((used)) static struct { const void *replacement_; const void *replaced_; } \
    veltrix_interpose_##replaced __attribute__((section("__DATA,__interpose"))) = \
    { (const void *)(unsigned long)&replacement, (const void *)(unsigned long)&replaced };
#define REAL(name) name
#else
#define LUMENO_INTERPOSE(replacement, replaced)
static void *veltrix_real(const char *name) { return dlsym(RTLD_NEXT, name); }
#define REAL(name) ((__typeof__(&name))veltrix_real(#name))
#endif

__attribute__((constructor)) static void veltrix_clock_load(void) {
    const char *start = getenv("LUMENO_CLOCK_START");
    if (start == NULL) return;
    struct timespec now;
    if (REAL(clock_gettime)(CLOCK_REALTIME, &now) != 0) return;
    veltrix_offset = strtod(start, NULL) - ((double)now.tv_sec + (double)now.tv_nsec / 1e9);
}

int veltrix_clock_gettime(clockid_t clock, struct timespec *result) {
    int status = REAL(clock_gettime)(clock, result);
    if (status == 0 && result != NULL && clock == CLOCK_REALTIME && veltrix_offset != 0) {
        double shifted = (double)result->tv_sec + (double)result->tv_nsec / 1e9 + veltrix_offset;
        result->tv_sec = (time_t)shifted;
        result->tv_nsec = (long)((shifted - (double)result->tv_sec) * 1e9);
    }
    return status;
}
LUMENO_INTERPOSE(veltrix_clock_gettime, clock_gettime)

#ifdef __APPLE__
uint64_t veltrix_clock_gettime_nsec_np(clockid_t clock) {
    uint64_t value = clock_gettime_nsec_np(clock);
    if (clock == CLOCK_REALTIME && veltrix_offset != 0)
        return (uint64_t)((int64_t)value + (int64_t)(veltrix_offset * 1e9));
    return value;
}
LUMENO_INTERPOSE(veltrix_clock_gettime_nsec_np, clock_gettime_nsec_np)
#endif

int veltrix_gettimeofday(struct timeval *result, void *zone) {
    int status = REAL(gettimeofday)(result, zone);
    if (status == 0 && result != NULL && veltrix_offset != 0) {
        double shifted = (double)result->tv_sec + (double)result->tv_usec / 1e6 + veltrix_offset;
        result->tv_sec = (time_t)shifted;
        result->tv_usec = (suseconds_t)((shifted - (double)result->tv_sec) * 1e6);
    }
    return status;
}
LUMENO_INTERPOSE(veltrix_gettimeofday, gettimeofday)

time_t veltrix_time(time_t *result) {
    time_t value = REAL(time)(NULL) + (time_t)veltrix_offset;
    if (result != NULL) *result = value;
    return value;
}
LUMENO_INTERPOSE(veltrix_time, time)

#ifdef __APPLE__
CFAbsoluteTime veltrix_cf_now(void) { return CFAbsoluteTimeGetCurrent() + veltrix_offset; }
LUMENO_INTERPOSE(veltrix_cf_now, CFAbsoluteTimeGetCurrent)
#else
/* Without an interpose section the wrappers take the functions' own names. */
int clock_gettime(clockid_t clock, struct timespec *result) { return veltrix_clock_gettime(clock, result); }
int gettimeofday(struct timeval *result, void *zone) { return veltrix_gettimeofday(result, zone); }
time_t time(time_t *result) { return veltrix_time(result); }
#endif
)APPCLOCK";

}  // namespace veltrix::AppClock
