/*
 * Lets the user choose a component's bit source (random, coded random from a table or file, PRBS,
 * or a bit pattern file) and writes the choice to the project. A load fills the fields from the
 * project and ties the widgets to its parameters; from then on slots answer edits and store
 * through the owning dialog or directly in the component's PRBS section. The load flag holds back
 * both kinds of store while fields are being filled. The remembered order and length texts tell a
 * real edit from focus passing through. For PRBS, the order, length and seed shown determine the
 * pattern, and they must be stored before the files are written from the project.
 */
#include "property_dialogs/BitStreamTab.h"

#include "framework/Configuration.h"
#include "framework/Encode8b10b.h"
#include "framework/FileHelpers.h"
#include "framework/ParamHelpers.h"
#include "framework/Prbs.h"
#include "framework/ProjectDocumentLayout.h"
#include "property_dialogs/GuiIdCompNamePair.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/TableWidget.h"
#include "widgets/FileDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using harlo::gui_id_comp_name_pair;

namespace {

// Each id is paired with the component name to look up a parameter: the first says whether the
// stream is coded at all, the second holds the file and, in its source attribute, where that file
// came from.
constexpr int kCodingSwitch = 20;
constexpr int kBitStreamFile = 21;

// Leaves on the widget the properties a later save works from. A null value leaves an earlier
// "Value" property standing, while an empty but non-null string would overwrite it.
void Bind(QObject* widget, const gui_id_comp_name_pair& node, int type,
          const QString& value = QString()) {
    widget->setProperty("DomNode", QVariant::fromValue(node));
    widget->setProperty("Type", type);
    if (!value.isNull()) widget->setProperty("Value", value);
}

// The width at which the edit shows `text` whole: the text, the edit's own margins (two pixels
// a side and room for the cursor) and its frame, as QLineEdit's size hint counts them.
int WidthShowing(const QLineEdit* edit, const QString& text) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins() + edit->contentsMargins();
    const QSize inner(
        edit->fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + margins.left() + margins.right(),
        edit->fontMetrics().height());
    // The style adds the frame to the inner size, so the result follows the platform style instead
    // of a fixed number of pixels.
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, edit).width();
}

}  // namespace

BitStreamTab::BitStreamTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : QWidget(dialog),
      harlo::LoggableObject(std::move(logger)),
      dialog_(dialog),
      config_(Configuration::instance()) {
    harlo::RegisterGuiIdCompNamePair();
    random_ = new RadioButton(QStringLiteral("Random"), this);
    codedRandom_ = new RadioButton(QStringLiteral("Coded random"), this);
    codingGroup_ = BuildCodingGroup();
    prbs_ = new RadioButton(QStringLiteral("PRBS"), this);
    prbsGroup_ = BuildPrbsGroup();
    prbs_->setChecked(true);
    bitPattern_ =
        new RadioButton(QStringLiteral("Load bit pattern file (Empirical Signaling only)"), this);
    patternPath_ = new LineEdit(this);
    patternBrowse_ = new QPushButton(QStringLiteral("browse"), this);

    auto* sources = new QButtonGroup(this);
    sources->setExclusive(true);
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(random_), static_cast<QAbstractButton*>(codedRandom_),
          static_cast<QAbstractButton*>(prbs_), static_cast<QAbstractButton*>(bitPattern_)})
        sources->addButton(b);

    auto* grid = new QGridLayout(this);
    grid->addWidget(random_, 0, 0);
    grid->addWidget(codedRandom_, 1, 0);
    grid->addWidget(codingGroup_, 2, 1, 1, 2);
    grid->addWidget(prbs_, 3, 0);
    grid->addWidget(prbsGroup_, 4, 1, 1, 2);
    grid->addWidget(bitPattern_, 5, 0, 1, 3);
    grid->addWidget(patternPath_, 6, 1);
    grid->addWidget(patternBrowse_, 6, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(7, 1);

    // The button group is exclusive, so each check releases the one before and Random ends up
    // chosen. The first load keeps that choice when the project has no coding value, because it
    // then checks none of the four.
    codedRandom_->setChecked(true);
    random_->setChecked(true);
    userDefined_->setChecked(true);
    // The seed of the pattern generator: the millisecond of the time of day.
    random_engine_.seed(static_cast<unsigned>(QTime::currentTime().msec()) + 1);
    // The first load runs before any signal is connected, so its toggles call no slot. That is why
    // loadFromProject sets the enabled states itself instead of counting on the slots.
    loadFromProject();
    Connect();
}

