// Solve of every right-hand side, capacitance by field energy with the charge estimate that
// bounds it from below, the blended convergence table, the solution and capacitance files, and
// the release of the FEM records.
#include "DenseMatrix.h"
#include "MemoryBudget.h"
#include "OrlaHelpers.h"
#include "ProfileSolver.h"
#include "RunRecords.h"
#include "SfemEngine.h"
#include "SparseCholesky.h"
#include "SparseSymSolve.h"
#include "outputs/OutputTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

int conductorCount(const SfemEngine& e) {
    return e.mesh.state.topology.conductorListCount();
}

double unitFactor(int unit) {
    return unit == 0 ? 1e10 : unit == 1 ? 0.01 : 0.0;
}

// rlgcfile without its last extension.
std::string modelBase(const SfemEngine& e) {
    std::string name = e.mesh.settings != nullptr ? e.mesh.settings->rlgcfile : "";
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    return name;
}

// A large band system, held as compressed upper rows (1-based, diagonal first), factorised by
// CHOLMOD with its own fill-reducing ordering. The entries that the fixed rows and the
// excitations zeroed are left out, so the ordering does not join the nodes through them. -1
// when the matrix is not positive definite, -1002 when the factor would not fit in what the
// run can still allocate (reserve: bytes wanted beside it).
int factoriseCompressedByCholmod(const SfemEngine& e, SparseCholesky& solver, double reserve) {
    const SfemSystem& s = e.system;
    const int n = s.nodeCount;
    std::vector<int> rowIndex(static_cast<size_t>(n) + 1, 1), columns;
    std::vector<double> values;
    columns.reserve(s.columns.size());
    values.reserve(s.columns.size());
    for (int r = 0; r < n; ++r) {
        for (int m = s.rowPtr[r] - 1; m < s.rowPtr[r + 1] - 1; ++m)
            if (m == s.rowPtr[r] - 1 || s.values[m] != 0.0) {
                columns.push_back(s.columns[m]);
                values.push_back(s.values[m]);
            }
        rowIndex[r + 1] = static_cast<int>(columns.size()) + 1;
    }
    if (!solver.analyse(n, rowIndex.data(), columns.data(), rowIndex[n] - 1)) {
        std::fputs("Error in Posiveness!\n", stderr);
        return -1;
    }
    const double available = orlaAvailableBytes();
    if (solver.factorBytes() + reserve > available)
        return sfemTooLarge(n, conductorCount(e), solver.factorBytes() + reserve, available);
    if (!solver.factorise(values.data())) {
        std::fputs("Error in Posiveness!\n", stderr);
        return -1;
    }
    return 0;
}

// One factorisation of the assembled system in whichever storage it has, solving blocks of
// right-hand sides (count vectors of n values, one after the other) in place.
class SfemFactor {
public:
    explicit SfemFactor(SfemEngine& e) : e_(e) {}
    ~SfemFactor() {
        if (compressed_) sparseSymSolve(nullptr, nullptr, 2);
    }
    SfemFactor(const SfemFactor&) = delete;
    SfemFactor& operator=(const SfemFactor&) = delete;

    // 0, -1 (not positive definite) or -1002 (does not fit beside reserve bytes).
    int factorise(double reserve) {
        SfemSystem& s = e_.system;
        const int n = s.nodeCount;
        if (e_.bandSolver && s.compressed) {
            cholmod_ = std::make_unique<SparseCholesky>(SparseCholesky::Kind::Simplicial);
            return factoriseCompressedByCholmod(e_, *cholmod_, reserve);
        }
        if (e_.bandSolver) {
            if (std::fabs(s.values[0]) < 1e-20) return -1;
            return profileFactor(s.values.data(), n, s.rowPtr.data()) != 0 ? -1 : 0;
        }
        // The supernodal factorisation works through the math library's blocked routines.
        if (const int rc = mathLibraryReady()) return rc;
        work_.resize(static_cast<size_t>(n));
        system_ = SparseSystem{
            n, 1, s.rowPtr[n] - 1, s.rowPtr.data(), s.columns.data(), s.values.data(), nullptr};
        compressed_ = true;
        if (!sparseSymSolve(&system_, work_.data(), 0)) {
            std::fputs("PKX failed during factorization\n", stderr);
            return -1;
        }
        return 0;
    }

