// A link project whose data channel holds a small channel, a scene bound to it, the stand-in
// port-tracking engine and prompts that answer from a script.
#pragma once

#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/wizard/WizardPrompts.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/ProgramTrust.h"
#include "framework/tests/support/TestKey.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stay in the
// global namespace beside QString. It makes failed comparisons print readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace wizard_test {

// Takes the place of dialogs and menus that would otherwise block a test until a user answers.
// Critical messages and warnings land in the same list as "title|text", so a test cannot tell from
// it which kind was shown.
class ScriptedPrompts : public cb_wizard::WizardPrompts {
public:
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        shown << title + QLatin1Char('|') + text;
    }
    void ShowWarning(QWidget*, const QString& title, const QString& text) override {
        shown << title + QLatin1Char('|') + text;
    }
    QAction* RunMenu(QMenu* menu, const QPoint&) override {
        // Only the latest menu is kept, while shown grows over the whole test.
        offered.clear();
        QAction* chosen = nullptr;
        // The loop runs on after a match, because offered has to list the complete menu. A choice
        // that matches no action returns null, as QMenu::exec does for a dismissed menu.
        for (QAction* action : menu->actions()) {
            offered << action->text();
            if (action->text() == choice) chosen = action;
        }
        return chosen;
    }
    QStringList shown;
    QStringList offered;
    QString choice;
};

// Four paths from the package (1,1) to the unlabelled connector (1,2); a fifth whose cells
// are written with one blank and so match no component.
inline QByteArray FourPaths(const char* firstLine = "total_ports=12") {
    // Each row reads in port, node, cell, out port, node, cell: "1,1,1  1,7,1,1  2" leads from
    // port 1 at node 1 of cell (1,1) to port 7 at node 1 of cell (1,2). Passing another firstLine
    // changes the header and leaves the paths as they are.
    return QByteArray(firstLine) +
           "\nin,node,cell,out,node,cell\n"
           "1,1,1  1,7,1,1  2\n2,2,1  1,8,2,1  2\n3,3,1  1,9,3,1  2\n4,4,1  1,10,4,1  2\n"
           "5,5,1 1,11,5,1 2\n";
}

