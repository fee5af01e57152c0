/*
 * Collects the settings, stack and conductors of an FDEV session into one holder, and answers a
 * solve without computing any RLGC values. The operations share the holder hanging from
 * gSessionRoot, and settings and planes are also mirrored into the root itself. Parameters have to
 * come before the stack, because the top boundary decides whether an air layer is added. The stack
 * has to come before the conductors, because it decides whether their heights come from their own
 * geometry or from the process table.
 */
#include "FdevFamily.h"

#include "OrlaHelpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

FdevHolder* holder() {
    return gSessionRoot != nullptr ? gSessionRoot->fdevHolder : nullptr;
}

// Replaces the root's plane: the old record is freed first, so a missing or vanishingly thin
// source leaves null. The negated comparison also turns away a NaN thickness.
void copyPlane(const PlaneRecord* from, PlaneRecord*& to) {
    std::free(to);
    to = nullptr;
    if (from == nullptr || !(from->thickness >= 1e-20)) return;
    to = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    *to = *from;
}

void appendRootCopy(const ConductorRecord* c) {
    auto* node = static_cast<ConductorNode*>(checkedCalloc(1, sizeof(ConductorNode)));
    node->conductor = static_cast<ConductorRecord*>(checkedCalloc(1, sizeof(ConductorRecord)));
    conductorCopy(c, node->conductor);
    ConductorNode** at = &gSessionRoot->conductors;
    while (*at != nullptr) at = &(*at)->next;
    *at = node;
}

// z range (m) and conductivity of a conductor on a process layer M1..M8.
int processLayer(const ConductorRecord* c, const ModelSettings& r, FdevConductor* f) {
    const char* l = c->layer;
    // The checks stop at the first mismatch, so an empty or one-letter name is not read past its
    // terminator. "M3" looks up the table entry "m3_diel"; "M9" and "M10" give -1080.
    if (l[0] != 'M' || l[1] < '1' || l[1] > '8' || l[2] != '\0') return -1080;
    const std::string entry = std::string("m") + l[1] + "_diel";
    const DielectricTable* table = gSessionRoot->dielectricTable;
    const int e = findNameIndex(table, entry.c_str());
    if (e < 0) return -1080;
    f->zFrom = table->bottom[e] * 1e-6;
    f->zTo = table->top[e] * 1e-6;
    // Both DLR and DLC on takes the conductor's own conductivity, whatever INCLSCATT says. All
    // three off takes the table's. Anything else, such as DLR alone, names no source and fails.
    if (r.APPLYDLR && r.APPLYDLC)
        f->conductivity = c->conductivity;
    else if (!r.INCLSCATT && !r.APPLYDLR && !r.APPLYDLC)
        f->conductivity = table->conductivity[e];
    else
        return -1063;
    return 0;
}

int insert(ConductorRecord* c, FdevHolder* h) {
    SessionRoot* root = gSessionRoot;
    const ModelSettings& r = *root->settings;
    root->flags &= ~0x1;
    FdevConductor f{};
    f.xFrom = c->originX * h->scale;
    f.xTo = (c->originX + c->width) * h->scale;
    if (h->processFlag) {
        // Leaves before either list is touched, so a rejected conductor gets no id and no root
        // copy.
        if (const int rc = processLayer(c, r, &f)) return rc;
    } else {
        f.zFrom = c->originZ * h->scale;
        f.zTo = (c->originZ + c->height) * h->scale;
        f.conductivity = c->conductivity;
    }
    if (r.mode == 0) {
        appendRootCopy(c);
        if (h->processFlag) {
            // appendRootCopy has just put the copy at the tail, so the last node is this
            // conductor. It takes the z range and conductivity resolved from the process table in
            // place of the caller's.
            ConductorNode* last = root->conductors;
            while (last->next != nullptr) last = last->next;
            last->conductor->originZ = f.zFrom;
            last->conductor->height = f.zTo - f.zFrom;
            last->conductor->conductivity = f.conductivity;
        }
    }
    // The counter only grows, so ids stay unique after deletions: with 0, 1, 2 inserted and 1
    // deleted, the next conductor gets 3.
    f.id = h->conductorCount++;
    f.groupId = c->groupID;
    h->conductors.push_back(f);
    return 0;
}

}  // namespace

