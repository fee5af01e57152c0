/*
 * Finds one INI value by scanning the settings file line by line, tracking the current [section]
 * and returning at the first match, so a later duplicate of the key has no effect.
 */
#include "InstallSetting.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace {

std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::string settingsPath() {
    const char* named = std::getenv("HARLO_SETTINGS_FILE");
    if (named != nullptr && named[0] != '\0') return named;
    char exe[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the count n; when it fails,
    // the path falls back to one relative to the working directory.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "../etc/harlo.ini";
    const std::string program(exe, static_cast<size_t>(n));
    return program.substr(0, program.rfind('/') + 1) + "../etc/harlo.ini";
}

}  // namespace

std::string orlaInstallSetting(const std::string& group, const std::string& key) {
    std::ifstream in(settingsPath());
    std::string section;
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // Without a ']' find gives npos, and the count npos - 1 then takes the rest of the
            // line as the name.
            section = trimmed(line.substr(1, line.find(']') - 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (section != group || eq == std::string::npos || trimmed(line.substr(0, eq)) != key)
            continue;
        std::string value = trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::string();
}
