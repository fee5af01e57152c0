#pragma once

// INDUCT: frequency-dependent R and L matrices of parallel rectangular conductors over
// optional metal planes, by partial inductances of current filaments with adaptive refinement.
// Lengths in micrometres, frequency in MHz, R in ohm and L in nH for the whole line length.

#include "InductBars.h"
#include "InductKernelCache.h"
#include "InductMatrix.h"

#include <string>
#include <vector>

struct InductPlane {
    bool present = false;
    double conductivity = 0;  // S/m
    double thickness = 0;
    double lowerFace = 0;  // top plane only: height of its face towards the conductors
};

// INDUCTRESIDERROR and INDUCTPRECOND are read by the front end but have no part here: every
// pass is solved directly (InductMatrix.h).
struct InductSettings {
    double regridThresh = 0.008;
    double regridFac = 0.12;
    int maxRegrid = 7;
};

struct InductBox {
    double x1, y1, x2, y2, conductivity;
};

struct InductProblem {
    double frequency = 0;  // MHz; 0 gives the DC resistance and the low-frequency inductance
    double lineLength = 1e6;
    InductPlane substrate{false, 10000.0, 0, 0}, topPlane, backPlane;
    bool loopMode = false;
    InductSettings settings;
    std::vector<std::vector<InductBox>> signalSlots;  // one list of boxes per conductor
    std::vector<std::vector<InductBox>> returnSlots;  // at most one: the return group
    std::vector<std::vector<double>> R, L;            // d by d, filled by the solve
    // Filled by the solve: the excitations whose refinement stopped before it settled because
    // its next pass would not fit in memory; empty when none did.
    std::string warning;
};

struct InductSolver {
    double frequency = 0;           // MHz, as given
    double reactanceFrequency = 0;  // MHz used for omega: the given one, or 1 Hz at DC
    double lineLength = 0;
    InductPlane substrate, topPlane, backPlane;
    bool loopMode = false;
    bool planes = false;
    InductSettings settings;
    std::vector<InductSlot> slots;
    int excited = 0;  // N: slots minus the loop-mode closing slot
    // Per pass:
    std::vector<InductBar*> leaves;
    std::vector<InductFilament> filaments;
    // The filament impedances (ohm) are assembled in the mesh matrix's storage and transformed
    // there into the chain system, so a pass holds one triangle; their diagonal is kept.
    std::vector<InductComplex> branchDiagonal;
    ComplexPacked mesh;  // chain-transformed system; its size alone when it is held dense
    ComplexDense dense;  // the same system in full storage, for LAPACK
    ComplexPacked admittance;
    ComplexPacked impedance;
    InductKernelCache* cache = nullptr;
    // The kernel values of the last passes assembled, oldest first: a pass keeps most leaves of
    // the pass before, an excitation the conductors' first cells, and the next frequency of a
    // sweep the grids of this one, so those pairs are copied, not looked up.
    std::vector<InductKeptPass> kept;
    // Leaves of this excitation's first pass that the parts left coarse merged away.
    size_t quietLeaves = 0;
    double roomBytes = -1;  // what the run could still take when the pass began; -1: unread
    int sideBySide = 1;  // excitations solved at once, each holding its own system
};

// Builds the solver record: slots, root bars, matrices. Fails for loop mode without any
// return path, for planes in partial mode and for a problem without conductors.
InductStatus inductBuildSolver(const InductProblem& problem, InductSolver& solver);
// Passes every solve of an excitation makes, settled or not: settling is judged from the second
// refinement on.
int inductCertainPasses(const InductSettings& settings);
// Whether the passes every solve makes at `frequency` (MHz) fit in what the run can still take:
// the filaments grow with frequency, so a sweep that cannot take its top frequency ends at its
// first point instead of after the points below it. Later passes are made only while a current
// has not settled; one that does not fit ends that refinement with a warning instead.
InductStatus inductTopFrequencyFits(const InductProblem& problem, double frequency);
// Fills the mesh matrix (and the branch diagonal) for the current filaments: packed, or with
// `dense` in full storage (`dense`, the mesh's size in `mesh.n`).
void inductAssemble(InductSolver& solver, bool dense = false);
// Filament currents from mesh currents, in numbering order.
std::vector<InductComplex> inductBranchCurrents(const InductSolver& solver,
                                                const std::vector<InductComplex>& solution);
// The least reach of a plane beyond a conductor, in gaps between the conductor's facing edge and
// the plane: each tail of the return current past it carries under 2 % of it.
constexpr double kInductPlaneReturnGaps = 20;
// ... but no further than this share of the line's length: bars as long as the line couple as
// the long line's do only well within their length (farther out, wider planes took a pair's
// mutual R 8 % below the surface road's on a 10 mm line, and moved a short line's L).
constexpr double kInductPlaneReachOfLength = 0.1;
// The least reach (um) of a plane beyond a conductor whose facing edge is `gap` from it. The
// extension's rule shrinks with frequency, but the return current's spread does not: it falls
// off as 1/(1 + (x/gap)^2) at every frequency once the skin is thin, and a plane cut short
// crowds it back under the strips (a three-strip line's R1,3 15 % high at 7 gaps).
double inductPlaneReturnReach(double gap, double lineLength);
// Width (um) beyond a bar over which a plane carries its return current, on the skin depths'
// ladder (InductBars.h); -1 without planes.
double inductPlaneExtension(const InductSolver& solver, const InductBar& bar);
// The planes' bars, one cross-section for every excitation.
void inductBuildPlanes(InductSolver& solver);
// The bars of an excitation's first pass: every conductor cut by skin depth, and the planes'
// bars, graded towards the faces and edges where the current crowds.
void inductFirstSubdivision(InductSolver& solver);
// After the first pass of an excitation, with its currents in the leaves: the parts of the
// conductors and planes that carry so little of it that their skin layers dissipate next to
// nothing are left coarse for the passes that follow: a face's layers join the bar's core, a
// plane's columns become one cell each run. The choice follows the pass's currents alone, the
// quietest parts first, within a small share of the pass's loss; the cells that stay keep their
// currents for the refinement, and `quietLeaves` counts the leaves merged away.
void inductCoarsenQuietParts(InductSolver& solver);
// |(before - now) / now|, the settling measure of a slot current between passes; 0 when
// both are 0 and 1 when only the new one is.
double inductRelativeChange(double before, double now);
// Fills problem.R and problem.L. An excitation whose next pass beyond the certain ones would
// not fit keeps its last pass's result, as at INDUCTMAXREGRID, and problem.warning says so. A
// cache, when given, keeps kernel values across calls (the calling thread's; the other threads
// keep one each). The excitations are solved on as many threads as OpenMP offers and the
// memory allows; the result does not depend on their number.
InductStatus inductAdaptiveSolve(InductProblem& problem, InductKernelCache* cache = nullptr);
// How many excitations of `excitations`, each growing to about `bytesEach`, can be solved at
// once with `available` bytes on `threads` threads; at least 1.
int inductParallelExcitations(int threads, int excitations, double bytesEach, double available);
