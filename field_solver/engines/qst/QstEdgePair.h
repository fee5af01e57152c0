#pragma once

// Exact edge-pair integrals of the QST filament matrix. Summed over every edge of two polygons
// they give the fourfold integral of ln(r^2) over the two areas (the mean logarithmic distance
// times both areas), from which the partial inductance follows.

#include "QstGeometry.h"

#include <complex>
#include <vector>

constexpr double kQstEps = 1e-40;      // smallest r^2 and offset taken as non-zero
constexpr double kQstAngleEps = 1e-6;  // edges within this angle count as parallel

// Edge e from the origin along +x for Lu; edge g from (a, b) in direction phi for Lv. The double
// integral over both edges of -d2 psi / dn_e dn_g, psi(r) = r^4 (ln r^2 - 3) / 64, with the
// outward normals of counter-clockwise polygons.
double qstEdgePair(double a, double b, double phi, double Lu, double Lv);
// The same edge with itself: a^4 (11/288 - ln(a)/48).
double qstEdgeSelf(double a);
// Entry and polygon numbers of a pair for the level-4 traces.
struct QstPairTrace {
    int entryU, polygonU, entryV, polygonV;
};
// Sum over all edge pairs of two polygons (same: u and v are one polygon).
double qstPolygonPairSum(const QstPolygon& u, const QstPolygon& v, bool same,
                         const QstPairTrace* trace = nullptr);

// Far pairs. The corner differences of the closed forms cancel like (distance / size)^4, so for
// polygons far apart against their size the same fourfold integral comes from the expansion
// ln|zc + d|^2 = ln|zc|^2 + 2 Re sum (-1)^(k+1) (d / zc)^k / k about the offset zc of the two
// centroids, with the complex area moments of each polygon; truncated where the terms fall
// below the rounding of the sum.
struct QstMoments {
    double cx = 0, cy = 0;                // centroid
    double radius = 0;                    // largest vertex distance from the centroid
    std::vector<std::complex<double>> m;  // m[j] = integral of (z - c)^j over the area
};
constexpr int kQstMaxMomentOrder = 60;
QstMoments qstMoments(const QstPolygon& p);
// True when the expansion converges fast enough for the pair.
bool qstFarApart(const QstMoments& u, const QstMoments& v);
double qstFarPairSum(const QstMoments& u, const QstMoments& v);