BitStreamTab::~BitStreamTab() = default;

QGroupBox* BitStreamTab::BuildCodingGroup() {
    auto* group = new QGroupBox(this);
    codingTableRadio_ = new QRadioButton(QStringLiteral("Coding Table"), group);
    codesLabel_ = new QLabel(QStringLiteral("Number of codes: "), group);
    codesSpin_ = new QSpinBox(group);
    codesSpin_->setRange(1, 100);
    bitsLabel_ = new QLabel(QStringLiteral("Number of bits per code: "), group);
    bitsSpin_ = new QSpinBox(group);
    bitsSpin_->setRange(1, 100);
    table_ = new TableWidget(1, 1, group);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    loadCodingFile_ =
        new QRadioButton(QStringLiteral("Load coding file (8b10b, PRBS, etc)"), group);
    codingFilePath_ = new LineEdit(group);
    codingBrowse_ = new QPushButton(QStringLiteral("browse"), group);

    auto* grid = new QGridLayout(group);
    grid->addWidget(codingTableRadio_, 0, 0, 1, 3);
    auto* counts = new QHBoxLayout();
    counts->addWidget(codesLabel_);
    counts->addWidget(codesSpin_);
    counts->addWidget(bitsLabel_);
    counts->addWidget(bitsSpin_);
    counts->addStretch();
    grid->addLayout(counts, 1, 1, 1, 2);
    grid->addWidget(table_, 2, 1, 1, 2);
    grid->addWidget(loadCodingFile_, 3, 0, 1, 3);
    grid->addWidget(codingFilePath_, 4, 1);
    grid->addWidget(codingBrowse_, 4, 2);
    // The empty first column indents the fields under the radio button they belong to.
    grid->setColumnMinimumWidth(0, 20);
    grid->setColumnStretch(1, 1);
    return group;
}

QGroupBox* BitStreamTab::BuildPrbsGroup() {
    auto* group = new QGroupBox(this);
    auto* orderLabel = new QLabel(QStringLiteral("Order(N):"), group);
    order_ = new LineEdit(group);
    // Orders 0 and 1 pass this validator although stored patterns need at least 2, so the code
    // that uses the order checks it again.
    order_->setValidator(new QIntValidator(0, 30, order_));
    order_->setMaximumWidth(50);
    auto* lengthLabel = new QLabel(QStringLiteral("Pattern length(default=2^N-1)"), group);
    lengthLabel->setWordWrap(true);
    // Wide enough for its text on one line: the row reads as one line of fields.
    lengthLabel->setMinimumWidth(lengthLabel->fontMetrics().horizontalAdvance(lengthLabel->text()) +
                                 lengthLabel->margin() * 2 + 2);
    // No validator is set here, so the text may be empty or no number at all; ShownSettings and
    // generateSeed deal with that when they read it.
    length_ = new LineEdit(group);
    length_->setMinimumWidth(WidthShowing(length_, QStringLiteral("10000000")));
    userDefined_ = new QCheckBox(QStringLiteral("User defined"), group);
    userDefined_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* seedLabel = new QLabel(QStringLiteral("Seed:"), group);
    seed_ = new LineEdit(group);
    // A seed of up to a dozen bits shows whole; longer ones scroll.
    seed_->setMinimumWidth(WidthShowing(seed_, QString(12, QLatin1Char('0'))));
    randomize_ = new QPushButton(QStringLiteral("Randomize"), group);
    encode_ = new QCheckBox(QStringLiteral("enable 8b10b encoding"), group);
    // Said when the project's pattern file is no PRBS the dialog can read back.
    unrecognised_ = new QLabel(group);
    unrecognised_->setWordWrap(true);
    unrecognised_->hide();

    auto* layout = new QVBoxLayout(group);
    auto* row = new QHBoxLayout();
    row->addWidget(orderLabel);
    row->addWidget(order_);
    row->addWidget(lengthLabel);
    row->addWidget(length_);
    row->addWidget(userDefined_);
    row->addWidget(seedLabel);
    row->addWidget(seed_);
    row->addWidget(randomize_);
    layout->addLayout(row);
    layout->addWidget(encode_);
    layout->addWidget(unrecognised_);
    return group;
}

