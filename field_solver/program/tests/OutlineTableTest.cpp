// One outline, one line, however it is written: each line of the table in tests/lines, and a
// trapezoid microstrip, solved by INDUCT:SFEM in MODE 1 with its conductors as boxes (the
// trapezoid by its X3/X4 keys), as X3/X4 keys, as POLYGON 4, as polygons with a point in the
// middle of every side and as polygons from another start, on both settings of
// MOMFORHIGHFREQRES (the boundary elements' R at the top frequency, or the filaments'). Every
// entry of every point must agree with the first: C and L within 0.5 % (mutual terms 2 %),
// R 5 %, G 2 %. At the top frequency the rectangle as POLYGON 4 and the trapezoid by its keys
// meet, within 5 % on R, the boundary elements' R and, where every conductor is some skin
// depths thick, the incremental-inductance rule on the program's own external L with every
// face receded by half a skin depth along its own normal.

#include "RecededOutline.h"
#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using orla_rule::Corner;

// A conductor line of the table: its kind, its four corners counter-clockwise from the lower
// left, the words other than the corner keys, and whether it was written as a trapezoid.
struct ConductorLine {
    std::string kind, rest;
    std::vector<Corner> corners;
    bool trapezoid = false;
};

bool parseConductor(const std::string& line, ConductorLine* out) {
    std::istringstream words(line);
    std::string word;
    words >> out->kind;
    if (out->kind != "SIGNAL" && out->kind != "RETURN") return false;
    std::map<std::string, double> keys;
    while (words >> word) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        if (eq != std::string::npos && key.size() == 2 && (key[0] == 'X' || key[0] == 'Z'))
            keys[key] = std::stod(word.substr(eq + 1));
        else
            out->rest += " " + word;
    }
    const double x1 = keys["X1"], z1 = keys["Z1"], x2 = keys["X2"];
    out->trapezoid = keys.count("X3") != 0;
    if (out->trapezoid)
        out->corners = {{x1, z1}, {x2, z1}, {keys["X3"], keys["Z3"]}, {keys["X4"], keys["Z3"]}};
    else
        out->corners = {{x1, z1}, {x2, z1}, {x2, keys["Z2"]}, {x1, keys["Z2"]}};
    return true;
}

enum class Writing { Boxes, Keys, Polygon4, Collinear, OtherStart };

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string written(const ConductorLine& c, Writing how) {
    const std::vector<Corner>& p = c.corners;
    auto keys = [&] {
        return c.kind + " X1=" + number(p[0].x) + " Z1=" + number(p[0].z) +
               " X2=" + number(p[1].x) + " Z2=" + number(p[0].z) + " X3=" + number(p[2].x) +
               " Z3=" + number(p[2].z) + " X4=" + number(p[3].x) + c.rest;
    };
    auto polygon = [&](const std::vector<Corner>& points) {
        std::string text = c.kind + " X1=0" + c.rest + "\nPOLYGON " + std::to_string(points.size());
        for (const Corner& q : points) text += " " + number(q.x) + " " + number(q.z);
        return text;
    };
    switch (how) {
        case Writing::Boxes:
            if (c.trapezoid) return keys();
            return c.kind + " X1=" + number(p[0].x) + " Z1=" + number(p[0].z) +
                   " X2=" + number(p[1].x) + " Z2=" + number(p[2].z) + c.rest;
        case Writing::Keys:
            return keys();
        case Writing::Polygon4:
            return polygon(p);
        case Writing::Collinear: {
            std::vector<Corner> points;
            for (size_t k = 0; k < p.size(); ++k) {
                const Corner &a = p[k], &b = p[(k + 1) % p.size()];
                points.push_back(a);
                points.push_back({(a.x + b.x) / 2, (a.z + b.z) / 2});
            }
            return polygon(points);
        }
        case Writing::OtherStart:
            return polygon({p[2], p[3], p[0], p[1]});
    }
    return "";
}

