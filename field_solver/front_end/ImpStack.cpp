// STACK section of the .imp reader: planes, ILD layers (bottom-up), process file, enclosure.

#include "ImpReaderState.h"

#include "OrlaHelpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

double planeThickness(const PlaneRecord* plane) {
    return plane != nullptr ? plane->thickness : 0;
}

bool startsWith(const std::string& word, const char* prefix) {
    return word.compare(0, std::strlen(prefix), prefix) == 0;
}

bool opensFileName(int c) {
    return std::isalpha(c) || c == '/' || c == '\\';
}

enum PlaneKind { kTopPlane, kSubstrate, kBackPlane };

}  // namespace

// The rest of a STACK line names the process file when it holds a letter, '/' or '\'; the name
// starts at its first non-blank character, so relative paths keep their "./" and "../". The
// line's last character (its newline) is dropped.
void ImpReader::processFileFrom(const std::string& rest) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    size_t named = 0;
    while (named < end && !opensFileName(static_cast<unsigned char>(rest[named]))) ++named;
    const size_t at = rest.find_first_not_of(" \t", 0);
    if (named >= end || at == std::string::npos) {
        settings_->processFile[0] = '\0';
        return;
    }
    std::string name = rest.substr(at);
    if (!name.empty()) name.pop_back();
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    std::snprintf(settings_->processFile, kOrlaTextSize, "%s", name.c_str());
    noteProcessFileLine(in_.lastLine());
}

// Comment lines right after the STACK line are passed over; the line after them is read whole.
// Reading it from its first 'T' on, as a TOPPLANE line would be, dropped a layer line without a
// 'T' unseen and made a SUBSTRATE line read as "TRATE".
void ImpReader::positionAfterStackLine() {
    for (;;) {
        int c = in_.get();
        if (c != '*' && c != '#') {
            if (c != EOF) in_.unget(c);
            return;
        }
        while (c != EOF && c != '\n') c = in_.get();
        if (c == EOF) return;
    }
}

