/*
 * Drives the parser kit through its public functions and compares return codes, tree contents and
 * exact message lines. The kit's stream, counters, settings and text buffer are process-wide, so a
 * test or table row first creates a KitMessages, which takes the lock, redirects output and clears
 * the counts. Build tests pass text to BuildAmiTree and walk the tree through asBranch and asLeaf
 * before freeing it. Check tests load the text buffer and then call CheckAmiFile, which consumes
 * it, so the buffer has to be filled again before another check.
 */
#include "harlo/ibis/IbisKit.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Routes the kit's messages to a private temporary stream for one test.
class KitMessages {
public:
    // The lock comes first because the calls in the body change process-wide state. Quiet mode,
    // caution suppression and the counters are set explicitly, so a test does not inherit what an
    // earlier one left behind.
    KitMessages() : lock_(ibis::lockKit()), file_(std::tmpfile()) {
        ibis::SetMessageStream(file_);
        ibis::SetQuiet(true);
        ibis::SetCautionSuppression(false);
        ibis::ResetMessageCounts();
    }
    // The stream goes back to standard output before the file is closed, so the kit does not keep
    // a pointer to a closed FILE. The lock is a member and is released after this body has run,
    // which keeps the whole clean-up serialised.
    ~KitMessages() {
        ibis::SetMessageStream(nullptr);
        ibis::FreeTextBuffer();
        std::fclose(file_);
    }
    // Returns everything written since construction, not just what is new since the last call, so
    // a later expectation has to include the earlier lines as well.
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        // Goes back to the end so that the kit's next message is appended. A stream opened for
        // update also needs a positioning call when it turns from reading to writing.
        std::fseek(file_, 0, SEEK_END);
        return out;
    }
    int errors() {
        int e = 0;
        // Null is passed for the two counters that are not wanted.
        ibis::GetMessageCounts(nullptr, &e, nullptr);
        return e;
    }

private:
    // Declared before file_ so that it is initialised first and destroyed last.
    std::unique_lock<std::recursive_mutex> lock_;
    std::FILE* file_;
};

// One model that mixes the syntax the tree test looks at: a comment with an unbalanced
// parenthesis, a quoted text with parentheses, a table, an old-style Range without the Format
// word, and a group. The tree test finds nodes by index, so adding or moving a parameter or leaf
// here means changing the indices and counts there.
const char* kValid = R"ami((mymodel
  (Description "A test model")
  (Reserved_Parameters
    (AMI_Version (Usage Info) (Type String) (Default "7.0") (Description "Version"))
    (Init_Returns_Impulse (Usage Info) (Type Boolean) (Default True) (Description "x"))
  )
  (Model_Specific | a comment (with a parenthesis
    (gain (Usage In) (Type UI) (Format Range 0.5 0.1 0.9) (Default 0.5) (Description "Gain"))
    (mode (Usage In) (Type String) (Format List "a" "b" "c") (Default "b") (Description "m"))
    (corner (Usage In) (Type Float) (Format Corner 1 0.5 2) (Description "c (x)"))
    (taps (Usage In) (Type Tap) (Format Table (Labels Row Tap) (-1 0.1) (0 0.8)) (Description "t"))
    (old (Usage In) (Type Integer) (Range 2 1 3) (Description "old style"))
    (grp (a (Usage In) (Type Integer) (Format Value 3) (Description "a"))
         (b (Usage Out) (Type Float) (Format Gaussian 1 0.1) (Description "b")))
  )
)
)ami";