// Called once, after the first load. The "User defined" box has two slots, run in the order
// connected: the length field opens or closes first, then the settings are stored.
void BitStreamTab::Connect() {
    connect(prbs_, &QRadioButton::toggled, this, &BitStreamTab::prbsToggled);
    connect(userDefined_, &QCheckBox::toggled, this, &BitStreamTab::enablePatternEdit);
    connect(randomize_, &QPushButton::clicked, this, &BitStreamTab::generateSeed);
    // Leaving the field also finishes its editing; only an order edited since makes a new
    // pattern (with a new random seed), so passing through the field changes nothing.
    connect(order_, &QLineEdit::editingFinished, this, [this] {
        if (order_->text() != shownOrder_) changePatternLength();
    });
    connect(length_, &QLineEdit::editingFinished, this, &BitStreamTab::patternLengthEdited);
    // Without a seed there is no pattern yet, so the state of the box alone is not worth a section
    // in the project.
    connect(userDefined_, &QCheckBox::toggled, this, [this] {
        if (!seed_->text().isEmpty()) StoreSettings();
    });
    connect(encode_, &QCheckBox::toggled, this, &BitStreamTab::encodingEnabled);
    connect(codesSpin_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &BitStreamTab::rowCountChanged);
    connect(bitsSpin_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &BitStreamTab::columnCountChanged);
    connect(loadCodingFile_, &QRadioButton::toggled, this, &BitStreamTab::loadCodingFileToggled);
    connect(codingTableRadio_, &QRadioButton::toggled, this, &BitStreamTab::editCodingTable);
    connect(bitPattern_, &QRadioButton::toggled, this, &BitStreamTab::loadBitPatternFileToggled);
    connect(codingBrowse_, &QPushButton::clicked, this, &BitStreamTab::getCodingFile);
    connect(patternBrowse_, &QPushButton::clicked, this, &BitStreamTab::getBitPatternFile);
    connect(codedRandom_, &QRadioButton::toggled, this, &BitStreamTab::codingToggled);
}

// Empty when the tab has no dialog; the lookups then run with an empty component name.
QString BitStreamTab::ComponentName() const {
    return dialog_ ? dialog_->componentName() : QString();
}

