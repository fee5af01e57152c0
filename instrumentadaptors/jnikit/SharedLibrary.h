#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace harlo::jnikit {

// A vendor library opened at run time. The name x (the vendor's x.dll) is looked up as libx.so
// and then x.so on the library path; a name with a '/' is opened as the path it is.
// Symbols are resolved by name at first use and kept.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool open(const std::string& name);
    bool isOpen() const { return handle_ != nullptr; }
    void* symbol(const char* name);

private:
    void* handle_ = nullptr;
    std::mutex mutex_;  // completions and Java threads may resolve at the same time
    std::unordered_map<std::string, void*> symbols_;
};

// The library name an adaptor uses: the environment variable's value when set, else the default.
std::string librarySetting(const char* variable, const char* defaultName);

}  // namespace harlo::jnikit
