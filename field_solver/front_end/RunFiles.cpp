#include "RunFiles.h"

#include "OrlaHelpers.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace {

// The model path without its last extension, as the writers form their companions' names.
std::string withoutExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

bool isSet(const char* variable) {
    return std::getenv(variable) != nullptr;
}

}  // namespace

std::vector<RunOutput> runOutputFiles(const RunOutputChoice& choice, const ModelSettings& s) {
    std::vector<RunOutput> out{{choice.logPath, "log file"}};
    if (choice.geometryOnly) {
        out.push_back({std::string(s.model) + "_modelData.log", "model-data log"});
        return out;
    }
    out.push_back({choice.modelPath, "model file"});
    const std::string base = withoutExtension(choice.modelPath);
    if (choice.sfemFamily) {
        out.push_back({base + ".mlog", "mesh log"});
        if (choice.meshDisplay || isSet("FEM_MESH_DATA"))
            for (const char* suffix : {".node", ".ele", ".part"})
                out.push_back({base + suffix, "mesh file"});
        if (isSet("FEM_MESH_DATA"))
            for (const char* suffix : {".poly", "_table.dat"})
                out.push_back({base + suffix, "mesh file"});
        if (isSet("FEM_CONV_DATA")) out.push_back({base + "_cnv.rsl", "convergence file"});
        if (isSet("SFEM_SOLUTION_DISPLAY") || isSet("SFEM_SOLUTION_DISPLAY_ED"))
            out.push_back({base + "_solution.dat", "solution file"});
    }
    if (s.FDFILEOUTPUT > 0) {
        out.push_back({base + ".Zc", "Zc file"});
        out.push_back({base + ".Gamma", "Gamma file"});
        if (s.FDFILEOUTPUT == 6) out.push_back({base + ".ABCD", "ABCD file"});
        if (s.FDFILEOUTPUT >= 3 && s.FDFILEOUTPUT <= 5)
            for (int n = 1; n <= choice.conductorCount; ++n)
                out.push_back({base + ".s" + std::to_string(2 * n) + "p", "network file"});
    }
    if (std::strlen(s.processFile) > 5) {
        char summary[kOrlaTextSize];
        std::snprintf(summary, sizeof summary, "%s", choice.modelPath.c_str());
        pathBaseName(summary);
        out.push_back({std::string(summary) + ".stack", "stack summary"});
    }
    if (s.mode == 20) out.push_back({"_rscoeff.dat", "R-scaling file"});
    return out;
}

std::vector<std::string> runInputFiles(const std::string& inputPath, const ModelSettings& s) {
    std::vector<std::string> in{inputPath};
    for (const char* named : {s.geomFile, s.processFile, s.freqMaterialFile})
        if (named[0] != '\0') in.emplace_back(named);
    return in;
}

int checkOutputsAreNotInputs(const std::vector<std::string>& inputs,
                             const std::vector<RunOutput>& outputs, std::string* message) {
    struct Identity {
        dev_t device;
        ino_t inode;
    };
    std::vector<std::pair<std::string, Identity>> read;
    for (const std::string& path : inputs) {
        struct stat info {};
        if (!path.empty() && stat(path.c_str(), &info) == 0)
            read.push_back({path, {info.st_dev, info.st_ino}});
    }
    for (const RunOutput& output : outputs) {
        struct stat info {};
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
