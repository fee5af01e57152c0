/*
 * Names the files a run will write and read, and refuses clashes before the writing starts.
 * runOutputFiles derives the outputs from the settings, the run's choices and environment
 * variables, and runInputFiles lists the inputs. The two checks then work on those lists: one asks
 * whether each output path can take a file, the other whether an output is the same file as an
 * input. The log must stay first in the output list, because the first check skips that entry.
 */
#include "RunFiles.h"

#include "OrlaHelpers.h"
#include "outputs/OutputTarget.h"

#include <sys/stat.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>

namespace {

// The model path without its last extension, as the writers form their companions' names.
std::string withoutExtension(const std::string& path) {
    // A dot before the last slash belongs to a folder: "v1.2/line" stays whole, while
    // "v1.2/line.a.sp" becomes "v1.2/line.a".
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// A variable set to an empty string counts as set here, unlike OSPREY_DEBUG below, which must also
// be non-empty.
bool isSet(const char* variable) {
    return std::getenv(variable) != nullptr;
}

}  // namespace

namespace {
const char* const kByBase = "-f or the input's name";
}  // namespace

std::vector<RunOutput> runOutputFiles(const RunOutputChoice& choice, const ModelSettings& s) {
    std::vector<RunOutput> out{{choice.logPath, "log file", kByBase}};
    // Appended to line by line while the run sends its usage reports.
    if (const char* debug = std::getenv("OSPREY_DEBUG"); debug != nullptr && debug[0] != '\0')
        out.push_back({debug, "debug file", "OSPREY_DEBUG"});
    // A geometry-only run ends its list here, so none of the model, mesh or frequency files below
    // are checked for it.
    if (choice.geometryOnly) {
        out.push_back({std::string(s.model) + "_modelData.log", "model-data log", "NAME or -m"});
        return out;
    }
    out.push_back({choice.modelPath, "model file", kByBase});
    const std::string base = withoutExtension(choice.modelPath);
    if (choice.sfemFamily) {
        out.push_back({base + ".mlog", "mesh log", kByBase});
        if (choice.meshDisplay || isSet("FEM_MESH_DATA"))
            for (const char* suffix : {".node", ".ele", ".part"})
                out.push_back({base + suffix, "mesh file", kByBase});
        if (isSet("FEM_MESH_DATA"))
            for (const char* suffix : {".poly", "_table.dat"})
                out.push_back({base + suffix, "mesh file", kByBase});
        if (isSet("FEM_CONV_DATA"))
            out.push_back({base + "_cnv.rsl", "convergence file", kByBase});
        if (isSet("SFEM_SOLUTION_DISPLAY") || isSet("SFEM_SOLUTION_DISPLAY_ED"))
            out.push_back({base + "_solution.dat", "solution file", kByBase});
    }
    if (s.FDFILEOUTPUT > 0) {
        out.push_back({base + ".Zc", "Zc file", kByBase});
        out.push_back({base + ".Gamma", "Gamma file", kByBase});
        if (s.FDFILEOUTPUT == 6) out.push_back({base + ".ABCD", "ABCD file", kByBase});
        // One entry per conductor number, with twice that number in the suffix: a count of 3 lists
        // .s2p, .s4p and .s6p.
        if (s.FDFILEOUTPUT >= 3 && s.FDFILEOUTPUT <= 5)
            for (int n = 1; n <= choice.conductorCount; ++n)
                out.push_back(
                    {base + ".s" + std::to_string(2 * n) + "p", "network file", kByBase});
    }
    if (std::strlen(s.processFile) > 5) {
        // pathBaseName edits its argument in place, so it gets a copy and modelPath stays intact.
        char summary[kOrlaTextSize];
        std::snprintf(summary, sizeof summary, "%s", choice.modelPath.c_str());
        pathBaseName(summary);
        out.push_back({std::string(summary) + ".stack", "stack summary", kByBase});
    }
    // The name repeats kRsCoeffFileName of RsScaling.h as a literal; the two must change together.
    if (s.mode == 20) out.push_back({"_rscoeff.dat", "R-scaling file", "MODE 20"});
    return out;
}

// Kept by hand: a role added to runOutputFiles must be added here too. The list is built on the
// first call and shared by later ones.
const std::vector<std::string>& runOutputRoles() {
    static const std::vector<std::string> roles = {
        "log file",         "debug file",    "model-data log", "model file",
        "mesh log",         "mesh file",     "convergence file", "solution file",
        "Zc file",          "Gamma file",    "ABCD file",      "network file",
        "stack summary",    "R-scaling file"};
    return roles;
}

std::string outputRefusal(const std::string& path) {
    // lstat looks at the name itself, so a dangling link is found and refused, where stat would
    // report ENOENT and let it pass as a new file.
    struct stat own {};
    if (lstat(path.c_str(), &own) == 0) {
        if (S_ISLNK(own.st_mode))
            return "it is a symbolic link; it is written only as a file of its own";
        if (S_ISDIR(own.st_mode)) return std::strerror(EISDIR);
        if (S_ISFIFO(own.st_mode)) return "it is a FIFO, not a regular file";
        if (!S_ISREG(own.st_mode)) return "it is a special file, not a regular file";
        // Comes after the folder test, since folders commonly have a link count above 1 and would
        // get the wrong reason.
        if (own.st_nlink > 1)
            return "it is a file with " + std::to_string(static_cast<unsigned long>(own.st_nlink)) +
                   " names, hard links; writing it would change the other names too";
    } else if (errno != ENOENT) {
        // Only ENOENT means a new file; other errors, such as a path component that is not a
        // folder, are the reason themselves.
        return std::strerror(errno);
    }
    // A new file, or the old one replaced: its folder must take it.
    return outputs::CreationProblem(path);
}

int checkOutputsCanBeWritten(const std::vector<RunOutput>& outputs, std::string* message) {
    // Starts at 1 to pass over the log, and stops at the first refusal, so later ones go
    // unreported.
    for (size_t i = 1; i < outputs.size(); ++i) {
        const std::string reason = outputRefusal(outputs[i].path);
        if (reason.empty()) continue;
        if (message == nullptr) return -1;
        message->clear();
        // outputRefusal returns only text, so the path is examined again to put an extra line
        // before the usual one when it is a folder.
        struct stat info {};
        if (lstat(outputs[i].path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            *message = "ORLA input error: the " + outputs[i].role + " " + outputs[i].path +
                       " is a folder\n";
        *message += "Can't open file " + outputs[i].path + " to write (" + reason + ")\n";
        return -1;
    }
    return 0;
}

std::vector<std::string> runInputFiles(const std::string& inputPath, const ModelSettings& s) {
    std::vector<std::string> in{inputPath};
    // An empty setting names no file and is left out, so the list holds one to four paths.
    for (const char* named : {s.geomFile, s.processFile, s.freqMaterialFile})
        if (named[0] != '\0') in.emplace_back(named);
    return in;
}

int checkOutputsAreNotInputs(const std::vector<std::string>& inputs,
                             const std::vector<RunOutput>& outputs, std::string* message) {
    // Inode numbers are unique only within one device, so both values are needed to tell that two
    // paths are one file.
    struct Identity {
        dev_t device;
        ino_t inode;
    };
    std::vector<std::pair<std::string, Identity>> read;
    for (const std::string& path : inputs) {
        struct stat info {};
        // stat follows links, so an input reached through a symbolic link is known by its target.
        // Inputs that cannot be examined are left out of the comparison.
        if (!path.empty() && stat(path.c_str(), &info) == 0)
            read.push_back({path, {info.st_dev, info.st_ino}});
    }
    for (const RunOutput& output : outputs) {
        struct stat info {};
        // An output that does not exist yet has no identity to compare and cannot be an existing
        // input. The log is included in this loop.
        if (output.path.empty() || stat(output.path.c_str(), &info) != 0) continue;
        for (const auto& [path, id] : read)
            if (id.device == info.st_dev && id.inode == info.st_ino) {
                if (message != nullptr)
                    *message = "ORLA input error: the input " + path + " is also the run's " +
                               output.role + " " + output.path + "; name another output with -f\n";
                return -2310;
            }
    }
    return 0;
}