// Fixes the exact wording of each line and its letter: E for errors, B for internal errors, W for
// warnings. Arguments fill the message text, as with the path in E4619.
TEST(IbisKitMessages, LineFormsAndCounts) {
    KitMessages m;
    ibis::PrintError(ibis::MsgMismatchedParens, {"/x/y.ami"});
    ibis::PrintError(ibis::MsgExpectedParen);
    ibis::PrintError(ibis::MsgTooFewNodes);
    ibis::PrintError(ibis::MsgInvalidSyntax);
    ibis::PrintError(ibis::MsgInvalidLeafToken);
    ibis::PrintError(ibis::MsgUnexpectedToken, {"foo)"});
    ibis::PrintInternalError(ibis::MsgInternalParse);
    ibis::PrintWarning(ibis::MsgNoDescription, {"p"});
    EXPECT_EQ(m.text(),
              "E4619 - The Parameter file /x/y.ami has mismatched parenthesis\n"
              "E4620 - Expected a parenthesis or a branch or found an invalid parameter in a "
              "list\n"
              "E4635 - Too few nodes in branches or leaves.\n"
              "E4634 - Invalid syntax of branch or leaf.\n"
              "E4664 - Error Parsing ami file. An invalid token was found when a Leaf Node was "
              "expected\n"
              "E4668 - An unexpected token found around: foo)\n"
              "B4621 - Internal error while parsing Parameter file\n"
              "W4709 - Parameter p has no Description\n");
    int b = 0, e = 0, w = 0;
    ibis::GetMessageCounts(&b, &e, &w);
    EXPECT_EQ(b, 1);
    // Six PrintError calls were made; the internal error and the warning have counters of their
    // own and do not add to this one.
    EXPECT_EQ(e, 6);
    EXPECT_EQ(w, 1);
}

