/*
 * Exercises how a KestrData case is filled from text. DispatchLine takes one line and files it as
 * a table row, loads, an alias, CTLE or DFE settings, or a general line; PopulateFromGroup does
 * this for the cfg elements of an XML group and ReadCfgText for a text file, and both add settings
 * the lines leave out. Order matters throughout: load lines need their rows first, and the first
 * row can settle a property of the whole table. Log messages are checked through lines_, which
 * keeps growing until a test clears it.
 */
#include "kestr/KestrData.h"
#include "kestr/KestrKeywords.h"
#include "support/KestrFixture.h"

namespace kestr {
namespace {

using kestr_test::KestrFixture;

class KestrLineReaderTest : public KestrFixture {
protected:
    // GoogleTest builds a new fixture for each test, so this case starts empty every time; tests
    // that loop over cases call NewCase() themselves when state must not carry over.
    std::shared_ptr<KestrData> case_ = NewCase();
};

TEST_F(KestrLineReaderTest, FallPartDependsOnWordCountAndEqualsSigns) {
    const struct {
        const char* line;
        int table;
        SignalGrpRow row;
    } cases[] = {
        {"ISI d/a.tr0 n1 d/b.tr0 n2 x y", 0, {"ISI", "a.tr0", "n1", "b.tr0", "n2", "x y", {}}},
        {"ISI a.tr0 n1 P=1 Q=2", 0, {"ISI", "a.tr0", "n1", "", "", "P=1 Q=2", {}}},
        {"ISI a.tr0 n1 b.tr0 Q=2", 0, {"ISI", "a.tr0", "n1", "", "", "b.tr0 Q=2", {}}},
        {"XTALK3 a.tr0 n1 0.25", 0, {"XTALK", "a.tr0", "n1", "", "", "0.25", {}}},
        {"TEST_ISI a.tr0 n1", 0, {"TESTLOAD", "a.tr0", "n1", "", "", "", {}}},
        {"STB_XTALK2 a.tr0 n1", 1, {"STB_XTALK", "a.tr0", "n1", "", "", "", {}}},
        {"STB_XTALK a.tr0 n1", 1, {"XTALK", "a.tr0", "n1", "", "", "", {}}},
        {"TEST_STB# a.tr0 n1", 1, {"TESTLOAD", "a.tr0", "n1", "", "", "", {}}},
        {"STB#_ISI a.tr0 n1", 1, {"STB#", "a.tr0", "n1", "", "", "", {}}},
    };
    for (const auto& c : cases) {
        // Rows accumulate in a case, so the checks for one row and for a missing second table need
        // a new one.
        auto data = NewCase();
        EXPECT_TRUE(data->DispatchLine(c.line)) << c.line;
        ASSERT_TRUE(data->table(c.table)) << c.line;
        ASSERT_EQ(data->table(c.table)->rows().size(), 1);
        EXPECT_EQ(data->table(c.table)->rows().first(), c.row) << c.line;
        // The table numbers are 0 and 1, so this picks the other one, which stays null until a row
        // of its own arrives.
        EXPECT_FALSE(data->table(1 - c.table)) << c.line;
    }
}

// A row needs both a file and a node. The line is turned down before the table is created or the
// alias bound, and nothing is logged, so the return value is the only sign.
TEST_F(KestrLineReaderTest, ShortTableLineChangesNothing) {
    EXPECT_FALSE(case_->DispatchLine("ISI a.tr0"));
    EXPECT_FALSE(case_->HasTables());
    EXPECT_TRUE(case_->aliases()->Aliases().isEmpty());
    EXPECT_TRUE(lines_.isEmpty());
}

// Aliases are keyed by the bare file name. A table row binds a name only if it is still free, so
// d2/a.tr0 does not displace d1/a.tr0, while an ALIAS line replaces whatever is there.
TEST_F(KestrLineReaderTest, TableLineBindsAliasOnceAliasLineOverwrites) {
    EXPECT_TRUE(case_->DispatchLine("ISI d1/a.tr0 n1"));
    EXPECT_TRUE(case_->DispatchLine("XTALK d2/a.tr0 n2"));
    EXPECT_EQ(case_->aliases()->Path("a.tr0"), "d1/a.tr0");
    EXPECT_TRUE(case_->DispatchLine("ALIAS a.tr0 d3/a.tr0"));
    EXPECT_EQ(case_->aliases()->Path("a.tr0"), "d3/a.tr0");
    // An alias line needs a path and is not kept as a general line.
    EXPECT_FALSE(case_->DispatchLine("ALIAS a.tr0"));
    EXPECT_EQ(case_->aliases()->Path("a.tr0"), "d3/a.tr0");
    EXPECT_TRUE(case_->generalLines().isEmpty());
}

// The path is cut from the line as written, not rebuilt from split words: the double blank inside
// "My  Data" survives, while outer blanks and the quotes go. One case serves all inputs because
// each ALIAS line overwrites the last.
TEST_F(KestrLineReaderTest, AliasPathsWithBlanksReadWholeQuotedOrNot) {
    const std::pair<const char*, const char*> cases[] = {
        {"ALIAS a.csv \"My Data/a.csv\"", "My Data/a.csv"},
        {"ALIAS a.csv   \"My  Data/a b.csv\"  ", "My  Data/a b.csv"},
        // Written bare by older saves: the rest of the line is the path.
        {"ALIAS a.csv My Data/a.csv", "My Data/a.csv"},
        {"ALIAS a.csv \"plain.csv\"", "plain.csv"},
        {"ALIAS a.csv plain.csv", "plain.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_TRUE(case_->DispatchLine(c.first));
        EXPECT_EQ(case_->aliases()->Path("a.csv"), c.second);
    }
}

// Load lines carry no row number: the first accepted one goes to the first row, the next to the
// second. The line refused here for lack of a table does not use up a position, so "M_ISI l1 l2"
// still reaches row 0.
TEST_F(KestrLineReaderTest, MultipleLoadLinesMatchRowsByPosition) {
    EXPECT_FALSE(case_->DispatchLine("M_ISI n1 n2"));
    EXPECT_EQ(lines_, QStringList{"ERROR: Multiple load input preceeds other table input. Check "
                                  "the input.\n"});
    ASSERT_TRUE(case_->DispatchLine("ISI a.tr0 n1"));
    ASSERT_TRUE(case_->DispatchLine("XTALK1 a.tr0 n2"));
    EXPECT_TRUE(case_->DispatchLine("M_ISI l1 l2"));
    EXPECT_TRUE(case_->DispatchLine("M_XTALK1 k1 k2 k3"));
    // Drops the earlier error so that the next comparison sees only the mismatch message.
    lines_.clear();
    // Both rows already have their loads, so a third load line has no row left to go to.
    EXPECT_FALSE(case_->DispatchLine("M_XTALK2 z"));
    EXPECT_EQ(lines_, QStringList{"ERROR: Multiple load input count mismatch for table input. "
                                  "Check the input.\n"});
    const auto& rows = case_->table(0)->rows();
    EXPECT_EQ(rows[0].loads, QStringList({"l1", "l2"}));
    EXPECT_EQ(rows[1].loads, QStringList({"k1", "k2", "k3"}));
    // A strobe load line needs the strobe table.
    EXPECT_FALSE(case_->DispatchLine("M_STB s1"));
}

// Too many loads do not fail the line. The first kMaxLoadsPerRow names are kept, the five beyond
// are dropped, and a single warning is logged. Names count from n0, so the last one kept carries
// the limit minus one.
TEST_F(KestrLineReaderTest, LoadsPerRowAreCapped) {
    ASSERT_TRUE(case_->DispatchLine("ISI a.tr0 n1"));
    QStringList words{"M_ISI"};
    for (int i = 0; i < KestrData::kMaxLoadsPerRow + 5; ++i) words << QString("n%1").arg(i);
    EXPECT_TRUE(case_->DispatchLine(words.join(' ')));
    EXPECT_EQ(case_->table(0)->rows().first().loads.size(), KestrData::kMaxLoadsPerRow);
    EXPECT_EQ(case_->table(0)->rows().first().loads.last(),
              QString("n%1").arg(KestrData::kMaxLoadsPerRow - 1));
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_TRUE(lines_.first().startsWith("WARNING: "));
}

TEST_F(KestrLineReaderTest, ValueLinesKeepTheLastValueAndAreGeneralLines) {
    EXPECT_TRUE(case_->DispatchLine("UI 5e-11"));
    EXPECT_EQ(case_->ui_, "5e-11");
    // UI takes a single value; a line with two is refused and leaves the earlier value in place.
    EXPECT_FALSE(case_->DispatchLine("UI 1 2"));
    EXPECT_EQ(case_->ui_, "5e-11");
    EXPECT_TRUE(case_->DispatchLine("BER_LEVELS 1e-12   1e-15"));
    EXPECT_EQ(case_->berLevels_, QStringList({"1e-12", "1e-15"}));
    EXPECT_TRUE(case_->DispatchLine("BER_LEVELS"));
    // Without values the list holds one empty string; it is not an empty list, which matters to
    // code that tests isEmpty().
    EXPECT_EQ(case_->berLevels_, QStringList{""});
    EXPECT_TRUE(case_->DispatchLine("CALC_BER"));
    // General lines are kept word for word, inner blanks included, and even the refused "UI 1 2"
    // is among them, so a false result does not mean that the line was dropped.
    EXPECT_EQ(case_->generalLines(), QStringList({"UI 5e-11", "UI 1 2", "BER_LEVELS 1e-12   1e-15",
                                                  "BER_LEVELS", "CALC_BER"}));
}

// Only a final "out_file" component is cut, leaving the folder with its slash; text without it,
// such as "my_runs", is trimmed and taken whole. A bare "out_file" therefore leaves an empty
// folder.
TEST_F(KestrLineReaderTest, OutFileLineKeepsTheFolder) {
    const struct {
        const char* line;
        const char* folder;
    } cases[] = {
        {"OUT_FILE D:/runs/case1/out_file", "D:/runs/case1/"},
        {"OUT_FILE results/out_file", "results/"},
        {"OUT_FILE out_file", ""},
        {"OUT_FILE   my_runs  ", "my_runs"},
        // Only the file stem goes; a folder named after it stays whole.
        {"OUT_FILE /data/out_files/out_file", "/data/out_files/"},
        {"OUT_FILE my_out_file/out_file", "my_out_file/"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(case_->DispatchLine(c.line));
        EXPECT_EQ(case_->outFile_, c.folder) << c.line;
        // The general line keeps the original text, not the shortened folder.
        EXPECT_EQ(case_->generalLines().last(), c.line);
    }
}

TEST_F(KestrLineReaderTest, CtleLinesSetFileColumnAndType) {
    // Relative CTLE paths are resolved against the folder of this file, here /proj/a.
    case_->baseFile_ = "/proj/a/project.harlo";
    // Everything between the keyword and COLUMN is the path, so it may contain blanks without
    // quotes.
    EXPECT_TRUE(case_->DispatchLine("CTLE_CSV_TABLE /data/ctle curves.csv COLUMN 3"));
    EXPECT_EQ(case_->ctle()->file_, "/data/ctle curves.csv");
    EXPECT_EQ(case_->ctle()->column_, "3");
    EXPECT_EQ(case_->ctle()->type_, CtleParams::kCurveFile);
    EXPECT_TRUE(case_->ctle()->readOnly_);
    // Relative and without COLUMN: resolved against the base folder, column kept.
    EXPECT_TRUE(case_->DispatchLine("CTLE_CSV_TABLE sub/../c.csv"));
    EXPECT_EQ(case_->ctle()->file_, "/proj/a/c.csv");
    EXPECT_EQ(case_->ctle()->column_, "3");
    EXPECT_TRUE(case_->DispatchLine("CTLE_PARAM_TABLE %DIR%/p.txt"));
    // A path that starts with %DIR% is stored as it stands, not joined to the base folder.
    EXPECT_EQ(case_->ctle()->file_, "%DIR%/p.txt");
    EXPECT_EQ(case_->ctle()->type_, CtleParams::kParamFile);
    // CTLE lines live only in the CTLE parameters; they are not repeated among the general lines.
    EXPECT_TRUE(case_->generalLines().isEmpty());
}

TEST_F(KestrLineReaderTest, DfeLinesGoToTheDfeParameters) {
    EXPECT_TRUE(case_->DispatchLine("DFE_START 0.1 0.2"));
    EXPECT_EQ(case_->dfe()->tapStarts(DfeParams::kDefaultSet), "0.1 0.2");
    EXPECT_TRUE(case_->DispatchLine("DFE_CHOICE 1"));
    EXPECT_EQ(case_->dfe()->choice(), DfeParams::kCustom);
}

// The cfg elements are found at any depth, here also inside sub, and their text is trimmed. The
// interface name is trimmed and lower-cased as well.
TEST_F(KestrLineReaderTest, GroupElementValuesMasksAndDefaults) {
    QDomDocument document;
    const QDomElement group = ElementOf(
        document,
        "<grp><name>DQ</name><only_tr0>1</only_tr0><interface> DATA </interface>"
        "<stb_ui_ratio> 0.5 </stb_ui_ratio>"
        "<sub><cfg>  ISI a.tr0 n1  </cfg></sub><cfg></cfg><cfg>UI 1e-10</cfg>"
        "<eye_pass_fail>[NaN NaN]</eye_pass_fail><eye_pass_fail_sign>[1 -1]</eye_pass_fail_sign>"
        "<wfm_pass_fail>[0.25 NaN 0.3]</wfm_pass_fail><ctle_read_only>0</ctle_read_only></grp>");
    EXPECT_TRUE(case_->PopulateFromGroup(group, false));
    EXPECT_TRUE(case_->onlyTr0_);
    EXPECT_EQ(case_->interface_, "data");
    EXPECT_EQ(case_->stbUiRatio_, "0.5");
    EXPECT_EQ(case_->ui_, "1e-10");
    EXPECT_EQ(case_->table(0)->rows().size(), 1);
    EXPECT_EQ(case_->eyePassFail_, "[NaN NaN]");
    EXPECT_EQ(case_->eyePassFailSign_, "[1 -1]");
    EXPECT_EQ(case_->outFile_, "results");
    // The control lines are derived from the limits, one digit per entry and 0 for NaN: [NaN NaN]
    // gives "0 0" and [0.25 NaN 0.3] gives "1 0 1". They follow the group's own lines, and the
    // default output folder comes last.
    EXPECT_EQ(case_->generalLines(), QStringList({"UI 1e-10", "BER_MEAS_CONTROL 0 0",
                                                  "WAVE_MEAS_CONTROL 1 0 1", "OUT_FILE results"}));
    EXPECT_EQ(case_->dfe()->choice(), DfeParams::kDisabled);
    EXPECT_FALSE(case_->ctle()->readOnly_);
}

// "out_file" reduces to an empty folder, which is treated like a missing one. The default is
// appended as a further line, and the original line stays before it.
TEST_F(KestrLineReaderTest, OutFileValueOutFileGetsTheDefaultFolder) {
    QDomDocument document;
    const QDomElement group =
        ElementOf(document, "<grp><cfg>OUT_FILE out_file</cfg><cfg>ISI a.tr0 n</cfg></grp>");
    EXPECT_TRUE(case_->PopulateFromGroup(group, false));
    EXPECT_EQ(case_->outFile_, "results");
    EXPECT_EQ(case_->generalLines(), QStringList({"OUT_FILE out_file", "OUT_FILE results"}));
}

// Results are not combined: a later success hides an earlier failure. The line derived from
// wfm_pass_fail counts too and turns the third case true, whereas the default output folder does
// not rescue the first. A group without such lines gives false.
TEST_F(KestrLineReaderTest, GroupResultIsThatOfTheLastLine) {
    const struct {
        const char* xml;
        bool result;
    } cases[] = {
        {"<grp><cfg>ISI a.tr0 n</cfg><cfg>UI 1 2</cfg></grp>", false},
        {"<grp><cfg>UI 1 2</cfg><cfg>ISI a.tr0 n</cfg></grp>", true},
        {"<grp><cfg>UI 1 2</cfg><wfm_pass_fail>[1]</wfm_pass_fail></grp>", true},
        {"<grp><name>x</name></grp>", false},
    };
    for (const auto& c : cases) {
        QDomDocument document;
        auto data = NewCase();
        EXPECT_EQ(data->PopulateFromGroup(ElementOf(document, c.xml), false), c.result) << c.xml;
    }
}

// The first word of use_same_files governs table 0 and the second table 1; a missing second word
// falls back to the caller's default. An empty element still counts as a given first value and
// switches table 0 off, unlike an absent element, which leaves both at the default. When the flag
// is on, the rows' file names are replaced by the table's alias.
TEST_F(KestrLineReaderTest, UseSameFilesFlagsAndTableAliases) {
    const struct {
        const char* text;  // null: no element
        bool sameDefault;
        bool data;
        bool strobe;
    } cases[] = {
        {"0 1", false, false, true}, {"1", false, true, false}, {"1", true, true, true},
        {nullptr, true, true, true}, {"", true, false, true},
    };
    for (const auto& c : cases) {
        QString xml = "<grp><cfg>ISI a.tr0 n b.tr0 m</cfg><cfg>STB_ISI c.tr0 s</cfg>";
        if (c.text) xml += QString("<use_same_files>%1</use_same_files>").arg(c.text);
        xml += "</grp>";
        QDomDocument document;
        auto data = NewCase();
        ASSERT_TRUE(data->PopulateFromGroup(ElementOf(document, xml), c.sameDefault));
        EXPECT_EQ(data->table(0)->useSameFiles(), c.data) << xml.toStdString();
        EXPECT_EQ(data->table(1)->useSameFiles(), c.strobe) << xml.toStdString();
        const SignalGrpRow& row = data->table(0)->rows().first();
        EXPECT_EQ(row.riseFile, c.data ? "isi_table_rise_tr0" : "a.tr0");
        EXPECT_EQ(row.fallFile, c.data ? "isi_table_fall_tr0" : "b.tr0");
        EXPECT_EQ(data->table(1)->rows().first().riseFile,
                  c.strobe ? "clk_strobe_table_rise_tr0" : "c.tr0");
    }
}

// Comments, even indented ones, and empty lines are skipped. The number after BUS_SELECTED and
// GROUP_SELECTED is dropped and the rest of the line is the name. The incomplete "DATABUS ISI"
// adds no row and does not spoil the result.
TEST_F(KestrLineReaderTest, CfgTextReadsTablesAliasesAndSelection) {
    WriteStepResponse("steps/a.csv", {"n1"});
    const QString path =
        WriteFile("run/case.cfg",
                  "# comment\r\n   # indented comment\n\nBUS_SELECTED 2 DDR bus A\n"
                  "GROUP_SELECTED 1 DQ byte 0\nDATABUS ISI ../steps/a.csv n1 ---- ----\n"
                  "DATABUS XTALK1 ../steps/a.csv n1 ../steps/b.csv n2\nSTBBUS STB_ISI x.csv s\n"
                  "DATABUS M_ISI l1 l2\nDATABUS ISI\nALIAS x.csv %DIR%/x.csv\nCALC_BER\n"
                  "OUT_FILE out/out_file\n");
    EXPECT_TRUE(case_->ReadCfgText(path));
    EXPECT_EQ(case_->bus_, "DDR bus A");
    EXPECT_EQ(case_->group_, "DQ byte 0");
    ASSERT_TRUE(case_->table(0));
    ASSERT_EQ(case_->table(0)->rows().size(), 2);
    EXPECT_EQ(case_->table(0)->rows()[0].loads, QStringList({"l1", "l2"}));
    EXPECT_EQ(case_->table(0)->rows()[1].type, "XTALK");
    // The first row decides for the whole table, although the second row does name a fall file.
    EXPECT_FALSE(case_->table(0)->hasFall());  // first row "----"
    EXPECT_FALSE(case_->table(1)->hasFall());
    // The relative path is resolved against the folder of the cfg file: run/../steps/a.csv becomes
    // steps/a.csv.
    EXPECT_EQ(case_->aliases()->Path("a.csv"), dir_.filePath("steps/a.csv"));
    EXPECT_EQ(case_->aliases()->Path("x.csv"), "%DIR%/x.csv");
    EXPECT_EQ(case_->outFile_, "out/");
    EXPECT_EQ(case_->generalLines(), QStringList{"OUT_FILE out/out_file"});  // CALC_BER ignored
    EXPECT_EQ(case_->dfe()->choice(), DfeParams::kDisabled);
}

TEST_F(KestrLineReaderTest, CfgTextWithoutCaseLinesIsFalse) {
    EXPECT_FALSE(case_->ReadCfgText(""));
    const QString path = WriteFile("c.cfg", "BUS_SELECTED 1 A\nDATABUS ISI a.tr0\nFOO bar\n");
    // A selected bus, a row that is too short and an unknown word do not count as case lines. The
    // bus name is stored all the same, so false does not mean an untouched case.
    EXPECT_FALSE(case_->ReadCfgText(path));
    EXPECT_EQ(case_->bus_, "A");
    EXPECT_FALSE(case_->HasTables());
}

}  // namespace
}  // namespace kestr
