/*
 * Follows a UPF technology text from file to looked-up coefficient. upfCreate reads one skew's
 * section into header, model and interconnect records, and quillet_GetIntModelCoefficients turns
 * the interconnect entries into a collection sorted by name, with values filled in from partner
 * records. The reader tests check return codes and parsed records directly. The coefficient tests
 * use a helper that wraps a few entries in a minimal file, runs both stages and then answers
 * lookups by record and parameter name.
 */
#include "ChildProcess.h"
#include "QuilletCoefficients.h"
#include "Upf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

// Two skews; the TT section has a header, two models (one with a blank in its quoted name) and
// interconnect entries with a continuation line.
const char kTwoSkews[] =
    "* technology of a test process\n"
    "+++TT temp=25\n"
    "model \"m1 top\" type=\"cond\" w=0.1\n"
    "\tMODEL \"M2\" TYPE=\"cond\" W=0.2\n"
    "* a comment inside the models\n"
    "end\n"
    "interconnect\n"
    "stack_order a=1\n"
    "rrm1f rho=0.02 TC=0.5\n"
    "+ c1=2 c2=3\n"
    "crm1f td=1 tc=0.5\n"
    "end\n"
    "+++FF temp=125\n"
    "model \"m1 top\" type=\"cond\" w=0.3\n"
    "end\n"
    "interconnect\n"
    "rrm1f rho=0.05\n"
    "end\n";

// The caller picks the file name because the reader judges it: the same text is accepted as
// tech.upf and refused as tech.txt.
std::string writeUpf(const std::string& name, const std::string& text) {
    const std::string path = makeTempDir() + "/" + name;
    writeFile(path, text);
    return path;
}

// First parameter of that name, or null when the record has none. The pointer refers into the
// record, so it must not outlive it.
const UpfParam* param(const UpfRecord& r, const char* name) {
    for (const UpfParam& p : r.params)
        if (p.name == name) return &p;
    return nullptr;
}

// A request for "tt" finds the section +++TT through its upper-case form, and the header is stored
// in lower case as +++tt.
TEST(UpfReaderTest, SkewIsFoundAsGivenOrInUpperCase) {
    const std::string path = writeUpf("tech.upf", kTwoSkews);
    UpfPtr upf;
    ASSERT_EQ(upfCreate(path.c_str(), "tt", &upf), 0);
    ASSERT_NE(upf->header, nullptr);
    EXPECT_EQ(upf->header->name, "+++tt");
    EXPECT_EQ(param(*upf->header, "temp")->value, 25.0);
    ASSERT_EQ(upf->interconnects.size(), 2u);  // stack_ lines are passed over
    EXPECT_EQ(param(upf->interconnects[0], "rho")->value, 0.02);

    // Reuses the same pointer. The value 0.05 occurs only in the FF section, so it shows both that
    // the earlier result was replaced and that the TT entries were skipped.
    ASSERT_EQ(upfCreate(path.c_str(), "FF", &upf), 0);
    EXPECT_EQ(param(upf->interconnects[0], "rho")->value, 0.05);
}

// The codes tell the stages apart: -2 when the file is refused or cannot be found, -3 when the
// skew is not in it, -4 when the section stops before its interconnect part is complete.
TEST(UpfReaderTest, ReturnCodes) {
    const std::string good = writeUpf("tech.upf", kTwoSkews);
    const std::string noInterconnect = writeUpf("short.upf", "+++TT\nmodel \"a\" w=1\n");
    const std::string openInterconnect =
        writeUpf("open.upf", "+++TT\nmodel \"a\" w=1\ninterconnect\nrrm1f rho=1\n");
    const std::string txt = writeUpf("tech.txt", kTwoSkews);
    // Together with the +++ prefix this name is 256 characters long; it must end as an unknown
    // skew like a short one.
    const std::string longSkew(253, 't');
    struct Case {
        std::string file;
        const char* skew;
        int code;
    };
    // The txt file holds the same text as the good one, so only its name can cause -2. The missing
    // file has a proper name, so there only its absence can.
    const Case cases[] = {{good, "ss", -3},
                          {txt, "tt", -2},
                          {"x.up", "tt", -2},
                          {"upf", "tt", -2},
                          {good + ".missing.upf", "tt", -2},
                          {noInterconnect, "tt", -4},
                          {openInterconnect, "tt", -4},
                          {good, longSkew.c_str(), -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.skew);
        UpfPtr upf;
        EXPECT_EQ(upfCreate(c.file.c_str(), c.skew, &upf), c.code);
    }
}

