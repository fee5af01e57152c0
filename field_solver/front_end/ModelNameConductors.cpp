#include "ModelNameConductors.h"

#include "ConductorNodes.h"
#include "ImpTokenStream.h"
#include "SessionOps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kMicron = 1e6;  // metres to micrometres

// Planes the model name adds when the stack has none (metres, S/m).
constexpr double kAddedPlaneThickness = 1e-7;
constexpr double kAddedSubstrateConductivity = 10000.0;
constexpr double kAddedTopPlaneConductivity = 5e7;
constexpr double kWideConductivity = 5e7;

bool isSubstrateWord(const std::string& w) {
    return w == "{F}" || w == "{NB}" || w == "{P+}" || w == "{N+}";
}

// The text ends with its line's newline; split at blanks it would stay on the last word and
// hide a last {C4}, so line ends are trimmed from every word.
std::vector<std::string> modelNameWords(int processFile) {
    const std::string text = gSessionRoot->settings->INDUCTPOR;
    std::vector<std::string> words = processFile ? splitTokens(text) : splitBlankTokens(text);
    std::vector<std::string> kept;
    for (std::string w : words) {
        while (!w.empty() && std::strchr("\r\n\t", w.back()) != nullptr) w.pop_back();
        if (!w.empty()) kept.push_back(w);
    }
    return kept;
}

bool readNumber(const std::string& text, double* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    *value = std::strtod(begin, &end);
    return end != begin && std::isfinite(*value);
}

// {bottom,top} in metres (the length unit of the input does not apply); false when the word
// does not hold two numbers with top above bottom.
bool readHeights(const std::string& word, double* bottom, double* top) {
    const std::vector<std::string> pieces = splitTokens(word);
    if (pieces.size() < 2) return false;
    const size_t brace = pieces[0].find('{');
    if (brace == std::string::npos) return false;
    std::string upper = pieces[1];
    const size_t close = upper.rfind('}');
    if (close != std::string::npos) upper.erase(close);
    return readNumber(pieces[0].substr(brace + 1), bottom) && readNumber(upper, top) &&
           *top > *bottom;
}

// A model name is refused whole before anything is added.
bool usable(const std::vector<std::string>& words, int processFile) {
    for (size_t k = 0; k < words.size(); ++k) {
        if (words[k] == "{P}") return false;
        if (words[k] == "{C4}" && k + 1 != words.size()) return false;
    }
    double bottom = 0, top = 0;
    for (size_t k = 1; k < words.size(); ++k) {
        const std::string& w = words[k];
        if (processFile || isSubstrateWord(w) || w == "{C4}") continue;
        if (!readHeights(w, &bottom, &top)) return false;
    }
    return true;
}

// The root stack is held in micrometres while installation takes metres: a full copy back in
// metres (layers, planes, blocks and tables), so a new installation neither scales anything
// twice nor reads the records it replaces.
class StackInMetres {
public:
    explicit StackInMetres(const StackRecord* root, double lineLengthMicrons) {
        stack_.lineLength = lineLengthMicrons / kMicron;
        if (root == nullptr) return;
        stack_.layerCount = root->layerCount;
        for (int k = 0; k < root->layerCount && root->layers != nullptr; ++k) {
            LayerRecord layer = root->layers[k];
            layer.thickness /= kMicron;
            layers_.push_back(layer);
        }
        stack_.layers = layers_.empty() ? nullptr : layers_.data();
        copyPlane(root->topPlane, &top_);
        copyPlane(root->substrate, &substrate_);
        copyPlane(root->backPlane, &back_);
        for (int b = 0; b < root->blockCount && root->blocks != nullptr; ++b) {
            const DielectricBlock& from = root->blocks[b];
            const size_t n = from.pointCount > 0 ? static_cast<size_t>(from.pointCount) : 0;
            points_.emplace_back(from.x, from.x + (from.x != nullptr ? n : 0));
            points_.emplace_back(from.z, from.z + (from.z != nullptr ? n : 0));
            blocks_.push_back(from);
        }
        for (size_t b = 0; b < blocks_.size(); ++b) {
            blocks_[b].x = points_[2 * b].empty() ? nullptr : points_[2 * b].data();
            blocks_[b].z = points_[2 * b + 1].empty() ? nullptr : points_[2 * b + 1].data();
        }
        stack_.blockCount = static_cast<int16_t>(blocks_.size());
        stack_.blocks = blocks_.empty() ? nullptr : blocks_.data();
        for (int t = 0; t < root->tableCount && root->tables != nullptr; ++t) {
            const DielectricFreqTable& from = root->tables[t];
            const size_t n = from.rowCount > 0 ? static_cast<size_t>(from.rowCount) : 0;
            for (const double* column : {from.freq, from.second, from.epsilon, from.lossTan})
                rows_.emplace_back(column, column + (column != nullptr ? n : 0));
            tables_.push_back(from);
        }
        for (size_t t = 0; t < tables_.size(); ++t) {
            double** columns[] = {&tables_[t].freq, &tables_[t].second, &tables_[t].epsilon,
                                  &tables_[t].lossTan};
            for (size_t c = 0; c < 4; ++c) {
                std::vector<double>& column = rows_[4 * t + c];
                *columns[c] = column.empty() ? nullptr : column.data();
            }
        }
        stack_.tableCount = static_cast<int16_t>(tables_.size());
        stack_.tables = tables_.empty() ? nullptr : tables_.data();
    }
    StackInMetres(const StackInMetres&) = delete;
    StackInMetres& operator=(const StackInMetres&) = delete;

