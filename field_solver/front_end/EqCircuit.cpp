/*
 * Turns the resistance, inductance and capacitance matrices of coupled conductors into a ladder
 * network of equal sections. buildEqCircuitSections derives branch values from the matrices,
 * settles the section count with eqSectionCount and lets eqCircuitBuild number the nodes and fill
 * the element arrays; writeEqCircuitSections calls it with the order and settings of a session.
 * The inversion and the section estimate overwrite the matrices they are given, so they work on
 * copies. The record owns its arrays until it is cleared or freed.
 */
#include "EqCircuit.h"

#include "OrlaHelpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The program's own value of pi for the angular frequency.
constexpr double kPi = 3.1415926535897;

// A square complex work matrix with row pointers, as the inversion takes it.
class ComplexRows {
public:
    // The row pointers lead into cells_, so cells_ must not be resized, and a copied object would
    // still point into the original's cells.
    explicit ComplexRows(int n)
        : cells_(static_cast<size_t>(n) * static_cast<size_t>(n)), rows_(n) {
        for (int r = 0; r < n; ++r)
            rows_[static_cast<size_t>(r)] = &cells_[static_cast<size_t>(r) * n];
    }
    ComplexScalar** rows() { return rows_.data(); }
    ComplexScalar& at(int r, int c) { return rows_[static_cast<size_t>(r)][c]; }

private:
    std::vector<ComplexScalar> cells_;
    std::vector<ComplexScalar*> rows_;
};

class RealRows {
public:
    explicit RealRows(int n)
        : cells_(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0), rows_(n) {
        for (int r = 0; r < n; ++r)
            rows_[static_cast<size_t>(r)] = &cells_[static_cast<size_t>(r) * n];
    }
    double** rows() { return rows_.data(); }

private:
    std::vector<double> cells_;
    std::vector<double*> rows_;
};

double magnitude(ComplexScalar z) {
    return std::hypot(z.re, z.im);
}

template <typename T>
T* allocate(size_t count) {
    // A count of 0 still asks for one element. The memory is not initialised, so the count stored
    // beside each array tells which entries are filled.
    return static_cast<T*>(xmalloc((count > 0 ? count : 1) * sizeof(T)));
}

// Releases the arrays and leaves an empty record.
void eqCircuitClear(EqCircuit* c) {
    // The pointers are freed as they stand, so a new record must have them null before its first
    // build.
    std::free(c->startNode);
    std::free(c->endNode);
    std::free(c->series);
    std::free(c->resistors);
    std::free(c->inductors);
    std::free(c->couplings);
    std::free(c->capacitors);
    *c = EqCircuit{};
}

// A branch whose value is not finite (a zero mutual conductance gives an infinite coupling
// resistor) is an open circuit: it is left out instead of writing "inf" into a netlist.
void addElement(EqElement* list, int32_t* count, int a, int b, double value) {
    if (!std::isfinite(value)) return;
    // The list has no bounds check: the caller allocates for the largest possible count. The count
    // grows just for kept elements, so there are no gaps.
    list[(*count)++] = EqElement{a, b, value};
}

int sessionError(orlaSession* s, const char* text) {
    s->lastCode = -1;
    sessionMessage(s, -1, text);
    return -1;
}

}  // namespace

int cmatGaussJordanInvert(ComplexScalar** a, int k) {
    if (k <= 0) return 0;
    double largest = 0;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) largest = std::max(largest, magnitude(a[i][j]));
    if (!(largest > 0) || !std::isfinite(largest)) return -1;
    // Without pivoting a pivot this small against the matrix means a singular (or, for the
    // positive definite matrices given here, numerically singular) block.
    const double tiny = k * DBL_EPSILON * largest;
    for (int p = 0; p < k; ++p) {
        const ComplexScalar pivot = a[p][p];
        // The test is negated because comparisons with NaN are false, so a NaN pivot is refused
        // too.
        if (!(magnitude(pivot) > tiny) || !std::isfinite(magnitude(pivot))) return -1;
        const ComplexScalar inverse = cRecip(pivot);
        // The pivot cell becomes 1 before its row is scaled, and the column cells become 0 before
        // the subtraction. They then collect the inverse's column, so no second matrix is needed.
        a[p][p] = cMake(1, 0);
        for (int j = 0; j < k; ++j) a[p][j] = cMul(a[p][j], inverse);
        for (int i = 0; i < k; ++i) {
            if (i == p) continue;
            const ComplexScalar factor = a[i][p];
            a[i][p] = cMake(0, 0);
            for (int j = 0; j < k; ++j) a[i][j] = cSub(a[i][j], cMul(factor, a[p][j]));
        }
    }
    return 0;
}

