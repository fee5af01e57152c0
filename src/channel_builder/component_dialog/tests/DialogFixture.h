#pragma once

#include "channel_builder/canvas/tests/CanvasFixture.h"
#include "channel_builder/component_dialog/ComponentDialogPrompts.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "channel_builder/component_dialog/DefinitionTab.h"
#include "channel_builder/component_dialog/ElectricalsTab.h"
#include "channel_builder/component_dialog/StackUpTab.h"
#include "property_dialogs/LineEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <functional>

// The tab's widgets for the tests.
class DefinitionTabAccess {
public:
    // The tab is borrowed, not owned: an accessor may be copied freely, but is usable only while
    // the dialog that handed out the tab exists.
    explicit DefinitionTabAccess(DefinitionTab* tab) : t(tab) {}
    QLineEdit* ports() const { return t->portNumberEdit_; }
    QLineEdit* label() const { return t->labelEdit_; }
    QLineEdit* expand() const { return t->expandPortsEdit_; }
    QLineEdit* reduce() const { return t->reducePortsEdit_; }
    QLineEdit* file() const { return t->fileNameEdit_; }
    QLineEdit* mult() const { return t->multEdit_; }
    QLineEdit* skew() const { return t->skewEdit_; }
    QLineEdit* value() const { return t->valueEdit_; }
    QLineEdit* modelName() const { return t->modelNameEdit_; }
    QLineEdit* conductors() const { return t->conductorsEdit_; }
    QLineEdit* splits() const { return t->splitsEdit_; }
    QLineEdit* repeats() const { return t->repeatsEdit_; }
    QLineEdit* terminationValue() const { return t->terminationValueEdit_; }
    QComboBox* unit() const { return t->lengthUnitCombo_; }
    QComboBox* model() const { return t->modelPropertyCombo_; }
    QComboBox* orientation() const { return t->orientationCombo_; }
    QComboBox* termination() const { return t->terminationCombo_; }
    QCheckBox* flip() const { return t->flipCheck_; }
    QRadioButton* ieee() const { return t->oddEvenRadio_; }
    QRadioButton* half() const { return t->halfRadio_; }
    QRadioButton* custom() const { return t->customRadio_; }
    QPushButton* browse() const { return t->browseButton_; }
    QLabel* warning() const { return t->portWarningLabel_; }
    QStringList left() const { return t->leftPortTexts(); }
    QStringList right() const { return t->rightPortTexts(); }
    // The count the tab has stored, which can differ from the text standing in the ports entry.
    int count() const { return t->portCount_; }

    // Typing into an entry and leaving it.
    static void Type(QLineEdit* edit, const QString& text) {
        // QLineEdit::setText() emits neither textEdited nor editingFinished, so handlers connected
        // to those would not run. Both are emitted by hand, in the order a user's typing and
        // leaving would give.
        edit->setText(text);
        emit edit->textEdited(text);
        emit edit->editingFinished();
    }

    DefinitionTab* t;
};

// The Stackup tab's widgets for the tests.
class StackUpTabAccess {
public:
    explicit StackUpTabAccess(StackUpTab* tab) : t(tab) {}
    QComboBox* design() const { return t->designCombo_; }
    QComboBox* units() const { return t->unitsCombo_; }
    QLabel* picture() const { return t->pictureLabel_; }
    QLabel* upperLabel() const { return t->upperLayerLabel_; }
    QLabel* lowerLabel() const { return t->lowerLayerLabel_; }
    QLineEdit* layerHeight() const { return t->layerHeight_; }
    QLineEdit* layerEr() const { return t->layerEr_; }
    QLineEdit* traceHeight() const { return t->traceHeight_; }
    QLineEdit* traceEr() const { return t->traceEr_; }
    QLineEdit* traceTand() const { return t->traceTand_; }
    QLineEdit* offset() const { return t->offset_; }
    QLineEdit* plating() const { return t->plating_; }
    QLineEdit* maskAbove() const { return t->maskAbove_; }
    QLineEdit* upperCoeff() const { return t->upperCoeff_; }
    QLineEdit* lowerCoeff() const { return t->lowerCoeff_; }
    QLineEdit* tw() const { return t->tw_; }
    StackUpTab* t;
};

