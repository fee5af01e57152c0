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
    KitMessages() : lock_(ibis::lockKit()), file_(std::tmpfile()) {
        ibis::SetMessageStream(file_);
        ibis::SetQuiet(true);
        ibis::SetCautionSuppression(false);
        ibis::ResetMessageCounts();
    }
    ~KitMessages() {
        ibis::SetMessageStream(nullptr);
        ibis::FreeTextBuffer();
        std::fclose(file_);
    }
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }
    int errors() {
        int e = 0;
        ibis::GetMessageCounts(nullptr, &e, nullptr);
        return e;
    }

private:
    std::unique_lock<std::recursive_mutex> lock_;
    std::FILE* file_;
};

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
    EXPECT_EQ(e, 6);
    EXPECT_EQ(w, 1);
}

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

struct BuildCase {
    const char* name;
    std::string text;
    int result;
    bool positioned;
    const char* message;  // start of the message PrintBuildError writes; "" for success
};

TEST(IbisKitBuild, WellFormedAndMalformedFiles) {
    const BuildCase cases[] = {
        {"valid", kValid, 0, false, ""},
        {"unclosed", "(m (Reserved_Parameters (x (Usage In)", 1, false,
         "E4619 - The Parameter file t.ami has mismatched parenthesis"},
        {"extra close", "(m (R (x (Usage In))))) trailing", 1, true,
         "E4668 - An unexpected token found around: ) trailing"},
        {"empty file", "", 2, false, "E4620"},
        {"text before", "junk (m (a b))", 2, false, "E4620"},
        {"empty parens", "(m ())", 3, false, "E4635"},
        {"empty leaf", "(m (R (Usage)))", 6, false, "E4635"},
        {"branch as name", "(m ((a b)))", 8, false, "E4634"},
        {"unterminated quote", "(m (D \"abc))", 8, false, "E4634"},
        {"stray token in branch", "(m (R stray (x (Usage In))))", 9, true,
         "E4668 - An unexpected token found around: stray (x (Usage In))))"},
        {"too deep", repeat("(a ", 200) + "b" + std::string(200, ')'), 10, false, "B4621"},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        KitMessages m;
        ibis::AmiNode* tree = nullptr;
        long pos = -2;
        int r = ibis::BuildAmiTree(&c.text, &tree, &pos);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(tree != nullptr, r == 0);
        EXPECT_EQ(pos >= 0, c.positioned);
        if (r != 0) {
            ibis::PrintBuildError(r, pos, &c.text, "t.ami");
            EXPECT_EQ(m.text().rfind(c.message, 0), 0u) << m.text();
        }
        ibis::FreeAmiTree(tree);
    }
}

TEST(IbisKitBuild, ExcerptIsBoundedAndPrintable) {
    KitMessages m;
    std::string text = "(m (R (x (Usage In))))\n)" + std::string(100, 'z');
    ibis::AmiNode* tree = nullptr;
    long pos = -1;
    ASSERT_EQ(ibis::BuildAmiTree(&text, &tree, &pos), 1);
    ibis::PrintBuildError(1, pos, &text, "t.ami");
    EXPECT_EQ(m.text(),
              "E4668 - An unexpected token found around: )" + std::string(30, 'z') + "\n");
}

TEST(IbisKitBuild, TreeHoldsNamesLeafTypesAndFormatCodes) {
    KitMessages m;
    std::string text = kValid;
    ibis::AmiNode* tree = nullptr;
    ASSERT_EQ(ibis::BuildAmiTree(&text, &tree, nullptr), 0);
    ibis::AmiBranch* model = ibis::asBranch(*tree);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->name, "mymodel");
    ASSERT_EQ(model->count, 3);
    EXPECT_EQ(ibis::asLeaf(model->children[0])->leafType, ibis::LeafDescription);
    ibis::AmiBranch* specific = ibis::asBranch(model->children[2]);
    ASSERT_NE(specific, nullptr);
    EXPECT_STREQ(specific->name, "Model_Specific");
    ASSERT_EQ(specific->count, 6);

    ibis::AmiBranch* gain = ibis::asBranch(specific->children[0]);
    ASSERT_EQ(gain->count, 5);
    ibis::AmiLeaf* type = ibis::asLeaf(gain->children[1]);
    EXPECT_EQ(type->leafType, ibis::LeafType_);
    EXPECT_STREQ(type->tokens[0].text, "UI");
    ibis::AmiLeaf* format = ibis::asLeaf(gain->children[2]);
    EXPECT_EQ(format->leafType, ibis::LeafFormat);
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
    ASSERT_EQ(table->count, 3);
    EXPECT_EQ(ibis::asLeaf(table->children[0])->leafType, ibis::LeafLabels);
    EXPECT_EQ(ibis::asLeaf(table->children[1])->leafType, ibis::LeafTableRow);

    // An old-style format leaf reads as a Format leaf with its keyword first.
    ibis::AmiLeaf* old = ibis::asLeaf(ibis::asBranch(specific->children[4])->children[2]);
    EXPECT_EQ(old->leafType, ibis::LeafFormat);
    EXPECT_EQ(old->tokens[0].code, ibis::FormatRange);
    EXPECT_EQ(old->count, 4);

    // A group holds parameter branches.
    ibis::AmiBranch* grp = ibis::asBranch(specific->children[5]);
    ASSERT_EQ(grp->count, 2);
    ibis::AmiLeaf* gauss = ibis::asLeaf(ibis::asBranch(grp->children[1])->children[2]);
    EXPECT_EQ(gauss->tokens[0].code, ibis::FormatGaussian);
    ibis::FreeAmiTree(tree);
}

