#pragma once

// The INDUCTPOR model name: a line of brace words asking the capacitance solve of the
// equivalent-circuit road to surround the real conductors with wide return conductors (on
// metal layers, or over explicit heights) and to add a substrate or a top plane.

#include "Session.h"

// Reads the root settings' INDUCTPOR. With processFile set the words name metal layers ({M1}),
// else they give heights {bottom,top} in metres. The wide conductors take the indices
// firstIndex + 1, firstIndex + 2, ...; their insertion errors are ignored. Returns 0, -1039
// for a model name that cannot be used (checked before anything changes), or the code of a
// failed stack installation.
int addModelNameConductors(orlaSession* session, int processFile, int firstIndex);

// Whether the root's INDUCTPOR asks for a substrate ({F}, {NB}, {P+}, {N+}) or a top plane ({C4}).
bool modelNameAddsSubstrate(int processFile);
bool modelNameAddsTopPlane(int processFile);
