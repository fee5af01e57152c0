#pragma once

// Reader of one skew of a UPF technology file: the header parameters, the named models and the
// interconnect entries, each with its parameters. Names and quoted texts are stored lower-cased
// without blanks, as the file's own lines are prepared.

#include <deque>
#include <memory>
#include <string>
#include <vector>

// Numeric value of a quoted parameter: "not a number".
constexpr double kUpfNoValue = 1.7976931348623157e308;
// Technology files are text of a few megabytes; anything far larger is not one.
constexpr long kUpfMaxFileBytes = 64L << 20;

struct UpfParam {
    std::string name;
    std::string text;  // quoted value, blanks removed
    double value = 0;  // kUpfNoValue for a quoted value, 0 for a name without a value
};

struct UpfRecord {
    std::string name;
    // Reverse of the file order: each parameter read is put first.
    std::deque<UpfParam> params;
    std::string type;  // text of the last parameter whose name begins with "type"
    bool hasType = false;
};

struct Upf {
    std::string fileName;
    std::string skew;
    std::vector<UpfRecord> models;
    std::vector<UpfRecord> interconnects;
    std::unique_ptr<UpfRecord> header;
};

void upfFree(Upf* upf);
struct UpfDeleter {
    void operator()(Upf* upf) const { upfFree(upf); }
};
using UpfPtr = std::unique_ptr<Upf, UpfDeleter>;

// 0 read; -1 no memory for the handle; -2 the name does not end in ".upf" or the file cannot be
// read (or is larger than kUpfMaxFileBytes); -3 no section for the skew; -4 the text ends inside
// the model or the interconnect part. The handle is set as soon as it exists, so after -2, -3 or
// -4 it holds what was read so far.
int upfCreate(const char* fileName, const char* skew, UpfPtr* handle);

const char* quilletVersion();
