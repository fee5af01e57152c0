/*
 * Turns a UPF technology file into a table of metal layer names and per-metal process
 * coefficients, and uses those coefficients to correct a conductor's width, origin and
 * conductivity. Names come first: readUpfLayers fills the shared layer-name table, and the
 * coefficient readers build their UPF entry names from it, so they must run after it. The name
 * table holds "p" at index 0, then the metals from the lowest up, and the top layer last. The two
 * correction functions find a conductor's metal through its index in that order.
 */
#include "ProcessCoefficients.h"

#include "Techtable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxProbedMetals = 1000;

// A missing entry, a missing parameter and a quoted value all read as 0 here, because upfGetParam
// leaves value unchanged when it returns -4. The layer probes below rely on this and take a zero
// rho to mean that the entry does not exist.
double interconnect(const Upf* upf, const std::string& entry, const char* param) {
    double value = 0;
    upfGetParam(upf, "interconnect", entry.c_str(), nullptr, param, 0, &value);
    return value;
}

const std::vector<std::string>& names() {
    return layerNameTable().names;
}

// Entry names of metal i (0 = lowest): "<p><metal>f<s>" for the lowest, "<p><metal><below><s>"
// above it.
std::string entryName(const char* prefix, int i, const std::string& suffix) {
    // With the names p, m1, m2, c4, prefix "cr" gives crm1f for i = 0 and crm2m1 for i = 1.
    const std::vector<std::string>& n = names();
    const size_t k = static_cast<size_t>(i);
    if (i == 0) return prefix + n[1] + "f" + suffix;
    return prefix + n[k + 1] + n[k] + suffix;
}

bool isFdev(const char* solver) {
    return std::strcmp(solver, "FDEV") == 0 || std::strcmp(solver, "FDEV3D") == 0;
}

void reportTechtable(const std::string& message) {
    std::fprintf(stderr, "UPF/techtable error: %s\n", message.c_str());
}

int readTechtableLayers(const char* fileName, const char* skew, int enableMimLayers) {
    std::string message;
    TechtablePtr all;
    if (techtable_get_upf_conductors(fileName, skew, &all, &message) != 0) {
        reportTechtable(message);
        return 1;
    }
    if (all->conductors.empty()) return 1;
    std::vector<std::string> metals;
    for (const techtableConductor& c : all->conductors) {
        int rv = 0, mim = 0;
        if (techtable_test_isRVMetal_from_lnfnum(all.get(), c.lnfnum, &rv, &message) != 0) {
            reportTechtable(message);
            return 1;
        }
        if (rv != 1 && enableMimLayers == 1 &&
            techtable_test_isMIM_from_lnfnum(all.get(), c.lnfnum, &mim, &message) != 0) {
            reportTechtable(message);
            return 1;
        }
        if (rv == 1 || mim == 1) metals.push_back(c.name);
    }
    // The conductors are added in reverse, so the list is taken to run from the top down, and its
    // first conductor is then appended as the top layer. If c4, m2, m1 are listed and the last two
    // pass the tests, the table becomes p, m1, m2, c4.
    layerNamesAppend("p");
    for (auto m = metals.rbegin(); m != metals.rend(); ++m) layerNamesAppend(m->c_str());
    layerNamesAppend(all->conductors.front().name.c_str());
    if (techtable_free_upf_Conductor_collection(all.get(), &message) != 0) {
        reportTechtable(message);
        return 1;  // still owned by all, which releases it
    }
    // The call above has already freed the collection, so ownership is given up here; otherwise
    // the smart pointer would free it a second time.
    all.release();
    return 0;
}

}  // namespace

int upfGetParam(const Upf* upf, const char* section, const char* entryName, const char* type,
                const char* paramName, double defaultValue, double* out) {
    const UpfRecord* record = nullptr;
    if (upf != nullptr) {
        const std::string which = section != nullptr ? section : "";
        const std::string name = entryName != nullptr ? entryName : "";
        if (which == "interconnect") {
            for (const UpfRecord& r : upf->interconnects)
                if (r.name == name) {
                    record = &r;
                    break;
                }
        } else if (which == "header") {
            record = upf->header.get();
        } else {
            // Without a type the first model of that name is taken. If it lacks the parameter, the
            // default is returned; a later record of the same name is not tried.
            for (const UpfRecord& r : upf->models)
                if (r.name == name && (type == nullptr || (r.hasType && r.type == type))) {
                    record = &r;
                    break;
                }
        }
    }
    if (record != nullptr && paramName != nullptr) {
        for (const UpfParam& p : record->params) {
            if (p.name != paramName) continue;
            if (p.value == kUpfNoValue) return -4;
            *out = p.value;
            return 0;
        }
    }
    *out = defaultValue;
    return 0;
}