struct CheckCase {
    const char* name;
    std::string params;              // body of Reserved_Parameters
    std::vector<std::string> lines;  // error lines expected, in order
};

TEST(IbisKitCheck, ContentErrors) {
    const char* ok = "(Usage In) (Type Float) (Description \"d\")";
    const CheckCase cases[] = {
        {"clean", std::string("(p ") + ok + " (Format Range 1 0 2) (Default 1.5))", {}},
        {"default outside range",
         std::string("(p ") + ok + " (Format Range 1 0 2) (Default 9))",
         {"E4705 - Default 9 of parameter p is outside its Range 0 to 2"}},
        {"typical outside range",
         std::string("(p ") + ok + " (Format Range 5 0 2))",
         {"E4711 - Typical value 5 of parameter p is outside its Range 0 to 2"}},
        {"min above max",
         std::string("(p ") + ok + " (Format Range 1 3 2))",
         {"E4707 - Range of parameter p has a minimum 3 above its maximum 2"}},
        {"unknown leaf",
         std::string("(p ") + ok + " (Format Value 1) (Colour red))",
         {"E4702 - Unknown leaf Colour in parameter p"}},
        {"bad usage and type",
         "(p (Usage Sideways) (Type Colour) (Format Value 1) (Description \"d\"))",
         {"E4703 - Invalid Usage Sideways of parameter p",
          "E4704 - Invalid Type Colour of "
          "parameter p"}},
        {"not a number",
         std::string("(p ") + ok + " (Format Range 1 zero 2))",
         {"E4708 - Value zero of parameter p is not a number"}},
        {"default not in list",
         "(p (Usage In) (Type String) (Format List \"a\" \"b\") (Default \"c\") "
         "(Description \"d\"))",
         {"E4706 - Default \"c\" of parameter p is not one of its List values"}},
        {"missing leaves",
         "(p (Description \"d\") (Format Value 1))",
         {"E4710 - Parameter p lacks the Usage leaf", "E4710 - Parameter p lacks the Type leaf"}},
        {"group member checked",
         std::string("(g (a ") + ok + " (Format Range 1 0 2) (Default 3)))",
         {"E4705 - Default 3 of parameter a is outside its Range 0 to 2"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        KitMessages m;
        ibis::SetTextBuffer("(m (Reserved_Parameters " + c.params + "))");
        int found = ibis::CheckAmiFile("t.ami", ibis::FileKindAmi);
        std::string expected;
        for (const std::string& l : c.lines) expected += l + "\n";
        EXPECT_EQ(m.text(), expected);
        EXPECT_EQ(found, int(c.lines.size()));
        EXPECT_EQ(m.errors(), int(c.lines.size()));
        EXPECT_EQ(ibis::TextBuffer(), nullptr) << "the check frees the text buffer";
    }
}

TEST(IbisKitCheck, WarningsDoNotCountAsErrorsAndReservedIsRequired) {
    KitMessages m;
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
    char dir[] = "/tmp/ibiskitXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/big.ami";
    {
        // About 1 MB of parameters.
        std::ofstream out(path);
        out << "(big (Reserved_Parameters (AMI_Version (Usage Info) (Type String) "
               "(Default \"7\") (Description \"v\")))\n (Model_Specific\n";
        for (int i = 0; i < 10000; ++i)
            out << "  (p" << i << " (Usage In) (Type Float) (Format Range 0.5 0.1 0.9) "
                << "(Default 0.5) (Description \"param " << i << "\"))\n";
        out << "))\n";
    }
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(ibis::ReadFile(path, ibis::FileKindAmi), 0);
    ASSERT_NE(ibis::TextBuffer(), nullptr);
    EXPECT_GT(ibis::TextBuffer()->size(), 1000000u);
    ibis::AmiNode* tree = nullptr;
    ASSERT_EQ(ibis::BuildAmiTree(ibis::TextBuffer(), &tree, nullptr), 0);
    EXPECT_EQ(ibis::asBranch(ibis::asBranch(*tree)->children[1])->count, 10000);
    ibis::FreeAmiTree(tree);
    EXPECT_EQ(ibis::CheckAmiFile(path, ibis::FileKindAmi), 0);
    EXPECT_EQ(m.text(), "");
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(cwd, after) << "the kit never changes the current folder";

    EXPECT_EQ(ibis::ReadFile(std::string(dir) + "/none.ami", ibis::FileKindAmi), 1);
    EXPECT_EQ(ibis::TextBuffer(), nullptr);
    EXPECT_EQ(m.text(),
              "E4700 - Cannot read the Parameter file " + std::string(dir) + "/none.ami\n");
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace
