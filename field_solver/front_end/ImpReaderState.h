#pragma once

// State of one readImpFile call, shared by the section readers and the conductor and
// solution-setting readers. Lives only for the call: the group table, the section flags and
// the float marker start afresh every time.

#include "ImpReader.h"
#include "ImpTokenStream.h"

#include <string>
#include <vector>

enum ImpSection {
    kSecLinearUnits,
    kSecName,
    kSecGeomFile,
    kSecStack,
    kSecConductors,
    kSecDielectrics,
    kSecBoundary,
    kSecPortTable,
    kSecAnalysis,
    kSecFrequency,
    kSecSolutionSetting,
    kSecSolver,
    kSecMeshSize,
    kSecConductors2d,
    kSecGcModel,
    kSectionCount
};

// Section index named by a word (length rule of the reader), or -1.
int impSectionIndex(const std::string& word);
const char* impSectionWord(int section);
int conductorFieldIndex(const char* word);
int solutionSettingIndex(const char* word);
int solutionSettingCount();
const char* solutionSettingName(int index);
// 'N' a number, 'C' a whole number, 'W' a word, 'L' the rest of the line.
char solutionSettingKind(int index);

// A word that means something to the reader wherever it stands: a section word, a
// solution-setting key, a word of the FREQUENCY section (OUTPUT, LENGTH) or END.
bool isReaderKey(const std::string& word);

// "MODE is given again (first on line 18): ..." for a setting met a second time.
std::string givenAgainText(const std::string& word, int firstLine);

// Prints the first non-finite number of the read with its line and ends the run as a
// malformed file.
int nonFiniteNumberError();

// Settings a file gives once, besides the solution-setting keys.
enum OnceWord {
    kOnceUnits,
    kOnceName,
    kOnceStack,
    kOnceDielectrics,
    kOnceBoundary,
    kOncePortTable,
    kOnceFrequency,
    kOnceOutput,
    kOnceLength,
    kOnceMeshSize,
    kOnceSolutionSetting,
    kOnceSolver,
    kOnceCount
};

constexpr int kMaxGroupNames = 2560;
constexpr int kMaxPorts = 2560;
constexpr int kMaxLayers = 99;

struct GroupName {
    std::string name;
    int number;
};

class ImpReader {
public:
    ImpReader(FILE* file, char* outputFormat, ModelSettings* settings, StackRecord* stack,
              MeshLayerList* meshLayers, double* meshSize, double* lengthUnit,
              orlaGCDataContainer* gcModels);
    ~ImpReader();

    int run(ConductorRecord** conductors, int* conductorCount);
    // Whether a refusal printed its own line; the line the reading stopped at.
    bool reported() const { return reported_; }
    int lastLine() const { return in_.lastLine(); }

private:
    // The words of a line to be matched again as a section; `lineRead`: the line was read
    // whole (not a single word read on its own).
    void rematch(const ImpWords& words, bool lineRead = true);
    bool nextSectionWord(std::string& word);
    int readHeader();
    int readSection(int section, bool& toSettings);
    int readLinearUnits();
    int readName();
    int readGeomFile(bool& toSettings);
    int readDielectrics();
    int readBoundary();
    int readPortTable();
    int readFrequency();
    int readSolver();
    // A solver name read on `line`: refused when no solver has it, or when another line named
    // another solver.
    int takeSolverName(const std::string& name, int line);
    // The rest of the section word's line, as its words or as the file holds it.
    std::string restOfSectionLine();
    // After END nothing is read: a word that follows is named with a warning.
    void warnAfterEnd();
    int readMeshSize();
    int readGcModel();

    // Stack section (ImpStack.cpp).
    int readStack();
    int stackLine(const std::string& raw, bool& done);
    void processFileFrom(const std::string& rest);
    void positionAfterStackLine();
    int readPlane(const ImpWords& w, PlaneRecord*& plane, int kind, int line);
    int readEnclosure(const ImpWords& w);