TEST(UpfReaderTest, PartlyReadFileIsHandedBackForTheCallerToFree) {
    const std::string path = writeUpf("short.upf", "+++TT\nmodel \"a\" w=1\n");
    UpfPtr upf;
    ASSERT_EQ(upfCreate(path.c_str(), "TT", &upf), -4);
    // A negative code does not imply a null result: the model read before the file ran out is
    // kept.
    ASSERT_NE(upf, nullptr);
    ASSERT_EQ(upf->models.size(), 1u);
    EXPECT_EQ(upf->models[0].name, "a");
}

// The entry gives type before w, yet w is params[0], so code that needs a parameter should search
// by name and not by position.
TEST(UpfReaderTest, QuotedNamesLoseTheirBlanksAndParametersComeLastFirst) {
    const std::string path = writeUpf("tech.upf", kTwoSkews);
    UpfPtr upf;
    ASSERT_EQ(upfCreate(path.c_str(), "TT", &upf), 0);
    // The comment line between the models adds no record, and the tab in front of the second one
    // does not hide it.
    ASSERT_EQ(upf->models.size(), 2u);
    const UpfRecord& m = upf->models[0];
    EXPECT_EQ(m.name, "m1top");
    EXPECT_TRUE(m.hasType);
    EXPECT_EQ(m.type, "cond");
    ASSERT_EQ(m.params.size(), 2u);
    EXPECT_EQ(m.params[0].name, "w");
    EXPECT_EQ(m.params[0].value, 0.1);
    EXPECT_EQ(m.params[1].name, "type");
    // The value of type is text, so its parameter entry holds kUpfNoValue and the text itself is
    // in m.type.
    EXPECT_EQ(m.params[1].value, kUpfNoValue);
    // Upper-case lines are read lower-cased.
    EXPECT_EQ(upf->models[1].name, "m2");
    EXPECT_EQ(param(upf->models[1], "w")->value, 0.2);
}

// c1 and c2 stand on the "+" line and tc on the line before it; all of them must end up in the one
// rrm1f record.
TEST(UpfReaderTest, ContinuationLinesAddToTheirEntry) {
    const std::string path = writeUpf("tech.upf", kTwoSkews);
    UpfPtr upf;
    ASSERT_EQ(upfCreate(path.c_str(), "TT", &upf), 0);
    const UpfRecord& rr = upf->interconnects[0];
    EXPECT_EQ(rr.name, "rrm1f");
    ASSERT_NE(param(rr, "c1"), nullptr);
    EXPECT_EQ(param(rr, "c1")->value, 2.0);
    EXPECT_EQ(param(rr, "c2")->value, 3.0);
    EXPECT_EQ(param(rr, "tc")->value, 0.5);
}

// The .interconnect line names a .lib section in the same file. The section cornerx comes first
// and begins with the same letters, so a prefix comparison would pick up the record "wrong"; the
// whole name has to match.
TEST(UpfReaderTest, InterconnectLibraryIsReadFromItsLibSection) {
    const std::string path =
        writeUpf("lib.upf",
                 "+++TT\nmodel \"a\" w=1\n.interconnect corner\n.lib cornerx\nwrong rho=9\n.endl\n"
                 ".lib corner\nrrm1f rho=4\n.endl\n");
    UpfPtr upf;
    ASSERT_EQ(upfCreate(path.c_str(), "TT", &upf), 0);
    ASSERT_EQ(upf->interconnects.size(), 1u);
    EXPECT_EQ(upf->interconnects[0].name, "rrm1f");
    EXPECT_EQ(param(upf->interconnects[0], "rho")->value, 4.0);
}

// Text and name are both acceptable, so the single byte above kUpfMaxFileBytes is what leads to
// -2.
TEST(UpfReaderTest, FileLargerThanATechnologyFileIsRefused) {
    const std::string path = writeUpf("huge.upf", kTwoSkews);
    ASSERT_EQ(truncate(path.c_str(), kUpfMaxFileBytes + 1), 0);  // sparse: no disk used
    UpfPtr upf;
    EXPECT_EQ(upfCreate(path.c_str(), "TT", &upf), -2);
}

