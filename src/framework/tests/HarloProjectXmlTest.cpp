/*
 * Checks the project object that wraps an XML document: loading and saving it enciphered, cloning
 * it, applying one split of its variables table and looking up paths. A project is built either
 * from a document in memory or from a path, and only a project with a path can save itself.
 * ApplySplit checks the split number against the table and then calls the helpers in the order
 * they were added, until one refuses. The last test covers ProgramPathBeside, whose answer depends
 * on the settings file named in an environment variable.
 */
#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/tests/ProjectTestSupport.h"
#include "framework/tests/support/FileFixtures.h"
#include "framework/tests/support/TestKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Defined by the channel builder; the project only passes a reference on.
struct CbRunSettings {};

namespace harlo {
namespace {

using testing_support::DocumentOf;
using testing_support::DocumentWithTable;
using testing_support::RecordingHelper;

// Has no variables element, so a project built from it alone has zero splits. Its single column
// value "3" is what the clone test changes.
const QString kProject = QStringLiteral(
    "<HARLO columns=\"2\"><environment dovel=\"/opt/dovel/bin/dovel\" veldra_workdir=\"w\"/>"
    "<component name=\"tx\"><param name=\"Gain\" gui_index=\"5\"><column no=\"1\" value=\"3\"/>"
    "</param></component></HARLO>");

// Holds what the project tests share: key 0 for the enciphered files, a folder, a log and an empty
// run settings object to pass along.
class HarloProjectXmlTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    // Asks for detection instead of encrypted mode, so kReadEncrypted coming back proves that the
    // file on disk is enciphered.
    QDomDocument ReadBack(const QString& path) {
        QDomDocument document;
        int mode = kReadDetect;
        EXPECT_TRUE(ReadXmlFile(path, log_, document, mode));
        EXPECT_EQ(mode, kReadEncrypted);
        return document;
    }

    TestKey key_{0};
    QTemporaryDir dir_;
    // Must be declared before log_, which holds a pointer to it.
    QStringList lines_;
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
    CbRunSettings settings_;
};

TEST_F(HarloProjectXmlTest, SaveWritesEncryptedUnderTheSamePathAndReadsBackEqual) {
    // The path keeps its .harlo suffix although the content is enciphered; Save does not rename.
    const QString path = PathOf("p.harlo");
    HarloProjectXml project(DocumentWithTable(kProject, {{"CASE", {"a", "b"}}}), path, log_);
    ASSERT_TRUE(project.Save());
    EXPECT_FALSE(FileBytes(path).contains("HARLO"));  // not the plain text
    HarloProjectXml loaded(path, log_);
    // Compared as indented text, since QDomDocument's own comparison tells whether two handles
    // share one document, not whether their contents match.
    EXPECT_EQ(loaded.document()->toString(1), project.document()->toString(1));
    // Splits count from 1, so number 2 is the second value, "b".
    EXPECT_EQ(loaded.splitVariablesTable()->Get("CASE", 2), "b");
    EXPECT_EQ(loaded.filePath(), path);
}

TEST_F(HarloProjectXmlTest, SaveWithoutFilePathThrows) {
    // This constructor takes no path, so Save has nowhere to write and throws rather than
    // returning false.
    HarloProjectXml project(DocumentOf(kProject), log_);
    EXPECT_THROW(project.Save(), std::invalid_argument);
}

TEST_F(HarloProjectXmlTest, EncryptedCopyGetsTheSuffixOnlyWhenMissing) {
    HarloProjectXml project(DocumentOf(kProject), log_);
    struct Case {
        QString given;
        QString written;
    };
    // The suffix is matched without regard to case, so x.HARLOE stays as it is. A .harlo name
    // still gets .harloe added, because only the full suffix counts.
    const Case cases[] = {
        {"x.xml", "x.xml.harloe"}, {"x.HARLOE", "x.HARLOE"}, {"a.harlo", "a.harlo.harloe"}};
    for (const Case& c : cases) {
        EXPECT_EQ(project.SaveEncryptedCopy(PathOf(c.given)), PathOf(c.written));
        EXPECT_EQ(ReadBack(PathOf(c.written)).toString(1), project.document()->toString(1));
    }
    // Writing a copy must not turn its path into the project's own, or a later Save would go to
    // the copy.
    EXPECT_TRUE(project.filePath().isEmpty());
}

TEST_F(HarloProjectXmlTest, ConstructorFromPlainFileLogsAndThrows) {
    const QString path = PathOf("plain.harlo");
    // SaveStringToFile writes plain text, which the constructor with a path refuses even though
    // the XML is valid.
    ASSERT_TRUE(SaveStringToFile(kProject, path, log_));
    lines_.clear();
    EXPECT_THROW(HarloProjectXml(path, log_), std::invalid_argument);
    ASSERT_FALSE(lines_.isEmpty());
    // Unlike the readers' messages, this one shows the path as it was given, without native
    // separators.
    EXPECT_EQ(lines_.last(), "FATAL: Can't load file: '" + path + "'. Exiting...\n");
}

TEST_F(HarloProjectXmlTest, CloneIsIndependentOfItsSource) {
    // Declared before the projects because their helpers record into it through a pointer, so it
    // must outlive both the source and the clone.
    QStringList calls;
    HarloProjectXml source(DocumentWithTable(kProject, {{"CASE", {"a", "b"}}}), log_);
    source.AddHelper(std::make_unique<RecordingHelper>(&calls, "h"));
    std::unique_ptr<HarloProject> clone = source.Clone();
    // Clone returns the base type, while the document and the table are reached through the
    // derived one. The unique_ptr keeps ownership.
    auto* copy = dynamic_cast<HarloProjectXml*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->helperCount(), 1u);
    // Copies of a QDomDocument share their nodes, so a clone that merely copied the handle would
    // turn the source's "3" into "9" as well.
    copy->document()->elementsByTagName("column").item(0).toElement().setAttribute("value", "9");
    // Set takes the value first, then the name and the split, whereas Get takes the name and the
    // split.
    copy->splitVariablesTable()->Set("z", "CASE", 1);
    EXPECT_EQ(source.document()->elementsByTagName("column").item(0).toElement().attribute("value"),
              "3");
    EXPECT_EQ(source.splitVariablesTable()->Get("CASE", 1), "a");
    EXPECT_TRUE(copy->ApplySplit(settings_, 2, nullptr));
    // The apostrophe marks a cloned helper; one added directly records its plain name, as in
    // "a:2". Exactly one entry means that the source's helper was not called.
    EXPECT_EQ(calls, QStringList{"h':2"});
}

