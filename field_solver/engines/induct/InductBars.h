#pragma once

// Conductor cross-sections of INDUCT as trees of axis-parallel bars; the leaves are the
// filaments, each carrying one uniform current. Lengths in micrometres, frequency in MHz.

#include <complex>
#include <vector>

struct InductBar {
    double cx = 0, cy = 0, width = 0, height = 0, conductivity = 0;
    std::complex<double> current;  // 0 after any split
    bool reshape = false;          // cut into four by the refinement
    std::vector<InductBar> children;

    bool isLeaf() const { return children.empty(); }
};

// One conductor (or the return path); the planes' bars follow `conductorBars` in the last slot.
struct InductSlot {
    std::vector<InductBar> bars;
    int conductorBars = 0;
    int firstFilament = 0;
};

struct InductFilament {
    double cx, cy, width, height, conductivity;
};

// Split modes: 5 left/right, 10 top/bottom, 15 quarters, 7, 11, 13, 14 three parts.
enum InductSplitMode { kSplitNone = 0, kSplitLR = 5, kSplitTB = 10, kSplitQuad = 15 };

// Sixteenths: floor(16 z + 0.5)/16, limited to 1/16 .. 15/16.
double inductQuantise(double z);
// Skin depth (um) for conductivity (S/m) and frequency (MHz); infinite at f <= 0.
double inductSkinDepth(double conductivity, double frequencyMHz);
// The skin depth the first subdivision's cells follow: inductSkinDepth taken up to the next step
// of a ladder of kSkinLadderSteps steps per octave, so that no grid has more filaments than the
// depth itself would give. The frequencies of a sweep that share a step
// (three of a 10-per-decade sweep) share one grid, and with it the kernel values of its
// filament pairs; cells of half a depth grow by at most the step. R moved by less than the
// refinement's own scatter from one frequency to the next.
constexpr double kSkinLadderSteps = 2;
double inductGridSkinDepth(double conductivity, double frequencyMHz);
// fx: width share of the left part, fy: height share of the top part. Any other mode makes
// the bar a leaf with current 0.
void inductSplitBar(InductBar& bar, int mode, double fx, double fy);
// First subdivision of a root bar by its skin depth delta.
void inductSkinSplit(InductBar& bar, double delta);

// A cut across a bar at `at` (um) and the size of the graded cell that it closes.
struct InductCut {
    double at, cell;
};
// Cuts from `from` towards `towards` (not reaching it) closing cells of `first`, `growth`
// times `first`, `growth` squared times `first` and so on: a skin layer and the depths beyond.
void inductGradedRun(std::vector<InductCut>& cuts, double from, double towards, double first,
                     double growth);
// The cuts of [lo, hi] in ascending order, none within half its cell of an end or of a kept
// cut of a finer run.
std::vector<double> inductMergeCuts(std::vector<InductCut> cuts, double lo, double hi);
// The four faces of a bar, as bits of a set.
enum InductFace : unsigned {
    kFaceLeft = 1,
    kFaceRight = 2,
    kFaceBottom = 4,
    kFaceTop = 8,
    kAllFaces = 15
};
// The faces of `bar` that `part` (inside it) lies nearer than `depth` to.
unsigned inductNearFaces(const InductBar& bar, const InductBar& part, double depth);
// Replaces the bar's parts by the grid of the positions inside it (top row first). The cells
// that lie coreDepth (um) or more from each face of `faces`, when there are some, are one core
// bar after the others; a face left out of `faces` does not keep the cells near it apart. A
// core that would cover the whole bar leaves it one leaf.
void inductGridSplit(InductBar& bar, const std::vector<double>& xs, const std::vector<double>& ys,
                     double coreDepth = 0, unsigned faces = kAllFaces);
// A conductor's current below this many skin depths from every face is under e^-8 of its
// surface's: the cells there are one core, which the refinement leaves alone. (Their grid took
// a fifth of the filaments of a square coax at 10 GHz, and most of its time.)
constexpr double kInductCoreDepths = 8;
// First subdivision of a conductor bar at high frequency: from each face that is 2 skin depths
// or more from the opposite one, cells of half a skin depth at most growing threefold towards
// the middle.
// The current of a thin strip crowds at its faces and, across its width, at its edges down to
// its thickness; the four columns of inductSkinSplit could not follow it (a 1010 x 10 um
// stripline's R 34 % high). The refinement passes cut the strongest of these cells further.
// Whether a face is graded follows the skin depth delta itself; the cells, when cellDepth is
// given, follow cellDepth (the ladder's depth), so that a face does not lose its grading at a
// frequency where the ladder's depth passes half its thickness.
// `faces` are the faces whose skin layers keep their cells: the cells farther than the core's
// depth from all of them are one core (a face that carries next to no current needs no layers).
void inductSkinGrid(InductBar& bar, double delta, double cellDepth = 0, unsigned faces = kAllFaces);

// Mode and fractions of a refined bar from the currents of its four parts (L-T, L-B, R-T, R-B).
struct InductReshape {
    int mode;
    double fx, fy;
};
InductReshape inductReshapeRule(const std::complex<double> currents[4]);

// Appends the leaves of one bar, depth first with children in order.
void inductBarLeaves(InductBar& bar, std::vector<InductBar*>& leaves);
// Leaves in numbering order: slots in order, bars in order, depth first.
void inductCollectLeaves(std::vector<InductSlot>& slots, std::vector<InductBar*>& leaves,
                         std::vector<InductFilament>& table);
// One refinement step: reshape the bars cut last time, then cut the strongest share `fac` of
// the leaves into four. `currents` are the filament currents of the previous pass in
// numbering order.
void inductRefine(std::vector<InductSlot>& slots, const std::vector<std::complex<double>>& currents,
                  double fac);
// The two halves of inductRefine: the currents into the leaves, and the step itself from the
// leaves' currents (so that the bars may be changed in between). `mergedLeaves` leaves merged
// away in between still count for the share cut: they carried the least current, so the cut
// falls on the leaves it fell on before they were merged.
void inductSetLeafCurrents(std::vector<InductSlot>& slots,
                           const std::vector<std::complex<double>>& currents);
void inductRefineLeaves(std::vector<InductSlot>& slots, double fac, size_t mergedLeaves = 0);
void inductResetBars(std::vector<InductSlot>& slots);
