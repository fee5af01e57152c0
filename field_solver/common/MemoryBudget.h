#pragma once

// What a solve may still allocate, for the estimates that engines make from a problem's sizes
// before they allocate: a run that cannot fit ends with a message instead of being killed.

#include <string>
#include <vector>

// Bytes this process can still take: the smallest of the machine's available memory, what the
// memory limits of its control groups leave, and what an address-space limit set on the process
// leaves above its present size.
double orlaAvailableBytes();
// What the memory limits of the groups named in a /proc/self/cgroup text leave (limit minus
// usage without the inactive file cache, the tightest level of v2 and v1 groups), with the
// control-group files under `root`; negative when no level has a limit.
double cgroupAvailableBytes(const std::string& procSelfCgroup, const std::string& root);
// One level of the control groups a process is in: the folder of its control files and
// whether it is of the unified (v2) hierarchy.
struct CgroupLevel {
    std::string dir;
    bool v2 = false;
};
// The levels of the groups named in a /proc/self/cgroup text that hold the files of
// `controller` ("memory", "cpu"; v1 mounts at root/controller), each group's own first and
// then every level above it up to the mount's root.
std::vector<CgroupLevel> cgroupLevels(const std::string& procSelfCgroup, const std::string& root,
                                      const std::string& controller);
// The text of a control file; empty when it cannot be read.
std::string readControlFile(const std::string& path);
// Reads "MemAvailable:" of a /proc/meminfo text (bytes; negative when missing).
double meminfoAvailableBytes(const std::string& meminfo);
// Threads a run may use under an address-space limit that leaves `room` bytes (negative: no
// limit): each thread beyond the first reserves its stack and `bufferBytes` of work buffer, and
// together they may take half the room. At least 1, at most `wanted`.
int orlaThreadsForRoom(int wanted, double room, double stackBytes, double bufferBytes = 0);
// orlaThreadsForRoom for this process's limit, room and stack size.
int orlaThreadsWithinAddressLimit(int wanted);
// Threads of the math library under this process's address-space limit. Each maps a work buffer
// of kMathThreadBufferBytes as it starts and retries for ever when it cannot; they take half of
// what the run's own threads leave. `wanted` without a limit. Uses no C++ streams: it runs
// before the libraries have started.
constexpr double kMathThreadBufferBytes = 128.0 * 1024 * 1024;
int orlaMathThreadsWithinAddressLimit(int wanted);
// What an address-space limit on the process leaves above its present size (bytes); negative
// without a limit.
double orlaAddressRoomBytes();
// Under an address-space limit, keeps every large block mapped on its own so that freeing it
// gives its room back, and has all threads share one allocator arena. The allocator otherwise
// raises its threshold for such blocks as large ones are freed, and its heap then keeps up to
// 64 MB of freed memory mapped; and each thread's first allocation would reserve 64 MB of
// address space for an arena of its own. Nothing without a limit. Uses no C++ streams: it may
// run before the libraries have started.
void orlaGiveFreedRoomBack();
// Under an address-space limit, starts the team of the parallel loops now: its threads keep their
// stacks for the rest of the run, so an estimate made after this counts them, where one made
// before the solve that starts them would count on room the solve then takes. Nothing without
// a limit.
void orlaStartThreadTeam();
// The most INDUCT's kernel memo takes (2^17 slots); it stays for the run once made. Under an
// address-space limit the memos of all threads together take no more (the memo ceiling).
constexpr double kInductKernelMemoBytes = 7.4e6;
// Address space each thread beyond the first reserves (its stack; the threads share one
// allocator arena) under an address-space limit; 0 without one, where a reservation takes no
// memory.
double orlaThreadReserveBytes();
// The room the kernel memos of the run may take together (bytes; negative, the default: no
// ceiling). A memo only saves time, so one that would pass it starts again empty instead: the
// room a later solve was counted on stays free.
void orlaSetMemoCeiling(double bytes);
// A memo about to take `bytes` more: false when that would pass the ceiling (nothing taken);
// `force` takes them whatever the ceiling.
bool orlaTakeMemoRoom(double bytes, bool force = false);
// A memo that gave `bytes` back.
void orlaGiveMemoRoom(double bytes);
// What the kernel memos of the run hold together (bytes).
double orlaMemoHeldBytes();
// "850 MB", "3.2 GB".
std::string orlaBytesText(double bytes);
// What a solve could not get and what the run could take then (bytes), noted where the solve
// found out, for the run's memory message.
void orlaNoteMemoryShortfall(double needBytes, double availableBytes);
// The sizes of a memory message, to follow its own text: "about 1.2 GB needed, but this run can
// take only 95 MB more" from the last note, else what the run can take now.
std::string orlaMemorySizeText();
