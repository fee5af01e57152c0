/*
 * Rewrites engine input files for a Linux host and reads them back to compare single values. The
 * fixture opens a project that names the Linux work directory and the local folder mapped to it,
 * and the rewrite takes both from there. Path mapping, list separators, encryption, the work
 * directory and the CSV switch are checked. A failed mapping must leave the file as it was.
 */
#include "engine_runs/LinuxInputRewrite.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "framework/tests/support/FileFixtures.h"

namespace harlo {
namespace {

// Two folders drive the mapping: /mnt/farm is the locally mapped view of /home/u/farm on the Linux
// host.
const QString kProject = QStringLiteral(
    "<HARLO columns=\"1\"><environment veldra_workdir=\"/w\"><linux_tolvar "
    "linux_work_directory=\"/home/u/farm\" windows_mapped_work_directory=\"/mnt/farm\"/>"
    "</environment><topology><component name=\"TX\" type=\"TX\"/><component name=\"RX\" "
    "type=\"RX\"/></topology></HARLO>");

// Both texts go in through one arg() call, so a '%' sequence inside the value is not replaced a
// second time. The value is escaped for the attribute, while the extra part is inserted as raw
// XML.
QString Input(const QString& value, const QString& more = QString()) {
    return QStringLiteral(
               "<VELDRA><simulation/><tab name=\"analytical\"><param label=\"CSV output file "
               "enable\"><column no=\"1\" value=\"disable\"/><column no=\"2\" value=\"disable\"/>"
               "</param><param label=\"in\"><column no=\"1\" "
               "value=\"%1\"/></param></tab>%2</VELDRA>")
        .arg(value.toHtmlEscaped(), more);
}

class LinuxInputRewriteTest : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        ASSERT_TRUE(Open(WriteProject("p.harloe", kProject)));
        // Opening the project may log lines of its own; clearing them lets the tests count and
        // index only what the rewrite says.
        lines_.clear();
    }
    // Rewrites an input holding the value and gives the document read back and the mode.
    QDomDocument Rewritten(const QString& xml, bool encrypted, bool expectOk = true,
                           const QString& workDir = QString()) {
        const QString path = WriteProject(encrypted ? "in.xmle" : "in.xml", xml, encrypted);
        EXPECT_EQ(RewriteWithLinuxSpecifics(path, log_, workDir), expectOk);
        QDomDocument document;
        // In detect mode the reader finds out whether the file is encrypted and reports it through
        // this variable.
        int mode = kReadDetect;
        EXPECT_TRUE(ReadXmlFile(path, log_, document, mode));
        mode_ = mode;
        return document;
    }
    QString ValueOf(const QDomDocument& document) {
        // Item 0 is the CSV switch, so the value under test sits in the second param.
        return document.elementsByTagName("param").item(1).firstChildElement("column").attribute(
            "value");
    }
    int mode_ = -1;
};

TEST_F(LinuxInputRewriteTest, ValuesAreMappedAsPathsAndListsKeepTheirSeparators) {
    struct Case {
        QString value;
        QString rewritten;
    };
    // A leading "~" becomes the Linux work directory, so "~/x/a.csv" gives "/home/u/farm/x/a.csv".
    // A mapped prefix is replaced by that directory plus a slash, and the rest keeps its own,
    // hence the double slash in "/home/u/farm//a.csv". Lists split by comma or semicolon are
    // mapped item by item with quotes and separators kept. A value with a line break stays as it
    // is, and so does a "~" in the middle of a name.
    const Case cases[] = {
        {"a.csv", "a.csv"},
        {"rel/a.csv", "rel/a.csv"},
        {"~/x/a.csv", "/home/u/farm/x/a.csv"},
        {"/mnt/farm/a.csv", "/home/u/farm//a.csv"},
        {"'/mnt/farm/a.csv', \"~/b.csv\"", "'/home/u/farm//a.csv', \"/home/u/farm/b.csv\""},
        {"/mnt/farm/a.csv;/mnt/farm/b.csv", "/home/u/farm//a.csv;/home/u/farm//b.csv"},
        {"/mnt/farm/a.csv\n/mnt/farm/b.csv", "/mnt/farm/a.csv\n/mnt/farm/b.csv"},
        {"/data/a~b.csv", "/data/a~b.csv"},
    };
    for (const Case& c : cases) {
        const QDomDocument document = Rewritten(Input(c.value), false);
        // Exact comparison also guards the separators and quotes, which a check of the paths alone
        // would miss.
        EXPECT_EQ(ValueOf(document), c.rewritten) << c.value.toStdString();
    }
    EXPECT_TRUE(lines_.filter("ERROR").isEmpty()) << lines_.join("").toStdString();
}

