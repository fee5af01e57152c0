/*
 * Edits the AMI settings of one transmitter, receiver or repeater: a library path, an .ami path
 * and a parameter tree. The slot name in amiName_ ties the page together, since it selects both
 * the parameter id in guiIds_ and the section of the component's "ami" data. Choosing a slot
 * updates amiName_ first and then loads the fields and tree for it. Path edits go to the project
 * at once through writeField, whereas tree edits wait for writeAMIToXML, run by the dialog's save
 * signal or by askToSave.
 */
#include "property_dialogs/AmiTab.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDomElement>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThreadPool>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "framework/Configuration.h"
#include "framework/InstallSettings.h"
#include "framework/ParamHelpers.h"
#include "framework/ProgramTrust.h"
#include "framework/RunPreparation.h"
#include "framework/UsageReporter.h"
#include "link_model/AmiSection.h"
#include "link_model/IbisAmiParser.h"
#include "property_dialogs/GuiIdCompNamePair.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "property_dialogs/RadioButton.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/QMessageBoxLoggerSink.h"

namespace {

// Text that matches no selector comes back unchanged, so slot names may be passed in as well as
// selector texts. The repeater numbers do not follow the order of the combo box: its second entry,
// "Repeater TX", is RRR3 and its third is RRR1.
QString AmiNameOfSelector(const QString& text) {
    if (text == QLatin1String("RX RHO")) return QStringLiteral("FullEQ");
    if (text == QLatin1String("RX AMI")) return QStringLiteral("AGC");
    if (text == QLatin1String("Repeater RX")) return QStringLiteral("RRR2");
    if (text == QLatin1String("Repeater TX+RX")) return QStringLiteral("RRR1");
    if (text == QLatin1String("Repeater TX")) return QStringLiteral("RRR3");
    return text;
}

// The value a TYPE parameter takes when its slot does not use the AMI model; empty leaves it.
QString NonAmiTypeValue(const QString& amiName, int guiId) {
    // AGC has a fixed value and needs no lookup. For the other slots the parameter's own value
    // list decides, and "default" wins over "none" when both are offered.
    if (amiName == QLatin1String("AGC")) return QStringLiteral("analytical");
    const QStringList list = Configuration::instance()->ParamValueList(guiId, QString());
    if (list.contains(QStringLiteral("default"))) return QStringLiteral("default");
    if (list.contains(QStringLiteral("none"))) return QStringLiteral("none");
    return QString();
}

// Passes one level on to the shared logger's sink of that level.
class ForwardingSink : public harlo::LoggerSink {
public:
    explicit ForwardingSink(harlo::LoggerSink* target) : target_(target) {}
    void Write(const QString& text) override { target_->Write(text); }

private:
    harlo::LoggerSink* target_;
};

// The page's own view of the shared logger: every level goes where the shared one sends it,
// except FATAL, which becomes a critical box. The shared logger itself is left as it was, so
// the owner's and other pages' FATAL messages keep their own sink.
class PageLogger : public harlo::Logger {
public:
    PageLogger(std::shared_ptr<harlo::Logger> shared, QWidget* page)
        : harlo::Logger(kLevelCount), shared_(std::move(shared)) {
        // The sinks are indexed by level, from fatal at 0 to trace at 5. This one keeps a bare
        // pointer to the page, so a fatal message may be written only while the page exists.
        levelSinks_[0] = std::make_shared<harlo::QMessageBoxLoggerSink>(
            [page](const QString& title, const QString& text) {
                // The box belongs to whichever window shows the page's top-left corner.
                QWidget* parent = QApplication::topLevelAt(page->mapToGlobal(QPoint(0, 0)));
                // The parent is looked up for each message, not once at construction, because the
                // page may by then sit in another window. With no window of the application at
                // that point it is null and the box has no parent.
                harlo::CurrentPropertyDialogPrompts()->ShowCritical(parent, title, text);
            });
        levelSinks_[1] = std::make_shared<ForwardingSink>(shared_->error());
        levelSinks_[2] = std::make_shared<ForwardingSink>(shared_->warning());
        levelSinks_[3] = std::make_shared<ForwardingSink>(shared_->info());
        levelSinks_[4] = std::make_shared<ForwardingSink>(shared_->debug());
        levelSinks_[5] = std::make_shared<ForwardingSink>(shared_->trace());
    }

private:
    // Keeps the shared logger alive, because the forwarding sinks hold only bare pointers obtained
    // from it.
    std::shared_ptr<harlo::Logger> shared_;
};

// A null logger is replaced before PageLogger is built, since that constructor asks the shared
// logger for its sinks straight away. Fatal messages still reach the critical box in that case;
// the other levels go to the DevNullLogger.
std::shared_ptr<harlo::Logger> PageLoggerOf(std::shared_ptr<harlo::Logger> shared, QWidget* page) {
    if (!shared) shared = std::make_shared<harlo::DevNullLogger>();
    return std::make_shared<PageLogger>(std::move(shared), page);
}

}  // namespace