// The line with its conductors written one way, lossy layers (tan d 0.01, 0.002, 0.02, 0.005
// in turn), a sweep from 1 MHz to the top frequency (Hz) in two points, MODE 1 under
// INDUCT:SFEM, the top frequency's R from the boundary elements (surfaceR 1) or from the
// filaments (0).
std::string lineInput(const std::string& imp, Writing how, int surfaceR, double top) {
    std::istringstream in(imp);
    std::string text, line;
    while (std::getline(in, line)) {
        ConductorLine c;
        if (parseConductor(line, &c)) line = written(c, how);
        text += line + "\n";
    }
    // Lossless layers take a loss that differs from layer to layer, so that G weighs each
    // layer's share of the field rather than re-checking C.
    static const char* const kLosses[] = {"0.01", "0.002", "0.02", "0.005"};
    std::string lossy;
    int layer = 0;
    const std::regex lossless("(DIEL \\S+ \\S+) 0\\b");
    std::istringstream lines(text);
    while (std::getline(lines, line)) {
        if (std::regex_search(line, lossless))
            line = std::regex_replace(line, lossless, std::string("$1 ") + kLosses[layer++ % 4]);
        lossy += line + "\n";
    }
    text = lossy;
    text = std::regex_replace(text, std::regex("1e9 1e9 1 FREQSCALE"),
                              "1e6 " + number(top) + " 2 FREQSCALE");
    text = std::regex_replace(text, std::regex("SOLVER (induct|INDUCT):(cube|CUBE)"),
                              "SOLVER INDUCT:SFEM");
    const size_t end = text.rfind("END");
    if (end != std::string::npos)
        text.insert(end, "MODE 1\nMOMFORHIGHFREQRES " + std::to_string(surfaceR) + "\n");
    return text;
}

// Every entry of every point of an LCF file, comment lines left out.
std::vector<std::map<std::string, double>> lcfPoints(const std::string& lcf) {
    std::vector<std::map<std::string, double>> points;
    std::istringstream in(lcf);
    std::string line;
    const std::regex entry("([LCRG])(\\d+),(\\d+)= +(\\S+)");
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '*') continue;
        if (line.rfind("freq=", 0) == 0) points.emplace_back();
        for (std::sregex_iterator it(line.begin(), line.end(), entry), e; it != e; ++it)
            if (!points.empty())
                points.back()[(*it)[0].str().substr(0, (*it)[0].str().find('='))] =
                    std::stod((*it)[4]);
    }
    return points;
}

constexpr double kMu0 = 4e-7 * M_PI;  // H/m

// The skin depth at f (Hz) in the conductors of a line, mm (every conductor of the table is
// copper).
double skinDepthMm(double sigma, double f) {
    return 1e3 / std::sqrt(M_PI * f * kMu0 * sigma);
}

