/*
 * Stands up a complete session in memory and makes it the process-wide one for as long as a QstRun
 * lives. A test creates the run, adds layers, planes and conductors in metres, and then calls the
 * engine, which gets no session argument and so relies on gSessionRoot. The records are wired
 * together by raw pointers into the run's own members, so the run must outlive each engine call
 * that uses it.
 */
#pragma once

// A QST run without the program: the session root with settings, the conductor list and the
// installed stack (micrometres, as the INDUCT set-stack leaves it), plus shape factories.

#include "EngineTestFiles.h"
#include "OrlaHelpers.h"
#include "QstGeometry.h"
#include "RunRecords.h"
#include "SfemEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// Copper, S/m.
constexpr double kCopper = 5.8e7;

struct QstRun {
    ScratchDir dir;
    ModelSettings settings{};
    StackRecord stack{};
    std::vector<LayerRecord> layers;
    PlaneRecord top{}, back{}, substrate{};
    // Deques, because adding at the end leaves references to existing elements valid: the nodes
    // and root point at these records, and tests may hold on to the references that add returns.
    std::deque<ConductorRecord> conductors;
    std::deque<std::vector<double>> points;
    std::deque<ConductorNode> nodes;
    orlaGCDataContainer gc{};
    SessionRoot root{};
    SessionRoot* saved = nullptr;

    QstRun() {
        // The defaults go in first so that the assignments after them survive.
        setRootDefaults(&settings);
        std::strcpy(settings.solver, "INDUCT:SFEM");
        std::snprintf(settings.rlgcfile, sizeof settings.rlgcfile, "%s",
                      dir.file("run.lcf").c_str());
        settings.freqBeg = 1;
        settings.freqEnd = 1e9;
        root.settings = &settings;
        root.stack = &stack;
        root.gcContainer = &gc;
        saved = gSessionRoot;
        gSessionRoot = &root;
    }
    ~QstRun() {
        sfemEngineFree();  // the capacitance steps leave the FEM engine of the process behind
        gSessionRoot = saved;
    }
    // A copy would hold root, stack and node pointers into the original run.
    QstRun(const QstRun&) = delete;
    QstRun& operator=(const QstRun&) = delete;

    // Layer of t metres, bottom-up, stored in micrometres like the installed stack.
    void addLayer(double t, double epsilon, double lossTan = 0) {
        LayerRecord l{};
        l.thickness = t * 1e6;
        l.epsilon = epsilon;
        l.lossTan = lossTan;
        layers.push_back(l);
        // Set again on each call, since push_back may have moved the vector's storage.
        stack.layers = layers.data();
        stack.layerCount = static_cast<int16_t>(layers.size());
    }
    void setPlane(PlaneRecord*& slot, PlaneRecord& record, double t, double sigma = kCopper) {
        // The stack's slot stays null, meaning no such plane, until this has run. A thickness of
        // 35e-6 m is stored as 35.
        record = PlaneRecord{t * 1e6, sigma, 0};
        slot = &record;
    }
    void addTopPlane(double t) { setPlane(stack.topPlane, top, t); }
    void addBackPlane(double t) { setPlane(stack.backPlane, back, t); }
    void addSubstrate(double t) { setPlane(stack.substrate, substrate, t); }

    ConductorRecord& add(int group, double sigma = kCopper) {
        conductors.emplace_back();
        ConductorRecord& c = conductors.back();
        c.groupID = static_cast<int16_t>(group);
        c.index = static_cast<int>(conductors.size()) - 1;
        c.conductivity = sigma;
        nodes.emplace_back();
        nodes.back().conductor = &c;
        // Links the previous node to the new one, so the list keeps the order of insertion with
        // the first node as its head.
        if (nodes.size() > 1) nodes[nodes.size() - 2].next = &nodes.back();
        root.conductors = &nodes.front();
        return c;
    }
    ConductorRecord& rectangle(int group, double x, double y, double w, double h) {
        ConductorRecord& c = add(group);
        std::strcpy(c.shape, "RECTANGLE");
        c.originX = x;
        c.originZ = y;
        c.width = w;
        c.height = h;
        return c;
    }
    ConductorRecord& polygon(int group, const std::vector<std::pair<double, double>>& xy) {
        ConductorRecord& c = add(group);
        std::strcpy(c.shape, "POLYGON");
        points.emplace_back();
        // This reference survives the second emplace_back because a deque growing at its end does
        // not move its elements.
        std::vector<double>& xs = points.back();
        points.emplace_back();
        std::vector<double>& ys = points.back();
        for (const auto& [x, y] : xy) {
            xs.push_back(x);
            ys.push_back(y);
        }
        c.pointCount = static_cast<int16_t>(xy.size());
        c.polyX = xs.data();
        c.polyZ = ys.data();
        return c;
    }
    // n-gon of radius a around (x, y), counter-clockwise.
    ConductorRecord& circle(int group, double x, double y, double a, int n) {
        std::vector<std::pair<double, double>> xy;
        for (int k = 0; k < n; ++k)
            xy.emplace_back(x + a * std::cos(2 * M_PI * k / n), y + a * std::sin(2 * M_PI * k / n));
        return polygon(group, xy);
    }
};

struct RlgcHolder {
    RlgcResult* r = nullptr;
    RlgcHolder() { allocRlgcResult(0, &r); }
    ~RlgcHolder() { freeRlgcResult(r); }
    RlgcResult* operator->() const { return r; }
    RlgcResult* get() const { return r; }
};