// Coefficient records of one interconnect section.
struct Coefficients {
    UpfPtr upf;
    modelcoeffcollect all;
    std::string message;
    // Stays -1 when upfCreate fails, which keeps that case apart from the 0 or 1 of the
    // coefficient stage.
    int rc = -1;

    // The closing "end" is appended directly, so the entries must finish with a newline.
    explicit Coefficients(const std::string& entries) {
        const std::string path =
            writeUpf("c.upf", "+++TT\nmodel \"a\" w=1\ninterconnect\n" + entries + "end\n");
        if (upfCreate(path.c_str(), "TT", &upf) == 0)
            rc = quillet_GetIntModelCoefficients(upf.get(), &all, &message);
    }
    // Shares the message string with the constructor's call; check that call's message before
    // looking up a name that may be absent.
    const quillet_Modelcoeff_t* record(const char* name) {
        return quillet_findcoeff(&all, name, &message);
    }
    // The number of a parameter, or the lookup's message when it fails.
    std::string ask(const char* recordName, const char* name) {
        // Numbers are returned in std::to_string form with six decimals, so expected values have
        // to be formatted the same way.
        QuilletParamRequest r;
        r.name = name;
        if (quillet_get_UPF_param(record(recordName), &r) != 0) return r.message;
        return r.hasText ? r.text : std::to_string(r.number);
    }
};

TEST(QuilletCoefficientsTest, IndexedCoefficientsKeepTheirGaps) {
    Coefficients c("rrm1 c0=1.5 c2=2.5\n");
    ASSERT_EQ(c.rc, 0) << c.message;
    const quillet_Modelcoeff_t* r = c.record("rrm1");
    ASSERT_NE(r, nullptr);
    long k = 0;
    // quilletFindCoeffIndex returns the slot of the name in the numeric table and stores the
    // trailing index in k. The highest index given is 2, so the vector has three entries, and
    // entry 1 is present but not marked as set.
    const std::vector<QuilletValue>& coefficient = r->numeric[quilletFindCoeffIndex("c", &k)];
    ASSERT_EQ(coefficient.size(), 3u);
    EXPECT_EQ(coefficient[1].set, 0);
    // The bare name reads entry 0.
    EXPECT_EQ(c.ask("rrm1", "c"), std::to_string(1.5));
    EXPECT_EQ(c.ask("rrm1", "c2"), std::to_string(2.5));
    EXPECT_EQ(c.ask("rrm1", "c1"),
              "quillet_get_UPF_param:  UPF parameter \"c1\" not found in structure \"rrm1\"");
}