// Puts the tab back to defaults, binds the widgets and then shows what the project holds. It can
// run again once the signals are connected: slots then do fire, and loading_ keeps them from
// writing half-filled fields back to the project.
void BitStreamTab::loadFromProject() {
    loading_ = true;
    table_->clearContents();
    table_->setRowCount(1);
    table_->setColumnCount(1);
    table_->setEnabled(false);
    // Cells are not typed into; toggleValue flips them on a click, which keeps their text to 0 or
    // 1.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    patternPath_->setEnabled(false);
    patternBrowse_->setEnabled(false);
    length_->setEnabled(false);
    seed_->setEnabled(false);  // shown, never typed
    userDefined_->setChecked(false);
    order_->setText(QStringLiteral("7"));
    unrecognised_->hide();
    // A pattern generated before a Cancel or a reload is not the project's.
    prbsText_.clear();

    const QString name = ComponentName();
    const gui_id_comp_name_pair codingSwitch(kCodingSwitch, name);
    const gui_id_comp_name_pair bitFile(kBitStreamFile, name);
    const int column = config_->defaultColumn();
    const QString coding =
        GetNodeColumnValue(config_->FindParamNode(kCodingSwitch, name), column, false);
    // Random writes "disable" and the other three write the same "enable", so the switch alone
    // cannot tell those three apart. The source attribute read below does that.
    Bind(random_, codingSwitch, 0, QStringLiteral("disable"));
    Bind(codedRandom_, codingSwitch, 0, QStringLiteral("enable"));
    Bind(prbs_, codingSwitch, 0, QStringLiteral("enable"));
    Bind(bitPattern_, codingSwitch, 0, QStringLiteral("enable"));

    const QDomNode fileParam = config_->FindParamNode(kBitStreamFile, name);
    const QString file = GetNodeColumnValue(fileParam, column, false);
    // The file goes into the coding field whatever its source is; an empty one leaves the field's
    // text as it was.
    if (!file.isEmpty()) codingFilePath_->setText(file);
    // These five widgets are all bound to the one file parameter. The type number tells them
    // apart, except for the two path fields, which share type 1.
    Bind(table_, bitFile, 4);
    Bind(codingFilePath_, bitFile, 1);
    Bind(patternPath_, bitFile, 1);
    Bind(randomize_, bitFile, 7);
    Bind(encode_, bitFile, 2);

    if (coding == QLatin1String("disable")) {
        random_->setChecked(true);
    } else if (!coding.isEmpty()) {
        // Reached for a value other than "disable" that is not empty. A source not listed here
        // leaves the current choice as it stands.
        const QString source = fileParam.toElement().attribute(QStringLiteral("source"));
        if (source == QLatin1String("coding_file")) {
            codedRandom_->setChecked(true);
            loadCodingFile_->setChecked(true);
            codingFilePath_->setText(file);
        } else if (source == QLatin1String("prbs")) {
            prbs_->setChecked(true);
            ShowStoredPrbs(file);
        } else if (source == QLatin1String("bit_pattern")) {
            bitPattern_->setChecked(true);
            patternPath_->setText(file);
        } else if (source.isEmpty()) {
            // A file with no source attribute is taken as a coding file. The path and browse
            // button are enabled by hand because on the first load no slot does it.
            codedRandom_->setChecked(true);
            loadCodingFile_->setChecked(true);
            codingFilePath_->setText(file);
            codingFilePath_->setEnabled(true);
            codingBrowse_->setEnabled(true);
        }
    }
    // Both conditions must hold: empirical signaling with any other clocking keeps the choice
    // greyed. This only greys the button and does not move the selection away from it.
    bitPattern_->setEnabled(config_->signalingMethod() == QLatin1String("empirical") &&
                            config_->clockingMethod() == QLatin1String("analytical"));
    ShowChosenSource();
    // Taken after the fields have their final texts. If the order shows 7, leaving the field with
    // 7 does nothing, while changing it to 9 makes a new pattern.
    shownOrder_ = order_->text();
    shownLength_ = length_->text();
    loading_ = false;
}

void BitStreamTab::ShowChosenSource() {
    // Only the chosen source's fields are live; the others show what they hold, greyed.
    const bool prbs = prbs_->isChecked();
    // This switches the whole group, seed and length included, so the two finer rules below have
    // to come after it.
    setChildWidgetsEnabled(prbsGroup_, prbs);
    seed_->setEnabled(false);  // shown, never typed
    // A length the user defined stays open to edit.
    length_->setEnabled(prbs && userDefined_->isChecked());
    // The coding group is only switched off here. Switching it on is left to codingToggled, which
    // also decides which of its fields open.
    if (!codedRandom_->isChecked()) setChildWidgetsEnabled(codingGroup_, false);
    loadBitPatternFileToggled(bitPattern_->isChecked());
}

