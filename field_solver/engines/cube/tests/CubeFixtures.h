#pragma once

// Small factories for CUBE sessions: boxes, one terminal per conductor box, the CUBE settings.

#include "Session.h"

#include <memory>
#include <vector>

struct SessionDeleter {
    void operator()(orlaSession* s) const { inductSessionRelease(s); }
};
using SessionPtr = std::unique_ptr<orlaSession, SessionDeleter>;

struct CubeSettings {
    double residError = 0.001;
    double regridThresh = 0.007;
    double regridFac = 0.1;
    int maxRegrid = 7;
    double gridResol = 0.01;
};

// A session with the CUBE settings, unit 1e-6 and scale 1e6 (so results are per metre).
SessionPtr makeCubeSession(int loopMode, const CubeSettings& settings = {});

// Dielectric box (micrometres) with relative permittivity and loss value; returns its id.
int addDielectric(orlaSession* s, double x0, double x1, double z0, double z1, double eps,
                  double loss = 0);
// Conductor box with a point at its centre and a terminal of the given group label.
int addConductor(orlaSession* s, double x0, double x1, double z0, double z1, int label);
// Conductor box without any terminal.
int addLooseConductor(orlaSession* s, double x0, double x1, double z0, double z1);
// Result matrix of the session as rows (value of each cell).
std::vector<std::vector<double>> sessionMatrix(const orlaSession* s);

// Round coax of inner radius a and outer radius b (um) as staircase slabs in a square shield:
// slabs rows per radius; partial mode, ground first.
SessionPtr makeRoundCoax(double a, double b, int rows, double eps, double loss,
                         const CubeSettings& st);

// Microstrip over a back plane: strip width w, thickness t, substrate height h (um), loop mode.
SessionPtr makeMicrostrip(double w, double t, double h, double eps, const CubeSettings& st);

// Hammerstad-Jensen capacitance per metre of a zero-thickness microstrip.
double hammerstadJensenC(double w, double h, double eps);
