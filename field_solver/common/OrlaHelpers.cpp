/*
 * Shared helpers for the solver families: allocation that ends the process instead of returning
 * null, result matrices, text and path trimming, roughness-model lists, the frequency ladder and
 * clamped conversions. The matrices, lists and ladders are built on the checked allocators, so
 * their callers handle no out-of-memory case. What an allocating helper returns belongs to the
 * caller and goes back through the matching free function, which relies on the stored count still
 * being the allocated one.
 */
#include "OrlaHelpers.h"

#include "MemoryBudget.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The one place where the library ends the process: a run without memory cannot go on. The
// sizes follow the message.
[[noreturn]] void outOfMemory(double bytes) {
    std::printf("%s\n", "Out of memory!\n");
    // The note has to come first, because orlaMemorySizeText builds its text from the last one.
    orlaNoteMemoryShortfall(bytes, orlaAvailableBytes());
    std::printf("%s\n", orlaMemorySizeText().c_str());
    // abort need not flush stdio buffers, so the message could be lost without this.
    std::fflush(stdout);
    std::abort();
}

}  // namespace

void* checkedCalloc(size_t count, size_t size) {
    // Zero sizes become 1, so a null pointer can only mean failure.
    void* p = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    // Multiplying as doubles keeps the reported size right even where the size_t product would
    // wrap.
    if (p == nullptr) outOfMemory(static_cast<double>(count) * static_cast<double>(size));
    return p;
}

void* checkedRealloc(void* block, size_t size) {
    // A realloc to size 0 may free the block and return null, which would look like failure.
    void* p = std::realloc(block, size == 0 ? 1 : size);
    if (p == nullptr) outOfMemory(static_cast<double>(size));
    return p;
}

void* xmalloc(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        std::fputs("Out of memory!\n", stderr);
        orlaNoteMemoryShortfall(static_cast<double>(size), orlaAvailableBytes());
        std::fprintf(stderr, "%s\n", orlaMemorySizeText().c_str());
        std::exit(1);
    }
    return p;
}

void ensureResultHolder(RlgcResult* h, int n) {
    // Matrices of the right size keep what an earlier solve of the same point wrote: the SFEM
    // family fills C and G before the INDUCT solve adds R and L to the same holder.
    if (h->count != n) {
        // Must run before count changes, since the old count says how many rows to free.
        freeRlgcMatrices(h);
        h->count = n;
    }
    for (double*** m : {&h->R, &h->L, &h->G, &h->C})
        if (*m == nullptr) allocSquareMatrix(n, m);
}

int allocSquareMatrix(int n, double*** matrix) {
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    // Each row is its own block, so freeRows needs the same n. A negative n gives an empty but
    // non-null table.
    auto** rows = static_cast<double**>(checkedCalloc(count, sizeof(double*)));
    for (size_t r = 0; r < count; ++r)
        rows[r] = static_cast<double*>(checkedCalloc(count, sizeof(double)));
    *matrix = rows;
    return 0;
}

int allocRlgcResult(int n, RlgcResult** holder) {
    auto* h = static_cast<RlgcResult*>(checkedCalloc(1, sizeof(RlgcResult)));
    h->count = n;
    allocSquareMatrix(n, &h->R);
    allocSquareMatrix(n, &h->L);
    allocSquareMatrix(n, &h->G);
    allocSquareMatrix(n, &h->C);
    *holder = h;
    return 0;
}

void freeRows(int n, double** rows) {
    if (rows == nullptr) return;
    for (int r = 0; r < n; ++r) std::free(rows[r]);
    std::free(rows);
}

void freeRlgcMatrices(RlgcResult* h) {
    for (double** m : {h->R, h->L, h->G, h->C}) freeRows(h->count, m);
    // Null pointers let ensureResultHolder allocate again and make a repeated free harmless.
    h->R = h->L = h->G = h->C = nullptr;
}

void freeRlgcResult(RlgcResult* h) {
    if (h == nullptr) return;
    freeRlgcMatrices(h);
    std::free(h);
}

char* readLineTrimmed(char* buffer, int length, FILE* file) {
    if (buffer == nullptr || length < 1 || file == nullptr) return nullptr;
    // Room for the newline that is put back after trimming.
    const int limit = length > 1 ? length - 1 : length;
    if (std::fgets(buffer, limit, file) == nullptr) return nullptr;
    size_t n = std::strlen(buffer);
    if (n < 2) return buffer;
    while (n > 0 && std::strchr(" \t\r\n", buffer[n - 1]) != nullptr) --n;
    // With length 10, fgets stores at most 8 characters, so the newline lands at index 8 at worst
    // and the terminator at 9.
    buffer[n] = '\n';
    buffer[n + 1] = '\0';
    return buffer;
}

