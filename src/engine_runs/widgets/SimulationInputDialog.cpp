/*
 * Asks for a split range and a column range before a run, with an optional notice about undefined
 * variables on top. A single dialog is reused, so the entered numbers carry over from one showing
 * to the next. The caller sets limits, enabled states and the notice, calls exec(), and reads the
 * values through the getters. When a box finishes editing, a handler keeps its range in order:
 * raising the start takes the end along, while an end below the start brings a warning and is set
 * back to the start.
 */
#include "engine_runs/widgets/SimulationInputDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>

namespace {

constexpr int kNoticeBand = 40;

// One holder for the whole process, created at first use. It starts out empty, which makes
// ShowWarning() fall back to a message box.
SimulationInputDialog::WarningPresenter& Presenter() {
    static SimulationInputDialog::WarningPresenter presenter;
    return presenter;
}

QSpinBox* MakeSpinBox(QWidget* parent, const char* name, const QRect& geometry) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    // The dialog has a fixed layout: a wide program font must not cut the text.
    QFont font = label->font();
    // Shrinks by half a point until the text fits or the size is down to 7, where text may still
    // be too wide. The size test also keeps the loop from running on fonts set in pixels, whose
    // point size reads as -1.
    while (QFontMetrics(font).horizontalAdvance(text) > geometry.width() && font.pointSizeF() > 7)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
    return label;
}

}  // namespace

SimulationInputDialog* SimulationInputDialog::instance(QWidget* parent) {
    // Owned by the parent (the main window), so it goes with it; a later window gets a new one
    // instead of a pointer to the deleted dialog.
    static QPointer<SimulationInputDialog> dialog;
    // The parent counts only when a dialog is created; while one is alive, a call with another
    // parent returns the existing dialog.
    if (dialog.isNull()) dialog = new SimulationInputDialog(parent);
    return dialog.data();
}

// Passing an empty function brings back the standard message box.
void SimulationInputDialog::setWarningPresenter(WarningPresenter presenter) {
    Presenter() = std::move(presenter);
}

SimulationInputDialog::SimulationInputDialog(QWidget* parent) : QDialog(parent) {
    // This size and the positions below are those with the notice showing, matching the initial
    // true of noticeRoom_. MakeRoomForNotice() moves the widgets relative to them, so a changed
    // position here must fit that state.
    setFixedSize(493, 169);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(tr("Enter splits and columns to be simulated"));

    missingVarsEdit_ = new QTextEdit(this);
    missingVarsEdit_->setObjectName(QStringLiteral("missingVarsEdit"));
    missingVarsEdit_->setGeometry(0, 10, 491, 41);
    missingVarsEdit_->setReadOnly(true);
    missingVarsEdit_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont noticeFont = missingVarsEdit_->font();
    noticeFont.setPointSize(15);
    missingVarsEdit_->setFont(noticeFont);

    QFont colonFont = font();
    colonFont.setPointSize(15);
    colonFont.setBold(true);
    colonFont.setWeight(75);

    splitLbl_ = MakeLabel(this, "splitLbl", tr("Splits range[startSplit:endSplit]"),
                          QRect(10, 50, 211, 31));
    splitMin_ = MakeSpinBox(this, "splitMin", QRect(11, 81, 61, 31));
    label_ = MakeLabel(this, "label", QStringLiteral(":"), QRect(90, 90, 20, 21));
    // Replaces the font that MakeLabel() fitted, so it has to follow that call.
    label_->setFont(colonFont);
    splitMax_ = MakeSpinBox(this, "splitMax", QRect(110, 80, 61, 31));
    columnLbl_ =
        MakeLabel(this, "columnLbl", tr("Column range[startCol:endCol]"), QRect(240, 50, 231, 31));
    colMin_ = MakeSpinBox(this, "colMin", QRect(241, 81, 61, 31));
    label2_ = MakeLabel(this, "label_2", QStringLiteral(":"), QRect(320, 90, 20, 21));
    label2_->setFont(colonFont);
    colMax_ = MakeSpinBox(this, "colMax", QRect(340, 80, 61, 31));

    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttonBox_->setObjectName(QStringLiteral("buttonBox"));
    buttonBox_->setGeometry(70, 130, 401, 26);
    buttonBox_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPushButton* save = buttonBox_->button(QDialogButtonBox::Save);
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    save->setText(tr("Save && Run"));

    connect(buttonBox_->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &SimulationInputDialog::setSaveResult);
    // editingFinished comes on Return or loss of focus, not on each keystroke. With a start of 5,
    // typing 12 as the end passes through 1, which would bring up the warning if the check ran on
    // every change.
    connect(splitMin_, &QSpinBox::editingFinished, this,
            &SimulationInputDialog::onMinSplitValueChanged);
    connect(colMin_, &QSpinBox::editingFinished, this,
            &SimulationInputDialog::onMinColValueChanged);
    connect(splitMax_, &QSpinBox::editingFinished, this,
            &SimulationInputDialog::onMaxSplitValueChanged);
    connect(colMax_, &QSpinBox::editingFinished, this,
            &SimulationInputDialog::onMaxColValueChanged);
}