    bool solve(double* x, int count) {
        SfemSystem& s = e_.system;
        const size_t n = static_cast<size_t>(s.nodeCount);
        if (cholmod_) return cholmod_->solve(x, count, x);
        for (int k = 0; k < count; ++k) {
            double* v = x + k * n;
            if (!compressed_) {
                profileSolve(v, s.nodeCount, s.rowPtr.data(), s.values.data());
                continue;
            }
            system_.rhs = v;
            if (!sparseSymSolve(&system_, work_.data(), 1)) {
                std::fputs("PKX failed during back-substitution\n", stderr);
                return false;
            }
            std::copy(work_.begin(), work_.end(), v);
        }
        return true;
    }

private:
    SfemEngine& e_;
    std::unique_ptr<SparseCholesky> cholmod_;
    SparseSystem system_{};
    std::vector<double> work_;
    bool compressed_ = false;
};

// Right-hand side of excitation k of a streamed system: the moved column sums, 1 on the rows
// that k drives, 0 on those of the other conductors.
void streamedRhs(const SfemEngine& e, int k, double* rhs) {
    const SfemSystem& s = e.system;
    std::fill(rhs, rhs + s.nodeCount, 0.0);
    for (const auto& [row, value] : s.moved[k]) rhs[row] += value;
    for (const std::vector<int>& list : e.mesh.state.topology.conductorNodes)
        for (int node : list) {
            const int p = sfemRow(e, node);
            rhs[p] = s.owner[p] == k ? 1.0 : 0.0;
        }
}

