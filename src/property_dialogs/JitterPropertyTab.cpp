/*
 * Builds the jitter page, moves its values between the configuration and the edits, and draws the
 * resulting distribution. Each edit carries the address of its parameter, and loading finds the
 * stored texts through these addresses, so binding must come before loading; reload does both in
 * that order. A plot request on a visible page first writes the component edits back, then
 * converts the texts to picoseconds, checks them, and either draws or shows a message. The two
 * subclasses differ only in the parameter indices they bind.
 */
#include "property_dialogs/JitterPropertyTab.h"

#include "framework/ArithmeticEvaluator.h"
#include "framework/Configuration.h"
#include "framework/ParamHelpers.h"
#include "property_dialogs/JitterComponents.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/PropertyDialog.h"
#include "widgets/FileDialog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>

using harlo::gui_id_comp_name_pair;

namespace {

// The product of parameters 18 and 19 is the unit interval in seconds; see ReadUnitInterval.
constexpr int kUnitIntervalParam = 18;
constexpr int kUnitIntervalScaleParam = 19;
// The attribute has two uses: on a column element it holds the inherent value, on the parameter
// element the "true" or "false" choice of source.
const QString kInherent = QStringLiteral("inherent");

const char kRandomText[] = "&Random (sigma in seconds): ";
const char kUniformText[] = "&Uniform (mean-to-peak in seconds): ";
const char kBimodalText[] = "&Bi-modal (mean-to-peak in seconds): ";
const char kDcdText[] = "&DCD (mean-to-peak in seconds): ";

// A plain QLineEdit on purpose of type: saveJitterChanges looks for LineEdit children, so it
// passes over these and does not write the inherent values back.
QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setEnabled(false);
    return edit;
}

}  // namespace

JitterPropertyTab::JitterPropertyTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : QWidget(dialog),
      harlo::LoggableObject(std::move(logger)),
      config_(Configuration::instance()),
      dialog_(dialog) {
    harlo::RegisterGuiIdCompNamePair();
    components_ = new QRadioButton(tr("High Frequency Jitter Components"), this);

    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::Box);
    grid_ = new QGridLayout(frame_);
    inherent_ = new QRadioButton(tr("Inherent"), frame_);
    userDefined_ = new QRadioButton(tr("User Defined"), frame_);
    auto* sources = new QButtonGroup(this);
    sources->setExclusive(true);
    sources->addButton(inherent_);
    sources->addButton(userDefined_);
    grid_->addWidget(inherent_, 0, 0);
    grid_->addWidget(userDefined_, 0, 1);

    // Each label is the buddy of the edit to its right, so its "&" letter moves the focus there.
    auto addPair = [this](const char* text, QLineEdit* edit, int row, int column) {
        auto* label = new QLabel(tr(text), frame_);
        label->setBuddy(edit);
        grid_->addWidget(label, row, column);
        grid_->addWidget(edit, row, column + 1);
    };
    random_ = new LineEdit(frame_);
    uniform_ = new LineEdit(frame_);
    bimodal_ = new LineEdit(frame_);
    dcd_ = new LineEdit(frame_);
    inherentRandom_ = ReadOnlyEdit(frame_);
    inherentUniform_ = ReadOnlyEdit(frame_);
    inherentBimodal_ = ReadOnlyEdit(frame_);
    inherentDcd_ = ReadOnlyEdit(frame_);
    // The row numbers must agree with userRows_ (1, 3) and inherentRows_ (2, 4), by which
    // SetRowsVisible swaps typed values for inherent ones.
    addPair(kRandomText, random_, 1, 0);
    addPair(kUniformText, uniform_, 1, 2);
    addPair(kRandomText, inherentRandom_, 2, 0);
    addPair(kUniformText, inherentUniform_, 2, 2);
    addPair(kBimodalText, bimodal_, 3, 0);
    addPair(kDcdText, dcd_, 3, 2);
    addPair(kBimodalText, inherentBimodal_, 4, 0);
    addPair(kDcdText, inherentDcd_, 4, 2);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(random_), static_cast<QLineEdit*>(uniform_),
                            static_cast<QLineEdit*>(bimodal_), static_cast<QLineEdit*>(dcd_)}) {
        edit->setProperty("Type", 1);
    }
    // Wide enough for a value such as "2.5e-12*UI": the long labels must not squeeze the edits
    // of the right-hand column to a few characters.
    for (QLineEdit* edit : frame_->findChildren<QLineEdit*>())
        edit->setMinimumWidth(
            edit->fontMetrics().horizontalAdvance(QStringLiteral("0.0000e-12*UI")) + 16);
    grid_->setColumnStretch(1, 1);
    grid_->setColumnStretch(3, 1);

    pdf_ = new QRadioButton(tr("User defined jitter PDF"), this);
    pdf_->setCheckable(true);
    pdf_->setChecked(false);
    pdfFile_ = new LineEdit(this);
    pdfFile_->setProperty("Type", 1);
    browse_ = new QPushButton(tr("browse"), this);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    plot_ = new Plot(this);
    plot_->setMinimumHeight(260);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(components_);
    layout->addWidget(frame_);
    layout->addWidget(pdf_);
    auto* pdfRow = new QHBoxLayout();
    pdfRow->addWidget(pdfFile_, 1);
    pdfRow->addWidget(browse_);
    layout->addLayout(pdfRow);
    layout->addWidget(message_);
    layout->addWidget(plot_, 1);
}

