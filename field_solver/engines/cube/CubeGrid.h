#pragma once

// The material grid of CUBE: placed boxes snapped to integer grid units and painted into a map
// of cells, then cut into connected regions whose outlines feed the boundary elements.

#include "CubeTypes.h"

// One cell covering the window; material 0 is the window value.
CubeGrid cubeGridNew(const CubePlacement& placement);
// Snaps a box to the grid, clips it to the window and paints it (skipped when empty).
void cubeGridAddBox(CubeGrid& grid, const CubeBox& box, double resolution);
// Paints the rectangle x1..x2, y1..y2 (grid units) with a material value; later boxes win.
void cubeGridPaint(CubeGrid& grid, long x1, long x2, long y1, long y2, double value,
                   double lossTan = 0.0);
// Dielectric region outlines (value > 0, visiting order), then one outline per conductor value
// in descending order (0, -1, -2, ...) holding the edges of all its regions.
void cubeGridRegions(const CubeGrid& grid, CubeSolverInput& out);

// Builds grid and outlines into out (regions and the two counts). Returns 1 when no conductor
// is left inside the window, else 0.
int cubeBuildGrid(const CubePlacement& placement, CubeSolverInput& out);