// Streamed solve: one factorisation, the excitations in blocks. Each block's charges are the
// rows of K phi (the unconstrained stiffness) on the driven nodes, summed per conductor:
// phi_i^T K phi_k, since phi_i is 1 on conductor i, 0 on the other fixed rows, and K phi_k
// vanishes on the free rows. That is the pair energy's cross term, without the pair solutions.
int solveStreamed(SfemEngine& e) {
    SfemSystem& s = e.system;
    const int n = s.nodeCount;
    const int nc = conductorCount(e);
    const double vectorBytes = static_cast<double>(n) * sizeof(double);
    // The block and the solver's two copies of it take a quarter of what is left at most.
    const double left = orlaAvailableBytes();
    // Clamped as a double: without a memory figure the room is 1e300, far beyond an int.
    const int block = static_cast<int>(
        std::clamp(left / 4 / (3 * vectorBytes), 1.0, static_cast<double>(std::min(32, nc))));
    SfemFactor factor(e);
    if (const int status = factor.factorise(3 * block * vectorBytes)) return status;

    std::vector<int> elements;  // those with a driven node
    const FemMesh& mesh = e.mesh.state.topology.mesh;
    for (size_t j = 0; j < mesh.elements.size(); ++j) {
        int count = 0;
        sfemElementNodeCount(mesh.elements[j].type, &count);
        for (int a = 0; a < count; ++a)
            if (s.owner[sfemRow(e, mesh.elements[j].nodes[a])] >= 0) {
                elements.push_back(static_cast<int>(j));
                break;
            }
    }
    s.cross.assign(static_cast<size_t>(nc) * nc, 0.0);
    // Dielectrics of differing loss need phi_i^T K'' phi_k without the pair solutions. With
    // phi_i = -K_ff^-1 K_fd on the free rows, it is the sum over i's driven rows of
    // (K'' phi_k - K w_k), where w_k solves K_ff w_k = (K'' phi_k)_f and is 0 on the fixed rows.
    const bool loss = e.mesh.state.lossMode != 0 && sfemUniformLossTan(e) < 0;
    s.lossCross.assign(loss ? static_cast<size_t>(nc) * nc : 0, 0.0);
    std::vector<char> fixed;
    if (loss) {
        fixed.assign(static_cast<size_t>(n), 0);
        for (int p = 0; p < n; ++p) fixed[p] = s.owner[p] >= 0;
        for (int node : mesh.boundaryNodes) fixed[sfemRow(e, node)] = 1;
    }
    std::vector<double> x(static_cast<size_t>(block) * n), w(loss ? x.size() : 0);
    double k[36], kLoss[36];
    int nodes[6], rows[6];
    for (int first = 0; first < nc; first += block) {
        const int count = std::min(block, nc - first);
        for (int b = 0; b < count; ++b) streamedRhs(e, first + b, x.data() + b * size_t(n));
        if (!factor.solve(x.data(), count)) return -1;
        if (loss) {
            std::fill(w.begin(), w.end(), 0.0);
            for (const FemElement& el : mesh.elements) {
                const int m = sfemElementStiffness(e, el, sfemMaterialLoss(e, el), kLoss, nodes);
                if (m < 0) return m;
                for (int a = 0; a < m; ++a) rows[a] = sfemRow(e, nodes[a]);
                for (int b = 0; b < count; ++b) {
                    const double* phi = x.data() + b * size_t(n);
                    double* y = w.data() + b * size_t(n);
                    for (int a = 0; a < m; ++a)
                        for (int c = 0; c < m; ++c) y[rows[a]] += kLoss[a * m + c] * phi[rows[c]];
                }
            }
            for (int b = 0; b < count; ++b)
                for (int p = 0; p < n; ++p)
                    if (fixed[p]) w[b * size_t(n) + p] = 0.0;
            if (!factor.solve(w.data(), count)) return -1;
        }
        for (int j : elements) {
            const int m = sfemElementStiffness(e, mesh.elements[j], k, nodes);
            if (m < 0) return m;
            for (int a = 0; a < m; ++a) rows[a] = sfemRow(e, nodes[a]);
            if (loss)
                sfemElementStiffness(e, mesh.elements[j], sfemMaterialLoss(e, mesh.elements[j]),
                                     kLoss, nodes);
            for (int a = 0; a < m; ++a) {
                const int i = s.owner[rows[a]];
                if (i < 0) continue;
                for (int b = 0; b < count; ++b) {
                    const double* phi = x.data() + b * size_t(n);
                    double q = 0.0;
                    for (int c = 0; c < m; ++c) q += k[a * m + c] * phi[rows[c]];
                    s.cross[static_cast<size_t>(i) * nc + first + b] += kEps0 * q;
                    if (!loss) continue;
                    const double* v = w.data() + b * size_t(n);
                    double g = 0.0;
                    for (int c = 0; c < m; ++c)
                        g += kLoss[a * m + c] * phi[rows[c]] - k[a * m + c] * v[rows[c]];
                    s.lossCross[static_cast<size_t>(i) * nc + first + b] += kEps0 * g;
                }
            }
        }
    }
    return 0;
}

}  // namespace

void* xcalloc(size_t count, size_t size) {
    void* p = std::calloc(count, size);
    if (p == nullptr && count != 0 && size != 0) {
        std::fputs("Out of memory!\n", stderr);
        std::exit(1);
    }
    return p;
}

int sfemSolveSystems(SfemEngine& e) {
    SfemSystem& s = e.system;
    const int n = s.nodeCount;
    const int nc = conductorCount(e);
    const int vectors = nc * (nc + 1) / 2;
    if (n == 0) return 0;
    if (s.streamed) return solveStreamed(e);
    SfemFactor factor(e);
    const double vectorBytes = static_cast<double>(n) * sizeof(double);
    // CHOLMOD takes the vectors a block at a time, with two copies of the block: copies of all
    // of them at once took three times the stored vectors beside them.
    const bool blocks = e.bandSolver && s.compressed;
    const int block = std::min(32, vectors);
    if (const int status = factor.factorise(blocks ? 3.0 * block * vectorBytes : 0)) return status;
    if (blocks) {
        const size_t m = static_cast<size_t>(n);
        std::vector<double> x(m * static_cast<size_t>(block));
        for (int first = 0; first < vectors; first += block) {
            const int count = std::min(block, vectors - first);
            for (int b = 0; b < count; ++b)
                std::copy(s.rhs[first + b].begin(), s.rhs[first + b].begin() + n,
                          x.begin() + static_cast<long>(b * m));
            if (!factor.solve(x.data(), count)) return -1;
            for (int b = 0; b < count; ++b)
                std::copy(x.begin() + static_cast<long>(b * m),
                          x.begin() + static_cast<long>((b + 1) * m), s.rhs[first + b].begin());
        }
        return 0;
    }
    for (int i = 0; i < vectors; ++i)
        if (!factor.solve(s.rhs[i].data(), 1)) return -1;
    return 0;
}