int ImpReader::readStack() {
    if (scale_ == 0)
        return inputError(-2322, in_.lastLine(), "STACK needs a LINEARUNITS line before it");
    if (const int rc = givenOnce(kOnceStack, "STACK", in_.lastLine())) return rc;
    processFileFrom(restOfSectionLine());
    positionAfterStackLine();

    std::vector<LayerRecord> layers;
    std::vector<int> layerLines;
    std::vector<std::pair<double, int>> planeLines;  // thickness as read, line
    std::string raw;
    int topPlaneLine = 0, substrateLine = 0;
    // A plane given twice would silently take the later line.
    auto once = [this](int& first, const std::string& word, int line) {
        if (first != 0) return inputError(-2322, line, givenAgainText(word, first));
        first = line;
        return 0;
    };
    bool done = false;
    while (!done) {
        const int lineNumber = in_.lineNumber();
        if (!in_.readTrimmedLine(raw))
            return inputError(-2324, in_.lastLine(),
                              "the file ends inside the STACK section (no GROUNDPLANE or "
                              "BACKPLANE line ends it)");
        std::string line = raw;
        line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        ImpWords w;
        if (line[0] == 'G') {
            w = splitTokensKeepCase(line);
            if (!w.empty()) w[0] = upperCased(w[0]);
        } else {
            w = splitTokens(line);
        }
        if (w.empty())
            return inputError(-2322, lineNumber,
                              "a blank or comment line inside the STACK section (a "
                              "GROUNDPLANE or BACKPLANE line ends it)");
        const std::string& key = w[0];
        // The line against its row of the key table: decimal commas, no value, a word more.
        const char* row = key == "TOPPLANE"                                           ? "TOPPLANE"
                          : startsWith(key, "SILICON") || startsWith(key, "SUBSTRATE") ? "SUBSTRATE"
                          : startsWith(key, "GROUNDPLANE") || startsWith(key, "BACKPLANE")
                              ? "GROUNDPLANE"
                          : startsWith(key, "STACK") || startsWith(key, "ENCLOSURE") ||
                                  settings_->processFile[0] != '\0'
                              ? nullptr
                              : "layer";
        // (A layer line's word count has its own message below.)
        const size_t values = std::strcmp(row != nullptr ? row : "", "layer") == 0
                                  ? std::min<size_t>(w.size() - 1, 5)
                                  : w.size() - 1;
        if (row != nullptr)
            if (const int rc = checkKeyLine(row, w, 1, values, raw, lineNumber)) return rc;
        int rc = 0;
        if (key == "TOPPLANE") {
            if (const int twice = once(topPlaneLine, key, lineNumber)) return twice;
            rc = readPlane(w, stack_->topPlane, kTopPlane, lineNumber);
            notePlaneLine("TOPPLANE", lineNumber);
            planeLines.emplace_back(planeThickness(stack_->topPlane), lineNumber);
        } else if (startsWith(key, "SILICON") || startsWith(key, "SUBSTRATE")) {
            if (const int twice = once(substrateLine, key, lineNumber)) return twice;
            rc = readPlane(w, stack_->substrate, kSubstrate, lineNumber);
            notePlaneLine("SUBSTRATE", lineNumber);
            planeLines.emplace_back(planeThickness(stack_->substrate), lineNumber);
        } else if (startsWith(key, "GROUNDPLANE") || startsWith(key, "BACKPLANE")) {
            rc = readPlane(w, stack_->backPlane, kBackPlane, lineNumber);
            notePlaneLine("BACKPLANE", lineNumber);
            planeLines.emplace_back(planeThickness(stack_->backPlane), lineNumber);
            done = true;
        } else if (startsWith(key, "STACK")) {
            const size_t at = upperCased(raw).find("STACK");
            processFileFrom(raw.substr(at + 5));
            positionAfterStackLine();
        } else if (startsWith(key, "ENCLOSURE")) {
            rc = readEnclosure(w);
        } else if (settings_->processFile[0] == '\0') {
            // A layer's values followed by a word more: name that word, not the count.
            if (w.size() > 6 && std::all_of(w.begin() + 2, w.begin() + 6, isNumberText))
                return extraWord(w[6], lineNumber, "the layer's values");
            if (w.size() < 5 || w.size() > 6)
                return inputError(-2322, lineNumber,
                                  "a layer line needs five or six words (name, kind, thickness, "
                                  "permittivity, loss tangent, conductivity); a GROUNDPLANE or "
                                  "BACKPLANE line ends the STACK section");
            if (layers.size() >= static_cast<size_t>(kMaxLayers))
                return inputError(-2322, lineNumber,
                                  "more than " + std::to_string(kMaxLayers) + " layers");
            for (size_t i = 2; i < w.size(); ++i)
                if (const int rc = checkNumber(w[i], lineNumber)) return rc;
            LayerRecord layer{};
            layer.thickness = parseValueAfterEquals(w[2]) * scale_;
            layer.epsilon = parseValueAfterEquals(w[3]);
            layer.lossTan = parseValueAfterEquals(w[4]);
            layer.conductivity = w.size() > 5 ? parseValueAfterEquals(w[5]) : 0;
            if (const int rc = checkLayerValues(layer, lineNumber)) return rc;
            layers.push_back(layer);
            layerLines.push_back(lineNumber);
        }
        if (rc != 0) return rc;
    }
    // A film however thin is drawn as its neighbour where it leaves the line as it is; SFEM
    // refuses one that does not but is thinner than its mesh resolves (checkSfemDomain).
    // A plane a millionth of the stack or less (air on top of an open stack is no part of it)
    // is no plane the mesher can resolve: it refines around such a sliver for a minute before
    // it gives up.
    double total = 0;
    {
        // The file lists the layers top-down: plain air on top of an open stack comes first.
        size_t first = 0;
        if (!(planeThickness(stack_->topPlane) > 0))
            while (first + 1 < layers.size() &&
                   plainAirLayer(layers[first].epsilon, layers[first].lossTan,
                                 layers[first].conductivity))
                ++first;
        for (size_t i = first; i < layers.size(); ++i) total += layers[i].thickness;
    }
    for (const auto& [thickness, line] : planeLines)
        if (thickness > 0 && std::isfinite(total) && thickness <= 1e-6 * total)
            return inputError(-2322, line, "the plane is too thin for the stack");
    // Permittivities further apart than the doubles' precision leave no digit of the weaker
    // dielectric's field in the solve (SFEM's system came out not positive at 1e20 over air).
    // An open top puts air (1) over the layers. Non-finite values are refused with the file.
    double weakest = planeThickness(stack_->topPlane) > 0 ? HUGE_VAL : 1.0;
    for (const LayerRecord& l : layers)
        if (std::isfinite(l.epsilon)) weakest = std::min(weakest, l.epsilon);
    for (size_t i = 0; i < layers.size(); ++i)
        if (std::isfinite(layers[i].epsilon) &&
            layers[i].epsilon > weakest / std::numeric_limits<double>::epsilon()) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "a permittivity of %g is more than %.2g times the weakest of the stack "
                          "(%g), beyond what the solve's doubles resolve",
                          layers[i].epsilon, 1 / std::numeric_limits<double>::epsilon(), weakest);
            return inputError(-2322, layerLines[i], text);
        }
    std::free(stack_->layers);
    stack_->layers = nullptr;
    stack_->layerCount = 0;
    if (settings_->processFile[0] == '\0') {
        stack_->layers =
            static_cast<LayerRecord*>(checkedCalloc(layers.size(), sizeof(LayerRecord)));
        // The file lists the layers top-down; the record holds them bottom-up.
        for (size_t i = 0; i < layers.size(); ++i)
            stack_->layers[i] = layers[layers.size() - 1 - i];
        stack_->layerCount = static_cast<int16_t>(layers.size());
    }
    stack_->lineLength = 1;
    seen_[kSecStack] = true;
    return 0;
}

