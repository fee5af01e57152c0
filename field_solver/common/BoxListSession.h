#pragma once

// A Raphael-format box list (the stack flow's cross-section) as solver-session geometry: the
// step CUBE and INDUCT share when a process file draws the stack.

#include "RaphaelBoxFile.h"

#include <string>

struct orlaSession;

// Dielectric boxes (value 1 or more) and conductor boxes; a conductor that lies in a metal
// layer also gets a point at its centre and a terminal of the group its name gives ("signalN"
// group N, "return" group 0, else the previous conductor's). Terminals are regrouped at the
// end. 0, or -1 when a session call fails.
int boxListToSession(orlaSession* session, const raphael::BoxList* list);

// Index in the session's dielectric table of the metal layer that holds a conductor spanning
// y1..y2 (um), -1 when none does.
int cubeDielectricIndex(const orlaSession* session, double y1, double y2);

// Reads the stack flow's box file fileName (in the run's folder of temporary files), fits the
// window to its ground planes when asked, and converts it with boxListToSession. -1 without a
// message when the file cannot be opened; -1 when it cannot be read or converted.
int readBoxFileGeometry(orlaSession* session, const std::string& fileName, bool fitWindow);