// The owner may be null. Each use of owner_ tests for that, and writeField then stores its value
// directly in the Configuration.
AMITab::AMITab(std::shared_ptr<harlo::Logger> log, const QString& kind, PropertyDialog* owner)
    : QWidget(nullptr), harlo::LoggableObject(PageLoggerOf(log, this)), kind_(kind), owner_(owner) {
    // A slot's plain name gives the id of its path parameter, and the name with "_TYPE" gives the
    // id of the parameter that says whether the AMI model is used. TXLE has no "_TYPE" entry.
    guiIds_ = {{"TXLE", 151},        {"AGC", 94},   {"AGC_TYPE", 92},   {"FullEQ", 163},
               {"FullEQ_TYPE", 162}, {"RRR1", 161}, {"RRR1_TYPE", 160}, {"RRR2", 157},
               {"RRR2_TYPE", 156},   {"RRR3", 159}, {"RRR3_TYPE", 158}};

    auto* top = new QHBoxLayout;
    rxRho_ = new RadioButton(QStringLiteral("RX RHO"));
    rxAmi_ = new RadioButton(QStringLiteral("RX AMI"));
    disable_ = new RadioButton(QStringLiteral("Disable AMI"));
    // Only the two receiver buttons get an amiCompName. The disable button has none, and the
    // toggle handler reads that empty name as AMI switched off.
    rxRho_->setProperty("component", "RX RHO");
    rxRho_->setProperty("amiCompName", "FullEQ");
    rxRho_->setProperty("Type", 0);
    rxAmi_->setProperty("component", "RX AMI");
    rxAmi_->setProperty("amiCompName", "AGC");
    rxAmi_->setProperty("Type", 0);
    buttons_ = new QButtonGroup(this);
    buttons_->setExclusive(true);
    for (QRadioButton* b : {rxAmi_, rxRho_, disable_}) {
        b->setCheckable(true);
        buttons_->addButton(b);
    }
    disableBox_ = new QCheckBox(QStringLiteral("Disable AMI"));
    disableBox_->setProperty("Type", 2);
    combo_ = new QComboBox;
    top->addWidget(rxRho_);
    top->addWidget(rxAmi_);
    top->addWidget(disable_);
    top->addWidget(disableBox_);
    top->addWidget(combo_, 1);

    group_ = new QGroupBox;
    auto* groupLayout = new QVBoxLayout(group_);
    auto* libRow = new QHBoxLayout;
    auto* libLabel =
        new QLabel(QStringLiteral("IBIS-AMI library or ZORVIC* script (.m, .dll or .so)"));
    libLabel->setWordWrap(true);
    library_ = new LineEdit;
    auto* libBrowse = new QPushButton(QStringLiteral("..."));
    libBrowse->setObjectName(QStringLiteral("Browse for IBIS-AMI shared library or Zorvic script"));
    edit_ = new QPushButton(QStringLiteral("Edit"));
    edit_->setEnabled(false);
    libRow->addWidget(libLabel);
    libRow->addWidget(library_);
    libRow->addWidget(libBrowse);
    libRow->addWidget(edit_);
    auto* amiRow = new QHBoxLayout;
    amiFile_ = new LineEdit;
    auto* amiBrowse = new QPushButton(QStringLiteral("..."));
    amiBrowse->setObjectName(QStringLiteral("Browse for AMI"));
    amiRow->addWidget(new QLabel(QStringLiteral("AMI(.ami):")));
    amiRow->addWidget(amiFile_);
    amiRow->addWidget(amiBrowse);
    for (LineEdit* field : {library_, amiFile_}) {
        field->setProperty("Type", 1);
        field->setProperty("NeedSpecialProcessing", true);
    }
    tree_ = new harlo::CpTreeWidget;
    tree_->setSelectionBehavior(QAbstractItemView::SelectItems);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setAlternatingRowColors(true);
    // With the built-in triggers off, a cell opens only through editItem on a double click, which
    // keeps the name column and the top-level rows closed to editing.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("Parameter Name"), QStringLiteral("Value Column 1")});
    auto* restart = new QPushButton(QStringLiteral("Restart"));
    restart->setToolTip(QStringLiteral("Clear AMI tab"));
    auto* reload = new QPushButton(QStringLiteral("Reload"));
    reload->setToolTip(QStringLiteral("Reload from .ami file"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(restart);
    buttonRow->addWidget(reload);
    buttonRow->addStretch(1);
    groupLayout->addLayout(libRow);
    groupLayout->addLayout(amiRow);
    groupLayout->addWidget(tree_, 1);
    groupLayout->addLayout(buttonRow);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group_, 1);

    if (kind_ == QLatin1String("TX")) {
        combo_->addItem(QStringLiteral("TXLE"));
        combo_->hide();
        for (QAbstractButton* b : buttons_->buttons()) b->hide();
        disableBox_->hide();
        amiName_ = QStringLiteral("TXLE");
    } else if (kind_ == QLatin1String("RX")) {
        combo_->hide();
        disableBox_->hide();
        disable_->setChecked(true);
        // AMI starts out disabled for a receiver, but the slot is already named, so that
        // refreshComponent has something to load: AGC when the project has an indexed data
        // channel, FullEQ otherwise.
        amiName_ = Configuration::instance()->hasIndexedDataChannel() ? QStringLiteral("AGC")
                                                                      : QStringLiteral("FullEQ");
    } else if (kind_ == QLatin1String("RRR")) {
        // Filling the box makes its first entry current but names no slot. That happens in
        // setSelectedComponent or when the entry changes later.
        combo_->addItems({QStringLiteral("Repeater RX"), QStringLiteral("Repeater TX"),
                          QStringLiteral("Repeater TX+RX")});
        for (QAbstractButton* b : buttons_->buttons()) b->hide();
    } else {
        logger()->error()->Write(
            QStringLiteral("AMITab::AMITab unknwon component name '%1'\n.").arg(kind_));
        for (QAbstractButton* b : buttons_->buttons()) b->hide();
    }

    parser_ = new harlo::IbisAmiParser(this, logger());

    // The connections are made after the widgets got their initial state. Adding the first combo
    // box entry and checking the disable button both emit change signals, and the handlers would
    // load or write project values while the page is still being built.
    connect(combo_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { componentChanged(combo_->itemText(index)); });
    connect(edit_, &QPushButton::clicked, this, &AMITab::editDLL);
    connect(amiBrowse, &QPushButton::clicked, this, &AMITab::browseAMI);
    if (owner_) connect(owner_, &PropertyDialog::saveParamChanges, this, &AMITab::writeAMIToXML);
    connect(reload, &QPushButton::clicked, this, &AMITab::reloadAMI);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &AMITab::editItem);
    connect(disableBox_, &QCheckBox::toggled, this, [this](bool toggle) {
        // The type parameter follows the box: cleared, it becomes "other", which stands for the
        // AMI model; checked, it gets the slot's non-AMI value, for example "default" for RRR2 if
        // its list offers that. The id and value are stored as properties of the box before the
        // box is handed to saveWidgetValue.
        const int id = guiId(amiName_ + QStringLiteral("_TYPE"));
        disableBox_->setProperty("DomNode",
                                 QVariant::fromValue(harlo::gui_id_comp_name_pair(id, QString())));
        QString value = toggle ? NonAmiTypeValue(amiName_, id) : QStringLiteral("other");
        if (!value.isEmpty()) disableBox_->setProperty("Value", value);
        if (owner_) PropertyDialog::saveWidgetValue(owner_, disableBox_);
        enableAMIWidgets(!toggle);
        if (amiName_ == QLatin1String("AGC")) emit rxAMIEnabled(!toggle);
    });
    // This signal also fires when code sets the text of an item in the tree, not just after
    // typing. Code that fills rows without wanting the variable question has to block the tree's
    // signals, as restartAMI does.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int col) {
        harlo::askRegisterVariables(item->text(col), this);
    });
    connect(restart, &QPushButton::clicked, this, &AMITab::restartAMI);
    connect(buttons_, qOverload<QAbstractButton*, bool>(&QButtonGroup::buttonToggled), this,
            qOverload<QAbstractButton*, bool>(&AMITab::componentChanged));
    connect(libBrowse, &QPushButton::clicked, this, &AMITab::dllFileChanged);
    connect(library_, &QLineEdit::editingFinished, this, &AMITab::dllFileChanged);
    connect(amiFile_, &QLineEdit::editingFinished, this, &AMITab::amiFileChanged);
}

