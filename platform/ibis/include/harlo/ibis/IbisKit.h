#pragma once
// Our own small IBIS/IBIS-AMI parser kit: reads an AMI parameter file, builds its parameter
// tree and checks its content, writing numbered messages to a stream of the caller's choice.
// The kit keeps process-wide state (text buffer, counters, settings, stream); a caller holds
// lockKit() for the whole of one parse so that parses are serialised.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace ibis {

enum FileKind : int { FileKindAmi = 4 };

enum NodeKind : std::uint32_t { NodeBranch = 0, NodeLeaf = 1 };

enum LeafType : std::int32_t {
    LeafUnknown = 0,
    LeafUsage = 1,
    LeafType_ = 2,
    LeafFormat = 3,
    LeafDefault = 4,
    LeafDescription = 5,
    LeafLabels = 6,
    LeafTableRow = 7,
    LeafVersion = 8,
    LeafListTip = 9,
};

enum FormatCode : std::int32_t {
    FormatNone = 0,
    FormatValue = 11,
    FormatRange = 12,
    FormatList = 13,
    FormatCorner = 14,
    FormatIncrement = 15,
    FormatSteps = 16,
    FormatTable = 17,
    FormatGaussian = 18,
    FormatDualDirac = 19,
    FormatDjRj = 20,
};

// Results of BuildAmiTree.
enum BuildResult : int {
    BuildOk = 0,
    BuildMismatchedParens = 1,
    BuildExpectedParen = 2,
    BuildTooFewNodes = 3,
    BuildEmptyLeaf = 6,
    BuildInvalidSyntax = 8,
    BuildInvalidToken = 9,
    BuildTooDeep = 10,
};

struct AmiToken {
    char* text;
    std::int32_t code;
};

struct AmiLeaf {
    char* name;
    AmiToken* tokens;
    std::int32_t count;
    std::int32_t leafType;
};

struct AmiNode {
    std::uint32_t kind;
    void* pointer;
};

struct AmiBranch {
    char* name;
    AmiNode* children;
    std::int32_t count;
};

inline AmiBranch* asBranch(const AmiNode& n) {
    return n.kind == NodeBranch ? static_cast<AmiBranch*>(n.pointer) : nullptr;
}
inline AmiLeaf* asLeaf(const AmiNode& n) {
    return n.kind == NodeLeaf ? static_cast<AmiLeaf*>(n.pointer) : nullptr;
}

// Serialises users of the kit's process-wide state.
std::unique_lock<std::recursive_mutex> lockKit();

// nullptr: standard output.
void SetMessageStream(std::FILE* stream);
void SetQuiet(bool on);
void SetCautionSuppression(bool on);

// Loads the file's bytes into the kit's text buffer (replacing any held one); 0 on success.
int ReadFile(const std::string& path, int fileKind);
// The held text buffer, or nullptr; owned by the kit until FreeTextBuffer.
const std::string* TextBuffer();
void SetTextBuffer(std::string text);
void FreeTextBuffer();

// Builds the tree of `text`. On failure `*tree` is null and, for codes 1 and 9, `*errorPos` is
// the byte offset of the fault in the text or -1.
int BuildAmiTree(const std::string* text, AmiNode** tree, long* errorPos);
void FreeAmiTree(AmiNode* tree);

// Checks the AMI content of the held text buffer, writes its messages and frees the buffer.
// Returns the number of errors it found.
int CheckAmiFile(const std::string& path, int fileKind);

void GetMessageCounts(int* internalErrors, int* errors, int* warnings);
void ResetMessageCounts();

// Each argument replaces the next "%s" of the message's text.
void PrintError(int number, const std::vector<std::string>& args = {});
void PrintInternalError(int number, const std::vector<std::string>& args = {});
void PrintWarning(int number, const std::vector<std::string>& args = {});
void PrintCaution(int number, const std::vector<std::string>& args = {});

// The text of a message with its arguments put in, e.g. for tests and callers' logs.
std::string FormatMessage(int number, const std::vector<std::string>& args);

// Message numbers used by the kit.
enum MessageNumber : int {
    MsgMismatchedParens = 4619,
    MsgExpectedParen = 4620,
    MsgInternalParse = 4621,
    MsgInvalidSyntax = 4634,
    MsgTooFewNodes = 4635,
    MsgInvalidLeafToken = 4664,
    MsgUnexpectedToken = 4668,
    MsgCannotReadFile = 4700,
    MsgNoReserved = 4701,
    MsgUnknownLeaf = 4702,
    MsgBadUsage = 4703,
    MsgBadType = 4704,
    MsgDefaultOutsideRange = 4705,
    MsgDefaultNotInList = 4706,
    MsgRangeOrder = 4707,
    MsgNotNumber = 4708,
    MsgNoDescription = 4709,
    MsgMissingLeaf = 4710,
    MsgTypicalOutsideRange = 4711,
    MsgNotInteger = 4712,
    MsgNotBoolean = 4713,
    MsgStringNotQuoted = 4714,
    MsgDuplicateParameter = 4715,
    MsgListTipWithoutList = 4716,
    MsgListTipCount = 4717,
    MsgNonAscii = 4718,
    MsgReservedAfterSpecific = 4719,
    MsgReservedUsageType = 4720,
    MsgMissingReserved = 4721,
    MsgFormatValueCount = 4722,
};

// Writes the message of a non-zero BuildAmiTree result as an error (or internal error).
// `excerptFrom` is the text buffer, used only for code 1 or 9 with a position.
void PrintBuildError(int result, long errorPos, const std::string* excerptFrom,
                     const std::string& path);

}  // namespace ibis
