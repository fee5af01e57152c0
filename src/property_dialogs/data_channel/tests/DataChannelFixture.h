// A link whose data channel carries every parameter of the ISI/crosstalk table, loaded as the
// main window loads it, and a data-channel dialog over it whose questions and file choosers
// answer from a script.
#pragma once

#include "channel_builder/window/ChannelBuilder.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/ParamHelpers.h"
#include "framework/RunPrompts.h"
#include "framework/SplitVariablesTable.h"
#include "framework/tests/support/TestKey.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "property_dialogs/data_channel/XTalkLists.h"
#include "property_dialogs/data_channel/XTalkTab.h"
#include "widgets/ComboBoxDelegate.h"
#include "widgets/CpTableWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <QDir>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest finds this overload through the argument's namespace, so it must stay in the global
// namespace beside QString. With it, a failed comparison prints the text in quotes, which also
// makes empty strings and stray spaces visible.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace dc_test {

// Takes the place of message boxes, which would block a test. Each message or question is kept as
// "title::text", so a test can compare the number, order and wording in one list.
class ScriptedDialogPrompts : public harlo::PropertyDialogPrompts {
public:
    SaveAnswer AskSaveChanges(QWidget*, const QString&, const QString&) override {
        // A dialog closed with unsaved changes throws them away without recording the question.
        return SaveAnswer::Discard;
    }
    void ShowWarning(QWidget*, const QString& title, const QString& text) override {
        warnings << title + "::" + text;
    }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "::" + text;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        questions << title + "::" + text;
        return yes;
    }
    QStringList warnings;
    QStringList criticals;
    QStringList questions;
    // The answer to every yes/no question; a test sets it before the step that asks.
    bool yes = false;
};

// Answers every registration question with `registerAnswer` and records it.
class ScriptedRunPrompts : public harlo::RunPrompts {
public:
    EmptySplitAnswer AskEmptySplitValue(QWidget*, const QString&) override {
        return EmptySplitAnswer::No;
    }
    bool AskRegisterVariable(QWidget*, const QString& text) override {
        asked << text;
        return registerAnswer;
    }
    bool ShowDontShowAgain(QWidget*, const QString&, const QString&) override { return false; }
    bool AskAbortProcessing() override { return false; }
    bool registerAnswer = false;
    QStringList asked;
};

// The data channel's parameters by GUI id, with the values of a link with two aggressors.
inline QMap<int, QString> DefaultChannelValues() {
    // The lists agree on two aggressors, so a load has nothing to pad except the empty UI list,
    // which shows the victim's value. In the port lists a semicolon separates the aggressors: "[5
    // 6;9 10]" with "[7 8;11 12]" gives the second one [9 10]>>[11 12].
    return {{xtalk::kChannelType, "Channel file"},
            {xtalk::kIsiNode, "[3]"},
            {xtalk::kIsiScale, "1"},
            {xtalk::kCrosstalkCount, "[2]"},
            {xtalk::kCrosstalkUi, ""},
            {xtalk::kCrosstalkNodes, "[5,7]"},
            {xtalk::kCrosstalkScale, "[1 0.5]"},
            {xtalk::kCrosstalkMultiple, "[1 2]"},
            {xtalk::kCrosstalkMethod, "Peak CCI distribution"},
            {xtalk::kCrosstalkPhase, "[0 4]"},
            {xtalk::kCrosstalkTapPlacement, "{'default','default'}"},
            {xtalk::kCrosstalkTapCoefficients, "{[0 1 0],[1 0 0]}"},
            {xtalk::kTxInsertionPorts, "[1 2]"},
            {xtalk::kRxInsertionPorts, "[3 4]"},
            {xtalk::kTxCrosstalkPorts, "[5 6;9 10]"},
            {xtalk::kRxCrosstalkPorts, "[7 8;11 12]"},
            {xtalk::kIsiFile, "isi.csv"},
            {xtalk::kCrosstalkFiles, "{'x1.csv','x2.csv'}"},
            {xtalk::kSParameterFile, "link.s4p"},
            {xtalk::kPortCount, "4"}};
}

