// Loads a kernel by file name, as the host would, for the benchmark programs.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "zorvic/KernelLibrary.h"

inline std::unique_ptr<zorvic::KernelLibrary> loadKernel(const char* name) {
    std::string error;
    auto library = zorvic::KernelLibrary::open(ZVX_KERNEL_DIR, name, &error);
    if (!library) std::fprintf(stderr, "%s\n", error.c_str());
    return library;
}
