#pragma once

#include "property_dialogs/GuiIdCompNamePair.h"

#include <QDomElement>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ChannelBuilder;
class ComboBoxDelegate;
class Configuration;
class DCPropertyDlg;
class Plot;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidgetItem;
class QVBoxLayout;
class RadioButton;

namespace harlo {
class CpTableWidget;
class StepResponceFile;
}  // namespace harlo

// The "ISI/XTalk" tab of the data-channel dialog: where the channel's responses come from
// (step response, S-parameter file or the channel builder), the nine-row table of the ISI
// victim and its crosstalk aggressors, and a preview of the victim's step response. It keeps no
// copy of the project: every cell is read from and written straight to the component's
// parameters.
class XTalkTab : public QWidget {
    Q_OBJECT
public:
    enum SourceMode { kStepResponse = 0, kSParameter = 1, kChannelBuilding = 2 };

    explicit XTalkTab(DCPropertyDlg* dialog);
    ~XTalkTab() override;

    // Makes the embedded channel builder (name, parent); the window's own by default. Tests
    // put in one with scripted prompts.
    using BuilderMaker = std::function<ChannelBuilder*(const QString& name, QWidget* parent)>;
    static void SetBuilderMaker(BuilderMaker maker);
    // Runs the File cell's context menu at a global position and gives the chosen action;
    // QMenu::exec by default.
    using MenuRunner = std::function<QAction*(QMenu* menu, const QPoint& globalPos)>;
    static void SetMenuRunner(MenuRunner runner);

    ChannelBuilder* channelBuilder() const;
    // Takes the embedded builder out and deletes it.
    void dropChannelBuilder();
    int sourceMode() const { return sourceMode_; }
    int crosstalkCount() const { return crosstalkCount_; }
    harlo::CpTableWidget* table() const { return table_; }
    QComboBox* waveformCombo() const { return wavesCombo_; }
    QComboBox* fileCombo() const { return fileCombo_; }
    Plot* plotView() const { return plot_; }
    QWidget* plotArea() const { return plotArea_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* removeButton() const { return removeButton_; }
    QPushButton* launchButton() const { return launchButton_; }
    QPushButton* advancedButton() const { return advancedButton_; }
    QRadioButton* stepResponseRadio() const;
    QRadioButton* sParameterRadio() const;
    QRadioButton* channelBuildingRadio() const;
    QRadioButton* timeDomainRadio() const;
    QRadioButton* frequencyDomainRadio() const;
    QGroupBox* outputFormatBox() const { return outputBox_; }

    QStringList parseListValue(const QString& text, int n, bool braceStripping) const;
    QString getDefaultValue(int row) const;
    void loadTable(int n);
    void saveRowToParam(const harlo::gui_id_comp_name_pair& target, int row);
    void saveXTalkColumn(int col);
    void plotStepResponse(const QString& text);
    // A floor under the table's height that shows every row not hidden, and a dialog minimum
    // that keeps that floor.
    void FitTableToRows();

public slots:
    void loadValuesToWidget();
    void showTrInput(bool toggle);
    // Creates or raises the embedded builder and checks "Channel building".
    void onSynthesizeChannel();
    void onDataReset();

private slots:
    void showChannelSynthesis();
    void showFileDialog(int row, int col);
    void showAdvancedColumns(bool show);
    void changeNodeColumn();
    void changeFileColumn();
    void addXTalk();
    void removeXTalk();
    void saveXTalkValue(int row, int col);
    void saveParamToDom(const harlo::gui_id_comp_name_pair& domElem, const QString& value);
    void itemEdited();
    void onWavesIndexChanged();
    void onTr0FileIndexChanged(const QString& filename);
    void onContextMenuRequested(const QPoint& p);
    void updateValues();
    void onCBOutputChanged(QAbstractButton* button);
    void onHorizontalHeaderClicked(int col);

private:
    void BuildSourceRow(QVBoxLayout* pane);
    void BuildTable();
    void BuildButtonRow(QVBoxLayout* pane);
    void BuildOutputFormatBox(QVBoxLayout* pane);
    QWidget* BuildPlotArea();
    void ConnectTable();

    // A source radio was toggled; `radio` is the one that changed.
    void onChannelTypeChanged(QRadioButton* radio, bool toggle);
    // The step-response (0) or S-parameter (1) mode with its Node tooltip and plot area.
    void ApplyPrecalculatedMode(int mode);
    void RefreshNodeAndFileRows();

    // The steps of loadTable; a cell that receives a default hands its column to rewriteLater.
    using RewriteLater = std::function<void(int col)>;
    QString LoadVictimColumn();
    void LoadUiRow(int n, const QString& victimUi, const RewriteLater& rewriteLater);
    void LoadDefaultedRows(int n, const RewriteLater& rewriteLater);
    void LoadMethodRow(int n, const RewriteLater& rewriteLater);
    void CheckSourceRadios();
    void LaunchChannelBuilder(bool checkChannelBuilding);

    harlo::gui_id_comp_name_pair Param(int guiId) const;
    harlo::gui_id_comp_name_pair Global(int guiId) const;
    QString Value(int guiId) const;
    QString GlobalValue(int guiId) const;
    QDomElement ChannelTypeElement() const;
    // The item at (row, col), made with `initial` text when missing.
    QTableWidgetItem* Cell(int row, int col, const QString& initial = QString());
    QStringList CrosstalkTexts(int row) const;
    // The crosstalk Node cells' groups into 64 and 65; the Advanced row of 64 refreshed
    // between the two writes when asked.
    void SavePortGroups(bool refreshBetween);

    void ShowBuilderControls();
    void addPlotFile(const QString& path);
    void loadStepResponseFile(const QString& path);
    void plotTransientResponse();

    DCPropertyDlg* dialog_;
    Configuration* configuration_;
    harlo::CpTableWidget* table_ = nullptr;
    int sourceMode_ = kStepResponse;
    int crosstalkCount_ = 0;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* advancedButton_ = nullptr;
    RadioButton* stepRadio_ = nullptr;
    RadioButton* sParamRadio_ = nullptr;
    Plot* plot_ = nullptr;
    QComboBox* wavesCombo_ = nullptr;
    QComboBox* fileCombo_ = nullptr;
    QPointer<ChannelBuilder> channelBuilder_;
    QWidget* plotArea_ = nullptr;
    QPushButton* launchButton_ = nullptr;
    RadioButton* buildRadio_ = nullptr;
    QButtonGroup* sourceGroup_ = nullptr;
    QGroupBox* outputBox_ = nullptr;
    QButtonGroup* outputGroup_ = nullptr;
    RadioButton* timeDomainRadio_ = nullptr;
    RadioButton* freqDomainRadio_ = nullptr;
    ComboBoxDelegate* methodDelegate_ = nullptr;
    std::unique_ptr<harlo::StepResponceFile> preview_;
    // The owning dialog's minimum size before the table raised it.
    QSize dialogMinimum_;
};
