// CONDUCTORS section and the solution-setting keys of the .imp reader, with its final checks.

#include "ImpKeys.h"
#include "ImpReaderState.h"

#include "ErrorText.h"
#include "OrlaHelpers.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The values are indexes into kConductorKeys, so both must keep the same order. The order also
// carries meaning: a key up to kSigma takes a number, kPolygon ends the search loop, and each
// value is a bit position in a 32-bit mask, which leaves room for 32 keys.
enum ConductorKey {
    kX1, kY1, kZ1, kX2, kY2, kZ2, kX3, kY3, kZ3, kX4, kY4, kZ4,
    kSigma, kLayer, kSr, kGroup, kShape, kReturn, kSignal, kFloat, kPolygon
};

// Names are matched as prefixes in this order. No name begins another one, so the first match is
// the only one; a new key has to keep that true.
const char* const kConductorKeys[] = {"X1", "Y1", "Z1", "X2", "Y2", "Z2", "X3",
                                      "Y3", "Z3", "X4", "Y4", "Z4", "SIGMA", "LAYER",
                                      "SR", "GROUP", "SHAPE", "RETURN", "SIGNAL", "FLOAT", "POLYGON"};

// The kind picks both the check of the value and the type it is stored as. kInt16Wide cuts a value
// to 16 bits but fills a 32-bit member, kRealLength is scaled like a coordinate, and kIntAsReal
// puts a whole number into a double.
enum ValueKind { kInt16, kInt16Wide, kInt32, kInt8, kReal, kRealLength, kIntAsReal, kWord, kWordLower, kFirstChar, kLine };

// The offset is used without type information, so the kind must fit the member's real type; a
// wrong pair would write over neighbouring members and still compile.
struct SettingKey {
    const char* name;
    ValueKind kind;
    size_t offset;
};

// The member name is also the key word of the input. SOLVMODE and MODE are spelled out in the
// table because their members are named differently.
#define ORLA_KEY(field, kind) {#field, kind, offsetof(ModelSettings, field)}
const SettingKey kSettingKeys[] = {
    ORLA_KEY(INCLSCATT, kInt16),          ORLA_KEY(NEWSCATMODEL, kInt16),
    ORLA_KEY(SHRINKFACTOR, kReal),        ORLA_KEY(APPLYDLR, kInt16),
    ORLA_KEY(APPLYDLC, kInt16),           ORLA_KEY(RESIZEFLAG, kInt16),
    ORLA_KEY(DEGRESISTFLAG, kInt16),      ORLA_KEY(TEMP, kReal),
    ORLA_KEY(SKEW, kWordLower),           ORLA_KEY(INDUCTPOR, kLine),
    ORLA_KEY(CIRCUITTYPE, kWord),         ORLA_KEY(EQVTCKTNSEG, kInt32),
    ORLA_KEY(INDUCTPRECOND, kWord),       ORLA_KEY(INDUCTMAXREGRID, kInt32),
    ORLA_KEY(INDUCTRESIDERROR, kReal),    ORLA_KEY(INDUCTREGRIDTHRESH, kReal),
    ORLA_KEY(INDUCTREGRIDFAC, kReal),     ORLA_KEY(CUBEMAXREGRID, kInt32),
    ORLA_KEY(CUBERESIDERROR, kReal),      ORLA_KEY(CUBEREGRIDTHRESH, kReal),
    ORLA_KEY(CUBEREGRIDFAC, kReal),       ORLA_KEY(CUBEGRIDRESOL, kReal),
    ORLA_KEY(RAPHAELINITGRID, kInt32),    ORLA_KEY(RAPHAELITERCHGTOL, kReal),
    ORLA_KEY(RAPHAELREGRIDRATIO, kReal),  ORLA_KEY(RAPHAELMAXREGRID, kIntAsReal),
    ORLA_KEY(FDEVNUMMESHELEM, kInt32),    ORLA_KEY(FDEVFASTFRQSWEEP, kInt32),
    ORLA_KEY(FDEVXMIN, kRealLength),      ORLA_KEY(FDEVXMAX, kRealLength),
    ORLA_KEY(FDEVLEFTBDRY, kInt32),       ORLA_KEY(FDEVRIGHTBDRY, kInt32),
    ORLA_KEY(FDEVTOPBDRY, kInt32),        ORLA_KEY(FDEVBOTTOMBDRY, kInt32),
    ORLA_KEY(SFEMLFTBDRYCND, kInt32),     ORLA_KEY(SFEMRGTBDRYCND, kInt32),
    ORLA_KEY(SFEMTOPBDRYCND, kInt32),     ORLA_KEY(SFEMBTMBDRYCND, kInt32),
    ORLA_KEY(SFEMLFTBDRYDIM, kRealLength), ORLA_KEY(SFEMRGTBDRYDIM, kRealLength),
    ORLA_KEY(SFEMTOPBDRYDIM, kRealLength), ORLA_KEY(SFEMBTMBDRYDIM, kRealLength),
    ORLA_KEY(SFEMFREQEFFECT, kInt32),     ORLA_KEY(SFEMGLMESHSIZE, kReal),
    ORLA_KEY(SFEMGLMESHFACT, kReal),      ORLA_KEY(SFEMGEODECIMAL, kInt8),
    ORLA_KEY(SFEMSECONDORDER, kInt16Wide), ORLA_KEY(FDFILEOUTPUT, kInt16Wide),
    ORLA_KEY(FDFILEREFIMP, kReal),        ORLA_KEY(FDFILETLLENGTH, kRealLength),
    ORLA_KEY(QMLCFEXCLFREQ, kReal),       ORLA_KEY(ADDZEROFREQ, kInt32),
    ORLA_KEY(SHIFT1HZ2DC, kInt32),        {"SOLVMODE", kFirstChar, offsetof(ModelSettings, solvMode)},
    ORLA_KEY(GCTLMODELA, kInt16Wide),     ORLA_KEY(GCFREQDIV, kInt16Wide),
    ORLA_KEY(XFXLIKERLC, kInt16Wide),     ORLA_KEY(ENABLEMIMLAYERS, kInt16Wide),
    ORLA_KEY(ZERONEGATIVERES, kInt16Wide), ORLA_KEY(LEGACYRINTERP, kInt16Wide),
    ORLA_KEY(HILBERTOVERSAMPLE, kInt16Wide), ORLA_KEY(MOMFORHIGHFREQRES, kInt16Wide),
    ORLA_KEY(MOMMESHFACTOR, kInt16Wide),  ORLA_KEY(LOCATIONAWARESR, kInt16Wide),
    {"MODE", kInt16Wide, offsetof(ModelSettings, mode)},
};
#undef ORLA_KEY