// The project text; `channelTypeAttributes` go on the channel type's param element.
inline QString ProjectXml(const QMap<int, QString>& channel, const QString& channelTypeAttributes,
                          const QString& timeStep) {
    QString params;
    // QMap iterates by key, so the params come out in order of their GUI id whatever order a test
    // gives them in.
    for (auto it = channel.begin(); it != channel.end(); ++it) {
        // The attributes are inserted as they are, so the caller must supply complete name="value"
        // pairs; only the parameter values are escaped.
        const QString extra = it.key() == xtalk::kChannelType ? channelTypeAttributes : QString();
        const QString values = it.key() == xtalk::kCrosstalkMethod
                                   ? QStringLiteral(
                                         "<value_list a=\"Peak CCI distribution\" b=\"Full CCI "
                                         "distribution\"/>")
                                   : QString();
        // The channel type goes by its name in the write-back's type-change notice.
        const QString name = it.key() == xtalk::kChannelType
                                 ? QStringLiteral("Data channel file or S-parameter synthesis")
                                 : QStringLiteral("p%1").arg(it.key());
        // The last three texts go in through one arg() call, which replaces their markers in a
        // single pass. Chained calls would also replace a marker such as %1 found inside a value
        // already put in, and values may hold percent signs, as in "{%ui%,8}".
        params += QStringLiteral(
                      "   <param name=\"%1\" display=\"DATA_CHANNEL|%1\" gui_index=\"%2\" "
                      "%3>%4<column no=\"1\" value=\"%5\"/></param>\n")
                      .arg(name)
                      .arg(it.key())
                      .arg(extra, values, it.value().toHtmlEscaped());
    }
    // The victim's UI follows from the first two settings: 32 steps of 1e-12 s show as 32 ps, and
    // with a step of 2e-12 as 64 ps. The variable ui is 16 in split 1. Again one arg() call fills
    // both markers, so percent signs in the params survive.
    return QStringLiteral(R"(<HARLO columns="1" rows="1">
 <environment veldra_workdir="."/>
 <settings>
  <simulation tool_scope="veldra">
   <param name="Impulse response step size" display="Impulse response step size" gui_index="18"><column no="1" value="%1"/></param>
   <param name="Steps per UI" display="Steps per UI" gui_index="19"><column no="1" value="32"/></param>
  </simulation>
 </settings>
 <topology name="link">
  <component name="TX" type="TX" previous="-1" next="DATA_CHANNEL">
   <param name="Tx LE tap placement" display="TX|Tx LE tap placement" gui_index="31"><column no="1" value="[-1 0 1]"/></param>
   <param name="Tx LE tap coefficients" display="TX|Tx LE tap coefficients" gui_index="34"><column no="1" value="[-0.1 0.8 -0.1]"/></param>
  </component>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" previous="TX" next="RX">
%2  </component>
  <component name="RX" type="RX" previous="DATA_CHANNEL" next="-1"/>
 </topology>
 <variables>
  <var_list count="1" value1="ui"/>
  <row no="1" value1="16"/>
 </variables>
</HARLO>)")
        .arg(timeStep, params);
}

// The configuration, the component registry, the prompts and the choosers are shared by the whole
// process. SetUp resets them and installs scripted ones, a test calls Open() to load a project and
// build the dialog, and TearDown undoes it all so that nothing reaches the next test.
class DataChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Configuration::ResetInstance();
        GuiConfiguration::instance()->ClearRegistry();
        // The hooks receive plain pointers to members of this fixture, so TearDown must clear them
        // before the fixture is destroyed.
        harlo::SetPropertyDialogPrompts(&prompts_);
        harlo::SetRunPrompts(&runPrompts_);
        chooser_ = std::make_shared<harlo::testing::ScriptedFileChooser>();
        FileDialog::SetChooser(chooser_);
        // The lambda captures the fixture to count the builders and hand them silent prompts. A
        // test may replace it after SetUp; TearDown removes whichever is installed.
        XTalkTab::SetBuilderMaker([this](const QString& name, QWidget* parent) {
            ++buildersMade_;
            return new ChannelBuilder(name, parent, &builderPrompts_);
        });
    }
    void TearDown() override {
        // The dialog goes first, while the configuration, the registry and the prompts it was
        // built with are still in place.
        dialog_.reset();
        XTalkTab::SetBuilderMaker(nullptr);
        XTalkTab::SetMenuRunner(nullptr);
        FileDialog::SetChooser(nullptr);
        GuiConfiguration* gui = GuiConfiguration::instance();
        // The loop runs over a copy of the hash because each deleted component removes itself from
        // the registry, which would invalidate iteration over the live one. The registry may also
        // be null.
        if (NamedMap<Component>* registry = gui->componentRegistry())
            qDeleteAll(QHash<QString, Component*>(registry->hash()));  // each leaves the registry
        gui->ClearRegistry();
        Configuration::ResetInstance();
        harlo::SetPropertyDialogPrompts(nullptr);
        harlo::SetRunPrompts(nullptr);
        // Puts the working directory back before dir_ is deleted, so the process cannot be left
        // inside a removed folder.
        QDir::setCurrent(cwd_);
    }

    // Loads the project with the channel values changed by `changes` and opens the dialog.
    void Open(const QMap<int, QString>& changes = {}, const QString& typeAttributes = QString(),
              const QString& timeStep = "1e-12") {
        QMap<int, QString> channel = DefaultChannelValues();
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            // The marker is compared by its text: a value of "<drop>" removes the parameter from
            // the project, while an empty string keeps it with an empty value.
            if (it.value() == kDrop)
                channel.remove(it.key());
            else
                channel[it.key()] = it.value();
        }
        const QString path = dir_.filePath("link.harloe");
        ASSERT_TRUE(harlo::SaveStringToFileMaybeEncrypted(
            ProjectXml(channel, typeAttributes, timeStep), path, log_, true));
        config_ = Configuration::instance();
        // Set before the file is read, so that the reader's messages are in lines_ when the next
        // check fails and prints them.
        config_->setLogger(log_);
        ASSERT_TRUE(config_->ReadInputFile(path)) << lines_.join('\n').toStdString();
        config_->SetProjectFilePath(path);
        config_->SetToolScope(QStringLiteral("veldra"));
        // The topology comes from the document that ReadInputFile has just loaded, and the dialog
        // then opens on one of its components by name, so these steps cannot be swapped.
        ASSERT_TRUE(GuiConfiguration::instance()->readTopology(*config_->document()));
        dialog_ = std::make_unique<DCPropertyDlg>(log_, nullptr, "DATA_CHANNEL", true);
        // Both pointers are borrowed from the dialog. After dialog_.reset() they dangle until the
        // next Open().
        tab_ = dialog_->xtalkTab();
        table_ = tab_->table();
    }

    QString Value(int guiId) const {
        // Reads what is stored in the configuration, while Text() reads what the cell shows.
        // Comparing the two tells a display change from a stored one.
        return config_->GetParamValue(guiId, QStringLiteral("DATA_CHANNEL"));
    }
    QString Text(int row, int col) const {
        const QTableWidgetItem* item = table_->item(row, col);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // Types into a cell as the user would: the table's cellChanged stores it.
    void Edit(int row, int col, const QString& text) {
        QTableWidgetItem* item = table_->item(row, col);
        ASSERT_NE(item, nullptr) << row << "," << col;
        // Setting the text a cell already has emits no cellChanged, so nothing is stored; a test
        // that needs the write then calls saveXTalkColumn() itself. Item flags do not matter here,
        // so read-only cells can be changed as well.
        item->setText(text);
    }
    QStringList Headers() const {
        QStringList headers;
        for (int c = 0; c < table_->columnCount(); ++c) {
            const QTableWidgetItem* item = table_->horizontalHeaderItem(c);
            headers << (item ? item->text() : QString());
        }
        return headers;
    }
    void Select(int row, int col) {
        // Select adds to the selection, so the old one is cleared first to leave exactly one cell
        // selected.
        table_->clearSelection();
        table_->setCurrentCell(row, col, QItemSelectionModel::Select);
    }

    // Marks a parameter to be left out of the project.
    static inline const QString kDrop = QStringLiteral("<drop>");

    QString cwd_ = QDir::currentPath();
    harlo::TestKey key_{0};
    QTemporaryDir dir_;
    // Declared before log_, which is given its address: members are destroyed in reverse order, so
    // the list outlives the fixture's hold on the logger.
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
    ScriptedDialogPrompts prompts_;
    ScriptedRunPrompts runPrompts_;
    std::shared_ptr<harlo::testing::ScriptedFileChooser> chooser_;
    Configuration* config_ = nullptr;
    std::unique_ptr<DCPropertyDlg> dialog_;
    XTalkTab* tab_ = nullptr;
    harlo::CpTableWidget* table_ = nullptr;
    int buildersMade_ = 0;
    // A builder made in a test asks nothing of a user.
    class SilentBuilderPrompts : public cb_window::ChannelBuilderPrompts {
    public:
        void ShowCritical(QWidget*, const QString&, const QString&) override {}
        bool AskYesNo(QWidget*, const QString&, const QString&, bool) override { return false; }
        QMessageBox::StandardButton AskSaveChanges() override { return QMessageBox::Discard; }
    } builderPrompts_;
};

}  // namespace dc_test
