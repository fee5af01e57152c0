// One outline, one line, however it is written: each line of the table in tests/lines, and a
// trapezoid microstrip, solved by INDUCT:SFEM in MODE 1 with its conductors as boxes (the
// trapezoid by its X3/X4 keys), as X3/X4 keys, as POLYGON 4, as polygons with a point in the
// middle of every side and as polygons from another start, on both settings of
// MOMFORHIGHFREQRES (the boundary elements' R at the top frequency, or the filaments'). Every
// entry of every point must agree with the first: C and L within 0.5 % (mutual terms 2 %),
// R 5 %, G 2 %.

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

struct Corner {
    double x, z;
};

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
// in turn), a sweep from 1 MHz to 1 GHz in two points, MODE 1 under INDUCT:SFEM, the top
// frequency's R from the boundary elements (surfaceR 1) or from the filaments (0).
std::string lineInput(const std::string& imp, Writing how, int surfaceR) {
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
    text = std::regex_replace(text, std::regex("1e9 1e9 1 FREQSCALE"), "1e6 1e9 2 FREQSCALE");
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

struct TableLine {
    const char* name;
    const char* file;
    const char* from = nullptr;  // a conductor line replaced by `to` (the trapezoid)
    const char* to = nullptr;
    double ownL = 0.005;  // tolerance of the own inductances
    // Whether the boundary elements' top R is a reference for the filaments' (see the coax).
    bool surfaceReference = true;
};

void PrintTo(const TableLine& l, std::ostream* os) {
    *os << l.name;
}

class OutlineTable : public testing::TestWithParam<std::tuple<TableLine, int>> {};

TEST_P(OutlineTable, EveryWritingOfAnOutlineGivesOneLine) {
    const TableLine& line = std::get<0>(GetParam());
    const int surfaceR = std::get<1>(GetParam());
    std::string imp = orla_bench::readAll(std::string(ORLA_LINES_DIR) + "/" + line.file + ".imp");
    ASSERT_FALSE(imp.empty()) << line.file;
    if (line.from != nullptr) {
        const size_t at = imp.find(line.from);
        ASSERT_NE(at, std::string::npos);
        imp.replace(at, std::string(line.from).size(), line.to);
    }
    const std::vector<std::pair<std::string, std::string>> env = {{"OPENBLAS_NUM_THREADS", "1"}};
    const orla_bench::ChildRun reference = orla_bench::runOrlaChild(
        ORLARUN_PATH, lineInput(imp, Writing::Boxes, surfaceR), env, 0, 600);
    ASSERT_TRUE(reference.ok) << reference.err;
    const auto base = lcfPoints(reference.lcf);
    ASSERT_EQ(base.size(), 2u) << reference.lcf;
    // With the filaments' R, the boundary elements' R of the boxes at the top frequency, which
    // the rectangle as POLYGON 4 and the trapezoid by its keys must meet within 5 %.
    std::map<std::string, double> surface;
    if (surfaceR == 0 && line.surfaceReference) {
        const orla_bench::ChildRun be =
            orla_bench::runOrlaChild(ORLARUN_PATH, lineInput(imp, Writing::Boxes, 1), env, 0, 600);
        ASSERT_TRUE(be.ok) << be.err;
        const auto points = lcfPoints(be.lcf);
        ASSERT_EQ(points.size(), base.size());
        surface = points.back();
    }
    const struct {
        Writing how;
        const char* name;
    } writings[] = {{Writing::Keys, "X3/X4 keys"},
                    {Writing::Polygon4, "POLYGON 4"},
                    {Writing::Collinear, "points in the middle of the sides"},
                    {Writing::OtherStart, "another start"}};
    for (const auto& w : writings) {
        const std::string input = lineInput(imp, w.how, surfaceR);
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
            }
    }
}

std::vector<TableLine> tableLines() {
    std::vector<TableLine> lines;
    for (const char* file : {"microstrip", "wide_microstrip", "coupled_microstrip", "stripline_air",
                             "stripline_er4", "stripline_block", "coupled_stripline"})
        lines.push_back({file, file});
    // The boundary elements put the coax's R 8 % below the incremental-inductance rule at
    // 10 GHz, where the filaments are 2 % below it: theirs is no reference here.
    TableLine coax{"square_coax", "square_coax"};
    coax.surfaceReference = false;
    lines.push_back(coax);
    // A signal and a return strip without planes: below the top frequency the boxes' L comes
    // from the partial-inductance bars and the polygons' from the skin-depth filaments, which
    // differ here by 0.7 % (the outline's writing by nothing).
    TableLine pair{"strip_pair", "strip_pair"};
    pair.ownL = 0.01;
    lines.push_back(pair);
    // The microstrip's strip as a 0.4 mm to 0.34 mm trapezoid 0.035 mm thick.
    lines.push_back({"trapezoid", "microstrip", "SIGNAL X1=0 Z1=0.2 X2=0.4 Z2=0.204 SIGMA=5.8e7",
                     "SIGNAL X1=0 Z1=0.2 X2=0.4 Z2=0.2 X3=0.37 Z3=0.235 X4=0.03 SIGMA=5.8e7"});
    return lines;
}

INSTANTIATE_TEST_SUITE_P(Lines, OutlineTable,
                         testing::Combine(testing::ValuesIn(tableLines()), testing::Values(1, 0)),
                         [](const testing::TestParamInfo<std::tuple<TableLine, int>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) != 0 ? "" : "_filamentR");
                         });

}  // namespace