// A component named like kind_ wins over one that merely has that type, even if the latter comes
// first in the topology. The result is a null element when neither exists, and callers must test
// for it.
QDomElement AMITab::componentElement() const {
    QDomElement topology =
        Configuration::instance()->document()->documentElement().firstChildElement("topology");
    for (QDomElement c = topology.firstChildElement("component"); !c.isNull();
         c = c.nextSiblingElement("component"))
        if (c.attribute("name") == kind_) return c;
    // A repeater is seldom named after its kind ("REP", type "RRR"): its section then lives in
    // the first component of that type, whose AMI parameter the page shows.
    for (QDomElement c = topology.firstChildElement("component"); !c.isNull();
         c = c.nextSiblingElement("component"))
        if (c.attribute("type") == kind_) return c;
    return QDomElement();
}

namespace {

// The parameter holds both paths separated by commas: a path with a comma cannot be stored.
bool RefusedPathWithComma(QWidget* parent, const QString& path) {
    // True means refused, with the user already told, so callers simply return. With a library
    // "a,b.so" the stored value would split into "a" and "b.so", and the second piece would be
    // read back as the .ami file.
    if (!path.contains(QLatin1Char(','))) return false;
    harlo::CurrentPropertyDialogPrompts()->ShowWarning(
        parent, QStringLiteral("Invalid Path"),
        QStringLiteral("The path %1 contains a comma, which the AMI parameter cannot hold. "
                       "Please choose a path without a comma.")
            .arg(path));
    return true;
}

}  // namespace

