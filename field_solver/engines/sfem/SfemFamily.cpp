// The SFEM solver family: capacitance and conductance from the FEM engine, resistance and
// inductance from the INDUCT family's session, frequency-dependent materials pass by pass.
#include "FamilyOps.h"
#include "PostProcess.h"
#include "ProcessTables.h"
#include "RunRecords.h"
#include "Session.h"
#include "SfemEngine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

namespace {

// A line (micrometres) long enough that no bar's end term counts beside its partial
// inductance, even against planes that reach metres wide at 1 Hz.
constexpr double kCrossSectionLine = 1e9;

// The INDUCT solves of the family follow its capacitance solves. The two-frequency flow takes
// C and the external L from the cross-section alone, and its low side (1 Hz) gives the line
// its DC R and L: that of the long line too. At the run's LENGTH a short line's 1 Hz loop
// reached planes many lengths wide, where the bars' end terms outgrow their partial
// inductances, and its L came out negative. The top frequency keeps the run's LENGTH.
void followInductLength(const SfemEngine& e, const ModelSettings* settings) {
    orlaSession* session = gSessionRoot->session;
    if (settings == nullptr || session == nullptr || e.inductLength <= 0.0 ||
        !(settings->mode == 1 || settings->mode >= 20) || settings->solvMode == 'P')
        return;
    sessionSetParameter(session, settings->freqBeg <= 1.0 ? kCrossSectionLine : e.inductLength, 4);
}

void* inputType(int type) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(type));
}

const FamilyOps& induct() {
    return familyOps(kFamilyInduct);
}

bool sameMatrices(const SfemEngine& e, int nc) {
    return e.cachedCount == nc && nc > 0;
}

}  // namespace

int sfemSessionCreate(void** handle, const char* /*name*/) {
    if (gSessionRoot == nullptr) return -1000;
    if (const int status = femCall(kFemInit)) return status;
    orlaSession* session = nullptr;
    if (inductSessionCreate(&session, "ses") == -1) return -1;
    gSessionRoot->session = session;
    if (handle != nullptr) *handle = session;
    return 0;
}

int sfemSessionRelease(void* /*handle*/) {
    femCall(kFemFree);
    // The INDUCT session made at creation carries the R and L solves; it goes with the family.
    if (gSessionRoot != nullptr && gSessionRoot->session != nullptr) {
        inductSessionRelease(gSessionRoot->session);
        gSessionRoot->session = nullptr;
    }
    return 0;
}

int sfemSetParameters(ModelSettings* settings) {
    SessionRoot* root = gSessionRoot;
    if (root == nullptr || settings == nullptr) return -1000;
    if (root->settings == nullptr) {
        root->settings = static_cast<ModelSettings*>(checkedCalloc(1, sizeof(ModelSettings)));
        std::memcpy(root->settings, settings, sizeof(ModelSettings));
    } else if (root->settings != settings) {
        copySettings(settings, root->settings);
    }
    const bool polyind = std::strcmp(root->settings->solver, "POLYIND:SFEM") == 0;
    std::snprintf(root->settings->solver, kOrlaTextSize, "%s", "INDUCT:CUBE");
    int status = 0;
    if (induct().setParameters != nullptr) status = induct().setParameters(settings);
    std::snprintf(root->settings->solver, kOrlaTextSize, "%s",
                  polyind ? "POLYIND:SFEM" : "INDUCT:SFEM");
    if (SfemEngine* e = sfemEngine()) e->mesh.settings = root->settings;
    return status;
}

int sfemSetStack(StackRecord* stack) {
    SessionRoot* root = gSessionRoot;
    SfemEngine* e = sfemEngine();
    if (root == nullptr || e == nullptr) return -1000;
    if (e->mesh.settings == nullptr) e->mesh.settings = root->settings;
    const ModelSettings* settings = root->settings;
    if (settings != nullptr && settings->geomFile[0] != '\0') {
        e->mesh.link.geometryFile = settings->geomFile;
        // A geometry file the engine cannot read ends the run: its reader has named the line,
        // the run ends with the Raphael-file error.
        const int status = femCall(kFemGeometry, inputType(kInputRaphaelFile));
        return status == -1 ? -1083 : status;
    }
    if (stack == nullptr) return -1068;
    if (const int status = copyStackToRoot(stack)) return status;
    if (e->inductLength == 0.0 && root->session != nullptr) e->inductLength = root->session->scale;
    // The engine draws the installed stack, whose layer and plane thicknesses the INDUCT
    // set-stack has turned into micrometres; the run's own stack still holds metres.
    StackRecord* installed = root->stack != nullptr ? root->stack : stack;
    return femCall(kFemGeometry, inputType(kInputStack), installed);
}

int sfemInsertConductor(ConductorRecord* conductor) {
    if (conductor == nullptr) return -1076;
    if (induct().insertConductor != nullptr)
        if (const int status = induct().insertConductor(conductor)) return status;
    if (std::strncmp(conductor->shape, "POLY", 4) == 0) return 0;
    // On a process stack the conductor sits as the stack flow draws it for C: in its metal.
    const orlaSession* session = gSessionRoot->session;
    if (session != nullptr && session->rlgrpGeometry) {
        ConductorRecord drawn{};
        if (const int status = processCapacitanceOutline(*conductor, &drawn)) return status;
        return femCall(kFemGeometry, inputType(kInputConductor), &drawn);
    }
    return femCall(kFemGeometry, inputType(kInputConductor), conductor);
}

int sfemReadFrequencyTable(SfemEngine& e, const char* path) {
    std::ifstream in(path);
    if (!in) return -904;
    long d = 0, m = 0;
    in >> d >> m;
    // The product is checked by division: counts read from the file may be near LONG_MAX.
    if (!in || d < 1 || m < 1 || d > (1L << 24) / m) {
        std::fputs("Invalid number of frequencies or materials\n", stdout);
        return -904;
    }
    // Rows are taken as they come, so a count the file does not back allocates nothing.
    std::vector<MaterialEntry> entries;
    for (long i = 0; i < d * m; ++i) {
        MaterialEntry entry;
        in >> entry.frequency >> entry.epsilon >> entry.lossTan;
        if (!in) return -904;
        entry.lossFactor = kTwoPi * entry.epsilon * entry.lossTan;
        entries.push_back(entry);
    }
    MaterialTable& table = e.mesh.state.materials;
    table.entries = std::move(entries);
    table.materialCount = static_cast<int>(m);
    table.frequencyCount = static_cast<int>(d);
    e.freqIndex = 1;
    return 0;
}

namespace {

// Partial mode keeps the RETURN conductors as a conductor of the line, the last row of R and L.
// The engine solves them at the reference potential; with the domain's sides open (no flux
// leaves) the return holds the opposite of the signals' charge, so its row and column close
// every row and column of C and G to zero.
bool partialModeReturn(const ModelSettings* settings) {
    if (settings == nullptr || settings->solvMode != 'P' || firstFloatGroup() != 0) return false;
    for (const ConductorNode* n = gSessionRoot->conductors; n != nullptr && n->conductor != nullptr;
         n = n->next)
        if (n->conductor->groupID == 0) return true;
    return false;
}

void appendReturnRow(RlgcResult* holder) {
    const int n = holder->count;
    if (n < 1 || holder->C == nullptr || holder->G == nullptr) return;
    std::vector<double> c, g;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            c.push_back(holder->C[i][j]);
            g.push_back(holder->G[i][j]);
        }
    freeRlgcMatrices(holder);
    holder->count = n + 1;
    ensureResultHolder(holder, n + 1);
    for (auto [m, v] : {std::pair{holder->C, &c}, std::pair{holder->G, &g}}) {
        double total = 0;
        for (int i = 0; i < n; ++i) {
            double row = 0;
            for (int j = 0; j < n; ++j) {
                m[i][j] = (*v)[static_cast<size_t>(i * n + j)];
                row += m[i][j];
            }
            m[i][n] = m[n][i] = -row;
            total += row;
        }
        m[n][n] = total;
    }
}

