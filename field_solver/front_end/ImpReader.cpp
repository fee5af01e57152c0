/*
 * Reads the input file from the ORLA3D header to the solution settings and fills the caller's
 * settings, stack, conductors, mesh layers and GC models. readImpFile clears the notes of an
 * earlier file and builds an ImpReader, whose run takes the header and then loops through
 * nextSectionWord, impSectionIndex and readSection. A section method that has read a word or line
 * too far gives it back through rematch. A result of 0 means go on, another stops the reading.
 * Line notes, log and the count of non-finite numbers live outside the reader, so files are read
 * one at a time.
 */
#include "ImpReaderState.h"
#include "ImpKeys.h"
#include "PolygonCheck.h"

#include "ErrorText.h"
#include "OrlaHelpers.h"

#include <strings.h>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The position of a word here is its section number: impSectionIndex returns it, and seen_ and the
// switch in readSection use it, so a new word needs its kSec constant at the same place. The order
// also settles short forms, as the first match wins: SO finds SOLUTIONSETTING, not SOLVER.
const char* const kSectionWords[kSectionCount] = {
    "LINEARUNITS",     "NAME",     "GEOMFILE",  "STACK",        "CONDUCTORS",
    "DIELECTRICS",     "BOUNDARY", "PORTTABLE", "ANALYSIS",     "FREQUENCY",
    "SOLUTIONSETTING", "SOLVER",   "MESHSIZE",  "CONDUCTORS2D", "GCMODEL"};

// A word shorter than the prefix compares unequal, so no length check is needed first: MI does not
// start with MIL, MILS does.
bool startsWith(const std::string& word, const char* prefix) {
    return word.compare(0, std::strlen(prefix), prefix) == 0;
}

// target must have room for kOrlaTextSize bytes. A longer text is cut to kOrlaTextSize - 1
// characters without any message, so a caller that must not lose characters checks the length
// first, as readName does.
void copyText(char* target, const std::string& text) {
    std::snprintf(target, kOrlaTextSize, "%s", text.c_str());
}

// While this is null, messages go to standard error alone. The reader writes to the file but does
// not close it, so whoever closes it must first set another log or null, or the next message would
// go to a closed file.
FILE* gReaderLog = nullptr;

// The reader's messages go to standard error and, once the run has one, into its .log file.
void readerMessage(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    if (gReaderLog != nullptr) {
        std::fputs(text.c_str(), gReaderLog);
        std::fflush(gReaderLog);
    }
}

// A malformed line ends the run: the text of -2322 and exit status -1, passed up to the
// program rather than ended here.
int endWithFormatError() {
    readerMessage(std::string(errorText(-2322)) + "\n");
    return kOrlaExitStatusMinusOne;
}

}  // namespace

namespace {
// Lines where the words were read, 0 for a word not read. They stand outside ImpReader so that
// impWordLine can still answer once the reader is gone, and readImpFile sets them to 0 so that no
// line of an earlier file is left.
int gNameLine = 0;
int gOutputLine = 0;
int gProcessFileLine = 0;
int gGeomFileLine = 0;
int gFrequencyTableLine = 0;
int gSolverLine = 0;
int gTopPlaneLine = 0, gSubstrateLine = 0, gBackPlaneLine = 0;
}  // namespace

// A word other than these three changes nothing, and a second note for the same plane replaces the
// first.
void notePlaneLine(const char* word, int line) {
    if (std::strcmp(word, "TOPPLANE") == 0) gTopPlaneLine = line;
    if (std::strcmp(word, "SUBSTRATE") == 0) gSubstrateLine = line;
    if (std::strcmp(word, "BACKPLANE") == 0) gBackPlaneLine = line;
}

void noteFrequencyTableLine(int line) {
    gFrequencyTableLine = line;
}

void noteProcessFileLine(int line) {
    gProcessFileLine = line;
}

// Two words answer from a variable of another name: STACK gives the line from noteProcessFileLine
// and GROUNDPLANE the one from noteFrequencyTableLine, while the line noted for the plane itself
// is asked for as BACKPLANE. The result is 0 both for a word not in this list and for one that was
// not read, so a caller has to test it before printing a line.
int impWordLine(const char* word) {
    if (std::strcmp(word, "NAME") == 0) return gNameLine;
    if (std::strcmp(word, "OUTPUT") == 0) return gOutputLine;
    if (std::strcmp(word, "STACK") == 0) return gProcessFileLine;
    if (std::strcmp(word, "GEOMFILE") == 0) return gGeomFileLine;
    if (std::strcmp(word, "GROUNDPLANE") == 0) return gFrequencyTableLine;
    if (std::strcmp(word, "SOLVER") == 0) return gSolverLine;
    if (std::strcmp(word, "TOPPLANE") == 0) return gTopPlaneLine;
    if (std::strcmp(word, "SUBSTRATE") == 0) return gSubstrateLine;
    if (std::strcmp(word, "BACKPLANE") == 0) return gBackPlaneLine;
    return 0;
}

void setImpReaderLog(FILE* log) {
    gReaderLog = log;
}

// Words of up to five letters are compared whole and match as a beginning: LIN finds LINEARUNITS.
// Longer ones are compared without their last letter, so FREQUENCX still finds FREQUENCY. The
// length test keeps CONDUCTORS2D, compared over 11 letters, from matching CONDUCTORS with its 10.
// An empty word is turned away first, since zero letters would match the first entry.
int impSectionIndex(const std::string& word) {
    if (word.empty()) return -1;
    size_t n = word.size();
    if (n > 5) --n;
    for (int i = 0; i < kSectionCount; ++i)
        if (std::strlen(kSectionWords[i]) >= n && word.compare(0, n, kSectionWords[i], n) == 0)
            return i;
    return -1;
}

// section must lie between 0 and kSectionCount - 1. The caller has to sort out the -1 of
// impSectionIndex, as nothing is checked before the array is read.
const char* impSectionWord(int section) {
    return kSectionWords[section];
}

// conductors and conductorCount must not be null: they are cleared before the other arguments are
// checked, so the result is empty when -2324 comes back. The solution settings are read after the
// conductors have been handed over, so an error there can return together with a filled array,
// which the caller still has to free.
int readImpFile(FILE* file, char* outputFormat, ModelSettings* settings, StackRecord* stack,
                ConductorRecord** conductors, int* conductorCount, MeshLayerList* meshLayers,
                double* meshSize, double* lengthUnit, orlaGCDataContainer* gcModels) {
    *conductors = nullptr;
    *conductorCount = 0;
    if (file == nullptr || settings == nullptr || stack == nullptr) return -2324;
    // readGcModel appends to this container, so models of an earlier file would mix with the new
    // ones and use up its places.
    gcModelVectorFree(gcModels);
    gNameLine = gOutputLine = gProcessFileLine = gGeomFileLine = gFrequencyTableLine = 0;
    gSolverLine = gTopPlaneLine = gSubstrateLine = gBackPlaneLine = 0;
    ImpReader reader(file, outputFormat, settings, stack, meshLayers, meshSize, lengthUnit,
                     gcModels);
    // The count is kept outside the reader; one left from an earlier file would refuse this one.
    resetNonFiniteNumbers();
    const int rc = reader.run(conductors, conductorCount);
    // Every refusal names the line where the reading stopped, also those without words of
    // their own.
    if (rc < 0 && rc > kOrlaExitStatusOne && !reader.reported())
        readerMessage("ORLA input error: line " + std::to_string(reader.lastLine()) +
                      ": the file cannot be read from here on\n");
    // A size, length or frequency of "inf" or "nan" is a malformed file, not a value to solve.
    if (nonFiniteNumbers() > 0 && rc >= 0) {
        // When the bad number stands in the solution settings, run has already passed the
        // conductors out. Freeing them and clearing both results leaves the caller with nothing to
        // free.
        freeConductorArray(*conductors, *conductorCount);
        *conductors = nullptr;
        *conductorCount = 0;
        return nonFiniteNumberError();
    }
    return rc;
}

// Names the first non-finite word and its line, so it may be called only when nonFiniteNumbers()
// is above 0. run comes here after a section, readImpFile after the settings.
int nonFiniteNumberError() {
    readerMessage("ORLA input error: line " + std::to_string(firstNonFiniteLine()) + ": " +
                  firstNonFiniteWord() + " is not a finite number\n");
    return endWithFormatError();
}

// The counterpart of the allocation in run. The polygon arrays go first, because their pointers
// live in the array that is freed last. A null array is accepted with any count.
void freeConductorArray(ConductorRecord* conductors, int count) {
    for (int i = 0; i < count && conductors != nullptr; ++i) {
        std::free(conductors[i].polyX);
        std::free(conductors[i].polyZ);
    }
    std::free(conductors);
}

ImpReader::ImpReader(FILE* file, char* outputFormat, ModelSettings* settings, StackRecord* stack,
                     MeshLayerList* meshLayers, double* meshSize, double* lengthUnit,
                     orlaGCDataContainer* gcModels)
    : in_(file),
      outputFormat_(outputFormat),
      settings_(settings),
      stack_(stack),
      meshLayers_(meshLayers),
      meshSize_(meshSize),
      lengthUnit_(lengthUnit),
      gc_(gcModels) {
    // Marked as seen from the start, these sections may be left out without the Missing warning in
    // run, which looks for entries still false.
    for (int s : {kSecGeomFile, kSecDielectrics, kSecBoundary, kSecPortTable, kSecMeshSize,
                  kSecConductors2d, kSecGcModel})
        seen_[s] = true;
}

// There is something to free only when the reading stopped before run handed the conductors over;
// after that conductors_ is empty.
ImpReader::~ImpReader() {
    for (ConductorRecord& c : conductors_) {
        std::free(c.polyX);
        std::free(c.polyZ);
    }
}

// Gives words back to the section loop: the first becomes the next section word and the others are
// queued in in_, where the section's method reads them as its values. lineRead tells whether the
// words are a whole line taken from the file. A caller that took a single word passes false,
// because the rest of its line is still unread.
void ImpReader::rematch(const ImpWords& words, bool lineRead) {
    if (words.empty()) return;
    pending_ = words[0];
    hasPending_ = true;
    pendingLineRead_ = lineRead;
    in_.queueWords(ImpWords(words.begin() + 1, words.end()));
}

bool ImpReader::nextSectionWord(std::string& word) {
    // Has to be worked out before hasPending_ is cleared below, and tells restOfSectionLine where
    // the rest of the line is. A word read fresh from the file gives false.
    sectionLineRead_ = hasPending_ && pendingLineRead_;
    if (hasPending_) {
        hasPending_ = false;
        word = pending_;
        return true;
    }
    return in_.readToken(word);
}

// Gives the text after a section word, whether it is still in the file or was read along with the
// word and queued by rematch. From the queue the words come back with one blank after each, so the
// spacing of the line is lost, and with nothing queued the result is a bare line end.
std::string ImpReader::restOfSectionLine() {
    std::string rest;
    if (!sectionLineRead_) {
        in_.readRestOfLine(rest);
        return rest;
    }
    // Reading on would take the next line for the rest of this one.
    if (in_.hasQueued()) {
        ImpWords queued;
        in_.readLineWithWords(queued, true);
        for (const std::string& w : queued) rest += w + " ";
    }
    return rest + "\n";
}


// Prints the refusal and returns code unchanged, so that a caller can return the call itself.
// Setting reported_ keeps readImpFile from adding its general message. When the line holds a
// decimal comma, as in 4,2, the advice to write 4.2 is added whatever the error was, because a
// number split in two can show up as quite another mistake further on.
int ImpReader::inputError(int code, int line, const std::string& what) const {
    reported_ = true;
    std::string text = what;
    const std::string comma = decimalCommaNumber(in_.lineText(line));
    if (!comma.empty()) {
        std::string point = comma;
        point[point.find(',')] = '.';
        text += " (the decimal mark is a point: write " + point + ", not " + comma + ")";
    }
    readerMessage("ORLA input error: line " + std::to_string(line) + ": " + text + "\n");
    return code;
}

namespace {
const char* const kUnitWords[] = {"M", "CM", "MM", "UM", "IN", "MIL"};
}

// With plain the word is taken as it stands, otherwise the number is the part that valueText
// gives, as in W=4. Returns 0 for a good number, so callers can chain checks and pass on the first
// refusal.
int ImpReader::checkNumber(const std::string& word, int line, bool plain) const {
    const std::string value = plain ? word : valueText(word);
    if (isNumberText(value)) return 0;
    if (value.empty()) return inputError(-2322, line, word + " holds no number");
    std::string what = word + ": " + value + " is not a number";
    // A unit written on a value: the file's lengths are all in its LINEARUNITS unit.
    char* end = nullptr;
    // strtod stops at the first character that is no part of the number: in 4mm it stops at mm,
    // which is compared as MM and brings the advice on units. A bare mm moves the end nowhere and
    // gets no such advice.
    std::strtod(value.c_str(), &end);
    const std::string suffix = upperCased(end != nullptr ? end : "");
    for (const char* unit : kUnitWords)
        if (end != value.c_str() && suffix == unit)
            what += " (a value takes no unit of its own: lengths are in the LINEARUNITS unit)";
    return inputError(-2322, line, what);
}

// The number check goes first, so that abc is refused as no number and only a true number such as
// 2.5 as not whole.
int ImpReader::checkCount(const std::string& word, int line) const {
    if (const int rc = checkNumber(word, line)) return rc;
    if (isWholeNumberText(valueText(word))) return 0;
    return inputError(-2322, line, word + " is not a whole number");
}

int ImpReader::extraWord(const std::string& word, int line, const std::string& after) const {
    return inputError(-2322, line, word + " after " + after + ": the line holds nothing more");
}

// The value may stand on a later line than its key. An error is still reported at keyLine, where
// the value is missing, and not where the search ended. code gives a key its own refusal, as
// SOLVER has with -1048.
int ImpReader::keyValue(const std::string& key, int keyLine, std::string& word, bool fileName,
                        int code) {
    const bool read = fileName ? in_.readFileName(word) : in_.readToken(word);
    if (!read) return inputError(code, keyLine, key + " has no value");
    // The next key, a section word or END is not this key's value: the value is missing.
    if (isReaderKey(upperCased(word)))
        return inputError(code, keyLine,
                          key + " has no value (" + upperCased(word) + " follows it on line " +
                              std::to_string(in_.lastLine()) + ")");
    return 0;
}

// Looks one word past the value. On the value's own line that word is one too many; on a later
// line it is the next section word and goes back to the loop. valueLine must be the line of the
// value, not of the key, as the two can differ. The end of the file is no error.
int ImpReader::keyEnds(const std::string& key, int valueLine) {
    std::string word;
    if (!in_.readToken(word)) return 0;
    if (in_.lastLine() == valueLine) return extraWord(word, valueLine, key + "'s value");
    rematch({word}, false);
    return 0;
}

// first is the index in w of the first value, values the number of them. A key without a stack or
// GCMODEL row passes unchecked. The decimal comma is looked for first and in the raw line: in w
// the number may already be split there and would be refused as a word too many.
int ImpReader::checkKeyLine(const std::string& key, const ImpWords& w, size_t first,
                            size_t values, const std::string& raw, int line) const {
    const ImpKeyRow* row = impKeyRow(key, ImpKeyPlace::kStack);
    if (row == nullptr) row = impKeyRow(key, ImpKeyPlace::kGcModel);
    if (row == nullptr) return 0;
    const std::string comma = decimalCommaNumber(raw);
    if (!comma.empty())
        return inputError(-2322, line, w[0] + ": " + decimalCommaRefusal(comma));
    // (A layer line without values has its own message: a GROUNDPLANE line may be missing.)
    if (values == 0 && row->word != "layer") return inputError(-2322, line, w[0] + " has no value");
    // For SIGMA = 5.8e7 7 the values start at index 2 and there are 2 of them where 1 is allowed,
    // so the word named is w[3], the 7. The second test keeps that index inside w.
    if (row->most >= 0 && values > static_cast<size_t>(row->most) &&
        first + row->most < w.size())
        return extraWord(w[first + row->most], line, w[0] + "'s values");
    return 0;
}

// Zero is refused for thickness and permittivity but allowed for loss tangent and conductivity,
// since a layer may be lossless.
int ImpReader::checkLayerValues(const LayerRecord& layer, int line) const {
    // Non-finite numbers are refused with the file once it is read.
    for (double v : {layer.thickness, layer.epsilon, layer.lossTan, layer.conductivity})
        if (!std::isfinite(v)) return 0;
    if (!(layer.thickness > 0))
        return inputError(-2322, line, "a dielectric layer needs a positive thickness");
    if (!(layer.epsilon > 0))
        return inputError(-2322, line, "a dielectric layer needs a positive permittivity");
    if (layer.lossTan < 0) return inputError(-2322, line, "a loss tangent cannot be negative");
    if (layer.conductivity < 0)
        return inputError(-2322, line, "a layer's conductivity cannot be negative");
    return 0;
}

// Metres: a million kilometres, far beyond any line, far below where the solvers overflow.
constexpr double kLongestLine = 1e9;

// The sweep solves and writes every point: counts beyond this make files no one could read.
constexpr int kMaxFrequencyPoints = 1000000;

// Works on the values that readFrequency has just put in settings_. The count and the signs are
// checked before the range, so that a negative frequency is called negative and not merely out of
// range.
int ImpReader::checkFrequencyLine(int line) const {
    const ModelSettings* s = settings_;
    // Non-finite numbers are refused with the file once it is read.
    if (!std::isfinite(s->freqBeg) || !std::isfinite(s->freqEnd)) return 0;
    if (s->numFreq < 1) return inputError(-1079, line, "FREQUENCY needs at least one point");
    if (s->numFreq > kMaxFrequencyPoints)
        return inputError(
            -1079, line,
            "FREQUENCY asks for more than " + std::to_string(kMaxFrequencyPoints) + " points");
    if (s->freqBeg < 0 || s->freqEnd < 0)
        return inputError(-1079, line, "a frequency cannot be negative");
    // A scale that does not begin with LIN, in capitals or small letters, counts as logarithmic.
    // The stop matters only from two points up: 1e9 0 1 passes with its stop of 0, while 1e9 0 5
    // is refused.
    const bool linear = strncasecmp(s->freqScale, "LIN", 3) == 0;
    if (!linear && (s->freqBeg <= 0 || (s->numFreq > 1 && s->freqEnd <= 0)))
        return inputError(-1079, line, "a logarithmic sweep must start above 0 Hz");
    return checkFrequencyRange(line);
}

// Beyond these the skin-depth and mesh sizes of the solvers leave the range of a double (a
// model at 1e300 Hz had negative resistances, one at 1e-300 Hz negative inductances); 0 Hz
// is the DC point of a linear sweep.
constexpr double kLowestFrequency = 1e-3;
constexpr double kHighestFrequency = 1e13;

// A 0 may pass the range test here because checkFrequencyLine has already refused it as the start
// of a logarithmic sweep. Start and stop are compared only from two points up: 1e9 to 1e6 passes
// with 1 point and is refused with 10.
int ImpReader::checkFrequencyRange(int line) const {
    const ModelSettings* s = settings_;
    // The end counts even for a single point: it sizes the SFEM mesh and the MODE 1 top solve.
    for (const double f : {s->freqBeg, s->freqEnd}) {
        if (f != 0 && !(f >= kLowestFrequency && f <= kHighestFrequency)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "frequency %g Hz is outside the range a model can hold (%g Hz to %g "
                          "Hz, or 0 Hz in a linear sweep)",
                          f, kLowestFrequency, kHighestFrequency);
            return inputError(-1079, line, text);
        }
    }
    // The same point again and again is no sweep: a typing slip in the start or the stop.
    if (s->numFreq > 1 && s->freqEnd == s->freqBeg) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "the sweep starts and stops at %g Hz: give 1 point, or a stop above the "
                      "start",
                      s->freqBeg);
        return inputError(-1079, line, text);
    }
    if (s->numFreq > 1 && s->freqEnd < s->freqBeg)
        return inputError(-1079, line,
                          "the sweep runs from the higher frequency down: give the lower first");
    return 0;
}

// Without a geometry file a run needs its stack; a file that ends before it (a misspelt
// section word ends the sections) would otherwise solve nothing.
int ImpReader::checkSectionsPresent(const std::string& endWord) const {
    if (settings_->geomFile[0] != '\0' || seen_[kSecStack]) return 0;
    if (endWord.empty())
        return inputError(-1068, in_.lineNumber(),
                          "no STACK section was read before the end of the file");
    return inputError(
        -1068, in_.lastLine(),
        "no STACK section was read: " + endWord + " names no section and ends the sections here");
}

// The loop ends at the end of the file, at a word that names no section, or when readGeomFile sets
// toSettings. The word left over is handed to readSolutionSettings as its first key. A section
// result other than 0 returns at once, and the destructor then frees the conductors read so far.
int ImpReader::run(ConductorRecord** conductors, int* conductorCount) {
    if (const int rc = readHeader()) return rc;
    // Keys may stand before the SOLVER line of the settings as well as after it.
    presetSolutionSettings();
    std::string word;
    bool toSettings = false;
    while (!toSettings) {
        if (!nextSectionWord(word)) {
            word.clear();
            break;
        }
        const int section = impSectionIndex(word);
        if (section < 0) break;
        if (const int rc = readSection(section, toSettings)) return rc;
        // Asked after each section, so that an inf or nan stops the reading there, before later
        // sections calculate with it.
        if (nonFiniteNumbers() > 0) return nonFiniteNumberError();
    }
    if (toSettings) {
        word = lastLine_;  // the raw SOLUTIONSETTING line is the first key
    } else {
        if (const int rc = numberUngroupedConductors()) return rc;
        // Names only the first section not seen, and the reading goes on. With toSettings neither
        // this warning nor checkSectionsPresent is reached.
        for (int s = 0; s < kSectionCount; ++s)
            if (!seen_[s]) {
                std::printf("ORLA Input warning: Missing %s\n", kSectionWords[s]);
                break;
            }
        if (const int rc = checkSectionsPresent(word)) return rc;
    }
    if (!conductors_.empty()) {
        auto* out = static_cast<ConductorRecord*>(
            checkedCalloc(conductors_.size(), sizeof(ConductorRecord)));
        // A byte copy takes the polygon pointers along, so for a moment both arrays hold them.
        // Without the clear below, the destructor would free them under the caller.
        std::memcpy(out, conductors_.data(), conductors_.size() * sizeof(ConductorRecord));
        *conductors = out;
        *conductorCount = static_cast<int>(conductors_.size());
        conductors_.clear();  // the caller owns the polygon arrays now
    }
    return readSolutionSettings(word);
}

// Tells whether a word is too much like a key to be taken as a value. STAC counts, as it lacks
// only the last letter of STACK; STA does not. Words are compared in capitals, so a caller that
// kept the case converts first. As a consequence keyValue refuses a model or file called STACK.
bool isReaderKey(const std::string& word) {
    // The whole section word: a short value ("P") would match a section's first letters.
    const int section = impSectionIndex(word);
    return (section >= 0 && word.size() >= std::strlen(kSectionWords[section]) - 1) ||
           solutionSettingIndex(word.c_str()) >= 0 || word == "OUTPUT" ||
           word.compare(0, 6, "LENGTH") == 0 || word == "END";
}

// Looks only for the first word after END and reports its whole line once. The trailing blanks and
// line end are stripped so that the message stays on one line.
void ImpReader::warnAfterEnd() {
    std::string word;
    if (!in_.readToken(word)) return;
    const int line = in_.lastLine();
    std::string text = in_.lineText(line);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    readerMessage("ORLA input warning: line " + std::to_string(line) + ": " + text +
                  " stands after END, where nothing is read: it is not taken\n");
}

// skipToSection gives a positive number when the header was found, 0 at the end of the file and a
// negative one when END came first. On the way the callback notes the first line that looks like
// input and the first that begins with ORLA3D but goes on; the result then decides which of the
// two is worth a message.
int ImpReader::readHeader() {
    std::string line;
    // Lines before the header are not read; one that looks like input says so.
    int keyLine = 0;
    std::string keyWord;
    // A header word with more to it (ORLA3DJUNK) is the header mistyped, not a line before it.
    int mistypedLine = 0;
    std::string mistyped;
    const int found = in_.skipToSection(
        "ORLA3D", line, [&keyLine, &keyWord, &mistypedLine, &mistyped](int number, const ImpWords& w) {
            if (keyLine == 0 && w[0] != "ORLA3D" && isReaderKey(w[0])) {
                keyLine = number;
                keyWord = w[0];
            }
            if (mistypedLine == 0 && w[0] != "ORLA3D" && w[0].compare(0, 6, "ORLA3D") == 0) {
                mistypedLine = number;
                mistyped = w[0];
            }
        });
    // Comes before the messages for END and for the end of the file, because a mistyped header
    // explains both of them better.
    if (found <= 0 && mistypedLine > 0)
        return inputError(-2322, mistypedLine,
                          mistyped + " is no header line: the file begins with ORLA3D alone");
    if (found > 0 && keyLine > 0)
        readerMessage("ORLA input warning: line " + std::to_string(keyLine) + ": " + keyWord +
                      " stands before the ORLA3D header line (line " +
                      std::to_string(in_.lastLine()) +
                      "), where nothing is read: it is not taken\n");
    if (found < 0) {
        // This message does not go through inputError, so reported_ is set by hand, as it is for
        // other refusals that have words of their own.
        reported_ = true;
        readerMessage("ORLA input error: line " + std::to_string(in_.lastLine()) +
                      ": END before the ORLA3D header line (the file must begin with ORLA3D)\n");
        return endWithFormatError();
    }
    if (found == 0)
        return inputError(-2322, in_.lastLine(),
                          "no ORLA3D header line before the end of the file");
    // Only the first four letters are compared, with their case. A header with blanks before it
    // gets one message and a header in small letters, such as orla3d, another.
    if (line.compare(0, 4, "ORLA") != 0) {
        const size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && at > 0 && line.compare(at, 4, "ORLA") == 0)
            return inputError(-2322, in_.lastLine(),
                              "the header ORLA3D must stand at the start of its line, without "
                              "blanks before it");
        return inputError(-2322, in_.lastLine(), "the header must begin with ORLA3D in capitals");
    }
    // The header line holds the header alone: a word after it would be passed over unread.
    const ImpWords header = splitTokens(line);
    // A second word that starts with * or # is a remark and may follow the header.
    if (header.size() > 1 && header[1][0] != '*' && header[1][0] != '#')
        return extraWord(header[1], in_.lastLine(), "ORLA3D");
    return 0;
}

// section is an index from impSectionIndex. Of the methods called here only readGeomFile can set
// toSettings and so end the loop. ANALYSIS carries no values and is merely marked as seen.
int ImpReader::readSection(int section, bool& toSettings) {
    std::string word;
    switch (section) {
        case kSecLinearUnits:
            return readLinearUnits();
        case kSecName:
            return readName();
        case kSecGeomFile:
            return readGeomFile(toSettings);
        case kSecStack:
            return readStack();
        case kSecConductors:
            return readConductors();
        case kSecDielectrics:
            return readDielectrics();
        case kSecBoundary:
            return readBoundary();
        case kSecPortTable:
            return readPortTable();
        case kSecAnalysis:
            seen_[kSecAnalysis] = true;
            return 0;
        case kSecFrequency:
            return readFrequency();
        case kSecSolutionSetting:
            return readSolutionSettingSection();
        case kSecSolver:
            return readSolver();
        case kSecMeshSize:
            return readMeshSize();
        // The section is passed over up to PORTTABLE, whose line goes back to the loop so that
        // readPortTable is reached in the normal way. When the file ends first, nothing is given
        // back and the loop ends by itself.
        case kSecConductors2d: {
            const int found = in_.skipToSection("PORTTABLE", lastLine_);
            if (found < 0) return endWithFormatError();
            // Matched again with its case kept: only a capital PORTTABLE opens the port table.
            if (found > 0) rematch(splitTokensKeepCase(lastLine_));
            return 0;
        }
        case kSecGcModel:
            return readGcModel();
        default:
            return 0;
    }
}

// onceLines_ holds the line of a key's first use, 0 before that. For a key already noted the call
// gives the refusal, and readFrequency calls it for just that purpose when a second OUTPUT or
// LENGTH turns up.
int ImpReader::givenOnce(int which, const std::string& word, int line) {
    int& first = onceLines_[which];
    if (first != 0) return inputError(-2322, line, givenAgainText(word, first));
    first = line;
    return 0;
}

// scale_ is applied to dielectric coordinates and to LENGTH at the moment they are read, so
// LINEARUNITS has to stand before them in the file.
int ImpReader::readLinearUnits() {
    if (const int rc = givenOnce(kOnceUnits, "LINEARUNITS", in_.lastLine())) return rc;
    std::string unit;
    const int keyLine = in_.lastLine();
    if (const int rc = keyValue("LINEARUNITS", keyLine, unit)) return rc;
    const int unitLine = in_.lastLine();
    struct Unit {
        const char* prefix;
        double metres;
    };
    // Units match by their first letters, so INCH counts as IN. M is compared whole, outside the
    // table, because as a prefix it would also take MM and MIL.
    static const Unit units[] = {
        {"CM", 0.01}, {"MM", 0.001}, {"UM", 1e-6}, {"IN", 0.0254}, {"MIL", 2.54e-5}};
    double scale = 0;
    if (unit == "M") scale = 1;
    for (const Unit& u : units)
        if (scale == 0 && startsWith(unit, u.prefix)) scale = u.metres;
    if (scale == 0)
        return inputError(-2322, in_.lastLine(),
                          "unknown length unit " + unit + " (M, CM, MM, UM, IN or MIL)");
    scale_ = scale;
    if (lengthUnit_ != nullptr) *lengthUnit_ = scale;
    seen_[kSecLinearUnits] = true;
    return keyEnds("LINEARUNITS", unitLine);
}

int ImpReader::readName() {
    if (const int rc = givenOnce(kOnceName, "NAME", in_.lastLine())) return rc;
    std::string name;
    if (const int rc = keyValue("NAME", in_.lastLine(), name)) return rc;
    // The length is refused here because copyText would shorten a name that does not fit without
    // saying so.
    if (name.size() > 240)
        return inputError(kNameTooLong, in_.lastLine(),
                          "Too long model name: NAME holds " + std::to_string(name.size()) +
                              " characters, more than 240");
    copyText(settings_->model, name);
    gNameLine = in_.lastLine();
    seen_[kSecName] = true;
    return keyEnds("NAME", gNameLine);
}

int ImpReader::readGeomFile(bool& toSettings) {
    std::string name;
    if (const int rc = keyValue("GEOMFILE", in_.lastLine(), name, true)) return rc;
    copyText(settings_->geomFile, name);
    gGeomFileLine = in_.lastLine();
    // The ending counts only in small letters and with something before it. The solver is then
    // fixed to INDUCT:SFEM and the lines up to SOLUTIONSETTING are skipped; that line is left in
    // lastLine_, where run picks it up as the first settings key.
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".rlgrp") == 0) {
        const int found = in_.skipToSection("SOLUTIONSETTING", lastLine_);
        if (found < 0) return endWithFormatError();
        copyText(settings_->solver, "INDUCT:SFEM");
        rlgrpGeometry_ = true;
        toSettings = true;
        return 0;
    }
    // EFEM geometry: one mesh-layer entry per line once a line of three or more words is met.
    std::vector<int> entries;
    std::string raw;
    ImpWords w;
    while (w.size() < 3 && in_.readTrimmedLine(raw)) w = splitTokens(raw);
    // Each line of two or more words gives one entry: the number in its last word when that is
    // MESHLAYER=3 or the like, here 3, otherwise 0. A line starting with G is still taken and then
    // ends the list; a shorter line or the end of the file ends it too.
    while (w.size() > 1) {
        const std::string& last = w.back();
        entries.push_back(startsWith(last, "MESHLAYER") ? clampToInt32(parseValueAfterEquals(last))
                                                        : 0);
        if (raw[0] == 'G') break;
        if (!in_.readTrimmedLine(raw)) break;
        w = splitTokens(raw);
    }
    if (meshLayers_ != nullptr) {
        // The list of an earlier read is freed before its pointer is replaced. When the caller
        // wants no list, the lines above have been read all the same, to keep the place in the
        // file.
        std::free(meshLayers_->layers);
        meshLayers_->layers = static_cast<int*>(checkedCalloc(entries.size(), sizeof(int)));
        if (!entries.empty())
            std::memcpy(meshLayers_->layers, entries.data(), entries.size() * sizeof(int));
        meshLayers_->count = static_cast<int>(entries.size());
    }
    // What stands before ANALYSIS is passed over and the section loop goes on after that line.
    // Meeting END first is a format error, reaching the end of the file is not.
    const int found = in_.skipToSection("ANALYSIS", lastLine_);
    if (found < 0) return endWithFormatError();
    seen_[kSecGeomFile] = true;
    return 0;
}

// After the count each block has two words, the second being its number of points, then the x and
// z pairs, the permittivity and the loss tangent. The blocks are gathered apart and go into stack_
// only when all are good, so an error leaves the blocks of the stack as they were.
int ImpReader::readDielectrics() {
    if (const int rc = givenOnce(kOnceDielectrics, "DIELECTRICS", in_.lastLine())) return rc;
    std::string word;
    if (const int rc = keyValue("DIELECTRICS", in_.lastLine(), word)) return rc;
    if (const int rc = checkCount(word, in_.lastLine())) return rc;
    const double count = parseValueAfterEquals(word);
    // blockCount is a 16-bit number, so 32767 is the most it can hold. Written as a negated range,
    // the test would refuse a nan as well.
    if (!(count >= 0 && count <= INT16_MAX)) return -2322;
    std::vector<DielectricBlock> blocks;
    // The vector frees its records but not the arrays they point to, so each error exit below
    // calls this before it returns.
    auto freeBlocks = [&blocks] {
        for (DielectricBlock& b : blocks) {
            std::free(b.x);
            std::free(b.z);
        }
    };
    for (int b = 0; b < static_cast<int>(count); ++b) {
        std::string first, second;
        if (!in_.readToken(first) || !in_.readToken(second)) {
            freeBlocks();
            return -2324;
        }
        const int blockLine = in_.lineNumber();
        if (const int rc = checkCount(second, in_.lastLine())) {
            freeBlocks();
            return rc;
        }
        const double n = parseValueAfterEquals(second);
        if (!(n >= 0 && n <= INT16_MAX)) {
            freeBlocks();
            return -2322;
        }
        DielectricBlock block{};
        block.pointCount = static_cast<int16_t>(n);
        block.x = static_cast<double*>(checkedCalloc(block.pointCount, sizeof(double)));
        block.z = static_cast<double*>(checkedCalloc(block.pointCount, sizeof(double)));
        // Pushed before its points are read, so that freeBlocks also reaches the arrays of the
        // block in hand.
        blocks.push_back(block);
        bool ok = true;
        for (int p = 0; p < block.pointCount && ok; ++p) {
            std::string x, z;
            ok = in_.readToken(x) && in_.readToken(z);
            if (ok)
                for (const std::string* v : {&x, &z})
                    if (const int rc = checkNumber(*v, in_.lastLine())) {
                        freeBlocks();
                        return rc;
                    }
            // Coordinates are turned into metres here: 1.5 under MM is stored as 0.0015.
            blocks.back().x[p] = parseValueAfterEquals(x) * scale_;
            blocks.back().z[p] = parseValueAfterEquals(z) * scale_;
        }
        std::string eps, loss;
        if (!ok || !in_.readToken(eps) || !in_.readToken(loss)) {
            freeBlocks();
            return -2324;
        }
        for (const std::string* v : {&eps, &loss})
            if (const int rc = checkNumber(*v, in_.lastLine())) {
                freeBlocks();
                return rc;
            }
        blocks.back().epsilon = parseValueAfterEquals(eps);
        blocks.back().lossTan = parseValueAfterEquals(loss);
        if (polygonCrossesItself(blocks.back().x, blocks.back().z, block.pointCount)) {
            freeBlocks();
            return inputError(-2322, blockLine, "the dielectric block's outline crosses itself");
        }
    }
    // The old blocks are freed only now that no error can follow. The byte copy below passes the
    // new arrays to stack_, so freeBlocks must not be called after it.
    for (int b = 0; b < stack_->blockCount && stack_->blocks != nullptr; ++b) {
        std::free(stack_->blocks[b].x);
        std::free(stack_->blocks[b].z);
    }
    std::free(stack_->blocks);
    stack_->blocks =
        static_cast<DielectricBlock*>(checkedCalloc(blocks.size(), sizeof(DielectricBlock)));
    if (!blocks.empty())
        std::memcpy(stack_->blocks, blocks.data(), blocks.size() * sizeof(DielectricBlock));
    stack_->blockCount = static_cast<int16_t>(blocks.size());
    seen_[kSecDielectrics] = true;
    return 0;
}

// The values are one line of three words or more. A line of one or two words is taken for the next
// section and goes back whole, with the boundary settings left as they were.
int ImpReader::readBoundary() {
    if (const int rc = givenOnce(kOnceBoundary, "BOUNDARY", in_.lastLine())) return rc;
    ImpWords w;
    seen_[kSecBoundary] = true;
    if (!in_.readLineWithWords(w)) return 0;
    if (w.size() <= 2) {
        rematch(w);
        return 0;
    }
    const int line = in_.lastLine();
    for (const std::string& word : w) {
        // Dimensions are known by two characters and may be any number; the conditions are known
        // by one letter and must be whole. X1=-5 sets the left dimension to -5 and LEFT=1 the left
        // condition to 1. The words may come in any order.
        const bool dimension = startsWith(word, "X1") || startsWith(word, "X2") ||
                               startsWith(word, "Z1") || startsWith(word, "Z2");
        if (!dimension && std::strchr("LRTB", word[0]) == nullptr)
            return inputError(-2322, line,
                              word + " is no BOUNDARY word (X1, X2, Z1, Z2, L, R, T or B)");
        if (const int rc = dimension ? checkNumber(word, line) : checkCount(word, line)) return rc;
        const double v = parseValueAfterEquals(word);
        if (startsWith(word, "X1"))
            settings_->SFEMLFTBDRYDIM = v;
        else if (startsWith(word, "X2"))
            settings_->SFEMRGTBDRYDIM = v;
        else if (startsWith(word, "Z1"))
            settings_->SFEMBTMBDRYDIM = v;
        else if (startsWith(word, "Z2"))
            settings_->SFEMTOPBDRYDIM = v;
        else if (word[0] == 'L')
            settings_->SFEMLFTBDRYCND = clampToInt32(v);
        else if (word[0] == 'R')
            settings_->SFEMRGTBDRYCND = clampToInt32(v);
        else if (word[0] == 'T')
            settings_->SFEMTOPBDRYCND = clampToInt32(v);
        else if (word[0] == 'B')
            settings_->SFEMBTMBDRYCND = clampToInt32(v);
    }
    return 0;
}

namespace {

// "=OPEN" is 1e20, "=SHORT" 0, otherwise the number after '='.
double termination(const std::string& word) {
    const size_t eq = word.find('=');
    const std::string value = eq == std::string::npos ? word : word.substr(eq + 1);
    if (value == "OPEN") return 1e20;
    if (value == "SHORT") return 0;
    return leadingReal(value);
}

}  // namespace

// Groups are looked up in groups_, so the conductors must have been read before this table. When
// there is no group, or the line has a single word, the line goes back to the section loop and the
// port settings stay unchanged.
int ImpReader::readPortTable() {
    if (const int rc = givenOnce(kOncePortTable, "PORTTABLE", in_.lastLine())) return rc;
    ImpWords w;
    seen_[kSecPortTable] = true;
    if (!in_.readLineWithWords(w)) return 0;
    if (!(w.size() > 1 && !groups_.empty())) {
        rematch(w);
        return 0;
    }
    struct Port {
        int group;
        double nearEnd, farEnd;
    };
    std::vector<Port> ports;
    while (w.size() >= 2 && w[1][0] == 'G') {
        if (w.size() < 4)
            return inputError(-2322, in_.lastLine(),
                              "a port line needs four words (name, GROUP, and two ends)");
        // GROUP= has six characters, so GROUP=A leaves the name A. The first group of that name
        // gives the number.
        const std::string name = w[1].size() > 6 ? w[1].substr(6) : "";
        int number = -1;
        for (const GroupName& g : groups_)
            if (g.name == name) {
                number = g.number;
                break;
            }
        if (number < 0)
            return inputError(-2326, in_.lastLine(), "the port names no conductor GROUP " + name);
        // The unused entry 0 is counted in, so the arrays made below never have more than
        // kMaxPorts entries.
        if (ports.size() + 1 >= static_cast<size_t>(kMaxPorts)) return -2322;
        // Words 2 and 3 are the ends. OPEN and SHORT are let through unchecked because termination
        // has values for them.
        for (size_t i = 2; i < 4; ++i) {
            const std::string value = valueText(w[i]);
            if (value != "OPEN" && value != "SHORT")
                if (const int rc = checkNumber(w[i], in_.lastLine())) return rc;
        }
        ports.push_back({number, termination(w[2]), termination(w[3])});
        std::string raw;
        if (!in_.readTrimmedLine(raw)) break;
        w = splitTokens(raw);
        // A second PORTTABLE is matched as a section word, to be refused as given again.
        if (!w.empty() && w[0] == "PORTTABLE") {
            rematch(w);
            break;
        }
        // A short line or an ANALYSIS line ends the table and is used up with it.
        if (w.size() < 4 || w[0] == "ANALYSIS") break;
    }
    // Ports are numbered from 1, so two ports give arrays of three entries and a portCount of 3.
    // Code that walks the arrays has to start at 1.
    const size_t n = ports.size() + 1;
    std::free(settings_->portConductor);
    std::free(settings_->portNearEnd);
    std::free(settings_->portFarEnd);
    settings_->portConductor = static_cast<int32_t*>(checkedCalloc(n, sizeof(int32_t)));
    settings_->portNearEnd = static_cast<double*>(checkedCalloc(n, sizeof(double)));
    settings_->portFarEnd = static_cast<double*>(checkedCalloc(n, sizeof(double)));
    for (size_t i = 1; i < n; ++i) {
        settings_->portConductor[i] = ports[i - 1].group;
        settings_->portNearEnd[i] = ports[i - 1].nearEnd;
        settings_->portFarEnd[i] = ports[i - 1].farEnd;
    }
    settings_->portCount = static_cast<int32_t>(n);
    return 0;
}

// Takes more than the frequencies: after them comes the SOLVER line and then OUTPUT and LENGTH, in
// this order, either of which may be left out. The first word that belongs to none of these goes
// back to the section loop.
int ImpReader::readFrequency() {
    if (const int rc = givenOnce(kOnceFrequency, "FREQUENCY", in_.lastLine())) return rc;
    seen_[kSecFrequency] = true;
    ImpWords w;
    // The values may stand on the FREQUENCY line itself or on the next line with words.
    const int keyLine = in_.lastLine();
    if (!in_.readLineWithWords(w)) return inputError(-2322, keyLine, "FREQUENCY has no value");
    const int valuesLine = in_.lineNumber() - 1;
    if (isReaderKey(w[0]))
        return inputError(-2322, keyLine,
                          "FREQUENCY has no value (" + w[0] + " follows it on line " +
                              std::to_string(valuesLine) + ")");
    if (w.size() > 4) return extraWord(w[4], valuesLine, "the FREQUENCY values");
    for (size_t i = 0; i < w.size() && i < 2; ++i)
        if (const int rc = checkNumber(w[i], valuesLine)) return rc;
    if (w.size() > 2)
        if (const int rc = checkCount(w[2], valuesLine)) return rc;
    // The fourth word is a key of ten characters ("FREQSCALE=") and the sweep's kind.
    if (w.size() > 3) {
        const std::string kind = w[3].size() > 10 ? w[3].substr(10) : "";
        if (w[3].size() <= 10 || w[3][9] != '=' ||
            !(kind == "LOG" || kind == "LIN" || kind == "LINEAR" || kind == "LOGARITHMIC"))
            return inputError(-2322, valuesLine,
                              w[3] + " names no sweep: FREQSCALE=LOG or FREQSCALE=LIN");
    }
    // Values left out become 0, so a line without a count is refused by checkFrequencyLine as
    // having no point. Without a fourth word the sweep is logarithmic.
    settings_->freqBeg = w.size() > 0 ? parseValueAfterEquals(w[0]) : 0;
    settings_->freqEnd = w.size() > 1 ? parseValueAfterEquals(w[1]) : 0;
    settings_->numFreq = w.size() > 2 ? clampToInt32(parseValueAfterEquals(w[2])) : 0;
    copyText(settings_->freqScale,
             w.size() > 3 ? (w[3].size() > 10 ? w[3].substr(10) : "") : "log");
    if (const int rc = checkFrequencyLine(valuesLine)) return rc;
    if (!in_.readLineWithWords(w, true)) return 0;
    // The line after the frequencies names the solver: any other line would be taken for it
    // and its words lost.
    if (impSectionIndex(upperCased(w[0])) != kSecSolver)
        return inputError(-2322, in_.lastLine(),
                          upperCased(w[0]) +
                              " stands where the FREQUENCY section's SOLVER line goes (the line "
                              "after the frequencies is SOLVER and the solver's name)");
    if (w.size() < 2 || w[1][0] == '*' || w[1][0] == '#')
        return inputError(-1048, in_.lastLine(), "SOLVER has no value");
    // givenOnce is not asked for the solver here, so a SOLVER section may still follow;
    // takeSolverName accepts it only if it gives the same name.
    if (const int rc = takeSolverName(w[1], in_.lastLine())) return rc;
    copyText(settings_->solver, w[1]);
    gSolverLine = in_.lastLine();
    if (w.size() > 2 && w[2][0] != '*' && w[2][0] != '#')
        return extraWord(w[2], in_.lastLine(), "the solver's name");
    std::string word;
    if (!in_.readToken(word)) return 0;
    if (word == "OUTPUT") {
        if (const int rc = givenOnce(kOnceOutput, "OUTPUT", in_.lastLine())) return rc;
        std::string format;
        if (const int rc = keyValue("OUTPUT", in_.lastLine(), format, true)) return rc;
        const int formatLine = in_.lastLine();
        // A format already in the buffer when the reading began wins over the one in the file.
        // gOutputLine then stays 0, so that impWordLine does not point to a line that had no
        // effect.
        if (outputFormat_ != nullptr && outputFormat_[0] == '\0') {
            copyText(outputFormat_, format);
            gOutputLine = formatLine;
        }
        if (!in_.readToken(word)) return 0;
        if (in_.lastLine() == formatLine) return extraWord(word, formatLine, "OUTPUT's value");
        if (word == "OUTPUT") return givenOnce(kOnceOutput, "OUTPUT", in_.lastLine());
    }
    if (startsWith(word, "LENGTH")) {
        if (const int rc = givenOnce(kOnceLength, "LENGTH", in_.lastLine())) return rc;
        std::string value = word;
        double length = 0;
        int lengthLine = in_.lastLine();
        // LENGTH 5 and LENGTH=5 are both taken. In the first form the value is a word of its own
        // and is checked as it stands, in the second it is cut from the key.
        if (word == "LENGTH") {
            if (const int rc = keyValue("LENGTH", lengthLine, value)) return rc;
            lengthLine = in_.lastLine();
            if (const int rc = checkNumber(value, lengthLine, true)) return rc;
            length = leadingReal(value);
        } else {
            if (const int rc = checkNumber(word, lengthLine)) return rc;
            length = parseValueAfterEquals(word);
        }
        // (A non-finite length is refused with the file once it is read.)
        if (std::isfinite(length) && !(length > 0))
            return inputError(-2322, in_.lineNumber(), "LENGTH must be positive");
        // Far beyond any line the solvers' sums overflow (a zero pivot near 1e297 m).
        if (std::isfinite(length) && length * scale_ > kLongestLine) {
            // The limit holds in metres: 5e12 under MM is 5e9 m and refused, 5e11 is 5e8 m and
            // passes.
            char text[200];
            std::snprintf(text, sizeof text,
                          "LENGTH %s (%g m) is longer than any line a model is made for (at most "
                          "%g m)",
                          valueText(value).c_str(), length * scale_, kLongestLine);
            return inputError(-2322, lengthLine, text);
        }
        stack_->lineLength = length * scale_;
        stack_->lineLengthLine = in_.lineNumber();
        if (in_.readToken(word)) {
            if (in_.lastLine() == lengthLine) return extraWord(word, lengthLine, "LENGTH's value");
            if (startsWith(word, "LENGTH"))
                return givenOnce(kOnceLength, "LENGTH", in_.lastLine());
            // An OUTPUT met here is either the second one or a first one in the wrong place;
            // onceLines_ tells which, so that the message fits.
            if (word == "OUTPUT")
                return onceLines_[kOnceOutput] != 0
                           ? givenOnce(kOnceOutput, "OUTPUT", in_.lastLine())
                           : inputError(-2322, in_.lastLine(),
                                        "OUTPUT after LENGTH: the OUTPUT line comes first");
            rematch({word}, false);
        }
        return 0;
    }
    // Each of these keys is read with one value and dropped. The word after the value is the next
    // key, so when the loop ends, word holds one that still has to go back to the sections.
    while (word == "NUMOFLAYERSINPML" || word == "PMLABSORPTIONRATE" || word == "SOLUTIONATZ") {
        std::string value;
        if (!in_.readToken(value) || !in_.readToken(word)) return 0;
    }
    rematch({word}, false);
    return 0;
}

namespace {
// The solvers a run solves with; names with POLYIND, FDEV and EFEM are known and refused by the
// reader's final checks and the run.
const char* const kSolverNames[] = {"INDUCT:CUBE", "INDUCT:SFEM", "INDUCT:RAPHAEL",
                                    "INDUCT:DRANVEX", "INDUCT:KEBO"};
}  // namespace