// The same number prints as W4709 through PrintWarning and as C4709 through PrintCaution, so the
// letter follows the function called, not the message number. A suppressed caution leaves no text
// at all.
TEST(IbisKitMessages, CautionsFollowTheSuppressionFlag) {
    KitMessages m;
    ibis::SetCautionSuppression(true);
    ibis::PrintCaution(ibis::MsgNoDescription, {"p"});
    EXPECT_EQ(m.text(), "");
    ibis::SetCautionSuppression(false);
    ibis::PrintCaution(ibis::MsgNoDescription, {"p"});
    EXPECT_EQ(m.text(), "C4709 - Parameter p has no Description\n");
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One row of the build table: the input, the BuildAmiTree result, and whether a byte offset comes
// back with it.
struct BuildCase {
    const char* name;
    std::string text;
    int result;
    bool positioned;
    const char* message;  // start of the message PrintBuildError writes; "" for success
};

// Extra closing parentheses give code 1 even with text behind them, while text after a balanced
// model gives code 9 with a position. The rows with a NUL join std::string pieces, since a plain
// literal would end at the NUL; in the excerpt that byte shows as a space. The "too deep" row
// closes all 200 levels, so its code 10 comes from the depth and not from a mismatch.
TEST(IbisKitBuild, WellFormedAndMalformedFiles) {
    const BuildCase cases[] = {
        {"valid", kValid, 0, false, ""},
        {"unclosed", "(m (Reserved_Parameters (x (Usage In)", 1, false,
         "E4619 - The Parameter file t.ami has mismatched parenthesis"},
        {"extra close", "(m (R (x (Usage In))))) trailing", 1, false,
         "E4619 - The Parameter file t.ami has mismatched parenthesis"},
        {"extra close at the end", "(m (R (x (Usage In)))))\n", 1, false,
         "E4619 - The Parameter file t.ami has mismatched parenthesis"},
        {"text after the model", "(m (R (x (Usage In)))) trailing", 9, true,
         "E4668 - An unexpected token found around: trailing"},
        {"empty file", "", 2, false, "E4620"},
        {"text before", "junk (m (a b))", 2, false, "E4620"},
        {"empty parens", "(m ())", 3, false, "E4635"},
        {"empty leaf", "(m (R (Usage)))", 6, false, "E4635"},
        {"branch as name", "(m ((a b)))", 8, false, "E4634"},
        {"unterminated quote", "(m (D \"abc))", 8, false, "E4634"},
        {"stray token in branch", "(m (R stray (x (Usage In))))", 9, true,
         "E4668 - An unexpected token found around: stray (x (Usage In))))"},
        {"NUL inside a quoted token", std::string("(m (D \"A") + '\0' + "B\"))", 9, true,
         "E4668 - An unexpected token found around: \"A B\"))"},
        {"NUL inside a word", std::string("(m (Usage I") + '\0' + "n))", 9, true,
         "E4668 - An unexpected token found around: I n))"},
        {"nested list in a table row", "(m (p (Table (1 (2)))))", 8, false, "E4634"},
        {"empty table row", "(m (p (Table ())))", 3, false, "E4635"},
        {"too deep", repeat("(a ", 200) + "b" + std::string(200, ')'), 10, false, "B4621"},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new KitMessages for each row empties the captured text, so the prefix test below sees
        // this row's message alone.
        KitMessages m;
        ibis::AmiNode* tree = nullptr;
        // Starts at a negative value, so a row that expects a position passes only if the builder
        // stores an offset of zero or more.
        long pos = -2;
        int r = ibis::BuildAmiTree(&c.text, &tree, &pos);
        EXPECT_EQ(r, c.result);
        // A tree is handed out exactly when the result is 0; a failed build must leave the pointer
        // null.
        EXPECT_EQ(tree != nullptr, r == 0);
        EXPECT_EQ(pos >= 0, c.positioned);
        if (r != 0) {
            ibis::PrintBuildError(r, pos, &c.text, "t.ami");
            // rfind with start 0 can match only at index 0, which makes this a prefix test. Rows
            // may therefore give just the number, such as "E4620", and leave the wording to the
            // message test.
            EXPECT_EQ(m.text().rfind(c.message, 0), 0u) << m.text();
        }
        // Also runs for failed builds, where the pointer is null.
        ibis::FreeAmiTree(tree);
    }
}

TEST(IbisKitBuild, ExcerptIsBoundedAndPrintable) {
    KitMessages m;
    // The stray z sits at offset 21 and the parentheses balance, so the result is 9 and not 1. The
    // excerpt starts at z, turns the newline into a space and stops after 31 characters: z, the
    // space and 29 of the 100 y's.
    std::string text = "(m (R (x (Usage In)) z\n" + std::string(100, 'y') + "))";
    ibis::AmiNode* tree = nullptr;
    long pos = -1;
    ASSERT_EQ(ibis::BuildAmiTree(&text, &tree, &pos), 9);
    ibis::PrintBuildError(9, pos, &text, "t.ami");
    EXPECT_EQ(m.text(),
              "E4668 - An unexpected token found around: z " + std::string(29, 'y') + "\n");
}

TEST(IbisKitBuild, TreeHoldsNamesLeafTypesAndFormatCodes) {
    KitMessages m;
    std::string text = kValid;
    ibis::AmiNode* tree = nullptr;
    // The error position is optional; null is passed when the caller has no use for it.
    ASSERT_EQ(ibis::BuildAmiTree(&text, &tree, nullptr), 0);
    // asBranch gives null for a leaf, so the check below tests the node's kind as well as its
    // presence.
    ibis::AmiBranch* model = ibis::asBranch(*tree);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->name, "mymodel");
    // The three children are Description, Reserved_Parameters and Model_Specific. The name mymodel
    // is held in the branch itself and is not counted.
    ASSERT_EQ(model->count, 3);
    EXPECT_EQ(ibis::asLeaf(model->children[0])->leafType, ibis::LeafDescription);
    ibis::AmiBranch* specific = ibis::asBranch(model->children[2]);
    ASSERT_NE(specific, nullptr);
    EXPECT_STREQ(specific->name, "Model_Specific");
    // gain, mode, corner, taps, old and grp. The comment behind Model_Specific adds no child, and
    // its open parenthesis does not upset the nesting.
    ASSERT_EQ(specific->count, 6);

    ibis::AmiBranch* gain = ibis::asBranch(specific->children[0]);
    ASSERT_EQ(gain->count, 5);
    ibis::AmiLeaf* type = ibis::asLeaf(gain->children[1]);
    EXPECT_EQ(type->leafType, ibis::LeafType_);
    EXPECT_STREQ(type->tokens[0].text, "UI");
    ibis::AmiLeaf* format = ibis::asLeaf(gain->children[2]);
    EXPECT_EQ(format->leafType, ibis::LeafFormat);
    // For (Format Range 0.5 0.1 0.9) the leaf's name is Format and its tokens are Range, 0.5, 0.1
    // and 0.9. The keyword takes index 0 and carries the format code, so the values start at index
    // 1.
    ASSERT_EQ(format->count, 4);
    EXPECT_EQ(format->tokens[0].code, ibis::FormatRange);
    EXPECT_STREQ(format->tokens[3].text, "0.9");
    EXPECT_EQ(ibis::asLeaf(gain->children[3])->leafType, ibis::LeafDefault);

    // Quoted texts keep their quotes and their parentheses.
    ibis::AmiBranch* corner = ibis::asBranch(specific->children[2]);
    EXPECT_EQ(ibis::asLeaf(corner->children[2])->tokens[0].code, ibis::FormatCorner);
    EXPECT_STREQ(ibis::asLeaf(corner->children[3])->tokens[0].text, "\"c (x)\"");

    // A table format is a branch of labels and rows.
    ibis::AmiBranch* taps = ibis::asBranch(specific->children[3]);
    ibis::AmiBranch* table = ibis::asBranch(taps->children[2]);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->name, "Format");
    // One Labels leaf and two rows. The word Table is not a child, and the branch keeps the name
    // Format.
    ASSERT_EQ(table->count, 3);
    EXPECT_EQ(ibis::asLeaf(table->children[0])->leafType, ibis::LeafLabels);
    EXPECT_EQ(ibis::asLeaf(table->children[1])->leafType, ibis::LeafTableRow);

    // An old-style format leaf reads as a Format leaf with its keyword first.
    ibis::AmiLeaf* old = ibis::asLeaf(ibis::asBranch(specific->children[4])->children[2]);
    EXPECT_EQ(old->leafType, ibis::LeafFormat);
    EXPECT_EQ(old->tokens[0].code, ibis::FormatRange);
    // The file has only three values, 2, 1 and 3; the fourth token is the keyword Range, put in
    // front so that both styles are read with the same indices.
    EXPECT_EQ(old->count, 4);

    // A group holds parameter branches.
    ibis::AmiBranch* grp = ibis::asBranch(specific->children[5]);
    ASSERT_EQ(grp->count, 2);
    // Child 1 of the group is b, and child 2 of b is its Format leaf, after Usage and Type.
    ibis::AmiLeaf* gauss = ibis::asLeaf(ibis::asBranch(grp->children[1])->children[2]);
    EXPECT_EQ(gauss->tokens[0].code, ibis::FormatGaussian);
    ibis::FreeAmiTree(tree);
}

