/*
 * Reads a manual process file into the shared layer-name table, the dielectric table, the metal
 * table and, if asked, the scattering coefficients. The whole file is first split into words,
 * because later steps go over the lines several times: to count and name the metals from the top
 * down, to stack the layers from the bottom up, and again for corrections, scattering keys and the
 * trailing sections. The name table has to be complete and in its final order before the last two
 * steps, which look metals up in it.
 */
#include "ProcessFile.h"

#include "ImpTokenStream.h"
#include "ProcessTables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr double kMetalConductivity = 1e-20;  // S/m; above it a layer is a metal

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

struct ProcessLine {
    ImpWords words;   // upper-cased; none for comment and empty lines
    bool positional;  // a PROCESS line came before it
};

struct LayerValues {
    double thickness = 0, epsilon = 0, conductivity = 0, lossTan = 0;
};

// Lower-cased, without a leading "ILD".
std::string metalName(const std::string& word) {
    std::string name = startsWith(word, "ILD") ? word.substr(3) : word;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool isLayerLine(const ImpWords& w) {
    return !w.empty() && w[0] != "TOPPLANE" && w[0] != "BACKPLANE" && w[0] != "SILICON" &&
           w[0] != "PROCESS";
}

double word(const ImpWords& w, size_t k) {
    return k < w.size() ? leadingReal(w[k]) : 0.0;
}

// A word beginning with CONDUCTIVITY or SIGMA makes the line a metal whatever its value, while a
// positional line needs a fifth word above the threshold. The count made with this test sizes the
// metal table.
bool countsAsMetal(const ProcessLine& l) {
    for (const std::string& w : l.words)
        if (startsWith(w, "CONDUCTIVITY") || startsWith(w, "SIGMA")) return true;
    return l.positional && l.words.size() >= 5 && word(l.words, 4) > kMetalConductivity;
}

bool isKeywordForm(const ProcessLine& l) {
    return l.words.size() >= 2 && startsWith(l.words[1], "Z=");
}

// A word Z= in second place selects the keyword form even after a PROCESS line, and its values are
// read from the third word on. Otherwise the PROCESS flag chooses between plain keywords and fixed
// positions. Values not given stay 0.
LayerValues valuesOf(const ProcessLine& l) {
    LayerValues v;
    const ImpWords& w = l.words;
    if (isKeywordForm(l) || !l.positional) {
        const bool plain = !isKeywordForm(l);
        for (size_t k = plain ? 1 : 2; k < w.size(); ++k) {
            const std::string& item = w[k];
            if (startsWith(item, "H="))
                v.thickness = parseValueAfterEquals(plain ? cutAtLastU(item) : item);
            else if (startsWith(item, "E="))
                v.epsilon = parseValueAfterEquals(item);
            else if (startsWith(item, "CONDUCTIVITY=") || startsWith(item, "SIGMA="))
                v.conductivity = parseValueAfterEquals(item);
            else if (startsWith(item, "TAND="))
                v.lossTan = parseValueAfterEquals(item);
        }
        return v;
    }
    if (w.size() < 2) return v;
    // The words after the name are lower height, upper height, permittivity and conductivity: M1
    // 0.5 0.7 4 5E7 gives a thickness of 0.2.
    v.thickness = word(w, 2) - word(w, 1);
    v.epsilon = word(w, 3);
    v.conductivity = word(w, 4);
    return v;
}

// DLR and DLC of a metal from the first line that names it.
void metalCorrections(const std::vector<ProcessLine>& all, const std::string& name, double* dlr,
                      double* dlc) {
    *dlr = *dlc = 0;
    for (const ProcessLine& l : all) {
        // The full first word is compared, ILD included, unlike in readScatteringKeys. The first
        // match ends the search, so a later line of the same name, such as one in a section, has
        // no effect.
        if (l.words.empty() || l.words[0] != name) continue;
        if (l.positional && !isKeywordForm(l)) {
            *dlr = word(l.words, 5);
            *dlc = word(l.words, 6);
            return;
        }
        for (const std::string& item : l.words) {
            if (startsWith(item, "DLR=")) *dlr = parseValueAfterEquals(item);
            if (startsWith(item, "DLC=")) *dlc = parseValueAfterEquals(item);
        }
        return;
    }
}

// A whole word that is a finite number.
bool strictNumber(const std::string& text, double* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    *value = std::strtod(begin, &end);
    // Trailing text fails, so 0.5UM is refused, as are an empty word, inf and nan.
    return end != begin && *end == '\0' && std::isfinite(*value);
}

void readScatteringKeys(const std::vector<ProcessLine>& all) {
    LayerCoeffTable* table = layerCoeffTable();
    const std::vector<std::string>& names = layerNameTable().names;
    for (const ProcessLine& l : all) {
        if (l.words.empty()) continue;
        const std::string name = metalName(l.words[0]);
        size_t i = 1;
        while (i + 1 < names.size() && names[i] != name) ++i;
        // The search leaves out p at index 0 and the last name, so c4 must already be appended or
        // the top metal would be skipped. Row i - 1 belongs to name i: in p, m1, m2, c4, the metal
        // m2 has index 2 and row 1.
        if (i + 1 >= names.size() || i > table->rows.size()) continue;
        LayerCoeffRow& k = table->rows[i - 1];
        for (const std::string& item : l.words) {
            const size_t eq = item.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = item.substr(0, eq);
            const double v = parseValueAfterEquals(item);
            struct Key {
                const char* name;
                double* to;
            };
            // H and TC both set tc; if a line has both, the later word wins. The same holds
            // between several lines of one metal.
            for (const Key& f :
                 {Key{"H", &k.tc}, Key{"TC", &k.tc}, Key{"DLR", &k.dlr}, Key{"DLC", &k.dlc},
                  Key{"CBS", &k.cbs}, Key{"MFP", &k.mfp}, Key{"RHOB", &k.rhob}, Key{"RT", &k.rt},
                  Key{"A0", &k.a0}, Key{"A1", &k.a1}, Key{"P", &k.p}, Key{"TB", &k.tb},
                  Key{"TE", &k.te}, Key{"SLD", &k.sld}})
                if (key == f.name) *f.to = v;
            if (key == "CONDUCTIVITY") k.rho = 1 / v;
        }
    }
}

// Air-gap lines (metal, spacing limit, permittivity) and added-dielectric lines (metal and the
// three ADDH=, ADDE=, ADDY= words in any order), stored at the metal's layer-name index.
int readSections(const std::vector<ProcessLine>& all, DlrDlcTable* metals) {
    dlrDlcClearSections(metals);
    const int entries = static_cast<int>(layerNameTable().names.size()) + 1;
    enum { kNone, kAirGap, kAdded } section = kNone;
    for (const ProcessLine& l : all) {
        const ImpWords& w = l.words;
        if (!w.empty() && startsWith(w[0], "__AIRGAP__")) {
            dlrDlcEnsureAirGap(metals, entries);
            section = kAirGap;
            continue;
        }
        if (!w.empty() && startsWith(w[0], "__ADDITIONAL_DIELECTRIC__")) {
            dlrDlcEnsureAdded(metals, entries);
            section = kAdded;
            continue;
        }
        if (section == kNone) continue;
        // Inside a section a line that is not a marker must have the exact number of words, so an
        // empty or comment line, which has none, ends the read with -1080. Values stored before
        // that stay in the table.
        if (w.size() != (section == kAirGap ? 3u : 4u)) return -1080;
        const int i = stackLayerIndex(w[0].c_str());
        if (i < 1) return -1080;
        if (section == kAirGap) {
            double spacing = 0, epsilon = 0;
            if (!strictNumber(w[1], &spacing) || !strictNumber(w[2], &epsilon)) return -1080;
            metals->airGapSpacing[i] = spacing / 1e6;
            metals->airGapEpsilon[i] = epsilon;
            continue;
        }
        for (size_t k = 1; k < 4; ++k) {
            double value = 0;
            const std::string& item = w[k];
            // The three keywords are five characters long with their equals sign; the length test
            // keeps substr from throwing on a shorter word.
            if (item.size() < 5 || !strictNumber(item.substr(5), &value)) return -1080;
            if (startsWith(item, "ADDH="))
                metals->addedThickness[i] = value;
            else if (startsWith(item, "ADDE="))
                metals->addedEpsilon[i] = value;
            else if (startsWith(item, "ADDY="))
                metals->addedOffset[i] = value;
            else
                return -1080;
        }
    }
    return 0;
}

}  // namespace

