// A link project with one data channel, loaded as the main window would, and a channel builder
// window over it whose questions and file choosers answer from a script.
#pragma once

#include "channel_builder/ChannelGridDocument.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/window/ChannelBuilder.h"
#include "channel_builder/window/ChannelBuilderFiles.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/ProgramTrust.h"
#include "framework/TreeDataAccessorLegacyDom.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Sets up what the window tests share: a project file in a temporary folder, the Configuration
// singleton loaded from it, and a window whose prompts and file chooser answer from fields. SetUp
// prepares the process-wide state, Open writes and loads the project and then builds the window,
// and TearDown undoes this in reverse, with the window going first. The helpers read results from
// either side: Option looks in the channel's DOVEL and Param in the project. PrintTo stands
// outside the namespace because gtest finds it through QString's own, global namespace; failures
// then show quoted text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace window_test {

// Answers at once from its fields, so no modal box can block a test. A test sets the answers
// before the action and compares the recorded lists afterwards.
class ScriptedPrompts : public cb_window::ChannelBuilderPrompts {
public:
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        // Title and text are joined by a bar, so one expected string covers both, as in 'DOVEL
        // File Error|This is not...'.
        critical << title + QLatin1Char('|') + text;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text, bool) override {
        asked << title + QLatin1Char('|') + text;
        return yes;
    }
    QMessageBox::StandardButton AskSaveChanges() override {
        asked << QStringLiteral("Save Changes");
        return saveAnswer;
    }
    bool yes = false;
    // Discard lets a test replace the open channel without saving; a test of the cancel path sets
    // Cancel first.
    QMessageBox::StandardButton saveAnswer = QMessageBox::Discard;
    // Nothing clears these lists, but gtest builds a new fixture for each test, so a list holds
    // what was recorded since that test began.
    QStringList asked;
    QStringList critical;
};

// Parameters of the transmitter, receiver and data channel that the window mirrors; `channel`
// holds the inner XML of the channel component (its DOVEL, when any).
inline QString ProjectXml(const QString& channelName, const QString& channel,
                          const QString& resultsPath = QString()) {
    // The four-string form of arg fills all places in one pass, so a '%1' inside the channel's XML
    // would not be replaced in turn. Values left empty here let the template's defaults show
    // through, while 0.8, 75 and 32 are the ones a test can recognise as the project's.
    return QStringLiteral(
               R"(<HARLO columns="1" rows="1">
 <environment veldra_workdir="" dovel="%4"><linux_tolvar linux_work_directory="/home/u/farm" windows_mapped_work_directory="X:\farm" windows_mapped_results_path=""/></environment>
 <settings><simulation><param name="ir step" gui_index="18"><column no="1" value=""/></param>
  <param name="UI" gui_index="19"><column no="1" value="32"/></param></simulation>
  <outputs><param name="Results path" gui_index="400"><column no="1" value="%3"/></param></outputs></settings>
 <topology name="link">
  <component name="TX" type="TX"><param name="Mode" gui_index="11"><column no="1" value=""/></param>
   <param name="Swing" gui_index="12"><column no="1" value="0.8"/></param>
   <param name="Rterm" gui_index="14"><column no="1" value=""/></param>
   <param name="Slope" gui_index="73"><column no="1" value=""/></param></component>
  <component name="%1" type="DATA_CHANNEL"><param name="Ports" gui_index="52"><column no="1" value=""/></param>
   <param name="TX IL" gui_index="62"><column no="1" value=""/></param>
   <param name="RX IL" gui_index="63"><column no="1" value=""/></param>
   <param name="TX CCI" gui_index="64"><column no="1" value=""/></param>
   <param name="Freq" gui_index="74"><column no="1" value=""/></param>
   <param name="Port numbers" gui_index="75"><column no="1" value=""/></param>
   <param name="Synthesized ports" gui_index="69"><column no="1" value=""/></param>%2</component>
  <component name="RX" type="RX"><param name="Rterm" gui_index="71"><column no="1" value="75"/></param></component>
 </topology>
</HARLO>)")
        .arg(channelName, channel, resultsPath,
             QStringLiteral(HARLO_CB_WINDOW_STUBS "/dovel_convert_stub.sh"));
}

// The order of the members matters: window_ comes last and is therefore destroyed first, ahead of
// the prompts, logger and folder that it uses.
class CbWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Configuration is one object for the whole process. It is reset before the logger is set,
        // so that the logger lands in the fresh instance.
        Configuration::ResetInstance();
        Configuration::instance()->setLogger(log_);
        chooser_ = std::make_shared<harlo::testing::ScriptedFileChooser>();
        FileDialog::SetChooser(chooser_);
        // The user said yes to the project's stand-in engine before.
        harlo::RememberConfirmedProgram(
            QStringLiteral(HARLO_CB_WINDOW_STUBS "/dovel_convert_stub.sh"));
    }
    void TearDown() override {
        // The window goes first, while the configuration it works with still exists.
        window_.reset();
        FileDialog::SetChooser(nullptr);
        Configuration::ResetInstance();
        // The current folder belongs to the process. It is put back before dir_ is deleted, so the
        // next test does not start in a folder that is gone.
        QDir::setCurrent(cwd_);
    }

    // Loads the project and opens the window for the channel.
    void Open(const QString& channel = QString(), const QString& name = "DATA_CHANNEL",
              const QString& resultsPath = QString()) {
        const QString project = dir_.filePath("link.rev.harloe");
        // The project is written enciphered and read back under the same key.
        ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(ProjectXml(name, channel, resultsPath),
                                                          project, log_, true));
        Configuration* config = Configuration::instance();
        // On failure the lines collected by the logger are printed, which usually name the reason.
        ASSERT_TRUE(config->ReadInputFile(project)) << lines_.join('\n').toStdString();
        // The path is set before the window is built, because the window's title shows it.
        config->SetProjectFilePath(project);
        window_ = std::make_unique<ChannelBuilder>(name, nullptr, &prompts_);
    }

    QString Option(const QString& label) const {
        // A missing option yields a null element, whose attribute reads as empty, so a missing
        // option and an empty value look the same here.
        return cb_window::FindOptionParam(label, window_->dovelElement()).attribute("value");
    }
    QString Param(int guiIndex, const QString& component) const {
        return Configuration::instance()->GetParamValue(guiIndex, component);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // What the window's log pane shows.
    QString PaneText() const { return window_->findChild<QTextEdit*>("messageBox")->toPlainText(); }
    static bool WriteText(const QString& path, const QString& text) {
        QFile file(path);
        // Writing an empty text counts as failure, since write then returns 0. An existing file is
        // truncated.
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
    }
    static QByteArray ReadBytes(const QString& path) {
        QFile file(path);
        // A file that is missing or cannot be opened gives an empty array, so a check that some
        // text is absent needs another check that the file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Read when the fixture is constructed, before SetUp or a test can change it.
    QString cwd_ = QDir::currentPath();
    harlo::TestKey key_{0};
    QTemporaryDir dir_;
    // The logger keeps this list's address, so the list is declared before it.
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
    // The window is given this object's address, so it must outlive window_.
    ScriptedPrompts prompts_;
    // Shared with FileDialog, so setting its answer in a test takes effect on the next dialog.
    std::shared_ptr<harlo::testing::ScriptedFileChooser> chooser_;
    std::unique_ptr<ChannelBuilder> window_;
};

}  // namespace window_test
