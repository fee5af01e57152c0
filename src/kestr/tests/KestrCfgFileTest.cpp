/*
 * Feeds small cfg, platform and project texts, written below the fixture's folder, to KestrCfgFile
 * and KestrSettingsData and checks what they load and log. In the cfg path setFile comes first: it
 * reads the selection, finds the platform file and validates both, and FillCaseData then copies
 * the outcome into a KestrData case. The settings tests go one level up and look at which case and
 * platform file remain after a success or a failure. Messages gather in the fixture's lines_ and
 * are compared to the letter, so a test that reuses the log clears it between steps.
 */
#include "kestr/KestrCfgFile.h"
#include "kestr/KestrPlatformFile.h"
#include "kestr/KestrSettingsData.h"
#include "support/KestrFixture.h"

namespace kestr {
namespace {

using kestr_test::KestrFixture;

// One bus with two groups. "DQ byte 0" carries an ISI line and so yields a table row; "EMPTY" has
// just a BER_LEVELS line, which makes no table and lets the tests reach the paths for a group
// without tables.
const QByteArray kPlatform =
    "<tech><bus><name>DDR bus A</name>"
    "<grp><name>DQ byte 0</name><cfg>ISI steps/a.tr0 n1</cfg></grp>"
    "<grp><name>EMPTY</name><cfg>BER_LEVELS 1e-12</cfg></grp></bus></tech>";

class KestrCfgFileTest : public KestrFixture {
protected:
    // The platform file sits in platforms/, a sibling of the cases/ folder that holds most cfg
    // files, so a cfg there must reach it through "..".
    KestrCfgFileTest() { platformPath_ = WriteFile("platforms/board.xml", kPlatform); }

