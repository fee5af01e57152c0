/*
 * Checks the text and XML that KestrDomDumper produces from a case. CfgLines() turns the case into
 * configuration lines: aliases, general lines, table rows, loads, CTLE and, at the end, the DFE
 * block. DumpToDom() puts such lines into a PELIX section of a project document, beside the
 * settings and a few elements of their own. Paths are written relative to the folder passed in, so
 * reading must use the same project folder to get them back. The last test closes the circle by
 * loading, writing, loading and writing again.
 */
#include "kestr/KestrDomDumper.h"
#include "kestr/KestrSettingsData.h"
#include "support/KestrFixture.h"

#include <QDomNodeList>

namespace kestr {
namespace {

using kestr_test::KestrFixture;

// Stands for the project folder. Nothing is read from it: the tests compare paths as text, so
// "/proj/steps/b.tr0" becomes "steps/b.tr0" and "/other/a.tr0" becomes "../other/a.tr0".
const QString kFolder = QStringLiteral("/proj");

class KestrDomDumperTest : public KestrFixture {
protected:
    // Aliases are left unresolved, because these tests don't open the step files; a relative path
    // therefore reaches the writer unchanged.
    std::shared_ptr<KestrData> CaseOf(const QStringList& lines) {
        auto data = NewCase();
        for (const QString& line : lines) data->DispatchLine(line);
        data->UpdateFallFlags();
        return data;
    }

    QStringList Lines(const std::shared_ptr<KestrData>& data) {
        return KestrDomDumper(log_, data).CfgLines(kFolder);
    }

