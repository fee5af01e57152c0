#pragma once

// What the line-model writers read of the run besides its two solves.

#include "RunRecords.h"

#include <vector>

struct LineModelRun {
    ModelSettings* settings;
    int extendedMode;
    const ConductorNode* conductors;
    const orlaGCDataContainer* gc;
    bool conductancePerHz;  // G stored per hertz (every family but FDEV)
    // The sweep points of the input (Hz), which the skin-effect law is written at; empty:
    // the two-frequency flow's own grid from the low to the high solve.
    std::vector<double> asked;
};

// The session root's settings, extended mode, conductors and GC models, and the sweep the
// input asked for when the two-frequency flow noted it.
LineModelRun rootLineModelRun();

// Notes the input's sweep before the two-frequency flow moves the settings' frequencies to its
// own low and high solves.
void noteAskedSweep(const ModelSettings* settings);

// Where a model is written on the flow's own frequencies instead of the input's, the run says
// so: the text goes to the run's console and .log file when a receiver is set.
using LineModelNote = void (*)(const char* text);
void setLineModelNote(LineModelNote note);
void lineModelNote(const char* text);
