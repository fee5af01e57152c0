#pragma once

// The boundary-element system of the QST surface flow. Inside each conductor polygon the
// longitudinal current density obeys the diffusion equation, outside the vector potential obeys
// Laplace's; the panels of the outlines carry the unknowns, in three blocks: dJz/dn per panel
// (A), one potential per polygon (B), Jz per panel (C). Rows: the outer equation per panel, the
// current of each polygon, the inner equation per panel.

#include "QstGeometry.h"

#include <complex>
#include <vector>

struct ComplexMatrix;
struct GcModelRecord;

// One straight panel: from vertex e to e+1 of its polygon.
struct QstPanel {
    double x0, y0, x1, y1;
    double length;
    double mx, my;  // midpoint
    double ux, uy;  // unit direction
    double nx, ny;  // outward normal: the direction turned clockwise
    int polygon;
    int tag;  // GC model of the panel's start vertex
};

struct QstPanelSet {
    std::vector<QstPanel> panels;
    std::vector<int> offsets;          // first panel of each polygon, then the total
    std::vector<double> conductivity;  // per polygon
    std::vector<double> skinDepth;     // per polygon, m
    int polygonCount() const { return static_cast<int>(conductivity.size()); }
    int panelCount() const { return static_cast<int>(panels.size()); }
    int unknowns() const { return 2 * panelCount() + polygonCount(); }
};
QstPanelSet qstPanels(const QstGeometry& g);

// Block positions of the unknowns and rows.
inline int qstRowA(const QstPanelSet&, int panel) {
    return panel;
}
inline int qstRowB(const QstPanelSet& s, int polygon) {
    return s.panelCount() + polygon;
}
inline int qstRowC(const QstPanelSet& s, int panel) {
    return s.panelCount() + s.polygonCount() + panel;
}

// Panel-pair means of ln r and of (R.n_F)/(2 pi r^2) by rules fixed by the panels' shape.
double qstLaplaceSingleLayer(double estimate, const QstPanel& o, const QstPanel& f);
double qstLaplaceDoubleLayer(double estimate, const QstPanel& o, const QstPanel& f);
// Diffusion values of two panels of one polygon (skin depth delta): single layer G and double
// layer D of the pair, and the self value of one panel.
void qstHelmholtzPair(const QstPanel& o, const QstPanel& f, double delta,
                      std::complex<double>* single, std::complex<double>* dbl);
std::complex<double> qstHelmholtzSelf(const QstPanel& e, double delta);

// Two panels on parallel lines some distance apart (not on one line): their means reduce to one
// dimension, the offset along the lines, and are taken in closed form (Laplace) or by a rule
// graded toward the nearest approach (diffusion), however close the lines.
bool qstParallelOffset(const QstPanel& o, const QstPanel& f);
double qstParallelLaplaceSingle(const QstPanel& o, const QstPanel& f);
double qstParallelLaplaceDouble(const QstPanel& o, const QstPanel& f);
void qstParallelHelmholtz(const QstPanel& o, const QstPanel& f, double delta,
                          std::complex<double>* single, std::complex<double>* dbl);

// Fills the zeroed N x N system, polygon by polygon on the threads of the OpenMP team.
void qstFillRows(ComplexMatrix* m, const QstPanelSet& set);

// Panel weights of the GC models: 1, or the frequency factor of the panel's model.
struct QstGcWeights {
    const GcModelRecord* records = nullptr;
    int count = 0;
    int locationAware = 0;
    double fmax = 0;
};
// Polygon impedance matrix (P x P, ohm/m) at f from the inverted system. 0 or -1002.
int qstPostProcess(const ComplexMatrix* minv, const QstPanelSet& set, double f,
                   const QstGcWeights& gc, ComplexMatrix** zpOut);