    QString platformPath_;
    // log_ belongs to the base fixture, which is constructed before this member, so it can be
    // passed on here.
    KestrCfgFile cfg_{log_};
};

TEST_F(KestrCfgFileTest, ReadsSelectionAndFindsPlatformBesideTheCfg) {
    // Relative to the cfg folder, not to the working folder.
    const QString path = WriteFile(
        "cases/run.cfg",
        "# a comment\n   # indented\nPLATFORM_FILE ..\\platforms\\board.xml\n"
        "BUS_SELECTED 2 DDR  bus A\nGROUP_SELECTED 1 DQ byte 0\nOUT_FILE D:/runs/out_file\n");
    // The selection counts from one and busIndex() from zero, so "2" gives 1. The platform has a
    // single bus and the file is still accepted, so the name finds the bus and the number need not
    // match its position. The double space in "DDR  bus A" shrinks to one before the comparison.
    ASSERT_TRUE(cfg_.setFile(path));
    EXPECT_EQ(cfg_.cfgPath(), path);
    EXPECT_EQ(cfg_.platformPath(), platformPath_);
    EXPECT_EQ(cfg_.busIndex(), 1);
    EXPECT_EQ(cfg_.busName(), "DDR bus A");
    EXPECT_EQ(cfg_.groupIndex(), 0);
    EXPECT_EQ(cfg_.groupName(), "DQ byte 0");
    EXPECT_EQ(cfg_.outFileValue(), "D:/runs/out_file");
    EXPECT_TRUE(lines_.isEmpty());

    auto data = NewCase();
    ASSERT_TRUE(cfg_.FillCaseData(data));
    EXPECT_EQ(data->bus_, "DDR bus A");
    EXPECT_EQ(data->table(0)->rows().size(), 1);
    // The case keeps the folder part of OUT_FILE, with its closing slash, while the general line
    // below keeps the value as it was written.
    EXPECT_EQ(data->outFile_, "D:/runs/");
    EXPECT_EQ(data->generalLines().last(), "OUT_FILE D:/runs/out_file");
    EXPECT_EQ(cfg_.platform()->path(), platformPath_);
}

// Validation goes on after a finding, so one call can log several errors, and the lists fix their
// order too. In the second case the bus name does exist in the platform; it is the number 0, which
// would be index -1, that makes the lookup fail.
TEST_F(KestrCfgFileTest, ValidationReportsEveryFinding) {
    const struct {
        QByteArray text;
        QStringList errors;
    } cases[] = {
        {"BUS_SELECTED DDR\n",  // a name without a number is too short
         {"ERROR: PLATFORM_FILE file path is empty.\n", "ERROR: BUS_SELECTED was not specified.\n",
          "ERROR: GROUP_SELECTED was not specified.\n"}},
        {"PLATFORM_FILE ../platforms/board.xml\nBUS_SELECTED 0 DDR bus A\n"
         "GROUP_SELECTED x DQ\n",
         {"ERROR: BUS_SELECTED 'DDR bus A' was not found in platform file.\n",
          "ERROR: GROUP_SELECTED 'DQ' was not found in platform file.\n"}},
    };
    for (const auto& c : cases) {
        // The same cfg_ and log serve both rounds; without clearing, the second comparison would
        // also see the first round's errors.
        lines_.clear();
        EXPECT_FALSE(cfg_.setFile(WriteFile("cases/bad.cfg", c.text)));
        EXPECT_EQ(lines_, c.errors);
    }
}

TEST_F(KestrCfgFileTest, MissingFiles) {
    const QString none = dir_.filePath("none.cfg");
    EXPECT_FALSE(cfg_.setFile(none));
    EXPECT_EQ(
        lines_,
        QStringList{QString("ERROR: KestrCfgFile::setFile can't access file %1\n").arg(none)});
    lines_.clear();
    // The path is quoted as written in the cfg, not resolved. This is the sole message although
    // GROUP_SELECTED is absent as well: a platform file that can't be read ends the checks,
    // whereas an empty path lets them continue.
    EXPECT_FALSE(cfg_.setFile(WriteFile("c.cfg", "PLATFORM_FILE gone/x.xml\nBUS_SELECTED 1 A\n")));
    EXPECT_EQ(lines_, QStringList{"ERROR: KestrCfgFile::PopulateKestrData can't access "
                                  "'PLATFORM_FILE': gone/x.xml\n"});
}

TEST_F(KestrCfgFileTest, DatabusFallbackWhenThePlatformHasNoTables) {
    // Validate() at the end opens this file and looks for n1 in it, so it must exist beside the
    // cfg. No b.csv is written, which does no harm as no row uses that alias.
    WriteStepResponse("cases/a.csv", {"n1"});
    const QString path = WriteFile(
        "cases/run.cfg",
        "PLATFORM_FILE ../platforms/board.xml\nBUS_SELECTED 1 DDR bus A\nGROUP_SELECTED 1 EMPTY\n"
        "DATABUS ISI a.csv n1\nDATABUS XTALK1 a.csv n1\nALIAS b.csv b.csv\n");
    // A group without tables is no validation error; the gap shows up later, in FillCaseData.
    ASSERT_TRUE(cfg_.setFile(path));
    auto data = NewCase();
    EXPECT_TRUE(cfg_.FillCaseData(data));
    const QString warning = QString(
                                "WARNING: Platform file %1 has no signal group tables for "
                                "bus:'DDR bus A', signal_group:'EMPTY'. Trying to get them "
                                "from the config file.\n")
                                .arg(platformPath_);
    EXPECT_EQ(CountOf(warning), 1);
    ASSERT_TRUE(data->table(0));
    // The two DATABUS lines, ISI and XTALK1, become the two rows of the data table.
    EXPECT_EQ(data->table(0)->rows().size(), 2);
    // a.csv has no ALIAS line, yet naming it in a row is enough to give it an alias. Both paths
    // are resolved against the folder of the cfg file.
    EXPECT_EQ(data->aliases()->Path("a.csv"), dir_.filePath("cases/a.csv"));
    EXPECT_EQ(data->aliases()->Path("b.csv"), dir_.filePath("cases/b.csv"));
    EXPECT_TRUE(data->Validate());
}

TEST_F(KestrCfgFileTest, SettingsDataFromCfgFile) {
    KestrSettingsData settings(log_, nullptr);
    EXPECT_FALSE(settings.PopulateFromCfgFile(dir_.filePath("none.cfg")));
    // Just the last line is compared, which leaves room for more specific messages logged before
    // it.
    EXPECT_EQ(
        lines_.last(),
        QString("ERROR: Failed to populate from config file:%1\n").arg(dir_.filePath("none.cfg")));
    EXPECT_FALSE(settings.caseData());
    EXPECT_FALSE(settings.platformFile());

    // Accepted but the group has neither tables nor case lines in the cfg: the partly filled
    // case and the platform file stay.
    const QString noRows = WriteFile(
        "cases/norows.cfg",
        "PLATFORM_FILE ../platforms/board.xml\nBUS_SELECTED 1 DDR bus A\nGROUP_SELECTED 1 EMPTY\n");
    EXPECT_FALSE(settings.PopulateFromCfgFile(noRows));
    EXPECT_TRUE(settings.caseData());
    EXPECT_TRUE(settings.platformFile());

    const QString good = WriteFile("cases/good.cfg",
                                   "PLATFORM_FILE ../platforms/board.xml\nBUS_SELECTED 1 DDR bus "
                                   "A\nGROUP_SELECTED 1 DQ byte 0\n");
    // The same settings object is loaded again after a failure, so the partly filled case from
    // before must give way to the new one.
    EXPECT_TRUE(settings.PopulateFromCfgFile(good));
    EXPECT_EQ(settings.caseData()->group_, "DQ byte 0");
    EXPECT_EQ(settings.platformFile()->BusNames(), QStringList{"DDR bus A"});
}

TEST_F(KestrCfgFileTest, SettingsDataFromPlatformFile) {
    KestrSettingsData settings(log_, nullptr);
    EXPECT_FALSE(settings.PopulateFromPlatformFile(""));
    // The second message ends right after its colon because the path it would show is empty.
    EXPECT_EQ(lines_, QStringList({"ERROR: Plartform file path is empty.\n",
                                   "ERROR: Failed to populate from platform file:\n"}));
    EXPECT_FALSE(settings.platformFile());
    EXPECT_TRUE(settings.PopulateFromPlatformFile(platformPath_));
    ASSERT_TRUE(settings.caseData());
    // Loading a platform file gives a case to work on, but its tables stay empty since no bus or
    // group has been chosen yet.
    EXPECT_FALSE(settings.caseData()->HasTables());

    QStringList other;
    auto logger = std::make_shared<harlo::StringListPrefixLogger>(5, &other);
    // A logger set later must reach the objects that already exist. The checks compare pointers,
    // so an equal but separate logger would not pass.
    settings.setLogger(logger);
    EXPECT_EQ(settings.platformFile()->logger(), logger);
    EXPECT_EQ(settings.caseData()->logger(), logger);
}

TEST_F(KestrCfgFileTest, SettingsDataFromProjectSection) {
    // The project file itself is not written; its folder is what relative paths in the section are
    // resolved against.
    const QString project = dir_.filePath("proj/p.harlo");
    // A document without a PELIX section is a success that loads nothing, while a section without
    // a settings element is a failure. Neither leaves a case behind.
    const struct {
        const char* xml;
        bool result;
        bool hasCase;
    } cases[] = {
        {"<HARLO/>", true, false},
        {"<HARLO><PELIX version=\"5.0\"/></HARLO>", false, false},
        {"<HARLO><PELIX><grp><cfg>UI 1 2</cfg></grp></PELIX></HARLO>", false, false},
    };
    for (const auto& c : cases) {
        KestrSettingsData settings(log_, nullptr);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QString(c.xml)));
        EXPECT_EQ(settings.PopulateFromDom(document, project), c.result) << c.xml;
        EXPECT_EQ(bool(settings.caseData()), c.hasCase) << c.xml;
    }

