#pragma once

#include "framework/LoggableObject.h"
#include "kestr/KestrData.h"
#include "kestr/SignalGrpTable.h"

#include <QItemSelection>
#include <QWidget>

#include <memory>

class QCheckBox;
class QDataWidgetMapper;
class QFrame;
class QLineEdit;
class QTabWidget;
class DynamicListComboBoxDelegate;

namespace harlo {
class CpTableView;
}

namespace kestr {

class FileAliasesTablePanel;
class SignalGroupTableModel;

// One signal-group table of the case with its alias table and the same-files/rise-fall switches.
class SignalGroupTablePanel : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    SignalGroupTablePanel(std::shared_ptr<SignalGrpTable> signal_grp_table, QWidget* parent,
                          std::shared_ptr<harlo::Logger> logger);

    // Room for the header and a few signal rows however small the window is.
    static constexpr int kMinimumTableHeight = 110;

    // The load a fully selected column stands for: 1.. for load columns, 0 for the node
    // columns, -1 for any other.
    static int LoadOfColumn(int column);

    SignalGroupTableModel* model() const { return model_; }
    harlo::CpTableView* view() const { return view_; }
    QCheckBox* separateBox() const { return separateBox_; }
    QCheckBox* sameFilesBox() const { return sameFilesBox_; }
    QFrame* riseFallFrame() const { return riseFallFrame_; }
    QFrame* singleFileFrame() const { return singleFileFrame_; }
    FileAliasesTablePanel* aliasPanel() const { return aliasPanel_; }
    QLineEdit* riseEdit() const { return riseEdit_; }
    QLineEdit* fallEdit() const { return fallEdit_; }

    void DoLayout();
    void onSeparateRiseFallChanged(int state);
    void onUseSameFilesClicked(bool checked);
    void onBrowseClicked(QLineEdit* edit, const QString& caption);

public slots:
    void customRowMenuRequested(const QPoint& pos);
    void onHorizontalHeaderSelectionChanged(const QItemSelection& selected,
                                            const QItemSelection& deselected);

private:
    std::shared_ptr<SignalGrpTable> table_;
    SignalGroupTableModel* model_ = nullptr;
    harlo::CpTableView* view_ = nullptr;
    QCheckBox* separateBox_ = nullptr;
    QCheckBox* sameFilesBox_ = nullptr;
    QFrame* riseFallFrame_ = nullptr;
    QFrame* singleFileFrame_ = nullptr;
    QLineEdit* riseEdit_ = nullptr;
    QLineEdit* fallEdit_ = nullptr;
    QLineEdit* fileEdit_ = nullptr;
    FileAliasesTablePanel* aliasPanel_ = nullptr;
    QDataWidgetMapper* mapper_ = nullptr;
    DynamicListComboBoxDelegate* nodeEditor_ = nullptr;
    DynamicListComboBoxDelegate* fileEditor_ = nullptr;
};

// One tab per signal-group table of the case.
class SignalGroupTabsPanel : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    SignalGroupTabsPanel(std::shared_ptr<KestrData> kase, QWidget* parent,
                         std::shared_ptr<harlo::Logger> logger);

    QTabWidget* tabs() const { return tabs_; }

public slots:
    void OnSignalGroupTablesUpdate();

private:
    std::shared_ptr<KestrData> case_;
    QTabWidget* tabs_;
};

}  // namespace kestr