void sfemEnergies(const SfemEngine& e, const std::vector<const double*>& phis, double* out,
                  bool loss) {
    // Solutions in groups of eight, whose values stay in cache while the elements are swept
    // (all at once was slower on a 12-strip bus); one element matrix serves a whole group.
    constexpr size_t kGroup = 8;
    double k[36];
    int nodes[6], rows[6];
    for (size_t first = 0; first < phis.size(); first += kGroup) {
        const size_t last = std::min(phis.size(), first + kGroup);
        double total[kGroup] = {};
        for (const FemElement& el : e.mesh.state.topology.mesh.elements) {
            const int count = loss ? sfemElementStiffness(e, el, sfemMaterialLoss(e, el), k, nodes)
                                   : sfemElementStiffness(e, el, k, nodes);
            if (count < 0) continue;
            for (int a = 0; a < count; ++a) rows[a] = sfemRow(e, nodes[a]);
            for (size_t i = first; i < last; ++i) {
                double v[6];
                for (int a = 0; a < count; ++a) v[a] = phis[i][rows[a]];
                double sum = total[i - first];
                for (int a = 0; a < count; ++a)
                    for (int b = 0; b < count; ++b) sum += k[a * count + b] * v[a] * v[b];
                total[i - first] = sum;
            }
        }
        for (size_t i = first; i < last; ++i) out[i] = kEps0 * total[i - first];
    }
}

double sfemEnergy(const SfemEngine& e, const std::vector<double>& phi) {
    double energy = 0.0;
    sfemEnergies(e, {phi.data()}, &energy);
    return energy;
}

void sfemEnergyDiagonal(const SfemEngine& e, std::vector<double>& out) {
    const int nc = conductorCount(e);
    out.resize(nc, 0.0);
    const SfemSystem& s = e.system;
    std::vector<double> energy(nc, 0.0);
    if (!s.streamed) {
        std::vector<const double*> phis;
        for (int k = 0; k < nc; ++k) phis.push_back(s.rhs[k].data());
        sfemEnergies(e, phis, energy.data());
    }
    for (int k = 0; k < nc; ++k)
        out[k] += s.streamed ? s.cross[static_cast<size_t>(k) * nc + k] : energy[k];
}

