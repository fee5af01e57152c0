/*
 * Forwards each SICL call to the vendor library, which is bound at run time, so the adaptor loads
 * without it. Every method gets its function pointer from fn, which opens the library if needed,
 * and then passes its arguments on unchanged. Most go through SICL_CALL, which answers
 * kSiclNoInterface when there is no pointer. Methods that must work on the result afterwards, or
 * that return a session, write those steps out themselves.
 */
#include "gpib/SiclLibrary.h"

#include <algorithm>
#include <array>

namespace harlo::gpib {

namespace {
// igetlulist writes the units and an end mark into the caller's list.
constexpr std::size_t kLuListRoom = 33;
}  // namespace

// The cast is unchecked: Fn has to match the C signature of the named function exactly, or the
// arguments arrive garbled. Callers test the pointer before they use it.
template <typename Fn>
Fn SiclLibrary::fn(const char* name) {
    if (!library_.open(name_)) return nullptr;
    return reinterpret_cast<Fn>(library_.symbol(name));
}

// The macro returns from the method that uses it, so nothing placed after it would run. Commas
// inside the function type are harmless because they stand within its parentheses.
#define SICL_CALL(type, name, ...)          \
    do {                                    \
        auto f = fn<type>(name);            \
        if (!f) return kSiclNoInterface;    \
        return f(__VA_ARGS__);              \
    } while (0)

// The result is a session and not an error number, so a missing library has to give 0;
// kSiclNoInterface would pass for session 24.
int SiclLibrary::iopen(const std::string& address) {
    auto f = fn<int (*)(const char*)>("iopen");
    return f ? f(address.c_str()) : 0;
}

int SiclLibrary::iclose(int id) {
    SICL_CALL(int (*)(int), "iclose", id);
}

int SiclLibrary::iwrite(int id, const void* data, unsigned long count, bool end,
                        unsigned long& sent) {
    // Cleared before the lookup, so the caller reads 0 and not an old count when the library is
    // missing.
    sent = 0;
    SICL_CALL(int (*)(int, const void*, unsigned long, int, unsigned long*), "iwrite", id, data,
              count, end ? 1 : 0, &sent);
}

int SiclLibrary::iread(int id, void* data, unsigned long size, int& reason,
                       unsigned long& got) {
    reason = 0;
    got = 0;
    SICL_CALL(int (*)(int, void*, unsigned long, int*, unsigned long*), "iread", id, data, size,
              &reason, &got);
}

int SiclLibrary::itimeout(int id, long ms) {
    SICL_CALL(int (*)(int, long), "itimeout", id, ms);
}

// ms is not preset here, unlike the counts of iread and iwrite, so read it only after a result of
// 0.
int SiclLibrary::igettimeout(int id, long& ms) {
    SICL_CALL(int (*)(int, long*), "igettimeout", id, &ms);
}

int SiclLibrary::iclear(int id) {
    SICL_CALL(int (*)(int), "iclear", id);
}

int SiclLibrary::iremote(int id) {
    SICL_CALL(int (*)(int), "iremote", id);
}

int SiclLibrary::ilocal(int id) {
    SICL_CALL(int (*)(int), "ilocal", id);
}

int SiclLibrary::itrigger(int id) {
    SICL_CALL(int (*)(int), "itrigger", id);
}

int SiclLibrary::ireadstb(int id, int& stb) {
    auto f = fn<int (*)(int, unsigned char*)>("ireadstb");
    if (!f) return kSiclNoInterface;
    // The driver writes a single byte, so it gets a byte of its own and not the caller's int. stb
    // is set even when the call reports an error, but keeps its old value when the function cannot
    // be found.
    unsigned char byte = 0;
    const int error = f(id, &byte);
    stb = byte;
    return error;
}

int SiclLibrary::itermchr(int id, int character) {
    SICL_CALL(int (*)(int, int), "itermchr", id, character);
}

int SiclLibrary::igetlulist(std::vector<int>& units) {
    units.clear();
    auto f = fn<int (*)(int*)>("igetlulist");
    if (!f) return kSiclNoInterface;
    std::array<int, kLuListRoom> list;
    // With -1 in every slot, the search below ends at the first slot the call left alone; 7, 8, -1
    // gives the units 7 and 8. On an error units stays empty.
    list.fill(-1);
    const int error = f(list.data());
    if (error) return error;
    units.assign(list.begin(), std::find(list.begin(), list.end(), -1));
    return 0;
}

int SiclLibrary::igetluinfo(int lu, SiclLuInfo& info) {
    // The reset leaves interfaceType at 0 after a failed lookup, which differs from kSiclGpib.
    info = SiclLuInfo{};
    SICL_CALL(int (*)(int, SiclLuInfo*), "igetluinfo", lu, &info);
}

int SiclLibrary::igpibbusstatus(int id, int request, int& result) {
    result = 0;
    SICL_CALL(int (*)(int, int, int*), "igpibbusstatus", id, request, &result);
}

int SiclLibrary::igpibppoll(int id, unsigned int& result) {
    result = 0;
    SICL_CALL(int (*)(int, unsigned int*), "igpibppoll", id, &result);
}

int SiclLibrary::igpibppollconfig(int id, int value) {
    SICL_CALL(int (*)(int, int), "igpibppollconfig", id, value);
}

}  // namespace harlo::gpib
