#pragma once

#include "property_dialogs/TxDialogPrompts.h"
#include "property_dialogs/TxPropertyDlg.h"
#include "property_dialogs/tests/PropertyDialogFixture.h"
#include "property_dialogs/tests/support/AmiSample.h"
#include "property_dialogs/tests/support/TxLinkProject.h"

#include <QTabWidget>

#include <functional>

namespace harlo {
namespace testing_support {

// Records the yes/no questions and answers as told.
class ScriptedTxPrompts : public TxDialogPrompts {
public:
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        asked << title + "::" + text;
        return answer;
    }
    bool answer = false;
    QStringList asked;
};

// The transmitter project loaded as the open project; Edit() changes it before the dialog is
// made, Dialog() makes the dialog once.
class TxDialogTest : public PropertyDialogTest {
protected:
    void SetUp() override {
        Configuration::ResetInstance();
        GuiConfiguration::instance()->ClearRegistry();
        SetPropertyDialogPrompts(&prompts_);
        SetRunPrompts(&runPrompts_);
        SetTxDialogPrompts(&txPrompts_);
        SetAmiParserPrompts(&amiPrompts_);
        ASSERT_TRUE(dir_.isValid());
        // The AMI model value of the project names this file beside the project.
        ASSERT_TRUE(WriteSampleAmi(dir_.path(), QStringLiteral("tx.ami")));
        Load(QString::fromUtf8(kTxLinkProject));
    }
    void TearDown() override {
        dialog_.reset();
        SetTxDialogPrompts(nullptr);
        PropertyDialogTest::TearDown();
    }
    void Load(const QString& text) {
        const QString path = dir_.filePath("tx.harloe");
        ASSERT_TRUE(SaveStringToFileMaybeEncrypted(text, path, log_, true));
        config_ = Configuration::instance();
        ASSERT_TRUE(config_->ReadInputFile(path)) << lines_.join("\n").toStdString();
        config_->SetProjectFilePath(path);
        config_->SetToolScope(QStringLiteral("veldra"));
        // The main window takes the simulation methods from the document after a load.
        QObject methods;
        config_->SyncSimulationMethods(&methods, true);
        GuiConfiguration* gui = GuiConfiguration::instance();
        ASSERT_TRUE(gui->readTopology(*config_->document()));
        gui->updateAllComponentVisibility();
    }
    // Loads the project again with one more text replaced, for a setting the fixture does not have.
    void LoadWith(const QString& from, const QString& to) {
        QString& text = projectText_;
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
        dialog_.reset();
        GuiConfiguration* gui = GuiConfiguration::instance();
        if (NamedMap<Component>* registry = gui->componentRegistry())
            qDeleteAll(QHash<QString, Component*>(registry->hash()));  // each leaves the registry
        gui->ClearRegistry();
        Configuration::ResetInstance();
        Load(text);
    }
    TXPropertyDlg* Dialog() {
        if (!dialog_)
            dialog_ = std::make_unique<TXPropertyDlg>(log_, nullptr, QStringLiteral("TX"), true);
        return dialog_.get();
    }
    QStringList TabTitles() {
        QStringList titles;
        QTabWidget* tabs = Dialog()->tabWidget();
        for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
        return titles;
    }
    QString Attribute(int gui, const QString& name) {
        return Param(gui, QStringLiteral("TX")).attribute(name);
    }

    QString projectText_ = QString::fromUtf8(kTxLinkProject);
    ScriptedTxPrompts txPrompts_;
    std::unique_ptr<TXPropertyDlg> dialog_;
};

}  // namespace testing_support
}  // namespace harlo
