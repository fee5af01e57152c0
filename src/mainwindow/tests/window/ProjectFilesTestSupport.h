/*
 * Runs a real main window with its dialogs replaced by objects that answer from preset fields and
 * record what was asked. A test sets the answers, calls the window, then reads the records, the
 * log or the files. The prompts, the chooser, the configuration and the environment variables are
 * shared by the whole process, so SetUp installs them before it creates the window, and TearDown
 * deletes the window before it takes them away.
 */
#pragma once
// Shared fixture of the window's project-file, About and fix-paths tests: scripted prompts,
// a scripted file chooser, an installation folder with the stand-in converter, the template and
// the licence texts, and helpers that write and read projects under the test key.
#include "engine_runs/ProjectLoadConverter.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/Preferences.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ProjectFilePrompts.h"
#include "mainwindow/WindowPrompts.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>

// Google Test finds this by argument-dependent lookup, so it has to stand in the global namespace,
// where QString lives. The quotes make empty strings and trailing blanks visible in failure
// messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace testing_window {

// One object serves both interfaces, so a test sees the prompts from either side in the same
// lists. No method opens a dialog, which would block the run; texts are kept as "title|text".
class Prompts : public WindowPrompts, public ProjectFilePrompts {
public:
    CloseAnswer AskCloseApplication() override { return closeAnswer; }
    bool ShowMessage(const QString& title, const QString& text, bool) override {
        messages << title + "|" + text;
        return false;
    }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "|" + text;
    }
    int AskSaveChanges() override {
        ++saveQuestions;
        return saveAnswer;
    }
    bool AskSwitchToDefaultEnvironment() override {
        ++environmentQuestions;
        return switchEnvironment;
    }
    void ShowInformation(QWidget*, const QString& title, const QString& text) override {
        informations << title + "|" + text;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        questions << title + "|" + text;
        return yes;
    }
    // Shares its answer and its list with AskYesNo, so a test cannot tell from the record which of
    // the two was called.
    bool AskOkCancel(const QString& title, const QString& text) override {
        questions << title + "|" + text;
        return yes;
    }

    CloseAnswer closeAnswer = CloseAnswer::Close;
    bool yes = true;
    QStringList questions;
    bool switchEnvironment = false;
    int environmentQuestions = 0;
    // Discard by default, so a test that leaves an edited project goes on without writing it.
    int saveAnswer = QMessageBox::Discard;
    int saveQuestions = 0;
    QStringList messages;
    QStringList criticals;
    QStringList informations;
};

// An unreadable file and an empty one both give empty bytes; where the difference matters, check
// existence as well.
inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsStore_.isValid());
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(install_.isValid());
        // Must precede the first use of the settings below, so that they are read from the
        // temporary folder and not from the user's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsStore_.path());
        // No help site, no spreadsheet tool unless a test names them.
        qputenv("HARLO_SETTINGS_FILE", settingsStore_.filePath("install.ini").toUtf8());
        Configuration::ResetInstance();
        UseConverterForProjectLoads();
        QFile::remove(Preferences::instance()->filePath());
        prompts_ = std::make_shared<Prompts>();
        chooser_ = std::make_shared<testing::ScriptedFileChooser>();
        MainWindow::SetWindowPrompts(prompts_);
        SetProjectFilePrompts(prompts_);
        FileDialog::SetChooser(chooser_);
        // Created last, so that the window starts with the scripted prompts and the test's
        // settings in place.
        window_ = MainWindow::instance();
    }
    void TearDown() override {
        // Harmless when the pointer is null, as after a SetUp that stopped early, since TearDown
        // runs then too.
        delete window_.data();
        MainWindow::SetWindowPrompts({});
        SetProjectFilePrompts({});
        SetDefaultEnvironmentHooks({});
        FileDialog::SetChooser({});
        qunsetenv("HARLO_SETTINGS_FILE");
        qunsetenv("RECORD_FILE");
        qunsetenv("STUB_EXIT_CODE");
    }

    static QString ExampleXml() { return QString::fromUtf8(FileBytes(HARLO_EXAMPLE_PROJECT)); }
    // Writes a project, encrypted or plain, into the test folder; gives its path.
    QString WriteProject(const QString& name, const QString& xml, bool encrypted) {
        const QString path = folder_.filePath(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(SaveStringToFileMaybeEncrypted(xml, path, std::make_shared<DevNullLogger>(),
                                                   encrypted));
        return path;
    }
    // The document in a project file, plain or encrypted.
    static QDomDocument ReadProject(const QString& path) {
        QDomDocument document;
        int mode = kReadDetect;
        ReadXmlFile(path, std::make_shared<DevNullLogger>(), document, mode);
        return document;
    }
    // The arguments the stand-in converter was last started with.
    QStringList RecordedArguments() const {
        // Empty when the converter was not run. Blank lines are dropped, so an empty argument
        // would not be counted.
        QString text = QString::fromUtf8(FileBytes(recordFile()));
        return text.split('\n', Qt::SkipEmptyParts);
    }
    QString recordFile() const { return settingsStore_.filePath("converter-args.txt"); }
    void RecordConverterCalls() { qputenv("RECORD_FILE", recordFile().toUtf8()); }
    QString LogText() const { return window_->form()->messageBox->toPlainText(); }
    void SetInstallSetting(const QString& key, const QString& value) {
        // The value reaches the file at the latest when this object is destroyed on return, so the
        // window can read it right after the call.
        QSettings ini(settingsStore_.filePath("install.ini"), QSettings::IniFormat);
        ini.setValue(key, value);
    }

    QTemporaryDir settingsStore_;
    QTemporaryDir folder_;
    TestKey key_;
    ConverterInstall install_;
    std::shared_ptr<Prompts> prompts_;
    std::shared_ptr<testing::ScriptedFileChooser> chooser_;
    // Does not own the window; TearDown deletes it.
    QPointer<MainWindow> window_;
};

}  // namespace testing_window
}  // namespace harlo