    // The configuration lines without the nine DFE lines at the end.
    QStringList LinesBeforeDfe(const std::shared_ptr<KestrData>& data) {
        const QStringList all = Lines(data);
        // The nine is fixed here: if the DFE block gains or loses a line, this number must follow,
        // or the comparisons below take in the wrong lines.
        return all.mid(0, all.size() - 9);
    }
};

TEST_F(KestrDomDumperTest, EmptyCaseGetsCalcBerAndDefaultOutFile) {
    // Read with b before a and written with a before b: aliases come out ordered by name, not in
    // reading order.
    auto data = CaseOf({"ALIAS b.tr0 /proj/steps/b.tr0", "ALIAS a.tr0 /other/a.tr0"});
    EXPECT_EQ(LinesBeforeDfe(data),
              QStringList({"ALIAS a.tr0 ../other/a.tr0", "ALIAS b.tr0 steps/b.tr0", "CALC_BER",
                           "OUT_FILE results/out_file"}));
    // The DFE block closes the list even for an empty case.
    EXPECT_EQ(Lines(data).last(), "DFE_CHOICE 2");
}

TEST_F(KestrDomDumperTest, GeneralLinesOnePerKeyLastWinsInReadOrder) {
    // A repeated key keeps the place of its first line and the value of its last: BER_MEAS_CONTROL
    // "1 0", CALC_BER, "1 1" becomes "1 1" followed by CALC_BER. CALC_BER and OUT_FILE are added
    // at the end when absent. A bare DONT_KEEP_EYE is left out but "DONT_KEEP_EYE 1" stays, and
    // M_ISI is dropped here because load lines are made from the table rows.
    const struct {
        QStringList lines;
        // The folder in the case decides, not the OUT_FILE line. "/proj/b/" gives "OUT_FILE
        // b/out_file" although the line says a, and "/proj/set" works the same without its closing
        // slash.
        QString outFile;
        QStringList written;
    } cases[] = {
        // A case whose folder was emptied writes the default folder, the one the panel then
        // shows and cleans, never the folder of its older OUT_FILE line.
        {{"OUT_FILE a/out_file", "UI 1e-10", "OUT_FILE /proj/b/out_file"},
         "",
         {"OUT_FILE results/out_file", "UI 1e-10", "CALC_BER"}},
        {{"OUT_FILE a/out_file", "UI 1e-10"},
         "/proj/b/",
         {"OUT_FILE b/out_file", "UI 1e-10", "CALC_BER"}},
        {{"OUT_FILE a/out_file", "OUT_FILE b"}, "/proj/set", {"OUT_FILE set/out_file", "CALC_BER"}},
        {{"DONT_KEEP_EYE", "CALC_VIHLAC", "X 1"},
         "",
         {"X 1", "CALC_BER", "OUT_FILE results/out_file"}},
        {{"DONT_KEEP_EYE 1", "M_ISI a b"},
         "",
         {"DONT_KEEP_EYE 1", "CALC_BER", "OUT_FILE results/out_file"}},
        {{"BER_MEAS_CONTROL 1 0", "CALC_BER", "BER_MEAS_CONTROL 1 1"},
         "",
         {"BER_MEAS_CONTROL 1 1", "CALC_BER", "OUT_FILE results/out_file"}},
    };
    for (const auto& c : cases) {
        auto data = NewCase();
        // Set directly instead of through DispatchLine, so that the lines and the folder can
        // disagree.
        data->generalLines() = c.lines;
        data->outFile_ = c.outFile;
        EXPECT_EQ(LinesBeforeDfe(data), c.written) << c.lines.join(" | ").toStdString();
    }
}

TEST_F(KestrDomDumperTest, CalcVihlacNeedsSeveralDataRows) {
    auto data = CaseOf({"ISI a.tr0 n PHASE_OFFSET=0", "CALC_VIHLAC"});
    // The line is in the case but held back while the data table has a single row; the second row
    // added below lets it through.
    EXPECT_FALSE(Lines(data).contains("CALC_VIHLAC"));
    data->DispatchLine("XTALK a.tr0 m PHASE_OFFSET=0");
    EXPECT_TRUE(Lines(data).contains("CALC_VIHLAC"));
}

TEST_F(KestrDomDumperTest, DataTableNamesAndExtras) {
    // XTALK rows are numbered again by their position, so XTALK7, XTALK and XTALK2 become 1, 2 and
    // 3. A short extra is spelled out: "0.25_CLK" turns into an offset and a pattern, and "0.1"
    // gets the pattern PDA. With no extra the offset is 0, text like "P=3" passes unchanged, and a
    // TEST_ISI row loses its extra.
    auto data = CaseOf({"ISI a.tr0 n0", "XTALK7 a.tr0 n1 0.25_CLK", "XTALK a.tr0 n2 P=3",
                        "TEST_ISI a.tr0 n3 0.5", "XTALK2 a.tr0 n4 0.1"});
    const QStringList lines = Lines(data);
    const QStringList expected{
        "ISI a.tr0 n0 PHASE_OFFSET=0 PAT=PDA",
        "XTALK1 a.tr0 n1 PHASE_OFFSET=0.25 PAT=CLK",
        "XTALK2 a.tr0 n2 P=3",
        "TEST_ISI a.tr0 n3",
        "XTALK3 a.tr0 n4 PHASE_OFFSET=0.1 PAT=PDA",
    };
    const int first = lines.indexOf(expected.first());
    // indexOf gives -1 when the line is missing, and a slice from there would give a misleading
    // failure, so the test stops and prints the whole list.
    ASSERT_GE(first, 0) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.mid(first, expected.size()), expected);
}

TEST_F(KestrDomDumperTest, FallColumnsOnlyForTablesWithFall) {
    // The data row names a fall file and node, so both pairs are written. The strobe row has
    // "----" in those columns, which counts as no fall, and its placeholders don't appear in the
    // output.
    auto data = CaseOf({"ISI a.tr0 r b.tr0 f 0.1", "STB_ISI a.tr0 s ---- ----"});
    data->ui_ = "0.5";
    const QStringList lines = Lines(data);
    EXPECT_TRUE(lines.contains("ISI a.tr0 r b.tr0 f PHASE_OFFSET=0.1 PAT=PDA"));
    EXPECT_TRUE(lines.contains("STB_ISI a.tr0 s PHASE_OFFSET=0 PAT=CLK UI=0.5"));
}

TEST_F(KestrDomDumperTest, StrobeTableNamesPatternAndUi) {
    auto data = CaseOf({"STB_ISI a.tr0 s0", "STB#_ISI a.tr0 s1 PHASE_OFFSET=1 PAT=X",
                        "STB_XTALK a.tr0 s2", "STB_XTALK5 a.tr0 s3", "TEST_STB a.tr0 s4 1",
                        "TEST_STB# a.tr0 s5", "TEST_STB a.tr0 s6", "STB_ISI a.tr0 s7 UI=9"});
    // With this interface the plain STB_ISI row gets the pattern STB; in the tests that leave it
    // alone the same row gets CLK.
    data->interface_ = "data";
    data->ui_ = "0.0";
    // The UI part goes to the two strobe ISI kinds and not to STB_XTALK or TEST_STB rows. Given
    // extras are kept and UI is appended, as for s1. Row s7 brings its own UI, so it keeps 9 and
    // gets neither a second UI nor the default offset and pattern.
    const QStringList expected{
        "STB_ISI a.tr0 s0 PHASE_OFFSET=0 PAT=STB UI=0",
        "STB#_ISI a.tr0 s1 PHASE_OFFSET=1 PAT=X UI=0",
        "STB_XTALK1 a.tr0 s2 PHASE_OFFSET=0 PAT=PDA",
        "STB_XTALK2 a.tr0 s3 PHASE_OFFSET=0 PAT=PDA",
        "TEST_STB a.tr0 s4",
        "TEST_STB# a.tr0 s5",
        "TEST_STB a.tr0 s6",
        "STB_ISI a.tr0 s7 UI=9",
    };
    const QStringList lines = Lines(data);
    const int first = lines.indexOf(expected.first());
    ASSERT_GE(first, 0) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.mid(first, expected.size()), expected);
    // A UI of zero is a valid number and is written as "0" without a message.
    EXPECT_TRUE(lines_.isEmpty());
}