void BitStreamTab::ShowStoredPrbs(const QString& file) {
    // Toggling the source back to PRBS writes this path again, not an empty one.
    randomize_->setProperty("Value", file);
    // The settings kept in the project come first; the pattern file is examined only when there
    // are none. Either way an order outside 2 to kMaxPrbsOrder counts as not recognised.
    std::optional<harlo::PrbsSettings> stored =
        harlo::ReadPrbsSection(ComponentElement(), config_->defaultColumn());
    if (!stored) stored = harlo::PrbsSettingsFromPatternFile(config_->ResolveWorkDirPath(file, 1));
    if (!stored || stored->order < 2 || stored->order > kMaxPrbsOrder) {
        // The defaults shown are not the file's: say so rather than pass them off as its own.
        if (!file.isEmpty()) {
            unrecognised_->setText(
                QStringLiteral("The pattern file %1 is not a PRBS pattern of order 2 to %2; the "
                               "order shown is the default, not the file's. Randomize makes a "
                               "new pattern in its place.")
                    .arg(QDir::toNativeSeparators(file))
                    .arg(kMaxPrbsOrder));
            unrecognised_->show();
        }
        // The order field keeps the default 7 set by loadFromProject. With an empty path there is
        // no file to complain about, so no message appears.
        return;
    }
    order_->setText(QString::number(stored->order));
    length_->setText(QString::number(stored->length));
    seed_->setText(stored->seed);
    // On a reload this toggle runs the slot that stores the settings; loading_ stops it there.
    userDefined_->setChecked(stored->userDefined);
}

// Saves the widget's bound value through the dialog that owns it. Nothing is written during a load
// or when the widget has no such dialog.
void BitStreamTab::Write(QWidget* widget) {
    if (loading_) return;
    if (PropertyDialog* dialog = OwningPropertyDialog(widget))
        PropertyDialog::saveWidgetValue(dialog, widget);
}

// Null when no document is open, so a caller that writes must test for it, as StoreSettings does.
QDomElement BitStreamTab::ComponentElement() const {
    const QDomDocument* document = config_->document();
    return document ? harlo::layout::FindComponent(*document, ComponentName()) : QDomElement();
}

// The name depends on the order and the coding alone. A new seed or length of the same order
// therefore gives the same path.
QString BitStreamTab::PrbsPath(bool encoded) const {
    return config_->workDirectory() + QLatin1Char('/') +
           harlo::PrbsPatternFileName(order_->text().toInt(), encoded);
}

// Reads the fields as they stand, valid or not. An order that is no number becomes 0; a length
// that is empty, not a number or above the limit becomes -1, while "127" becomes 127.
harlo::PrbsSettings BitStreamTab::ShownSettings() const {
    harlo::PrbsSettings shown;
    shown.order = order_->text().toInt();
    shown.seed = seed_->text();
    // A length the generator does not make leaves the settings incomplete, never wrapped.
    bool number = false;
    // Read as 64 bits so that a value too large for int is still compared with the limit before
    // the cast.
    const qlonglong length = length_->text().toLongLong(&number);
    shown.length = number && length <= kMaxPrbsLastIndex ? static_cast<int>(length) : -1;
    shown.userDefined = userDefined_->isChecked();
    return shown;
}

// Copies the shown settings into the component's section of the project, unless a load is running
// or the component is not found.
void BitStreamTab::StoreSettings() {
    if (loading_) return;
    const harlo::PrbsSettings shown = ShownSettings();
    QDomElement component = ComponentElement();
    if (component.isNull()) return;
    const int column = config_->defaultColumn();
    // Equal settings end here, before the dialog is marked modified, so merely visiting a field
    // does not leave the project with unsaved changes.
    if (harlo::ReadPrbsSection(component, column) == shown) return;
    if (dialog_) dialog_->setModified(true);
    harlo::WritePrbsSection(component, column, shown);
}

