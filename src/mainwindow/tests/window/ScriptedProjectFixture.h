#pragma once
// Shared fixture of the window tests that open one scripted project offscreen: a settings
// store and a project folder of their own, the case's scripted prompts, a scripted file chooser and
// the window with the project open.
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/Preferences.h"
#include "framework/tests/support/TestKey.h"
#include "mainwindow/MainWindow.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {

template <typename Prompts>
class ScriptedProjectFixture : public ::testing::Test {
protected:
    // The project text is saved enciphered as `fileName` in the test folder and opened.
    ScriptedProjectFixture(const char* fileName, const char* projectXml)
        : fileName_(QString::fromLatin1(fileName)), projectXml_(projectXml) {}

    void SetUp() override {
        ASSERT_TRUE(settingsStore_.isValid());
        ASSERT_TRUE(folder_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsStore_.path());
        QCoreApplication::setOrganizationName("ovrin");
        QCoreApplication::setApplicationName("harlo");
        Configuration::ResetInstance();
        QFile::remove(Preferences::instance()->filePath());
        BeforeWindow();
        MainWindow::SetWindowPrompts(prompts_);
        FileDialog::SetChooser(chooser_);
        window_ = MainWindow::instance();
        const QString path = folder_.filePath(fileName_);
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(QString::fromUtf8(projectXml_), path,
                                                   std::make_shared<DevNullLogger>(), true));
        window_->openProjectFile(path);
        ASSERT_EQ(window_->projectFileName(), path);
    }
    void TearDown() override {
        delete window_.data();
        FileDialog::SetChooser({});
        MainWindow::SetWindowPrompts({});
    }
    // Runs after the preferences are reset and before the window is made.
    virtual void BeforeWindow() {}

    QTemporaryDir settingsStore_;
    QTemporaryDir folder_;
    TestKey key_;
    std::shared_ptr<Prompts> prompts_ = std::make_shared<Prompts>();
    std::shared_ptr<testing::ScriptedFileChooser> chooser_ =
        std::make_shared<testing::ScriptedFileChooser>();
    QPointer<MainWindow> window_;

private:
    const QString fileName_;
    const char* const projectXml_;
};

}  // namespace harlo
