#pragma once

// Coefficient records of the interconnect entries of a UPF skew: one record per entry, sorted
// by name, each coefficient of the fixed vocabulary held as an indexed array (c0, c1, ... are
// entries 0, 1, ... of c). Every call returns 0 or 1 and gives its message through its own
// out-parameter.

#include "Upf.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kQuilletNumericCount = 166;
constexpr int kQuilletTextCount = 20;
// Indices above this are refused: a name such as c99999999 would otherwise size an array.
constexpr int kQuilletMaxIndex = 1023;
constexpr double kQuilletNoNumber = -999999.0;

struct QuilletValue {
    double value = 0;
    int16_t set = 0;
};

struct QuilletText {
    std::string text;
    int16_t set = 0;
};

struct quillet_Modelcoeff_t {
    std::string name;
    std::vector<QuilletValue> numeric[kQuilletNumericCount];
    std::vector<QuilletText> text[kQuilletTextCount];
    int position = 0;  // in the sorted array
    int owned = 1;
};

struct modelcoeffcollect {
    int count = 0;
    std::vector<quillet_Modelcoeff_t> array_p;  // sorted by name
    bool built = false;
};

// One parameter asked of a record: the name (with an optional index suffix) in, the rest out.
struct QuilletParamRequest {
    std::string name;
    double number = kQuilletNoNumber;
    std::string text;
    bool hasText = false;
    std::string recordName;
    std::string message;
};

// Vocabulary index of a parameter name: numeric names 0..165, text names 166..185; -1 when the
// name matches none. *index is the number of its digit suffix (0 without one).
int quilletFindCoeffIndex(const std::string& name, long* index);
const char* quilletNumericName(int k);
const char* quilletTextName(int k);

int quillet_GetIntModelCoefficients(const Upf* upf, modelcoeffcollect* collection,
                                    std::string* message);
const quillet_Modelcoeff_t* quillet_findcoeff(const modelcoeffcollect* collection,
                                              const std::string& name, std::string* message);
int quillet_get_UPF_param(const quillet_Modelcoeff_t* record, QuilletParamRequest* request);
int quillet_FreeIntModelCoefficients(modelcoeffcollect* collection, std::string* message);
int quillet_free_ModelCoeff(quillet_Modelcoeff_t* record, std::string* message);
