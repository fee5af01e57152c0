#pragma once

// What the line-model writers read of the run besides its two solves.

#include "RunRecords.h"

struct LineModelRun {
    ModelSettings* settings;
    int extendedMode;
    const ConductorNode* conductors;
    const orlaGCDataContainer* gc;
    bool conductancePerHz;  // G stored per hertz (every family but FDEV)
};

// The session root's settings, extended mode, conductors and GC models.
LineModelRun rootLineModelRun();