TEST_F(KestrDomDumperTest, StrobeUiIsANumberProductNeverScript) {
    QStringList log;
    harlo::StringListPrefixLogger logger(5, &log);
    // Both texts must be plain numbers and the product finite: 0.5 times 1e-10 gives 5e-11, while
    // 1e308 times 1e10 overflows and is refused. Blanks around a number are allowed. The result
    // keeps the full precision of a double, hence 0.30000000000000004 for 3 times 0.1.
    const struct {
        const char* ratio;
        const char* ui;
        const char* product;  // empty: refused
    } cases[] = {
        {"1.0", "0.5", "0.5"},
        {"1.0", "0.0", "0"},
        {"0.5", "1e-10", "5e-11"},
        {" 2 ", "0.1", "0.2"},
        {"3", "0.1", "0.30000000000000004"},
        {"1.0", "", ""},
        {"1.0;x=1", "2", ""},
        {"1e308", "1e10", ""},
        {"nan", "1", ""},
        {"while(1){}", "1", ""},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(KestrDomDumper::StrobeUi(c.ratio, c.ui, logger), c.product) << c.ratio;
        // A refusal logs one message and a product logs none, so an empty result can't go
        // unnoticed.
        EXPECT_EQ(log.size(), QString(c.product).isEmpty() ? 1 : 0) << c.ratio;
    }
    // The log is cleared in each round, so this is the message of the last case.
    EXPECT_EQ(log.first(),
              "ERROR: The strobe UI ratio 'while(1){}' or the UI '1' is not a "
              "number; no UI is written for the strobe.\n");

    // A refused product leaves the strobe row without a UI part.
    auto data = CaseOf({"STB_ISI a.tr0 s0"});
    // A reference is not a number here. The row is still written with its offset and pattern, and
    // one error is logged.
    data->ui_ = "%UI%";
    EXPECT_TRUE(Lines(data).contains("STB_ISI a.tr0 s0 PHASE_OFFSET=0 PAT=CLK"));
    EXPECT_EQ(lines_.size(), 1);
}

