#pragma once

// Small factories for the mesh tests: a context over a geometry text, a scratch folder.

#include "EngineTestFiles.h"
#include "RunRecords.h"
#include "SfemMesh.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

struct MeshCase {
    ScratchDir dir;  // the mesher's log lands here
    ModelSettings settings{};
    SfemMeshContext ctx;
    MeshCase() {
        ctx.settings = &settings;
        std::snprintf(settings.rlgcfile, sizeof settings.rlgcfile, "%s",
                      dir.file("case.lcf").c_str());
    }
    // Reads a 2-D Raphael text; returns the reader's status.
    int read(const std::string& text) {
        std::istringstream in(text);
        return sfemReadRaphael2dStream(ctx, in);
    }
};

// Coupled microstrip over a ground plane: 20 wide, substrate 1 thick, two 1 x 0.05 strips.
inline const char* coupledMicrostrip() {
    return "$ coupled microstrip\n"
           "BOX name=\"gnd\"; CX=0; CY=-0.05; w=20; h=0.1; volt=0;\n"
           "BOX name=\"sub\"; CX=0; CY=0.5; w=20; h=1; diel=4.0;\n"
           "BOX name=\"signal1\"; CX=-1; CY=1.025; w=1; h=0.05; volt=1;\n"
           "BOX name=\"signal2\"; CX=1; CY=1.025; w=1; h=0.05; volt=1;\n"
           "WINDOW X1=-10; Y1=-0.1; X2=10; Y2=10; DIEL=1.0;\n"
           "CAPACITANCE signal1; signal2;\n";
}
