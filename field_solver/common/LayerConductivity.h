#pragma once

// Effective conductivity of a metal box from the scattering coefficients of its metal layer.
// The process-wide coefficient table of the process-file road hands one row of it here.

struct LayerCoefficients {
    double tc, dlr, dlc, cbs, mfp, rhob, rt, a0, a1, p, tb, te, sld;
};

// x in micrometres, s the shrink factor, temperature in degrees C; fdev for the solver names
// "FDEV" and "FDEV3D". S/m.
double layerEffectiveConductivity(const LayerCoefficients& k, double shrink, double xLeft,
                                  double xRight, double temperature, bool fdev);
