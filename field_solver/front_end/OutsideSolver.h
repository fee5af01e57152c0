#pragma once

// Capacitance from programs outside the system (Raphael, Dranvex, KEBO): the cross-section goes
// out as a Raphael-format ".rlgrp" file and the capacitance table comes back as ".rlgrp.out".

#include <cstdio>
#include <string>

struct orlaSession;
struct SessionInputNode;

enum class OutsideProgram { Raphael, Dranvex, Kebo };

// Chosen by the settings' solver name.
OutsideProgram outsideProgramFor(const char* solverName);
// The executable: its PATH_TO_*_EXE variable, else the site default of the build.
std::string outsideProgramPath(OutsideProgram program);

// Solver code 4 of the session; 0 or -1 (the reason in the session message).
int runExternalSolver(orlaSession* session);
int writeRaphaelInput(orlaSession* session, const char* baseName);
// One BOX or POLY statement; -1 for an input type the format cannot hold.
int writeRaphaelPolyLines(orlaSession* session, const SessionInputNode* input, FILE* file,
                          int number, double stackThickness, double conductorSpan,
                          double conductorCentre);
// KEBO solves one potential per section: n copies of the geometry, copy k exciting signal k.
// When the program itself fails, `failure` says how (see runChildProgram).
int runKeboSolver(const char* executable, const char* baseName, int signalCount,
                  std::string* failure = nullptr);
int readRaphaelOutput(orlaSession* session, const char* baseName);