// The Electricals tab's widgets for the tests.
class ElectricalsTabAccess {
public:
    explicit ElectricalsTabAccess(ElectricalsTab* tab) : t(tab) {}
    QLineEdit* refFreq() const { return t->refFreq_; }
    QLineEdit* conductivity() const { return t->conductivity_; }
    QList<QLineEdit*> roughness() const { return t->roughness_; }
    QList<QLabel*> spheres() const { return t->spheres_; }
    ElectricalsTab* t;
};

namespace dialog_test {

// Answers the dialog's prompts at once instead of waiting for a user, and keeps them in `shown` in
// the order they came. Boxes are stored as "title|text", file choosers as "open|caption" and table
// editors as "table|window title".
class RecordingPrompts : public cb_dialog::ComponentDialogPrompts {
public:
    void Warning(QWidget*, const QString& title, const QString& text) override {
        shown << title + QLatin1Char('|') + text;
        // Runs after the text is recorded and before the caller gets control back, so a test can
        // act as if the box were still open.
        if (onBox) onBox();
    }
    void Critical(QWidget*, const QString& title, const QString& text) override {
        shown << title + QLatin1Char('|') + text;
        if (onBox) onBox();
    }
    QString OpenFile(QWidget*, const QString& caption, const QString&, const QString&) override {
        shown << QStringLiteral("open|") + caption;
        // Stays empty unless a test sets it, which is also what Qt's own file chooser returns on
        // cancel.
        return chosen;
    }
    // The table editor: `onTable` edits its model; the answer is `tableAnswer`.
    int RunTableEditor(QDialog* dialog) override {
        shown << QStringLiteral("table|") + dialog->windowTitle();
        // The dialog is not executed here; the callback makes its edits directly, and the answer
        // is then returned as if a button had closed it.
        if (onTable) onTable(dialog);
        return tableAnswer;
    }
    QStringList shown;
    QString chosen;
    std::function<void()> onBox;
    std::function<void(QDialog*)> onTable;
    int tableAnswer = QDialog::Accepted;
};

// Members are destroyed in reverse order of declaration, so dialog_ stays last: it goes before the
// prompts and the work folder.
class DialogTest : public canvas_test::CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        cb_dialog::ComponentDialogPrompts::Set(&prompts);
    }
    void TearDown() override {
        // The dialog was built on a canvas item and the logger, so it goes while the canvas still
        // stands. The prompts pointer is cleared next because it points into this fixture object.
        dialog_.reset();
        cb_dialog::ComponentDialogPrompts::Set(nullptr);
        CanvasTest::TearDown();
    }

    // The channel and a work folder of its own.
    void OpenChannel(const char* cascade) {
        Open(cascade);
        // QDomElement is a handle on a shared node, so setting the attribute on this temporary
        // changes the configuration itself. Were there no "environment" element, the call would do
        // nothing.
        Configuration::instance()
            ->document()
            ->documentElement()
            .firstChildElement(QStringLiteral("environment"))
            .setAttribute(QStringLiteral("veldra_workdir"), work.path());
    }

    // Row and column must name an existing component, as the item is used right after the check.
    // EXPECT is used because ASSERT needs a function returning void.
    DefinitionTabAccess Edit(int row, int column) {
        ChannelComponent* item = ComponentAt(row, column);
        EXPECT_NE(item, nullptr);
        item->setRemapAlertShown(true);  // no alert box in the tests
        // The new dialog is complete before the assignment destroys the previous one. Accessors
        // from an earlier Edit() must not be used afterwards.
        dialog_ = std::make_unique<ComponentPropertyDlg>(item, logger_);
        return DefinitionTabAccess(dialog_->definitionTab());
    }
    QDomElement ElementAt(int row, int column) const {
        return ComponentAt(row, column)->element().toElement();
    }
    // Replaces an existing file and returns its full path; the file is closed by then. A subfolder
    // in the name must already exist, since QFile creates no directories.
    QString WriteFile(const QString& name, const QByteArray& text) const {
        const QString path = work.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return path;
    }
    QStringList Fatal() const { return log_.filter(QStringLiteral("FATAL")); }

    QTemporaryDir work;
    RecordingPrompts prompts;
    std::unique_ptr<ComponentPropertyDlg> dialog_;
};

}  // namespace dialog_test