TEST_F(KestrDomDumperTest, LoadLines) {
    // Loads are tied to rows of their own kind in order: "l2" goes to the first XTALK row and "l3
    // l4" to the second, and they are written with the numbers 1 and 2. The M_TESTISI line has no
    // counterpart in the output.
    auto data = CaseOf({"ISI a.tr0 n0", "XTALK a.tr0 n1", "XTALK a.tr0 n2", "TEST_ISI a.tr0 n3",
                        "M_ISI l0 l1", "M_XTALK l2", "M_XTALK l3 l4", "M_TESTISI z",
                        "STB_ISI a.tr0 s0", "STB#_ISI a.tr0 s1", "STB_XTALK a.tr0 s2", "M_STB k0",
                        "M_STB# k1", "M_STBXTALK k2"});
    const QStringList lines = Lines(data);
    const QStringList expected{"M_ISI l0 l1", "M_XTALK1 l2", "M_XTALK2 l3 l4",
                               "M_STB k0",    "M_STB# k1",   "M_STBXTALK1 k2"};
    const int first = lines.indexOf(expected.first());
    ASSERT_GE(first, 0) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.mid(first, expected.size()), expected);
    // A table whose first row has no loads gives none.
    auto none = CaseOf({"ISI a.tr0 n0", "XTALK a.tr0 n1"});
    // Loads are given to the second row alone, so that the first row's empty list is what decides.
    none->table(0)->rows()[1].loads = QStringList{"q"};
    for (const QString& line : Lines(none))
        EXPECT_FALSE(line.startsWith("M_")) << line.toStdString();
}

TEST_F(KestrDomDumperTest, CtleLines) {
    // Type 1 writes the CSV line, type 2 the parameter line and 0 none. The column is trimmed, so
    // " 3 " gives "COLUMN 3", and it is ignored for type 2. Without a file there is no line,
    // whatever the type.
    const struct {
        int type;
        const char* file;
        const char* column;
        const char* line;  // empty: none
    } cases[] = {
        {1, "/proj/ctle/c.csv", "", "CTLE_CSV_TABLE ctle/c.csv"},
        {1, "/proj/c.csv", " 3 ", "CTLE_CSV_TABLE c.csv COLUMN 3"},
        {2, "/data/p.txt", "3", "CTLE_PARAM_TABLE ../data/p.txt"},
        {2, "rel/p.txt", "", "CTLE_PARAM_TABLE rel/p.txt"},
        {1, "", "3", ""},
        {0, "/proj/c.csv", "", ""},
    };
    for (const auto& c : cases) {
        auto data = NewCase();
        data->ctle()->type_ = c.type;
        data->ctle()->file_ = c.file;
        data->ctle()->column_ = c.column;
        const QStringList lines = Lines(data);
        // value(0) gives an empty string when no line matches, which equals the empty text
        // expected for the cases without a line.
        const QString ctle = lines.filter("CTLE_").value(0);
        EXPECT_EQ(ctle, c.line) << c.file;
    }
}

TEST_F(KestrDomDumperTest, OnlyTheFirstSectionIsReplaced) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QString("<HARLO><PELIX version=\"4\"/><x/><PELIX version=\"second\"/></HARLO>")));
    // Without a document there is nowhere to write, so the call fails. Without a case there is
    // nothing to write: that counts as success, and the count below shows that the old sections
    // are left in place.
    EXPECT_FALSE(KestrDomDumper(log_, NewCase()).DumpToDom(nullptr, kFolder));
    EXPECT_TRUE(KestrDomDumper(log_, nullptr).DumpToDom(&document, kFolder));
    EXPECT_EQ(document.documentElement().elementsByTagName("PELIX").size(), 2);
    ASSERT_TRUE(KestrDomDumper(log_, NewCase()).DumpToDom(&document, kFolder));
    QStringList order;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        order << e.tagName() + ":" + e.attribute("version");
    // The section with version 4 is gone, the second one is untouched, and the new one is appended
    // after the last child instead of taking the old one's place.
    EXPECT_EQ(order, QStringList({"x:", "PELIX:second", "PELIX:5.0"}));
}

