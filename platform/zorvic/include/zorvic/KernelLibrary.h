// A kernel library opened by file name, and the host's call of its gateway.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zorvic/Array.h"
#include "zorvic/CallResult.h"
#include "zorvic/Host.h"

namespace zorvic {

class ZORVIC_API KernelLibrary {
public:
    // Opens <folder>/<name>.so; the name is a plain identifier, never a path. Null with a
    // reason in *error when the name is refused, the file does not load or has no gateway.
    static std::unique_ptr<KernelLibrary> open(const std::string& folder, const std::string& name,
                                               std::string* error);
    // Opens the library at this path.
    static std::unique_ptr<KernelLibrary> openFile(const std::string& path, std::string* error);

    ~KernelLibrary();
    KernelLibrary(const KernelLibrary&) = delete;
    KernelLibrary& operator=(const KernelLibrary&) = delete;

    const std::string& path() const { return path_; }

    // Calls the gateway with nlhs requested outputs. An error raised by the kernel comes back
    // in the result; in-place changes it made to the inputs before it stay.
    CallResult call(Host& host, int nlhs, const std::vector<const Array*>& inputs) const;

private:
    struct Closer {
        void operator()(void* handle) const;
    };

    KernelLibrary(std::unique_ptr<void, Closer> handle, zvxGateway gateway, std::string path);

    std::unique_ptr<void, Closer> handle_;
    zvxGateway gateway_;
    std::string path_;
};

}  // namespace zorvic
