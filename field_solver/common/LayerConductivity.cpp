#include "LayerConductivity.h"

#include <cmath>

double layerEffectiveConductivity(const LayerCoefficients& k, double s, double xLeft, double xRight,
                                  double temperature, bool fdev) {
    // Drawn width after the DLR bias and the shrink; the surface-scattering term u grows with
    // the width over the mean free path, and k scales the resistivity linearly in temperature.
    const double w = (xRight - k.dlr / 2) / s - (xLeft + k.dlr / 2) / s;
    const double u = std::pow((w * s + k.dlc + k.sld + 2 * k.cbs) / k.mfp, k.a1);
    const double rho = ((1 - k.p) * k.a0 / u + 1) * k.rt * k.rhob / (k.tc - k.tb);
    const double t = (temperature - 25) * k.te + 1;
    if (fdev) return 1e6 / ((w + k.dlc) / (w + k.dlr) * rho * k.tc * t);
    return 1e6 / (t * rho * k.tc);
}