int fdevSessionCreate(void** handle, const char* name) {
    // An attached holder is handed back as it is and the name is ignored. A new one is not
    // attached here; holder() sees it only once the root points to it.
    if (holder() != nullptr) {
        *handle = holder();
        return 0;
    }
    FdevHolder* h = new (std::nothrow) FdevHolder;
    if (h == nullptr) return -1086;
    h->modelName = name != nullptr ? name : "";
    *handle = h;
    return 0;
}

int fdevSessionRelease(void* handle) {
    delete static_cast<FdevHolder*>(handle);
    // Clears the root's pointer when it named this holder, so that holder() cannot return freed
    // memory.
    if (gSessionRoot != nullptr && gSessionRoot->fdevHolder == handle)
        gSessionRoot->fdevHolder = nullptr;
    return 0;
}

int fdevSetParameters(ModelSettings* m) {
    SessionRoot* root = gSessionRoot;
    FdevHolder* h = holder();
    if (root == nullptr || h == nullptr || m == nullptr) return -1086;
    if (root->settings == nullptr) {
        root->settings = static_cast<ModelSettings*>(checkedCalloc(1, sizeof(ModelSettings)));
        setRootDefaults(root->settings);
    }
    copySettings(m, root->settings);
    // From here on, zero, negative or empty values mostly mean "not given" and keep what the
    // holder has. Strings need at least two characters, except the model name, and fastSweep is
    // overwritten on every call.
    if (m->model[0] != '\0') h->modelName = m->model;
    if (std::strlen(m->processFile) > 1) h->processFile = m->processFile;
    if (std::strlen(m->SKEW) > 1) h->skew = m->SKEW;
    if (m->TEMP > 0) h->temperature = m->TEMP;
    // 10000 is the holder's default, so passing it counts as not given and keeps an earlier
    // choice.
    if (m->FDEVNUMMESHELEM > 0 && m->FDEVNUMMESHELEM != 10000) h->meshElements = m->FDEVNUMMESHELEM;
    if (m->portCount > 0 && m->portConductor != nullptr && m->portNearEnd != nullptr &&
        m->portFarEnd != nullptr) {
        const size_t n = static_cast<size_t>(m->portCount);
        h->portConductors.assign(m->portConductor, m->portConductor + n);
        h->portNearEnd.assign(m->portNearEnd, m->portNearEnd + n);
        h->portFarEnd.assign(m->portFarEnd, m->portFarEnd + n);
    }
    if (m->numFreq > 0) h->frequencyCount = m->numFreq;
    if (m->freqBeg > 0) h->frequencyBegin = m->freqBeg;
    if (m->freqEnd > 0) h->frequencyEnd = m->freqEnd;
    h->fastSweep = m->FDEVFASTFRQSWEEP < 0 ? 0 : m->FDEVFASTFRQSWEEP;
    if (std::fabs(m->FDEVXMIN) > 1e-30) h->windowFrom = m->FDEVXMIN * h->scale;
    if (std::fabs(m->FDEVXMAX) > 1e-30) h->windowTo = m->FDEVXMAX * h->scale;
    if (m->FDEVLEFTBDRY > 0) h->leftBoundary = m->FDEVLEFTBDRY;
    if (m->FDEVRIGHTBDRY > 0) h->rightBoundary = m->FDEVRIGHTBDRY;
    if (m->FDEVTOPBDRY > 0) h->topBoundary = m->FDEVTOPBDRY;
    if (m->FDEVBOTTOMBDRY > 0) h->bottomBoundary = m->FDEVBOTTOMBDRY;
    if (std::strlen(m->rlgcfile) > 1) h->modelFile = m->rlgcfile;
    return 0;
}