// With one voltage on all conductors, the total current is the sum of all entries of the inverse,
// and its reciprocal is the impedance of them in parallel. Two uncoupled impedances of 4 sum to
// 0.5 and give 2. The matrix is left inverted.
int cmatInverseSum(ComplexScalar** a, int k, ComplexScalar* reciprocalSum) {
    if (cmatGaussJordanInvert(a, k) != 0) return -1;
    ComplexScalar sum = cMake(0, 0);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) sum = cAdd(sum, a[i][j]);
    if (!(magnitude(sum) > 0) || !std::isfinite(magnitude(sum))) return -1;
    *reciprocalSum = cRecip(sum);
    return 0;
}

long eqSectionCount(ComplexScalar** Z, double** Cb, int m, int ground, double scale, double w) {
    // Outside loop mode the impedances are referred to the last conductor.
    if (ground == 0 && m >= 2) {
        // Row and column r are read but not written here, so the update can run in place. Entries
        // 5, 1, 1 and 4 give 5 - 1 - 1 + 4 = 7.
        const int r = m - 1;
        for (int p = 0; p < r; ++p)
            for (int i = 0; i < r; ++i)
                Z[p][i] = cAdd(cSub(cSub(Z[p][i], Z[p][r]), Z[r][i]), Z[r][r]);
    }
    // k is both the order to invert and the column of the reference in Cb. With m = 3 it is 3 in
    // loop mode, the ground column, and otherwise 2, the last conductor. A single conductor
    // without ground gives 0 and so no estimate.
    const int k = m + ground - 1;
    ComplexScalar zeq{};  // all conductors in parallel, ohm/m
    if (k < 1 || cmatInverseSum(Z, k, &zeq) != 0) return -1;
    double cSum = 0;
    for (int i = 0; i < m; ++i) cSum += Cb[i][k];
    const double cTotal = cSum / 1e6 * scale;                 // pF over the line
    const double lTotal = scale * (zeq.im / w / 1e6) * 1e-9;  // H over the line
    const double tau = std::sqrt(lTotal * cTotal * 1e-12);    // s
    const double rTotal = zeq.re / 1e6 * scale;               // ohm over the line
    const double omega = w * 1e6;                             // rad/s
    // For a value that is not negative this is its whole part plus one: 3.4 gives 1 - (-3) = 4. If
    // that is the larger of h and g, the need is 8 sections.
    const double h = 1 - std::trunc(-(2 * omega * tau));
    const double g = 1 - std::trunc(-(2 * std::sqrt(rTotal * omega * cTotal * 1e-12)));
    // A negative product under a square root above gives NaN, which ends here as no estimate.
    if (!std::isfinite(h) || !std::isfinite(g)) return -1;
    // At least 2 sections; the upper bound keeps the conversion to long in range.
    const double need = std::min(std::max(2 * std::max(g, h), 2.0), 1e9);
    return static_cast<long>(need);
}

