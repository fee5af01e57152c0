/*
 * Answers registry queries from a text file of bracketed keys and typed values. Each query opens
 * the file anew and reads it line by line, so edits show at once and nothing is cached. A file
 * that cannot be opened gives no lines, hence no key and no value.
 */
#include "registry/RegistryFile.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace harlo::platform {

namespace {
bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, which a plain char above 127 may have.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

void trimLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}
}  // namespace

RegistryFile RegistryFile::fromSetting() {
    // getenv answers null for an unset variable, and a std::string cannot be built from null.
    const char* path = std::getenv("HARLO_REGISTRY_FILE");
    return RegistryFile(path ? path : "");
}

bool RegistryFile::hasKey(const std::string& hive, const std::string& key) const {
    std::ifstream in(path_);
    std::string line;
    const std::string wanted = "[" + hive + "\\" + key + "]";
    while (std::getline(in, line)) {
        trimLineEnd(line);
        if (sameText(line, wanted)) return true;
    }
    return false;
}

std::optional<RegistryValue> RegistryFile::value(const std::string& hive, const std::string& key,
                                                 const std::string& name,
                                                 std::size_t maxBytes) const {
    std::ifstream in(path_);
    std::string line;
    const std::string wanted = "[" + hive + "\\" + key + "]";
    bool inKey = false;
    while (std::getline(in, line)) {
        trimLineEnd(line);
        if (!line.empty() && line.front() == '[') {
            inKey = sameText(line, wanted);
            continue;
        }
        const auto eq = line.find('=');
        // Searching from the '=' splits at the first colon after it: "Current=REG_SZ:GPIB0::5"
        // gives type "REG_SZ" and data "GPIB0::5".
        const auto colon = line.find(':', eq == std::string::npos ? 0 : eq);
        if (!inKey || eq == std::string::npos || colon == std::string::npos) continue;
        if (!sameText(line.substr(0, eq), name)) continue;
        RegistryValue v{line.substr(eq + 1, colon - eq - 1), line.substr(colon + 1)};
        // The first match decides: oversize data ends the search.
        if (v.data.size() + 1 > maxBytes) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

}  // namespace harlo::platform