// Each entry is read alone and asked for a name it does not contain, except for the last two,
// which must come back as given.
TEST(QuilletCoefficientsTest, ImpliedCoefficients) {
    struct Case {
        const char* entry;
        const char* asked;
        double value;
    };
    const Case cases[] = {
        {"e1 c1=2", "c0", 1.0},       // c1 without c0 implies c0 = 1
        {"e1 cfb1=2", "cfb0", 1.0},   // so does every coefficient named c...
        {"e1 res=0.02", "vrv", 1.0},  // a resistance implies its variation factor
        {"e1 rho=0.02", "vrt", 1.0}, {"e1 td=1", "vrcdv", 1.0},
        {"e1 a=3", "a0", 3.0},  // a0 follows a
        {"e1 a5=7", "a5", 7.0},      {"e1 a0=4", "a0", 4.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        Coefficients c(std::string(k.entry) + "\n");
        ASSERT_EQ(c.rc, 0) << c.message;
        EXPECT_EQ(c.ask("e1", k.asked), std::to_string(k.value));
    }
    Coefficients plain("e1 a0=4\n");
    EXPECT_NE(plain.ask("e1", "a").find("not found"), std::string::npos);  // a0 is not a's entry 0
}

// Trailing digits are split off as the index, so a5 is name a with index 5. a0 is a name of its
// own and therefore gets index 0.
TEST(QuilletCoefficientsTest, NameMatching) {
    long k = -1;
    EXPECT_EQ(std::string(quilletNumericName(quilletFindCoeffIndex("a5", &k))), "a");
    EXPECT_EQ(k, 5);
    EXPECT_EQ(std::string(quilletNumericName(quilletFindCoeffIndex("a0", &k))), "a0");
    EXPECT_EQ(k, 0);
    EXPECT_EQ(std::string(quilletNumericName(quilletFindCoeffIndex("cbs", &k))), "cbs");
    // Text names follow the numeric ones in a single numbering, so the numeric count is subtracted
    // before asking for a text name.
    EXPECT_EQ(
        std::string(quilletTextName(quilletFindCoeffIndex("type1", &k) - kQuilletNumericCount)),
        "type");
    EXPECT_EQ(k, 1);
    // -1 covers both a stem that is not in the table and letters after the digits.
    EXPECT_EQ(quilletFindCoeffIndex("cx1", &k), -1);
    EXPECT_EQ(quilletFindCoeffIndex("c1x", &k), -1);
}

// Partner names differ only in their first letter: srm1 serves mrm1, and crm2f serves rrm2f.
TEST(QuilletCoefficientsTest, RecordsAreSortedAndLinkedToTheirPartners) {
    Coefficients c(
        "srm1 dlr=0.01 dlc=0.02 dllc=0.03\nmrm1 dlr=9\ncrm2f tc=0.7\nrrm2f rho=1\n"
        "brm9 w=1\n");
    ASSERT_EQ(c.rc, 0) << c.message;
    ASSERT_EQ(c.all.count, 5);
    // The name order is brm9, crm2f, mrm1, rrm2f, srm1, whatever the order in the file; position
    // repeats the array index.
    EXPECT_EQ(c.all.array_p[0].name, "brm9");
    EXPECT_EQ(c.all.array_p[4].name, "srm1");
    EXPECT_EQ(c.all.array_p[4].position, 4);
    // mrm1 takes dlr, dlc and dllc from srm1, replacing its own.
    EXPECT_EQ(c.ask("mrm1", "dlr"), std::to_string(0.01));
    EXPECT_EQ(c.ask("mrm1", "dllc"), std::to_string(0.03));
    // rrm2f has no tc: it comes from crm2f.
    EXPECT_EQ(c.ask("rrm2f", "tc"), std::to_string(0.7));
    // brm9, crm2f and rrm2f have no s partner: the call still succeeds, with the message of
    // the last one in name order.
    EXPECT_EQ(c.message, "No match found by quillet_findcoeff for model name \"srm2f\".");
}

// 1023 is the highest index accepted. The second failing index is far beyond the range of a 32-bit
// int and must be refused in the same way, not wrap round to a small one.
TEST(QuilletCoefficientsTest, IndexAboveTheLimitFailsTheWholeCall) {
    Coefficients ok("e1 c1023=1\n");
    EXPECT_EQ(ok.rc, 0);
    for (const char* entry : {"e1 c1024=1\n", "e1 c99999999999999=1\n"}) {
        Coefficients c(entry);
        EXPECT_EQ(c.rc, 1);
        EXPECT_EQ(c.message,
                  "Unexpected. Increase size of tempcoeff array in "
                  "\"quillet_GetIntModelCoefficients\".\n");
    }
    // A quoted value makes this a text coefficient; 1024 is too high there as well, and the
    // message names the text array instead.
    Coefficients text("e1 l1024=\"m1\"\n");
    EXPECT_EQ(text.rc, 1);
    EXPECT_NE(text.message.find("tempcoeffstr"), std::string::npos);
}

// The third entry repeats the first name, so reading stops there: e3 is not reached and two
// records remain.
TEST(QuilletCoefficientsTest, EntriesEndAtADotOrTheFirstNameAgain) {
    Coefficients c("e1 w=1\ne2 w=2\ne1 w=3\ne3 w=4\n");
    ASSERT_EQ(c.rc, 0);
    EXPECT_EQ(c.all.count, 2);
    std::string message;
    modelcoeffcollect empty;
    EXPECT_EQ(quillet_GetIntModelCoefficients(nullptr, &empty, &message), 1);
    EXPECT_EQ(message,
              "Pointer to UPF passed to \"quillet_GetIntModelCoefficients\" is set to NULL.\n");
    EXPECT_EQ(quillet_FreeIntModelCoefficients(&c.all, &message), 0);
    EXPECT_EQ(c.all.count, 0);
    EXPECT_EQ(quillet_FreeIntModelCoefficients(&c.all, &message), 1);  // already freed
}

}  // namespace