void eqCircuitBuild(EqCircuit* c, double** Rb, double** L, double** Cb, int m, int s, int ground) {
    // Each section has a resistor and then an inductor, so a conductor takes 2s + 1 nodes. With s
    // = 2, conductor 1 has nodes 5 to 9: resistors 5-6 and 7-8, inductors 6-7 and 8-9. With two
    // conductors the ground is node 10.
    const int b = 2 * s + 1;
    const size_t groups = static_cast<size_t>(m), sections = static_cast<size_t>(s);
    const size_t pairs = groups * (groups > 0 ? groups - 1 : 0) / 2;
    c->groupCount = m;
    c->sections = s;
    c->nodeCount = m * b + (ground ? 1 : 0);
    c->groundNode = ground ? m * b : -1;
    c->startNode = allocate<int32_t>(groups);
    c->endNode = allocate<int32_t>(groups);
    for (int k = 0; k < m; ++k) {
        c->startNode[k] = k * b;
        c->endNode[k] = k * b + 2 * s;
    }

    // Values are the per-metre ones divided by the section count; no line length is applied here.
    c->series = allocate<EqElement>(groups * sections);
    c->seriesCount = 0;
    for (int k = 0; k < m; ++k)
        for (int u = 0; u < s; ++u)
            addElement(c->series, &c->seriesCount, k * b + 2 * u, k * b + 2 * u + 1, Rb[k][k] / s);

    // Four per pair and section: two between like nodes and, below, one cross resistor for each
    // order of the pair.
    c->resistors = allocate<EqElement>(4 * pairs * sections);
    c->resistorCount = 0;
    for (int l = 0; l < m; ++l)
        for (int q = l + 1; q < m; ++q)
            for (int u = 0; u < s; ++u) {
                addElement(c->resistors, &c->resistorCount, l * b + 2 * u, q * b + 2 * u,
                           Rb[l][q] / s);
                addElement(c->resistors, &c->resistorCount, l * b + 2 * u + 1, q * b + 2 * u + 1,
                           Rb[l][q] / s);
            }
    // The negative cross resistors cancel the effect of the voltage between the two conductors.
    // What remains at conductor l is a current set by the voltage drop along q's resistor, which
    // is the mutual term of the inverse resistance matrix.
    for (int l = 0; l < m; ++l)
        for (int q = 0; q < m; ++q) {
            if (q == l) continue;
            for (int u = 0; u < s; ++u)
                addElement(c->resistors, &c->resistorCount, l * b + 2 * u + 1, q * b + 2 * u,
                           -Rb[l][q] / s);
        }

    // Inductor k s + u is group k, section u: the couplings name them by that number.
    c->inductors = allocate<EqElement>(groups * sections);
    c->inductorCount = m * s;
    for (int k = 0; k < m; ++k)
        for (int u = 0; u < s; ++u)
            c->inductors[k * s + u] = EqElement{k * b + 2 * u + 1, k * b + 2 * u + 2, L[k][k] / s};

    c->couplings = allocate<EqCoupling>(pairs * sections);
    c->couplingCount = 0;
    for (int l = 0; l < m; ++l)
        for (int q = l + 1; q < m; ++q) {
            // The coupling factor is a ratio, so it is not divided by s: self inductances 4 and 9
            // with a mutual 3 give 3 / 6 = 0.5.
            const double k = L[l][q] / std::sqrt(L[q][q] * L[l][l]);
            if (!std::isfinite(k)) continue;
            for (int u = 0; u < s; ++u)
                c->couplings[c->couplingCount++] = EqCoupling{l * s + u, q * s + u, k};
        }

    // Each conductor to ground and each pair has s + 1 junctions. Without capacitances the array
    // stays allocated with a count of 0.
    c->capacitors = allocate<EqElement>((groups + pairs) * (sections + 1));
    c->capacitorCount = 0;
    if (Cb == nullptr) return;
    // Half a section's capacitance at each end, a whole one at each inner junction.
    auto ladder = [&](int nodeA, int nodeB, bool groundB, double perMetre) {
        // For ground the start and section are ignored, as all junctions share the one ground
        // node.
        auto node = [&](int start, int u, bool isGround) {
            return isGround ? c->groundNode : start + 2 * u;
        };
        // With s = 2 and 8 per metre the junctions get 2, 4 and 2, which add up to the full value.
        addElement(c->capacitors, &c->capacitorCount, node(nodeA, 0, false),
                   node(nodeB, 0, groundB), perMetre * 0.5 / s);
        for (int u = 1; u < s; ++u)
            addElement(c->capacitors, &c->capacitorCount, node(nodeA, u, false),
                       node(nodeB, u, groundB), perMetre / s);
        addElement(c->capacitors, &c->capacitorCount, node(nodeA, s, false),
                   node(nodeB, s, groundB), perMetre * 0.5 / s);
    };
    if (ground)
        for (int k = 0; k < m; ++k) ladder(k * b, 0, true, Cb[k][m]);
    for (int l = 0; l < m; ++l)
        for (int q = l + 1; q < m; ++q)
            if (Cb[l][q] != 0) ladder(l * b, q * b, false, Cb[l][q]);
}

int writeEqCircuitSections(orlaSession* s, EqCircuit* circuit, double** R, double** L, double** C,
                           int requested) {
    eqCircuitClear(circuit);
    // Orders as the session results are sized: with a return group or without planes the
    // return is the reference.
    bool labelZero = false;
    for (const SessionInputNode* t = s->terminals; t != nullptr; t = t->next)
        if (t->value == 0) labelZero = true;
    const bool noPlane = !s->substrate.present && !s->topPlane.present && !s->backPlane.present;
    const int g = s->groupCount;
    const int loop = s->loopMode ? 1 : 0;
    // Three groups give order 2 in loop mode without planes, but 4 outside loop mode with a plane
    // and no terminal of value 0. The matrices passed in must have this order.
    const int m = (labelZero || noPlane) ? g - loop : g + 1 - loop;
    return buildEqCircuitSections(s, circuit, R, L, C, m, loop != 0, s->frequency, s->scale,
                                  requested);
}

