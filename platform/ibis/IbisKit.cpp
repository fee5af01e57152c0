/*
 * Reads a parenthesised parameter file, turns it into a tree, checks the tree against content
 * rules and prints numbered messages. ReadFile or SetTextBuffer first fills one shared text
 * buffer, and CheckAmiFile then consumes it. Inside, Reader parses the text into PNode values,
 * toNode copies these into the raw-pointer tree that callers see, and Checker walks that tree.
 * Parse failures travel as a thrown Failure up to BuildAmiTree, which turns them into a result
 * code for PrintBuildError. The buffer, output settings and message counts live in one
 * process-wide state that is not locked here, so threads sharing it must hold lockKit around a
 * whole sequence of calls.
 */
#include "harlo/ibis/IbisKit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <sys/stat.h>

namespace ibis {
namespace {

// A null text means nothing is loaded, which differs from the empty string left by an empty file.
// The three counts grow until ResetMessageCounts, and cautions have no count.
struct KitState {
    // Borrowed from the caller and not closed here; null sends output to stdout.
    std::FILE* stream = nullptr;
    // Silences only the progress line of ReadFile, not the messages.
    bool quiet = false;
    bool suppressCautions = false;
    std::unique_ptr<std::string> text;
    int internalErrors = 0;
    int errors = 0;
    int warnings = 0;
};

// The function-local static is built on first use, so the state is ready even when another static
// initialiser calls in.
KitState& state() {
    static KitState s;
    return s;
}

// Recursive, so a thread that already holds the lock can take it again without blocking itself.
std::recursive_mutex& kitMutex() {
    static std::recursive_mutex m;
    return m;
}

// Deep enough for any real file; bounded so hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 64;
// Longest piece of file text, in bytes, that PrintBuildError quotes.
constexpr std::size_t kExcerptLength = 31;

// Message patterns by number. The order and count of the %s marks are a contract with the argument
// lists at the calls, which the compiler cannot check.
const std::map<int, const char*>& catalogue() {
    static const std::map<int, const char*> texts = {
        {MsgMismatchedParens, "The Parameter file %s has mismatched parenthesis"},
        {MsgExpectedParen,
         "Expected a parenthesis or a branch or found an invalid parameter in a list"},
        {MsgInternalParse, "Internal error while parsing Parameter file"},
        {MsgInvalidSyntax, "Invalid syntax of branch or leaf."},
        {MsgTooFewNodes, "Too few nodes in branches or leaves."},
        {MsgInvalidLeafToken,
         "Error Parsing ami file. An invalid token was found when a Leaf Node was expected"},
        {MsgUnexpectedToken, "An unexpected token found around: %s"},
        {MsgCannotReadFile, "Cannot read the Parameter file %s"},
        {MsgNoReserved, "The Parameter file %s has no Reserved_Parameters branch"},
        {MsgUnknownLeaf, "Unknown leaf %s in parameter %s"},
        {MsgBadUsage, "Invalid Usage %s of parameter %s"},
        {MsgBadType, "Invalid Type %s of parameter %s"},
        {MsgDefaultOutsideRange, "Default %s of parameter %s is outside its Range %s to %s"},
        {MsgDefaultNotInList, "Default %s of parameter %s is not one of its List values"},
        {MsgRangeOrder, "Range of parameter %s has a minimum %s above its maximum %s"},
        {MsgNotNumber, "Value %s of parameter %s is not a number"},
        {MsgNoDescription, "Parameter %s has no Description"},
        {MsgMissingLeaf, "Parameter %s lacks the %s leaf"},
        {MsgTypicalOutsideRange, "Typical value %s of parameter %s is outside its Range %s to %s"},
        {MsgNotInteger, "Value %s of parameter %s is not an Integer"},
        {MsgNotBoolean, "Value %s of parameter %s is not True or False"},
        {MsgStringNotQuoted, "String value %s of parameter %s is not in double quotes"},
        {MsgDuplicateParameter, "Parameter %s is defined more than once in %s"},
        {MsgListTipWithoutList, "List_Tip of parameter %s needs a List format"},
        {MsgListTipCount, "List_Tip of parameter %s has %s entries for %s List values"},
        {MsgNonAscii, "The Parameter file %s holds non-ASCII text on line %s"},
        {MsgReservedAfterSpecific,
         "Reserved_Parameters follows Model_Specific in the Parameter file %s"},
        {MsgReservedUsageType, "Reserved parameter %s must have Usage %s and Type %s"},
        {MsgMissingReserved, "The Parameter file %s lacks the reserved parameter %s"},
        {MsgFormatValueCount, "Format %s of parameter %s needs %s values"},
    };
    return texts;
}

// Number 42 of kind E starts the line as "E0042 - ". The finished message is passed as an argument
// to fprintf, not as its format, so a percent sign in file text prints as it stands.
void writeLine(char kind, int number, const std::vector<std::string>& args) {
    std::FILE* out = state().stream ? state().stream : stdout;
    std::fprintf(out, "%c%04d - %s\n", kind, number, FormatMessage(number, args).c_str());
}

// ---- Reading -----------------------------------------------------------------------------

struct PNode {
    // Parse result that owns its strings and children by value, so a Failure thrown halfway
    // through a file frees everything built so far.
    std::string name;
    std::vector<std::string> tokens;
    std::vector<PNode> children;
    // Set when the node has child nodes. A table may hold tokens as well, so tokens alone do not
    // tell a leaf from a branch.
    bool branch = false;
};

// Thrown by Reader and caught in BuildAmiTree. A pos of -1 means that no place in the text goes
// with the code; otherwise it is a byte offset.
struct Failure {
    int code;
    long pos;
};

// Recursive-descent parser with a single cursor, pos_. Each read function starts on the first
// character of its item and leaves the cursor just past the last one; callers skip blanks between
// items.
class Reader {
public:
    explicit Reader(const std::string& t) : text_(t) {}

