#pragma once

#include "framework/LoggableObject.h"

#include <QPointer>
#include <QWidget>

class Configuration;
class LineEdit;
class Plot;
class PropertyDialog;
class QCheckBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class RadioButton;

// The receiver's built-in CTLE: off, a zero-pole model given by ranges, or a table file of
// which the user picks peaking indices. The table is read only to count its indices and to
// plot it; the engine reads it for the run.
class CTLETab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    CTLETab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~CTLETab() override;
    void loadFromProject();

    // Peaking indices of the current table; -1 until one has been counted.
    int peakingCount() const { return peakingCount_; }

    QCheckBox* enableBox() const { return enable_; }
    QGroupBox* modelGroup() const { return group_; }
    RadioButton* tableRadio() const { return tableRadio_; }
    RadioButton* zeroPoleRadio() const { return zeroPoleRadio_; }
    LineEdit* fileEdit() const { return file_; }
    LineEdit* peakingEdit() const { return peaking_; }
    QPushButton* plotButton() const { return plotButton_; }
    LineEdit* gbwEdit() const { return gbw_; }
    // The nine range edits: zero frequency, AC/DC gain, AC bandwidth; min, step, max each.
    QList<LineEdit*> rangeEdits() const;
    // The twelve value edits a switch to AMI clears: file, index list, GBW and the ranges.
    QList<LineEdit*> valueEdits() const;

    QDialog* plotWindow() const { return plotWindow_; }
    QListWidget* plotIndexList() const { return indexList_; }
    QLabel* pointsLabel() const { return pointsLabel_; }
    QLabel* plotFileLabel() const { return fileLabel_; }
    Plot* amplitudeView() const { return amplitudeView_; }
    Plot* phaseView() const { return phaseView_; }

public slots:
    void loadCTLEFile();
    void ctleToggled(bool toggle);
    void ctleFileChanged();
    void ctlePeakingChanged();
    void zeroPoleToggled(bool on);
    void tabCTLEToggled(bool on);
    void showCTLEPlot();
    void plotCTLE();
    void handleMarkerClicked();

private:
    bool HasVariables(const QString& text) const;
    // The table path resolved for split 1, or empty when it cannot be plotted.
    QString PlottablePath() const;
    void CreatePlotWindow();

    PropertyDialog* dialog_;
    Configuration* config_;
    int peakingCount_ = -1;

    QCheckBox* enable_ = nullptr;
    QGroupBox* group_ = nullptr;
    RadioButton* tableRadio_ = nullptr;
    QFrame* tableFrame_ = nullptr;
    LineEdit* file_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    LineEdit* peaking_ = nullptr;
    QPushButton* plotButton_ = nullptr;
    RadioButton* zeroPoleRadio_ = nullptr;
    QFrame* zeroPoleFrame_ = nullptr;
    LineEdit* gbw_ = nullptr;
    LineEdit* zero_[3] = {};
    LineEdit* gain_[3] = {};
    LineEdit* bandwidth_[3] = {};

    QPointer<QDialog> plotWindow_;
    QLabel* fileLabel_ = nullptr;
    QListWidget* indexList_ = nullptr;
    QLabel* pointsLabel_ = nullptr;
    Plot* amplitudeView_ = nullptr;
    Plot* phaseView_ = nullptr;
};