// "<library>,<ami file>,<instance>"; a path with a comma would cut the value, so it is refused.
QString AMITab::parameterValue(int column) const {
    // The value is composed from the present text of both fields, so whichever field is being
    // written, the other must already show its right path.
    return harlo::AmiParameterValue(library_->text(), amiFile_->text(), amiName_, column);
}

// Both fields write the same parameter, the one of the current slot. That is why both paths are
// checked whichever field changed, and a refusal returns before any property or project value is
// touched.
void AMITab::writeField(LineEdit* field, const QString& value) {
    for (const LineEdit* path : {library_, amiFile_})
        if (RefusedPathWithComma(this, path->text())) return;
    field->setProperty(
        "DomNode", QVariant::fromValue(harlo::gui_id_comp_name_pair(guiId(amiName_), QString())));
    field->setProperty("Value", value);
    if (owner_)
        notifyOwningPropertyDialog(field);
    else
        Configuration::instance()->SetParamValue(value, guiId(amiName_), QString());
}

// Must run before amiName_ changes, because writeAMIToXML files the tree under the slot named at
// that moment. The flag is cleared only once the tree has been written.
void AMITab::askToSave() {
    if (!modified_) return;
    if (harlo::CurrentPropertyDialogPrompts()->AskSaveChanges(
            this, QStringLiteral("Save Changes"),
            QStringLiteral("Do you want to save your changes?")) ==
        harlo::PropertyDialogPrompts::SaveAnswer::Save) {
        writeAMIToXML();
        modified_ = false;
    }
}

void AMITab::setSelectedComponent(const QString& selector) {
    if (kind_ != QLatin1String("RX")) {
        // The blocked signal keeps componentChanged from running, so this branch only switches the
        // slot and its disable state. The paths and tree are loaded by refreshComponent.
        QSignalBlocker block(combo_);
        combo_->setCurrentIndex(
            combo_->findText(selector, Qt::MatchExactly | Qt::MatchCaseSensitive));
        // The slot shown is the one selected, with its own use of the AMI model.
        amiName_ = AmiNameOfSelector(selector);
        showSlotState();
        return;
    }
    for (QAbstractButton* b : buttons_->buttons()) {
        // The disable button has no "component" property and so reads as an empty string; the test
        // for an empty selector keeps it from matching here. Checking a button that was not
        // checked runs the toggle handler, which loads the slot. The name is set again afterwards
        // because an already checked button emits nothing.
        if (b->property("component").toString() == selector && !selector.isEmpty()) {
            b->setChecked(true);
            amiName_ = b->property("amiCompName").toString();
        }
    }
    // The disable button may be checked already, and then setChecked emits no signal. The page is
    // therefore emptied here and not left to the toggle handler.
    if (selector.isEmpty()) {
        amiName_.clear();
        disable_->setChecked(true);
        tree_->clear();
        library_->clear();
        amiFile_->clear();
        enableAMIWidgets(false);
    }
}

void AMITab::refreshComponent() {
    // This hands over a slot name where a selector text is usual, which works because
    // AmiNameOfSelector returns unknown text as it is.
    componentChanged(amiName_);
}