// Serves both the SOLVER line in FREQUENCY and a SOLVER section. Names are compared in capitals,
// so the case in the file does not matter. POLYIND may stand anywhere in a name, EFEM only at its
// start, and FDEV must be the whole of it. solverNameLine_ is 0 until a name has been accepted;
// from then on another name is refused.
int ImpReader::takeSolverName(const std::string& name, int line) {
    const std::string upper = upperCased(name);
    bool known = upper.find("POLYIND") != std::string::npos || upper == "FDEV" ||
                 upper.compare(0, 4, "EFEM") == 0;
    for (const char* solver : kSolverNames) known = known || upper == solver;
    if (!known)
        return inputError(-1048, line,
                          "SOLVER " + name +
                              " names no solver of this program (INDUCT:CUBE, INDUCT:SFEM, "
                              "INDUCT:RAPHAEL, INDUCT:DRANVEX or INDUCT:KEBO)");
    if (solverNameLine_ != 0 && upper != solverName_)
        return inputError(-1048, line,
                          "SOLVER " + name + " is another solver than the SOLVER " + solverName_ +
                              " of line " + std::to_string(solverNameLine_) +
                              ": a run has one solver");
    solverName_ = upper;
    solverNameLine_ = line;
    return 0;
}

// keyValue is given -1048, so a missing name returns the same code as an unknown one. The name is
// copied as it was read, not in the capitals used for comparing.
int ImpReader::readSolver() {
    const int solverLine = in_.lastLine();
    if (const int rc = givenOnce(kOnceSolver, "SOLVER", solverLine)) return rc;
    std::string word;
    if (const int rc = keyValue("SOLVER", solverLine, word, false, -1048)) return rc;
    if (const int rc = takeSolverName(word, in_.lastLine())) return rc;
    copyText(settings_->solver, word);
    gSolverLine = in_.lastLine();
    seen_[kSecSolver] = true;
    return keyEnds("SOLVER", gSolverLine);
}

int ImpReader::readMeshSize() {
    if (const int rc = givenOnce(kOnceMeshSize, "MESHSIZE", in_.lastLine())) return rc;
    std::string word;
    if (const int rc = keyValue("MESHSIZE", in_.lastLine(), word)) return rc;
    const int valueLine = in_.lastLine();
    if (const int rc = checkNumber(word, valueLine)) return rc;
    double size = parseValueAfterEquals(word);
    // A size of 0, or below 1e-20 in amount, is replaced by 1, so the caller is never handed a
    // zero.
    if (std::fabs(size) < 1e-20) size = 1;
    if (meshSize_ != nullptr) *meshSize_ = size;
    seen_[kSecMeshSize] = true;
    return keyEnds("MESHSIZE", valueLine);
}

// The record is filled in place inside gc_, line by line, until the end of the file or a section
// word, which goes back to the loop. The keys may come in any order, and a repeated one keeps its
// last value.
int ImpReader::readGcModel() {
    GcModelRecord* model = gcModelVectorAppend(gc_, nullptr);
    // More GC models than the container holds: the file is refused, never overrun.
    if (model == nullptr) {
        std::printf("More than 9 GCMODELs are currently not supported.\n");
        return inputError(-2322, in_.lastLine(), "a tenth GCMODEL section");
    }
    std::string raw;
    while (in_.readTrimmedLine(raw)) {
        const ImpWords w = splitTokens(raw);
        if (w.empty()) continue;
        // Section words are left to the match further down. Keys are compared by their beginning
        // because a value may be joined to them, as in PW=3.
        if (impSectionIndex(w[0]) < 0)
            for (const ImpKeyRow& row : impKeyTable())
                if (row.place == ImpKeyPlace::kGcModel && startsWith(w[0], row.word.c_str())) {
                    // SIGMA = 5.8e7, SIGMA=5.8e7 and SIGMA 5.8e7 hold one value.
                    size_t values = valueText(w[0]).size() < w[0].size() &&
                                            !valueText(w[0]).empty()
                                        ? 1
                                        : 0;
                    // The value of SIGMA=5.8e7 is at index 0, that of SIGMA 5.8e7 at index 1 and
                    // that of SIGMA = 5.8e7 at index 2, since a lone = is not counted.
                    size_t first = values == 1 ? 0 : 1;
                    for (size_t i = 1; i < w.size(); ++i)
                        if (w[i] != "=") {
                            if (values == 0) first = i;
                            ++values;
                        }
                    // A line of more than three words ends the run as the format error.
                    if (const int rc = checkKeyLine(row.word, w, first, values, raw,
                                                    in_.lastLine()))
                        return w.size() > 3 ? endWithFormatError() : rc;
                    break;
                }
        if (w.size() > 3) return endWithFormatError();
        const int section = impSectionIndex(w[0]);
        if (section >= 0) {
            seen_[section] = true;
            rematch(w);
            break;
        }
        const int line = in_.lastLine();
        // These words must agree with the kGcModel rows of impKeyTable and with the chain of
        // assignments below. A key missing here is refused as unknown; one missing in the chain
        // would be read and lost.
        static const char* const kGcKeys[] = {"SIGMA",   "SRMS",   "PW",  "PH",
                                              "REFFREQ", "SRFREQ", "VER", "NUMSPH",
                                              "SPHRAD",  "M1",     "M2"};
        bool known = false;
        for (const char* key : kGcKeys) known = known || startsWith(w[0], key);
        if (!known) return inputError(-2322, line, w[0] + " is no GCMODEL key");
        const bool whole = startsWith(w[0], "VER") || startsWith(w[0], "NUMSPH");
        if (const int rc = whole ? checkCount(w.back(), line) : checkNumber(w.back(), line))
            return rc;
        // The last word holds the value in each of the three spellings, joined to its key or not.
        const double v = parseValueAfterEquals(w.back());
        const std::string& k = w[0];
        // SPHRAD is the one value rescaled here: 10 is stored as 1e-5. VER and NUMSPH are limited
        // to 32 bits before they are stored.
        if (startsWith(k, "SIGMA"))
            model->SIGMA = v;
        else if (startsWith(k, "SRMS"))
            model->SRMS = v;
        else if (startsWith(k, "PW"))
            model->PW = v;
        else if (startsWith(k, "PH"))
            model->PH = v;
        else if (startsWith(k, "REFFREQ"))
            model->REFFREQ = v;
        else if (startsWith(k, "SRFREQ"))
            model->SRFREQ = v;
        else if (startsWith(k, "VER"))
            model->VER = clampToInt32(v);
        else if (startsWith(k, "NUMSPH"))
            model->NUMSPH = static_cast<double>(clampToInt32(v));
        else if (startsWith(k, "SPHRAD"))
            model->SPHRAD = v * 1e-6;
        else if (startsWith(k, "M1"))
            model->M1 = v;
        else if (startsWith(k, "M2"))
            model->M2 = v;
    }
    // Without conductors there is no mean to take; the conductivity stays as given.
    if (model->SIGMA < 1e-20 && !conductors_.empty()) {
        // A SIGMA below 1e-20, such as 0, becomes the plain mean over the conductors read so far:
        // 5.8e7 and 4.2e7 give 5e7. The conductors therefore have to stand before the GCMODEL
        // section for this to take effect.
        double sum = 0;
        for (const ConductorRecord& c : conductors_) sum += c.conductivity;
        model->SIGMA = sum / static_cast<double>(conductors_.size());
    }
    seen_[kSecGcModel] = true;
    return 0;
}