// The path has to be set before Write, which saves what the widget carries. It also stays on the
// widget, so a later Write of the same widget repeats it.
void BitStreamTab::BindPattern(bool encoded, QWidget* widget) {
    widget->setProperty("Value", QFileInfo(PrbsPath(encoded)).absoluteFilePath());
    Write(widget);
}

// Works from the component's project element, not from the fields or prbsText_, so an edit counts
// only once StoreSettings has put it there.
void BitStreamTab::writePatternFiles() {
    harlo::WriteComponentPrbsPatterns(ComponentElement(), config_->workDirectory(), logger_);
}

// Runs when PRBS is switched on and when it is switched off; ShowChosenSource reads the button
// itself, so the argument is not needed.
void BitStreamTab::prbsToggled(bool) {
    ShowChosenSource();
    Write(randomize_);
}

// Closing the field keeps the length typed in it. The default length comes back only when the
// order changes.
void BitStreamTab::enablePatternEdit(bool on) {
    length_->setEnabled(on);
}

// A new order replaces the length with that order's default, even one the user defined. Both
// remembered texts are updated, so a further editingFinished from either field is not taken for
// another edit.
void BitStreamTab::changePatternLength() {
    shownOrder_ = order_->text();
    length_->setText(QString::number(harlo::PrbsDefaultLength(order_->text().toInt())));
    shownLength_ = length_->text();
    generateSeed();
}

// Draws a random seed of as many bits as the order, builds the pattern text from it, then stores
// the settings and binds the uncoded file. The early returns leave the stored settings and path
// alone.
void BitStreamTab::generateSeed() {
    seed_->clear();
    const int order = order_->text().toInt();
    QString seed;
    // Order 0 must stay out of the loop: its seed would be empty, never contain a 1, and the loop
    // would not end. For order 7 a redraw happens about once in 128 draws.
    if (order > 0) {
        // An all-zero register would give an all-zero pattern: draw again until it is not.
        do {
            seed.clear();
            for (int i = 0; i < order; ++i)
                seed += QLatin1Char(random_engine_() % 2 != 0 ? '1' : '0');
        } while (!seed.contains(QLatin1Char('1')));
        seed_->setText(seed);
    }
    // Cleared before the length check, so a refused length does not leave the previous pattern's
    // text behind.
    prbsText_.clear();
    unrecognised_->hide();
    // A length beyond what the generator makes is refused whole, never written cut short.
    const qlonglong asked = length_->text().toLongLong();
    if (asked > kMaxPrbsLastIndex) {
        logger_->fatal()->Write(
            QStringLiteral("PRBS Pattern Length::Pattern length %1 exceeds the limit of %2; no "
                           "PRBS file was written.")
                .arg(asked)
                .arg(kMaxPrbsLastIndex));
        return;
    }
    const int lastIndex = length_->text().toInt();
    // One entry more than the order, zeroed. For order 7 the register has 8 entries: the seed
    // fills 0 to 6 and entry 7 stays 0. The max keeps the size valid if the order were negative.
    std::vector<unsigned char> reg(static_cast<std::size_t>(std::max(order, 0)) + 1, 0);
    for (int i = 0; i < seed.size(); ++i) reg[i] = seed.at(i) == QLatin1Char('1') ? 1 : 0;
    GeneratePrbs(order, lastIndex, prbsText_, reg.data(), reg.size());
    if (prbsText_.isEmpty()) return;  // nothing generated: the project keeps its pattern
    // The settings go in before the path, so by the time the project names the file it also holds
    // what the file is made from.
    StoreSettings();
    BindPattern(false, randomize_);
}

// Runs whenever editing of the length finishes, also without a change, so it first works out
// whether there is anything to do.
void BitStreamTab::patternLengthEdited() {
    const harlo::PrbsSettings shown = ShownSettings();
    const bool typed = length_->text() != shownLength_;
    shownLength_ = length_->text();
    // Nothing happens for an order below 2, for settings already stored, or when there is no seed
    // and the length was not touched. Typing 500 with no seed does get through, and a first seed
    // is drawn below.
    if (shown.order < 2 || (shown.seed.isEmpty() && !typed) ||
        harlo::ReadPrbsSection(ComponentElement(), config_->defaultColumn()) == shown)
        return;
    // A new length makes the pattern anew from the seed shown, or from a first seed.
    if (shown.seed.isEmpty() || shown.length > kMaxPrbsLastIndex) {
        generateSeed();
        return;
    }
    // Keeping the seed means the pattern starts from the same register and only its length
    // differs. The path is not bound again because it does not depend on the length.
    prbsText_ = harlo::PrbsPatternText(shown, false);
    StoreSettings();
}

// Switches the project between the plain and the coded pattern file. Switching off binds the plain
// path only if there is a pattern, either generated in this session or described fully by the
// fields.
void BitStreamTab::encodingEnabled(bool on) {
    if (!on) {
        if (!prbsText_.isEmpty() || ShownSettings().complete()) BindPattern(false, randomize_);
        return;
    }
    // A pattern of another length than the one shown would be coded short: make it afresh.
    if (!ShownSettings().complete()) generateSeed();
    // Asked again because generateSeed may have given up, for instance on a length over the limit.
    // The coded file is then not bound.
    if (!ShownSettings().complete()) return;
    StoreSettings();
    BindPattern(true, encode_);
}

// Switching off greys the whole group. Switching on opens the two radio buttons and, if the
// project's file is a coding file or has no source, selects it; a PRBS or bit pattern path is not
// offered as a coding file.
void BitStreamTab::codingToggled(bool checked) {
    if (!checked) {
        setChildWidgetsEnabled(codingGroup_, false);
        return;
    }
    codingTableRadio_->setEnabled(true);
    loadCodingFile_->setEnabled(true);
    const QDomNode param = config_->FindParamNode(kBitStreamFile, ComponentName());
    const QString source = param.toElement().attribute(QStringLiteral("source"));
    if (source.isEmpty() || source == QLatin1String("coding_file")) {
        loadCodingFile_->setChecked(true);
        codingFilePath_->setText(GetNodeColumnValue(param, config_->defaultColumn(), false));
        // Needed even though the radio button has a slot for it: if the button was already
        // checked, setChecked emits no signal and the fields would stay grey.
        codingFilePath_->setEnabled(true);
        codingBrowse_->setEnabled(true);
    }
}

// Follows the "Coding Table" button. Switching off only greys the table and counts; switching on
// sizes the table to the spin boxes and fills the cells that were added.
void BitStreamTab::editCodingTable(bool edit) {
    if (!edit) {
        codesSpin_->setEnabled(false);
        bitsSpin_->setEnabled(false);
        table_->setEnabled(false);
        return;
    }
    for (QWidget* w : {static_cast<QWidget*>(codesLabel_), static_cast<QWidget*>(codesSpin_),
                       static_cast<QWidget*>(bitsLabel_), static_cast<QWidget*>(bitsSpin_)})
        w->setEnabled(true);
    // The old size must be read before the resize, since it tells where the new cells begin.
    const int oldRows = table_->rowCount();
    const int oldColumns = table_->columnCount();
    table_->setRowCount(codesSpin_->value());
    table_->setColumnCount(bitsSpin_->value());
    // This slot runs at every selection of the table. A second connection would flip each clicked
    // cell twice and so leave it unchanged.
    if (!tableClicksConnected_) {
        connect(table_, &QTableWidget::cellClicked, this, &BitStreamTab::toggleValue);
        tableClicksConnected_ = true;
    }
    table_->setEnabled(true);
    if (table_->rowCount() > oldRows) {
        // Only the new rows get cells when both counts grew; new columns of old rows stay empty.
        updateCodingTable(oldRows, 0);
    } else if (table_->columnCount() > oldColumns) {
        // Going from 1 column to 8 starts at column 1, so column 0 keeps its bits.
        updateCodingTable(0, oldColumns);
    } else {
        // With no growth in either count every cell is set back to 0.
        updateCodingTable(0, 0);
        table_->setFocus();
    }
}