// Narrowing a range also moves a value kept from the last showing: 50 becomes 20 when the range is
// set to 1 to 20. The other range setters do the same.
void SimulationInputDialog::setSplitMinRange(int minimum, int maximum) {
    splitMin_->setRange(minimum, maximum);
}
void SimulationInputDialog::setSplitMaxRange(int minimum, int maximum) {
    splitMax_->setRange(minimum, maximum);
}
void SimulationInputDialog::setColMinRange(int minimum, int maximum) {
    colMin_->setRange(minimum, maximum);
}
void SimulationInputDialog::setColMaxRange(int minimum, int maximum) {
    colMax_->setRange(minimum, maximum);
}
// Set the range first, since the box cuts the value to its current limits: 200 given to a new box,
// whose default range ends at 99, would become 99.
void SimulationInputDialog::setSplitMaxValue(int value) {
    splitMax_->setValue(value);
}
void SimulationInputDialog::setColMaxValue(int value) {
    colMax_->setValue(value);
}
void SimulationInputDialog::setColMinEnabled(bool enabled) {
    colMin_->setEnabled(enabled);
}
void SimulationInputDialog::setColMaxEnabled(bool enabled) {
    colMax_->setEnabled(enabled);
}

void SimulationInputDialog::setMissingVariables(const QStringList& names) {
    MakeRoomForNotice(!names.isEmpty());
    if (names.isEmpty()) {
        missingVarsEdit_->clear();
        missingVarsEdit_->hide();
        return;
    }
    // Names come from the project; escaped so they show as typed and never as markup.
    const QString sentence =
        tr("The variable(s) \"%1\" are referenced but are not defined. Do you want to remove "
           "the references?")
            .arg(names.join(QLatin1Char(',')).toHtmlEscaped());
    // The finished sentence goes into the markup in a second step, so a variable name that
    // contains "%1" is not taken for a placeholder.
    missingVarsEdit_->setText(
        tr("<b><font size='1' face='Times New Roman' color='red'>%1</font></b>").arg(sentence));
    missingVarsEdit_->show();
}

void SimulationInputDialog::MakeRoomForNotice(bool room) {
    // The moves below are relative, so a repeated call with the same state has to stop here or the
    // widgets would drift by another 40 pixels.
    if (room == noticeRoom_) return;
    noticeRoom_ = room;
    // The notice's band (it starts at 10, the ranges at 50): without a notice the ranges start
    // at the top, with no empty band.
    const int shift = room ? kNoticeBand : -kNoticeBand;
    for (QWidget* widget : {static_cast<QWidget*>(splitLbl_), static_cast<QWidget*>(splitMin_),
                            static_cast<QWidget*>(label_), static_cast<QWidget*>(splitMax_),
                            static_cast<QWidget*>(columnLbl_), static_cast<QWidget*>(colMin_),
                            static_cast<QWidget*>(label2_), static_cast<QWidget*>(colMax_),
                            static_cast<QWidget*>(buttonBox_)})
        widget->move(widget->x(), widget->y() + shift);
    // Height follows the widgets: 169 with the notice, 129 without it.
    setFixedSize(width(), height() + shift);
}

int SimulationInputDialog::splitMinValue() const {
    return splitMin_->value();
}
int SimulationInputDialog::splitMaxValue() const {
    return splitMax_->value();
}
// A disabled box counts as column 1 whatever number it shows; colMaxValue() does the same. The
// split getters have no such case.
int SimulationInputDialog::colMinValue() const {
    return colMin_->isEnabled() ? colMin_->value() : 1;
}
int SimulationInputDialog::colMaxValue() const {
    return colMax_->isEnabled() ? colMax_->value() : 1;
}

int SimulationInputDialog::exec() {
    // Hides the wait cursor the caller set while it prepares the run.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QApplication::processEvents();
    const int result = QDialog::exec();
    // Override cursors form a stack, so this one restore matches the one set above and brings the
    // caller's cursor back.
    QApplication::restoreOverrideCursor();
    QApplication::processEvents();
    return result;
}

// Just closes the dialog as accepted. The numbers stay in the boxes, where the caller fetches them
// after exec() returns.
void SimulationInputDialog::setSaveResult() {
    accept();
}

// With an end of 5, a new start of 8 silently makes the end 8. The blocker keeps that change from
// being signalled by the end box.
void SimulationInputDialog::onMinSplitValueChanged() {
    const QSignalBlocker blocker(splitMax_);
    if (splitMax_->value() < splitMin_->value()) splitMax_->setValue(splitMin_->value());
}

void SimulationInputDialog::onMinColValueChanged() {
    const QSignalBlocker blocker(colMax_);
    // A disabled start column must not push the end, as colMinValue() reports 1 and not the number
    // in the box.
    if (colMin_->isEnabled() && colMax_->value() < colMin_->value())
        colMax_->setValue(colMin_->value());
}

// With a start of 5, an end of 3 brings the warning and then becomes 5; an end equal to the start
// is accepted.
void SimulationInputDialog::onMaxSplitValueChanged() {
    if (splitMax_->value() >= splitMin_->value()) return;
    ShowWarning(tr("Invalid End Split Value"),
                tr("End split should be greater than or equal to start split. Please fix the "
                   "value."));
    const QSignalBlocker blocker(splitMax_);
    splitMax_->setValue(splitMin_->value());
}

void SimulationInputDialog::onMaxColValueChanged() {
    // A disabled end column is not checked, since colMaxValue() ignores its number.
    if (!colMax_->isEnabled() || colMax_->value() >= colMin_->value()) return;
    ShowWarning(tr("Invalid End Column Value"),
                tr("End column should be greater than or equal to start column. Please fix the "
                   "value."));
    const QSignalBlocker blocker(colMax_);
    colMax_->setValue(colMin_->value());
}

void SimulationInputDialog::ShowWarning(const QString& title, const QString& text) {
    if (Presenter()) {
        Presenter()(this, title, text);
        return;
    }
    QMessageBox::warning(this, title, text, QMessageBox::Ok);
}