int sfemCapacitanceMatrix(SfemEngine& e, int unit, int row) {
    const int nc = conductorCount(e);
    e.solution.assign(static_cast<size_t>(nc) * nc, 0.0);
    const double factor = unitFactor(unit);
    const SfemSystem& s = e.system;
    // Every energy the matrix needs, from the sweeps of sfemEnergies: the single excitations,
    // then the pairs that the matrix or the row reads.
    std::vector<double> energy(nc, 0.0), all;
    std::vector<int> pairAt;  // pair (j, k), j < k, at j * nc + k: its place in all
    if (s.streamed) {
        sfemEnergyDiagonal(e, energy);
    } else {
        std::vector<const double*> phis;
        for (int k = 0; k < nc; ++k) phis.push_back(s.rhs[k].data());
        pairAt.assign(static_cast<size_t>(nc) * nc, -1);
        for (int j = 0; j < nc; ++j)
            for (int k = j + 1; k < nc; ++k)
                if (row < 0 || j == row || k == row) {
                    pairAt[static_cast<size_t>(j) * nc + k] = static_cast<int>(phis.size());
                    phis.push_back(s.rhs[s.pairIndex(j, k, nc)].data());
                }
        all.resize(phis.size());
        sfemEnergies(e, phis, all.data());
        std::copy(all.begin(), all.begin() + nc, energy.begin());
    }
    auto pairEnergy = [&](int j, int k) {
        if (j > k) std::swap(j, k);
        // A streamed system keeps the cross terms: E(phi_j + phi_k) = E_j + E_k + 2 phi_j K phi_k.
        if (s.streamed)
            return energy[j] + energy[k] + s.cross[static_cast<size_t>(j) * nc + k] +
                   s.cross[static_cast<size_t>(k) * nc + j];
        return all[pairAt[static_cast<size_t>(j) * nc + k]];
    };
    if (row < 0) {
        for (int k = 0; k < nc; ++k) {
            e.solution[k * nc + k] = energy[k] * factor;
            for (int j = 0; j < k; ++j) {
                const double c = -std::fabs((pairEnergy(j, k) - energy[j] - energy[k]) / 2.0);
                e.solution[j * nc + k] = e.solution[k * nc + j] = c * factor;
            }
        }
        return 0;
    }
    if (row >= nc) return kSfemBadOutputMode;
    for (int j = 0; j < nc; ++j)
        e.solution[j] =
            (j == row ? energy[row]
                      : -std::fabs((pairEnergy(j, row) - energy[row] - energy[j]) / 2.0)) *
            factor;
    return 0;
}

double sfemUniformLossTan(const SfemEngine& e) {
    double first = -1.0;
    for (const FemElement& el : e.mesh.state.topology.mesh.elements) {
        const MaterialEntry* m = sfemMaterialEntry(e, el);
        const double t = m != nullptr ? m->lossTan : 0.0;
        if (first < 0)
            first = t;
        else if (t != first)
            return -1.0;
    }
    return std::max(first, 0.0);
}

int sfemConductanceMatrix(SfemEngine& e, const std::vector<double>& capacitance,
                          std::vector<double>& out) {
    const int nc = conductorCount(e);
    const size_t cells = static_cast<size_t>(nc) * nc;
    out.assign(cells, 0.0);
    // pF/cm to S/cm/Hz: the conductance of C at 1 Hz is 2 pi C tan(delta).
    constexpr double kPerHz = kTwoPi * 1e-12;
    const double uniform = sfemUniformLossTan(e);
    if (uniform >= 0) {
        if (capacitance.size() < cells) return kSfemBadOutputMode;
        for (size_t i = 0; i < cells; ++i) out[i] = capacitance[i] * kPerHz * uniform;
        return 0;
    }
    const SfemSystem& s = e.system;
    const double factor = unitFactor(0) * kPerHz;
    if (s.streamed) {
        if (s.lossCross.size() != cells) return kSfemBadOutputMode;
        for (int j = 0; j < nc; ++j)
            for (int k = 0; k < nc; ++k)
                out[static_cast<size_t>(j) * nc + k] =
                    (s.lossCross[static_cast<size_t>(j) * nc + k] +
                     s.lossCross[static_cast<size_t>(k) * nc + j]) /
                    2.0 * factor;
        return 0;
    }
    // Loss energies of the single and the pair solutions: the cross term of a pair is
    // phi_j^T K'' phi_k, whose sign the field decides (no absolute value as for C).
    std::vector<const double*> phis;
    for (int k = 0; k < nc; ++k) phis.push_back(s.rhs[k].data());
    for (int j = 0; j < nc; ++j)
        for (int k = j + 1; k < nc; ++k) phis.push_back(s.rhs[s.pairIndex(j, k, nc)].data());
    std::vector<double> energy(phis.size());
    sfemEnergies(e, phis, energy.data(), true);
    size_t pair = static_cast<size_t>(nc);
    for (int j = 0; j < nc; ++j) {
        out[static_cast<size_t>(j) * nc + j] = energy[j] * factor;
        for (int k = j + 1; k < nc; ++k, ++pair)
            out[static_cast<size_t>(j) * nc + k] = out[static_cast<size_t>(k) * nc + j] =
                (energy[pair] - energy[j] - energy[k]) / 2.0 * factor;
    }
    return 0;
}