int countUpfMetalLayers(const Upf* upf) {
    // Example: with a rho for rrm2m1, rrm3m2 and rrtm1m3, the loop passes a = 1 and 2, finds the
    // top metal at a = 3 and stops there because rrm4m3 is absent, giving 3 + 1 = 4. With no
    // entries the result is 1.
    bool topMetal = false;
    int a = 1;
    for (; a < kMaxProbedMetals; ++a) {
        if (!topMetal && interconnect(upf, "rrtm1m" + std::to_string(a), "rho") != 0)
            topMetal = true;
        const std::string next = "rrm" + std::to_string(a + 1) + "m" + std::to_string(a);
        if (interconnect(upf, next, "rho") == 0) break;
    }
    return a + (topMetal ? 1 : 0);
}

int readUpfLayers(const char* fileName, const char* skew, const Upf* upf, int enableMimLayers) {
    layerNamesFree();
    int exists = 0;
    std::string message;
    if (techtable_test_existence(fileName, skew, &exists, &message) == 0 && exists)
        return readTechtableLayers(fileName, skew, enableMimLayers);

    const int n = countUpfMetalLayers(upf);
    if (n <= 0) return 1;
    layerNamesAppend("p");
    for (int m = 1; m <= n; ++m) layerNamesAppend(("m" + std::to_string(m)).c_str());
    layerNamesAppend("c4");
    if (interconnect(upf, "rrtm1f", "rho") != 0) {
        const size_t at = interconnect(upf, "rrm10f", "rho") != 0 ? 11 : 9;
        if (at < layerNameTable().names.size()) layerNameTable().names[at] = "tm1";
    }
    return 0;
}

int readLayerCoefficients(LayerCoeffTable* table, const Upf* upf, bool useU) {
    const std::string s = useU ? "u" : "";
    const int count = std::max(static_cast<int>(names().size()) - 2, 0);
    table->rows.assign(static_cast<size_t>(count), LayerCoeffRow{});
    for (int i = 0; i < count; ++i) {
        LayerCoeffRow& k = table->rows[static_cast<size_t>(i)];
        const std::string cr = entryName("cr", i, s), sr = entryName("sr", i, s),
                          rr = entryName("rr", i, s);
        k.tc = interconnect(upf, cr, "tc");
        k.dlr = interconnect(upf, sr, "dlr");
        k.dlc = interconnect(upf, sr, "dlc");
        struct Field {
            const char* name;
            double* to;
        };
        for (const Field& f :
             {Field{"cbs", &k.cbs}, Field{"mfp", &k.mfp}, Field{"rhob", &k.rhob},
              Field{"rt", &k.rt}, Field{"a0", &k.a0}, Field{"a1", &k.a1}, Field{"p", &k.p},
              Field{"tb", &k.tb}, Field{"te", &k.te}, Field{"sld", &k.sld}, Field{"rho", &k.rho}})
            *f.to = interconnect(upf, rr, f.name);
    }
    return 0;
}

int readLayerCoefficientsAlt(DlrDlcTable* t, const Upf* upf, double temperature, bool useU) {
    const std::string s = useU ? "u" : "";
    const int n = std::max(static_cast<int>(names().size()) - 2, 0);
    dlrDlcTableAllocate(t, n);
    if (names().empty()) return 0;
    t->totalHeight = interconnect(upf, "cr" + names().back() + "f", "td");
    for (int i = 0; i < n; ++i) {
        // Entry j is the dielectric below metal i (from the ground up for the lowest), j + 1 the
        // metal itself.
        const size_t j = 2 * static_cast<size_t>(i);
        const std::string cr = entryName("cr", i, s);
        // Heights stack up from 0. With td = 0.5 and tc = 0.2 for the lowest metal, its gap spans
        // 0 to 0.5 and the metal 0.5 to 0.7; the next gap then starts at 0.7.
        t->bottom[j] = i == 0 ? 0 : t->top[j - 1];
        t->top[j] = t->bottom[j] + interconnect(upf, cr, "td");
        t->bottom[j + 1] = t->top[j];
        t->top[j + 1] = t->bottom[j + 1] + interconnect(upf, cr, "tc");
        const std::string rr = entryName("rr", i, s);
        const double factor = (temperature - 25) * interconnect(upf, rr, "te") + 1;
        t->conductivity[j + 1] =
            1e3 / ((t->top[j + 1] - t->bottom[j + 1] - interconnect(upf, rr, "tb")) *
                   interconnect(upf, rr, "rho") * factor);
        const std::string sr = entryName("sr", i, s);
        t->dlr[j + 1] = interconnect(upf, sr, "dlr");
        t->dlc[j + 1] = interconnect(upf, sr, "dlc");
    }
    return 0;
}

