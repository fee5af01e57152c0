#pragma once

// The frequency-domain line files of a sweep (FDFILEOUTPUT): Zc and Gamma listings and the
// line-section network as a Touchstone or ABCD file. Each file is written under a temporary
// name and renamed into place when the sweep finishes.

#include "ModalAnalysis.h"
#include "PendingFile.h"
#include "RunRecords.h"

#include <cstdio>
#include <memory>
#include <string>

class ModalFileSet {
public:
    ModalFileSet() = default;
    ModalFileSet(const ModalFileSet&) = delete;
    ModalFileSet& operator=(const ModalFileSet&) = delete;
    ~ModalFileSet();

    // Nothing for FDFILEOUTPUT 0 or less; -1069 above 6; -2601 for a network kind with a
    // section length of 0 or less; -1052 when a file cannot be made. Checks come first, so a
    // refused request leaves no file behind.
    int open(const ModelSettings& settings);
    // One frequency point; conductancePerHz false for results whose G is already absolute.
    int addPoint(const RlgcResult& result, double f, bool conductancePerHz);
    // Closes and renames the files into place. 0 or -1077.
    int finish();
    // Drops unfinished files.
    void abandon();

    bool active() const { return mode_ > 0; }
    // Path of the network file once the first point fixed its port count.
    std::string networkPath() const { return network_ ? network_->path() : std::string(); }

private:
    using Pending = std::unique_ptr<PendingFile>;
    static int create(Pending* p, const std::string& path);
    int openNetwork(int ports);

    int mode_ = 0;
    double length_ = 0;
    double refImpedance_ = 50;
    bool shiftToDc_ = false;
    std::string base_;
    std::string model_;
    Pending zc_, gamma_, network_;
};

// The one set of a run (the intermediate matrices are process-wide in spirit: one sweep at a
// time).
ModalFileSet& runModalFiles();

// The path with its extension (text after the last '.' of the file name) replaced by suffix.
std::string modalFilePath(const char* outputPath, const char* suffix);
