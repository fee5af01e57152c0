#pragma once

// The equivalent circuit of the SP output: per conductor group a ladder of pi-sections with a
// series resistor and inductor per section, coupling resistors and inductor couplings between
// groups, and capacitors to ground and between groups.
//
// Node layout of group k with b = 2s + 1 (0-based): nodes k b .. k b + 2s; section u runs from
// k b + 2u through k b + 2u + 1 (after its resistor) to k b + 2u + 2 (after its inductor). The
// ground node, when there is one, is the last node.

#include "DenseMatrix.h"
#include "Session.h"

#include <cstdint>

// One two-terminal element between nodes a and b.
struct EqElement {
    int32_t a;
    int32_t b;
    double value;
};

// A coupling between the inductors numbered a and b (0-based: group k, section u is k s + u).
struct EqCoupling {
    int32_t a;
    int32_t b;
    double coefficient;
};

// Values per metre divided by the section count; written scaled by the line length.
struct EqCircuit {
    int32_t groupCount;
    int32_t nodeCount;
    int32_t groundNode;  // -1 without ground
    int32_t sections;
    int32_t* startNode;
    int32_t* endNode;
    int32_t seriesCount;
    EqElement* series;  // ohm
    int32_t resistorCount;
    EqElement* resistors;  // ohm, between groups
    int32_t inductorCount;
    EqElement* inductors;  // nH
    int32_t couplingCount;
    EqCoupling* couplings;
    int32_t capacitorCount;
    EqElement* capacitors;  // pF
};

// A ladder longer than this would be a netlist no circuit simulator takes in reasonable time;
// a computed need above it is cut down (with the too-few-sections warning), a request above it
// is refused.
constexpr int kMaxEqSections = 10000;

// In-place inverse of the leading k x k block of a complex matrix held as row arrays, by
// Gauss-Jordan elimination without pivoting. 0, or -1 for a zero (or non-finite) pivot, which
// leaves the block partly eliminated.
int cmatGaussJordanInvert(ComplexScalar** rows, int k);
// Inverts that block and gives the reciprocal of the sum of all its elements; -1 as above or
// when the sum is zero.
int cmatInverseSum(ComplexScalar** rows, int k, ComplexScalar* reciprocalSum);

// Sections the line needs: 2 x max(1 + floor(2 w tau), 1 + floor(2 sqrt(Rtot w Ctot))), at
// least 2, w the angular frequency and tau = sqrt(Ltot Ctot). Z (m x m, ohm/m, changed in place)
// and Cb (pF/m) as writeEqCircuitSections forms them; scale is the line length in micrometres
// and w is 2 pi times the frequency in MHz. -1 when no count follows from them (a singular
// impedance block or a non-finite product); counts above 1e9 are given as 1e9.
long eqSectionCount(ComplexScalar** Z, double** Cb, int m, int ground, double scale, double w);

// Fills the node and element lists for m groups and s sections; Cb may be none.
void eqCircuitBuild(EqCircuit* circuit, double** Rb, double** L, double** Cb, int m, int s,
                    int ground);

// Builds the circuit of the session's groups from per-metre R (ohm), L (nH) and C (pF), with the
// requested section count (0: as many as the line needs). 0, or -1 with the session's error
// message; the circuit's arrays are then released.
int writeEqCircuitSections(orlaSession* session, EqCircuit* circuit, double** R, double** L,
                           double** C, int sections);

// The same for a matrix order m given by the caller (the conductors of a holder, the reference
// dropped in loop mode), at a frequency in MHz and a line length in micrometres; the session
// takes the messages only.
int buildEqCircuitSections(orlaSession* session, EqCircuit* circuit, double** R, double** L,
                           double** C, int m, bool loopMode, double frequencyMHz,
                           double lengthMicrons, int sections);

// Frees the circuit's arrays and the record.
void eqCircuitFree(EqCircuit* circuit);
