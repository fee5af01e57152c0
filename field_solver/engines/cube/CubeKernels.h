#pragma once

// Closed-form integrals of the two-dimensional Green function over straight, axis-parallel
// panels. Both kernels work in the frame of a target panel that starts at the origin and runs
// along +x; the source panel starts at (px, py) and points in direction delta (quarter turns).
//
// P is the integral of ln r^2 over the source (and, for the pair, over the target too); Q is
// the integral of 2 (r x t) / r^2, r running from the target point to the source point and t
// being the source's unit tangent, i.e. the normal derivative of ln r^2 on the source.

// Point at (-qx, -qy) relative to the source start, that is q = source start - point.
void segmentPotential(double sourceLength, int delta, double qx, double qy, double* p, double* q);

// Target of length la along +x from the origin, source of length lb at (px, py).
void segmentPairIntegrals(double la, double lb, int delta, double px, double py, double* p,
                          double* q);

// A target panel's three collocation points (at a quarter, a half and three quarters of its
// length) and its Galerkin pair, for a source panel far from it: Gauss-Legendre over the
// source and over the target, in place of the closed forms, whose
// arctangents took a third of a run's time. pointP/pointQ are segmentPotential's at the three
// points; p, q segmentPairIntegrals'. Far means the centres are kCubeFarSpan times the two
// lengths apart, where both agree with the closed forms to 1e-7 of the pair's size.
constexpr double kCubeFarSpan = 4.0;
bool cubePanelsFar(double la, double lb, int delta, double px, double py);
void farPanelIntegrals(double la, double lb, int delta, double px, double py, double pointP[3],
                       double pointQ[3], double* p, double* q);

// Exact cos and sin of a quarter-turn direction (any integer, taken modulo 4).
void quarterTurn(int direction, double* cosine, double* sine);
