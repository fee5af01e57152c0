/*
 * Carries skin-effect resistance from a reference run to later runs with other conductor sizes.
 * writeRsCoeffFile is the entry: it gathers each group's geometry, then at extended mode 20
 * computes coefficients from two solves and stores them divided by their geometry factor, or above
 * 20 reads those quotients back. rsScaledDiagonal multiplies a quotient by the present conductor's
 * factor, so it needs the geometry and the file values already in the same RsScaling.
 */
#include "RsScaling.h"

#include "InputFile.h"
#include "PendingFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr double kTwoPi = 6.2831853071794;

int fail(const char* message, int code) {
    std::printf("%s\n", message);
    return code;
}

// Width, height and skin depth at F of the one conductor of every group.
int collectGeometry(const LineModelRun& run, int n, double F, RsScaling* out) {
    out->width.assign(static_cast<size_t>(n), 0.0);
    out->height.assign(static_cast<size_t>(n), 0.0);
    out->skinDepth.assign(static_cast<size_t>(n), 0.0);
    // Counts conductors per group; all must end at exactly 1. With n = 2, groups 1 and 1 fail
    // inside the loop, while group 1 alone leaves {1, 0} and fails after it.
    std::vector<int> members(static_cast<size_t>(n), 0);
    for (const ConductorNode* node = run.conductors; node != nullptr && node->conductor != nullptr;
         node = node->next) {
        const ConductorRecord* c = node->conductor;
        const int g = c->groupID;
        if (g <= 0) continue;
        // Each group is one conductor: a shared or missing group has no width of its own.
        if (g > n || ++members[static_cast<size_t>(g - 1)] > 1)
            return fail("Conductor grouping is not supported in this mode", -1075);
        // Negated comparisons refuse NaN as well as zero and negatives, which would spoil the
        // divisions and the square root below.
        if (!(c->width > 0) || !(c->height > 0) || !(c->conductivity > 0))
            return fail(
                "R-scaling needs a positive width, height and conductivity for every "
                "conductor",
                -1075);
        const size_t k = static_cast<size_t>(g - 1);
        out->width[k] = c->width;
        out->height[k] = c->height;
        // Skin depth 1 / sqrt(pi f mu0 sigma) with mu0 = 4 pi 1e-7.
        out->skinDepth[k] = 1.0 / (std::sqrt(c->conductivity * F * 1e-7) * kTwoPi);
    }
    for (int m : members)
        if (m != 1) return fail("Conductor grouping is not supported in this mode", -1075);
    return 0;
}

int writeCoefficients(const LineModelRun& run, const RsScaling& s) {
    PendingFile file(kRsCoeffFileName);
    if (!file.isValid()) return fail("\n***Can't open rs_dat file to write!***", -1052);
    const bool gc = run.settings->GCTLMODELA == 1;
    for (size_t j = 0; j < s.coefficient.size(); ++j) {
        // Exponent 0 selects the default here, and the 0.0 stored as the second value makes the
        // reading run fall back to its own default too.
        const double factor = rsGeometryFactor(s.width[j], s.height[j], s.skinDepth[j], 0, gc);
        std::fprintf(file.file(), "%d \t %le \t %le \n", static_cast<int>(j + 1),
                     s.coefficient[j] / factor, 0.0);
    }
    if (!file.commit()) return fail("\n***Can't open rs_dat file to write!***", -1052);
    return 0;
}

int readCoefficients(int n, RsScaling* s) {
    struct Closer {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, Closer> in(openRegularFile(kRsCoeffFileName, "r", nullptr));
    if (!in) return fail("\n***Must run a case of mode=20 first!***", -1075);
    return readRsCoefficients(in.get(), n, s);
}

}  // namespace

int readRsCoefficients(FILE* in, int n, RsScaling* s) {
    s->coefficient.assign(static_cast<size_t>(std::max(n, 0)), 0.0);
    for (int j = 0; j < n; ++j) {
        // The suppressed %*d is not counted, so a full line yields 2. The group number goes
        // unchecked: line order alone assigns coefficients, and the exponent of the last line read
        // stays.
        double c = 0, p = 0;
        // A short file or a value that is no number leaves a conductor without its coefficient.
        if (std::fscanf(in, "%*d %le %le ", &c, &p) != 2 || !std::isfinite(c) || !std::isfinite(p))
            return fail("Input IMP file mode parameter is not set correctly", -1075);
        s->coefficient[static_cast<size_t>(j)] = c;
        s->exponent = p;
    }
    return 0;
}

double rsGeometryFactor(double w, double h, double delta, double p, bool gcModel) {
    const double e = std::fabs(p) > 0 ? p : (gcModel ? 0.975 : 1.0);
    // Each exponential term nears 1 when the side is many skin depths long. With w = h = delta =
    // 2e-6 m and e = 1 the factor is 0.632 * 0.632 / 4e-12, about 1e11.
    return (1 - std::exp(-w / delta)) * (1 - std::exp(-h / delta)) / (std::pow(w, e) * h);
}

int writeRsCoeffFile(const LineModelRun& run, double F, const RlgcResult& low,
                     const RlgcResult& high, RsScaling* out) {
    *out = RsScaling{};
    if (run.extendedMode < 20) return 0;
    out->active = true;
    const int n = low.count;
    // Both modes need the geometry, so it comes before the branch; n from the low-frequency result
    // also bounds the indexing of high.
    if (const int rc = collectGeometry(run, n, F, out)) return rc;
    if (run.extendedMode > 20) return readCoefficients(n, out);
    out->coefficient.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        out->coefficient[static_cast<size_t>(j)] =
            rsCoefficient(high.R[j][j], low.R[j][j], F, run.settings->LEGACYRINTERP);
    return writeCoefficients(run, *out);
}

// Valid only after a run that read the file: at mode 20 the coefficients in memory are not divided
// by the factor.
double rsScaledDiagonal(const LineModelRun& run, const RsScaling& s, int i) {
    const size_t k = static_cast<size_t>(i);
    return s.coefficient[k] * rsGeometryFactor(s.width[k], s.height[k], s.skinDepth[k], s.exponent,
                                               run.settings->GCTLMODELA == 1);
}