// The rule's second geometry: every conductor side receded by d mm, save a side lying on a
// plane, and every plane's facing face moved away by d (the layer beside it thickened, what
// stands on the ground plane lifted with it). Conductors are written by their keys.
std::string recededInput(const std::string& imp, double d) {
    std::istringstream in(imp);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::regex plane("^(TOPPLANE|GROUNDPLANE) (\\S+)");
    const std::regex layer("^(\\S+ DIEL) (\\S+)( .*)$");
    bool top = false, ground = false;
    int first = -1, last = -1;
    double height = 0;  // mm, the stack's dielectric thickness
    for (size_t k = 0; k < lines.size(); ++k) {
        std::smatch m;
        if (std::regex_search(lines[k], m, plane) && std::stod(m[2]) > 0)
            (m[1] == "TOPPLANE" ? top : ground) = true;
        if (std::regex_match(lines[k], m, layer)) {
            if (first < 0) first = static_cast<int>(k);
            last = static_cast<int>(k);
            height += std::stod(m[2]);
        }
    }
    auto thicken = [&](int k, double by) {
        std::smatch m;
        std::regex_match(lines[static_cast<size_t>(k)], m, layer);
        lines[static_cast<size_t>(k)] = m[1].str() + " " + number(std::stod(m[2]) + by) + m[3].str();
    };
    if (top && first >= 0) thicken(first, d);
    if (ground && last >= 0) thicken(last, d);
    const double lift = ground ? d : 0, newHeight = height + (top ? d : 0) + lift;
    std::string text;
    for (std::string& line : lines) {
        ConductorLine c;
        if (parseConductor(line, &c)) {
            const double z0 = c.corners[0].z, z1 = c.corners[2].z;
            std::vector<Corner> p = orla_rule::receded(c.corners, d);
            // A side on a plane stays on it: its corners slide along the sides beside it.
            auto onto = [&](Corner& q, const Corner& along, double z) {
                q.x = along.x + (z - along.z) * (q.x - along.x) / (q.z - along.z);
                q.z = z;
            };
            const double eps = 1e-9;
            const bool onGround = ground && std::fabs(z0) < eps;
            const bool underTop = top && std::fabs(z1 - height) < eps;
            const std::vector<Corner> moved = p;
            if (onGround) {
                onto(p[0], moved[3], -lift);
                onto(p[1], moved[2], -lift);
            }
            if (underTop) {
                onto(p[3], moved[0], newHeight - lift);
                onto(p[2], moved[1], newHeight - lift);
            }
            for (Corner& q : p) q.z += lift;
            c.corners = p;
            line = written(c, Writing::Keys);
        }
        text += line + "\n";
    }
    return text;
}

struct TableLine {
    const char* name;
    const char* file;
    // Lines of the file replaced, each by the second text (the trapezoid).
    std::vector<std::pair<const char*, const char*>> edits = {};
    double top = 1e9;     // Hz, the sweep's top point
    double ownL = 0.005;  // tolerance of the own inductances
    // Whether the boundary elements' top R is a reference for the filaments' (see the coax).
    bool surfaceReference = true;
    // R1,1 at the top frequency, ohm/cm, of a fine eddy-current finite-element solve of the
    // line, where the rule is shown to be none (acute corners); 0 where the rule serves.
    double fieldR = 0;
};

// The rule holds where the current keeps to the faces: every conductor this many skin depths
// across at its thinnest (the 1 to 4 um strips of the table are one or two).
constexpr double kRuleThickness = 8;

bool ruleApplies(const std::string& imp, double top) {
    std::istringstream in(imp);
    bool any = false;
    for (std::string line; std::getline(in, line);) {
        ConductorLine c;
        if (!parseConductor(line, &c)) continue;
        any = true;
        if (c.corners[2].z - c.corners[0].z < kRuleThickness * skinDepthMm(5.8e7, top) ||
            line.find("SIGMA=5.8e7") == std::string::npos)
            return false;
    }
    return any;
}

// The R matrix of the incremental-inductance rule at the top frequency, from the program's
// own external L (INDUCT:SFEM, MODE 1, fine mesh) of the line and of it receded by half a
// skin depth: R = (Rs / mu0) dL/dn, entry by entry.
std::map<std::string, double> ruleResistance(const std::string& imp, double top,
                                             const std::vector<std::pair<std::string, std::string>>& env) {
    const double d = skinDepthMm(5.8e7, top) / 2;
    std::map<std::string, double> l[2];
    for (int k = 0; k < 2; ++k) {
        std::string input = lineInput(k == 0 ? imp : recededInput(imp, d), Writing::Keys, 0, top);
        input = std::regex_replace(input, std::regex("MOMFORHIGHFREQRES 0\n"),
                                   "MOMFORHIGHFREQRES 0\nSFEMGLMESHFACT 0.0625\n");
        const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, input, env, 0, 600);
        EXPECT_TRUE(run.ok) << run.err;
        const auto points = lcfPoints(run.lcf);
        if (points.empty()) return {};
        l[k] = points.back();
    }
    const double rs = std::sqrt(M_PI * top * kMu0 / 5.8e7);  // ohm
    std::map<std::string, double> r;
    for (const auto& [name, value] : l[0])
        if (name[0] == 'L')
            r["R" + name.substr(1)] = rs / kMu0 * (l[1].at(name) - value) * 1e-7 / (d * 1e-3) / 100;
    return r;
}