// Floating conductors carry no net charge: C and G keep the groups before the first float.
int finishHolder(RlgcResult* holder, const ModelSettings* settings) {
    if (reduceFloatsOfSolvedHolder(holder) != 0) return -1000;
    if (partialModeReturn(settings)) appendReturnRow(holder);
    return 0;
}

}  // namespace

int sfemSolve(RlgcResult* holder, int mode) {
    SfemEngine* e = sfemEngine();
    if (e == nullptr || gSessionRoot == nullptr) return -1000;
    const ModelSettings* settings = gSessionRoot->settings;
    if (e->mesh.settings == nullptr) e->mesh.settings = gSessionRoot->settings;
    if (e->mesh.state.topology.mesh.nodeCount() == 0)
        if (const int status = femCall(kFemMesh)) return status;

    followInductLength(*e, settings);
    const bool freqEffect = settings != nullptr && settings->SFEMFREQEFFECT;
    if (freqEffect && mode != 1 && e->freqIndex == 0)
        if (const int status = sfemReadFrequencyTable(*e, settings->freqMaterialFile))
            return status;
    MaterialTable& table = e->mesh.state.materials;
    if (freqEffect)
        for (int i = 1; i <= table.materialCount && i < static_cast<int>(table.entries.size()); ++i)
            table.entries[i].lossFactor =
                table.entries[i].lossTan * kTwoPi * table.entries[i].epsilon;
    if (freqEffect && table.frequencyCount > 0 && e->freqIndex > 0) {
        const int m = table.materialCount;
        for (int block = 0; block < table.frequencyCount; ++block)
            for (int i = 0; i < m; ++i)
                if (table.entries[block * m + i].frequency > settings->freqBeg) {
                    e->freqIndex = block * m + i + 1;
                    break;
                }
    }

    // Without frequency-dependent materials every frequency point has the same C and G.
    const int nc = e->mesh.state.topology.conductorListCount();
    if (!freqEffect && holder != nullptr && sameMatrices(*e, nc)) {
        ensureResultHolder(holder, nc);
        for (int i = 0; i < nc; ++i)
            for (int j = 0; j < nc; ++j) {
                holder->C[i][j] = e->cachedC[i * nc + j];
                holder->G[i][j] = e->cachedG[i * nc + j];
            }
        return finishHolder(holder, settings);
    }

    // One pass: C and, from the same potentials, G by the field energy in each dielectric. A
    // second solve with the loss factors as permittivities would shape the field by the losses
    // (a lossless layer then carries none of it) and miss the share each dielectric holds.
    e->pass = 1;
    for (int slot : {kFemAssemble, kFemBoundary, kFemExcite, kFemSolve})
        if (const int status = femCall(slot)) return status;
    if (const int status = femCall(kFemOutput, holder)) return status;
    if (holder != nullptr && holder->C != nullptr && holder->G != nullptr) {
        e->cachedC.assign(static_cast<size_t>(nc) * nc, 0.0);
        e->cachedG.assign(static_cast<size_t>(nc) * nc, 0.0);
        for (int i = 0; i < nc; ++i)
            for (int j = 0; j < nc; ++j) {
                e->cachedC[i * nc + j] = holder->C[i][j];
                e->cachedG[i * nc + j] = holder->G[i][j];
            }
        e->cachedCount = nc;
    }
    return holder != nullptr ? finishHolder(holder, settings) : 0;
}

void installSfemFamily() {
    FamilyOps ops{};
    ops.create = sfemSessionCreate;
    ops.release = sfemSessionRelease;
    ops.setParameters = sfemSetParameters;
    ops.setStack = sfemSetStack;
    ops.insertConductor = sfemInsertConductor;
    ops.solve = sfemSolve;
    setFamilyOps(kFamilySfem, ops);
    setFemWriteMesh([] { return femCall(kFemWriteMesh); });
}