JitterPropertyTab::~JitterPropertyTab() = default;

// The address takes the dialog's component name as it is at this call; after a change of name the
// edits need binding again.
void JitterPropertyTab::bindEdit(QLineEdit* edit, int guiIndex) {
    edit->setProperty(
        "DomNode", QVariant::fromValue(gui_id_comp_name_pair(guiIndex, dialog_->componentName())));
}

// Call this once per page, since a second call would connect each signal twice. The
// editingFinished connections do more than redraw, because plotJitter also stores the component
// edits.
void JitterPropertyTab::connectSignals() {
    connect(browse_, &QPushButton::clicked, this, &JitterPropertyTab::getJitterPDF);
    connect(pdf_, &QRadioButton::toggled, this, &JitterPropertyTab::enableJitterPDFWidgets);
    connect(components_, &QRadioButton::toggled, this,
            &JitterPropertyTab::onJitterComponentsToggled);
    connect(userDefined_, &QRadioButton::toggled, this,
            &JitterPropertyTab::onUserDefinedJitterToggled);
    for (LineEdit* edit : {random_, uniform_, bimodal_, dcd_})
        connect(edit, &QLineEdit::editingFinished, this, &JitterPropertyTab::plotJitter);
}

// Both parameters are evaluated for split 1. With x = 62.5 and y = "1e-12" the expression is
// (1e-12*62.5)*1e12, or 62.5 ps, and the cast to int drops the fraction and leaves 62.
void JitterPropertyTab::ReadUnitInterval() {
    const double x = EvaluateArithmetic(
        config_->SubstituteSplit(config_->GetParamValue(kUnitIntervalParam, QString()), 1), 0.0);
    const QString y =
        config_->SubstituteSplit(config_->GetParamValue(kUnitIntervalScaleParam, QString()), 1);
    const double ps =
        EvaluateArithmetic(QStringLiteral("(%1*%2)*1e12").arg(y, QString::number(x, 'g')), 0.0);
    unitIntervalPs_ = static_cast<int>(ps);
}

void JitterPropertyTab::load() {
    loading_ = true;
    components_->setChecked(true);
    // Must precede the plot at the end of load: values in "*UI" and the half-interval limit both
    // depend on it.
    ReadUnitInterval();
    setJitterCompText(random_, inherentRandom_);
    setJitterCompText(uniform_, inherentUniform_);
    setJitterCompText(bimodal_, inherentBimodal_);
    setJitterCompText(dcd_, inherentDcd_);
    // A nonzero user profile gets the full page, profile 0 the reduced one.
    setJitterMode(config_->userProfile() != 0);

    const gui_id_comp_name_pair node = harlo::BindingOf(pdfFile_);
    const QString pdfFile = GetNodeColumnValue(config_->FindParamNode(node.gui_id, node.comp_name),
                                               config_->defaultColumn(), false);
    // A stored PDF file name decides the mode: with one the page opens on the PDF choice, without
    // one on the components.
    if (!pdfFile.isEmpty()) {
        pdf_->setChecked(true);
        pdfFile_->setText(pdfFile);
        components_->setChecked(false);
    } else {
        // Sibling radios exclude each other; unchecking one alone needs the exclusion off.
        pdf_->setAutoExclusive(false);
        pdf_->setChecked(false);
        pdf_->setAutoExclusive(true);
        // Disabled directly, because a radio that was already unchecked emits no toggled signal to
        // do it.
        pdfFile_->setEnabled(false);
        browse_->setEnabled(false);
        components_->setChecked(true);
    }
    plotJitter();
    loading_ = false;
}

