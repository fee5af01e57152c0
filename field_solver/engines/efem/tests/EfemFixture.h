#pragma once

// Small factories for the EFEM tests: a ".geo" text built from entities, read back through the
// reader, and the captured standard output of a failing step.

#include "EfemGeometry.h"
#include "EngineTestFiles.h"
#include "ErrorText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

class GeoBuilder {
public:
    int node(double x, double y, double z) {
        char line[128];
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g", x, y, z);
        nodes_.push_back(line);
        return static_cast<int>(nodes_.size()) - 1;
    }
    int edge(int a, int b) {
        edges_.push_back(std::to_string(a) + " " + std::to_string(b));
        return static_cast<int>(edges_.size()) - 1;
    }
    int facet(const std::vector<int>& edges, const std::string& role = "NONE",
              const std::string& kind = "NONE") {
        facets_.push_back(list(edges) + " " + role + " " + kind + " 0 0");
        return static_cast<int>(facets_.size()) - 1;
    }
    int solid(const std::vector<int>& facets, const std::string& name, const std::string& type,
              const std::string& material, double value = 1.0) {
        std::ostringstream s;
        s << list(facets) << " " << name << " " << type << " " << material << " " << value;
        solids_.push_back(s.str());
        return static_cast<int>(solids_.size()) - 1;
    }
    // A level rectangle at height z: four nodes, four edges, one facet.
    int rectangle(double x1, double y1, double x2, double y2, double z,
                  const std::string& role = "NONE") {
        const int a = node(x1, y1, z), b = node(x2, y1, z), c = node(x2, y2, z),
                  d = node(x1, y2, z);
        return facet({edge(a, b), edge(b, c), edge(c, d), edge(d, a)}, role);
    }
    // An upright facet over the segment (x1, y1)-(x2, y2) from z0 up to z1: its top nodes are
    // the two upper corners, upper first-to-second.
    int upright(double x1, double y1, double x2, double y2, double z0, double z1,
                const std::string& role, const std::string& kind = "NONE") {
        const int a = node(x1, y1, z1), b = node(x2, y2, z1), c = node(x2, y2, z0),
                  d = node(x1, y1, z0);
        return facet({edge(a, b), edge(b, c), edge(c, d), edge(d, a)}, role, kind);
    }
    void material(const std::string& line) { materials_.push_back(line); }

    std::string text() const {
        std::ostringstream s;
        s << nodes_.size() << " 0\n";
        for (const auto& n : nodes_) s << n << "\n";
        s << edges_.size() << " 0\n";
        for (const auto& e : edges_) s << e << "\n";
        s << facets_.size() << " 4\nROLE\nKIND\nA\nB\n";
        for (const auto& f : facets_) s << f << "\n";
        s << solids_.size() << " 4\nNAME\nTYPE\nMATERIAL\nMAX_ELEMENT_EDGE_LENGTH\n";
        for (const auto& x : solids_) s << x << "\n";
        s << "MATERIAL_TABLE\nNO_OF_MATERIALS " << materials_.size()
          << "\nNAME EPSR MUR SIGMA TAND\n";
        for (const auto& m : materials_) s << m << "\n";
        s << "LINEAR_UNITS UM\n";
        return s.str();
    }
    EfemGeometry geometry() const {
        EfemGeometry g;
        std::istringstream in(text());
        efemReadGeoStream(in, g);
        return g;
    }

private:
    static std::string list(const std::vector<int>& items) {
        std::string s = std::to_string(items.size());
        for (int i : items) s += " " + std::to_string(i);
        return s;
    }
    std::vector<std::string> nodes_, edges_, facets_, solids_;
    std::vector<std::string> materials_{"AIR 1 1 0 0", "COPPER 1 1 5.8e7 0"};
};

// Runs a step expected to fail; returns its standard output and stores the failure status.
inline std::string failureOf(const std::function<void()>& step, int* status = nullptr) {
    testing::internal::CaptureStdout();
    int code = 0;
    try {
        step();
    } catch (const EfemFailure& failure) {
        code = failure.status;
    }
    std::string out = testing::internal::GetCapturedStdout();
    if (status != nullptr) *status = code;
    EXPECT_NE(code, 0) << "the step did not fail";
    return out;
}
