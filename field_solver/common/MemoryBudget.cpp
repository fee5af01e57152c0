#include "MemoryBudget.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

double meminfoAvailableBytes(const std::string& meminfo) {
    const size_t at = meminfo.find("MemAvailable:");
    if (at == std::string::npos) return -1.0;
    std::istringstream line(meminfo.substr(at + 13));
    double kb = -1.0;
    line >> kb;
    return line ? kb * 1024.0 : -1.0;
}

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Present size of the address space (bytes), from /proc/self/statm. Plain system calls: the
// math library's thread count is set from it before the C++ library has started.
double addressSpaceBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0.0;
    char text[64] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    return got > 0 ? std::strtod(text, nullptr) * 4096.0 : 0.0;
}

// A number from the start of a control file; negative for "max", an empty or missing file, and
// the near-2^63 values cgroup v1 writes for no limit.
double controlNumber(const std::string& text) {
    std::istringstream in(text);
    double v = -1.0;
    in >> v;
    if (!in || v >= 4e18) return -1.0;
    return v;
}

// The value of `key` in a memory.stat text (0 when missing).
double statValue(const std::string& stat, const std::string& key) {
    std::istringstream in(stat);
    std::string name;
    double v = 0;
    while (in >> name >> v)
        if (name == key) return v;
    return 0;
}

}  // namespace

