#include "CommandLine.h"

#include "ErrorText.h"

#include <strings.h>
#include <sys/resource.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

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

// Options of one group choose one thing of the run: two of them cannot stand together.
enum OptionGroup {
    kNoGroup = 0,
    // What the run writes: a model of a format (-citi, -lcf, -rlc) or, instead of a model, the
    // display mesh, the geometry data or the stack (-dm, -g, -u), where a format is not used.
    kWrittenGroup,
};

struct OptionRow {
    char letter;
    OptionKind kind;
    // A value option: the code when its value is missing, what it takes, the longest value
    // the run can hold, and the words that begin the message for a longer one.
    int missingCode;
    const char* takes;
    size_t longest;
    const char* tooLong;
    // Given again, it says the same (-q): the other options name one thing once.
    bool mayRepeat;
    int group;
    // What it chooses, for the message that refuses two of its group.
    const char* chooses;
};

const OptionRow kOptionRows[] = {
    {'c', OptionKind::kSwitch, 0, nullptr, 0, nullptr, false, kWrittenGroup, "the format CITI"},
    {'d', OptionKind::kSwitch, 0, nullptr, 0, nullptr, false, kWrittenGroup,
     "the display mesh instead of a model"},
    {'f', OptionKind::kValue, -2304, "the output file name", 240, "Too long output filename",
     false, kNoGroup, nullptr},
    {'g', OptionKind::kSwitch, 0, nullptr, 0, nullptr, false, kWrittenGroup,
     "the geometry data instead of a model"},
    {'h', OptionKind::kEnd, 0, nullptr, 0, nullptr, true, kNoGroup, nullptr},
    {'l', OptionKind::kSwitch, 0, nullptr, 0, nullptr, false, kWrittenGroup, "the format LCF"},
    {'m', OptionKind::kValue, -2320, "the model name", 240, "Too long model name", false,
     kNoGroup, nullptr},
    {'q', OptionKind::kSwitch, 0, nullptr, 0, nullptr, true, kNoGroup, nullptr},
    {'r', OptionKind::kSwitch, 0, nullptr, 0, nullptr, false, kWrittenGroup, "the format RLC"},
    {'s', OptionKind::kValue, -2304, "the solver type (STATIC or FULLWAVE)", 255, nullptr, false,
     kNoGroup, nullptr},
    {'u', OptionKind::kSwitch, 0, nullptr, 0, nullptr, false, kWrittenGroup,
     "the stack only instead of a model"},
    {'v', OptionKind::kEnd, 0, nullptr, 0, nullptr, true, kNoGroup, nullptr},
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

// An option as the user wrote it, with its value: "-f a", "-lcf".
std::string givenText(const char* option, const char* value) {
    std::string text = option;
    if (value != nullptr && std::strcmp(option + 2, value) != 0) text += std::string(" ") + value;
    return text;
}

int refuseCommandLine(const std::string& why) {
    std::fprintf(stderr, "ORLA input error: %s\n", why.c_str());
    return -2300;
}

}  // namespace

int parseCommandLine(int argc, char** argv, OptionRecord* o) {
    o->outputName[0] = o->format[0] = o->solverType[0] = o->modelName[0] = '\0';
    o->endAction = kOptionGoOn;
    // What each option and each group was first given as, to name both words of a second one.
    std::string givenRow[sizeof kOptionRows / sizeof kOptionRows[0]];
    std::string givenGroup[kWrittenGroup + 1];
    const OptionRow* groupRow[kWrittenGroup + 1] = {};
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '\0')
            return refuseCommandLine(
                (i == 1 ? std::string("an empty argument ('') in the input file's place")
                        : "an empty argument ('') after " +
                              std::string(argv[i - 1][0] != '\0' ? argv[i - 1] : "''")) +
                ": every argument is the input file, an option or its value");
        if (argv[i][0] != '-') {
            // The input is the first argument (main takes it); any other word is none of the
            // run's: a second input or a value without its option.
            // (An option in the input's place is the entry's to refuse.)
            if (i == 1 || argv[1][0] == '-') continue;
            return refuseCommandLine(std::string(argv[i]) + " after " + argv[i - 1] +
                                     ": orlaRun reads one input file, the first argument, and " +
                                     argv[i] + " is no option nor an option's value "
                                     "(orlaRun inputFile.imp [options])");
        }
        const OptionRow* row = optionRow(argv[i][1]);
        if (row == nullptr) {
            std::fprintf(stderr,
                         "ORLA input error: %s is no option of orlaRun (-f, -m, -s, -lcf, -rlc, "
                         "-citi, -dm, -g, -q, -u, -v or -h)\n",
                         argv[i]);
            return -2306;
        }
        const char* option = argv[i];
        const char* value = nullptr;
        if (row->kind == OptionKind::kValue)
            if (const int code = takeValue(*row, argc, argv, &i, &value)) return code;
        const std::string given = givenText(option, value);
        std::string& first = givenRow[row - kOptionRows];
        if (!first.empty() && !row->mayRepeat)
            return refuseCommandLine(first + " and " + given + ": -" + row->letter +
                                     " is given twice; give it once");
        if (first.empty()) first = given;
        if (row->group != kNoGroup) {
            const OptionRow* other = groupRow[row->group];
            if (other != nullptr && other != row)
                return refuseCommandLine(givenGroup[row->group] + " and " + given +
                                         " cannot stand together: " + givenGroup[row->group] +
                                         " asks for " + other->chooses + ", " + given + " for " +
                                         row->chooses);
            groupRow[row->group] = row;
            givenGroup[row->group] = given;
        }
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

std::vector<OptionInfo> optionTable() {
    std::vector<OptionInfo> table;
    for (const OptionRow& row : kOptionRows)
        table.push_back({row.letter, row.kind == OptionKind::kValue, row.kind == OptionKind::kEnd,
                         row.mayRepeat, row.group});
    return table;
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
    // A dot with nothing after it ("-f a.") ends the name: a..lcf is no one's meaning.
    if (dot[1] == '\0' || isWrittenEnding(dot + 1) ||
        (fromInput && strcasecmp(dot + 1, "imp") == 0))
        *dot = '\0';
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