    KestrSettingsData settings(log_, nullptr);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QString("<HARLO><PELIX version=\"5.0\"><settings bus=\"DDR bus A\" signal=\"DQ\" "
                "platform_file=\"../platforms/board.xml\"/><grp><cfg>ALIAS a.tr0 steps/a.tr0</cfg>"
                "<cfg>ISI a.tr0 n1</cfg></grp></PELIX></HARLO>")));
    lines_.clear();
    // "DQ" is not a group of the platform file, which has "DQ byte 0", and still nothing is
    // logged: this path takes bus and group as the section names them and reads the rows from its
    // cfg elements.
    ASSERT_TRUE(settings.PopulateFromDom(document, project));
    EXPECT_TRUE(lines_.isEmpty());
    EXPECT_EQ(settings.caseData()->bus_, "DDR bus A");
    EXPECT_EQ(settings.caseData()->platformFile_, platformPath_);
    EXPECT_EQ(settings.caseData()->aliases()->Path("a.tr0"), dir_.filePath("proj/steps/a.tr0"));
    EXPECT_EQ(settings.platformFile()->path(), platformPath_);

    // An empty platform_file installs an empty platform file; a reference stays as written.
    for (const char* platform : {"", "%P%/board.xml"}) {
        // The document is changed in place and loaded into the same settings, so the platform file
        // from the load before must be replaced by one without buses.
        document.documentElement()
            .firstChildElement("PELIX")
            .firstChildElement("settings")
            .setAttribute("platform_file", platform);
        lines_.clear();
        ASSERT_TRUE(settings.PopulateFromDom(document, project));
        EXPECT_EQ(settings.caseData()->platformFile_, platform);
        EXPECT_TRUE(settings.platformFile()->BusNames().isEmpty());
        if (QString(platform).isEmpty()) {
            EXPECT_EQ(lines_, QStringList()) << "no platform file named, none reported";
        }
    }
    // The log was cleared at the start of the last round, so this line belongs to "%P%/board.xml".
    // The load returned true all the same: an unreadable platform file is reported but doesn't
    // reject the project.
    EXPECT_EQ(lines_.last(), "ERROR: KestrPlatformFile::setFile can't access file %P%/board.xml\n");
}

}  // namespace
}  // namespace kestr
