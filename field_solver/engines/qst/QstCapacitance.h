#pragma once

// Capacitance, conductance and external inductance of the QST volume flow: the surface-mode
// cross-section and the stack's dielectrics written as a 2-D Raphael-format geometry and solved
// twice by the SFEM engine, with the real dielectrics and in vacuum.

#include "QstGeometry.h"
#include "SfemMesh.h"

#include <string>

struct RealMatrix;
struct RlgcResult;

// The window of the generated geometry, in metres.
struct QstDomain {
    double left = 0, right = 0, bottom = 0, top = 0;
};
QstDomain qstCapacitanceDomain(const QstGeometry& g, const QstBox& box, const QstInputs& in);

// The geometry text for a surface-mode geometry (coordinates in micrometres).
std::string qstCapacitanceGeometry(const QstGeometry& g, const QstBox& box, const QstInputs& in);

// Writes the file in a private folder, runs both SFEM steps, fills low's C and G and high's C,
// G and L. 0, -1002, -2600 or an inversion status.
int qstCapacitance(const QstGeometry& g, const QstBox& box, const QstInputs& in, RlgcResult* low,
                   RlgcResult* high);

// One SFEM step on the file: step 1 with the real dielectrics into result (and *matrixOut),
// step 0 in vacuum. *matrixOut (n x n, pF/cm) belongs to the caller; films are the file's
// joined films (their loss beyond the kept span is the joined layer's). 0, -1002 or -2600.
int qstRunSfemFlow(const std::string& fileName, int n, RealMatrix** matrixOut, int step,
                   RlgcResult* result, const QstInputs& in,
                   const std::vector<SfemFilmJoin>& films = {});

// The films of the generated geometry that are drawn only about the conductors.
std::vector<SfemFilmJoin> qstFilmJoins(const QstGeometry& g, const QstBox& box,
                                       const QstInputs& in);