int readUpfStackSetup(DlrDlcTable* table, const char* fileName, const char* skew,
                      double temperature, int degResist, int enableMimLayers) {
    UpfPtr upf;
    if (const int rc = upfCreate(fileName, skew, &upf)) return rc;
    // Without layer names the metal data would be missing: no coefficients then.
    if (readUpfLayers(fileName, skew, upf.get(), enableMimLayers) != 0) return -1016;
    const bool useU = degResist != 0 && interconnect(upf.get(), "rrpfc4u", "rho") >= 1e-20;
    return readLayerCoefficientsAlt(table, upf.get(), temperature, useU);
}

int applyDlrDlc(ConductorRecord* c, const DlrDlcTable* table, double shrink) {
    const int m = stackLayerIndex(c->layer);
    if (m < 1) return -1080;
    // The top layer's index is past the metals: it has no entry.
    const int e = 2 * m - 1;
    if (table == nullptr || e >= table->entryCount) return -1080;
    const double w = c->width * 1e6;
    const double dlr = table->dlr[e], dlc = table->dlc[e], sigma = table->conductivity[e];
    // Half of dlc is taken off the origin so that the conductor grows equally on both sides: with
    // shrink 1, width 1 um and dlc 0.1, the origin moves by -0.05 um and the width becomes 1.1 um.
    // The conductor is changed in place, so a second call would shift and widen it again.
    c->originX = (c->originX * shrink * 1e6 - dlc / 2) * 1e-6;
    c->width = (w + dlc) * 1e-6;
    c->conductivity = (w + dlr) / w * sigma;
    return 0;
}

int scatteringEffectiveConductivity(ConductorRecord* c, double shrink) {
    const int m = stackLayerIndex(c->layer);
    if (m < 1) return -1080;
    const LayerCoeffTable* table = layerCoeffTable();
    if (table == nullptr || static_cast<size_t>(m) > table->rows.size()) return -1065;
    const ModelSettings* r = gSessionRoot != nullptr ? gSessionRoot->settings : nullptr;
    if (r == nullptr) return -1065;
    const LayerCoeffRow& k = table->rows[static_cast<size_t>(m - 1)];
    // A zero mean free path or a zero tc - tb would give an infinite or undefined conductivity.
    if (k.mfp == 0 || k.tc == k.tb) return -1065;
    const double w = c->width * 1e6;
    // Surface-scattering term over the mean free path; the temperature factor is linear in te.
    double t = (w * shrink + k.dlc + k.sld + 2 * k.cbs) / k.mfp;
    if (r->NEWSCATMODEL == 1) t *= (k.tc - k.tb) * shrink / k.mfp;
    // With NEWSCATMODEL off, w = 0.1, shrink 1, zero dlc, sld and cbs, and mfp = 0.04, t is 2.5;
    // a0 = 0.4, a1 = 1 and p = 0 then raise the resistivity by 0.4 / 2.5 + 1 = 1.16. Dividing by
    // tc - tb here and multiplying by tc below makes the full thickness tc conduct as much as tc -
    // tb would.
    const double rho = ((1 - k.p) * k.a0 / std::pow(t, k.a1) + 1) * k.rt * k.rhob / (k.tc - k.tb);
    const double heat = (r->TEMP - 25) * k.te + 1;
    if (!isFdev(r->solver)) {
        c->conductivity = 1e6 / (rho * k.tc * heat);
        return 0;
    }
    c->originX = (c->originX * shrink * 1e6 - k.dlc / 2) * 1e-6;
    c->width = (w + k.dlc) * 1e-6;
    // Multiplied by the new width w + dlc, this conductivity gives a conductance proportional to w
    // + dlr, so dlr sets the electrical width and dlc the geometric one.
    c->conductivity = 1e6 / ((w + k.dlc) / (w + k.dlr) * rho * k.tc * heat);
    return 0;
}