    // Accepts exactly one top-level node with nothing but blanks and comments around it.
    PNode readFile() {
        skipBlank();
        if (pos_ >= text_.size() || text_[pos_] != '(') throw Failure{BuildExpectedParen, -1};
        // The root counts as depth 0, so nodes down to depth 63 are accepted.
        PNode root = readNode(0);
        skipBlank();
        if (pos_ < text_.size()) {
            // A close parenthesis too many: the file's parentheses do not balance.
            if (text_[pos_] == ')') throw Failure{BuildMismatchedParens, -1};
            throw Failure{BuildInvalidToken, long(pos_)};
        }
        return root;
    }

private:
    void skipBlank() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            // A bar starts a comment that runs to the end of the line. The newline itself is left
            // for the next turn of the loop.
            if (c == '|') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++pos_;
            } else {
                return;
            }
        }
    }

    // A word or a quoted string (kept with its quotes, as the file has it). A NUL byte would cut
    // the token short once it is stored as C text, so it is refused where it stands.
    std::string readWord() {
        std::size_t start = pos_;
        if (text_[pos_] == '"') {
            // The search runs across line ends, so a quoted string may span lines, and there is no
            // escape for a quote inside it. Bars and parentheses between the quotes are plain
            // text.
            std::size_t end = text_.find('"', pos_ + 1);
            if (end == std::string::npos) throw Failure{BuildInvalidSyntax, long(start)};
            pos_ = end + 1;
        } else {
            while (pos_ < text_.size() && !endsWord(text_[pos_])) ++pos_;
        }
        // When there is no NUL, find gives npos, which is never below pos_, so the test holds only
        // for a NUL inside this word.
        if (text_.find('\0', start) < pos_) throw Failure{BuildInvalidToken, long(start)};
        return text_.substr(start, pos_ - start);
    }

    // A quote ends a word too, so abc"d" reads as two tokens, abc and "d".
    static bool endsWord(char c) {
        return c == '(' || c == ')' || c == '"' || c == '|' || c == ' ' || c == '\t' || c == '\r' ||
               c == '\n' || c == '\f' || c == '\v';
    }

    // One parenthesised line of a table: "(Labels a b)" or a row of one or more values, quoted or
    // not. A row has no name of its own; its first value names it and all values are its tokens.
    PNode readTableLine() {
        // The caller has seen the parenthesis here, so it is stepped over without a test.
        ++pos_;  // '('
        std::vector<std::string> words;
        for (;;) {
            skipBlank();
            if (pos_ >= text_.size()) throw Failure{BuildMismatchedParens, -1};
            char c = text_[pos_];
            if (c == ')') {
                ++pos_;
                break;
            }
            // Rows are flat, so a nested parenthesis is refused. This also keeps table lines out
            // of the depth count.
            if (c == '(') throw Failure{BuildInvalidSyntax, long(pos_)};
            words.push_back(readWord());
        }
        if (words.empty()) throw Failure{BuildTooFewNodes, -1};
        PNode line;
        line.name = words.front();
        // For "(Labels a b)" the tokens become a, b, while the row "(1 2 3)" is named 1 and keeps
        // the tokens 1, 2, 3.
        if (line.name == "Labels") {
            words.erase(words.begin());
            if (words.empty()) throw Failure{BuildEmptyLeaf, -1};
        }
        line.tokens = std::move(words);
        return line;
    }

    // True for "(Table ...)" and for "(Format Table ...)". The second form is known only once its
    // keyword has been read, which is why readNode asks again at each child.
    static bool isTable(const PNode& node) {
        return node.name == "Table" ||
               (node.name == "Format" && !node.tokens.empty() && node.tokens[0] == "Table");
    }

    // Reads one named node and, by recursion, its children. Tokens and children may come in any
    // order while reading; whether the mixture is allowed is judged at the end.
    PNode readNode(int depth) {
        // The depth limit is set here for all later recursion, because toNode, freeNodeContents
        // and the group checks descend the same tree.
        if (depth >= kMaxDepth) throw Failure{BuildTooDeep, -1};
        ++pos_;  // '('
        skipBlank();
        if (pos_ >= text_.size()) throw Failure{BuildMismatchedParens, -1};
        if (text_[pos_] == ')') throw Failure{BuildTooFewNodes, -1};
        // A name has to be a bare word. With this test past, readWord moves at least one character
        // forward.
        if (text_[pos_] == '(' || text_[pos_] == '"') throw Failure{BuildInvalidSyntax, long(pos_)};
        PNode node;
        node.name = readWord();
        // Remembers where the first token stood, so that "(Foo x (Bar 1))" is reported at x even
        // though the fault shows only once the child is seen.
        long firstStray = -1;
        for (;;) {
            skipBlank();
            if (pos_ >= text_.size()) throw Failure{BuildMismatchedParens, -1};
            char c = text_[pos_];
            if (c == ')') {
                ++pos_;
                break;
            }
            if (c == '(') {
                node.children.push_back(isTable(node) ? readTableLine() : readNode(depth + 1));
            } else {
                if (firstStray < 0) firstStray = long(pos_);
                node.tokens.push_back(readWord());
            }
        }
        // A name with nothing after it is refused, so each node in the finished tree has a token
        // or a child. checkParameter relies on this when it reads tokens[0] of a format leaf.
        if (node.children.empty() && node.tokens.empty()) throw Failure{BuildEmptyLeaf, -1};
        node.branch = !node.children.empty();
        // Only a table format mixes its keyword with rows.
        if (node.branch && !node.tokens.empty() && node.name != "Format" && node.name != "Table")
            throw Failure{BuildInvalidToken, firstStray};
        return node;
    }

    // A reference, so the text must outlive the Reader. The nodes hold copies and do not depend on
    // it afterwards.
    const std::string& text_;
    std::size_t pos_ = 0;
};