constexpr int kSettingKeyCount = sizeof kSettingKeys / sizeof kSettingKeys[0];
static_assert(kSettingKeyCount == 65, "the reader's key table has 65 keys");

constexpr int kMaxSettingWords = 71;

// T must be the type that really stands at the offset; for a text member it is char, and the
// reference is to its first character.
template <typename T>
T& field(ModelSettings* s, size_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(s) + offset);
}

}  // namespace

namespace {
// Where each solution setting of the last read stands, for checks that come after the reader.
int gSettingLines[kSettingKeyCount];

// The SFEM mesher never finishes (or gives up) below this mesh factor.
constexpr double kSmallestMeshFactor = 1e-3;
}  // namespace

// 0 stands both for a key that was not given and for a word that is no key.
int impSettingLine(const char* key) {
    const int index = solutionSettingIndex(key);
    return index < 0 ? 0 : gSettingLines[index];
}

// Settings whose value no engine can use; 0 (not given) keeps the default.
int ImpReader::checkSettingValue(int key, int line) const {
    const SettingKey& k = kSettingKeys[key];
    if (std::strcmp(k.name, "MODE") == 0) {
        // 0, 1 and the R-scaling runs from 20 name a flow; any other value (negative ones,
        // 2 to 19, and what does not fit the setting's 16 bits) would run silently as MODE 0.
        const long mode = modeValue_;
        if (mode != 0 && mode != 1 && !(mode >= 20 && mode <= INT16_MAX))
            return inputError(-1044, line,
                              "MODE " + std::to_string(mode) +
                                  " is not supported (0, 1, or 20 to 32767 for the R-scaling "
                                  "runs)");
        return 0;
    }
    // This test has to come before the read below, which takes the member as a double; the integer
    // and text kinds would be misread.
    if (k.kind != kReal) return 0;
    const double v = field<double>(settings_, k.offset);
    const std::string name = k.name;
    if (name == "CUBEGRIDRESOL" && v < 0)
        return inputError(-2322, line, "CUBEGRIDRESOL must be positive");
    if (name == "SFEMGLMESHFACT" && v < 0)
        return inputError(-2322, line, "SFEMGLMESHFACT must be positive");
    // 0.0005 is refused and 0.001 passes, as does 0, which means the key was not given a value of
    // its own.
    if (name == "SFEMGLMESHFACT" && v > 0 && v < kSmallestMeshFactor)
        return inputError(-2322, line,
                          "SFEMGLMESHFACT below 0.001 asks for a mesh no run can finish");
    return 0;
}

// Compares only the length of the key name, so "X2=0.35" gives 3, the index of X2, and "SIGNALS"
// gives that of SIGNAL. Whether the rest of the word is acceptable is left to conductorKeyOf.
int conductorFieldIndex(const char* word) {
    for (int i = 0; i <= kPolygon; ++i)
        if (std::strncmp(word, kConductorKeys[i], std::strlen(kConductorKeys[i])) == 0) return i;
    return -1;
}

namespace {
// The key of a word of a conductor line, or -1: a value key is its name followed by '=' (LAYER,
// GROUP and SHAPE by a prefix of their own), a kind or POLYGON the whole word.
int conductorKeyOf(const std::string& word) {
    const int key = conductorFieldIndex(word.c_str());
    if (key < 0) return -1;
    const size_t n = std::strlen(kConductorKeys[key]);
    switch (key) {
        case kLayer:
        case kGroup:
        case kShape:
            return key;
        case kReturn:
        case kSignal:
        case kFloat:
        case kPolygon:
            return word.size() == n ? key : -1;
        default:
            // "SIGMA=5" has its '=' right after the five letters and passes; "SIGMA" alone and
            // "X25=1" do not, the latter because a 5 stands where the '=' should be.
            return word.size() > n && word[n] == '=' ? key : -1;
    }
}
}  // namespace

