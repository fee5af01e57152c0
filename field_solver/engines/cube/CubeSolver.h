#pragma once

// Boundary-element solution of CUBE: the outlines of the material grid become panels that carry
// flux and potential unknowns; Galerkin equations per dielectric region; panels refined from
// the residual at three points per panel; one excitation per non-ground conductor.

#include "CubeTypes.h"

#include <array>
#include <string>
#include <vector>

// A straight panel (metres). Only leaves carry unknowns.
struct CubePanel {
    double x = 0, y = 0, length = 0;
    int direction = 0;  // quarter turns: 0 +x, 1 +y, 2 -x, -1 -y
    int mark = 0;       // 0 none, 1 halve, 2 split 1:2:1
    int childCount = 0;
    int children[3] = {-1, -1, -1};  // from the panel's start to its end
};

// One region's view of an outline edge.
struct CubeLink {
    int panel = -1;
    int type = -1;  // -1 outer boundary, -2 interface, k >= 0 surface of conductor k
    int sign = 1;   // +1 first owner, -1 second owner of an interface
    int otherRegion = -1, otherEdge = -1;
    int global = 0;                       // number of the edge over all regions
    int firstEntry = -1, entryCount = 0;  // filled by the numbering
};

// One unknown-carrying side of a leaf panel.
struct CubeEntry {
    int panel = -1;
    int type = -1;
    int sign = 1;
    int region = 0;
    double eps = 1, epsOther = 1;
    int partner = -1;  // interface entries of sign -1: the entry of the same leaf, other side
    int flux = -1, pot = -1;
};

// A conductor corner (metres) and the smallest panel the grading makes next to it.
struct CubeCorner {
    double x = 0, y = 0, smallest = 0;
    int conductor = 0;
};

// A stretch of one region's side of a first-level panel in the final pass of an excitation:
// from a to b (metres along the panel), the potential there and the outward normal flux per
// metre (V/m).
struct CubeTracePiece {
    double a = 0, b = 0, potential = 0, flux = 0;
};

struct CubePassInfo {
    int variables = 0;
    bool gmres = false;
    int iterations = 0;  // GMRES steps
    double change = 0;
};

// What an assembled pass leaves to the next pass of the same excitation: a refinement splits a
// tenth of the panels, and every coefficient between two leaves it left whole is the same
// closed form of the same two panels again (two thirds of the next pass's pairs).
struct CubePassValues {
    std::vector<CubeEntry> entries;
    std::vector<double> A, A1, A2, A3;
    // Per entry of the excited conductor, its index among them (-1 for other entries), and
    // the Galerkin double-layer coefficient of each such source in every row, rows by them:
    // the parts of b, subtracted in source order.
    std::vector<int> excitedIndex;
    int excitedCount = 0;
    std::vector<double> excitedTerms;
};

struct CubeSystem {
    CubeSolverInput input;
    std::vector<CubePanel> panels;
    int firstLevel = 0;
    std::vector<std::vector<CubeLink>> links;  // per dielectric region, per edge
    std::vector<CubeEntry> entries;
    int n = 0;
    int excited = 1;
    int directLimit = 400;  // up to this many unknowns the elimination is direct
    // Row-major n x n: the Galerkin system, the point residuals at 1/4, 1/2, 3/4, and the
    // preconditioner (variables by entries; only above directLimit).
    std::vector<double> A, A1, A2, A3, P, b, x;
    // This pass's parts of b (CubePassValues), and the pass before's, which the assembly
    // takes over where the leaves are the same.
    CubePassValues values;
    CubePassValues previous;
    std::vector<double> charges;  // conductors by conductors, column j: conductor j at 1 V
    // Per excited conductor, per edge (global number) its trace pieces in order along the
    // panel; kept only when the dielectrics' loss tangents differ.
    bool keepTraces = false;
    std::vector<std::vector<std::vector<CubeTracePiece>>> traces;
    std::vector<CubePassInfo> passes;  // of the last excitation
    std::vector<CubeCorner> corners;   // of every conductor outline, for the grading
    // Per conductor its outline's bounding box (metres: x1, y1, x2, y2) and whether the grading
    // of the present excitation follows its corners.
    std::vector<std::array<double, 4>> conductorBoxes;
    std::vector<char> graded;
    std::string message;  // why the last step failed, for the user
};

// Unique edges, first-level panels and the edge tables.
int cubeSetupSolver(CubeSystem& system, const CubeSolverInput& input);
// Numbers the leaf entries and the unknowns anew.
void cubeNumberVariables(CubeSystem& system);
// Fills A, A1..A3, b (and P above the direct limit); kCubeTooLarge when they do not fit. With
// the values of the pass before in `previous`, the coefficients of every pair of leaves that
// pass had are copied from it (the same numbers as computed anew), where the memory leaves room
// for one of its matrices beside the new ones; `previous` is empty after.
int cubeAssemble(CubeSystem& system);
// Moves the assembled pass's entries, matrices and parts of b into `previous`.
void cubeKeepPassValues(CubeSystem& system);
// Solves the assembled system; adds the conductor charges (F/m) into charges (size conductors).
int cubeSolveCharges(CubeSystem& system, std::vector<double>& charges);
// Marks panels from the residuals of the last pass and splits the marked leaves.
void cubeMarkPanels(CubeSystem& system);
void cubeSplitPanel(CubeSystem& system, int panel);
// Removes every panel below the first level (first-level marks stay).
void cubeResetPanels(CubeSystem& system);
// Splits the first-level panels by their distance to the corners of the conductors near the
// excited one (every conductor of a small problem).
void cubeGradePanels(CubeSystem& system);
// Refinement passes for system.excited; stores its column of charges.
int cubeIterate(CubeSystem& system);
// Keeps the trace of the last pass of system.excited.
void cubeRecordTrace(CubeSystem& system);
// The loss matrix (F/m, as the charges) from the traces of every excitation: entry (i, j) is
// eps0 sum over regions of tan(delta) eps times the integral of phi_i times the flux of j over
// the region's outline, i.e. tan(delta)-weighted field energy; row 0 by charge neutrality.
std::vector<double> cubeLossMatrix(const CubeSystem& system);
// Symmetrises and completes the charge matrix from the excited columns.
void cubeCompleteMatrix(std::vector<double>& m, int conductors, bool groundLast);
// Whole solution: every conductor but ground excited in turn; 0 or a negative CubeStatus.
int cubeSolve(const CubeSolverInput& input, CubeResult& result);

// Threshold position among the estimates sorted in descending order, kept inside the array.
int cubeThresholdIndex(int count, double regridFac);