void AMITab::componentChanged(const QString& component) {
    // The focus test singles out a choice the user makes in the combo box. A call that does not
    // come from a focused combo box reloads the slot without asking.
    if (auto* box = qobject_cast<QComboBox*>(sender()); box && box->hasFocus()) askToSave();
    amiName_ = AmiNameOfSelector(component);
    showSlotState();
    // An empty project value sets no text in loadFromProject, so without this the former slot's
    // paths would stay on show. Clearing a line edit does not emit editingFinished, so nothing is
    // written to the project.
    library_->clear();
    amiFile_->clear();
    if (!amiName_.isEmpty())
        loadFromProject(Configuration::instance()->GetParamValue(guiId(amiName_), QString()));
}

void AMITab::showSlotState() {
    if (amiName_.isEmpty() || amiName_ == QLatin1String("TXLE") ||
        amiName_ == QLatin1String("FullEQ") || amiName_ == QLatin1String("AGC")) {
        // The enabling step at the end asks isHidden, which reports this explicit hide. isVisible
        // would also be false for a page that has simply not been shown yet.
        disableBox_->hide();
    } else {
        disableBox_->show();
        const QString type = Configuration::instance()->GetParamValue(
            guiId(amiName_ + QStringLiteral("_TYPE")), QString());
        // Looking at a slot shows what the project holds for it and writes nothing.
        const QSignalBlocker block(disableBox_);
        // Any type other than "other" counts as AMI disabled: with "default" stored, the box is
        // checked and the fields are greyed, and with "other" it is unchecked and they are
        // enabled.
        disableBox_->setChecked(type != QLatin1String("other"));
    }
    // A model slot whose AMI is disabled shows its fields greyed; the receiver's radio buttons
    // decide for themselves.
    if (kind_ != QLatin1String("RX"))
        enableAMIWidgets(disableBox_->isHidden() || !disableBox_->isChecked());
}

void AMITab::componentChanged(QAbstractButton* button, bool checked) {
    askToSave();
    auto* radio = qobject_cast<RadioButton*>(button);
    // One click in the exclusive group toggles two buttons, so this handler runs for both. Only
    // the call for the newly checked button goes on to change the slot.
    if (!radio || !checked) return;
    const QString name = radio->property("amiCompName").toString();
    if (name.isEmpty()) {
        enableAMIWidgets(false);
        amiName_.clear();
        tree_->clear();
    } else {
        radio->setProperty("Value", "other");
        amiName_ = name;
        enableAMIWidgets(true);
    }
    // Each receiver slot's type parameter is rewritten, so that no more than one of them is
    // "other". Checking "RX AMI" gives AGC_TYPE "other" and FullEQ_TYPE "default" or "none",
    // whichever its list offers first in that order. Checking "Disable AMI" gives AGC_TYPE
    // "analytical" and treats FullEQ the same way.
    for (QAbstractButton* b : buttons_->buttons()) {
        const QString slot = b->property("amiCompName").toString();
        auto* rb = qobject_cast<RadioButton*>(b);
        if (slot.isEmpty() || !rb) continue;
        const int id = guiId(slot + QStringLiteral("_TYPE"));
        rb->setProperty("DomNode",
                        QVariant::fromValue(harlo::gui_id_comp_name_pair(id, QString())));
        if (b != button) {
            const QString value = NonAmiTypeValue(slot, id);
            if (!value.isEmpty()) rb->setProperty("Value", value);
        }
        rb->applyChanges();
    }
    library_->clear();
    amiFile_->clear();
    if (!amiName_.isEmpty())
        loadFromProject(Configuration::instance()->GetParamValue(guiId(amiName_), QString()));
    // Listeners hear true only for the AGC slot; "RX RHO" uses an AMI model too, but reports
    // false.
    emit rxAMIEnabled(amiName_ == QLatin1String("AGC"));
}

void AMITab::loadFromProject(const QString& value) {
    tree_->clear();
    const QDomElement comp = componentElement();
    if (!comp.isNull()) {
        // Remembers where the tree's rows came from. A stored section carries the user's values
        // and takes precedence; otherwise the tree starts with the default rows and the .ami file
        // is parsed further down.
        bool fromSection = false;
        if (comp.firstChildElement("ami").isNull()) {
            loadDefaultVeldraParameters();
        } else if (readAMIFromXML(comp)) {
            fromSection = true;
        } else {
            loadDefaultVeldraParameters();
        }
        // A value "lib.so,model.ami,AGC" yields the library, the .ami file and the slot name, of
        // which the third is not used here. Splitting an empty string still gives one empty part,
        // hence the extra test of the value itself.
        const QStringList parts = value.split(QLatin1Char(','));
        if (!parts.isEmpty() && !value.isEmpty()) {
            library_->setText(parts.at(0));
            const QString resolved = Configuration::instance()->ResolveWorkDirPath(parts.at(0), 1);
            if (!resolved.isEmpty() && QFileInfo(resolved).isFile()) edit_->setEnabled(true);
        }
        if (parts.size() > 1) {
            // setAMIFile writes the parameter back from both fields, so the library text has to be
            // in place before this call or an empty library would be stored. The file is parsed
            // only when no section was read, which leaves the stored tree values alone.
            setAMIFile(parts.at(1));
            if (!fromSection) loadAMIToTree();
        }
    }
    // Column sizing looks only at rows that are laid out, so the tree is expanded for the
    // measurement and collapsed again. Otherwise long names of child rows would be left out.
    tree_->expandAll();
    tree_->resizeColumnToContents(0);
    tree_->collapseAll();
    if (isVisible()) fitNameColumn();
}