int solutionSettingCount() {
    return kSettingKeyCount;
}

// The index is not checked: it must lie from 0 to solutionSettingCount() - 1, as it must for
// solutionSettingKind.
const char* solutionSettingName(int index) {
    return kSettingKeys[index].name;
}

// N is a real number, W a single word, L the rest of the line; the remaining kinds, kIntAsReal
// among them, are whole numbers and give C.
char solutionSettingKind(int index) {
    switch (kSettingKeys[index].kind) {
        case kReal:
        case kRealLength:
            return 'N';
        case kWord:
        case kWordLower:
        case kFirstChar:
            return 'W';
        case kLine:
            return 'L';
        default:
            return 'C';
    }
}

// The whole word must match, capitals included, unlike the prefix match of the conductor keys. The
// index found is also the key's place in gSettingLines.
int solutionSettingIndex(const char* word) {
    for (int i = 0; i < kSettingKeyCount; ++i)
        if (std::strcmp(word, kSettingKeys[i].name) == 0) return i;
    return -1;
}

int ImpReader::readConductors() {
    // A word left on the CONDUCTORS line (such as TRAPEZOID) has no effect. A section met
    // again after a conductor line is read as the first one: its conductors join the list.
    restOfSectionLine();
    // Only the names are forgotten. groupCounter_ runs on, so a further section does not hand out
    // the numbers of an earlier one again.
    groups_.clear();
    seen_[kSecConductors] = true;
    std::string raw;
    for (int line = in_.lineNumber(); in_.readTrimmedLine(raw); line = in_.lineNumber()) {
        conductorLine_ = line;
        const ImpWords w = splitTokens(raw);
        if (w.empty()) continue;
        // A line of one or two words ends the list, unless it opens a POLYGON whose points
        // follow on lines of their own.
        if (w.size() <= 2 && w[0] != "POLYGON") {
            // This holds for lines of conductor keys as well: a line that goes on with the keys of
            // a conductor needs at least three words.
            rematch(w);
            break;
        }
        if (const int rc = conductorLine(w)) return rc;
    }
    return 0;
}

// keysGiven_ grows in step with conductors_, so the last entry of one belongs to the last entry of
// the other. Clearing the record matters: polygonLine frees the point arrays, which must be null
// the first time. A group of -1 means not numbered yet, and 0 is the RETURN group.
void ImpReader::appendConductor(int16_t group) {
    ConductorRecord c{};
    c.index = static_cast<int32_t>(conductors_.size());
    c.groupID = group;
    c.sourceLine = conductorLine_;
    std::strcpy(c.shape, "RECTANGLE");
    conductors_.push_back(c);
    keysGiven_.push_back(0);
}