std::vector<CgroupLevel> cgroupLevels(const std::string& procSelfCgroup, const std::string& root,
                                      const std::string& controller) {
    std::vector<CgroupLevel> levels;
    std::istringstream lines(procSelfCgroup);
    std::string line;
    while (std::getline(lines, line)) {
        // "0::/path" (v2) or "4:memory:/path" (v1).
        const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        const bool v2 = controllers.empty() && line.compare(0, a, "0") == 0;
        bool v1 = false;
        for (size_t at = 0; !v2 && at <= controllers.size();) {
            const size_t end = std::min(controllers.find(',', at), controllers.size());
            if (controllers.compare(at, end - at, controller) == 0) v1 = true;
            at = end + 1;
        }
        if (!v1 && !v2) continue;
        const std::string mount = v2 ? root : root + "/" + controller;
        // Every level up to the mount's root limits the process; a container sees its own
        // group as the root.
        for (;;) {
            levels.push_back({mount + (path == "/" ? "" : path), v2});
            if (path.empty() || path == "/") break;
            const size_t slash = path.rfind('/');
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
    }
    return levels;
}

std::string readControlFile(const std::string& path) {
    return readFile(path.c_str());
}

double cgroupAvailableBytes(const std::string& procSelfCgroup, const std::string& root) {
    double available = -1.0;
    for (const CgroupLevel& level : cgroupLevels(procSelfCgroup, root, "memory")) {
        const std::string& dir = level.dir;
        const bool v2 = level.v2;
        // The usage and its statistics only where the level has a limit: the kernel builds
        // the statistics afresh for every read, and the solvers ask once a pass.
        const double limit = controlNumber(
            readFile((dir + (v2 ? "/memory.max" : "/memory.limit_in_bytes")).c_str()));
        if (limit < 0) continue;
        const std::string stat = readFile((dir + "/memory.stat").c_str());
        const double used =
            controlNumber(
                readFile((dir + (v2 ? "/memory.current" : "/memory.usage_in_bytes")).c_str())) -
            statValue(stat, v2 ? "inactive_file" : "total_inactive_file");
        const double left = std::max(0.0, limit - std::max(0.0, used));
        available = available < 0 ? left : std::min(available, left);
    }
    return available;
}

namespace {

bool addressLimited(rlimit& limit) {
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// What an address-space limit leaves above the present size; negative without a limit.
double addressRoom() {
    rlimit limit{};
    if (!addressLimited(limit)) return -1.0;
    return std::max(0.0, static_cast<double>(limit.rlim_cur) - addressSpaceBytes());
}

}  // namespace

double orlaAddressRoomBytes() {
    return addressRoom();
}

double orlaAvailableBytes() {
    double available = meminfoAvailableBytes(readFile("/proc/meminfo"));
    if (available < 0) available = 1e300;
    const double group = cgroupAvailableBytes(readFile("/proc/self/cgroup"), "/sys/fs/cgroup");
    if (group >= 0) available = std::min(available, group);
    const double room = addressRoom();
    if (room >= 0) available = std::min(available, room);
    return std::max(0.0, available);
}

namespace {

// Under an address-space limit the threads share the one allocator arena (see
// orlaGiveFreedRoomBack), so a thread takes the address space of its stack alone.
double threadBytes(double stackBytes) {
    return std::max(0.0, stackBytes);
}

double stackLimitBytes() {
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
        return static_cast<double>(stack.rlim_cur);
    return 8.0 * 1024 * 1024;
}

}  // namespace

int orlaThreadsForRoom(int wanted, double room, double stackBytes, double bufferBytes) {
    if (room < 0) return std::max(1, wanted);
    const double more = std::floor(room / 2 / (threadBytes(stackBytes) + bufferBytes));
    return std::max(1, static_cast<int>(std::min<double>(wanted, 1 + more)));
}

int orlaThreadsWithinAddressLimit(int wanted) {
    return orlaThreadsForRoom(wanted, addressRoom(), stackLimitBytes());
}

int orlaMathThreadsWithinAddressLimit(int wanted) {
    const double room = addressRoom();
    return orlaThreadsForRoom(wanted, room < 0 ? room : room / 2, stackLimitBytes(),
                              kMathThreadBufferBytes);
}

void orlaGiveFreedRoomBack() {
    if (addressRoom() < 0) return;
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A thread's own arena would reserve 64 MB of address space at its first allocation.
    mallopt(M_ARENA_MAX, 1);
}

void orlaStartThreadTeam() {
    if (addressRoom() < 0) return;
    // The team starts at its first parallel region and stays; a region with nothing to do would
    // be left out by the compiler.
    std::atomic<int> started{0};
#pragma omp parallel
    started.fetch_add(1, std::memory_order_relaxed);
}

double orlaThreadReserveBytes() {
    rlimit limit{};
    return addressLimited(limit) ? threadBytes(stackLimitBytes()) : 0.0;
}

namespace {

std::mutex gMemoMutex;
double gMemoCeiling = -1, gMemoHeld = 0;

}  // namespace

void orlaSetMemoCeiling(double bytes) {
    const std::lock_guard<std::mutex> lock(gMemoMutex);
    gMemoCeiling = bytes;
}

bool orlaTakeMemoRoom(double bytes, bool force) {
    const std::lock_guard<std::mutex> lock(gMemoMutex);
    if (!force && gMemoCeiling >= 0 && gMemoHeld + bytes > gMemoCeiling) return false;
    gMemoHeld += bytes;
    return true;
}

void orlaGiveMemoRoom(double bytes) {
    const std::lock_guard<std::mutex> lock(gMemoMutex);
    gMemoHeld = std::max(0.0, gMemoHeld - bytes);
}

double orlaMemoHeldBytes() {
    const std::lock_guard<std::mutex> lock(gMemoMutex);
    return gMemoHeld;
}

std::string orlaBytesText(double bytes) {
    char text[32];
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    else
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    return text;
}

namespace {

// Solver threads may note a shortfall while the main thread reads the last one.
std::mutex gNoteMutex;
double gNotedNeed = 0, gNotedAvailable = 0;

}  // namespace

void orlaNoteMemoryShortfall(double needBytes, double availableBytes) {
    const std::lock_guard<std::mutex> lock(gNoteMutex);
    gNotedNeed = needBytes;
    gNotedAvailable = availableBytes;
}

std::string orlaMemorySizeText() {
    const std::lock_guard<std::mutex> lock(gNoteMutex);
    if (gNotedNeed <= 0)
        return "this run can take only " + orlaBytesText(orlaAvailableBytes()) + " more";
    return "about " + orlaBytesText(gNotedNeed) + " needed, but this run can take only " +
           orlaBytesText(gNotedAvailable) + " more";
}
