#pragma once

// The keys of the .imp file the reader takes with values of their own: what each holds and how
// many values, so that a key without its value, a number written with a decimal comma and a
// word more than the key takes are refused the same way for every key.

#include <string>
#include <vector>

enum class ImpKeyPlace {
    kSection,   // a word of the section loop, its values after it (LINEARUNITS MM)
    kFrequency, // the FREQUENCY section's values, on the line after it
    kStack,     // a line of the STACK section, split at blanks and commas
    kGcModel,   // a line of a GCMODEL section (SIGMA = 5.8e7)
    kSetting,   // a solution setting (MODE 1)
};

struct ImpKeyRow {
    std::string word;  // the key as the reader sees it; "layer" for an ILD line (any name)
    ImpKeyPlace place;
    // One letter per value, in order: N a number, C a whole number, W a word, F a file name
    // (case kept), U a length unit.
    std::string values;
    int least;  // values without which the key has no value
    int most;   // -1: more words may follow on its line (the DIELECTRICS blocks)
};

// Every row: the section keys, the stack lines, the GCMODEL keys and the solution settings.
const std::vector<ImpKeyRow>& impKeyTable();
// The row of `word` in `place`, or none.
const ImpKeyRow* impKeyRow(const std::string& word, ImpKeyPlace place);

// "4,2" of a line: a comma between two digits, where a decimal mark was meant (a pair of
// numbers written with points, "0,0.2", is none); empty when there is none.
std::string decimalCommaNumber(const std::string& line);

// Why a line with `number` ("4,2", from decimalCommaNumber) is refused, for every kind of line.
std::string decimalCommaRefusal(const std::string& number);
