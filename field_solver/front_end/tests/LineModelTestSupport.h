#pragma once

// Shared pieces of the line-model tests: one-conductor holders, a working directory of its own
// (the R-scaling file lives in the working directory) and file capture.

#include "ModalFiles.h"
#include "OrlaHelpers.h"
#include "RsScaling.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

struct HolderFree {
    void operator()(RlgcResult* h) const { freeRlgcResult(h); }
};
using HolderPtr = std::unique_ptr<RlgcResult, HolderFree>;

// Every element of each matrix the same value (stored units: ohm/cm, nH/cm, S/cm per Hz, pF/cm).
inline HolderPtr uniformHolder(int n, double r, double l, double g, double c) {
    RlgcResult* h = nullptr;
    allocRlgcResult(n, &h);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            h->R[i][j] = r;
            h->L[i][j] = l;
            h->G[i][j] = g;
            h->C[i][j] = c;
        }
    return HolderPtr(h);
}

inline std::string readText(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return std::string();
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
    return text;
}

inline std::string fileText(FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    return text;
}

// The blocks of an LCF text: the frequency and the entries by name ("L1,1", ...).
struct LcfBlock {
    double f = 0;
    std::map<std::string, double> values;
};
inline std::vector<LcfBlock> lcfBlocks(const std::string& text) {
    std::vector<LcfBlock> blocks;
    const std::regex entry("([LCRG][0-9]+,[0-9]+)= +(\\S+)");
    size_t at = text.find("\nfreq=");
    while (at != std::string::npos) {
        LcfBlock b;
        b.f = std::strtod(text.c_str() + at + 7, nullptr);
        const size_t end = text.find("\nfreq=", at + 1);
        const std::string body = text.substr(at, end == std::string::npos ? end : end - at);
        for (std::sregex_iterator it(body.begin(), body.end(), entry), last; it != last; ++it)
            b.values[(*it)[1]] = std::stod((*it)[2]);
        blocks.push_back(b);
        at = end;
    }
    return blocks;
}

// Runs each test in a fresh working directory with settings named "ln" and output "ln.lcf".
class LineModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        char* cwd = getcwd(nullptr, 0);
        ASSERT_NE(cwd, nullptr);
        previous_ = cwd;
        std::free(cwd);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        settings_ = ModelSettings{};
        std::snprintf(settings_.model, sizeof settings_.model, "ln");
        std::snprintf(settings_.rlgcfile, sizeof settings_.rlgcfile, "%s/ln.lcf",
                      dir_.path().c_str());
        std::snprintf(settings_.freqScale, sizeof settings_.freqScale, "LOG");
        settings_.freqEnd = 1e9;
        out_ = std::tmpfile();
    }
    void TearDown() override {
        runModalFiles().abandon();
        std::fclose(out_);
        ASSERT_EQ(chdir(previous_.c_str()), 0);
    }
    LineModelRun run(int extendedMode = 0) {
        return LineModelRun{&settings_, extendedMode, conductors_, gc_, true, {}};
    }
    std::string written() { return fileText(out_); }
    // A fresh, empty output file.
    void resetOut() {
        std::fclose(out_);
        out_ = std::tmpfile();
    }
    std::string path(const char* name) const { return dir_.path() + "/" + name; }

    TempDir dir_;
    std::string previous_;
    ModelSettings settings_{};
    const ConductorNode* conductors_ = nullptr;
    const orlaGCDataContainer* gc_ = nullptr;
    FILE* out_ = nullptr;
};