void JitterPropertyTab::reload() {
    bindComponentEdits();
    load();
}

// Fills a typed edit and its inherent counterpart from the same column element. A missing
// attribute reads as "0", whereas a missing column empties both edits, and an empty text later
// counts as 1 ps in the plot. An unbound edit keeps its text.
void JitterPropertyTab::setJitterCompText(QLineEdit* jitterCompEdit, QLineEdit* jitterCompLabel) {
    const gui_id_comp_name_pair node = harlo::BindingOf(jitterCompEdit);
    if (!node.isBound()) return;
    const QDomElement column = FindColumnByNumber(
        config_->FindParamNode(node.gui_id, node.comp_name), config_->defaultColumn());
    if (column.isNull()) {
        jitterCompEdit->setText(QString());
        jitterCompLabel->setText(QString());
        return;
    }
    jitterCompEdit->setText(column.attribute(QStringLiteral("value"), QStringLiteral("0")));
    jitterCompLabel->setText(column.attribute(kInherent, QStringLiteral("0")));
}

void JitterPropertyTab::setJitterMode(bool full) {
    for (QWidget* w : {static_cast<QWidget*>(pdf_), static_cast<QWidget*>(pdfFile_),
                       static_cast<QWidget*>(browse_), static_cast<QWidget*>(components_)})
        w->setVisible(full);
    if (full) return;

    // The random parameter speaks for all four components, since saveJitterChanges writes the same
    // flag to each bound one.
    const gui_id_comp_name_pair node = harlo::BindingOf(random_);
    const QDomElement param = config_->FindParamNode(node.gui_id, node.comp_name).toElement();
    // A parameter that never recorded the choice uses the inherent values.
    bool useInherent = false;
    if (!param.isNull()) {
        const QString flag = param.attribute(kInherent);
        // An absent flag or "true" selects the inherent values; another text such as "false", or a
        // parameter that is not found, selects the typed ones.
        useInherent = flag.isEmpty() || flag == QLatin1String("true");
    }
    (useInherent ? inherent_ : userDefined_)->setChecked(true);
    // Set here as well as in the toggled slot, because checking a radio that is already checked
    // emits no signal.
    SetRowsVisible(userRows_, !useInherent);
    SetRowsVisible(inherentRows_, useInherent);
    plotJitter();
}

// A grid layout cannot hide a row, so the widgets in its cells are hidden one by one; empty cells
// are passed over.
void JitterPropertyTab::SetRowsVisible(const QList<int>& rows, bool visible) {
    for (int row : rows)
        for (int column = 0; column < grid_->columnCount(); ++column)
            if (QLayoutItem* item = grid_->itemAtPosition(row, column))
                if (QWidget* w = item->widget()) w->setVisible(visible);
}

void JitterPropertyTab::onJitterComponentsToggled(bool checked) {
    SetRowsVisible(userRows_, userDefined_->isChecked());
    SetRowsVisible(inherentRows_, !userDefined_->isChecked());
    plotJitter();
    // When the user picks the components, the file name is erased and the dialog notified. A name
    // left in the configuration would make the next load return to the PDF choice.
    if (checked && !loading_) {
        pdfFile_->clear();
        notifyOwningPropertyDialog(pdfFile_);
    }
    if (!checked && inherent_->isVisible()) {
        inherent_->setEnabled(false);
        userDefined_->setEnabled(false);
    }
}

void JitterPropertyTab::onUserDefinedJitterToggled(bool checked) {
    SetRowsVisible(userRows_, checked);
    SetRowsVisible(inherentRows_, !checked);
    plotJitter();
}

void JitterPropertyTab::enableJitterPDFWidgets(bool on) {
    pdfFile_->setEnabled(on);
    browse_->setEnabled(on);
}