bool AMITab::readAMIFromXML(const QDomElement& compElem) {
    const bool read = harlo::ReadAmiSection(compElem, tree_, amiName_,
                                            Configuration::instance()->defaultColumn(), parser_);
    // List boxes rebuilt from the section check and register what is typed, as fresh ones do.
    for (QComboBox* box : tree_->findChildren<QComboBox*>()) {
        // A box that is not editable has no line edit. The unique connection keeps the check from
        // running twice for a box that is already connected.
        if (box->lineEdit())
            connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                    &AMITab::onCBoxEditTextChanged, Qt::UniqueConnection);
    }
    return read;
}

void AMITab::writeAMIToXML() {
    // An empty tree means that there is nothing to store, for instance while AMI is disabled, so a
    // section already in the project is left as it is.
    if (tree_->topLevelItemCount() == 0) return;
    QDomElement comp = componentElement();
    if (!comp.isNull() &&
        !harlo::WriteAmiSection(comp, tree_, amiName_, Configuration::instance()->defaultColumn(),
                                amiFile_->text())) {
        logger()->error()->Write(
            QStringLiteral("AMITab::writeAMIToXML() failed in appendChild.\n"));
        return;
    }
    const QString tag = harlo::AmiUsageTag(rxRho_->isChecked(), rxAmi_->isChecked());
    // The report runs on a pool thread so that saving does not wait for it. The task copies the
    // tag and holds no pointer to the page.
    if (!tag.isEmpty()) QThreadPool::globalInstance()->start([tag] { harlo::ReportUsage(tag); });
}

// With browse set, the path is the chosen file as the dialog returns it; otherwise it is the typed
// text passed through ResolveWorkDirPath. Both ways end in the same handling of the suffix and the
// same write.
void AMITab::loadDLL(bool browse) {
    QString path;
    if (browse) {
        FileDialog dialog(
            this, QStringLiteral("Open DLL"), QString(),
            QStringLiteral("IBIS-AMI Shared Library(*.dll *.so);;Zorvic script(*.m)"));
        path = dialog.getOpenFileName(
            QStringLiteral("Open DLL"), library_->text(),
            QStringLiteral("IBIS-AMI Shared Library(*.dll *.so);;Zorvic script(*.m)"));
        if (RefusedPathWithComma(this, path)) return;
        if (!path.isEmpty()) library_->setText(path);
    } else {
        path = Configuration::instance()->ResolveWorkDirPath(library_->text(), 1);
    }
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        // Only a script can be opened with the Edit button. For FullEQ its file name also supplies
        // the init function: "rx.v2.m" has the suffix "m" and the base name "rx.v2", which goes
        // into every value column. The parent check skips rows of the same name outside "Veldra
        // section".
        if (info.suffix() == QLatin1String("m")) {
            edit_->setEnabled(true);
            if (amiName_ == QLatin1String("FullEQ")) {
                const auto found = tree_->findItems(QStringLiteral("AMI_Init_funame"),
                                                    Qt::MatchExactly | Qt::MatchRecursive);
                for (QTreeWidgetItem* item : found) {
                    if (!item->parent() ||
                        item->parent()->text(0) != QLatin1String("Veldra section"))
                        continue;
                    for (int c = 1; c < tree_->columnCount(); ++c)
                        item->setText(c, info.completeBaseName());
                    break;
                }
            }
        } else {
            edit_->setEnabled(false);
        }
    }
    // An empty path gets here too, so clearing the field is written to the project like any other
    // edit.
    writeField(library_, parameterValue(1));
    modified_ = true;
}