TEST_F(LinuxInputRewriteTest, KeepsEncryptionSetsWorkdirAndEnablesCsvOutput) {
    for (bool encrypted : {true, false}) {
        const QDomDocument document = Rewritten(Input("/mnt/farm/a.csv"), encrypted);
        // The file must be written back in the form it was read in, as the mode found on reading
        // shows.
        EXPECT_EQ(mode_, encrypted ? kReadEncrypted : kReadPlain);
        // No work directory was passed, so the one from the project's environment is entered.
        EXPECT_EQ(document.documentElement().firstChildElement("simulation").attribute("workdir"),
                  "/home/u/farm");
        const QDomNodeList columns =
            document.elementsByTagName("param").item(0).toElement().elementsByTagName("column");
        ASSERT_EQ(columns.count(), 2);
        // Both columns start as "disable", so each column has to be switched, not just the first.
        for (int i = 0; i < columns.count(); ++i)
            EXPECT_EQ(columns.item(i).toElement().attribute("value"), "enable");
    }
}

TEST_F(LinuxInputRewriteTest, SweepRowsAndAmiFilesAreMapped) {
    const QString more =
        "<tab name=\"sweep table\"><row value1=\"/mnt/farm/s.csv\" "
        "other=\"/mnt/farm/o.csv\"/></tab>"
        "<ami><amicomp file=\" /mnt/farm/m.ami \"/><section><param col1=\"'/mnt/farm/p.dll'\"/>"
        "</section></ami>";
    const QDomDocument document = Rewritten(Input("x", more), false);
    const QDomElement row = document.elementsByTagName("row").item(0).toElement();
    // Of the two paths in this sweep row value1 is mapped, while the attribute named "other" keeps
    // its local path.
    EXPECT_EQ(row.attribute("value1"), "/home/u/farm//s.csv");
    EXPECT_EQ(row.attribute("other"), "/mnt/farm/o.csv");
    // The blanks around the file name are dropped in the result, whereas the quotes in col1 below
    // are kept.
    EXPECT_EQ(document.elementsByTagName("amicomp").item(0).toElement().attribute("file"),
              "/home/u/farm//m.ami");
    EXPECT_EQ(
        document.elementsByTagName("section").item(0).firstChildElement("param").attribute("col1"),
        "'/home/u/farm//p.dll'");
}

TEST_F(LinuxInputRewriteTest, UnmappablePathFailsAndLeavesTheFileUntouched) {
    const QString path = WriteProject("in.xml", Input("./local/a.csv"), false);
    // The bytes are taken before the call, since a refused rewrite may not even save the same
    // content in another layout.
    const QByteArray before = FileBytes(path);
    EXPECT_FALSE(RewriteWithLinuxSpecifics(path, log_, QString()));
    EXPECT_EQ(FileBytes(path), before);
    // The first line gives the reason for the path, the second sums up and lists the paths that
    // could not be mapped, one per line.
    ASSERT_EQ(lines_.size(), 2);
    EXPECT_TRUE(lines_[0].startsWith("ERROR: File paths starting with '.'"));
    EXPECT_EQ(lines_[1],
              "ERROR: RewriteWithLinuxSpecifics could not map these paths for the "
              "Linux host, the input " +
                  path + " is left unchanged:\n./local/a.csv\n");
}

TEST_F(LinuxInputRewriteTest, DifferentWorkDirectoryIsOnlyAWarning) {
    // An explicitly passed directory wins over the project's own. The difference is logged, but
    // the rewrite still succeeds.
    const QDomDocument document = Rewritten(Input("x"), false, true, "/other");
    EXPECT_EQ(document.documentElement().firstChildElement("simulation").attribute("workdir"),
              "/other");
    EXPECT_EQ(lines_.first(),
              "WARNING: RewriteWithLinuxSpecifics was called with linux_wdir:'/other' "
              "different from Environment::linux_work_directory '/home/u/farm'\n");
    // An input that cannot be read makes the rewrite return false.
    EXPECT_FALSE(RewriteWithLinuxSpecifics(PathOf("missing.xml"), log_, QString()));
}

}  // namespace
}  // namespace harlo
