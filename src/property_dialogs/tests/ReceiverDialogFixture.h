/*
 * Swaps the base fixture's project for a receiver project and gives tests short ways to change and
 * read it. SetUp installs the question answerer and writes the AMI sample files before it loads
 * the project that names them. Tests may call `LoadProject` again, but it deletes the registered
 * components and replaces the configuration, so a dialog or pointer from the earlier project must
 * not be used afterwards.
 */
#pragma once

#include "property_dialogs/ReceiverPropertyDlg.h"
#include "property_dialogs/tests/PropertyDialogFixture.h"
#include "property_dialogs/tests/support/AmiSample.h"
#include "property_dialogs/tests/support/ReceiverProject.h"

#include <QFile>

namespace harlo {
namespace testing_support {

// The receiver project (or another text) loaded in place of the shared link project; the
// receiver dialog's questions are answered from `answers`, in order, and recorded.
class ReceiverDialogTest : public PropertyDialogTest {
protected:
    void SetUp() override {
        PropertyDialogTest::SetUp();
        RXPropertyDlg::SetQuestionAnswerer(
            [this](QWidget*, const QString& title, const QString& text) {
                questions_ << title + "::" + text;
                // With no answers queued, each question gets No.
                return answers_.isEmpty() ? false : answers_.takeFirst();
            });
        // The AMI model values of the project name these files beside the project.
        for (const char* name : {"rx.ami", "rho.ami", "first.ami", "second.ami"})
            ASSERT_TRUE(WriteSampleAmi(dir_.path(), QString::fromLatin1(name)));
        LoadProject(QString::fromUtf8(kReceiverProject).arg("analytical"));
    }
    void TearDown() override {
        // The answerer is static and its lambda holds `this`, so it must be removed before the
        // fixture is destroyed.
        RXPropertyDlg::SetQuestionAnswerer(nullptr);
        PropertyDialogTest::TearDown();
    }

    void LoadProject(const QString& text) {
        GuiConfiguration* gui = GuiConfiguration::instance();
        // Works on a copy of the hash, because a component that leaves the registry while being
        // deleted would change the container under `qDeleteAll`.
        if (NamedMap<Component>* registry = gui->componentRegistry())
            qDeleteAll(QHash<QString, Component*>(registry->hash()));  // each leaves the registry
        gui->ClearRegistry();
        Configuration::ResetInstance();
        const QString path = dir_.filePath("receiver.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(text, path, log_, true));
        // Fetched again, since the reset above has ended the instance `config_` pointed to.
        config_ = Configuration::instance();
        ASSERT_TRUE(config_->ReadInputFile(path));
        config_->SetProjectFilePath(path);
        config_->SetToolScope(QStringLiteral("veldra"));
        QObject methods;
        config_->SyncSimulationMethods(&methods, true);
        ASSERT_TRUE(gui->readTopology(*config_->document()));
        gui->updateAllComponentVisibility();
    }

    void Set(int gui, const QString& value, const QString& component = "RX") {
        config_->SetParamValue(value, gui, component, -1);
    }
    QString Get(int gui, const QString& component = "RX") {
        return config_->GetParamValue(gui, component);
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
        // The path is returned even if the file could not be opened, so a caller notices that only
        // on reading it.
        return path;
    }

    QStringList questions_;
    QList<bool> answers_;
};

}  // namespace testing_support
}  // namespace harlo
