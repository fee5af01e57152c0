#pragma once

// Checks of a run's cross-section before any engine sees it. The engines assume conductors
// with area that share none of it and lie outside the plane metal; an input that breaks this
// would crash them, hang the mesher or give a model of another structure. Each refusal writes
// one line naming the conductor and its .imp line into `message` and returns an error code.

#include "RunRecords.h"

#include <string>

// "conductor N (line L)", as the refusals name a conductor.
std::string runConductorName(const ConductorRecord& c);

// Conductor shapes, overlaps, the plane metal and the CUBE grid; 0 when the geometry is sound.
int checkRunGeometry(const ModelSettings* settings, const StackRecord* stack,
                     const ConductorRecord* conductors, int count, std::string* message);

// A run that sweeps needs at least one frequency point (a GEOMFILE road skips FREQUENCY when
// it follows the GEOMFILE line).
int checkSweepPoints(const ModelSettings* settings, std::string* message);

// INDUCT takes R and L per unit length from conductors of the line's finite LENGTH. The end
// terms of a current loop d wide go as d / LENGTH against ln(d / r) per unit length, so a line
// shorter than its loops gives inductances of any sign and resistances of any size. Refuses a
// LENGTH below twice the widest loop (over a plane: a conductor's own size or twice its height
// over the plane's face; without one: the conductors' span), naming the LENGTH line and the
// least length in the file's unit. Runs whose R and L come from the 2-D solver of MODE 1 under
// SFEM, and process or geometry files (their heights are not in these records), are not checked
// here.
int checkLineLength(const ModelSettings* settings, const StackRecord* stack,
                    const ConductorRecord* conductors, int count, double lengthUnit,
                    bool twoDimensionalRL, std::string* message);
// The least LENGTH (metres) for which INDUCT's per-unit-length R and L hold; 0 when the
// conductors give no outline.
double leastLineLength(const StackRecord* stack, const ConductorRecord* conductors, int count);

// SFEM takes points closer than a millionth of its scale for one point: a conductor edge a
// hair off a layer boundary (six-digit rounding of a coordinate) would meet the boundary's
// points and leave the mesher a geometry it cannot build. Such an edge (a box's or trapezoid's
// bottom or top, a polygon point's height) is moved onto the boundary; one note per conductor
// moved goes into `notes` ("ORLA note: ..." lines). Only SFEM runs on their own stack.
int snapToLayerBoundaries(const ModelSettings* settings, const StackRecord* stack,
                          ConductorRecord* conductors, int count, double lengthUnit,
                          std::string* notes);

// Over a stack without a top plane SFEM's domain ends at five times the stack's height above
// the back plane (or at SFEMTOPBDRYDIM when that is higher): a conductor reaching that far lies
// outside the mesh and would get no capacitance. Refuses it with its line, the height the
// domain ends at and what to change.
int checkSfemDomain(const ModelSettings* settings, const StackRecord* stack,
                    const ConductorRecord* conductors, int count, double lengthUnit,
                    std::string* message);