void pathBaseName(char* path) {
    if (path == nullptr || path[0] == '\0') return;
    char* start = path;
    for (char* p = path + 1; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') start = p + 1;
    std::memmove(path, start, std::strlen(start) + 1);
    // Searching from the second character keeps a leading dot, and the cut is at the first dot
    // found: "dir/net.v2.sp" becomes "net".
    char* dot = path[0] != '\0' ? std::strchr(path + 1, '.') : nullptr;
    if (dot != nullptr) *dot = '\0';
}

int compareConductorX(const void* a, const void* b) {
    const auto* ca = static_cast<const ConductorRecord*>(a);
    const auto* cb = static_cast<const ConductorRecord*>(b);
    // A strict ordering: equal positions compare equal, so qsort sees a consistent comparator.
    if (ca->originX > cb->originX) return 1;
    return ca->originX < cb->originX ? -1 : 0;
}

void gcModelDefaults(GcModelRecord* r) {
    *r = GcModelRecord{};
    // Below the -1.999 test in arcTangentFactor, so the factor is taken at the requested
    // frequency, not at the sweep's mean.
    r->SRFREQ = -2.0;
    r->M1 = 1.0;
    r->M2 = 16.0;
    r->VER = 1;
}

GcModelRecord* gcModelVectorAppend(orlaGCDataContainer* c, const GcModelRecord* record) {
    if (c == nullptr || c->count >= kOrlaMaxGcModels) return nullptr;
    // Growing may move the array, so entry pointers from earlier calls are invalid after an
    // append.
    c->items = static_cast<GcModelRecord*>(
        checkedRealloc(c->items, sizeof(GcModelRecord) * static_cast<size_t>(c->count + 1)));
    GcModelRecord* entry = &c->items[c->count++];
    if (record != nullptr)
        *entry = *record;
    else
        gcModelDefaults(entry);
    return entry;
}

void gcModelVectorFree(orlaGCDataContainer* c) {
    if (c == nullptr) return;
    std::free(c->items);
    c->items = nullptr;
    c->count = 0;
}

int gcFirstHighFrequency(int count, const double* values) {
    for (int i = 0; i < count; ++i)
        if (values[i] >= 999999999.99) return i;
    return -1;
}

GcFrequencyLadder* gcFrequencyLadder(double top, int matrixSize, int divider) {
    // An infinite top would divide forever.
    if (divider < 2 || !std::isfinite(top)) return nullptr;
    auto* ladder = static_cast<GcFrequencyLadder*>(checkedCalloc(1, sizeof(GcFrequencyLadder)));
    int above = 0;
    // A top of 1e9 with divider 10 counts 1e9, 1e8 and 1e7, giving the points 1, 1e7, 1e8, 1e9. A
    // top of 9e6 or less leaves the single point 1.
    for (double f = top; f > 9e6; f /= divider) ++above;
    ladder->count = above + 1;
    ladder->points =
        static_cast<double*>(checkedCalloc(static_cast<size_t>(ladder->count), sizeof(double)));
    ladder->matrices = static_cast<RealMatrix**>(
        checkedCalloc(static_cast<size_t>(ladder->count), sizeof(RealMatrix*)));
    ladder->points[0] = 1.0;
    double f = top;
    // Filled from the top down so that points ascend, as the interval search in ladderInterpolate
    // requires.
    for (int k = above; k >= 1; --k, f /= divider) ladder->points[k] = f;
    for (int k = 0; k < ladder->count; ++k) ladder->matrices[k] = rmatNew(matrixSize, matrixSize);
    return ladder;
}

void gcFrequencyLadderFree(GcFrequencyLadder* ladder) {
    if (ladder == nullptr) return;
    for (int k = 0; k < ladder->count; ++k) matFree(ladder->matrices[k]);
    std::free(ladder->matrices);
    std::free(ladder->points);
    std::free(ladder);
}

double rsCoefficient(double rAtF, double rLowest, double f, int legacyInterp) {
    // For resistances 5 and 1 at f = 4, the legacy form gives 2 and the other 2.5; f must be above
    // zero.
    return legacyInterp ? (rAtF - rLowest) / std::sqrt(f) : rAtF / std::sqrt(f);
}

int16_t clampToInt16(double value) {
    // Only NaN differs from itself.
    if (!(value == value)) return 0;
    if (value >= INT16_MAX) return INT16_MAX;
    if (value <= INT16_MIN) return INT16_MIN;
    // The bounds are tested first because converting an out-of-range double is undefined; the cast
    // drops the fraction, so -3.7 gives -3.
    return static_cast<int16_t>(value);
}

int32_t clampToInt32(double value) {
    if (!(value == value)) return 0;
    if (value >= INT32_MAX) return INT32_MAX;
    if (value <= INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}
