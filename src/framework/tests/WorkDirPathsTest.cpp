/*
 * Exercises how paths in a project are resolved: split variables are replaced, a leading ~ becomes
 * the work folder, and paths for farm runs move from the mapped folders to the Linux ones. Most
 * tests open a small project with OpenWith, then compare results and the log lines gathered in
 * lines_. ToWorkDirTildePath and RegisterVariables take no configuration, yet what they do depends
 * on the project opened before.
 */
#include "framework/SplitVariableReferences.h"
#include "framework/SplitVariablesTable.h"
#include "framework/WorkDirPaths.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "framework/tests/SplitVariablesTestSupport.h"

namespace harlo {
namespace {

// A project with a split table (CASE: a, b), the engine work folder /w and farm settings.
QString ProjectXml(const QString& environment) {
    // Only a % followed by a digit is a place marker for arg(), so %CASE% passes through unchanged
    // while %1 takes the environment element.
    return QStringLiteral(
               "<HARLO columns=\"1\" rows=\"2\">%1<topology><component name=\"TX\" type=\"TX\"/>"
               "<component name=\"RX\" type=\"RX\"/></topology><outputs><param name=\"Results "
               "path\" gui_index=\"400\"><column no=\"1\" value=\"/farm/res/%CASE%\"/></param>"
               "</outputs><variables><var_list count=\"1\" value1=\"CASE\"/>"
               "<row no=\"1\" value1=\"a\"/><row no=\"2\" value1=\"b\"/></variables></HARLO>")
        .arg(environment);
}

// The mapped results folder lies inside the mapped work folder, so the order in which the two
// prefixes are tested shows in the result. The parameters lack --class.
const QString kFarm = QStringLiteral(
    "<environment veldra_workdir=\"/w\"><linux_tolvar linux_work_directory=\"/home/u/farm\" "
    "windows_mapped_work_directory=\"/mnt/farm\" windows_mapped_results_path=\"/mnt/farm/res\" "
    "tolvar_parameters=\"--queue q --qslot s\"/></environment>");

class WorkDirPathsTest : public testing_support::ConfigurationTest {
protected:
    void OpenWith(const QString& environment) {
        ASSERT_TRUE(Open(WriteProject("link.rev.harloe", ProjectXml(environment))));
        ASSERT_NE(config_->splitVariablesTable(), nullptr);
        // Splits count from 1, so split 2 is the second row.
        ASSERT_EQ(config_->splitVariablesTable()->Get("CASE", 2), "b");
        // Drops what opening the project logged, so tests can compare lines_ exactly.
        lines_.clear();
    }
};

TEST_F(WorkDirPathsTest, WorkedExampleResolvesSplitTwoUnderTheWorkFolder) {
    OpenWith(kFarm);
    // Split 2 turns %CASE% into b, giving ~/b/in.csv, and ~ then becomes /w.
    EXPECT_EQ(config_->ResolveWorkDirPath("~/%CASE%/in.csv", 2), "/w/b/in.csv");
    EXPECT_EQ(config_->ResolveWorkDirPath("~/%CASE%/in.csv", 1), "/w/a/in.csv");
    // A relative path is taken from the folder of the project file, not from the work folder.
    EXPECT_EQ(config_->ResolveWorkDirPath("rel/x.csv", 1), dir_.path() + "/rel/x.csv");
    EXPECT_EQ(config_->SubstituteSplit("%CASE%", -1), "a");
    // Only the last suffix is cut from link.rev.harloe, so the dot inside the name survives.
    EXPECT_EQ(config_->SplitOutputPath("log"), dir_.path() + "/link.rev_log");
    EXPECT_EQ(config_->resultsPathForRun(), "/farm/res/a");
    EXPECT_TRUE(lines_.filter("ERROR").isEmpty()) << lines_.join("").toStdString();
}

TEST_F(WorkDirPathsTest, TildeCountsOnlyAsTheFirstComponent) {
    StringListPrefixLogger log(5, &lines_);
    struct Case {
        QString path;
        QString expanded;
    };
    // A lone ~ gives the work folder with a trailing slash, and doubled slashes collapse during
    // expansion. A ~ inside a name, or as a later component, is left alone.
    const Case cases[] = {{"~/a", "/w/a"},       {"~", "/w/"},
                          {"~//a//b", "/w/a/b"}, {"/data/a~b.csv", "/data/a~b.csv"},
                          {"~x/a", "~x/a"},      {"a/~/b", "a/~/b"}};
    for (const Case& c : cases) EXPECT_EQ(ExpandTildeWithWorkDir(c.path, "/w", &log), c.expanded);
    EXPECT_TRUE(lines_.isEmpty());
    // Without a work folder the path comes back unchanged and the error is logged.
    EXPECT_EQ(ExpandTildeWithWorkDir("~/a", "", &log), "~/a");
    EXPECT_EQ(lines_, QStringList{"ERROR: Environment Settings::veldra_workdir(~) is empty. Please "
                                  "set a value.\n"});
    // The prefix is taken off once, at the start; the second /f stays.
    EXPECT_EQ(CollapsePrefixToTilde("/f/run/f/x", "/f"), "~/run/f/x");
    EXPECT_EQ(CollapsePrefixToTilde("/g/x", "/f"), "/g/x");
}

TEST_F(WorkDirPathsTest, TildePathsKeepALeadingDotOfAName) {
    OpenWith(kFarm);
    struct Case {
        QString path;
        QString tilde;
    };
    // A path outside /w is written relative to it, which is why /v/y.csv climbs through "..". The
    // "./" is removed as a whole, so .hidden keeps its dot.
    const Case cases[] = {{"/w/x/y.csv", "~/x/y.csv"},  {"/v/y.csv", "~/../v/y.csv"},
                          {"./in.csv", "~/in.csv"},     {".hidden/in.csv", "~/.hidden/in.csv"},
                          {"../up.csv", "~/../up.csv"}, {"rel.csv", "~/rel.csv"}};
    for (const Case& c : cases)
        EXPECT_EQ(ToWorkDirTildePath(c.path), c.tilde) << c.path.toStdString();
}

TEST_F(WorkDirPathsTest, FarmPathsMapThroughTheMappedFolders) {
    OpenWith(kFarm);
    struct Case {
        QString path;
        QString mapped;
    };
    // The mapped prefix is cut off and the rest, still with its slash, is joined by another slash:
    // /mnt/farm/run/a.csv leaves /run/a.csv, hence the double slash. Were the work folder tested
    // first, the third case would end up under /home/u/farm. Here ~ stands for the Linux work
    // folder, not /w.
    const Case cases[] = {
        {"/mnt/farm/run/a.csv", "/home/u/farm//run/a.csv"},
        {"\\mnt\\farm\\run\\a.csv", "/home/u/farm//run/a.csv"},
        {"/mnt/farm/res/x.csv", "/farm/res/a//x.csv"},  // results folder is tested first
        {"~/a.csv", "/home/u/farm/a.csv"},
        {"/data/a~b.csv", "/data/a~b.csv"},  // not a work-folder path
        {"/other/a.csv", "/other/a.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config_->ResolvePathForRun(c.path), c.mapped) << c.path.toStdString();
    EXPECT_TRUE(lines_.isEmpty()) << lines_.join("").toStdString();
}

TEST_F(WorkDirPathsTest, UnmappablePathsGiveTheErrorAndAnEmptyResult) {
    OpenWith(kFarm);
    // The empty result marks the failure; the log line carries the offending path.
    EXPECT_EQ(config_->ResolvePathForRun("./in.csv"), "");
    EXPECT_EQ(lines_, QStringList{"ERROR: File paths starting with '.' (current project directory) "
                                  "currently are not supported for Linux Tolvar runs. Replace with "
                                  "'~' where possible or absolute (Linux) paths.\n./in.csv\n"});
}

TEST_F(WorkDirPathsTest, BatchParametersNeedEveryOptionWithAValue) {
    const QString expected =
        "FATAL: Invalid Tolvar Parameter::Invalid or missing tolvar "
        "parameter: %1\n--queue <queue> --qslot <qslot> --class <class> is "
        "expected.";
    struct Case {
        QString parameters;
        QString failsOn;
    };
    // The first option found wanting is the one named. An option at the very end without a value
    // counts as missing.
    const Case cases[] = {{"--queue q --qslot s", "--class"},
                          {"--queue q --qslot s --class", "--class"},
                          {"--qslot s --class c", "--queue"},
                          {"--queue q --qslot s --class c", ""}};
    for (const Case& c : cases) {
        // Reopening for each case loads the new parameters and clears the lines of the case
        // before.
        OpenWith(
            QStringLiteral("<environment><linux_tolvar tolvar_parameters=\"%1\"/></environment>")
                .arg(c.parameters));
        EXPECT_EQ(config_->ParseBatchParameters(), c.failsOn.isEmpty());
        EXPECT_EQ(lines_,
                  c.failsOn.isEmpty() ? QStringList() : QStringList{expected.arg(c.failsOn)});
    }
}

TEST_F(WorkDirPathsTest, RegisterVariablesAddsMissingNamesOnly) {
    RegisterVariables("%NEW%");  // no project yet: nothing to add to
    OpenWith(kFarm);
    // A name needs a % on both sides, so this text registers nothing.
    RegisterVariables("only one % sign");
    RegisterVariables("%CASE%/%NEW%");
    EXPECT_EQ(testing_support::NamesOf(*config_->splitVariablesTable()),
              (QStringList{"CASE", "NEW"}));
    // A newly added variable has an empty value in the existing splits.
    EXPECT_EQ(config_->splitVariablesTable()->Get("NEW", 2), "");
}

}  // namespace
}  // namespace harlo
