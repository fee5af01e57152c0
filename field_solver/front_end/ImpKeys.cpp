/*
 * Holds one table of input keys with the kind and number of their values, and finds numbers
 * written with a decimal comma. The section and stack rows are written out, while the GCMODEL keys
 * and the solution settings are added by loops, so a new setting enters the table without a change
 * here. impKeyRow searches it by word and place; the two decimal comma functions work on text
 * alone.
 */
#include "ImpKeys.h"

#include "ImpReaderState.h"

#include <cctype>
#include <cstring>

const std::vector<ImpKeyRow>& impKeyTable() {
    // Built once, at the first call, and not changed afterwards, so the row pointers that
    // impKeyRow hands out stay valid.
    static const std::vector<ImpKeyRow> table = [] {
        std::vector<ImpKeyRow> rows = {
            {"LINEARUNITS", ImpKeyPlace::kSection, "U", 1, 1},
            {"NAME", ImpKeyPlace::kSection, "W", 1, 1},
            // (What follows its name is skipped to the settings or read as mesh layers.)
            {"GEOMFILE", ImpKeyPlace::kSection, "F", 1, -1},
            {"DIELECTRICS", ImpKeyPlace::kSection, "C", 1, -1},
            {"MESHSIZE", ImpKeyPlace::kSection, "N", 1, 1},
            {"SOLVER", ImpKeyPlace::kSection, "W", 1, 1},
            {"OUTPUT", ImpKeyPlace::kSection, "F", 1, 1},
            {"LENGTH", ImpKeyPlace::kSection, "N", 1, 1},
            {"FREQUENCY", ImpKeyPlace::kFrequency, "NNCW", 3, 4},
            // Thickness, conductivity, SR number; the back plane's frequency table before its SR.
            {"TOPPLANE", ImpKeyPlace::kStack, "NNC", 1, 3},
            {"SUBSTRATE", ImpKeyPlace::kStack, "NNC", 1, 3},
            {"GROUNDPLANE", ImpKeyPlace::kStack, "NNFC", 1, 4},
            // Kind, thickness, permittivity, loss tangent and conductivity after the name.
            {"layer", ImpKeyPlace::kStack, "WNNNN", 4, 5},
        };
        for (const char* key : {"SIGMA", "SRMS", "PW", "PH", "REFFREQ", "SRFREQ", "VER", "NUMSPH",
                                "SPHRAD", "M1", "M2"}) {
            const bool whole = std::strcmp(key, "VER") == 0 || std::strcmp(key, "NUMSPH") == 0;
            rows.push_back({key, ImpKeyPlace::kGcModel, whole ? "C" : "N", 1, 1});
        }
        for (int i = 0; i < solutionSettingCount(); ++i) {
            const char kind = solutionSettingKind(i);
            if (kind == 'L') continue;  // INDUCTPOR: the rest of its line
            rows.push_back({solutionSettingName(i), ImpKeyPlace::kSetting, std::string(1, kind),
                            1, 1});
        }
        return rows;
    }();
    return table;
}

// The word must match whole and with its case: sigma finds no row, SIGMA does.
const ImpKeyRow* impKeyRow(const std::string& word, ImpKeyPlace place) {
    for (const ImpKeyRow& row : impKeyTable())
        if (row.place == place && row.word == word) return &row;
    return nullptr;
}

std::string decimalCommaNumber(const std::string& line) {
    // An index past the end counts as no digit, so the character after a comma at the end of the
    // line can be tested too.
    auto digit = [&line](size_t i) {
        return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    };
    for (size_t comma = line.find(','); comma != std::string::npos;
         comma = line.find(',', comma + 1)) {
        if (comma == 0 || !digit(comma - 1) || !digit(comma + 1)) continue;
        // Widens from the comma to the whole number, exponent included: "W 4,2e-3" gives "4,2e-3".
        // In "1.5,3" the digits before the comma reach back to a point, so that comma only parts
        // two numbers and the next one is tried.
        size_t from = comma;
        while (from > 0 && digit(from - 1)) --from;
        size_t to = comma + 1;
        while (to < line.size() && (digit(to) || std::strchr("eE+-", line[to]) != nullptr)) ++to;
        // "0,0.2" is a pair of numbers written with points.
        if ((from > 0 && line[from - 1] == '.') || (to < line.size() && line[to] == '.')) continue;
        // A sign before the number belongs to it: "-5,5" is written -5.5.
        if (from > 0 && (line[from - 1] == '-' || line[from - 1] == '+') &&
            (from == 1 || std::strchr(" \t=,", line[from - 2]) != nullptr))
            --from;
        return line.substr(from, to - from);
    }
    return {};
}

std::string decimalCommaRefusal(const std::string& number) {
    return number + " is a number with a decimal comma, which the line would read as two numbers";
}