TEST_F(HarloProjectXmlTest, ApplySplitOutOfRangeLogsAndCallsNoHelper) {
    struct Case {
        int split;
        bool emptyTable;
        QString message;
    };
    const QString text =
        "ERROR: Requested split number %1 is either not positive non zero "
        "number, or exeeds maximum number of splits %2";
    // Valid numbers run from 1 to the split count. With two values, 0, -1 and 3 fall outside;
    // without a table the count is 0, so even 1 is refused.
    const Case cases[] = {{0, false, text.arg(0).arg(2)},
                          {-1, false, text.arg(-1).arg(2)},
                          {3, false, text.arg(3).arg(2)},
                          {1, true, text.arg(1).arg(0)}};
    for (const Case& c : cases) {
        QStringList calls;
        HarloProjectXml project(
            c.emptyTable ? DocumentOf(kProject) : DocumentWithTable(kProject, {{"V", {"1", "2"}}}),
            log_);
        project.AddHelper(std::make_unique<RecordingHelper>(&calls, "h"));
        lines_.clear();
        EXPECT_FALSE(project.ApplySplit(settings_, c.split, nullptr));
        // One line is logged, and no helper may have run by then, so a refused split leaves
        // nothing half applied.
        EXPECT_EQ(lines_, QStringList{c.message});
        EXPECT_TRUE(calls.isEmpty());
    }
}

TEST_F(HarloProjectXmlTest, ApplySplitStopsAtTheFirstRefusingHelper) {
    QStringList calls;
    HarloProjectXml project(DocumentWithTable(kProject, {{"V", {"1", "2"}}}), log_);
    project.AddHelper(std::make_unique<RecordingHelper>(&calls, "a"));
    // The false makes this helper refuse. It still records its call, so "b:2" is expected while
    // "c" never appears.
    project.AddHelper(std::make_unique<RecordingHelper>(&calls, "b", false));
    project.AddHelper(std::make_unique<RecordingHelper>(&calls, "c"));
    EXPECT_FALSE(project.ApplySplit(settings_, 2, nullptr));
    EXPECT_EQ(calls, (QStringList{"a:2", "b:2"}));
}