TEST_F(KestrDomDumperTest, SectionLayout) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QString("<HARLO><PELIX version=\"4\"/><x/></HARLO>")));
    auto data = CaseOf({"ISI a.tr0 n0", "CTLE_PARAM_TABLE /proj/p.txt"});
    data->bus_ = "B";
    data->group_ = "G";
    data->platformFile_ = "/proj/plat/p.xml";
    data->eyePassFail_ = "[1 NaN]";
    data->eyePassFailSign_ = "[1 1]";
    data->wfmPassFailSign_ = "[1]";  // without limits: not written
    data->ctle()->readOnly_ = false;
    // Saving twice leaves one section.
    for (int save = 0; save < 2; ++save)
        ASSERT_TRUE(KestrDomDumper(log_, data).DumpToDom(&document, kFolder));
    const QDomElement root = document.documentElement();
    const QDomNodeList sections = root.elementsByTagName("PELIX");
    ASSERT_EQ(sections.size(), 1);
    const QDomElement pelix = sections.at(0).toElement();
    EXPECT_EQ(pelix.attribute("version"), "5.0");
    EXPECT_EQ(pelix.previousSiblingElement().tagName(), "x");
    const QDomElement settings = pelix.firstChildElement();
    EXPECT_EQ(settings.tagName(), "settings");
    EXPECT_EQ(settings.attribute("bus"), "B");
    EXPECT_EQ(settings.attribute("signal"), "G");
    EXPECT_EQ(settings.attribute("platform_file"), "plat/p.xml");
    QStringList tags;
    const QDomElement group = settings.nextSiblingElement();
    EXPECT_EQ(group.tagName(), "grp");
    // The cfg elements are skipped here to compare the remaining ones, in order, as "name=text".
    for (QDomElement e = group.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() != "cfg") tags << e.tagName() + "=" + e.text();
    // use_same_files has one value because the case has a data table and no strobe table; the next
    // test, with both, uses two.
    EXPECT_EQ(tags, QStringList({"eye_pass_fail=[1 NaN]", "eye_pass_fail_sign=[1 1]",
                                 "use_same_files=0", "ctle_read_only=0"}));
    // The alias came from the ISI row. Its path was never resolved, so it is written as the bare
    // name.
    EXPECT_EQ(group.firstChildElement("cfg").text(), "ALIAS a.tr0 a.tr0");
}

