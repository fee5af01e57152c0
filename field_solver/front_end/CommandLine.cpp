#include "CommandLine.h"

#include "ErrorText.h"

#include <strings.h>
#include <sys/resource.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Pointer to the option's value, consuming the next argument when that is it; none otherwise.
const char* optionValue(int argc, char** argv, int* i) {
    const char* rest = argv[*i] + 2;
    if (rest[-1] != '\0' && *rest != '\0') return rest;
    if (*i + 1 < argc && argv[*i + 1][0] != '\0' && argv[*i + 1][0] != '-') {
        ++*i;
        return argv[*i];
    }
    return nullptr;
}

void copyText(char* target, const char* source) {
    std::strncpy(target, source, 255);
    target[255] = '\0';
}

const char* const kBannerLines[] = {
    "-----------------------------  orlaRun  ----------------------------",
    " ",
    "Program:  Field Solver for Transmission-Line Cross-Sections",
    nullptr,  // version line
    " ",
    "Command:  orlaRun inputFile.imp [options]",
    " ",
    "Options:  -f     outputFile  ---- (default) inputFile without .imp",
    "          -m     model       ---- model name",
    "",
    "          -lcf               ---- for lcf file output",
    "          -rlc               ---- for rlc file output",
    "          -citi              ---- for citi file output",
    "",
    "          -dm                ---- return display mesh data",
    "          -v                 ---- return version numbers",
    "          -g                 ---- return geometry data",
    "          -q                 ---- suppress screen message",
    "          -u                 ---- return stack data",
    "",
    "          -h                 ---- this header message",
    "--------------------------------------------------------------------",
    "",
};

constexpr size_t kBannerWidth = 71;

}  // namespace

void printBanner(FILE* out) {
    char version[128];
    std::snprintf(version, sizeof version, "Version:  %s  (%s)", kOrlaVersion, kOrlaBuildDate);
    const size_t closingLine = sizeof kBannerLines / sizeof kBannerLines[0] - 2;
    for (size_t i = 0; i < sizeof kBannerLines / sizeof kBannerLines[0]; ++i) {
        std::string text = kBannerLines[i] != nullptr ? kBannerLines[i] : version;
        // Header, blank and text lines share one padded width; the closing rule does not.
        if (!text.empty() && i != closingLine && text.size() < kBannerWidth)
            text.resize(kBannerWidth, ' ');
        std::fprintf(out, "%s\n", text.c_str());
    }
}

namespace {

// What an option letter is: a switch, an option that takes the word after it, or one that ends
// the scan (-h, -v). Only the letter after '-' counts: -lcf, -l and -lx are one option.
enum class OptionKind { kSwitch, kValue, kEnd };

struct OptionRow {
    char letter;
    OptionKind kind;
    // A value option: the code when its value is missing, what it takes, the longest value
    // the run can hold, and the words that begin the message for a longer one.
    int missingCode;
    const char* takes;
    size_t longest;
    const char* tooLong;
};

const OptionRow kOptionRows[] = {
    {'c', OptionKind::kSwitch, 0, nullptr, 0, nullptr},
    {'d', OptionKind::kSwitch, 0, nullptr, 0, nullptr},
    {'f', OptionKind::kValue, -2304, "the output file name", 240, "Too long output filename"},
    {'g', OptionKind::kSwitch, 0, nullptr, 0, nullptr},
    {'h', OptionKind::kEnd, 0, nullptr, 0, nullptr},
    {'l', OptionKind::kSwitch, 0, nullptr, 0, nullptr},
    {'m', OptionKind::kValue, -2320, "the model name", 240, "Too long model name"},
    {'q', OptionKind::kSwitch, 0, nullptr, 0, nullptr},
    {'r', OptionKind::kSwitch, 0, nullptr, 0, nullptr},
    {'s', OptionKind::kValue, -2304, "the solver type (STATIC or FULLWAVE)", 255, nullptr},
    {'u', OptionKind::kSwitch, 0, nullptr, 0, nullptr},
    {'v', OptionKind::kEnd, 0, nullptr, 0, nullptr},
};

const OptionRow* optionRow(char letter) {
    for (const OptionRow& row : kOptionRows)
        if (row.letter == letter) return &row;
    return nullptr;
}

// The value of a value option, or its code after a line that names the option and what it was
// given in the value's place.
int takeValue(const OptionRow& row, int argc, char** argv, int* i, const char** value) {
    const std::string option = std::string("-") + row.letter;
    *value = optionValue(argc, argv, i);
    if (*value == nullptr) {
        std::string given = "nothing follows it";
        if (*i + 1 < argc && argv[*i + 1][0] == '\0')
            given = "it is followed by an empty argument ('')";
        else if (*i + 1 < argc)
            given = std::string("it is followed by ") + argv[*i + 1] + ", an option";
        std::fprintf(stderr, "ORLA input error: %s takes %s, but %s\n", option.c_str(),
                     row.takes, given.c_str());
        return row.missingCode;
    }
    const size_t length = std::strlen(*value);
    if (length > row.longest) {
        if (row.tooLong != nullptr)
            std::fprintf(stderr, "ORLA input error: %s: %s names %zu characters, more than %zu\n",
                         row.tooLong, option.c_str(), length, row.longest);
        else
            std::fprintf(stderr,
                         "ORLA input error: %s takes %s, but it was given %zu characters, more "
                         "than %zu\n",
                         option.c_str(), row.takes, length, row.longest);
        return kNameTooLong;
    }
    return 0;
}

}  // namespace