    void addSubstrate() { substrate_ = {kAddedPlaneThickness, kAddedSubstrateConductivity, 0}; }
    void addTopPlane() { top_ = {kAddedPlaneThickness, kAddedTopPlaneConductivity, 0}; }
    StackRecord* record() {
        stack_.topPlane = &top_;
        stack_.substrate = &substrate_;
        stack_.backPlane = &back_;
        return &stack_;
    }

private:
    // An absent plane is handed over as a zeroed record, as the entry does.
    static void copyPlane(const PlaneRecord* from, PlaneRecord* to) {
        *to = from != nullptr ? *from : PlaneRecord{};
        to->thickness /= kMicron;
    }

    StackRecord stack_{};
    std::vector<LayerRecord> layers_;
    PlaneRecord top_{}, substrate_{}, back_{};
    std::vector<DielectricBlock> blocks_;
    std::vector<DielectricFreqTable> tables_;
    std::vector<std::vector<double>> points_, rows_;
};

// Installs the stack again with one plane more. The layers' dielectric boxes of the previous
// installation are removed first, so they are not stacked twice.
int installWithPlane(orlaSession* s, bool substrate) {
    SessionRoot* root = gSessionRoot;
    const StackRecord* rs = root->stack;
    StackInMetres copy(rs, rs != nullptr ? rs->lineLength : s->scale);
    if (substrate)
        copy.addSubstrate();
    else
        copy.addTopPlane();
    for (int k = 0; rs != nullptr && k < rs->layerCount && root->layerInputIds != nullptr; ++k)
        if (root->layerInputIds[k] > 0) sessionDeleteInput(s, root->layerInputIds[k]);
    return setStackOrConductor(copy.record(), 0);
}

void addWideConductor(orlaSession* s, const std::string& word, int processFile, int index,
                      double originX, double width) {
    ConductorRecord c{};
    std::strcpy(c.shape, "RECTANGLE");
    c.groupID = 0;
    c.index = index;
    c.originX = originX;
    c.width = width;
    if (processFile) {
        // {M1} gives M1}, which the layer-name table matches to m1.
        std::snprintf(c.layer, sizeof c.layer, "%s", word.substr(1).c_str());
    } else {
        double bottom = 0, top = 0;
        readHeights(word, &bottom, &top);
        c.originZ = bottom;
        c.height = top - bottom;
        c.conductivity = kWideConductivity;
    }
    setStackOrConductor(&c, 1);
    if (processFile) return;
    // Without a process file the family's terminal set-up has already run: the wide conductor
    // gets its own point and return terminal here.
    const SessionPoint centre{(c.originX + c.width / 2) * kMicron, 0,
                              (c.originZ + c.height / 2) * kMicron};
    sessionAddPoint(s, &centre, index + 1);
    sessionAddTerminal(s, index + 1, -1, c.groupID);
    sessionGroupTerminals(s);
}

bool hasWord(int processFile, bool (*match)(const std::string&)) {
    if (gSessionRoot == nullptr || gSessionRoot->settings == nullptr) return false;
    const std::vector<std::string> words = modelNameWords(processFile);
    for (size_t k = 1; k < words.size(); ++k)
        if (match(words[k])) return true;
    return false;
}

}  // namespace

int addModelNameConductors(orlaSession* s, int processFile, int firstIndex) {
    if (s == nullptr || gSessionRoot == nullptr || gSessionRoot->settings == nullptr) return -1039;
    const std::vector<std::string> words = modelNameWords(processFile);
    if (!usable(words, processFile)) return -1039;

    // Eight times the span of the real conductors, centred on them (micrometres).
    const double left = conductorSpanMicrons(gSessionRoot->conductors, 0);
    const double span = conductorSpanMicrons(gSessionRoot->conductors, 1);
    const double originX = (left - 3.5 * span) / kMicron;
    const double width = 8 * span / kMicron;

    int index = firstIndex;
    for (size_t k = 1; k < words.size(); ++k) {
        const std::string& w = words[k];
        const StackRecord* rs = gSessionRoot->stack;
        if (isSubstrateWord(w)) {
            if (rs == nullptr || rs->substrate == nullptr)
                if (const int rc = installWithPlane(s, true)) return rc;
        } else if (w == "{C4}") {
            if (rs == nullptr || rs->topPlane == nullptr)
                if (const int rc = installWithPlane(s, false)) return rc;
        } else {
            addWideConductor(s, w, processFile, ++index, originX, width);
        }
    }
    return 0;
}

bool modelNameAddsSubstrate(int processFile) {
    return hasWord(processFile, isSubstrateWord);
}

bool modelNameAddsTopPlane(int processFile) {
    return hasWord(processFile, [](const std::string& w) { return w == "{C4}"; });
}
