/*
 * Opens a shared library with dlopen and resolves its symbols with dlsym, both under one mutex.
 * Symbols can be had after open has succeeded, and their addresses end with the object, whose
 * destructor closes the library.
 */
#include "jnikit/SharedLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

namespace harlo::jnikit {

SharedLibrary::~SharedLibrary() {
    if (handle_) dlclose(handle_);
}

bool SharedLibrary::open(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once a library is open, a further call succeeds without looking at its name.
    if (handle_) return true;
    if (name.find('/') != std::string::npos) {
        handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    } else {
        for (const std::string& file : {"lib" + name + ".so", name + ".so"}) {
            handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle_) break;
        }
    }
    return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handle_) return nullptr;
    auto it = symbols_.find(name);
    if (it != symbols_.end()) return it->second;
    void* address = dlsym(handle_, name);
    // A failed lookup is kept as null too and is not tried again.
    symbols_.emplace(name, address);
    return address;
}

std::string librarySetting(const char* variable, const char* defaultName) {
    const char* value = std::getenv(variable);
    return value && *value ? std::string(value) : std::string(defaultName);
}

}  // namespace harlo::jnikit