// Works through the words from left to right. RETURN, SIGNAL and FLOAT each append a conductor,
// and the keys that follow fill the last one, so a line may hold several conductors and a
// conductor may span several lines. POLYGON takes over the rest of the line.
int ImpReader::conductorLine(const ImpWords& w) {
    for (size_t i = 0; i < w.size(); ++i) {
        const std::string& word = w[i];
        // A word that begins a comment ends the line's words, as it does between sections.
        if (i > 0 && std::strchr("!#*", word[0]) != nullptr) break;
        const int key = conductorKeyOf(word);
        // "X2=0,35" is split at its comma: the 35 is what is left of a number. The line's text
        // is looked up only then, since finding it walks the file.
        if (key < 0 && i > 0 && std::isdigit(static_cast<unsigned char>(word[0])) != 0) {
            const std::string comma = decimalCommaNumber(in_.lineText(conductorLine_));
            if (!comma.empty())
                return inputError(-2322, conductorLine_,
                                  w[i - 1] + ": " + decimalCommaRefusal(comma));
        }
        if (key < 0)
            return inputError(-2322, conductorLine_,
                              word +
                                  " is no conductor key (SIGNAL, RETURN, FLOAT, X1= to Z4=, "
                                  "SIGMA=, LAYER, SR=, GROUP=, SHAPE=, POLYGON)");
        switch (key) {
        case kPolygon:
            if (i != 0 || conductors_.empty())
                return inputError(-2330, conductorLine_,
                                  "POLYGON must be the first word of its line and follow a "
                                  "conductor");
            return polygonLine(w);
        case kReturn:
        case kSignal:
            // Refusing these keeps the floats together at the end of the list, so the single index
            // in floatMarker_ is enough to tell them apart.
            if (floatMarker_ != 0)
                return inputError(-2334, conductorLine_, "a " + word + " after a FLOAT");
            if (const int rc = checkConductorRoom()) return rc;
            appendConductor(key == kReturn ? 0 : -1);
            continue;
        case kFloat:
            // A float is not allowed to be conductor 0, which frees the value 0 of floatMarker_ to
            // mean that there is none.
            if (conductors_.empty())
                return inputError(-2334, conductorLine_, "a FLOAT before any other conductor");
            if (const int rc = checkConductorRoom()) return rc;
            // Taken before the append, the size is the index of the first float: after two other
            // conductors it is 2. Later floats leave it alone.
            if (floatMarker_ == 0) floatMarker_ = static_cast<int>(conductors_.size());
            appendConductor(-1);
            continue;
        default:
            break;
        }
        // Keys act on the last conductor (a conductor's keys may go on over more lines); one
        // before the first conductor would be dropped and the model made without it.
        if (conductors_.empty())
            return inputError(-2322, conductorLine_,
                              word + " stands before any conductor: a conductor line begins "
                                     "with SIGNAL, RETURN or FLOAT");
        // The coordinates and SIGMA may be any number, SR must pass as a count since it ends in a
        // 16-bit integer, and LAYER, GROUP and SHAPE carry text that is not checked as a number.
        if (key <= kSigma || key == kSr) {
            if (const int rc = key == kSr ? checkCount(word, conductorLine_)
                                          : checkNumber(word, conductorLine_))
                return rc;
        }
        // One bit for each key of this conductor, X1 being bit 0. The mask lives as long as the
        // conductor is the last one, so a repeat on a later line is caught too.
        const uint32_t bit = 1u << key;
        if ((keysGiven_.back() & bit) != 0)
            return inputError(
                -2322, conductorLine_,
                word + ": " + kConductorKeys[key] + " is given twice for this conductor");
        keysGiven_.back() |= bit;
        ConductorRecord& c = conductors_.back();
        const double v = parseValueAfterEquals(word);
        const double len = v * scale_;
        switch (key) {
        case kX1: c.originX = len; break;
        case kY1: c.originY = len; break;
        case kZ1: c.originZ = len; break;
        // The record keeps an origin and sizes, not corners: X1=2 and X2=5 at scale 1 give a width
        // of 3. The subtraction uses the origin as it stands now, so X1, Y1 and Z1 have to come
        // before the keys that are measured from them.
        case kX2: c.width = len - c.originX; break;
        case kY2: c.length = len - c.originY; break;
        case kZ2: c.height = len - c.originZ; break;
        // X3 makes the conductor a trapezoid but is only remembered, since the top edge needs X4
        // as well. With X1=0, X3=8 and X4=2 the top is 6 wide and starts 2 from the origin, which
        // requires X3 to be read before X4.
        case kX3:
            std::strcpy(c.shape, "TRAPEZOIDAL");
            lastX3_ = len;
            break;
        case kZ3: c.height = len - c.originZ; break;
        case kX4:
            c.topWidth = lastX3_ - len;
            c.topOffset = len - c.originX;
            break;
        // Conductivity is no length, so it takes the plain value and not the scaled one.
        case kSigma: c.conductivity = v; break;
        // What follows the ninth character of the word is kept, cut to the size of the member; a
        // word of nine characters or fewer leaves the name empty.
        case kLayer:
            std::snprintf(c.layer, sizeof c.layer, "%s", word.size() > 9 ? word.c_str() + 9 : "");
            break;
        case kSr: c.SR = clampToInt16(v); break;
        case kGroup:
            if (const int rc = groupWord(word)) return rc;
            break;
        case kShape:
            std::snprintf(c.shape, kOrlaTextSize, "%s", word.size() > 6 ? word.c_str() + 6 : "");
            break;
        default:
            break;  // Y3, Y4, Z4
        }
    }
    return 0;
}

// Group numbers are 16-bit: no more conductors than they can number.
int ImpReader::checkConductorRoom() const {
    // The test runs before the append: 32766 conductors leave room for one more, 32767 do not.
    if (conductors_.size() < static_cast<size_t>(INT16_MAX)) return 0;
    return inputError(-2322, conductorLine_,
                      "more than " + std::to_string(INT16_MAX) + " conductors");
}

// Gives the last conductor its group number. Signals that name the same group share one number
// through the lookup in groups_, while a float gets a new number whatever its word says.
int ImpReader::groupWord(const std::string& word) {
    ConductorRecord& c = conductors_.back();
    // Group 0 marks a RETURN, which has its number from the moment it is appended.
    if (c.groupID == 0) return inputError(-2332, conductorLine_, "a RETURN conductor has a GROUP");
    std::string name;
    // While no float has been met the last conductor must be a signal, as returns were turned away
    // above; afterwards it must be a float.
    if (floatMarker_ == 0) {
        name = word.size() > 6 ? word.substr(6) : "";
        for (const GroupName& g : groups_)
            if (g.name == name) {
                c.groupID = static_cast<int16_t>(g.number);
                return 0;
            }
    } else {
        // The running counter makes the name different for each float: with groupCounter_ at 3 the
        // name is "*_FLT_#3*" and the number given below is 4.
        name = "*_FLT_#" + std::to_string(groupCounter_) + "*";
    }
    // The group table has a fixed size in the file format; more names refuse the file.
    if (groups_.size() >= static_cast<size_t>(kMaxGroupNames))
        return inputError(-2322, conductorLine_,
                          "more than " + std::to_string(kMaxGroupNames) + " GROUP names");
    // The counter is raised before use, so the numbers stay clear of 0, which belongs to the
    // returns.
    groups_.push_back({name, ++groupCounter_});
    c.groupID = static_cast<int16_t>(groupCounter_);
    return 0;
}

