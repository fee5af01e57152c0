#pragma once

// Records shared by the stages of the CUBE engine: placement of the boxes, the material grid,
// the region outlines and the input of the boundary-element solution.

#include <cstddef>
#include <string>
#include <vector>

// One placed rectangle in session length units. value > 0: dielectric of that relative
// permittivity; value <= 0: conductor, 0 being ground and -k conductor k.
struct CubeBox {
    double x1, x2, y1, y2, value;
    double lossTan = 0.0;  // of a dielectric
};

struct CubePlacement {
    double resolution = 0.0;  // grid units per length unit (1 / CUBEGRIDRESOL)
    std::vector<CubeBox> boxes;
    CubeBox window{0, 0, 0, 0, 1.0};
    // Slanted trapezoids placed as stacks of the asked number of boxes, and of fewer (too low).
    int steppedTrapezoids = 0, shortStaircases = 0;
};

// Material grid: breakpoints in grid units, one more than columns (rows); cells row-major from
// the bottom row, each holding an index into materials (index 0 is the window material).
struct CubeGrid {
    std::vector<long> xBreaks, yBreaks;
    std::vector<int> cells;
    // A material is a value and a loss tangent: dielectrics of one permittivity but different
    // loss stay apart.
    std::vector<double> materials, lossTans;

    int columns() const { return static_cast<int>(xBreaks.size()) - 1; }
    int rows() const { return static_cast<int>(yBreaks.size()) - 1; }
    int& at(int row, int column) {
        return cells[static_cast<std::size_t>(row) * columns() + column];
    }
    int at(int row, int column) const {
        return cells[static_cast<std::size_t>(row) * columns() + column];
    }
};

// One straight boundary edge in grid units, oriented counter-clockwise around its region.
struct CubeEdge {
    long x1, y1, x2, y2;
    bool operator==(const CubeEdge& o) const {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};

struct CubeRegion {
    double value = 0.0;  // relative permittivity (> 0) or conductor value (<= 0)
    std::vector<CubeEdge> edges;
    double lossTan = 0.0;  // of a dielectric
};

// What the grid stage hands to the boundary-element solution.
struct CubeSolverInput {
    double gridStep = 0.0;  // metres per grid unit
    double regridThresh = 0.007;
    double residError = 0.001;
    double regridFac = 0.1;
    int maxRegrid = 7;
    int excited = -1;  // conductor to excite, -1 for all
    int dielectricCount = 0;
    int conductorCount = 0;
    std::vector<CubeRegion> regions;  // dielectrics first, then one per conductor
};

// Result of cubeSolve: charge matrix, conductors by conductors, F/m, conductor 0 first.
struct CubeResult {
    int excited = -1;
    int conductorCount = 0;
    std::string message;          // why the solve failed, when a status text alone does not say
    std::vector<double> charges;  // row-major
    // The dielectric loss as a capacitance, F/m: each region's share of every charge weighted
    // by its loss tangent (G = omega times it), completed as the charges are; row-major.
    std::vector<double> loss;
    double at(int i, int j) const {
        return charges[static_cast<std::size_t>(i) * conductorCount + j];
    }
};