// Gives a new[] copy with its terminator, owned by the tree and released in freeNodeContents.
// Cutting at a NUL cannot happen for parsed text, since readWord refuses it.
char* copyText(const std::string& s) {
    char* p = new char[s.size() + 1];
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Maps a format keyword to its code, matching case exactly; an unknown word gives FormatNone.
int formatCode(const std::string& keyword) {
    static const std::map<std::string, int> codes = {
        {"Value", FormatValue},   {"Range", FormatRange},         {"List", FormatList},
        {"Corner", FormatCorner}, {"Increment", FormatIncrement}, {"Steps", FormatSteps},
        {"Table", FormatTable},   {"Gaussian", FormatGaussian},   {"Dual-Dirac", FormatDualDirac},
        {"DjRj", FormatDjRj},
    };
    auto it = codes.find(keyword);
    return it == codes.end() ? FormatNone : it->second;
}

// Rows are settled first, because their name is really a data value: a row starting with Type must
// not count as a Type leaf. After the fixed names, a leaf named by a format keyword counts as a
// format leaf.
int leafTypeOf(const std::string& name, bool inTable) {
    if (inTable) return LeafTableRow;
    static const std::map<std::string, int> types = {
        {"Usage", LeafUsage},
        {"Type", LeafType_},
        {"Format", LeafFormat},
        {"Default", LeafDefault},
        {"Description", LeafDescription},
        {"Labels", LeafLabels},
        {"List_Tip", LeafListTip},
        {"AMI_Version", LeafVersion},
        {"Version", LeafVersion},
    };
    auto it = types.find(name);
    if (it != types.end()) return it->second;
    return formatCode(name) != FormatNone ? LeafFormat : LeafUnknown;
}

// Copies a PNode and its descendants into the pointer tree. Everything is allocated with new or
// new[] and must be released through FreeAmiTree.
AmiNode toNode(const PNode& p, bool inTable) {
    if (p.branch) {
        auto* b = new AmiBranch{copyText(p.name), nullptr, 0};
        b->children = new AmiNode[p.children.size()];
        bool table = p.name == "Table" ||
                     (p.name == "Format" && !p.tokens.empty() && p.tokens[0] == "Table");
        for (const PNode& c : p.children) {
            // Labels inside a table keeps its own leaf type, and the other lines become rows. A
            // branch's own tokens, such as the keyword Table, are not copied; its name has to mark
            // it.
            b->children[b->count] = toNode(c, table && c.name != "Labels");
            ++b->count;
        }
        return AmiNode{NodeBranch, b};
    }
    int type = leafTypeOf(p.name, inTable);
    // An old-style format leaf, "(Range 1 0 2)", reads as "(Format Range 1 0 2)".
    std::vector<std::string> tokens;
    // After this, both spellings have the keyword at index 0 and the values from index 1, so the
    // checks need only one layout. The leaf's name stays as written.
    if (type == LeafFormat && p.name != "Format") tokens.push_back(p.name);
    tokens.insert(tokens.end(), p.tokens.begin(), p.tokens.end());
    auto* l = new AmiLeaf{copyText(p.name), nullptr, 0, type};
    l->tokens = new AmiToken[tokens.size()];
    for (const std::string& t : tokens) {
        // Only the leading token of a format leaf gets a keyword code, so a List value that
        // happens to read Range is not mistaken for a format.
        int code = (type == LeafFormat && l->count == 0) ? formatCode(t) : 0;
        l->tokens[l->count] = AmiToken{copyText(t), code};
        ++l->count;
    }
    return AmiNode{NodeLeaf, l};
}

// Releases in the reverse of toNode: contents first, then the arrays, then the node record. The
// AmiNode itself belongs to the parent's array, or to FreeAmiTree for the root.
void freeNodeContents(AmiNode& n) {
    if (AmiBranch* b = asBranch(n)) {
        for (int i = 0; i < b->count; ++i) freeNodeContents(b->children[i]);
        delete[] b->children;
        delete[] b->name;
        delete b;
    } else if (AmiLeaf* l = asLeaf(n)) {
        for (int i = 0; i < l->count; ++i) delete[] l->tokens[i].text;
        delete[] l->tokens;
        delete[] l->name;
        delete l;
    }
    n.pointer = nullptr;
}

// ---- Checking ----------------------------------------------------------------------------

std::string unquote(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

bool isQuoted(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"';
}

// The whole text must be used up: "1e3" passes, while "3x" stops strtod at x and fails. The value
// is written even on failure, so it counts only when the result is true.
bool toNumber(const std::string& s, double* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

// Digits with an optional sign: "3.0" and "1e3" are not Integer values.
bool isInteger(const std::string& s) {
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    // Refuses both empty text and a lone sign.
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// UI and Tap values are checked as plain numbers, like Float; only Integer has a stricter rule in
// checkValue.
bool isNumericType(const std::string& t) {
    return t == "Float" || t == "Integer" || t == "UI" || t == "Tap";
}

// Usage and Type that the standard fixes for the common reserved parameters.
struct ReservedRule {
    const char* name;
    const char* usage;
    const char* type;
};
// Matched by exact name in checkParameter. A reserved parameter missing from this table gets the
// general checks only.
constexpr ReservedRule kReservedRules[] = {
    {"AMI_Version", "Info", "String"},     {"Init_Returns_Impulse", "Info", "Boolean"},
    {"GetWave_Exists", "Info", "Boolean"}, {"Use_Init_Output", "Info", "Boolean"},
    {"Resolve_Exists", "Info", "Boolean"}, {"Max_Init_Aggressors", "Info", "Integer"},
    {"Ignore_Bits", "Info", "Integer"},
};
// Reserved parameters every model states.
constexpr const char* kRequiredReserved[] = {"Init_Returns_Impulse", "GetWave_Exists"};

// Values a distribution or corner format carries after its keyword.
int valuesNeeded(int code) {
    switch (code) {
        case FormatValue:
            return 1;
        case FormatGaussian:
            return 2;
        case FormatCorner:
        case FormatDualDirac:
        case FormatDjRj:
            return 3;
        // Zero tells checkFormat that there are no counted values to test, as for a table or an
        // unknown keyword. Range and List do not get this far.
        default:
            return 0;
    }
}

// The content rules of the standard: breaking a core rule (names, leaves, types and values) is
// an error, the rest (layout, text) a warning.
class Checker {
public:
    explicit Checker(std::string path) : path_(std::move(path)) {}
    // Counts errors of this run only, unlike the running total in the shared state. Warnings are
    // left out, so they do not make CheckAmiFile return non-zero.
    int errors = 0;

    // Warns once, at the first such line, then stops. The loop variable is unsigned because a
    // signed char would never compare at or above 0x80.
    void checkText(const std::string& text) {
        long line = 1;
        for (unsigned char c : text) {
            if (c == '\n') ++line;
            if (c >= 0x80) {
                PrintWarning(MsgNonAscii, {path_, std::to_string(line)});
                return;
            }
        }
    }

    // Finds the two sections under the root and checks their parameters. A root that is only a
    // leaf has no sections and ends as a missing Reserved_Parameters error.
    void checkRoot(const AmiNode& root) {
        const AmiBranch* model = asBranch(root);
        int reserved = -1, specific = -1;
        if (model) {
            std::set<std::string> seen;
            for (int i = 0; i < model->count; ++i) {
                const AmiBranch* section = asBranch(model->children[i]);
                if (!section) continue;
                const std::string name = section->name;
                if (!seen.insert(name).second) error(MsgDuplicateParameter, {name, model->name});
                if (name == "Reserved_Parameters") {
                    // Keeps the first position for the order check below. A repeated section is
                    // reported as a duplicate, yet its contents are still checked.
                    if (reserved < 0) reserved = i;
                    checkParameters(*section, true);
                    checkRequiredReserved(*section);
                } else if (name == "Model_Specific") {
                    if (specific < 0) specific = i;
                    checkParameters(*section, false);
                }
            }
        }
        if (reserved < 0)
            error(MsgNoReserved, {path_});
        else if (specific >= 0 && reserved > specific)
            PrintWarning(MsgReservedAfterSpecific, {path_});
    }

private:
    // Rule breaks go through here rather than straight to PrintError, so that both the run's count
    // and the shared total rise.
    void error(int n, const std::vector<std::string>& a) {
        PrintError(n, a);
        ++errors;
    }

    // Checks each child branch as a parameter or a group. Names must be unique within one branch
    // only, so two groups may use the same name.
    void checkParameters(const AmiBranch& branch, bool reserved) {
        std::set<std::string> seen;
        for (int i = 0; i < branch.count; ++i) {
            const AmiBranch* p = asBranch(branch.children[i]);
            if (!p) continue;
            if (!seen.insert(p->name).second) error(MsgDuplicateParameter, {p->name, branch.name});
            checkParameter(*p, reserved);
        }
    }

    // Looks only at direct children, so a required parameter tucked into a group counts as
    // missing.
    void checkRequiredReserved(const AmiBranch& section) {
        for (const char* required : kRequiredReserved) {
            bool found = false;
            for (int i = 0; i < section.count && !found; ++i) {
                const AmiBranch* p = asBranch(section.children[i]);
                found = p && std::strcmp(p->name, required) == 0;
            }
            if (!found) PrintWarning(MsgMissingReserved, {path_, required});
        }
    }

    // Empty text stands in for a token that is not there, which lets callers read a position
    // without testing the count.
    static std::string tokenAt(const AmiLeaf& l, int i) {
        return i < l.count ? l.tokens[i].text : std::string();
    }

    // One value against the parameter's Type; false when it breaks it.
    bool checkValue(const std::string& value, const std::string& type, const std::string& name) {
        double v = 0;
        // Separates two mistakes: for an Integer, 3.0 is reported as not an Integer and abc as not
        // a number.
        if (type == "Integer" && !isInteger(value)) {
            error(toNumber(value, &v) ? MsgNotInteger : MsgNotNumber, {value, name});
            return false;
        }
        if (isNumericType(type) && !toNumber(value, &v)) {
            error(MsgNotNumber, {value, name});
            return false;
        }
        if (type == "Boolean" && value != "True" && value != "False") {
            error(MsgNotBoolean, {value, name});
            return false;
        }
        // A missing quote is only a warning, so the value still counts as valid and the list check
        // goes on. A missing or unknown Type also reaches the end and passes, having been reported
        // elsewhere.
        if (type == "String" && !isQuoted(value)) PrintWarning(MsgStringNotQuoted, {value, name});
        return true;
    }

    // Sorts the children into known leaves first, then judges them together, so the order of
    // leaves in the file does not matter. When a leaf kind is repeated, the last one is used.
    void checkParameter(const AmiBranch& p, bool reserved) {
        const std::string name = p.name;
        const AmiLeaf *usage = nullptr, *type = nullptr, *format = nullptr, *def = nullptr,
                      *desc = nullptr, *listTip = nullptr;
        bool group = false, tableFormat = false;
        for (int i = 0; i < p.count; ++i) {
            if (const AmiBranch* b = asBranch(p.children[i])) {
                std::string bn = b->name;
                if (bn == "Format" || bn == "Table")
                    tableFormat = true;
                else
                    group = true;
                // A branch other than Format or Table makes this a group of further parameters.
                continue;
            }
            const AmiLeaf* l = asLeaf(p.children[i]);
            switch (l->leafType) {
                case LeafUsage:
                    usage = l;
                    break;
                case LeafType_:
                    type = l;
                    break;
                case LeafFormat:
                    format = l;
                    break;
                case LeafDefault:
                    def = l;
                    break;
                case LeafDescription:
                    desc = l;
                    break;
                case LeafListTip:
                    listTip = l;
                    break;
                case LeafLabels:
                case LeafVersion:
                    break;
                default:
                    error(MsgUnknownLeaf, {l->name, name});
                    break;
            }
        }
        // A group needs no Usage, Type or Format of its own, so the leaf rules below are skipped
        // and its children are checked instead. The reserved flag goes down with them.
        if (group) {
            checkParameters(p, reserved);
            return;
        }
        if (!usage) error(MsgMissingLeaf, {name, "Usage"});
        if (!type) error(MsgMissingLeaf, {name, "Type"});
        // A Default alone is enough; a format is demanded only when there is no table either.
        if (!format && !tableFormat && !def) error(MsgMissingLeaf, {name, "Format"});
        if (!desc) PrintWarning(MsgNoDescription, {name});
        static const std::vector<std::string> usages = {"In", "Out", "InOut", "Info", "Dep"};
        static const std::vector<std::string> types = {"Float",   "Integer", "String",
                                                       "Boolean", "UI",      "Tap"};
        const std::string u = usage ? tokenAt(*usage, 0) : std::string();
        if (usage && std::find(usages.begin(), usages.end(), u) == usages.end())
            error(MsgBadUsage, {u, name});
        const std::string t = type ? tokenAt(*type, 0) : std::string();
        if (type && std::find(types.begin(), types.end(), t) == types.end())
            error(MsgBadType, {t, name});
        // Runs only when both leaves exist, since a missing one has already been reported.
        if (reserved && usage && type) {
            for (const ReservedRule& r : kReservedRules)
                if (name == r.name && (u != r.usage || t != r.type))
                    error(MsgReservedUsageType, {name, r.usage, r.type});
        }
        // Index 0 exists because toNode puts the keyword there or the parser has refused an empty
        // leaf.
        const int code = format ? format->tokens[0].code : FormatNone;
        if (listTip && code != FormatList) error(MsgListTipWithoutList, {name});
        // The result keeps the default from being checked, and reported, twice.
        const bool defaultDone = format && checkFormat(*format, t, name, def);
        if (def && def->count > 0 && !defaultDone) checkValue(tokenAt(*def, 0), t, name);
        // The format's count includes its keyword: "(List 1 2 3)" has count 4 and so needs 3 tips.
        if (listTip && code == FormatList && listTip->count != format->count - 1)
            error(MsgListTipCount,
                  {name, std::to_string(listTip->count), std::to_string(format->count - 1)});
    }

    // Checks the format's values (and the default against them); true when the default was
    // checked here.
    bool checkFormat(const AmiLeaf& format, const std::string& t, const std::string& name,
                     const AmiLeaf* def) {
        const int code = format.tokens[0].code;
        // These three share the layout typical, minimum, maximum, which is all that checkRange
        // reads.
        if (code == FormatRange || code == FormatIncrement || code == FormatSteps)
            return checkRange(format, t, name, def);
        if (code == FormatList) {
            for (int i = 1; i < format.count; ++i) checkValue(format.tokens[i].text, t, name);
            if (!def || def->count == 0) return false;
            // A default of the wrong type has been reported already, so returning true avoids a
            // second message about the list.
            if (!checkValue(tokenAt(*def, 0), t, name)) return true;
            bool found = false;
            for (int i = 1; i < format.count; ++i)
                found = found || unquote(format.tokens[i].text) == unquote(def->tokens[0].text);
            // Quotes were dropped on both sides of the comparison, so a default of fast matches
            // the List value "fast".
            if (!found) error(MsgDefaultNotInList, {tokenAt(*def, 0), name});
            return true;
        }
        const int needed = valuesNeeded(code);
        if (needed == 0) return false;
        // Gaussian needs 2 values, so with its keyword the count must be at least 3.
        if (format.count - 1 < needed) {
            error(MsgFormatValueCount, {tokenAt(format, 0), name, std::to_string(needed)});
            return false;
        }
        // Distributions are numbers whatever the Type; the rest follow the Type.
        const bool distribution =
            code == FormatGaussian || code == FormatDualDirac || code == FormatDjRj;
        for (int i = 1; i <= needed; ++i)
            checkValue(tokenAt(format, i), distribution ? std::string("Float") : t, name);
        // The default was not looked at here, so the caller still checks it against the Type.
        return false;
    }

    bool checkRange(const AmiLeaf& format, const std::string& t, const std::string& name,
                    const AmiLeaf* def) {
        // Four tokens are the keyword and three values. Returning false leaves the default to the
        // caller's type check.
        if (format.count < 4) {
            error(MsgMissingLeaf, {name, "Range typical, minimum and maximum"});
            return false;
        }
        if (!isNumericType(t)) return false;
        bool ok = true;
        // checkValue stands before ok so that the short-circuit does not skip it: all bad values
        // are reported, not just the first.
        for (int i = 1; i < 4; ++i) ok = checkValue(tokenAt(format, i), t, name) && ok;
        if (!ok) return false;
        double typ = 0, lo = 0, hi = 0;
        toNumber(tokenAt(format, 1), &typ);
        toNumber(tokenAt(format, 2), &lo);
        toNumber(tokenAt(format, 3), &hi);
        const std::string slo = tokenAt(format, 2), shi = tokenAt(format, 3);
        // Reversed bounds hide the typical-value check, which would fail for any number. For
        // "Range 5 0 4" the bounds are in order, and typical 5 is reported as above 4.
        if (lo > hi)
            error(MsgRangeOrder, {name, slo, shi});
        else if (typ < lo || typ > hi)
            error(MsgTypicalOutsideRange, {tokenAt(format, 1), name, slo, shi});
        if (!def || def->count == 0) return false;
        double d = 0;
        if (checkValue(tokenAt(*def, 0), t, name)) {
            toNumber(tokenAt(*def, 0), &d);
            // Skipped for reversed bounds as well, since that error has been given already.
            if (lo <= hi && (d < lo || d > hi))
                error(MsgDefaultOutsideRange, {tokenAt(*def, 0), name, slo, shi});
        }
        // True even when the default failed its type check, because the message is already out.
        return true;
    }

    std::string path_;
};

}  // namespace

// Returns the lock already held; it is released when the returned object goes away. No other
// function in this kit takes it, so keeping it is the caller's part.
std::unique_lock<std::recursive_mutex> lockKit() {
    return std::unique_lock<std::recursive_mutex>(kitMutex());
}

// The stream must stay open for as long as it is set here, since later messages write to it.
void SetMessageStream(std::FILE* stream) {
    state().stream = stream;
}
void SetQuiet(bool on) {
    state().quiet = on;
}
void SetCautionSuppression(bool on) {
    state().suppressCautions = on;
}

// Loads a file into the shared buffer and returns 0, or 1 after printing an error. The kind
// appears only in the progress line.
int ReadFile(const std::string& path, int fileKind) {
    // A folder opens as a stream on Linux but yields no text: it is no file to read.
    struct stat info {};
    std::ifstream in;
    if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) in.open(path, std::ios::binary);
    std::ostringstream text;
    // An empty file reads as empty text; only a missing or unreadable one is an error.
    if (!in.is_open() || (!(text << in.rdbuf()) && in.bad())) {
        // Drops any earlier text, so a check after a failed read cannot run on the previous file.
        state().text.reset();
        PrintError(MsgCannotReadFile, {path});
        return 1;
    }
    if (!state().quiet) {
        std::FILE* out = state().stream ? state().stream : stdout;
        std::fprintf(out, "Reading file kind %d: %s\n", fileKind, path.c_str());
    }
    state().text = std::make_unique<std::string>(text.str());
    return 0;
}

// The pointer stays valid only until the buffer is next replaced or freed, which ReadFile,
// SetTextBuffer, FreeTextBuffer and CheckAmiFile all do.
const std::string* TextBuffer() {
    return state().text.get();
}

void SetTextBuffer(std::string text) {
    state().text = std::make_unique<std::string>(std::move(text));
}

void FreeTextBuffer() {
    state().text.reset();
}

// On success the caller owns the tree and must pass it to FreeAmiTree. On failure the tree is null
// and the result says why; errorPos may be null if the place is not wanted.
int BuildAmiTree(const std::string* text, AmiNode** tree, long* errorPos) {
    *tree = nullptr;
    if (errorPos) *errorPos = -1;
    // No loaded text is treated like text without an opening parenthesis.
    if (!text) return BuildExpectedParen;
    try {
        PNode root = Reader(*text).readFile();
        *tree = new AmiNode(toNode(root, false));
        return BuildOk;
    } catch (const Failure& f) {
        // Only the mismatch and invalid-token codes carry a position.
        if (errorPos && (f.code == BuildMismatchedParens || f.code == BuildInvalidToken))
            *errorPos = f.pos;
        return f.code;
    } catch (const std::bad_alloc&) {
        // Running out of memory shares the code for excessive nesting instead of escaping as an
        // exception.
        return BuildTooDeep;
    }
}

void FreeAmiTree(AmiNode* tree) {
    if (!tree) return;
    freeNodeContents(*tree);
    delete tree;
}

// Checks the text already in the buffer; path is only named in messages, so ReadFile or
// SetTextBuffer has to come first. Returns 1 for text that does not parse, otherwise the number of
// rule errors.
int CheckAmiFile(const std::string& path, int fileKind) {
    (void)fileKind;
    const std::string* text = TextBuffer();
    AmiNode* tree = nullptr;
    long pos = -1;
    int result = BuildAmiTree(text, &tree, &pos);
    int errors = 0;
    if (result != BuildOk) {
        PrintBuildError(result, pos, text, path);
        errors = 1;
    } else {
        Checker checker(path);
        checker.checkText(*text);
        checker.checkRoot(*tree);
        errors = checker.errors;
    }
    // A failed build leaves the tree null, which FreeAmiTree accepts.
    FreeAmiTree(tree);
    // Must come last, since text points into this buffer and both branches above read it. A second
    // check needs the text loaded again.
    FreeTextBuffer();
    return errors;
}

// A null pointer skips that count.
void GetMessageCounts(int* internalErrors, int* errors, int* warnings) {
    if (internalErrors) *internalErrors = state().internalErrors;
    if (errors) *errors = state().errors;
    if (warnings) *warnings = state().warnings;
}

void ResetMessageCounts() {
    state().internalErrors = state().errors = state().warnings = 0;
}

// Fills each %s in turn. Arguments that are missing leave a gap and surplus ones are dropped:
// "Unknown leaf %s in parameter %s" with only Foo gives "Unknown leaf Foo in parameter ".
std::string FormatMessage(int number, const std::vector<std::string>& args) {
    auto it = catalogue().find(number);
    // An unknown number still shows its first argument.
    std::string pattern = it == catalogue().end() ? "Message %s" : it->second;
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            // Arguments are appended without being scanned, so a %s in file text does not take up
            // the next argument.
            if (next < args.size()) out += args[next];
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

void PrintError(int number, const std::vector<std::string>& args) {
    writeLine('E', number, args);
    ++state().errors;
}

void PrintInternalError(int number, const std::vector<std::string>& args) {
    writeLine('B', number, args);
    ++state().internalErrors;
}

void PrintWarning(int number, const std::vector<std::string>& args) {
    writeLine('W', number, args);
    ++state().warnings;
}

// Suppression applies to cautions alone; errors and warnings are still printed.
void PrintCaution(int number, const std::vector<std::string>& args) {
    if (!state().suppressCautions) writeLine('C', number, args);
}

// Chooses between quoting the text at the failure and a general message for the code. The quote
// needs a position inside the text, so -1 or absent text falls through to the switch.
void PrintBuildError(int result, long errorPos, const std::string* excerptFrom,
                     const std::string& path) {
    bool positioned =
        errorPos >= 0 && excerptFrom && static_cast<std::size_t>(errorPos) < excerptFrom->size();
    if ((result == BuildMismatchedParens || result == BuildInvalidToken) && positioned) {
        std::string excerpt = excerptFrom->substr(std::size_t(errorPos), kExcerptLength);
        // Control characters, line ends and NUL among them, become blanks so that the message
        // stays on one line.
        for (char& c : excerpt)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        PrintError(MsgUnexpectedToken, {excerpt});
        return;
    }
    switch (result) {
        case BuildMismatchedParens:
            PrintError(MsgMismatchedParens, {path});
            break;
        case BuildExpectedParen:
            PrintError(MsgExpectedParen);
            break;
        case 3:
        case 6:
            PrintError(MsgTooFewNodes);
            break;
        case BuildInvalidSyntax:
            PrintError(MsgInvalidSyntax);
            break;
        case BuildInvalidToken:
            PrintError(MsgInvalidLeafToken);
            break;
        // Codes with no message above are counted as internal errors, not as errors in the file.
        default:
            PrintInternalError(MsgInternalParse);
            break;
    }
}

}  // namespace ibis
