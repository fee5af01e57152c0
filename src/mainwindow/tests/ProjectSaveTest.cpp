/*
 * Opens a small project, saves it and compares the attributes in memory, in the saved file and
 * after reopening. The same values differ between those states: a parameter on its inherent value
 * shows the user's number in memory but stores the inherent one. The fixture's base supplies the
 * configuration, the log and the file helpers, and a test has to open a project before it reads or
 * sets anything.
 */
#include "framework/HarloProjectXml.h"
#include "framework/ParamHelpers.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "framework/tests/support/FileFixtures.h"
#include "mainwindow/EnvironmentSetters.h"
#include "mainwindow/ProjectSave.h"

#include <QSignalSpy>

namespace harlo {
namespace {

// As saved: jitter 40 uses the inherent value 3 (the user's 5 kept in custom), 41 the user's
// own value; 42 has never been normalised.
const QString kJitter = QStringLiteral(
    "<HARLO columns=\"1\"><environment><linux_tolvar tolvar_parameters=\"-P q -Q s -C c\"/>"
    "</environment><topology><component name=\"TX\" type=\"TX\">"
    "<param name=\"bj\" gui_index=\"40\" inherent=\"true\"><column no=\"1\" value=\"3\" "
    "custom=\"5\" inherent=\"3\"/></param>"
    "<param name=\"uj\" gui_index=\"41\" inherent=\"false\"><column no=\"1\" value=\"7\" "
    "custom=\"7\" inherent=\"2\"/></param>"
    "<param name=\"rj\" gui_index=\"42\"><column no=\"1\" value=\"9\"/></param>"
    "<param name=\"list\" gui_index=\"60\"><column no=\"1\" value=\"{default, default}\"/>"
    "<column no=\"2\" value=\"{'default','default'}\"/><column no=\"3\" value=\"{x, y}\"/></param>"
    "</component><component name=\"RX\" type=\"RX\"/></topology></HARLO>");

class ProjectSaveTest : public testing_support::ConfigurationTest {
protected:
    // Searches component TX only, first by gui_index and then by the column's number.
    QDomElement Column(int guiIndex, int column = 1) {
        return FindColumnByNumber(config_->FindParamNode(guiIndex, "TX"), column);
    }
    // Finds a parameter by name in the file on disk, independent of the open configuration, and
    // returns its first column. Without a match the element is null and its attributes read as
    // empty, so the caller's comparisons fail.
    QDomElement SavedColumn(const QString& path, const QString& name) {
        int mode = kReadEncrypted;
        // EXPECT_TRUE lets the search go on after a failed read; the fresh document keeps it from
        // finding parameters of an earlier call.
        saved_ = QDomDocument();
        EXPECT_TRUE(ReadEncryptedXmlFile(path, log_, saved_, mode));
        const QDomNodeList params = saved_.elementsByTagName("param");
        for (int i = 0; i < params.count(); ++i)
            if (params.item(i).toElement().attribute("name") == name)
                return params.item(i).firstChildElement("column");
        return {};
    }
    QDomDocument saved_;
};

TEST_F(ProjectSaveTest, InherentJitterIsSavedAndTheUsersValueComesBack) {
    const QString path = WriteProject("jitter.harloe", kJitter);
    ASSERT_TRUE(Open(path));
    // The file holds value 3 and custom 5; opening puts the 5 back into `value`.
    EXPECT_EQ(Column(40).attribute("value"), "5");
    ASSERT_TRUE(saveProject({}, log_));
    const QDomElement inherent = SavedColumn(path, "bj");
    EXPECT_EQ(inherent.attribute("value"), "3");
    EXPECT_EQ(inherent.attribute("custom"), "5");
    const QDomElement own = SavedColumn(path, "uj");
    EXPECT_EQ(own.attribute("value"), "7");
    EXPECT_EQ(own.attribute("custom"), "7");
    // In memory the user's values are back after the save's normalisation.
    EXPECT_EQ(Column(40).attribute("value"), "5");
    EXPECT_EQ(Column(41).attribute("value"), "7");
    // Reopening the saved file gives the user's value again.
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(Column(40).attribute("value"), "5");
}

TEST_F(ProjectSaveTest, NormalisationOnLoadFillsJitterFlagsAndQuotesDefaultLists) {
    ASSERT_TRUE(Open(WriteProject("jitter.harloe", kJitter)));
    // Parameter 42 came with neither flag nor custom value: loading marks it inherent and copies
    // its 9 to `custom`.
    const QDomElement rj = config_->FindParamNode(42, "TX").toElement();
    EXPECT_EQ(rj.attribute("inherent"), "true");
    EXPECT_EQ(Column(42).attribute("custom"), "9");
    EXPECT_EQ(Column(42).attribute("value"), "9");
    // The blank after the comma stays inside the quotes of the second entry. Lists already quoted,
    // or without `default`, are left as they are.
    EXPECT_EQ(Column(60, 1).attribute("value"), "{'default',' default'}");
    EXPECT_EQ(Column(60, 2).attribute("value"), "{'default','default'}");
    EXPECT_EQ(Column(60, 3).attribute("value"), "{x, y}");
}

TEST_F(ProjectSaveTest, ShortFarmOptionsBecomeLongWithOneEnvironmentChange) {
    // The spy has to exist before Open, because the options are upgraded during loading.
    QSignalSpy changed(config_, &Configuration::EnvironmentChanged);
    ASSERT_TRUE(Open(WriteProject("jitter.harloe", kJitter)));
    EXPECT_EQ(config_->linuxTolvarAttribute("tolvar_parameters"), "--queue q --qslot s --class c");
    EXPECT_EQ(changed.count(), 1);
    config_->UpgradeTolvarParameters(config_->document()->documentElement());
    EXPECT_EQ(changed.count(), 1);  // already long: written back unchanged, no signal
}

TEST_F(ProjectSaveTest, EnvironmentSettersSignalOnlyChanges) {
    ASSERT_TRUE(Open(WriteProject("jitter.harloe", kJitter)));
    // Created after Open, so the upgrade's own signal is not counted. Four calls follow, and the
    // two that repeat a value stay silent.
    QSignalSpy changed(config_, &Configuration::EnvironmentChanged);
    setEnvironmentElementAttribute("linux_tolvar", "linux_host", "h");
    setEnvironmentElementAttribute("linux_tolvar", "linux_host", "h");
    setEnvironmentAttribute("veldra_workdir", "w");
    setEnvironmentAttribute("veldra_workdir", "w");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(config_->linuxTolvarAttribute("linux_host"), "h");
    EXPECT_EQ(config_->environmentAttribute("veldra_workdir"), "w");
}

TEST_F(ProjectSaveTest, FailingDumpCallbackStopsTheSave) {
    const QString path = WriteProject("jitter.harloe", kJitter);
    ASSERT_TRUE(Open(path));
    const QByteArray before = FileBytes(path);
    // Drops what opening has logged, so the comparison below sees the lines of the save alone.
    lines_.clear();
    // The callback's false ends the save before the file is written: one FATAL line, and the bytes
    // on disk stay the same.
    EXPECT_FALSE(saveProject({[](QDomDocument) { return false; }}, log_));
    EXPECT_EQ(lines_, QStringList{"FATAL: Some problems with saving...\n"});
    EXPECT_EQ(FileBytes(path), before);
}

}  // namespace
}  // namespace harlo
