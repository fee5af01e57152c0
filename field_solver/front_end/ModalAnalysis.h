#pragma once

// Frequency-domain line data of one solved point: characteristic impedance, propagation matrix
// and the 2n-port network of a line section, with its Touchstone data lines.

#include "OrlaHelpers.h"

#include <complex>
#include <cstdio>
#include <vector>

using Complex = std::complex<double>;

// Row-major n x n matrices in SI units per metre.
struct LineData {
    int n = 0;
    std::vector<Complex> Z, Y;       // series impedance, shunt admittance
    std::vector<Complex> T;          // modal eigenvectors (columns)
    std::vector<Complex> modal;      // modal propagation constants, Re >= 0
    std::vector<Complex> Zc, Gamma;  // characteristic impedance, propagation matrix
};

// Zc and Gamma of a holder at f Hz; G is per hertz unless conductancePerHz is false.
// 0, or -1069 when the eigen-decomposition or an inversion fails.
int modalLineData(const RlgcResult& h, double f, bool conductancePerHz, LineData* out);

enum NetworkKind { kNetworkY = 3, kNetworkZ = 4, kNetworkS = 5 };

// The 2n x 2n network of a section of length metres (near-end ports 0..n-1, far-end n..2n-1),
// as Y, Z or S (reference refImpedance). 0, or -1069 for a singular step.
int lineNetwork(const LineData& line, double length, int kind, double refImpedance,
                std::vector<Complex>* network);

// Near-end port k and far-end port k become neighbours: p -> 2p (p < n), 2(p - n) + 1.
int interleavedPortIndex(int port, int ports);
void interleavePorts(std::vector<Complex>* network, int ports);

// One Touchstone data group. Two ports follow the Touchstone order (11, 21, 12, 22); more
// ports are row-major, four entries a line and each matrix row on a new line.
void writeNetworkDataLine(FILE* out, const std::vector<Complex>& network, int ports, double f,
                          bool shiftOneHertzToDc);