// Waits until the started program ends and returns its exit code. It returns -1 if no command
// could be formed from the setting and -2 if the program cannot be started; QProcess::execute uses
// the same two numbers for a crash and a failed start.
int AMITab::runEditor(const QString& file) {
    const QString setting =
        harlo::InstallSetting(QStringLiteral("editors/linux_editor"), QStringLiteral("xdg-open"))
            .toString();
    QString program;
    QStringList arguments;
    if (!harlo::AmiEditorCommand(setting, file, &program, &arguments)) return -1;
    const QString editor = harlo::ProgramToStart(program);
    // A bare name found nowhere would be looked up again by the start, relative PATH entries
    // included.
    if (!harlo::IsStartableProgram(editor)) {
        logger()->error()->Write(harlo::ProgramNotFoundText(program) + QLatin1Char('\n'));
        return -2;
    }
    return QProcess::execute(editor, arguments);
}

int AMITab::editDLL() {
    return runEditor(Configuration::instance()->ResolveWorkDirPath(library_->text(), 1));
}

void AMITab::browseAMI() {
    // The chooser starts beside the file the field names, else in the project's folder: a
    // model is picked for this project, not wherever the last one was.
    const QString start = amiFile_->text();
    FileDialog dialog(this, QStringLiteral("Open AMI"), QString(),
                      QStringLiteral("AMI file(*.ami)"));
    const QString file = dialog.getOpenFileName(QStringLiteral("Open AMI"), start,
                                                QStringLiteral("AMI file(*.ami)"));
    if (file.isEmpty() || RefusedPathWithComma(this, file)) return;
    // The field must hold the new path before the tree is loaded, because loadAMIToTree takes the
    // file name from the field.
    setAMIFile(file);
    loadAMIToTree();
    modified_ = true;
}

void AMITab::amiFileChanged() {
    setAMIFile(amiFile_->text());
    loadAMIToTree();
}

void AMITab::dllFileChanged() {
    // One slot serves the browse button and the library field, and the sender tells them apart. A
    // direct call from code has no button as sender and takes the typed path.
    loadDLL(qobject_cast<QPushButton*>(sender()) != nullptr);
}

void AMITab::setAMIFile(const QString& fileName) {
    // Without a slot there is no parameter to write to. The comma check comes before setText, so a
    // refused file leaves the field's present text in place.
    if (amiName_.isEmpty() || RefusedPathWithComma(this, fileName)) return;
    amiFile_->setText(fileName);
    writeField(amiFile_, parameterValue(Configuration::instance()->defaultColumn()));
}

void AMITab::reloadAMI() {
    if (amiFile_->text().isEmpty()) {
        harlo::CurrentPropertyDialogPrompts()->ShowCritical(
            this, QStringLiteral("Reload Error"),
            QStringLiteral("Please provide an AMI file to reload from."));
        return;
    }
    loadAMIToTree();
}

void AMITab::loadAMIToTree() {
    const QString path = Configuration::instance()->ResolveWorkDirPath(amiFile_->text(), 1);
    // Boxes made through this callback are wired to onCBoxEditTextChanged, the same check that
    // readAMIFromXML attaches to boxes restored from the project.
    parser_->parseAmiFile(path, tree_,
                          [this](const QStringList& items) { return createListComboBox(items); });
    // The parser sizes the names to their longest text: the value columns keep their room.
    if (isVisible()) fitNameColumn();
}

// The box is returned without a parent, so the caller has to place it in the tree or delete it. It
// must be made editable before lineEdit() is used, which is null until then. NoInsert stops Return
// from adding typed text to the list ahead of the check in onCBoxEditTextChanged.
QWidget* AMITab::createListComboBox(const QStringList& items) {
    auto* box = new QComboBox;
    box->addItems(items);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    connect(box->lineEdit(), &QLineEdit::editingFinished, this, &AMITab::onCBoxEditTextChanged);
    return box;
}

int AMITab::editItem(QTreeWidgetItem* item, int col) {
    // Top-level rows and the name column are refused with -1. The same -1 also results when a cell
    // is opened for editing without a script having been started, so it does not by itself mean
    // failure.
    if (!item || !item->parent() || col <= 0) return -1;
    int result = -1;
    const QString name = item->text(0);
    if ((name == QLatin1String("AMI_Init_funame") || name == QLatin1String("AMI_GetWave_funame") ||
         name == QLatin1String("AMI_Close_funame")) &&
        !library_->text().isEmpty()) {
        const QString library = Configuration::instance()->ResolveWorkDirPath(library_->text(), 1);
        // The canonical path follows symbolic links, so scripts are looked for beside the real
        // library file and not beside a link to it.
        const QString folder = QFileInfo(library).canonicalPath();
        // The cell names a script beside the library, never one elsewhere.
        const QString script = harlo::AmiScriptPath(folder, item->text(col));
        if (!script.isEmpty() && QFileInfo(script).isFile()) result = runEditor(script);
    }
    modified_ = true;
    // Signals are blocked only while the cell editor opens. The user's text is committed after
    // this method has returned, so itemChanged still reaches the variable question.
    QSignalBlocker block(tree_);
    tree_->editItem(item, col);
    return result;
}