    // Conductor list and solution settings (ImpConductors.cpp).
    int readConductors();
    int conductorLine(const ImpWords& w);
    int polygonLine(const ImpWords& w);
    void appendConductor(int16_t group);
    int checkConductorRoom() const;
    int groupWord(const std::string& word);
    int readPointPairs(const ImpWords& w, size_t first, int total, int& read, double* xs, double* zs);
    int numberUngroupedConductors();
    int readSolutionSettings(std::string word);
    // The keys written between SOLUTIONSETTING and its SOLVER line.
    int readSolutionSettingSection();
    void presetSolutionSettings();
    // One word of the solution settings: a key and its value, a mesh size, or refused.
    int settingWord(std::string word, bool first);
    int settingValue(int key);
    // A setting the file gives once: -2322 naming both lines when it comes again.
    int givenOnce(int which, const std::string& word, int line);
    int finalChecks();
    // Prints "ORLA input error: line N: what" and hands back the code.
    int inputError(int code, int line, const std::string& what) const;
    int checkLayerValues(const LayerRecord& layer, int line) const;
    int checkFrequencyLine(int line) const;
    int checkFrequencyRange(int line) const;
    int checkSettingValue(int key, int line) const;
    int checkSectionsPresent(const std::string& endWord) const;
    // A word whose value (after its '=') is no number as written ("5.8E7X", "0.35IN", "") or,
    // for a count, no whole number ("2.5", "1X"): -2322 with the line and the word; else 0.
    // A plain number has no '=' before it.
    int checkNumber(const std::string& word, int line, bool plain = false) const;
    int checkCount(const std::string& word, int line) const;
    // A word that stands where the line has nothing more to read: -2322 with the line.
    int extraWord(const std::string& word, int line, const std::string& after) const;
    // The value of `key` (read on `keyLine`): "KEY has no value" when the file ends or the next
    // word is a key, a section word or END.
    // `code` is what the refusal returns (SOLVER's is "Unsupported solver choice").
    int keyValue(const std::string& key, int keyLine, std::string& word, bool fileName = false,
                 int code = -2322);
    // After the value of `key` read on `valueLine`, the word that follows is no more of its
    // line; it is matched next as a section word.
    int keyEnds(const std::string& key, int valueLine);
    // A line of the stack or of a GCMODEL against its row (ImpKeys.h): a decimal comma, no
    // value at all (`values` is how many it holds, the first at w[first]) or one too many.
    int checkKeyLine(const std::string& key, const ImpWords& w, size_t first, size_t values,
                     const std::string& raw, int line) const;

    ImpTokenStream in_;
    char* outputFormat_;
    ModelSettings* settings_;
    StackRecord* stack_;
    MeshLayerList* meshLayers_;
    double* meshSize_;
    double* lengthUnit_;
    orlaGCDataContainer* gc_;

    double scale_ = 0;
    bool seen_[kSectionCount] = {};
    bool rlgrpGeometry_ = false;
    bool hasEnclosure_ = false;
    std::vector<ConductorRecord> conductors_;
    std::vector<GroupName> groups_;
    int groupCounter_ = 0;
    int floatMarker_ = 0;
    double lastX3_ = 0;
    int conductorLine_ = 0;
    long modeValue_ = 0;  // MODE as written, before it is held to 16 bits
    int onceLines_[kOnceCount] = {};
    int settingWords_ = 0;      // solution-setting words read so far
    int settingValueLine_ = 0;  // line of the last key's value
    std::vector<uint32_t> keysGiven_;  // per conductor, the value keys given (bit per key)
    std::string lastLine_;
    std::string pending_;
    bool hasPending_ = false;
    // The section word handed out last came from a line read whole: its line is used up, and
    // the rest of its words wait queued.
    bool sectionLineRead_ = false;
    bool pendingLineRead_ = false;
    // The solver named on the FREQUENCY section's SOLVER line or the SOLVER line of the
    // solution settings, upper-cased, and its line: a run has one solver.
    std::string solverName_;
    int solverNameLine_ = 0;
    mutable bool reported_ = false;
};