int sfemChargeMatrix(SfemEngine& e) {
    const int nc = conductorCount(e);
    if (e.system.streamed) return -1;  // the solutions were not kept
    e.solution.assign(static_cast<size_t>(nc) * nc, 0.0);
    const FemMesh& mesh = e.mesh.state.topology.mesh;
    for (const FemElement& el : mesh.elements) {
        const FemNode* v[3] = {&mesh.nodes[el.nodes[0]], &mesh.nodes[el.nodes[1]],
                               &mesh.nodes[el.nodes[2]]};
        // The conductor whose boundary edge the element touches: two vertices on it, the
        // third off it.
        for (int i = 0; i < nc; ++i) {
            const int marker = i + 3;
            int off = -1, onCount = 0;
            for (int a = 0; a < 3; ++a) {
                if (v[a]->marker == marker)
                    ++onCount;
                else
                    off = a;
            }
            if (onCount != 2) continue;
            const FemNode& p = *v[(off + 1) % 3];
            const FemNode& q = *v[(off + 2) % 3];
            const double area = ((v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) -
                                 (v[2]->x - v[0]->x) * (v[1]->y - v[0]->y)) /
                                2.0;
            if (std::fabs(area) < 1e-20) {
                std::fputs("Error:  Element zero size \n", stdout);
                return -1;
            }
            // Edge p -> q turned counter-clockwise points to the off vertex in a
            // counter-clockwise element; flip it otherwise.
            const double sign = area > 0 ? 1.0 : -1.0;
            const double mx = -(q.y - p.y) * sign, my = (q.x - p.x) * sign;
            const double eps = kEps0 * sfemMaterialValue(e, el);
            for (int j = 0; j < nc; ++j) {
                double gx = 0.0, gy = 0.0;
                for (int a = 0; a < 3; ++a) {
                    const FemNode& nb = *v[(a + 1) % 3];
                    const FemNode& nn = *v[(a + 2) % 3];
                    const double phi = e.system.rhs[j][sfemRow(e, el.nodes[a])];
                    gx += phi * (nb.y - nn.y);
                    gy += phi * (nn.x - nb.x);
                }
                gx /= 2.0 * area;
                gy /= 2.0 * area;
                e.solution[i * nc + j] -= eps * (gx * mx + gy * my);
            }
        }
    }
    return 0;
}

double convergenceWeight(double g) {
    if (g >= 0.2) return 0.2;
    if (g >= 0.1) return g;
    if (g >= 0.05) return 5 * g;
    return 15 * g;
}

int writeConvergenceRsl(SfemEngine& e, int unit) {
    const int nc = conductorCount(e);
    FilePtr file;
    if (std::getenv("FEM_CONV_DATA") != nullptr) {
        const std::string name = modelBase(e) + "_cnv.rsl";
        file.reset(outputs::OpenFileInPlace(name, nullptr, "w+"));
        if (!file) {
            std::fputs("Cannot write rsl file.\n", stdout);
            return -1;
        }
    }
    const int status = sfemChargeMatrix(e);
    if (status != 0) return status;
    std::vector<double> energy(nc, 0.0);
    sfemEnergyDiagonal(e, energy);
    if (e.solution.size() < static_cast<size_t>(nc) * nc) return kSfemBadOutputMode;
    const double d = unitFactor(unit);
    std::vector<double>& c = e.solution;
    if (file) std::fprintf(file.get(), "\n Lower       \t  Upper Bound \t %%Error: \n");
    for (int k = 0; k < nc; ++k) {
        const double f = c[k * nc + k], u = energy[k];
        if (file)
            std::fprintf(file.get(), "%11.3le \t %11.3le \t %6.3f%%\n", f * d, u * d,
                         100 * (u - f) / (f + u));
        const double g = u / f - 1.0;
        const double w = convergenceWeight(g);
        c[k * nc + k] = ((1 - w) * u + w * f) * d;
        for (int j = k + 1; j < nc; ++j)
            c[k * nc + j] = c[j * nc + k] = (c[k * nc + j] + c[j * nc + k]) / 2.0 * d;
    }
    return 0;
}

