// The cross-sections the mesh and SFEM benchmarks share, as geometry-file text, and the peak
// resident memory of one benchmark case for the counters of the in-process benchmarks.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace orla_bench {

inline std::string coupledMicrostrip() {
    return "BOX name=\"gnd\"; CX=0; CY=-0.05; w=20; h=0.1; volt=0;\n"
           "BOX name=\"sub\"; CX=0; CY=0.5; w=20; h=1; diel=4.0;\n"
           "BOX name=\"signal1\"; CX=-1; CY=1.025; w=1; h=0.05; volt=1;\n"
           "BOX name=\"signal2\"; CX=1; CY=1.025; w=1; h=0.05; volt=1;\n"
           "WINDOW X1=-10; Y1=-0.1; X2=10; Y2=10; DIEL=1.0;\n"
           "CAPACITANCE signal1; signal2;\n";
}

// Eight strips of 0.5 at a pitch of 1, buried in a 3.5 layer on a 4.0 substrate over ground.
inline std::string eightConductorBus() {
    std::string text =
        "BOX name=\"gnd\"; CX=0; CY=-0.05; w=30; h=0.1; volt=0;\n"
        "BOX name=\"sub\"; CX=0; CY=0.5; w=30; h=1; diel=4.0;\n"
        "BOX name=\"top\"; CX=0; CY=1.25; w=30; h=0.5; diel=3.5;\n";
    std::string list = "CAPACITANCE";
    for (int k = 1; k <= 8; ++k) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "BOX name=\"signal%d\"; CX=%g; CY=1.225; w=0.5; h=0.05; volt=1;\n", k,
                      -3.5 + (k - 1));
        text += line;
        list += " signal" + std::to_string(k) + ";";
    }
    return text + "WINDOW X1=-15; Y1=-0.1; X2=15; Y2=10; DIEL=1.0;\n" + list + "\n";
}

// Starts a case's own peak: the kernel's high-water mark of this process's resident memory is
// set back to what it holds now (else each case would report the largest before it).
inline void startPeak() {
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// The peak resident memory since startPeak (the process's whole peak where the kernel keeps no
// mark that can be set back), MB.
inline double peakMegabytes() {
    double kb = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "VmHWM: %lf", &kb) == 1) break;
        std::fclose(status);
    }
    if (kb < 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        kb = static_cast<double>(usage.ru_maxrss);  // kilobytes on Linux
    }
    return kb / 1024.0;
}

}  // namespace orla_bench
