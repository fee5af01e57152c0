#pragma once

// The QST filament impedance matrix (ohm/m) and its reduction to the loop impedance of the
// signal groups with group 0 as the return.

#include "QstGeometry.h"

struct ComplexMatrix;

// Zp of the scaled geometry (scale H) at f: DC resistance on the diagonal, omega times the
// partial inductance everywhere. 0, -1002 or kQstFatal (a clockwise polygon).
int qstFillFilamentMatrix(const QstGeometry& g, double f, double H, ComplexMatrix** zpOut);
// Zs (n x n, n the group count) from Zp, which is replaced by its inverse. 0, -1002 or the
// status of a failed inversion.
int qstInvertZp(ComplexMatrix* zp, const QstGeometry& g, ComplexMatrix** zsOut);
// "QST> Asymmetry in <title> = ..." for a square matrix.
void qstAsymmetryCheck(const ComplexMatrix* m, const char* title);
