#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QSpinBox;
class QTextEdit;

// Asks for the split and column ranges of a run. One instance per process keeps the values
// last entered; the caller sets limits and enabled state before each showing.
class SimulationInputDialog : public QDialog {
    Q_OBJECT
public:
    // Warning box of an end below its start (title, text); tests put in one that records.
    using WarningPresenter = std::function<void(QWidget*, const QString&, const QString&)>;

    static SimulationInputDialog* instance(QWidget* parent);
    static void setWarningPresenter(WarningPresenter presenter);

    void setSplitMinRange(int minimum, int maximum);
    void setSplitMaxRange(int minimum, int maximum);
    void setColMinRange(int minimum, int maximum);
    void setColMaxRange(int minimum, int maximum);
    void setSplitMaxValue(int value);
    void setColMaxValue(int value);
    void setColMinEnabled(bool enabled);
    void setColMaxEnabled(bool enabled);
    void setMissingVariables(const QStringList& names);

    int splitMinValue() const;
    int splitMaxValue() const;
    int colMinValue() const;
    int colMaxValue() const;

    int exec() override;

private slots:
    void setSaveResult();
    void onMinSplitValueChanged();
    void onMinColValueChanged();
    void onMaxSplitValueChanged();
    void onMaxColValueChanged();

private:
    // Gives the notice of missing variables its room at the top, or takes the room away.
    void MakeRoomForNotice(bool room);

    bool noticeRoom_ = true;
    explicit SimulationInputDialog(QWidget* parent);
    void ShowWarning(const QString& title, const QString& text);

    QTextEdit* missingVarsEdit_;
    QLabel* splitLbl_;
    QSpinBox* splitMin_;
    QLabel* label_;
    QSpinBox* splitMax_;
    QLabel* columnLbl_;
    QSpinBox* colMin_;
    QLabel* label2_;
    QSpinBox* colMax_;
    QDialogButtonBox* buttonBox_;
};
