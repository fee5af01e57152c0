#pragma once

// The files a run writes, named before anything is written, and the one check that none of
// them is a file the run reads: the same file by any name (device and inode: hard links and
// symbolic links included) is refused, whatever the run would write there.

#include "RunRecords.h"

#include <string>
#include <vector>

struct RunOutput {
    std::string path;
    std::string role;     // "log file", "model file", "mesh log" ...
    std::string namedBy;  // what gives its name: "-f or the input's name", "NAME or -m" ...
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

// Every role runOutputFiles can give, for those who walk the list.
const std::vector<std::string>& runOutputRoles();

// Why `path` cannot take what the run writes, in the words the .log's refusal uses; empty when
// it can. Only a file of its own or a new one: a symbolic link (dangling or not), a file of
// more names (hard links), a folder, a FIFO or a device at the name, or a folder the file
// cannot be made in, is refused before anything is written.
std::string outputRefusal(const std::string& path);

// 0 when every output but the first (the log, opened already) can be written; else -1 and
// "Can't open file NAME to write (REASON)" for the first that cannot.
int checkOutputsCanBeWritten(const std::vector<RunOutput>& outputs, std::string* message);

// The files a run reads: the .imp file and the files its settings name.
std::vector<std::string> runInputFiles(const std::string& inputPath, const ModelSettings& settings);

// 0 when no output is an input; else -2310 and a line for the user naming both.
int checkOutputsAreNotInputs(const std::vector<std::string>& inputs,
                             const std::vector<RunOutput>& outputs, std::string* message);
