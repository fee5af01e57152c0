#pragma once

// Allocation that never returns empty-handed, square matrices, the RLGC holder, the input
// readers' line and path helpers and the GC model helpers.

#include "DenseMatrix.h"
#include "RunRecords.h"

#include <cstddef>
#include <cstdio>

// Per-unit-length matrices: R ohm/cm, L nH/cm, G S/cm per Hz, C pF/cm.
struct RlgcResult {
    int count;
    double** R;
    double** L;
    double** G;
    double** C;
};

struct GcFrequencyLadder {
    int count;
    double* points;          // Hz, ascending
    RealMatrix** matrices;   // one per point
};

void* checkedCalloc(size_t count, size_t size);
void* checkedRealloc(void* block, size_t size);
// Allocation of the solver session and the engines: on failure "Out of memory!" on standard
// error and exit status 1 (a clean end, no core dump).
void* xmalloc(size_t size);
int allocSquareMatrix(int n, double*** matrix);
// Gives the holder four n x n matrices, keeping them when they already have that size.
void ensureResultHolder(RlgcResult* h, int n);
int allocRlgcResult(int n, RlgcResult** holder);
void freeRlgcResult(RlgcResult* holder);
// Frees the holder's four matrices and leaves them null; the holder itself stays.
void freeRlgcMatrices(RlgcResult* holder);
void freeRows(int n, double** rows);

char* readLineTrimmed(char* buffer, int length, FILE* file);
void pathBaseName(char* path);
int compareConductorX(const void* a, const void* b);

// Appends a copy of record (or the defaults); none when the container already holds the
// maximum of kOrlaMaxGcModels records (the caller reports the input as bad).
GcModelRecord* gcModelVectorAppend(orlaGCDataContainer* container, const GcModelRecord* record);
void gcModelVectorFree(orlaGCDataContainer* container);
void gcModelDefaults(GcModelRecord* record);
// Position of the first value of at least 999999999.99 Hz, or -1 when there is none.
int gcFirstHighFrequency(int count, const double* values);
// Ladder for divider d (at least 2): 1 Hz then top, top/d, ... above 9e6 Hz ascending.
GcFrequencyLadder* gcFrequencyLadder(double top, int matrixSize, int divider);
void gcFrequencyLadderFree(GcFrequencyLadder* ladder);
double rsCoefficient(double rAtF, double rLowest, double f, int legacyInterp);

// Integer part of a value read from a file or a setting, held to the field's range (NaN gives 0), so
// that an absurd number in the file can never make an undefined conversion.
int16_t clampToInt16(double value);
int32_t clampToInt32(double value);