int parseCommandLine(int argc, char** argv, OptionRecord* o) {
    o->outputName[0] = o->format[0] = o->solverType[0] = o->modelName[0] = '\0';
    o->endAction = kOptionGoOn;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') continue;
        const OptionRow* row = optionRow(argv[i][1]);
        if (row == nullptr) return -2306;
        const char* value = nullptr;
        if (row->kind == OptionKind::kValue)
            if (const int code = takeValue(*row, argc, argv, &i, &value)) return code;
        switch (row->letter) {
            case 'c':
                copyText(o->format, "citi");
                break;
            case 'd':
                o->meshDisplay = 1;
                break;
            case 'f':
                copyText(o->outputName, value);
                break;
            case 'g':
                o->geometryOnly = 1;
                break;
            case 'h':
                o->endAction = kOptionHelp;
                return 0;
            case 'l':
                copyText(o->format, "lcf");
                break;
            case 'm':
                copyText(o->modelName, value);
                break;
            case 'q':
                o->verbose = 0;
                break;
            case 'r':
                copyText(o->format, "rlc");
                break;
            case 's':
                copyText(o->solverType, value);
                break;
            case 'u':
                o->stackOnly = 1;
                break;
            case 'v':
                o->endAction = kOptionVersion;
                return 0;
            default:
                return -2306;
        }
    }
    return 0;
}

int deriveOutputName(char* path) {
    if (path == nullptr || path[0] == '\0') return -2310;
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* last = slash > back ? slash : back;
    if (last != nullptr) std::memmove(path, last + 1, std::strlen(last + 1) + 1);
    return 0;
}

namespace {

// Endings of the files a run writes beside its output base.
bool isWrittenEnding(const char* ending) {
    static const char* const written[] = {"lcf",  "rlc",   "citi", "tab",  "sp",
                                          "log",  "mlog",  "Zc",   "Gamma", "ABCD",
                                          "stack", "node", "ele",  "part", "poly"};
    for (const char* w : written)
        if (strcasecmp(ending, w) == 0) return true;
    // Touchstone files: s2p, s4p ...
    const size_t n = std::strlen(ending);
    if (n >= 3 && (ending[0] == 's' || ending[0] == 'S') &&
        (ending[n - 1] == 'p' || ending[n - 1] == 'P')) {
        for (size_t i = 1; i + 1 < n; ++i)
            if (!std::isdigit(static_cast<unsigned char>(ending[i]))) return false;
        return true;
    }
    return false;
}

}  // namespace

int checkOutputName(char* path, bool fromInput) {
    if (path == nullptr || path[0] == '\0') return -2310;
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* last = slash > back ? slash : back;
    char* dot = std::strrchr(path, '.');
    if (dot == nullptr || (last != nullptr && dot < last)) return 0;
    // Any other dot belongs to the name: -f case.1 and -f case.2 are two models.
    if (isWrittenEnding(dot + 1) || (fromInput && strcasecmp(dot + 1, "imp") == 0)) *dot = '\0';
    return 0;
}

double processCpuSeconds(double* previous) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double units100ns =
        (static_cast<double>(usage.ru_utime.tv_sec) * 1e6 + usage.ru_utime.tv_usec) * 10.0;
    const long sixtieths = static_cast<long>(units100ns / 65536.0 / 2.5431315);
    const double now = sixtieths / 60.0;
    const double difference = now - *previous;
    *previous = now;
    return difference;
}

bool isPlainFileComponent(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool isKnownOutputFormat(const char* format) {
    static const char* const known[] = {"LCF", "RLC", "CITI", "TAB", "SP"};
    if (format == nullptr) return false;
    for (const char* k : known)
        if (strcasecmp(format, k) == 0) return true;
    return false;
}