TEST_F(KestrDomDumperTest, WriteThenReadGivesAnEqualCase) {
    // The source section refers to this file and to both nodes, and Validate() below needs them to
    // be found.
    WriteStepResponse("proj/steps/a.csv", {"n0", "n1"});
    const QString project = dir_.filePath("proj/p.harlo");
    QDomDocument source;
    ASSERT_TRUE(source.setContent(QString(
        "<HARLO><PELIX version=\"5.0\"><settings bus=\"B\" signal=\"G\" platform_file=\"\"/>"
        "<grp><cfg>ALIAS a.csv steps/a.csv</cfg><cfg>UI 2e-10</cfg><cfg>BER_LEVELS 1e-12 "
        "1e-15</cfg>"
        "<cfg>ISI a.csv n0 a.csv n1 PHASE_OFFSET=0 PAT=PDA</cfg>"
        "<cfg>XTALK1 a.csv n1 a.csv n0 PHASE_OFFSET=0.5 PAT=CLK</cfg>"
        "<cfg>STB_ISI a.csv n0 PHASE_OFFSET=0 PAT=CLK UI=2e-10</cfg>"
        "<cfg>M_ISI n0 n1</cfg><cfg>M_XTALK1 n1 n0</cfg>"
        "<cfg>CTLE_CSV_TABLE ctle/c.csv COLUMN 2</cfg>"
        "<cfg>DFE_TAP_LOCS 1 2</cfg><cfg>DFE_START 0 0</cfg><cfg>DFE_END 1 1</cfg>"
        "<cfg>DFE_STEPS 4 4</cfg><cfg>DFE_CHOICE 0</cfg>"
        "<eye_pass_fail>[0.25 NaN]</eye_pass_fail><eye_pass_fail_sign>[1 -1]</eye_pass_fail_sign>"
        "<use_same_files>0 0</use_same_files><ctle_read_only>1</ctle_read_only></grp>"
        "</PELIX></HARLO>")));
    KestrSettingsData first(log_, nullptr);
    ASSERT_TRUE(first.PopulateFromDom(source, project));
    const auto a = first.caseData();
    ASSERT_TRUE(a->Validate());

    QDomDocument written;
    // A root without a section: the writer has to create one, not just replace it.
    ASSERT_TRUE(written.setContent(QString("<HARLO/>")));
    // The folder is that of the project path used for both loads. With another one the relative
    // paths would come back pointing elsewhere.
    ASSERT_TRUE(KestrDomDumper(log_, a).DumpToDom(&written, dir_.filePath("proj")));
    KestrSettingsData second(log_, nullptr);
    ASSERT_TRUE(second.PopulateFromDom(written, project));
    const auto b = second.caseData();

    // Type 0 is the data table and 1 the strobe table. The rows are compared whole, so names,
    // nodes, extras and loads that change on the way would show.
    for (int type : {0, 1}) {
        ASSERT_TRUE(b->table(type));
        EXPECT_EQ(b->table(type)->rows(), a->table(type)->rows()) << type;
        EXPECT_EQ(b->table(type)->hasFall(), a->table(type)->hasFall());
        EXPECT_EQ(b->table(type)->useSameFiles(), a->table(type)->useSameFiles());
    }
    EXPECT_EQ(b->aliases()->Aliases(), a->aliases()->Aliases());
    EXPECT_EQ(b->aliases()->Path("a.csv"), dir_.filePath("proj/steps/a.csv"));
    EXPECT_EQ(b->bus_, a->bus_);
    EXPECT_EQ(b->group_, a->group_);
    EXPECT_EQ(b->ui_, "2e-10");
    EXPECT_EQ(b->berLevels_, a->berLevels_);
    EXPECT_EQ(b->eyePassFail_, a->eyePassFail_);
    EXPECT_EQ(b->eyePassFailSign_, a->eyePassFailSign_);
    // Relative in the XML and absolute in the case: reading resolves the path and writing makes it
    // relative again.
    EXPECT_EQ(b->ctle()->file_, dir_.filePath("proj/ctle/c.csv"));
    EXPECT_EQ(b->ctle()->column_, "2");
    EXPECT_EQ(b->ctle()->readOnly_, true);
    EXPECT_EQ(b->dfe()->CfgLines(), a->dfe()->CfgLines());
    EXPECT_EQ(b->dfe()->choice(), DfeParams::kDefault);
    // The writer adds CALC_BER and turns the default folder into a file path; the pass-fail
    // line comes back twice (as a line and from its element) and is written once.
    QStringList aLines = a->generalLines();
    QStringList bLines = b->generalLines();
    // Works because the source has no CALC_BER of its own; if one were added there, this would
    // remove a line that the first case also has.
    bLines.removeAll("CALC_BER");
    bLines.replaceInStrings("OUT_FILE results/out_file", "OUT_FILE results");
    bLines.removeDuplicates();
    // Both lists are sorted because reading back what was written can change the order of the
    // general lines; the set of lines is what counts here.
    aLines.sort();
    bLines.sort();
    EXPECT_EQ(bLines, aLines);

    // The section written from the re-read case is the same, line for line and in order: a
    // project saved, opened and saved again does not change.
    QDomDocument again;
    ASSERT_TRUE(again.setContent(QString("<HARLO/>")));
    ASSERT_TRUE(KestrDomDumper(log_, b).DumpToDom(&again, dir_.filePath("proj")));
    auto cfgTexts = [](const QDomDocument& document) {
        QStringList texts;
        const QDomNodeList cfgs = document.elementsByTagName("cfg");
        for (int i = 0; i < cfgs.size(); ++i) texts << cfgs.at(i).toElement().text();
        return texts;
    };
    // Compares the configuration lines first, as a difference in this list is easier to read than
    // one in the full text below.
    EXPECT_EQ(cfgTexts(again), cfgTexts(written));
    // Takes in the rest of the section as well: attributes, the elements beside cfg, and their
    // order.
    EXPECT_EQ(again.toString(1), written.toString(1));
    // Makes sure the default output folder really went through both saves, so the comparisons
    // above covered it.
    EXPECT_TRUE(cfgTexts(written).contains("OUT_FILE results/out_file"));
}

}  // namespace
}  // namespace kestr
