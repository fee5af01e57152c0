/*
 * Prepares, merges, copies and frees the records a run works with: settings, conductors and the
 * dielectric stack. Settings are merged in both directions by copySettings, where a zero, negative
 * or empty field mostly means "not given", and gSolverFamily decides which extra fields go along.
 * Conductors and stacks own heap arrays, so their copies duplicate the arrays they carry over and
 * the free functions release the arrays before the record. copyStackToRoot writes into the stack
 * held by gSessionRoot and reuses its storage where sizes agree. The last functions name a
 * conductor for messages and grade how far trapezoids lean.
 */
#include "RunRecords.h"

#include "ErrorText.h"
#include "OrlaHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

SessionRoot* gSessionRoot = nullptr;
int16_t gSolverFamily = kFamilyInduct;

void* initRecord(void* record, int kind) {
    // A null record or an unknown kind passes through untouched.
    if (record == nullptr) return record;
    if (kind == kRecordStack) {
        auto* s = static_cast<StackRecord*>(record);
        *s = StackRecord{};
    } else if (kind == kRecordConductor) {
        // Only the fields listed here are reset; the polygon pointers and point count, for
        // example, keep what the memory held.
        auto* c = static_cast<ConductorRecord*>(record);
        c->shape[0] = '\0';
        c->layer[0] = '\0';
        c->groupID = 0;
        c->index = 0;
        c->SR = 0;
        c->conductivity = 0;
        c->originX = c->originY = c->originZ = 0;
        c->width = c->height = c->topWidth = c->topOffset = c->length = 0;
    } else if (kind == kRecordSettings) {
        auto* m = static_cast<ModelSettings*>(record);
        m->model[0] = m->geomFile[0] = m->rlgcfile[0] = '\0';
        m->solvMode = 'L';
        m->freqScale[0] = '\0';
        m->numFreq = 0;
        m->freqBeg = m->freqEnd = 0;
        m->portCount = 0;
        // The pointers are overwritten, not freed, so a record that owns port arrays must release
        // them first.
        m->portConductor = nullptr;
        m->portNearEnd = nullptr;
        m->portFarEnd = nullptr;
        m->GCTLMODELA = 0;
        m->mode = 0;
    }
    return record;
}

void setRootDefaults(ModelSettings* m) {
    // Whatever is not set below stays zero or empty, which copySettings reads as "not given". Port
    // arrays the record held are forgotten without being freed.
    std::memset(m, 0, sizeof *m);
    m->solvMode = 'L';
    std::strcpy(m->freqScale, "log");
    m->SHRINKFACTOR = 1.0;
    m->TEMP = 25.0;
    std::strcpy(m->SKEW, "tttt");
    m->MOMFORHIGHFREQRES = 1;
    m->MOMMESHFACTOR = 1;
    m->HILBERTOVERSAMPLE = 1;
    m->FDFILEREFIMP = 50.0;
    std::strcpy(m->CIRCUITTYPE, "NONE");
    std::strcpy(m->INDUCTPOR, "OFF");
    std::strcpy(m->INDUCTPRECOND, "SPARSE");
    m->INDUCTMAXREGRID = 7;
    m->INDUCTRESIDERROR = 0.001;
    m->INDUCTREGRIDTHRESH = 0.008;
    m->INDUCTREGRIDFAC = 0.12;
    m->RAPHAELINITGRID = 6000;
    m->RAPHAELITERCHGTOL = 0.1;
    m->RAPHAELREGRIDRATIO = 1.2;
    m->RAPHAELMAXREGRID = 10.0;
    m->CUBEMAXREGRID = 7;
    m->CUBERESIDERROR = 0.001;
    m->CUBEREGRIDTHRESH = 0.007;
    m->CUBEREGRIDFAC = 0.1;
    m->CUBEGRIDRESOL = 0.01;
}

namespace {

// A given (positive) value wins; otherwise the source learns the target's value.
template <typename T>
void mergeNumber(T& source, T& target) {
    // With source 0 and target 7 both end at 7; with source 3 and target 7 both end at 3. Zero and
    // negative numbers in the source therefore never reach the target.
    if (source > 0)
        target = source;
    else
        source = target;
}

void mergeText(char* source, char* target) {
    // Copies the full kOrlaTextSize bytes whatever the text's length, so both arrays must be that
    // large.
    if (source[0] != '\0')
        std::memcpy(target, source, kOrlaTextSize);
    else
        std::memcpy(source, target, kOrlaTextSize);
}

template <typename T>
void pushIfPositive(const T& source, T& target) {
    // One way only: unlike mergeNumber, the source does not learn the target's value.
    if (source > 0) target = source;
}

void copyPortTable(const ModelSettings* source, ModelSettings* target) {
    // A source without ports leaves the target's table as it is.
    if (source->portCount <= 0) return;
    const size_t n = static_cast<size_t>(source->portCount);
    // portCount is the only record of the arrays' size. They are reused for an equal or smaller
    // table; after shrinking from 5 ports to 2, a table of 4 gets new arrays even though the old
    // ones had room.
    if (target->portConductor == nullptr || target->portCount < source->portCount) {
        std::free(target->portConductor);
        std::free(target->portNearEnd);
        std::free(target->portFarEnd);
        target->portConductor = static_cast<int32_t*>(checkedCalloc(n, sizeof(int32_t)));
        target->portNearEnd = static_cast<double*>(checkedCalloc(n, sizeof(double)));
        target->portFarEnd = static_cast<double*>(checkedCalloc(n, sizeof(double)));
    }
    target->portCount = source->portCount;
    std::memcpy(target->portConductor, source->portConductor, n * sizeof(int32_t));
    std::memcpy(target->portNearEnd, source->portNearEnd, n * sizeof(double));
    std::memcpy(target->portFarEnd, source->portFarEnd, n * sizeof(double));
}

}  // namespace

// Both records may change: after the merge they agree on each number and text passed through
// mergeNumber or mergeText.
int copySettings(ModelSettings* s, ModelSettings* t) {
    mergeNumber(s->numFreq, t->numFreq);
    mergeNumber(s->freqBeg, t->freqBeg);
    mergeNumber(s->freqEnd, t->freqEnd);
    mergeNumber(s->DEGRESISTFLAG, t->DEGRESISTFLAG);
    mergeNumber(s->RESIZEFLAG, t->RESIZEFLAG);
    mergeNumber(s->INCLSCATT, t->INCLSCATT);
    mergeNumber(s->NEWSCATMODEL, t->NEWSCATMODEL);
    mergeNumber(s->SHRINKFACTOR, t->SHRINKFACTOR);
    mergeNumber(s->APPLYDLR, t->APPLYDLR);
    mergeNumber(s->APPLYDLC, t->APPLYDLC);
    mergeNumber(s->TEMP, t->TEMP);
    mergeNumber(s->EQVTCKTNSEG, t->EQVTCKTNSEG);
    mergeNumber(s->INDUCTMAXREGRID, t->INDUCTMAXREGRID);
    mergeNumber(s->INDUCTRESIDERROR, t->INDUCTRESIDERROR);
    mergeNumber(s->INDUCTREGRIDTHRESH, t->INDUCTREGRIDTHRESH);
    mergeNumber(s->INDUCTREGRIDFAC, t->INDUCTREGRIDFAC);
    mergeNumber(s->RAPHAELINITGRID, t->RAPHAELINITGRID);
    mergeNumber(s->RAPHAELITERCHGTOL, t->RAPHAELITERCHGTOL);
    mergeNumber(s->RAPHAELREGRIDRATIO, t->RAPHAELREGRIDRATIO);
    mergeNumber(s->RAPHAELMAXREGRID, t->RAPHAELMAXREGRID);
    mergeNumber(s->CUBEMAXREGRID, t->CUBEMAXREGRID);
    mergeNumber(s->CUBERESIDERROR, t->CUBERESIDERROR);
    mergeNumber(s->CUBEREGRIDTHRESH, t->CUBEREGRIDTHRESH);
    mergeNumber(s->CUBEREGRIDFAC, t->CUBEREGRIDFAC);
    mergeNumber(s->CUBEGRIDRESOL, t->CUBEGRIDRESOL);
    mergeNumber(s->SFEMFREQEFFECT, t->SFEMFREQEFFECT);
    mergeNumber(s->SFEMTOPBDRYCND, t->SFEMTOPBDRYCND);
    mergeNumber(s->SFEMBTMBDRYCND, t->SFEMBTMBDRYCND);
    mergeNumber(s->SFEMLFTBDRYCND, t->SFEMLFTBDRYCND);
    mergeNumber(s->SFEMRGTBDRYCND, t->SFEMRGTBDRYCND);
    mergeNumber(s->SFEMLFTBDRYDIM, t->SFEMLFTBDRYDIM);
    mergeNumber(s->SFEMRGTBDRYDIM, t->SFEMRGTBDRYDIM);
    mergeNumber(s->SFEMTOPBDRYDIM, t->SFEMTOPBDRYDIM);
    mergeNumber(s->SFEMBTMBDRYDIM, t->SFEMBTMBDRYDIM);
    mergeNumber(s->SFEMGLMESHSIZE, t->SFEMGLMESHSIZE);
    mergeNumber(s->SFEMGLMESHFACT, t->SFEMGLMESHFACT);
    mergeNumber(s->SFEMGEODECIMAL, t->SFEMGEODECIMAL);
    mergeNumber(s->FDEVNUMMESHELEM, t->FDEVNUMMESHELEM);
    mergeNumber(s->FDEVFASTFRQSWEEP, t->FDEVFASTFRQSWEEP);
    mergeNumber(s->FDEVXMAX, t->FDEVXMAX);
    mergeNumber(s->FDEVLEFTBDRY, t->FDEVLEFTBDRY);
    mergeNumber(s->FDEVRIGHTBDRY, t->FDEVRIGHTBDRY);
    mergeNumber(s->FDEVTOPBDRY, t->FDEVTOPBDRY);
    mergeNumber(s->FDEVBOTTOMBDRY, t->FDEVBOTTOMBDRY);

    mergeText(s->model, t->model);
    mergeText(s->geomFile, t->geomFile);
    mergeText(s->rlgcfile, t->rlgcfile);
    mergeText(s->freqScale, t->freqScale);
    mergeText(s->solver, t->solver);
    mergeText(s->processFile, t->processFile);
    mergeText(s->SKEW, t->SKEW);
    mergeText(s->CIRCUITTYPE, t->CIRCUITTYPE);
    mergeText(s->INDUCTPOR, t->INDUCTPOR);
    mergeText(s->INDUCTPRECOND, t->INDUCTPRECOND);

    // These settings go only from source to target, so a source that leaves them unset stays
    // unset.
    pushIfPositive(s->FDFILEREFIMP, t->FDFILEREFIMP);
    pushIfPositive(s->FDFILETLLENGTH, t->FDFILETLLENGTH);
    pushIfPositive(s->QMLCFEXCLFREQ, t->QMLCFEXCLFREQ);
    pushIfPositive(s->ADDZEROFREQ, t->ADDZEROFREQ);
    pushIfPositive(s->SHIFT1HZ2DC, t->SHIFT1HZ2DC);
    pushIfPositive(s->ENABLEMIMLAYERS, t->ENABLEMIMLAYERS);
    pushIfPositive(s->ZERONEGATIVERES, t->ZERONEGATIVERES);

    // The result is 1 when either side has 1, and 0 for any other pair; both records receive it.
    const int32_t mode = (s->mode == 1 || t->mode == 1) ? 1 : 0;
    s->mode = t->mode = mode;

    // The port table goes along for the families other than EFEM and SFEM, and freqMaterialFile
    // for SFEM alone.
    if (gSolverFamily == kFamilyEfem)
        mergeText(s->geomFile, t->geomFile);
    else if (gSolverFamily == kFamilySfem)
        mergeText(s->freqMaterialFile, t->freqMaterialFile);
    else
        copyPortTable(s, t);
    return 0;
}

int conductorCopy(const ConductorRecord* source, ConductorRecord* target) {
    if (source == nullptr || target == nullptr) return -1054;
    *target = *source;
    // The plain assignment also copied the array addresses. Clearing them keeps the two records
    // from sharing arrays, which would end in a double free. Arrays the target owned before are
    // not released here, so pass one that owns none.
    target->polyX = nullptr;
    target->polyZ = nullptr;
    if (std::strncmp(source->shape, "POLY", 4) == 0 && source->pointCount > 0) {
        const size_t n = static_cast<size_t>(source->pointCount);
        target->polyX = static_cast<double*>(checkedCalloc(n, sizeof(double)));
        target->polyZ = static_cast<double*>(checkedCalloc(n, sizeof(double)));
        // A missing source array leaves the target's copy zeroed at the same length.
        if (source->polyX != nullptr) std::memcpy(target->polyX, source->polyX, n * sizeof(double));
        if (source->polyZ != nullptr) std::memcpy(target->polyZ, source->polyZ, n * sizeof(double));
    }
    return 0;
}