void PrintTo(const TableLine& l, std::ostream* os) {
    *os << l.name;
}

class OutlineTable : public testing::TestWithParam<std::tuple<TableLine, int>> {};

TEST_P(OutlineTable, EveryWritingOfAnOutlineGivesOneLine) {
    const TableLine& line = std::get<0>(GetParam());
    const int surfaceR = std::get<1>(GetParam());
    std::string imp = orla_bench::readAll(std::string(ORLA_LINES_DIR) + "/" + line.file + ".imp");
    ASSERT_FALSE(imp.empty()) << line.file;
    for (const auto& [from, to] : line.edits) {
        const size_t at = imp.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        imp.replace(at, std::string(from).size(), to);
    }
    const std::vector<std::pair<std::string, std::string>> env = {{"OPENBLAS_NUM_THREADS", "1"}};
    const orla_bench::ChildRun reference = orla_bench::runOrlaChild(
        ORLARUN_PATH, lineInput(imp, Writing::Boxes, surfaceR, line.top), env, 0, 600);
    ASSERT_TRUE(reference.ok) << reference.err;
    const auto base = lcfPoints(reference.lcf);
    ASSERT_EQ(base.size(), 2u) << reference.lcf;
    // With the filaments' R, the boundary elements' R of the boxes at the top frequency, which
    // the rectangle as POLYGON 4 and the trapezoid by its keys must meet within 5 %.
    std::map<std::string, double> surface;
    if (surfaceR == 0 && line.surfaceReference) {
        const orla_bench::ChildRun be =
            orla_bench::runOrlaChild(ORLARUN_PATH, lineInput(imp, Writing::Boxes, 1, line.top), env, 0, 600);
        ASSERT_TRUE(be.ok) << be.err;
        const auto points = lcfPoints(be.lcf);
        ASSERT_EQ(points.size(), base.size());
        surface = points.back();
    }
    std::map<std::string, double> rule;
    if (line.fieldR > 0)
        rule["R1,1"] = line.fieldR;
    else if (ruleApplies(imp, line.top))
        rule = ruleResistance(imp, line.top, env);
    const struct {
        Writing how;
        const char* name;
    } writings[] = {{Writing::Keys, "X3/X4 keys"},
                    {Writing::Polygon4, "POLYGON 4"},
                    {Writing::Collinear, "points in the middle of the sides"},
                    {Writing::OtherStart, "another start"}};
    for (const auto& w : writings) {
        const std::string input = lineInput(imp, w.how, surfaceR, line.top);
        const orla_bench::ChildRun r = orla_bench::runOrlaChild(ORLARUN_PATH, input, env, 0, 600);
        ASSERT_TRUE(r.ok) << w.name << "\n" << r.err;
        const auto points = lcfPoints(r.lcf);
        ASSERT_EQ(points.size(), base.size()) << w.name;
        for (size_t k = 0; k < base.size(); ++k)
            for (const auto& [name, value] : base[k]) {
                ASSERT_EQ(points[k].count(name), 1u) << w.name << " " << name;
                const char kind = name[0];
                const size_t comma = name.find(',');
                const std::string i = name.substr(1, comma - 1), j = name.substr(comma + 1);
                const bool own = i == j;
                double tolerance = kind == 'R' ? 0.05 : kind == 'G' ? 0.02 : own ? 0.005 : 0.02;
                if (kind == 'L' && own) tolerance = line.ownL;
                // A mutual R of a shared plane or return is a small share of the strips' own.
                double slack = 0;
                if (kind == 'R' && !own)
                    slack = 0.01 * std::sqrt(std::fabs(base[k].at("R" + i + "," + i) *
                                                       base[k].at("R" + j + "," + j)));
                EXPECT_NEAR(points[k].at(name), value, tolerance * std::fabs(value) + slack)
                    << line.name << ", MOMFORHIGHFREQRES " << surfaceR << ", " << w.name << ": "
                    << name << " at point " << k;
                const bool checked = w.how == Writing::Polygon4 || w.how == Writing::Keys;
                if (kind == 'R' && checked && !surface.empty() && k + 1 == base.size()) {
                    EXPECT_NEAR(points[k].at(name), surface.at(name),
                                0.05 * std::fabs(surface.at(name)) + slack)
                        << line.name << ", " << w.name << ": the filaments' " << name
                        << " against the boundary elements' at the top frequency";
                }
                if (kind == 'R' && checked && k + 1 == base.size())
                    std::printf("%s, MOMFORHIGHFREQRES %d, %s: top %s %.6g, boundary elements "
                                "%.6g, rule %.6g ohm/cm\n",
                                line.name, surfaceR, w.name, name.c_str(), points[k].at(name),
                                surfaceR != 0 ? value
                                              : (surface.empty() ? 0.0 : surface.at(name)),
                                rule.empty() ? 0.0 : rule.at(name));
                if (kind == 'R' && checked && !rule.empty() && k + 1 == base.size()) {
                    EXPECT_NEAR(points[k].at(name), rule.at(name),
                                0.05 * std::fabs(rule.at(name)) + slack)
                        << line.name << ", MOMFORHIGHFREQRES " << surfaceR << ", " << w.name
                        << ": " << name
                        << (line.fieldR > 0 ? " against the finite elements'"
                                            : " against the incremental-inductance rule");
                }
            }
    }
}