// Appends the x z pairs of one line, from word first on, to arrays with room for total points. The
// tests all come before the first write, so after a refusal read and the arrays are unchanged;
// read carries the position from line to line.
int ImpReader::readPointPairs(const ImpWords& w, size_t first, int total, int& read, double* xs,
                              double* zs) {
    // The size test comes first because the subtraction is unsigned and would wrap round on a
    // shorter line.
    if (w.size() < first || (w.size() - first) % 2 != 0) return -2330;
    // The POLYGON line itself (first = 2) may hold no points, but a line that continues it must
    // bring at least one pair.
    if (first == 0 && w.empty()) return -2330;
    // With 5 points announced and 3 read, a line of six numbers would make 6 and is refused whole
    // instead of being read up to the limit.
    if (read + static_cast<long>((w.size() - first) / 2) > total) return -2330;
    for (size_t i = first; i + 1 < w.size(); i += 2) {
        xs[read] = leadingReal(w[i]) * scale_;
        zs[read] = leadingReal(w[i + 1]) * scale_;
        ++read;
    }
    return 0;
}

namespace {
// What is wrong with a line of a POLYGON's points: counts announced and found, and the line.
std::string polygonFault(int total, int read, const ImpWords& w, size_t first, int polygonLine,
                         int line) {
    const size_t words = w.size() > first ? w.size() - first : 0;
    std::string what = "the POLYGON";
    if (line != polygonLine) what += " of line " + std::to_string(polygonLine);
    what += " announces " + std::to_string(total) + " points and " + std::to_string(read) +
            " came before this line, ";
    if (words == 0) return what + "which holds none: its points come as x z pairs";
    // A word that is no number where the points were to go on (the next section, say): the
    // points ended short of their count.
    for (size_t i = first; i < w.size(); ++i) {
        // The word is a number only if strtod used it up: an end pointer still at the start means
        // no number at all, and one before the terminator means text behind it, as in "12abc".
        char* end = nullptr;
        std::strtod(w[i].c_str(), &end);
        if (end == w[i].c_str() || *end != '\0')
            return what + "which holds " + w[i] + ", not a number: " +
                   (line == polygonLine
                        ? std::string("its points come as x z pairs")
                        : "the points end " + std::to_string(total - read) + " short of the count");
    }
    // Tested after the words themselves, so that a section word in the wrong place is named in the
    // message and not merely counted.
    if (words % 2 != 0)
        return what + "which holds " + std::to_string(words) +
               (words == 1 ? " number" : " numbers") +
               ": an odd count, but its points come as x z pairs";
    // What is left is a line with too many points: 4 announced, 3 read and two pairs here are
    // reported as "2 more: 5 in all".
    return what + "which holds " + std::to_string(words / 2) +
           " more: " + std::to_string(read + static_cast<long>(words / 2)) + " in all";
}
}  // namespace

// Attaches an outline to the last conductor. The second word gives the number of points; pairs may
// start on the same line and go on over the next ones until that number is reached, so this method
// may read far beyond the line it was given.
int ImpReader::polygonLine(const ImpWords& w) {
    if (w.size() > 1)
        if (const int rc = checkCount(w[1], conductorLine_)) return rc;
    ConductorRecord& c = conductors_.back();
    const double n = w.size() > 1 ? parseValueAfterEquals(w[1]) : 0;
    // The negated form refuses a NaN as well, and the upper limit is what the 16-bit pointCount
    // can hold.
    if (!(n >= 1 && n <= INT16_MAX))
        return inputError(-2330, conductorLine_, "a POLYGON needs 1 to 32767 points");
    const int total = static_cast<int>(n);
    // A second POLYGON for the same conductor replaces the first; on a new conductor the pointers
    // are null and free does nothing. The record owns both arrays as C memory, so they must not
    // come from new.
    std::free(c.polyX);
    std::free(c.polyZ);
    c.polyX = static_cast<double*>(checkedCalloc(static_cast<size_t>(total), sizeof(double)));
    c.polyZ = static_cast<double*>(checkedCalloc(static_cast<size_t>(total), sizeof(double)));
    c.pointCount = static_cast<int16_t>(total);
    std::strcpy(c.shape, "POLYGON");
    int read = 0;
    // The shape of the line is tested before its words, so a wrong count or a stray section word
    // gets the message of polygonFault, which knows the points, and not the plain one for a bad
    // number.
    if (readPointPairs(w, 2, total, read, c.polyX, c.polyZ) != 0)
        return inputError(-2330, conductorLine_,
                          polygonFault(total, read, w, 2, conductorLine_, conductorLine_));
    for (size_t i = 2; i < w.size(); ++i)
        if (const int rc = checkNumber(w[i], conductorLine_, true)) return rc;
    std::string raw;
    // Only a full count ends the loop. The conductor list goes on with the line after the last
    // pair.
    while (read < total) {
        if (!in_.readTrimmedLine(raw))
            return inputError(-2330, in_.lastLine(),
                              "the file ends inside the POLYGON's points: line " +
                                  std::to_string(conductorLine_) + " announces " +
                                  std::to_string(total) + ", " + std::to_string(read) +
                                  " were found");
        const ImpWords more = splitTokens(raw);
        if (readPointPairs(more, 0, total, read, c.polyX, c.polyZ) != 0)
            return inputError(-2330, in_.lastLine(),
                              polygonFault(total, read, more, 0, conductorLine_, in_.lastLine()));
        for (const std::string& word : more)
            if (const int rc = checkNumber(word, in_.lastLine(), true)) return rc;
    }
    return 0;
}