int conductorCountCheck(const ConductorNode* list, int* count) {
    int n = 0;
    int lastIndex = -1;
    // The list ends at a null link or at a node without a conductor, whichever comes first.
    for (const ConductorNode* node = list; node != nullptr && node->conductor != nullptr;
         node = node->next) {
        ++n;
        lastIndex = node->conductor->index;
    }
    if (n == 0) return -1070;
    // Compares the count with the last index only: three nodes ending at index 2 pass, three
    // ending at index 3 give -1058. The indices in between are not looked at, and `count` is
    // written only on success.
    if (n != lastIndex + 1) return -1058;
    if (count != nullptr) *count = n;
    return 0;
}

namespace {

// An existing array must already hold n values, which the callers ensure by dropping arrays of
// another size. With a null `from` the array keeps its contents, or zeros if it is new.
double* copyDoubles(double* existing, const double* from, int n) {
    if (n <= 0) return existing;
    double* out = existing != nullptr
                      ? existing
                      : static_cast<double*>(checkedCalloc(static_cast<size_t>(n), sizeof(double)));
    if (from != nullptr) std::memcpy(out, from, static_cast<size_t>(n) * sizeof(double));
    return out;
}

}  // namespace

// The root's arrays are reused only where their sizes match the new stack's; every other
// array is made anew, so a stack with more blocks, points or rows never writes past them.
int copyStackToRoot(const StackRecord* stack) {
    // Nothing to copy from or to is not an error.
    if (gSessionRoot == nullptr || gSessionRoot->stack == nullptr || stack == nullptr) return 0;
    StackRecord* root = gSessionRoot->stack;
    // Copying a stack onto itself has nothing to do, and the memcpy calls below need separate
    // arrays.
    if (root == stack) return 0;
    // Only conductorTop, the blocks and the frequency tables are carried over; the root keeps its
    // own planes, substrate and layers.
    root->conductorTop = stack->conductorTop;
    // A count without an array is taken as 0, so the loops below never index a null pointer.
    const int oldBlocks = root->blocks != nullptr ? root->blockCount : 0;
    const int newBlocks = stack->blockCount > 0 ? stack->blockCount : 0;
    // Dropped blocks must give up their points before the reallocation cuts them off, or their
    // addresses would be lost.
    for (int b = newBlocks; b < oldBlocks; ++b) {
        std::free(root->blocks[b].x);
        std::free(root->blocks[b].z);
    }
    if (newBlocks != oldBlocks) {
        // Asks for at least one element, because a reallocation to size zero has no dependable
        // result.
        root->blocks = static_cast<DielectricBlock*>(checkedRealloc(
            root->blocks,
            static_cast<size_t>(newBlocks > 0 ? newBlocks : 1) * sizeof(DielectricBlock)));
        // Reallocation leaves added elements uninitialised. Going from 2 blocks to 5, numbers 2 to
        // 4 are cleared so that the code below sees null pointers and a count of 0.
        for (int b = oldBlocks; b < newBlocks; ++b) root->blocks[b] = DielectricBlock{};
    }
    root->blockCount = static_cast<int16_t>(newBlocks);
    for (int b = 0; b < newBlocks; ++b) {
        const DielectricBlock& from = stack->blocks[b];
        DielectricBlock& to = root->blocks[b];
        // The old count must be compared before it is overwritten. On a mismatch the null pointers
        // make copyDoubles allocate arrays of the new size; on a match it writes into the old
        // ones.
        if (to.pointCount != from.pointCount) {
            std::free(to.x);
            std::free(to.z);
            to.x = to.z = nullptr;
        }
        to.pointCount = from.pointCount;
        to.epsilon = from.epsilon;
        to.lossTan = from.lossTan;
        to.spare = 0;
        to.x = copyDoubles(to.x, from.x, from.pointCount);
        to.z = copyDoubles(to.z, from.z, from.pointCount);
    }
    const int oldTables = root->tables != nullptr ? root->tableCount : 0;
    const int newTables = stack->tableCount > 0 ? stack->tableCount : 0;
    // The tables follow the same order as the blocks: free what is dropped, resize, clear what is
    // added, then copy row by row.
    for (int t = newTables; t < oldTables; ++t) {
        std::free(root->tables[t].freq);
        std::free(root->tables[t].second);
        std::free(root->tables[t].epsilon);
        std::free(root->tables[t].lossTan);
    }
    if (newTables != oldTables) {
        root->tables = static_cast<DielectricFreqTable*>(checkedRealloc(
            root->tables,
            static_cast<size_t>(newTables > 0 ? newTables : 1) * sizeof(DielectricFreqTable)));
        for (int t = oldTables; t < newTables; ++t) root->tables[t] = DielectricFreqTable{};
    }
    root->tableCount = static_cast<int16_t>(newTables);
    for (int t = 0; t < newTables; ++t) {
        const DielectricFreqTable& from = stack->tables[t];
        DielectricFreqTable& to = root->tables[t];
        // Different row counts force new arrays for the three columns copied below.
        if (to.rowCount != from.rowCount) {
            std::free(to.freq);
            std::free(to.second);
            std::free(to.epsilon);
            to.freq = to.second = to.epsilon = nullptr;
        }
        to.rowCount = from.rowCount;
        to.freq = copyDoubles(to.freq, from.freq, from.rowCount);
        to.second = copyDoubles(to.second, from.second, from.rowCount);
        to.epsilon = copyDoubles(to.epsilon, from.epsilon, from.rowCount);
    }
    return 0;
}