int writeSolutionDat(const SfemEngine& e, const std::string& path, int k) {
    FilePtr file(outputs::OpenFileInPlace(path));
    if (!file) {
        std::printf("Can't open file %s to write solution to\n", path.c_str());
        return -1;
    }
    const int nc = conductorCount(e);
    if (e.system.streamed) {
        std::fputs("Solutions of a system this large are not kept\n", stdout);
        return -1;
    }
    if (k >= nc || k < 0) {
        std::fputs("Query solution for excitation on non-existent condutors\n", stdout);
        return -1;
    }
    const FemMesh& mesh = e.mesh.state.topology.mesh;
    std::vector<double> material;
    const bool energyDensity = std::getenv("SFEM_SOLUTION_DISPLAY_ED") != nullptr;
    if (energyDensity) {
        material.assign(mesh.nodeCount(), 0.0);
        for (const FemElement& el : mesh.elements)
            for (int a = 0; a < 3; ++a) material[el.nodes[a]] = sfemMaterialValue(e, el);
    }
    for (int i = 0; i < mesh.nodeCount(); ++i) {
        const double phi = e.system.rhs[k][sfemRow(e, i)];
        std::fprintf(file.get(), "%ld \t %le \t %le \t %le\n", static_cast<long>(i),
                     mesh.nodes[i].x, mesh.nodes[i].y,
                     energyDensity ? phi * phi * material[i] : phi);
    }
    return std::ferror(file.get()) ? -1 : 0;
}

namespace {

int outputToHolder(SfemEngine& e, RlgcResult* holder) {
    const int nc = conductorCount(e);
    // The INDUCT solve of the same point adds R and L to this holder, so all four are sized.
    ensureResultHolder(holder, nc);
    if (e.pass == 1) {
        if (const int status = sfemCapacitanceMatrix(e, 0, -1)) return status;
        for (int i = 0; i < nc; ++i)
            for (int j = 0; j < nc; ++j) holder->C[i][j] = e.solution[i * nc + j];
        if (e.mesh.state.lossMode != 0) {
            std::vector<double> g;
            if (const int status = sfemConductanceMatrix(e, e.solution, g)) return status;
            for (int i = 0; i < nc; ++i)
                for (int j = 0; j < nc; ++j) holder->G[i][j] = g[i * nc + j];
        } else {
            for (int i = 0; i < nc; ++i)
                for (int j = 0; j < nc; ++j) holder->G[i][j] = 0.0;
        }
    } else if (e.pass == 2) {
        if (const int status = sfemCapacitanceMatrix(e, 1, -1)) return status;
        if (nc == 0) return 0;
        for (int i = 0; i < nc; ++i)
            for (int j = 0; j < nc; ++j) holder->G[i][j] = e.solution[i * nc + j];
    }
    return 0;
}

std::string unquoted(const std::string& name) {
    if (!name.empty() && name[0] == '"')
        return name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    return name;
}

}  // namespace

