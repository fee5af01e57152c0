/*
 * Writes the modal results of a frequency sweep to files named after the RLGC output. The order of
 * calls is open, then addPoint for each frequency, then finish, which commits the files; abandon
 * drops them uncommitted. The mode set by open steers everything: 1 writes Zc and Gamma, 2 adds Z,
 * Y and, for several conductors, the eigen-data, 3 to 5 add a Touchstone file of Y, Z or S, and 6
 * adds an ABCD file. addPoint gets its line data and its Y, Z or S networks from ModalAnalysis,
 * while the ABCD matrix is built here.
 */
#include "ModalFiles.h"

#include "DenseMatrix.h"

#include <cstring>

namespace {

const char* const kVersion = "19.1.0";

void print(FILE* out, const std::vector<Complex>& m, int n, const char* title) {
    ComplexMatrix* d = cmatNew(n, n);
    for (int i = 0; i < n * n; ++i) d->data[i] = cMake(m[i].real(), m[i].imag());
    cmatPrint(out, d, title);
    matFree(d);
}

std::vector<Complex> multiply(const std::vector<Complex>& a, const std::vector<Complex>& b, int n) {
    std::vector<Complex> p(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j) p[i * n + j] += a[i * n + k] * b[k * n + j];
    return p;
}

// When cmatInvert fails, *m keeps its input values.
bool invert(std::vector<Complex>* m, int n) {
    ComplexMatrix* d = cmatNew(n, n);
    for (int i = 0; i < n * n; ++i) d->data[i] = cMake((*m)[i].real(), (*m)[i].imag());
    const int info = cmatInvert(d);
    if (info == 0)
        for (int i = 0; i < n * n; ++i) (*m)[i] = Complex(d->data[i].re, d->data[i].im);
    matFree(d);
    return info == 0;
}

// [V far; I far] = ABCD [V near; I near], ports interleaved.
int abcdMatrix(const LineData& line, double length, std::vector<Complex>* out) {
    const int n = line.n;
    std::vector<Complex> inverseT = line.T;
    std::vector<Complex> yc = line.Zc;
    if (!invert(&inverseT, n) || !invert(&yc, n)) return -1069;
    // Gives T cosh(Lambda l) T^-1 or the same with sinh, that is, the hyperbolic function of the
    // matrix Gamma l.
    const auto modal = [&](bool hyperbolicSine) {
        std::vector<Complex> scaled = line.T;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                const Complex x = line.modal[k] * length;
                scaled[i * n + k] *= hyperbolicSine ? std::sinh(x) : std::cosh(x);
            }
        return multiply(scaled, inverseT, n);
    };
    const std::vector<Complex> ch = modal(false);
    const std::vector<Complex> sh = modal(true);
    const std::vector<Complex> b = multiply(sh, line.Zc, n);
    const std::vector<Complex> c = multiply(yc, sh, n);
    const int p = 2 * n;
    out->assign(static_cast<size_t>(p) * p, 0.0);
    // The minus signs follow from counting current from the near to the far end at both ends. The
    // current blocks read transposed: currents propagate with Y Z, which is the transpose of Z Y
    // because Z and Y are symmetric, so cosh for currents is the transpose of ch. At length 0 the
    // result is the identity, and as nothing is divided by sinh this case does not fail.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            (*out)[i * p + j] = ch[i * n + j];
            (*out)[i * p + j + n] = -b[i * n + j];
            (*out)[(i + n) * p + j] = -c[j * n + i];
            (*out)[(i + n) * p + j + n] = ch[j * n + i];
        }
    interleavePorts(out, p);
    return 0;
}

}  // namespace

std::string modalFilePath(const char* outputPath, const char* suffix) {
    std::string base(outputPath);
    const size_t slash = base.rfind('/');
    const size_t dot = base.rfind('.');
    // Only a dot after the last slash starts an extension: "out/line.rlgc" with ".Zc" gives
    // "out/line.Zc", while "run.v2/line" keeps its directory and becomes "run.v2/line.Zc".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    return base + suffix;
}

ModalFileSet& runModalFiles() {
    // One set serves the whole process; it is built on first use and destroyed at program exit,
    // which drops files that were not committed.
    static ModalFileSet files;
    return files;
}

ModalFileSet::~ModalFileSet() {
    abandon();
}

// Leaves *p empty on failure, so a non-null pointer means a usable file. addPoint and finish test
// for exactly that.
int ModalFileSet::create(Pending* p, const std::string& path) {
    p->reset(new PendingFile(path));
    if ((*p)->isValid()) return 0;
    p->reset();
    return -1052;
}

int ModalFileSet::open(const ModelSettings& s) {
    // Files left from an earlier run are dropped first. With mode_ at 0, addPoint does nothing
    // when output is switched off or the settings are refused below.
    abandon();
    mode_ = 0;
    if (s.FDFILEOUTPUT <= 0) return 0;
    if (s.FDFILEOUTPUT > 6) return -1069;
    // Modes 3 and up describe a section of line and need its length; the negated test also refuses
    // a NaN.
    if (s.FDFILEOUTPUT >= 3 && !(s.FDFILETLLENGTH > 0)) return -2601;
    // The modal passes invert and solve eigenproblems through the math library: its work buffer
    // is mapped before any solve, or the run ends at once with its size.
    if (const int rc = mathLibraryReady()) return rc;
    mode_ = s.FDFILEOUTPUT;
    length_ = s.FDFILETLLENGTH;
    refImpedance_ = s.FDFILEREFIMP;
    shiftToDc_ = s.SHIFT1HZ2DC > 0;
    model_ = s.model;
    base_ = s.rlgcfile;
    if (create(&zc_, modalFilePath(s.rlgcfile, ".Zc")) != 0 ||
        create(&gamma_, modalFilePath(s.rlgcfile, ".Gamma")) != 0) {
        abandon();
        return -1052;
    }
    std::fprintf(zc_->file(), "ORLA characteristic impedance output (Ohms)\n\n");
    std::fprintf(zc_->file(), "model=\"%s\"\n\n", model_.c_str());
    std::fprintf(gamma_->file(), "ORLA complex propagation matrix output (1/m)\n\n");
    std::fprintf(gamma_->file(), "model=\"%s\"\n\n", model_.c_str());
    return 0;
}

