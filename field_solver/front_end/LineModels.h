#pragma once

// The two-frequency line models: a low-frequency (1 Hz) and a high-frequency (F, at least 1 GHz)
// solve turned into a whole sweep with the skin-effect law. R grows from its DC value with
// sqrt(f), L falls from its low-frequency value towards the external inductance, G grows with f.

#include "LineSweep.h"
#include "OrlaHelpers.h"
#include "RsScaling.h"

#include <cstdio>
#include <vector>

// numFreq points (30 when below 2) from fLow to F. freqScale "LIN..." is linear, anything but
// "LOG..." becomes "LOG"; a logarithmic sweep starts at 1 Hz when fLow is 0 or less.
LineSweep lineModelSweep(ModelSettings* settings, double fLow, double F);

// The matrices of the law, row-major n x n in stored units (ohm/cm, nH/cm, S/cm per Hz, pF/cm).
struct LineModelBasis {
    int n = 0;
    std::vector<double> R0;  // low's R: DC resistance
    std::vector<double> L0;  // low's L
    std::vector<double> Lh;  // high's L: external inductance
    std::vector<double> G0;  // low's G
    std::vector<double> Ch;  // high's C
    std::vector<double> Rs;  // skin-effect coefficient, ohm/cm/sqrt(Hz)
    double at(const std::vector<double>& m, int i, int j) const {
        return m[static_cast<size_t>(i * n + j)];
    }
};

// Rs = (high's R - (LEGACYRINTERP ? low's R : 0)) / sqrt(F), its diagonal rescaled by the
// R-scaling coefficients above extended MODE 20 (which are read or written here).
// 0 or the R-scaling file's code; -1075 for holders of different orders.
int buildLineModelBasis(const LineModelRun& run, const RlgcResult& low, const RlgcResult& high,
                        double F, LineModelBasis* out);

// R, L and G of the law at f into the holder (C untouched); start is the sweep's first point.
void lineModelPoint(const LineModelBasis& basis, bool legacyInterp, double start, double f,
                    RlgcResult* into);

// The law at a point of the input's sweep: f above the low solve as lineModelPoint, f at or
// below it (0 Hz included) the low solve's R, L and G.
void askedModelPoint(const LineModelBasis& basis, bool legacyInterp, double lowSolve, double f,
                     RlgcResult* into);

// The LCF sweep at the run's asked points, or on the flow's grid when the run has none (one
// point at QMLCFEXCLFREQ when that is set); the low holder ends with the last
// point's values. 0, -1077 when the LCF writer fails, or the code of the modal files or the
// R-scaling file.
int writeTlineModel(const LineModelRun& run, FILE* out, double fLow, RlgcResult* low, double F,
                    RlgcResult* high);
// The TAB sweep. 0, -1077 when the TAB file cannot be written, or the code of the modal files or
// the R-scaling file.
int writeTabularModel(const LineModelRun& run, FILE* out, double fLow, RlgcResult* low, double F,
                      RlgcResult* high);

// The slots of the two-frequency flow, over the session root.
int writeTlineModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high);
int writeTabularModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high);

// Owned holders of the TAB writers.
struct HolderArray {
    std::vector<RlgcResult*> items;
    HolderArray(int count, int n);
    ~HolderArray();
    HolderArray(const HolderArray&) = delete;
    HolderArray& operator=(const HolderArray&) = delete;
};

// The SP sub-circuit (CIRCUITTYPE RC or RLC) of the law at the input's first sweep point, from
// the holders per centimetre. 0, the R-scaling file's code, or -1087 when no circuit can be
// built (the session's message is printed).
int writeSpLineModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high);