TEST_F(HarloProjectXmlTest, CommitSplitTableWritesTheTableAndRefusesAnEmptyOne) {
    HarloProjectXml project(DocumentOf(kProject), log_);
    SplitVariablesTable empty;
    // A table without splits is refused; the project itself starts without one here.
    EXPECT_FALSE(project.CommitSplitTable(empty));
    SplitVariablesTable table;
    testing_support::FillTable(table, {{"L", {"x", "y", "z"}}});
    ASSERT_TRUE(project.CommitSplitTable(table));
    EXPECT_EQ(project.splitVariablesTable()->SplitCount(), 3);
    // The table must reach the XML document too, not just the object in memory, or a save would
    // lose it.
    EXPECT_FALSE(project.document()->documentElement().firstChildElement("variables").isNull());
}

TEST_F(HarloProjectXmlTest, EnvironmentLookupsAndResultsPath) {
    HarloProjectXml project(
        DocumentOf("<HARLO><environment dovel=\"/nowhere/dovel\" veldra_workdir=\"w\"/>"
                   "<settings><outputs><param name=\"Results path\"><column no=\"1\" "
                   "value=\"res\"/></param></outputs></settings></HARLO>"),
        log_);
    // Returned just as the project states it, although no such program exists.
    EXPECT_EQ(project.dovelFolder(), "/nowhere/dovel");
    EXPECT_EQ(project.veldraWorkDir(), "w");
    EXPECT_EQ(project.resultsPath(), "res");
    EXPECT_EQ(project.localChannelToolPath(),
              QCoreApplication::applicationDirPath() + "/TOVANRun.exe");
    HarloProjectXml byAttribute(DocumentOf("<HARLO><outputs/></HARLO>"), log_);
    EXPECT_EQ(byAttribute.resultsPath(), "");
    // The older-looking form is an attribute on an outputs element directly under the root. It has
    // to be set through the DOM, since an attribute name with a blank could not be parsed from XML
    // text.
    byAttribute.document()->documentElement().firstChildElement("outputs").setAttribute(
        "Results path", "r2");
    EXPECT_EQ(byAttribute.resultsPath(), "r2");
}

// The transmission-line tool beside the DOVEL engine the project names is taken only where
// that engine would run without asking; never from a relative setting (the current folder).
TEST_F(HarloProjectXmlTest, ProgramPathBesideOnlyWhereTheProjectsProgramsMayRun) {
    // The tool lies in the folder that the references point to. The script run_dovel.sh is never
    // created, so only its folder matters.
    ASSERT_TRUE(WriteBytes(PathOf("TOVAN.exe"), "x"));
    ASSERT_TRUE(WriteBytes(PathOf("allow.ini"), "[engines]\nallow_project_engines=true\n"));
    ASSERT_TRUE(WriteBytes(PathOf("site.ini"), QByteArray("[engines]\ndovel_scripts_dir=") +
                                                   dir_.path().toUtf8() + "\n"));
    ASSERT_TRUE(WriteBytes(PathOf("none.ini"), ""));
    const QString ownFolder = QCoreApplication::applicationDirPath() + "/TOVAN.exe";
    // Leads to the same folder as the absolute path, so its being relative is the only reason for
    // the different answer.
    const QString relative = QDir::current().relativeFilePath(PathOf("run_dovel.sh"));
    // Some references carry an argument and blanks after the program, which must not end up in the
    // folder. Wherever the permission or the absolute path is missing, the answer falls back to
    // the application's own folder.
    const struct {
        const char* settings;
        QString reference;
        QString expected;
    } cases[] = {
        {"none.ini", PathOf("run_dovel.sh") + " /runtime ", ownFolder},
        {"allow.ini", PathOf("run_dovel.sh") + " /runtime ", PathOf("TOVAN.exe")},
        {"site.ini", PathOf("run_dovel.sh"), PathOf("TOVAN.exe")},
        {"allow.ini", relative + " /runtime", ownFolder},
        {"allow.ini", QString(), ownFolder},
    };
    // The variable belongs to the whole process, so its value is kept before the rows change it.
    // The rows can differ only because the settings are looked up again at each call.
    const QByteArray previous = qgetenv("HARLO_SETTINGS_FILE");
    for (const auto& row : cases) {
        qputenv("HARLO_SETTINGS_FILE", PathOf(row.settings).toLocal8Bit());
        EXPECT_EQ(ProgramPathBeside(row.reference, "TOVAN.exe"), row.expected)
            << row.settings << " " << row.reference.toStdString();
    }
    qputenv("HARLO_SETTINGS_FILE", previous);
}

}  // namespace
}  // namespace harlo
