/*
 * Checks that %NAME% references found while a KESTR case is read or written end up in the split
 * variables table of the open project. SetUp opens a project whose table knows only OLD; the tests
 * then feed new names through the case reader, the platform file, the cfg file and the DOM dumper,
 * and look them up through config_. No call here hands over that table, so the project has to be
 * open before a case is read or dumped.
 */
#include "framework/SplitVariablesTable.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "kestr/KestrCfgFile.h"
#include "kestr/KestrData.h"
#include "kestr/KestrDomDumper.h"
#include "kestr/KestrPlatformFile.h"

namespace kestr {
namespace {

// Split-variable references met while reading or writing a case join the open project's table.
class KestrVariableRegistrationTest : public harlo::testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        ASSERT_TRUE(Open(WriteProject("p.harlo",
                                      "<HARLO columns=\"1\" rows=\"1\"><variables>"
                                      "<var_list count=\"1\" value1=\"OLD\"/>"
                                      "<row no=\"1\" value1=\"a\"/></variables></HARLO>")));
    }
    // Asks for exactly one entry, so a name that is absent or listed twice gives false.
    bool Knows(const QString& name) {
        return config_->splitVariablesTable()->VariableNames().count(name) == 1;
    }
    QString Write(const QString& name, const QByteArray& text) {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return PathOf(name);
    }
};

TEST_F(KestrVariableRegistrationTest, ReadersAndWriterRegisterReferences) {
    KestrData data(log_);
    // %CFG% is new, while %OLD% sits in a # line and is known already; the total at the end shows
    // that it gains no second entry.
    data.ReadCfgText(Write("c.cfg", "DATABUS ISI %CFG%/a.tr0 n1\n# %OLD%\n"));
    EXPECT_TRUE(Knows("CFG"));

    KestrPlatformFile platform(log_);
    ASSERT_TRUE(platform.setFile(Write("t.xml", "<tech><x a=\"%PLAT%\"/></tech>")));
    EXPECT_TRUE(Knows("PLAT"));

    KestrCfgFile cfg(log_);
    // Names t.xml, which the step above wrote to the same folder.
    cfg.setFile(Write("d.cfg", "PLATFORM_FILE t.xml\nOUT_FILE %OUT%/out_file\n"));
    EXPECT_TRUE(Knows("OUT"));

    auto written = std::make_shared<KestrData>(log_);
    written->DispatchLine("ALIAS a.tr0 %DUMP%/a.tr0");
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QString("<HARLO/>")));
    ASSERT_TRUE(KestrDomDumper(log_, written).DumpToDom(&document, dir_.path()));
    EXPECT_TRUE(Knows("DUMP"));
    // OLD, CFG, PLAT, OUT and DUMP.
    EXPECT_EQ(config_->splitVariablesTable()->VariableNames().size(), 5u);
}

// A look at what a save would write (the window's unsaved-edits check) writes the same section
// and leaves the project's table as it was.
TEST_F(KestrVariableRegistrationTest, SectionWrittenWithoutRegisteringLeavesTheTable) {
    auto data = std::make_shared<KestrData>(log_);
    data->DispatchLine("ALIAS a.tr0 %LOOK%/a.tr0");
    QDomDocument looked;
    ASSERT_TRUE(looked.setContent(QString("<HARLO/>")));
    ASSERT_TRUE(KestrDomDumper(log_, data)
                    .DumpToDom(&looked, dir_.path(), KestrDomDumper::Variables::kLeave));
    EXPECT_FALSE(Knows("LOOK"));
    // Still just OLD.
    EXPECT_EQ(config_->splitVariablesTable()->VariableNames().size(), 1u);

    QDomDocument saved;
    ASSERT_TRUE(saved.setContent(QString("<HARLO/>")));
    // The same data dumped with the default mode does register the name, so the difference lies in
    // the mode alone.
    ASSERT_TRUE(KestrDomDumper(log_, data).DumpToDom(&saved, dir_.path()));
    EXPECT_TRUE(Knows("LOOK"));
    // Registering must not alter the written text, or the unsaved-edits check would compare
    // against something a save never writes.
    EXPECT_EQ(looked.toString(1), saved.toString(1));
    EXPECT_TRUE(saved.toString().contains("%LOOK%/a.tr0")) << saved.toString().toStdString();
}

}  // namespace
}  // namespace kestr