void JitterPropertyTab::getJitterPDF() {
    const QString caption = tr("Jitter PDF file");
    const QString filter = tr("Zorvic files (*.zvd);;All files (*.*)");
    FileDialog chooser(this, caption, QString(), filter);
    const QString path = chooser.getOpenFileName(caption, pdfFile_->text(), filter);
    if (!path.isEmpty()) {
        // setText clears the modified flag, so setModified has to follow it.
        pdfFile_->setText(path);
        // Counts as typed, so the edit writes it when it loses the focus.
        pdfFile_->setModified(true);
    }
    // Without the focus here there would be no later focus loss to commit the chosen path.
    pdfFile_->setFocus();
}

// Writes the enabled component edits to the default column and marks each bound parameter with the
// chosen source, even where the edit is disabled. The PDF edit is a child of the page rather than
// of the frame, so it is not reached and relies on its own commit.
void JitterPropertyTab::saveJitterChanges() {
    const QString flag = inherent_->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    for (QObject* child : frame_->children()) {
        auto* edit = qobject_cast<LineEdit*>(child);
        if (!edit) continue;
        const gui_id_comp_name_pair node = harlo::BindingOf(edit);
        if (!node.isBound()) continue;
        if (edit->isEnabled())
            config_->SetParamValue(edit->text(), node.gui_id, node.comp_name,
                                   config_->defaultColumn());
        // A QDomElement is a handle to a shared node, so setting the attribute on this local
        // changes the node that was found.
        QDomElement param = config_->FindParamNode(node.gui_id, node.comp_name).toElement();
        if (!param.isNull()) param.setAttribute(kInherent, flag);
    }
}

// Split variables are replaced for split 1 before the conversion, so a text that becomes empty by
// the replacement also counts as 1 ps.
double JitterPropertyTab::componentValuePs(const QString& text) const {
    if (text.isEmpty()) return 1.0;
    return JitterComponentPs(config_->SubstituteSplit(text, 1), unitIntervalPs_);
}

void JitterPropertyTab::ShowMessage(const QString& text) {
    message_->setText(tr("<b><font color='red'>%1</font></b>").arg(text));
}

// A chart without axes is taken as already empty. removeAxis hands the axis over to the caller,
// which is why each one is deleted here, while removeAllSeries deletes the series itself.
void JitterPropertyTab::ClearPlot() {
    QtCharts::QChart* chart = plot_->chart();
    if (!chart || chart->axes().isEmpty()) return;
    for (QtCharts::QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->removeAllSeries();
}

void JitterPropertyTab::plotJitter() {
    // A hidden page neither saves nor draws; showEvent makes up for it when the page appears.
    if (!isVisible()) return;
    saveJitterChanges();
    // While the inherent radio is hidden the typed values are used, whatever its checked state.
    const bool inherent = inherent_->isVisible() && inherent_->isChecked();
    const double a = componentValuePs((inherent ? inherentRandom_ : random_)->text());
    const double b = componentValuePs((inherent ? inherentUniform_ : uniform_)->text());
    const double c = componentValuePs((inherent ? inherentBimodal_ : bimodal_)->text());
    const double d = componentValuePs((inherent ? inherentDcd_ : dcd_)->text());

    const QString problem = JitterComponentsProblem(a, b, c, d, unitIntervalPs_);
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        // Removes the previous curve, which would otherwise stand beside the message as if it
        // belonged to the refused values.
        ClearPlot();
        return;
    }
    message_->clear();
    plotProbabilityDistribution(a, b, c, d, plot_, tr("Jitter (ps)"), tr("Jitter Plot"));
}

// Qt already counts the widget as visible during its show event, so plotJitter passes its own
// visibility check here.
void JitterPropertyTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    plotJitter();
}

// The base constructor cannot reach this override, so binding has to happen after construction,
// directly or through reload.
void TxJitterPropertyTab::bindComponentEdits() {
    bindEdit(randomEdit(), 42);
    bindEdit(uniformEdit(), 41);
    bindEdit(bimodalEdit(), 40);
    bindEdit(dcdEdit(), 43);
    bindEdit(pdfFileEdit(), 44);
}

// These are the transmitter's indices plus 80, for example 42 becomes 122 and 44 becomes 124.
void RxJitterPropertyTab::bindComponentEdits() {
    bindEdit(randomEdit(), 122);
    bindEdit(uniformEdit(), 121);
    bindEdit(bimodalEdit(), 120);
    bindEdit(dcdEdit(), 123);
    bindEdit(pdfFileEdit(), 124);
}