int fdevSetStack(StackRecord* st) {
    SessionRoot* root = gSessionRoot;
    FdevHolder* h = holder();
    if (root == nullptr || h == nullptr || st == nullptr) return -1086;
    if (root->stack == nullptr)
        root->stack = static_cast<StackRecord*>(checkedCalloc(1, sizeof(StackRecord)));
    StackRecord* rs = root->stack;
    if (st->lineLength > 0) rs->lineLength = st->lineLength;
    h->layers.clear();
    for (int k = 0; k < st->layerCount && st->layers != nullptr; ++k) {
        const LayerRecord& l = st->layers[k];
        h->layers.push_back({l.thickness * h->scale, l.conductivity, l.epsilon, l.lossTan});
    }
    // An open top over a dielectric gets a layer of air, as thick as the layer below it.
    if (!h->layers.empty() && h->topBoundary == 1 && h->layers.back().epsilon > 1)
        h->layers.push_back({h->layers.back().thickness, 0, 1, 0});
    h->processFlag = st->layerCount > 0 ? 0 : 1;
    h->layerCount = st->layerCount > 0                 ? static_cast<int32_t>(h->layers.size())
                    : root->dielectricTable != nullptr ? root->dielectricTable->count
                                                       : 0;
    copyPlane(st->topPlane, rs->topPlane);
    copyPlane(st->substrate, rs->substrate);
    copyPlane(st->backPlane, rs->backPlane);
    return 0;
}

int fdevInsert(ConductorRecord* c) {
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr || c == nullptr) return -2050;
    FdevHolder* h = holder();
    const char* solver = gSessionRoot->settings->solver;
    const bool fdev = std::strcmp(solver, "FDEV") == 0 || std::strcmp(solver, "FDEV3D") == 0;
    // Conductors for another solver are accepted and ignored, even when no FDEV holder exists.
    if (!fdev) return 0;
    return h != nullptr ? insert(c, h) : -2050;
}

int fdevDeleteConductor(void* handle, int conductorIndex) {
    FdevHolder* h = static_cast<FdevHolder*>(handle);
    if (h == nullptr || h->conductors.empty()) return -1088;
    for (auto c = h->conductors.begin(); c != h->conductors.end(); ++c) {
        // Matches the id, not the position, since the two drift apart after a deletion. Returning
        // right after the erase matters because the iterator is then invalid.
        if (c->id != conductorIndex) continue;
        h->conductors.erase(c);
        return 0;
    }
    return -1090;
}

int fdevSolve(RlgcResult* result, int mode) {
    SessionRoot* root = gSessionRoot;
    FdevHolder* h = holder();
    if (root == nullptr || root->settings == nullptr || h == nullptr) return -1086;
    if ((root->flags & 0x2) && h->processFlag != 1) {
        // Sized by the id counter rather than the list length, so every id handed out has a slot
        // even after deletions.
        for (std::vector<double>& w : h->work)
            w.assign(static_cast<size_t>(h->conductorCount), 0.0);
        // Mode 1 leaves the flag set, so the next solve zeroes the work arrays again.
        if (mode != 1) root->flags &= ~0x2;
    }
    if (mode != 2 && mode != 3) return 0;
    // Without a fast sweep, the count is forced to 1 and the range is taken again from the root's
    // settings, replacing what fdevSetParameters stored.
    if (!h->fastSweep) {
        h->frequencyCount = 1;
        h->frequencyBegin = root->settings->freqBeg;
        h->frequencyEnd = root->settings->freqEnd;
    }
    if (result != nullptr) ensureResultHolder(result, h->resultSize);
    return kUnsupportedSolver;
}

FamilyOps fdevFamilyOps() {
    FamilyOps ops{};
    ops.create = fdevSessionCreate;
    ops.release = fdevSessionRelease;
    ops.setParameters = fdevSetParameters;
    ops.setStack = fdevSetStack;
    ops.insertConductor = fdevInsert;
    ops.deleteConductor = fdevDeleteConductor;
    ops.solve = fdevSolve;
    return ops;
}