int sfemCapacitanceOutput(SfemEngine& e, RlgcResult* holder) {
    if (holder != nullptr) return outputToHolder(e, holder);

    const int nc = conductorCount(e);
    const FemGeometry& g = e.mesh.state.geometry;
    const int outputMode = e.mesh.state.outputMode;
    std::vector<std::string> names(nc);
    std::vector<int> excitation;
    std::vector<double> voltage;
    auto collect = [&](const std::string& name, int conductorId, int marker, double volt) {
        if (conductorId == 0) return;
        if (conductorId > 0 && outputMode == 1) {
            excitation.push_back(marker - 3);
            voltage.push_back(volt);
        }
        if (marker > 1 && marker - 3 < nc && marker - 3 >= 0) names[marker - 3] = unquoted(name);
    };
    for (const RaphaelBox& b : g.boxes) collect(b.name, b.conductorId, b.marker, b.volt);
    for (const RaphaelPolygon& p : g.polygons) collect(p.name, p.conductorId, p.marker, p.volt);
    // Excitations that name no conductor of the mesh cannot be reported.
    for (size_t k = 0; k < excitation.size(); ++k)
        if (excitation[k] < 0 || excitation[k] >= nc) {
            excitation.erase(excitation.begin() + static_cast<long>(k));
            voltage.erase(voltage.begin() + static_cast<long>(k));
            --k;
        }

    if (std::getenv("SFEM_SOLUTION_DISPLAY") != nullptr ||
        std::getenv("SFEM_SOLUTION_DISPLAY_ED") != nullptr) {
        if (writeSolutionDat(e, modelBase(e) + "_solution.dat",
                             excitation.empty() ? 0 : excitation[0]) != 0)
            return -1;
    }
    if (outputMode == 0 || excitation.size() > 1) {
        if (const int status = sfemCapacitanceMatrix(e, 0, -1)) return status;
    } else {
        const int row = excitation.empty() ? 0 : excitation[0];
        if (nc > 0)
            if (const int status = sfemCapacitanceMatrix(e, 0, row)) return status;
        if (!excitation.empty()) excitation[0] = 0;
    }

    const std::string outName =
        std::string(e.mesh.settings != nullptr ? e.mesh.settings->rlgcfile : "") + ".out";
    FilePtr file(outputs::OpenFileInPlace(outName, nullptr, "w+"));
    if (!file) {
        std::fputs("Cannot write capacitance output.\n", stderr);
        return -1;
    }
    std::FILE* f = file.get();
    std::fprintf(f, "SFEM: %s: for Capacitance Calculation [F/um]:\n\n", kSfemVersion);
    if (outputMode == 0) {
        std::fprintf(f, "*** CAPACITANCE [Farad / (1e-06*m)]\n\n");
        std::fprintf(f, "%14s", "");
        for (int j = 0; j < nc; ++j) std::fprintf(f, "%12s   ", names[j].c_str());
        std::fprintf(f, "\n");
        for (int i = 0; i < nc; ++i) {
            std::fprintf(f, "%12s   ", names[i].c_str());
            for (int j = 0; j < nc; ++j)
                std::fprintf(f, "%+12.5le    ", e.solution[i * nc + j] * 1e-16);
            std::fprintf(f, "\n");
        }
    } else {
        for (int j = 0; j < nc; ++j) {
            double q = 0.0;
            for (size_t k = 0; k < excitation.size(); ++k)
                q += e.solution[j + nc * excitation[k]] * voltage[k];
            std::fprintf(f, "\tCharge on %s = %+le \n", names[j].c_str(), q * 1e-16);
        }
    }
    if (std::fflush(f) != 0 || std::ferror(f)) {
        std::fputs("Cannot write capacitance output.\n", stderr);
        return -1;
    }
    return 0;
}

int sfemReleaseMesh(SfemEngine& e) {
    FemTopology& topo = e.mesh.state.topology;
    topo.conductorNodes.clear();
    topo.mesh.elements.clear();
    topo.mesh.nodes.clear();
    topo.mesh.boundaryNodes.clear();
    topo.permutation.clear();
    e.system = SfemSystem{};
    e.cachedCount = 0;
    return 0;
}

int sfemReleaseAll(SfemEngine& e) {
    sfemReleaseMesh(e);
    e.mesh = SfemMeshContext{};
    e.solution.clear();
    e.solution.shrink_to_fit();
    e.cachedC.clear();
    e.cachedG.clear();
    return 0;
}

int sfemMeshAndSolve(SfemEngine& e, RlgcResult* holder) {
    if (e.mesh.state.topology.mesh.nodeCount() == 0)
        if (const int status = sfemMesh(e.mesh, rcmOrdering)) return status;
    e.pass = 1;
    if (const int status = sfemSolveSystem(e)) return status;
    if (const int status = sfemSetDirichlet(e)) return status;
    if (const int status = sfemExciteConductors(e)) return status;
    if (const int status = sfemSolveSystems(e)) return status;
    return sfemCapacitanceOutput(e, holder);
}