// One row of the check table. Lines are given without their newline, and an empty list means that
// the check must write nothing.
struct CheckCase {
    const char* name;
    std::string text;                // the whole file
    std::vector<std::string> lines;  // every message line expected, in order
};

// A file whose reserved section holds the two parameters every model states, then `reserved`,
// and whose model-specific section, when `specific` is not empty, holds `specific`.
std::string amiFile(const std::string& reserved, const std::string& specific) {
    return "(m (Reserved_Parameters\n"
           " (Init_Returns_Impulse (Usage Info) (Type Boolean) (Default True) (Description "
           "\"i\"))\n"
           " (GetWave_Exists (Usage Info) (Type Boolean) (Default True) (Description \"g\"))\n" +
           reserved + ")\n" + (specific.empty() ? "" : " (Model_Specific\n" + specific + ")") +
           ")\n";
}

// Compares the full text of each check, so a missing, extra or reordered message fails the row.
TEST(IbisKitCheck, GoodAndBadFiles) {
    // Usage, Type and Description are complete here, so a row that adds a sound format gets no
    // message about missing leaves and shows only the fault it is meant for.
    const std::string ok = "(Usage In) (Type Float) (Description \"d\")";
    const std::string okInt = "(Usage In) (Type Integer) (Description \"d\")";
    // Left open on purpose: each row appends its own leaves and then the closing parenthesis of p.
    const std::string p = "(p " + ok;
    // Range values are written typical, minimum, maximum, so "Range 5 0 2" has typical 5 outside 0
    // to 2, and "Range 1 3 2" has its minimum above its maximum. Integer is judged by spelling:
    // 2.0 and 1e0 are refused although both are whole numbers. In the non-ASCII row the newline
    // ends the comment; without it the closing parentheses added by amiFile would be commented
    // out.
    const CheckCase cases[] = {
        {"clean", amiFile("", p + " (Format Range 1 0 2) (Default 1.5))"), {}},
        {"list tip",
         amiFile("", "(p " + okInt + " (List 0 1 2) (List_Tip \"a\" \"b\" \"c\"))"),
         {}},
        {"tables of strings",
         amiFile(
             "(Supporting_Files (Usage Info) (Type String) (Table (\"x.ens\")) "
             "(Description \"f\"))",
             "(q (Usage Info) (Type String) (Table (\"a.txt\" \"b.txt\")) (Description \"f\"))"),
         {}},
        {"default outside range",
         amiFile("", p + " (Format Range 1 0 2) (Default 9))"),
         {"E4705 - Default 9 of parameter p is outside its Range 0 to 2"}},
        {"typical outside range",
         amiFile("", p + " (Format Range 5 0 2))"),
         {"E4711 - Typical value 5 of parameter p is outside its Range 0 to 2"}},
        {"min above max",
         amiFile("", p + " (Format Range 1 3 2))"),
         {"E4707 - Range of parameter p has a minimum 3 above its maximum 2"}},
        {"unknown leaf",
         amiFile("", p + " (Format Value 1) (Colour red))"),
         {"E4702 - Unknown leaf Colour in parameter p"}},
        {"bad usage and type",
         amiFile("", "(p (Usage Sideways) (Type Colour) (Format Value 1) (Description \"d\"))"),
         {"E4703 - Invalid Usage Sideways of parameter p",
          "E4704 - Invalid Type Colour of parameter p"}},
        {"not a number",
         amiFile("", p + " (Format Range 1 zero 2))"),
         {"E4708 - Value zero of parameter p is not a number"}},
        {"default not in list",
         amiFile("",
                 "(p (Usage In) (Type String) (Format List \"a\" \"b\") (Default \"c\") "
                 "(Description \"d\"))"),
         {"E4706 - Default \"c\" of parameter p is not one of its List values"}},
        {"missing leaves",
         amiFile("", "(p (Description \"d\") (Format Value 1))"),
         {"E4710 - Parameter p lacks the Usage leaf", "E4710 - Parameter p lacks the Type leaf"}},
        {"group member checked",
         amiFile("", "(g (a " + ok + " (Format Range 1 0 2) (Default 3)))"),
         {"E4705 - Default 3 of parameter a is outside its Range 0 to 2"}},
        {"integer with decimal range values",
         amiFile("", "(n " + okInt + " (Range 1.5 0 2.5))"),
         {"E4712 - Value 1.5 of parameter n is not an Integer",
          "E4712 - Value 2.5 of parameter n is not an Integer"}},
        {"integer default and list",
         amiFile("", "(n " + okInt + " (List 1 2.0) (Default 1e0))"),
         {"E4712 - Value 2.0 of parameter n is not an Integer",
          "E4712 - Value 1e0 of parameter n is not an Integer"}},
        {"boolean value",
         amiFile("",
                 "(b (Usage In) (Type Boolean) (Default true) "
                 "(Description \"d\"))"),
         {"E4713 - Value true of parameter b is not True or False"}},
        {"duplicate parameter",
         amiFile("", p + " (Value 1)) " + p + " (Value 2))"),
         {"E4715 - Parameter p is defined more than once in Model_Specific"}},
        {"duplicate reserved parameter",
         amiFile("(GetWave_Exists (Usage Info) (Type Boolean) (Default False) (Description \"g\"))",
                 ""),
         {"E4715 - Parameter GetWave_Exists is defined more than once in Reserved_Parameters"}},
        {"reserved parameter of the wrong type",
         amiFile("(Ignore_Bits (Usage Info) (Type Float) (Value 10) (Description \"i\"))", ""),
         {"E4720 - Reserved parameter Ignore_Bits must have Usage Info and Type Integer"}},
        {"list tip without list",
         amiFile("", p + " (Value 1) (List_Tip \"a\"))"),
         {"E4716 - List_Tip of parameter p needs a List format"}},
        {"list tip count",
         amiFile("", p + " (List 1 2) (List_Tip \"a\"))"),
         {"E4717 - List_Tip of parameter p has 1 entries for 2 List values"}},
        {"too few corner values",
         amiFile("", p + " (Corner 1 0))"),
         {"E4722 - Format Corner of parameter p needs 3 values"}},
        {"distribution value not a number",
         amiFile("", p + " (Gaussian 0 wide))"),
         {"E4708 - Value wide of parameter p is not a number"}},
        // Warnings: reported, never counted as errors.
        {"non-ASCII text",
         amiFile("", p + " (Value 1)) | caf\xc3\xa9\n"),
         {"W4718 - The Parameter file t.ami holds non-ASCII text on line 6"}},
        {"reserved after model-specific",
         "(m (Model_Specific (p (Usage In) (Type Float) (Value 1) (Description \"d\")))\n"
         " (Reserved_Parameters\n"
         "  (Init_Returns_Impulse (Usage Info) (Type Boolean) (Default True) (Description \"i\"))\n"
         "  (GetWave_Exists (Usage Info) (Type Boolean) (Default True) (Description \"g\"))))",
         {"W4719 - Reserved_Parameters follows Model_Specific in the Parameter file t.ami"}},
        {"required reserved parameter missing",
         "(m (Reserved_Parameters (AMI_Version (Usage Info) (Type String) (Value \"7.0\") "
         "(Description \"v\"))))",
         {"W4721 - The Parameter file t.ami lacks the reserved parameter Init_Returns_Impulse",
          "W4721 - The Parameter file t.ami lacks the reserved parameter GetWave_Exists"}},
        {"unquoted string",
         amiFile("",
                 "(s (Usage In) (Type String) (Value abc) "
                 "(Description \"d\"))"),
         {"W4714 - String value abc of parameter s is not in double quotes"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        KitMessages m;
        // The check works on this buffer, so t.ami need not exist; the path appears only in
        // messages.
        ibis::SetTextBuffer(c.text);
        int found = ibis::CheckAmiFile("t.ami", ibis::FileKindAmi);
        std::string expected;
        int errors = 0;
        for (const std::string& l : c.lines) {
            expected += l + "\n";
            // Adds 1 for a line that starts with E and 0 for a warning: the "missing leaves" row
            // expects 2, the "required reserved parameter missing" row expects 0 despite its two
            // lines.
            errors += l[0] == 'E';
        }
        EXPECT_EQ(m.text(), expected);
        EXPECT_EQ(found, errors);
        // The counter equals the return value because KitMessages reset it just before this single
        // check.
        EXPECT_EQ(m.errors(), errors);
        EXPECT_EQ(ibis::TextBuffer(), nullptr) << "the check frees the text buffer";
    }
}

// Hand-written model files in the public syntax: every one reads and passes the checks.
TEST(IbisKitCheck, PublicConstructFilesReadClean) {
    const char* files[] = {"tx_ffe.ami", "rx_ctle_dfe.ami", "pam4_rx.ami", "ibis50_style.ami"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        KitMessages m;
        // HARLO_AMI_SAMPLES has to be defined by the build as a string literal naming the sample
        // folder.
        const std::string path = std::string(HARLO_AMI_SAMPLES) + "/" + name;
        ASSERT_EQ(ibis::ReadFile(path, ibis::FileKindAmi), 0);
        ibis::AmiNode* tree = nullptr;
        long pos = -1;
        // The build has to come before the check, since it reads the kit's held buffer and
        // CheckAmiFile frees that buffer.
        EXPECT_EQ(ibis::BuildAmiTree(ibis::TextBuffer(), &tree, &pos), 0);
        ibis::FreeAmiTree(tree);
        EXPECT_EQ(ibis::CheckAmiFile(path, ibis::FileKindAmi), 0);
        int b = 0, e = 0, w = 0;
        ibis::GetMessageCounts(&b, &e, &w);
        EXPECT_EQ(b + e, 0) << m.text();
        // The old-style sample may give warnings; the other three must give none.
        if (std::string(name) != "ibis50_style.ami") {
            EXPECT_EQ(w, 0) << m.text();
        }
    }
}

TEST(IbisKitBuild, TableRowsAndListTipInTheTree) {
    KitMessages m;
    ASSERT_EQ(ibis::ReadFile(std::string(HARLO_AMI_SAMPLES) + "/tx_ffe.ami", ibis::FileKindAmi), 0);
    ibis::AmiNode* tree = nullptr;
    ASSERT_EQ(ibis::BuildAmiTree(ibis::TextBuffer(), &tree, nullptr), 0);
    // Finds the first direct child with this name, whether branch or leaf. The name lies in a
    // different struct for each kind, so the kind is looked at before the pointer is cast.
    auto child = [](const ibis::AmiBranch* b, const char* name) -> const ibis::AmiNode* {
        for (int i = 0; i < b->count; ++i) {
            const ibis::AmiNode& n = b->children[i];
            const char* nn =
                n.kind == ibis::NodeBranch ? ibis::asBranch(n)->name : ibis::asLeaf(n)->name;
            if (std::string(nn) == name) return &n;
        }
        return nullptr;
    };
    const ibis::AmiBranch* model = ibis::asBranch(*tree);
    const ibis::AmiBranch* reserved = ibis::asBranch(*child(model, "Reserved_Parameters"));
    const ibis::AmiBranch* files = ibis::asBranch(*child(reserved, "Supporting_Files"));
    // Here the table is written straight under the parameter, so its branch is named Table; a
    // table inside a Format leaf gives a branch named Format, as one_column shows below.
    const ibis::AmiBranch* table = ibis::asBranch(*child(files, "Table"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 1);
    const ibis::AmiLeaf* row = ibis::asLeaf(table->children[0]);
    EXPECT_EQ(row->leafType, ibis::LeafTableRow);
    ASSERT_EQ(row->count, 1);
    EXPECT_STREQ(row->tokens[0].text, "\"tx_ffe.ens\"");

    const ibis::AmiBranch* specific = ibis::asBranch(*child(model, "Model_Specific"));
    const ibis::AmiBranch* two =
        ibis::asBranch(*child(ibis::asBranch(*child(specific, "tap_files")), "Table"));
    // A row holds one token per column, and the first column is already token 0 because a row has
    // no keyword in front.
    ASSERT_EQ(ibis::asLeaf(two->children[0])->count, 2);
    EXPECT_STREQ(ibis::asLeaf(two->children[0])->tokens[1].text, "\"post.txt\"");
    const ibis::AmiBranch* scales =
        ibis::asBranch(*child(ibis::asBranch(*child(specific, "one_column")), "Format"));
    // The Labels leaf plus three rows, so index 3 is the last row. Its token keeps the spelling
    // 1.0 from the file.
    ASSERT_EQ(scales->count, 4);
    EXPECT_EQ(ibis::asLeaf(scales->children[0])->leafType, ibis::LeafLabels);
    EXPECT_STREQ(ibis::asLeaf(scales->children[3])->tokens[0].text, "1.0");
    const ibis::AmiLeaf* tip =
        ibis::asLeaf(*child(ibis::asBranch(*child(specific, "slew")), "List_Tip"));
    EXPECT_EQ(tip->leafType, ibis::LeafListTip);
    // Two tip entries; unlike a Format leaf, List_Tip has no keyword among its tokens.
    EXPECT_EQ(tip->count, 2);
    ibis::FreeAmiTree(tree);
}

TEST(IbisKitCheck, WarningsDoNotCountAsErrorsAndReservedIsRequired) {
    KitMessages m;
    // Parameter p lacks a Description, which is only a warning, and the file has no reserved
    // section, which is the one error. The exact text below also shows that no W4721 line follows
    // for the individual required parameters once the whole branch is absent.
    ibis::SetTextBuffer("(m (Model_Specific (p (Usage In) (Type Float) (Format Value 1))))");
    EXPECT_EQ(ibis::CheckAmiFile("t.ami", ibis::FileKindAmi), 1);
    EXPECT_EQ(m.text(),
              "W4709 - Parameter p has no Description\n"
              "E4701 - The Parameter file t.ami has no Reserved_Parameters branch\n");
    int w = 0;
    ibis::GetMessageCounts(nullptr, nullptr, &w);
    EXPECT_EQ(w, 1);
}

TEST(IbisKitRead, FilesLargeAndMissing) {
    KitMessages m;
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char dir[] = "/tmp/ibiskitXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/big.ami";
    {
        // About 1 MB of parameters.
        std::ofstream out(path);
        out << "(big (Reserved_Parameters (AMI_Version (Usage Info) (Type String) "
               "(Default \"7\") (Description \"v\"))\n"
               " (Init_Returns_Impulse (Usage Info) (Type Boolean) (Default True) (Description "
               "\"i\"))\n"
               " (GetWave_Exists (Usage Info) (Type Boolean) (Default True) (Description \"g\")))\n"
               " (Model_Specific\n";
        // Each line has 94 bytes plus the index written twice, so p1234 takes 94 + 8 = 102. All
        // 10000 lines come to 1017780 bytes, just above the 1000000 asked for below; a shorter
        // line or fewer turns could fail that check.
        for (int i = 0; i < 10000; ++i)
            out << "  (p" << i << " (Usage In) (Type Float) (Format Range 0.5 0.1 0.9) "
                << "(Default 0.5) (Description \"param " << i << "\"))\n";
        out << "))\n";
    }
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The stream above went out of scope with its block, so the file is flushed and closed before
    // it is read.
    ASSERT_EQ(ibis::ReadFile(path, ibis::FileKindAmi), 0);
    ASSERT_NE(ibis::TextBuffer(), nullptr);
    EXPECT_GT(ibis::TextBuffer()->size(), 1000000u);
    ibis::AmiNode* tree = nullptr;
    ASSERT_EQ(ibis::BuildAmiTree(ibis::TextBuffer(), &tree, nullptr), 0);
    // Child 0 is Reserved_Parameters and child 1 is Model_Specific, which must hold every
    // generated parameter.
    EXPECT_EQ(ibis::asBranch(ibis::asBranch(*tree)->children[1])->count, 10000);
    ibis::FreeAmiTree(tree);
    EXPECT_EQ(ibis::CheckAmiFile(path, ibis::FileKindAmi), 0);
    // Empty text means that no warning was written either, which the error count of 0 would not
    // show.
    EXPECT_EQ(m.text(), "");
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(cwd, after) << "the kit never changes the current folder";

    EXPECT_EQ(ibis::ReadFile(std::string(dir) + "/none.ami", ibis::FileKindAmi), 1);
    // The check above already freed the big file's text, and the failed read must not leave a new
    // buffer behind.
    EXPECT_EQ(ibis::TextBuffer(), nullptr);
    EXPECT_EQ(m.text(),
              "E4700 - Cannot read the Parameter file " + std::string(dir) + "/none.ami\n");

    // A folder named as the file: a "cannot read" line, no text.
    EXPECT_EQ(ibis::ReadFile(dir, ibis::FileKindAmi), 1);
    EXPECT_EQ(ibis::TextBuffer(), nullptr);
    // The captured text is cumulative, so the line for none.ami is expected again ahead of the one
    // for the folder.
    EXPECT_EQ(m.text(), "E4700 - Cannot read the Parameter file " + std::string(dir) +
                            "/none.ami\nE4700 - Cannot read the Parameter file " + dir + "\n");
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace
