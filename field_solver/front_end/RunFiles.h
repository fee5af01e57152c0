#pragma once

// The files a run writes, named before anything is written, and the one check that none of
// them is a file the run reads: the same file by any name (device and inode: hard links and
// symbolic links included) is refused, whatever the run would write there.

#include "RunRecords.h"

#include <string>
#include <vector>

struct RunOutput {
    std::string path;
    std::string role;  // "log file", "model file", "mesh log" ...
};

// What decides which files a run writes besides its model file.
struct RunOutputChoice {
    std::string logPath;    // the output base followed by ".log"
    std::string modelPath;  // the output base, '.', the format
    bool sfemFamily = false;
    bool meshDisplay = false;   // -d
    bool geometryOnly = false;  // -g: the model-data log instead of a model
    int conductorCount = 0;
};

// Every file the run may write in its folders: the log, the model file (or the model-data log
// of -g), the mesh log and mesh dumps of an SFEM run, the frequency-domain files, the stack
// summary of a process file, the R-scaling table of MODE 20. Pending files are made new in
// folders of the program's own and never stand over an existing file.
std::vector<RunOutput> runOutputFiles(const RunOutputChoice& choice, const ModelSettings& settings);

// The files a run reads: the .imp file and the files its settings name.
std::vector<std::string> runInputFiles(const std::string& inputPath, const ModelSettings& settings);

// 0 when no output is an input; else -2310 and a line for the user naming both.
int checkOutputsAreNotInputs(const std::vector<std::string>& inputs,
                             const std::vector<RunOutput>& outputs, std::string* message);