// Signal and float conductors without a group take the next numbers after the named groups,
// so they never share a number with a named group (numbers 1, 2, 3 ... when none is named).
int ImpReader::numberUngroupedConductors() {
    // With a geometry file set nothing is numbered here and conductors keep the group -1.
    if (settings_->geomFile[0] != '\0') return 0;
    for (ConductorRecord& c : conductors_) {
        // With groupCounter_ at 2, two conductors still at -1 get 3 and 4. It must run after the
        // whole list is read, as it is the counter's last value that clears the named groups.
        if (c.groupID != -1) continue;
        if (groupCounter_ >= INT16_MAX) return -2322;
        c.groupID = static_cast<int16_t>(++groupCounter_);
    }
    return 0;
}

// Reads the value of one key, checks it by its kind and stores it at the key's offset. The first
// switch only refuses and the second only stores, so a value turned down there has not touched the
// settings.
int ImpReader::settingValue(int key) {
    const SettingKey& k = kSettingKeys[key];
    // This kind keeps the text with its blanks, so it must not go through readToken. When no text
    // can be read the member stays as it was.
    if (k.kind == kLine) {
        std::string text;
        if (in_.readRestOfLine(text))
            std::snprintf(&field<char>(settings_, k.offset), kOrlaTextSize, "%s", text.c_str());
        return 0;
    }
    // Noted before the value is read, since the value may stand on a later line; a missing value
    // is reported at its key.
    const int keyLine = in_.lastLine();
    std::string word;
    if (!in_.readToken(word)) word.clear();
    // The next key, a section word or END is not this key's value: the value is missing.
    if (!word.empty() && isReaderKey(word))
        return inputError(-2322, keyLine,
                          std::string(k.name) + " has no value (" + word + " follows it on line " +
                              std::to_string(in_.lastLine()) + ")");
    switch (k.kind) {
        case kInt16:
        case kInt16Wide:
        case kInt32:
        case kInt8:
        case kIntAsReal:
            if (word.empty())
                return inputError(-2322, keyLine, std::string(k.name) + " has no value");
            if (const int rc = checkCount(word, in_.lastLine())) return rc;
            break;
        case kReal:
        case kRealLength:
            if (word.empty())
                return inputError(-2322, keyLine, std::string(k.name) + " has no value");
            if (const int rc = checkNumber(word, in_.lastLine(), true)) return rc;
            break;
        default:
            break;
    }
    const double real = leadingReal(word);
    // A whole number as written ("41", "1e3"); the fields below hold what fits.
    const long integer = static_cast<long>(std::max(-1e18, std::min(1e18, real)));
    // Kept before the cut to 16 bits below, because checkSettingValue has to judge what was
    // written: 65537 would be stored as 1 and pass for a valid mode.
    if (std::strcmp(k.name, "MODE") == 0) modeValue_ = integer;
    switch (k.kind) {
    case kInt16: field<int16_t>(settings_, k.offset) = static_cast<int16_t>(integer); break;
    // The inner cast cuts to 16 bits and the result is widened again, so 70000 is stored as 4464.
    case kInt16Wide: field<int32_t>(settings_, k.offset) = static_cast<int16_t>(integer); break;
    case kInt32: field<int32_t>(settings_, k.offset) = static_cast<int32_t>(integer); break;
    case kInt8: field<int8_t>(settings_, k.offset) = static_cast<int8_t>(integer); break;
    case kReal: field<double>(settings_, k.offset) = real; break;
    // The scale in force at this moment is applied, so it has to be known before the settings are
    // read.
    case kRealLength: field<double>(settings_, k.offset) = real * scale_; break;
    case kIntAsReal: field<double>(settings_, k.offset) = static_cast<double>(integer); break;
    case kWord:
        std::snprintf(&field<char>(settings_, k.offset), kOrlaTextSize, "%s", word.c_str());
        break;
    case kWordLower: {
        std::string lower = word;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::snprintf(&field<char>(settings_, k.offset), kOrlaTextSize, "%s", lower.c_str());
        break;
    }
    case kFirstChar: field<char>(settings_, k.offset) = word.empty() ? '\0' : word[0]; break;
    case kLine: break;
    }
    return 0;
}

std::string givenAgainText(const std::string& word, int firstLine) {
    return word + " is given again (first on line " + std::to_string(firstLine) +
           "): a setting is given once";
}