std::string cutAtLastU(const std::string& word) {
    const size_t u = word.rfind('U');
    return u == std::string::npos ? word : word.substr(0, u);
}

int readProcessFile(DielectricTable* table, DlrDlcTable* metals, const char* fileName,
                    int inclScatt) {
    layerNamesFree();
    layerNamesAppend("p");
    std::ifstream in(fileName);
    if (!in) return -1080;
    std::vector<ProcessLine> all;
    bool process = false;
    for (std::string text; std::getline(in, text);) {
        // The flag is copied before this line can set it, so the PROCESS line itself does not
        // count as positional.
        ProcessLine l{splitTokens(text), process};
        if (!l.words.empty() && l.words[0] == "PROCESS") process = true;
        all.push_back(std::move(l));
    }

    // The layer lines, top down, up to the first "__" line.
    std::vector<const ProcessLine*> layers;
    for (const ProcessLine& l : all) {
        if (!l.words.empty() && startsWith(l.words[0], "__")) break;
        if (isLayerLine(l.words)) layers.push_back(&l);
    }
    int metalCount = 0;
    for (const ProcessLine* l : layers) {
        if (!countsAsMetal(*l)) continue;
        ++metalCount;
        layerNamesAppend(metalName(l->words[0]).c_str());
    }
    if (inclScatt) layerCoeffTableCreate(static_cast<int>(layerNameTable().names.size()));

    // Bottom layer first from here on.
    std::vector<LayerValues> values;
    for (auto l = layers.rbegin(); l != layers.rend(); ++l) values.push_back(valuesOf(**l));
    const int count = static_cast<int>(values.size());
    dielectricTableAllocate(table, count);
    table->metalCount = metalCount;
    dlrDlcTableAllocate(metals, metalCount);
    double h = 0;
    int q = 0;
    for (int r = 0; r < count; ++r) {
        const LayerValues& v = values[static_cast<size_t>(r)];
        // values runs bottom up and layers top down, so row r pairs with layer count - 1 - r.
        const std::string& name = layers[static_cast<size_t>(count - 1 - r)]->words[0];
        std::snprintf(table->names[r], kOrlaTextSize, "%s", name.c_str());
        table->epsilon[r] = v.epsilon;
        table->bottom[r] = h;
        table->top[r] = h + v.thickness;
        table->conductivity[r] = v.conductivity;
        if (v.conductivity > kMetalConductivity) {
            double dlr = 0, dlc = 0;
            metalCorrections(all, name, &dlr, &dlc);
            table->dlr[r] = dlr;
            table->dlc[r] = dlc;
            std::snprintf(table->names[r], kOrlaTextSize, "%s_diel", metalName(name).c_str());
            // Metals were counted from the words of their lines but are filled by value, so the
            // two numbers can differ; this test keeps e inside the table allocated for metalCount.
            // Metal q takes entry 2q + 1, the place where applyDlrDlc looks for it.
            if (q < metalCount) {
                const int e = 2 * q + 1;
                metals->bottom[e] = h;
                metals->top[e] = h + v.thickness;
                metals->conductivity[e] = v.conductivity;
                metals->dlr[e] = dlr;
                metals->dlc[e] = dlc;
                ++q;
            }
        }
        // For layers of 0.5, 0.2 and 0.4 from the bottom up, the bottoms are 0, 0.5 and 0.7, and
        // the final height is 1.1.
        h += v.thickness;
    }
    table->stackHeight = h;
    metals->totalHeight = h;

    std::vector<std::string>& names = layerNameTable().names;
    // The metals were named top down; the reversal leaves p in front, so p, m2, m1 becomes p, m1,
    // m2 and then gets c4 as its top layer.
    std::reverse(names.begin() + 1, names.end());
    layerNamesAppend("c4");
    if (inclScatt) readScatteringKeys(all);
    return readSections(all, metals);
}
