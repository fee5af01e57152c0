/*
 * Loads a kernel's shared library, finds its zvxFunction entry point and runs it inside a
 * CallFrame. Loading problems are reported as null plus a text, while errors thrown by the kernel
 * are turned into a CallResult. After a successful call the outputs are moved out of the frame
 * before it frees what is left.
 */
#include "zorvic/KernelLibrary.h"

#include <dlfcn.h>

#include <exception>
#include <utility>

#include "zorvic/CallFrame.h"
#include "zorvic/HostError.h"

namespace zorvic {
namespace {

// Accepts ASCII letters, digits and underscores, so separators and dots are refused: "a/b" and
// "a.so" both fail.
bool isPlainName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

void setError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

}  // namespace

void KernelLibrary::Closer::operator()(void* handle) const {
    if (handle != nullptr) dlclose(handle);
}

KernelLibrary::KernelLibrary(std::unique_ptr<void, Closer> handle, zvxGateway gateway,
                             std::string path)
    : handle_(std::move(handle)), gateway_(gateway), path_(std::move(path)) {}

KernelLibrary::~KernelLibrary() = default;

std::unique_ptr<KernelLibrary> KernelLibrary::open(const std::string& folder,
                                                   const std::string& name, std::string* error) {
    if (!isPlainName(name)) {
        setError(error, "Invalid kernel name: " + name);
        return nullptr;
    }
    return openFile(folder + "/" + name + ".so", error);
}

std::unique_ptr<KernelLibrary> KernelLibrary::openFile(const std::string& path,
                                                       std::string* error) {
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a call. RTLD_LOCAL
    // keeps this library's symbols, zvxFunction among them, from resolving references in libraries
    // loaded later.
    std::unique_ptr<void, Closer> handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* reason = dlerror();
        setError(error, reason != nullptr ? reason : "cannot open " + path);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(handle.get(), "zvxFunction");
    if (symbol == nullptr) {
        setError(error, path + " has no zvxFunction");
        // Returning destroys handle, which closes the library again.
        return nullptr;
    }
    auto gateway = reinterpret_cast<zvxGateway>(symbol);
    // The object keeps the handle because the gateway pointer is valid only while the library is
    // loaded.
    return std::unique_ptr<KernelLibrary>(new KernelLibrary(std::move(handle), gateway, path));
}

CallResult KernelLibrary::call(Host& host, int nlhs,
                               const std::vector<const Array*>& inputs) const {
    CallResult result;
    CallFrame frame(host);
    // The host always offers one slot, so a kernel may return a value nobody asked for.
    std::vector<Array*> slots(static_cast<size_t>(nlhs > 1 ? nlhs : 1), nullptr);
    // The gateway gets a copy of the pointer list, so overwriting its entries does not alter the
    // caller's vector.
    std::vector<const Array*> arguments = inputs;
    try {
        gateway_(nlhs, slots.data(), static_cast<int>(arguments.size()), arguments.data());
        // Reached only if the gateway returns normally. After a caught error ok stays false and
        // outputs stays empty. The specific handlers below must precede std::exception, which
        // would otherwise catch their errors too.
        result.ok = true;
    } catch (const HostError& e) {
        result.identifier = e.identifier();
        result.message = e.what();
    } catch (const std::bad_alloc&) {
        result.identifier = "ZORVIC:outOfMemory";
        result.message = "Out of memory.";
    } catch (const std::exception& e) {
        result.identifier = "ZORVIC:kernelException";
        result.message = e.what();
    }
    if (result.ok) {
        for (Array* slot : slots) {
            // If two slots hold the same array, the first claim takes it and the second finds
            // nothing, so that slot gets a duplicate. The original is still alive in outputs at
            // that point.
            std::unique_ptr<Array> owned = frame.claim(slot);
            // A slot pointing at an input gets a copy: the caller owns the input.
            if (!owned && slot != nullptr) owned = slot->duplicate();
            result.outputs.push_back(std::move(owned));
        }
    }
    // Called explicitly to obtain the count of blocks left behind; the frame's destructor would
    // free them without reporting it.
    result.reclaimedBlocks = frame.reclaimBlocks();
    return result;
}

}  // namespace zorvic