int findNameIndex(const DielectricTable* table, const char* name) {
    if (table == nullptr || name == nullptr || table->names == nullptr) return -1;
    // The match is exact and case-sensitive, and the first of several equal names wins.
    for (int i = 0; i < table->count; ++i)
        if (std::strcmp(table->names[i], name) == 0) return i;
    return -1;
}

// Frees the record itself as well, so it must come from the C heap and own its arrays alone.
void freeStackRecord(StackRecord* stack) {
    if (stack == nullptr) return;
    std::free(stack->topPlane);
    std::free(stack->substrate);
    std::free(stack->backPlane);
    std::free(stack->layers);
    // The pointer is tested along with the count, since a count may be set while the array is
    // null.
    for (int b = 0; b < stack->blockCount && stack->blocks != nullptr; ++b) {
        std::free(stack->blocks[b].x);
        std::free(stack->blocks[b].z);
    }
    std::free(stack->blocks);
    for (int t = 0; t < stack->tableCount && stack->tables != nullptr; ++t) {
        std::free(stack->tables[t].freq);
        std::free(stack->tables[t].second);
        std::free(stack->tables[t].epsilon);
        std::free(stack->tables[t].lossTan);
    }
    std::free(stack->tables);
    std::free(stack);
}

// Null is accepted; otherwise the settings record must be a C heap block, not a member or a local.
void freeSettingsRecord(ModelSettings* settings) {
    if (settings == nullptr) return;
    std::free(settings->portConductor);
    std::free(settings->portNearEnd);
    std::free(settings->portFarEnd);
    std::free(settings);
}

std::string runConductorName(const ConductorRecord& c) {
    char text[64];
    // The index counts from 0 and the message from 1, so index 0 reads "conductor 1". The line is
    // added only when it is known, that is above 0.
    if (c.sourceLine > 0)
        std::snprintf(text, sizeof text, "conductor %d (line %d)", c.index + 1, c.sourceLine);
    else
        std::snprintf(text, sizeof text, "conductor %d", c.index + 1);
    return text;
}

bool isSlantedTrapezoid(const ConductorRecord* c) {
    // Leans up to kHairSlant have weight 0 and so count as upright.
    return trapezoidSlantWeight(c) > 0;
}

double trapezoidSlantWeight(const ConductorRecord* c) {
    if (c == nullptr || std::strncmp(c->shape, "TRAP", 4) != 0) return 0;
    // How far the top corners are shifted from the bottom ones. Width 4, topWidth 3 and topOffset
    // 0.5 give left 0.5 and right -0.5; at height 1 the lean is 0.5.
    const double left = c->topOffset, right = c->topOffset + c->topWidth - c->width;
    const double height = std::fabs(c->height);
    // Without a positive height there is no ratio to form, so any shift counts in full. Written as
    // a negation, the test also catches NaN.
    if (!(height > 0)) return left != 0 || right != 0 ? 1 : 0;
    const double lean = std::max(std::fabs(left), std::fabs(right)) / height;
    if (!(lean > kHairSlant)) return 0;
    // Rises in a straight line from 0 at kHairSlant to 1 at kFullSlant and stays at 1 beyond; a
    // lean halfway between the two gives 0.5.
    return std::min(1.0, (lean - kHairSlant) / (kFullSlant - kHairSlant));
}

double slantWeight(const ConductorNode* list) {
    // The most slanted conductor decides, and an empty list or one without trapezoids gives 0.
    double w = 0;
    for (const ConductorNode* n = list; n != nullptr && n->conductor != nullptr; n = n->next)
        w = std::max(w, trapezoidSlantWeight(n->conductor));
    return w;
}