int ImpReader::readPlane(const ImpWords& w, PlaneRecord*& plane, int kind, int line) {
    // Thickness, conductivity and the SR number; the back plane's fourth word may name the
    // frequency table, with its SR word last.
    const size_t most = kind == kBackPlane ? 5 : 4;
    if (w.size() > most) return extraWord(w[most], line, w[0] + "'s values");
    for (size_t i = 1; i < w.size() && i < 3; ++i)
        if (const int rc = checkNumber(w[i], line)) return rc;
    if (kind != kBackPlane && w.size() > 3)
        if (const int rc = checkCount(w[3], line)) return rc;
    if (kind == kBackPlane && w.size() > 3 &&
        (w.size() > 4 || w[3].compare(0, 2, "SR") == 0 || w[3].compare(0, 2, "sr") == 0))
        if (const int rc = checkCount(w.back(), line)) return rc;
    const double thickness = w.size() > 1 ? parseValueAfterEquals(w[1]) * scale_ : 0;
    // A thickness of 0 removes the plane; a negative one is no thickness at all.
    if (thickness < 0) return inputError(-2322, line, "a plane's thickness cannot be negative");
    if (w.size() > 2 && thickness >= 1e-20 && parseValueAfterEquals(w[2]) < 0)
        return inputError(-2322, line, "a plane's conductivity cannot be negative");
    if (thickness < 1e-20) {
        std::free(plane);
        plane = nullptr;
        return 0;
    }
    if (plane == nullptr) plane = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    plane->thickness = thickness;
    plane->conductivity = w.size() > 2 ? parseValueAfterEquals(w[2]) : 0;
    plane->SR = 0;
    if (kind == kTopPlane && w.size() > 3) plane->SR = clampToInt16(parseValueAfterEquals(w[3]));
    if (kind == kBackPlane && w.size() > 3) {
        plane->SR = clampToInt16(parseValueAfterEquals(w.back()));
        // Reading choice: a fourth word that is not the SR word names the frequency and
        // material table file; one beginning with '0' stands for none.
        const std::string& fourth = w[3];
        const bool srWord = fourth.compare(0, 2, "SR") == 0 || fourth.compare(0, 2, "sr") == 0;
        if (!srWord) {
            if (fourth[0] == '0')
                settings_->freqMaterialFile[0] = '\0';
            else
                std::snprintf(settings_->freqMaterialFile, kOrlaTextSize, "%s", fourth.c_str());
            noteFrequencyTableLine(line);
        }
    }
    return 0;
}

// The enclosure outline is read like a POLYGON (word 2 conductivity, word 3 point count, then
// coordinate pairs); a run with an enclosure is refused at the end of the file ("Unsupported
// solver choice"), so the outline is checked and consumed but builds no conductors.
int ImpReader::readEnclosure(const ImpWords& w) {
    hasEnclosure_ = true;
    const double n = w.size() > 2 ? parseValueAfterEquals(w[2]) : 0;
    if (!(n >= 1 && n <= INT16_MAX)) return -2322;
    const int total = static_cast<int>(n);
    std::vector<double> xs(static_cast<size_t>(total)), zs(static_cast<size_t>(total));
    int read = 0;
    if (readPointPairs(w, 3, total, read, xs.data(), zs.data()) != 0) return -2322;
    std::string raw;
    while (read < total) {
        if (!in_.readTrimmedLine(raw))
            return inputError(-2324, in_.lastLine(),
                              "the file ends inside the STACK section (no GROUNDPLANE or "
                              "BACKPLANE line ends it)");
        if (readPointPairs(splitTokens(raw), 0, total, read, xs.data(), zs.data()) != 0)
            return -2322;
    }
    return 0;
}
