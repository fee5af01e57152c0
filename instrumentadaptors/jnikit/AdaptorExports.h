#pragma once

#include <jni.h>

// The two data exports every adaptor library carries: <lib>_version, the release of the host
// product, and <lib>_build_date, as "Aug  5 2015" (the compiler's __DATE__ has that form).
#define HARLO_ADAPTOR_DATA_EXPORTS(lib)                      \
    extern "C" {                                             \
    JNIEXPORT extern const char* const lib##_version;        \
    JNIEXPORT extern const char* const lib##_build_date;     \
    }                                                        \
    const char* const lib##_version = HARLO_ADAPTOR_VERSION; \
    const char* const lib##_build_date = __DATE__;