std::vector<TableLine> tableLines() {
    std::vector<TableLine> lines;
    for (const char* file : {"microstrip", "wide_microstrip", "coupled_microstrip", "stripline_air",
                             "stripline_er4", "stripline_block", "coupled_stripline"})
        lines.push_back({file, file});
    // Once the boundary elements' corner panels stayed several skin depths long, their R of
    // the coax was 8 % below the rule at 10 GHz; now it is within 0.2 % of it at the top point.
    lines.push_back({"square_coax", "square_coax"});
    // A signal and a return strip without planes: below the top frequency the boxes' L comes
    // from the partial-inductance bars and the polygons' from the skin-depth filaments, which
    // differ here by 0.7 % (the outline's writing by nothing).
    TableLine pair{"strip_pair", "strip_pair"};
    pair.ownL = 0.01;
    lines.push_back(pair);
    // The wide microstrip's strip 35 um thick, where the rule can judge its R.
    lines.push_back({"wide_thick_microstrip",
                     "wide_microstrip",
                     {{"SIGNAL X1=0 Z1=0.1 X2=2 Z2=0.102 SIGMA=5.8e7",
                       "SIGNAL X1=0 Z1=0.1 X2=2 Z2=0.135 SIGMA=5.8e7"}}});
    // The microstrip's strip as a 0.4 mm to 0.34 mm trapezoid 0.035 mm thick. At its acute
    // corners (49 degrees) the rule is no reference: with every side receded along its normal
    // it gives 0.2448 ohm/cm, where a second-order finite-element eddy-current solve of the
    // same line (the boundary elements' 1.81 mm plane, A = 0 on a circle 5 mm out, triangles
    // of 1 and 0.5 skin depths at the faces) gives 0.22870 and 0.22828, the boundary elements
    // 0.2295 and the filaments 0.2251. The rule's perfect-conductor field crowds into the
    // corner more than the current, which a skin depth smooths; at 10 GHz it is still 5 %
    // high. So the trapezoid's R is held to the finite elements' instead.
    TableLine trapezoid{"trapezoid",
                        "microstrip",
                        {{"SIGNAL X1=0 Z1=0.2 X2=0.4 Z2=0.204 SIGMA=5.8e7",
                          "SIGNAL X1=0 Z1=0.2 X2=0.4 Z2=0.2 X3=0.37 Z3=0.235 X4=0.03 SIGMA=5.8e7"}}};
    trapezoid.fieldR = 0.2283;
    lines.push_back(trapezoid);
    // A 20 mm x 50 um strip 1 mm over the plane in air at 10 GHz, 75 skin depths thick and 400
    // times wider than thick. An eddy-current finite-element solve of it (half the line, cells
    // of a quarter skin depth at every face and corner growing inward, planes 240 to 480 mm
    // wide) gives 0.02179 to 0.02182 ohm/cm, the boundary elements 0.02175, the filaments
    // 0.02273 and the rule 0.02191. The rule's dL/dn needs the fine mesh: the two L of a
    // recession by half a skin depth differ by 0.07 %, and at SFEMGLMESHFACT 1 and 0.25 their
    // meshes' noise put the rule at 0.0224 and 0.0215.
    TableLine wideStrip{"wide_strip_10GHz",
                        "wide_microstrip",
                        {{"CORE DIEL 0.1 4.0 0", "CORE DIEL 1 1.0 0"},
                         {"SIGNAL X1=0 Z1=0.1 X2=2 Z2=0.102 SIGMA=5.8e7",
                          "SIGNAL X1=0 Z1=1 X2=20 Z2=1.05 SIGMA=5.8e7"}}};
    wideStrip.top = 1e10;
    lines.push_back(wideStrip);
    // The microstrip's strip of a metal five times copper's conductivity over the copper plane:
    // the boundary elements weighed the plane's loss by the square of the ratio and gave 1.71
    // ohm/cm at the top frequency, the filaments 0.140.
    lines.push_back({"strip_of_another_metal",
                     "microstrip",
                     {{"SIGNAL X1=0 Z1=0.2 X2=0.4 Z2=0.204 SIGMA=5.8e7",
                       "SIGNAL X1=0 Z1=0.2 X2=0.4 Z2=0.204 SIGMA=2.9e8"}}});
    return lines;
}