void BitStreamTab::rowCountChanged(int count) {
    // While the table is disabled a new count is not applied here; editCodingTable takes it from
    // the spin box when the table is next selected.
    if (!table_->isEnabled()) return;
    const int old = table_->rowCount();
    table_->setRowCount(count);
    if (count > old) updateCodingTable(old, 0);
    // The table's focus-out writes the coding file.
    table_->setFocus();
    // Handing the focus back is what makes the table lose it, and it lets the user go on stepping
    // the count.
    codesSpin_->setFocus();
}

// The same as for rows: going from 3 to 5 fills columns 3 and 4 and keeps the rest. Columns cut
// off lose their bits, and growing again brings them back as 0.
void BitStreamTab::columnCountChanged(int count) {
    if (!table_->isEnabled()) return;
    const int old = table_->columnCount();
    table_->setColumnCount(count);
    if (count > old) updateCodingTable(0, old);
    table_->setFocus();
    bitsSpin_->setFocus();
}

void BitStreamTab::updateCodingTable(int startRow, int startCol) {
    for (int row = startRow; row < table_->rowCount(); ++row)
        for (int column = startCol; column < table_->columnCount(); ++column) {
            // The table owns its items and deletes the one it replaces, so nothing has to be freed
            // here.
            table_->setItem(row, column, new QTableWidgetItem(QStringLiteral("0")));
            table_->setColumnWidth(column, 20);
        }
}

void BitStreamTab::toggleValue(int row, int column) {
    QTableWidgetItem* cell = table_->item(row, column);
    // A cell that was never filled has no item, and a click on it does nothing.
    if (!cell) return;
    cell->setText(cell->text() == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0"));
}

void BitStreamTab::getCodingFile() {
    FileDialog chooser(this, QString(), QString(), QString());
    // The installation's coding files until the field names one.
    const QString start = codingFilePath_->text().isEmpty()
                              ? QCoreApplication::applicationDirPath() + "/../data"
                              : codingFilePath_->text();
    const QString path = chooser.getOpenFileName(
        QStringLiteral("Coding file"), start,
        QStringLiteral("TXT Files(*.txt);;CSV files(*.csv)"));
    if (!path.isEmpty()) {
        codingFilePath_->setText(path);
        // Must follow setText, which resets the modified flag; without it a chosen path would look
        // like text set by the program. A cancelled dialog returns an empty path and leaves the
        // field as it was.
        codingFilePath_->setModified(true);
    }
    codingFilePath_->setFocus();
}

void BitStreamTab::getBitPatternFile() {
    FileDialog chooser(this, QString(), QString(), QString());
    const QString path = chooser.getOpenFileName(QStringLiteral("Pattern file"), patternPath_->text(),
                                                 QStringLiteral("TXT Files(*.txt)"));
    if (!path.isEmpty()) {
        patternPath_->setText(path);
        // As for the coding file, the flag is set after the text because setText clears it.
        patternPath_->setModified(true);
    }
    patternPath_->setFocus();
}

// Opens the path and browse button only while the coding file is the chosen kind of code.
void BitStreamTab::loadCodingFileToggled(bool toggle) {
    codingFilePath_->setEnabled(toggle);
    codingBrowse_->setEnabled(toggle);
}

// Both a slot and a direct call from ShowChosenSource, which needs it when no toggle signal
// arrives, as on the first load.
void BitStreamTab::loadBitPatternFileToggled(bool toggle) {
    patternPath_->setEnabled(toggle);
    patternBrowse_->setEnabled(toggle);
}