// Has to run before the keys of a read are taken. Besides the defaults it clears the line table,
// without which a key of an earlier read would be refused as given twice. Settings not named here,
// such as TEMP, keep the value they hold.
void ImpReader::presetSolutionSettings() {
    ModelSettings* s = settings_;
    s->SHRINKFACTOR = 1.0;
    s->INCLSCATT = s->NEWSCATMODEL = s->APPLYDLR = s->APPLYDLC = 1;
    s->FDFILEOUTPUT = 0;
    s->FDFILETLLENGTH = s->FDFILEREFIMP = s->QMLCFEXCLFREQ = 0;
    s->ADDZEROFREQ = s->SHIFT1HZ2DC = s->XFXLIKERLC = s->ENABLEMIMLAYERS = 0;
    s->ZERONEGATIVERES = s->LOCATIONAWARESR = s->mode = s->GCTLMODELA = s->GCFREQDIV = 0;
    s->LEGACYRINTERP = s->HILBERTOVERSAMPLE = s->SFEMSECONDORDER = 0;
    s->MOMFORHIGHFREQRES = s->MOMMESHFACTOR = 1;
    s->INDUCTPOR[0] = '\0';
    std::fill(std::begin(gSettingLines), std::end(gSettingLines), 0);
    settingWords_ = 0;
    settingValueLine_ = 0;
}

// Takes setting words until SOLVER, another section word, END or the end of the file. SOLVER
// passes control on to readSolver, whose result becomes this one's.
int ImpReader::readSolutionSettingSection() {
    if (const int rc = givenOnce(kOnceSolutionSetting, "SOLUTIONSETTING", in_.lastLine()))
        return rc;
    seen_[kSecSolutionSetting] = true;
    std::string word;
    while (in_.readToken(word)) {
        const int section = impSectionIndex(word);
        if (section == kSecSolver) return readSolver();
        // END, or a section, ends the settings before any SOLVER line.
        if (section >= 0 || word == "END") {
            // The word that ended the section is handed to rematch, since it has been read but
            // belongs to what comes next.
            rematch({word}, false);
            return 0;
        }
        if (const int rc = settingWord(word, false)) return rc;
    }
    return 0;
}

// Handles one word in one of three ways: a key is stored and checked, a word that gives the mesh
// size sets it, and anything else is refused. first marks the word that stood right after the
// solver, for which looser rules hold.
int ImpReader::settingWord(std::string word, bool first) {
    const int key = solutionSettingIndex(word.c_str());
    const int line = in_.lastLine();
    // Keys and mesh size words count, the values read along with them do not: the 71st word still
    // passes and the 72nd is refused.
    if (++settingWords_ > kMaxSettingWords)
        return inputError(-2322, line,
                          "more than " + std::to_string(kMaxSettingWords) +
                              " solution settings: " + word + " and what follows would be lost");
    if (key >= 0) {
        if (gSettingLines[key] != 0)
            return inputError(-2322, line, givenAgainText(word, gSettingLines[key]));
        // The line doubles as the mark that the key was given, and impSettingLine reports it after
        // the read.
        gSettingLines[key] = line;
        if (const int rc = settingValue(key)) return rc;
        if (nonFiniteNumbers() > 0) return nonFiniteNumberError();
        if (const int rc = checkSettingValue(key, line)) return rc;
        // This is the line where the value ended, not the key. A further word on that line is
        // refused as a second value instead of being taken for a mesh size.
        settingValueLine_ = in_.lastLine();
        return 0;
    }
    // Such a word is accepted without a look at its meaning, and as it is no number the size below
    // normally becomes 1.
    const bool taken = first && (rlgrpGeometry_ || word == "END");
    if (!taken) {
        if (rlgrpGeometry_ && word == "SOLVER") {
            // A geometry file's settings begin as any file's do; its solver is SFEM's.
            if (!in_.readToken(word)) word.clear();
        } else if (word == "MESHDENSITY") {
            // The value replaces the word itself, so the code at the end treats it like a number
            // that stood alone.
            if (!in_.readToken(word)) return inputError(-2322, line, "MESHDENSITY has no value");
            if (const int rc = checkCount(word, in_.lastLine())) return rc;
        } else if (isNumberText(word)) {
            if (line == settingValueLine_)
                return extraWord(word, line, "the setting's value");
            if (const int rc = checkCount(word, line)) return rc;
        } else {
            // A word after a value on its line: the setting takes one value.
            if (line == settingValueLine_ && !isReaderKey(word))
                return extraWord(word, line, "the setting's value");
            // Words of the FREQUENCY section met again.
            if (word == "SOLVER" && onceLines_[kOnceSolver] != 0)
                return givenOnce(kOnceSolver, word, line);
            if (word == "OUTPUT" && onceLines_[kOnceOutput] != 0)
                return givenOnce(kOnceOutput, word, line);
            if (word.compare(0, 6, "LENGTH") == 0 && onceLines_[kOnceLength] != 0)
                return givenOnce(kOnceLength, "LENGTH", line);
            // A word that ended the sections early: name the section it stands before.
            for (int sec : {kSecFrequency, kSecSolutionSetting})
                if (first && !seen_[sec] && !rlgrpGeometry_)
                    return inputError(-2322, line,
                                      word + " is no section word nor solution setting: the "
                                             "sections end here, before " +
                                          impSectionWord(sec));
            return inputError(-2322, line, word + " is no solution setting (nor a section word)");
        }
    }
    // A word that is no key sets the mesh size from its value (1 when none).
    double size = isNumberText(word) ? std::trunc(leadingReal(word)) : 0.0;
    // A mesh size of 0 becomes 1 as well.
    if (std::fabs(size) < 1e-20) size = 1;
    if (meshSize_ != nullptr) *meshSize_ = size;
    settingValueLine_ = in_.lastLine();
    return 0;
}