// Called from the first addPoint rather than from open, because the port count, which the
// Touchstone suffix needs, is known only once a result arrives: 3 conductors give ".s6p".
int ModalFileSet::openNetwork(int ports) {
    if (mode_ == 6) {
        if (create(&network_, modalFilePath(base_.c_str(), ".ABCD")) != 0) return -1052;
        FILE* f = network_->file();
        std::fprintf(f, "ABCD matrix output by ORLA %s:\n", kVersion);
        std::fprintf(f, "model=\"%s\"\n", model_.c_str());
        std::fprintf(f, "Assumed current direction is from near-end to far-end.\n");
        std::fprintf(f, "[V(far-end); I(far-end)] = ABCD [V(near-end); I(near-end)], ");
        std::fprintf(f, "where I and V are Nx1 vectors and N = # of signal groups.\n");
        std::fprintf(f, "TL length = %.8g m\n", length_);
        return 0;
    }
    const std::string suffix = ".s" + std::to_string(ports) + "p";
    if (create(&network_, modalFilePath(base_.c_str(), suffix.c_str())) != 0) return -1052;
    FILE* f = network_->file();
    std::fprintf(f, "! Touchstone output by ORLA %s\n", kVersion);
    std::fprintf(f, "! TL length = %.8g m\n", length_);
    std::fprintf(f, "! Ports are listed in pairs of near and far end ");
    std::fprintf(f, "ports, i.e., 1-2, 3-4, 5-6 and so on.\n");
    std::fprintf(f, "! model=\"%s\"\n", model_.c_str());
    if (mode_ != kNetworkS) {
        std::fprintf(f, "! Reference impedance in SNP for Y & Z is just a ");
        std::fprintf(f, "scaling factor.\n! It isn't the termination, ");
        std::fprintf(f, "\"reference impedance\" as in S parameters.\n");
    }
    const char letter = mode_ == kNetworkY ? 'Y' : mode_ == kNetworkZ ? 'Z' : 'S';
    // The option line must match what writeNetworkDataLine prints: hertz and real/imaginary pairs.
    // Y and Z are written in plain siemens and ohms, so their reference is 1.
    std::fprintf(f, "# Hz %c RI R %.8g\n\n", letter, mode_ == kNetworkS ? refImpedance_ : 1.0);
    return 0;
}

int ModalFileSet::addPoint(const RlgcResult& result, double f, bool conductancePerHz) {
    if (mode_ <= 0) return 0;
    LineData d;
    const int rc = modalLineData(result, f, conductancePerHz, &d);
    const int n = d.n;
    std::fprintf(zc_->file(), "\nfreq = %16.8e\n", f);
    std::fprintf(gamma_->file(), "\nfreq = %16.8e\n", f);
    // Z and Y go out before rc is checked, so a point whose decomposition fails still shows the
    // matrices that caused it.
    if (mode_ == 2) {
        print(zc_->file(), d.Z, n, "Z");
        print(zc_->file(), d.Y, n, "Y");
    }
    if (rc != 0) return rc;
    // With one conductor the eigenvector is 1 and the root equals Gamma, so neither is printed.
    if (mode_ == 2 && n >= 2) {
        std::vector<Complex> diagonal(static_cast<size_t>(n) * n);
        for (int k = 0; k < n; ++k) diagonal[k * n + k] = d.modal[k];
        print(gamma_->file(), diagonal, n, "sqrt(Eigenvalue)");
        print(gamma_->file(), d.T, n, "Eigenvector");
    }
    print(gamma_->file(), d.Gamma, n, "Gamma");
    print(zc_->file(), d.Zc, n, "Zc");
    if (mode_ <= 2) return 0;
    const int ports = 2 * n;
    // The first point fixes the file's port count, so later points must have the same number of
    // conductors.
    if (!network_) {
        if (const int open = openNetwork(ports)) return open;
    }
    std::vector<Complex> net;
    if (mode_ == 6) {
        if (abcdMatrix(d, length_, &net) != 0) return -1069;
        std::fprintf(network_->file(), "\nfreq = %16.8e\n", f);
        print(network_->file(), net, ports, "ABCD");
        return 0;
    }
    // Modes 3, 4 and 5 have the same values as NetworkKind, so mode_ is passed directly as the
    // kind; renumbering either one breaks this.
    if (lineNetwork(d, length_, mode_, refImpedance_, &net) != 0) return -1069;
    interleavePorts(&net, ports);
    // The shift from 1 Hz to DC applies to the Touchstone file only; the other files keep f as
    // given.
    writeNetworkDataLine(network_->file(), net, ports, f, shiftToDc_);
    return 0;
}

int ModalFileSet::finish() {
    int rc = 0;
    // A failed commit does not stop the loop: the remaining files are still committed and all
    // three are released, with -1077 returned at the end. A network file that was never opened is
    // skipped.
    for (Pending* p : {&zc_, &gamma_, &network_}) {
        if (*p && !(*p)->commit()) rc = -1077;
        p->reset();
    }
    mode_ = 0;
    return rc;
}

void ModalFileSet::abandon() {
    for (Pending* p : {&zc_, &gamma_, &network_}) p->reset();
}
