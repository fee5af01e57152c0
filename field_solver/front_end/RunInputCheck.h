#pragma once

// Checks of a run's cross-section before any engine sees it. The engines assume conductors
// with area that share none of it and lie outside the plane metal; an input that breaks this
// would crash them, hang the mesher or give a model of another structure. Each refusal writes
// one line naming the conductor and its .imp line into `message` and returns an error code.

#include "RunRecords.h"

#include <string>

// Conductor shapes, overlaps, the plane metal and the CUBE grid; 0 when the geometry is sound.
int checkRunGeometry(const ModelSettings* settings, const StackRecord* stack,
                     const ConductorRecord* conductors, int count, std::string* message);

// A run that sweeps needs at least one frequency point (a GEOMFILE road skips FREQUENCY when
// it follows the GEOMFILE line).
int checkSweepPoints(const ModelSettings* settings, std::string* message);

// A conductor's cross-section area and the shorter side of its bounds (m^2, m), from its
// outline as the input checks take it (a polygon without points: 0).
double conductorArea(const ConductorRecord& c);
double conductorThinnestSide(const ConductorRecord& c);

// INDUCT takes R and L per unit length from bars as long as the line, so its loop inductance
// per unit length falls short of the long line's by the end terms of its current loops
// (LineLengthEstimate). Above kLengthRefusalFraction the run is refused naming the LENGTH line
// and the least length within it; above kLengthNoteFraction `warning` gets the text of the
// warning the run writes (without prefix). Partial mode (the partial inductance of bars of this
// length), R and L from the 2-D solver of MODE 1 under SFEM, and process or geometry files
// (their heights are not in these records) are not checked.
constexpr double kLengthNoteFraction = 0.02;
constexpr double kLengthRefusalFraction = 0.2;
int checkLineLength(const ModelSettings* settings, const StackRecord* stack,
                    const ConductorRecord* conductors, int count, double lengthUnit,
                    bool twoDimensionalRL, std::string* message, std::string* warning);
// The LENGTH line and the least length within kLengthRefusalFraction, for a model found not
// physical after its solve; empty where the length takes no check.
std::string lineLengthAdvice(const ModelSettings* settings, const StackRecord* stack,
                             const ConductorRecord* conductors, int count, double lengthUnit);

// SFEM takes points closer than a millionth of its scale for one point: a conductor edge a
// hair off a layer boundary (six-digit rounding of a coordinate) would meet the boundary's
// points and leave the mesher a geometry it cannot build. Such an edge (a box's or trapezoid's
// bottom or top, a polygon point's height) is moved onto the boundary; one note per conductor
// moved goes into `notes` ("ORLA note: ..." lines). Only SFEM runs on their own stack.
int snapToLayerBoundaries(const ModelSettings* settings, const StackRecord* stack,
                          ConductorRecord* conductors, int count, double lengthUnit,
                          std::string* notes);

// Marks each layer of the run's own stack too thin to move the line (the change of C or G
// from drawing it as its neighbour below kNegligibleFilm, however the field crosses it) to be
// drawn as that neighbour (`drawnAs`), the one no conductor meets it at, and records the
// conductors' top: SFEM's mesh then costs what the line without the film costs. Under SFEM a
// layer thinner than its mesh resolves is drawn so too, with a warning of what it may move.
void markNegligibleFilms(const ModelSettings* settings, StackRecord* stack,
                         const ConductorRecord* conductors, int count, std::string* warning);

// Refuses, with its line and what to change, an SFEM run its domain cannot hold: no ground
// over a SUBSTRATE alone, SOLVMODE P under MODE 1 or against a grounded side, a conductor
// thinner than the mesh tells points apart.
int checkSfemDomain(const ModelSettings* settings, const StackRecord* stack,
                    const ConductorRecord* conductors, int count, double lengthUnit,
                    std::string* message);