int buildEqCircuitSections(orlaSession* s, EqCircuit* circuit, double** R, double** L, double** C,
                           int m, bool loopMode, double frequencyMHz, double lengthMicrons,
                           int requested) {
    // Clearing comes first, so an error return leaves an empty record instead of an earlier
    // circuit.
    eqCircuitClear(circuit);
    const int loop = loopMode ? 1 : 0;
    // In loop mode the ground is one node more than the matrix order.
    const int n = m + loop;
    if (m < 1) return sessionError(s, "No conductor group for EQ Circuit");

    // Branch capacitances (pF/m): between conductors, and in loop mode to ground (column m).
    RealRows branchC(n);
    double** Cb = C != nullptr ? branchC.rows() : nullptr;
    for (int i = 0; Cb != nullptr && i < m; ++i) {
        // The row sum is what remains to ground: rows 5 -2 and -2 6 give 2 between the conductors,
        // and 3 and 4 to ground.
        double total = C[i][i];
        for (int j = 0; j < m; ++j) {
            if (j == i) continue;
            Cb[i][j] = -C[i][j];
            total += C[i][j];
        }
        if (loop) Cb[i][m] = Cb[m][i] = total;
    }

    // Branch resistances (ohm/m) from the inverse of R.
    ComplexRows y(m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) y.at(i, j) = cMake(R[i][j], 0);
    if (cmatGaussJordanInvert(y.rows(), m) != 0)
        return sessionError(s, "Resistance matrix for EQ Circuit is singular");
    RealRows branchR(m);
    double** Rb = branchR.rows();
    for (int i = 0; i < m; ++i) {
        // y now holds the inverse. For R with rows 2 1 and 1 1 the branches are 1 and 0.5 along
        // the conductors and 1 between them.
        Rb[i][i] = 1 / y.at(i, i).re;
        for (int j = i + 1; j < m; ++j) {
            Rb[i][j] = -1 / y.at(i, j).re;
            Rb[j][i] = -1 / y.at(j, i).re;
        }
    }

    const double w = frequencyMHz * kPi * 2;
    ComplexRows z(m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) z.at(i, j) = cMake(R[i][j], w * L[i][j]);

    if (requested > kMaxEqSections) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Number of sections for EQ Circuit %d is above the limit of %d", requested,
                      kMaxEqSections);
        return sessionError(s, text);
    }
    // A request of 0 or less means automatic, which needs the capacitances; without them it ends
    // in the error below.
    int sections = std::max(requested, 0);
    if (C != nullptr) {
        // This call overwrites z. A result of -1 leaves the requested count as it is.
        const long need = eqSectionCount(z.rows(), Cb, m, loop, lengthMicrons, w);
        if (need > 0 && sections < need) {
            // A given count is kept, an automatic one is the need, both within the limit.
            if (sections == 0) sections = static_cast<int>(std::min<long>(need, kMaxEqSections));
            // A request of 4 against a need of 8 stays 4 and warns, while an automatic count
            // becomes 8 silently. An automatic need above the limit is cut to the limit and warns
            // as well.
            if (sections < need) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "Number of sections defined for EQ Circuit %d is less than number "
                              "calculated %ld\n",
                              sections, need);
                // This is a warning: the circuit is still built and the function returns 0.
                s->lastCode = -2;
                sessionMessage(s, -2, text);
                std::printf(
                    "-WARNING- Number of sections defined for EQ Circuit(%d) is less than number "
                    "calculated (%ld)\n",
                    sections, need);
            }
        }
    }
    if (sections <= 0) return sessionError(s, "Number of sections for EQ Circuit not defined");
    circuit->sections = sections;
    eqCircuitBuild(circuit, Rb, L, Cb, m, sections, loop);
    return 0;
}

// Frees the record itself too, so it must come from the malloc family and not be a local variable.
void eqCircuitFree(EqCircuit* circuit) {
    if (circuit == nullptr) return;
    eqCircuitClear(circuit);
    std::free(circuit);
}
