#include "RunConductorCheck.h"

#include "RunInputCheck.h"

#include <cstdio>
#include <cstring>

namespace {

// Seven orders above copper: a near-perfect conductor still solves, while the skin-effect
// numbers of higher values overflow.
constexpr double kMaxConductivity = 1e20;

bool hasPlane(const PlaneRecord* plane) {
    return plane != nullptr && plane->thickness >= 1e-20;
}

}  // namespace

int checkConductorsCarryCurrent(const ModelSettings* settings, const StackRecord* stack,
                                const ConductorRecord* conductors, int count,
                                std::string* message) {
    if (settings == nullptr || conductors == nullptr || count <= 0) return 0;
    if (settings->processFile[0] != '\0' || settings->geomFile[0] != '\0') return 0;
    for (int i = 0; i < count; ++i)
        if (!(conductors[i].conductivity > 0)) {
            if (message != nullptr)
                *message = "ORLA input error: " + runConductorName(conductors[i]) +
                           ": SIGMA must be positive (a conductor without SIGMA has none)\n";
            return -1060;
        } else if (conductors[i].conductivity > kMaxConductivity) {
            if (message != nullptr)
                *message = "ORLA input error: " + runConductorName(conductors[i]) +
                           ": SIGMA above 1e20 S/m is beyond any conductor, and the solvers' "
                           "numbers overflow there\n";
            return -1060;
        }
    if (stack == nullptr || hasPlane(stack->topPlane) || hasPlane(stack->backPlane) ||
        hasPlane(stack->substrate))
        return 0;
    for (int i = 0; i < count; ++i)
        if (conductors[i].groupID == 0) return 0;
    if (message != nullptr)
        *message = "ORLA input error: " + runConductorName(conductors[0]) +
                   ": the stack has no plane and no conductor is a RETURN, so the line's "
                   "current has no way back (add a GROUNDPLANE or a RETURN conductor)\n";
    // What each road answered so far: CUBE's parameter set-up or the extraction.
    return std::strstr(settings->solver, "CUBE") != nullptr ? -1040 : -1060;
}