void AMITab::onCBoxEditTextChanged() {
    auto* edit = qobject_cast<QLineEdit*>(sender());
    auto* box = edit ? qobject_cast<QComboBox*>(edit->parent()) : nullptr;
    if (!box) return;
    // The prompts below can take the focus from the line edit, which would emit editingFinished
    // again and re-enter this slot.
    QSignalBlocker blockEdit(edit);
    const QString text = box->currentText();
    const int former = box->currentIndex();
    // The list keeps at most one variable entry added this way, at its end. With entries 0, 1 and
    // A, where A refers to a variable, typing B inserts it at index 2, moves A to index 3 and
    // removes it, leaving 0, 1 and B. If the last entry is a plain value, the new text is
    // appended.
    if (ContainsVariableReference(text)) {
        harlo::askRegisterVariables(text, this);
        const int last = box->count() - 1;
        if (last >= 0 && ContainsVariableReference(box->itemText(last))) {
            box->insertItem(last, text);
            box->removeItem(last + 1);
        } else {
            box->addItem(text);
        }
    } else if (box->findText(text, Qt::MatchFixedString) < 0) {
        harlo::CurrentPropertyDialogPrompts()->ShowWarning(
            this, QStringLiteral("Invalid Value"),
            QStringLiteral("Can not add a new item that is not parameterized. Changing the value "
                           "to last selected index."));
        QSignalBlocker blockBox(box);
        box->setCurrentIndex(former);
        box->setEditText(box->itemText(former));
    }
    modified_ = true;
}

void AMITab::restartAMI() {
    // Checking the box runs its toggle handler, which stores the slot's non-AMI type and greys the
    // fields. The receiver keeps its radio button as it is, and only the slot's contents are
    // reset.
    if (kind_ != QLatin1String("RX")) disableBox_->setChecked(true);
    Configuration::instance()->SetParamValue(QString(), guiId(amiName_), QString());
    QDomElement comp = componentElement();
    if (!comp.isNull()) harlo::RemoveAmiSection(comp, amiName_);
    library_->clear();
    amiFile_->clear();
    {
        // Each default row would otherwise pass through itemChanged and its variable question.
        QSignalBlocker block(tree_);
        tree_->clear();
        loadDefaultVeldraParameters();
    }
    // The fields are given an empty Value directly, not one composed by parameterValue, and are
    // then reported to the dialog if there is one.
    for (LineEdit* field : {amiFile_, library_}) {
        field->setProperty("Value", QString());
        if (owner_) notifyOwningPropertyDialog(field);
    }
}

// Makes up for fits skipped while the page was hidden: loadFromProject and loadAMIToTree adjust
// the columns only when the page is visible.
void AMITab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitNameColumn();
}

// The dialog settles its size after the tab is shown: the columns follow the room they get.
void AMITab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) fitNameColumn();
}

void AMITab::fitNameColumn() {
    // The names column keeps its header whole also while the tree is empty (AMI disabled), in
    // the font the tab is finally shown with.
    QHeaderView* header = tree_->header();
    if (header->sectionSize(0) < header->sectionSizeHint(0))
        header->resizeSection(0, header->sectionSizeHint(0));
    // The value columns keep their headers whole too: long names give up width first.
    int values = 0;
    for (int c = 1; c < tree_->columnCount(); ++c) {
        if (header->sectionSize(c) < header->sectionSizeHint(c))
            header->resizeSection(c, header->sectionSizeHint(c));
        values += header->sectionSize(c);
    }
    // With a viewport of 500 and one value column of 150, the room is 350. A names column of 420
    // shrinks to 350, but one whose header needs 380 stops at 380, and the tree then scrolls
    // sideways. A names column narrower than the room is left as it is.
    const int room = tree_->viewport()->width() - values;
    if (header->sectionSize(0) > room)
        header->resizeSection(0, std::max(header->sectionSizeHint(0), room));
}

void AMITab::loadDefaultVeldraParameters() {
    harlo::LoadDefaultVeldraParameters(tree_);
}

void AMITab::enableAMIWidgets(bool enable) {
    // The group holds the paths, the tree and the Restart and Reload buttons, so all of them are
    // greyed together. The slot selectors and the disable choice lie outside it and stay usable,
    // which lets the user switch AMI on again.
    group_->setEnabled(enable);
}