INSTANTIATE_TEST_SUITE_P(Lines, OutlineTable,
                         testing::Combine(testing::ValuesIn(tableLines()), testing::Values(1, 0)),
                         [](const testing::TestParamInfo<std::tuple<TableLine, int>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) != 0 ? "" : "_filamentR");
                         });

// At the top frequency a plane many skin depths thick adds its loss in proportion to its
// surface resistance: of the microstrip over planes of copper's conductivity, four times it and
// ten thousand times it, R falls by 1 - 1/2 and 1 - 1/100 of the plane's share. The boundary
// elements took the strip's conductivity for the plane's loss as well, and the four-times
// plane gave 0.221 ohm/cm where the rule asks 0.240; the near-perfect one 785.
TEST(PlaneOfAnotherMetal, TakesItsShareOfTheLossByItsOwnConductivity) {
    const std::string imp = orla_bench::readAll(std::string(ORLA_LINES_DIR) + "/microstrip.imp");
    ASSERT_FALSE(imp.empty());
    const std::vector<std::pair<std::string, std::string>> env = {{"OPENBLAS_NUM_THREADS", "1"}};
    const double ratios[] = {1, 4, 1e4};
    double r[3] = {};
    for (int k = 0; k < 3; ++k) {
        const std::string input = std::regex_replace(
            lineInput(imp, Writing::Boxes, 1, 1e9), std::regex("GROUNDPLANE 0.035 5.8e7"),
            "GROUNDPLANE 0.035 " + number(5.8e7 * ratios[k]));
        const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, input, env, 0, 600);
        ASSERT_TRUE(run.ok) << run.err;
        const auto points = lcfPoints(run.lcf);
        ASSERT_EQ(points.size(), 2u) << run.lcf;
        r[k] = points.back().at("R1,1");
    }
    // R = strip + plane / sqrt(ratio): the share left at four times is (1/2 - 1/100) / (1 -
    // 1/100) of the copper plane's.
    EXPECT_GT(r[0], r[1]);
    EXPECT_GT(r[1], r[2]);
    EXPECT_NEAR((r[1] - r[2]) / (r[0] - r[2]), (0.5 - 0.01) / (1 - 0.01), 0.01)
        << r[0] << " " << r[1] << " " << r[2] << " ohm/cm";
}

}  // namespace