// The data channel "DATA_CHANNEL" with its wizard parameters; `rows` splits.
inline QString ProjectXml(const QString& dovelSetting, int rows) {
    // The first arg() fills %1 and the second %2, although %2 stands earlier in the text.
    // dovelSetting goes into an XML attribute unescaped, so it must hold no quotes, ampersands,
    // angle brackets or percent markers. The links run from the source at (0,0) through (1,1) and
    // (1,2) to the sink at (-1,-1).
    return QStringLiteral(R"(<HARLO columns="1" rows="%2">
 <environment veldra_workdir="" dovel="%1"/>
 <topology name="link">
  <component name="TX" type="TX"><param name="Swing" gui_index="12"><column no="1" value="0.8"/></param></component>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL">
   <DOVEL><OPTIONS><param label="TX IL Ports" external="1" value=""/><param label="RX IL Ports" external="1" value=""/></OPTIONS>
    <CascadeList><Source type="Source" row="0" column="0"/><Sink type="Sink" row="-1" column="-1"/>
     <Component type="Spar" row="1" column="1" label="pkg"/><Component type="Spar" row="1" column="2" label=""/>
     <Link type="src" from_row="0" from_column="0" to_row="1" to_column="1" port_mapping="[1 2 3 4;1 2 3 4]"/>
     <Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2" port_mapping="[1 2 3 4;1 2 3 4]"/>
     <Link type="sink" from_row="1" from_column="2" to_row="-1" to_column="-1" port_mapping="[1 2 3 4;1 2 3 4]"/>
    </CascadeList></DOVEL>
   <param name="Ports" gui_index="52"><column no="1" value="1"/></param>
   <param name="TX IL" gui_index="62"><column no="1" value=""/></param>
   <param name="RX IL" gui_index="63"><column no="1" value=""/></param>
   <param name="TX CCI" gui_index="64"><column no="1" value=""/></param>
   <param name="RX CCI" gui_index="65"><column no="1" value=""/></param>
   <param name="Port numbers" gui_index="75"><column no="1" value=""/></param>
  </component>
  <component name="RX" type="RX"><param name="Rterm" gui_index="71"><column no="1" value="75"/></param></component>
 </topology>
</HARLO>)")
        .arg(dovelSetting)
        .arg(rows);
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Configuration is shared by the whole process, so a project left by an earlier test would
        // leak into this one. The logger is set after the reset so that the new instance receives
        // it.
        Configuration::ResetInstance();
        Configuration::instance()->setLogger(log_);
        ASSERT_TRUE(QDir().mkpath(Path("runtime")));
        // Environment variables outlive a single test and are inherited by child processes, so
        // settings from an earlier test are cleared before this one makes its own.
        for (const char* name :
             {"TRACKING_RECORD", "TRACKING_OUTPUT", "TRACKING_EXIT", "TRACKING_HOLD"})
            qunsetenv(name);
        qputenv("TRACKING_RECORD", Path("record").toUtf8());
        // The user said yes to the stand-in engine, as Build Channel asks before a project's.
        harlo::RememberConfirmedProgram(
            QStringLiteral(HARLO_WIZARD_STUBS "/port_tracking_stub.sh"));
        harlo::RememberConfirmedRuntimeFolder(Path("runtime"));
    }
    void TearDown() override {
        // The scene is bound to a component of the open project, so it goes before the
        // Configuration is reset.
        scene_.reset();
        Configuration::ResetInstance();
    }

    // Loads myproj.harloe with the given engine setting (default: the stand-in and a runtime).
    void Load(const QString& setting = QString(), int rows = 3) {
        // Only a null string selects the default. An empty but non-null string is passed on and
        // yields a project with an empty engine setting.
        const QString engine = setting.isNull() ? Engine() : setting;
        const QString project = Path("myproj.harloe");
        // The order matters: the project is saved, read back and given its path before the scene
        // attaches to a component by name. A failed ASSERT leaves only this function, so the
        // calling test continues unless it checks for fatal failures itself.
        ASSERT_TRUE(
            harlo::SaveStringToFileMaybeEncrypted(ProjectXml(engine, rows), project, log_, true));
        Configuration* config = Configuration::instance();
        ASSERT_TRUE(config->ReadInputFile(project)) << lines_.join('\n').toStdString();
        config->SetProjectFilePath(project);
        scene_ = std::make_unique<ChannelBuilderScene>();
        scene_->attachToProjectComponent(QStringLiteral("DATA_CHANNEL"));
        ASSERT_FALSE(scene_->dovelElement().isNull());
        ASSERT_TRUE(WriteBytes(TrackingInput(), "<DOVEL/>"));
    }
    // The engine writes this output on its next run.
    void EngineWrites(const QByteArray& output) {
        // The bytes go to a file and only its path is put into the environment, so this must be
        // called before the engine is started.
        ASSERT_TRUE(WriteBytes(Path("engine_output"), output));
        qputenv("TRACKING_OUTPUT", Path("engine_output").toUtf8());
    }

    QString Engine() const {
        return QStringLiteral(HARLO_WIZARD_STUBS "/port_tracking_stub.sh ") + Path("runtime");
    }
    // The blanks and the semicolon are deliberate: a path passed to a shell unquoted would fall
    // apart here.
    QString TrackingInput() const { return Path("in put; x.xml"); }
    QString ResultDirectory() const { return Path("results"); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Param(int guiIndex) const {
        return Configuration::instance()->GetParamValue(guiIndex, QStringLiteral("DATA_CHANNEL"));
    }
    // SetParamValue takes the value before the index, whereas GetParamValue starts with the index.
    void SetParam(int guiIndex, const QString& value) {
        Configuration::instance()->SetParamValue(value, guiIndex, QStringLiteral("DATA_CHANNEL"));
    }
    QDomElement IlParam(const char* label) const {
        // elementsByTagName searches at every depth below OPTIONS. The first param with the label
        // wins, and a null element is returned when there is none.
        const QDomNodeList params =
            scene_->dovelElement().firstChildElement("OPTIONS").elementsByTagName("param");
        for (int i = 0; i < params.size(); ++i)
            if (params.at(i).toElement().attribute("label") == QLatin1String(label))
                return params.at(i).toElement();
        return {};
    }
    bool Logged(const QString& text) const {
        for (const QString& line : lines_)
            if (line.contains(text)) return true;
        return false;
    }

    static bool WriteBytes(const QString& path, const QByteArray& bytes) {
        // WriteOnly truncates an existing file, and the file is closed when it goes out of scope.
        // A short write counts as a failure.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static QStringList ReadLines(const QString& path) {
        QFile file(path);
        // A file that cannot be opened gives the same empty list as an empty file.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    static QStringList Row(const QTableWidget* table, int row) {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            texts << (item ? item->text() : QStringLiteral("<none>"));
        }
        return texts;
    }
    // Not blank: the grab shows more than a handful of colours. Saved for a look when asked.
    static void ExpectNotBlank(QWidget* widget, const char* shotName) {
        const QImage image = widget->grab().toImage();
        const QString shots = qEnvironmentVariable("HARLO_SHOT_DIR");
        if (!shots.isEmpty()) image.save(QDir(shots).filePath(QString::fromLatin1(shotName)));
        // Every fourth pixel in each direction is sampled, so a 400 by 200 image costs 5000
        // lookups instead of 80000. At least five different colours are needed to pass.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 4) << shotName;
    }

    harlo::TestKey key_{0};
    QTemporaryDir dir_;
    // Declared before log_, which is built with its address: members are destroyed in reverse
    // order, so the list outlives the fixture's own hold on the logger.
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
    ScriptedPrompts prompts_;
    std::unique_ptr<ChannelBuilderScene> scene_;
};

}  // namespace wizard_test
