/*
 * Gives dialog tests a loaded project and scripted answers, so that they run without a user.
 * SetUp() clears the process-wide state, installs the prompts, writes the project to a temporary
 * folder and loads it, first into Configuration and from there into the diagram registry.
 * TearDown() takes the components, the configuration and the prompts away again. A derived fixture
 * calls the base SetUp() before its own work and the base TearDown() after it. Value() and
 * ValueIn() read the project back for comparison.
 */
#pragma once

#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/ParamHelpers.h"
#include "framework/RunPrompts.h"
#include "framework/tests/support/TestKey.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"
#include "link_model/IbisAmiParser.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "property_dialogs/tests/support/LinkProject.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace harlo {
namespace testing_support {

// Records every notice and answers the save question as told.
class ScriptedDialogPrompts : public PropertyDialogPrompts {
public:
    SaveAnswer AskSaveChanges(QWidget*, const QString& title, const QString& text) override {
        // Title and text are joined by "::", so one comparison covers both. Save questions and
        // yes/no questions go into the same list, in the order they were asked.
        asked << title + "::" + text;
        return saveAnswer;
    }
    void ShowWarning(QWidget*, const QString& title, const QString& text) override {
        warnings << title + "::" + text;
    }
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override {
        criticals << title + "::" + text;
        criticalParents << parent;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        asked << title + "::" + text;
        return yes;
    }
    // The answers in force until a test sets others, which it has to do before the action that
    // asks.
    SaveAnswer saveAnswer = SaveAnswer::Discard;
    bool yes = false;
    QStringList asked;
    QStringList warnings;
    QStringList criticals;
    // Runs parallel to `criticals`: the entry at an index is the parent window of the notice at
    // that index.
    QList<QWidget*> criticalParents;
};

// Records the `.ami` parser's questions: Abort on content errors, No to changing all corners.
class ScriptedAmiParserPrompts : public AmiParserPrompts {
public:
    bool IgnoreContentErrors(QWidget*, const QString& text) override {
        asked << text;
        return false;
    }
    bool ChangeAllCorners(const QString& text) override {
        asked << text;
        return false;
    }
    QStringList asked;
};

// Declines every variable registration, so a %NAME% text never waits for a user.
class DecliningRunPrompts : public RunPrompts {
public:
    EmptySplitAnswer AskEmptySplitValue(QWidget*, const QString&) override {
        return EmptySplitAnswer::No;
    }
    bool AskRegisterVariable(QWidget*, const QString&) override { return false; }
    bool ShowDontShowAgain(QWidget*, const QString&, const QString&) override { return false; }
    bool AskAbortProcessing() override { return false; }
};

// A fresh project per test: written to a temporary folder (the work folder), loaded into
// Configuration and the diagram registry, with scripted prompts.
class PropertyDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both singletons outlive a test, so anything loaded earlier is dropped before this
        // project is read.
        Configuration::ResetInstance();
        GuiConfiguration::instance()->ClearRegistry();
        // Installed ahead of the loading, so a question raised while the project is read already
        // gets its scripted answer.
        SetPropertyDialogPrompts(&prompts_);
        SetRunPrompts(&runPrompts_);
        SetAmiParserPrompts(&amiPrompts_);
        ASSERT_TRUE(dir_.isValid());
        // Projects are read enciphered, under the test key.
        const QString path = dir_.filePath("link.harloe");
        ASSERT_TRUE(
            SaveStringToFileMaybeEncrypted(QString::fromUtf8(kLinkProject), path, log_, true));
        config_ = Configuration::instance();
        ASSERT_TRUE(config_->ReadInputFile(path));
        config_->SetProjectFilePath(path);
        config_->SetToolScope(QStringLiteral("veldra"));
        GuiConfiguration* gui = GuiConfiguration::instance();
        // Builds the components from the document that Configuration has just read, so it cannot
        // come before ReadInputFile(). The visibility update needs those components in turn.
        ASSERT_TRUE(gui->readTopology(*config_->document()));
        gui->updateAllComponentVisibility();
    }
    void TearDown() override {
        GuiConfiguration* gui = GuiConfiguration::instance();
        // The deletion runs over a copy of the hash: each component takes itself out of the
        // registry when destroyed, which would invalidate iterators into the original. The
        // registry can be null, and then there is nothing to delete.
        if (NamedMap<Component>* registry = gui->componentRegistry())
            qDeleteAll(QHash<QString, Component*>(registry->hash()));  // each leaves the registry
        gui->ClearRegistry();
        Configuration::ResetInstance();
        // The prompts are members of this fixture, so their pointers are withdrawn before the
        // members are destroyed.
        SetPropertyDialogPrompts(nullptr);
        SetRunPrompts(nullptr);
        SetAmiParserPrompts(nullptr);
        // Done while dir_ still exists, so the temporary folder is not the current directory when
        // it is removed.
        QDir::setCurrent(cwd_);
    }

    QDomElement Param(int gui, const QString& component) {
        return config_->FindParamNode(gui, component).toElement();
    }
    QString Value(int gui, const QString& component, int column = 1) {
        return GetNodeColumnValue(Param(gui, component), column, false);
    }
    // A parameter below a topology element by name, found afresh in the document.
    QString ValueIn(const QString& container, const QString& param, int column = 1) {
        return ValueIn(*config_->document(), container, param, column);
    }
    // Takes the document as an argument, so it also works on one other than the loaded project.
    // The first match in document order wins, and `container` must be the direct parent of the
    // param.
    static QString ValueIn(const QDomDocument& document, const QString& container,
                           const QString& param, int column = 1) {
        const QDomNodeList all = document.elementsByTagName(QStringLiteral("param"));
        for (int i = 0; i < all.count(); ++i) {
            const QDomElement p = all.item(i).toElement();
            if (p.attribute("name") == param &&
                p.parentNode().toElement().attribute("name") == container)
                return GetNodeColumnValue(p, column, false);
        }
        // Tells a parameter that is absent from one whose value is empty.
        return QStringLiteral("<missing>");
    }

    QString cwd_ = QDir::currentPath();
    // Created with the fixture, so it exists before SetUp() writes the project and until after
    // TearDown().
    TestKey key_{0};
    QTemporaryDir dir_;
    // Declared before log_, which is given its address.
    QStringList lines_;
    std::shared_ptr<Logger> log_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
    ScriptedDialogPrompts prompts_;
    DecliningRunPrompts runPrompts_;
    ScriptedAmiParserPrompts amiPrompts_;
    Configuration* config_ = nullptr;
};

}  // namespace testing_support
}  // namespace harlo
