#pragma once

// Options of `orlaRun inputFile.imp [options]`, the banner and the small path helpers.

#include <cstdio>
#include <vector>

constexpr const char* kOrlaVersion = "19.1.0";
constexpr const char* kOrlaBuildDate = "Jan  7 2019";

// What the entry does after the options instead of running (library code never ends).
enum OptionEnd { kOptionGoOn = 0, kOptionHelp = 1, kOptionVersion = 2 };

struct OptionRecord {
    char outputName[256];
    char format[256];
    char solverType[256];
    char modelName[256];
    int stackOnly;
    int meshDisplay;
    int verbose;
    int geometryOnly;
    int endAction;  // OptionEnd
};

// Fills the record from argv[1..argc-1]; 0 or the first error code. -h and -v stop the scan
// and set endAction. A value option without its value (nothing after it, an option, an empty
// argument) or with a value longer than the run holds prints a line that names the option and
// what it was given, then ends the scan with its code (kNameTooLong for a long one).
// An option given twice (unless its row says it may repeat), two options of one group (-lcf
// and -rlc, -g and -u), a word that is no option, value or the input (a second input file) and
// an empty argument are refused with a line naming both words, code -2300.
int parseCommandLine(int argc, char** argv, OptionRecord* options);

// The rows of the option table, for those who walk it.
struct OptionInfo {
    char letter;
    bool takesValue;
    bool endsScan;  // -h, -v: the options after it are not looked at
    bool mayRepeat;
    int group;      // 0: none; options of one nonzero group cannot stand together
};
std::vector<OptionInfo> optionTable();
int deriveOutputName(char* path);
// Removes the ending of a file the run writes (.lcf, .log ...), or of the input (.imp) when the
// base comes from the input's name; any other ending is part of the name.
int checkOutputName(char* path, bool fromInput = false);
double processCpuSeconds(double* previous);
void printBanner(FILE* out);
// A name that may become a file name in the working directory: no directory part.
bool isPlainFileComponent(const char* name);
// lcf, rlc, citi, tab or sp in any letter case.
bool isKnownOutputFormat(const char* format);