// Takes over after the solver with a word already read, works through the remaining settings and
// closes with finalChecks. An empty word means there is nothing more to read; the checks are made
// even so.
int ImpReader::readSolutionSettings(std::string word) {
    ModelSettings* s = settings_;
    s->hasEnclosure = hasEnclosure_ ? 1 : 0;
    // The index of the first float, or 0 when there is none.
    s->firstFloat = floatMarker_;

    bool have = !word.empty();
    // The raw SOLUTIONSETTING line of a geometry file, or END right after the solver, stands
    // first and only sets the mesh size to 1; any other word is a key, a mesh size (a whole
    // number on a line of its own, or after MESHDENSITY) or refused.
    bool first = true;
    while (have) {
        const bool end = word == "END";
        // An END that stands first still passes through settingWord, which sets the mesh size to
        // 1; a later END stops the loop below without being handled as a setting.
        if (const int rc = settingWord(word, first)) return rc;
        if (end) {
            warnAfterEnd();
            break;
        }
        first = false;
        have = in_.readToken(word);
        if (have && word == "END") {
            warnAfterEnd();
            break;
        }
        // A word that starts with a byte outside ASCII ends the settings without a message.
        if (have && static_cast<unsigned char>(word[0]) > 127) break;
    }
    // Done ahead of the checks: with mode 0 the INDUCTPOR test in finalChecks does not stop an
    // FDEV run, whose own refusal comes last.
    if (std::strcmp(s->solver, "FDEV") == 0) s->mode = 0;
    return finalChecks();
}

// Tests that need several settings together, so it must run once all of them are read. A refusal
// prints its text here and returns the exit status; one setting, QMLCFEXCLFREQ, may be reset
// instead of refused.
int ImpReader::finalChecks() {
    ModelSettings* s = settings_;
    const bool noProcessFile = s->processFile[0] == '\0';
    // A floatMarker_ of 1 means that a single conductor stands before the first float. The three
    // cases share one error text, and the POLYIND solver gets a line of its own ahead of it.
    if (std::strstr(s->solver, "POLYIND") != nullptr || floatMarker_ == 1 || hasEnclosure_) {
        if (std::strstr(s->solver, "POLYIND") != nullptr) {
            reported_ = true;
            std::fprintf(stderr,
                         "ORLA input error: line %d: SOLVER %s is a POLYIND solver, which this "
                         "program does not have (INDUCT:CUBE, INDUCT:SFEM, INDUCT:RAPHAEL, "
                         "INDUCT:DRANVEX or INDUCT:KEBO)\n",
                         solverNameLine_, s->solver);
        }
        std::fprintf(stderr, "%s\n", errorText(-1048));
        return kOrlaExitStatusOne;
    }
    // Without a process file the single frequency is kept only for a run with a nonzero mode and
    // LCF output, in any case of letters. Otherwise it goes back to 0, its value for not given.
    if (s->QMLCFEXCLFREQ != 0 && noProcessFile &&
        !(s->mode != 0 && outputFormat_ != nullptr && strcasecmp(outputFormat_, "lcf") == 0)) {
        std::fprintf(stderr, "ORLA input warning: Ignoring QMLCFEXCLFREQ in input.\n");
        s->QMLCFEXCLFREQ = 0;
    }
    if (s->INDUCTPOR[0] != '\0' && s->mode != 0) {
        std::fprintf(stderr, "%s\n", errorText(-2602));
        return kOrlaExitStatusOne;
    }
    if (noProcessFile && std::strstr(s->solver, "CUBE") != nullptr)
        std::fprintf(stderr,
                     "ORLA warning: For off-chip capacitance modeling, you should use induct:sfem\n"
                     "instead of induct:cube for better accuracy unless the former fails.\n");
    if (s->GCTLMODELA == 0 && s->GCFREQDIV != 0) {
        std::fprintf(stderr, "ORLA error: GCFREQDIV requires GCTLMODELA\n");
        return kOrlaExitStatusOne;
    }
    if (s->GCTLMODELA != 0 && s->GCFREQDIV != 0) {
        // Without a GC record the version counts as 0 and the setting is refused just below.
        const int version = gc_ != nullptr && gc_->count > 0 ? gc_->items[gc_->count - 1].VER : 0;
        if (version != 1 && version != 3) {
            std::fprintf(stderr, "ORLA error: GCFREQDIV is supported with GC models version 1 and 3 only.\n");
            return kOrlaExitStatusOne;
        }
        if (s->MOMFORHIGHFREQRES == 0) {
            std::fprintf(stderr, "ORLA error: MoM solver is required by GCFREQDIV.\n");
            return kOrlaExitStatusOne;
        }
        // A value of 0 does not reach this point, so 1 is the one value singled out here.
        if (s->GCFREQDIV == 1) {
            std::fprintf(stderr, "ORLA error: GCFREQDIV needs to be > 1 or 0.\n");
            return kOrlaExitStatusOne;
        }
    }
    if (std::strcmp(s->solver, "FDEV") == 0 || std::strcmp(s->solver, "EFEM") == 0) {
        std::fprintf(stderr, "%s\n", errorText(-1048));
        return kOrlaExitStatusOne;
    }
    return 0;
}
