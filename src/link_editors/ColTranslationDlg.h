#pragma once

#include <QDialog>
#include <QDomElement>
#include <QDomNode>

class Configuration;
class QAbstractButton;
class QButtonGroup;
class QCloseEvent;
class QRadioButton;
class QSpinBox;

namespace harlo {
class CpTableWidget;
}

// Edits the project's column translation (groups per tab and the translated column numbers
// they give) and categorical translation (a value per variable and split, typed in or loaded
// from CSV), and appends simulation columns. Every change goes straight into the document;
// closing only hides the dialog.
class ColTranslationDlg : public QDialog {
    Q_OBJECT

public:
    explicit ColTranslationDlg(QWidget* parent = nullptr);
    ~ColTranslationDlg() override;

    QSpinBox* columnsSpinBox() const { return columnsSpinBox_; }
    harlo::CpTableWidget* columnTable() const { return colTransTable_; }
    harlo::CpTableWidget* categoricalTable() const { return catTransTable_; }
    QButtonGroup* columnGroup() const { return colTransGroup_; }
    QButtonGroup* categoricalGroup() const { return catTransGroup_; }

signals:
    // The project's simulation column count was changed; the window refreshes its column view.
    void columnCountChanged();

private slots:
    void onAddColBtnClicked(bool checked);
    void onColTransButtonClicked(QAbstractButton* button);
    void onAddColToTransTable();
    void onColTransTableEdited(int row, int col);
    void onColTransTableChanged(int row, int col);
    void onCatTransButtonClicked(QAbstractButton* button);
    void onCatTransTableChanged(int row, int col);
    void onRefreshBtnClicked();
    void onLoadFromCsv();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadColumnTranslation();
    void loadColumnTable();
    void loadCategoricalTable(bool fromCategorical);
    void rewriteCategoricalRows();
    void checkDomResult(const QDomNode& node);
    QDomElement ColumnSection();
    QDomElement CategoricalSection();
    void SetCell(harlo::CpTableWidget* table, int row, int column, const QString& text,
                 Qt::ItemFlags flags);

    QSpinBox* columnsSpinBox_ = nullptr;
    Configuration* config_ = nullptr;
    QButtonGroup* colTransGroup_ = nullptr;
    QButtonGroup* catTransGroup_ = nullptr;
    harlo::CpTableWidget* colTransTable_ = nullptr;
    harlo::CpTableWidget* catTransTable_ = nullptr;
    QRadioButton* colEnable_ = nullptr;
    QRadioButton* colDisable_ = nullptr;
    QRadioButton* catEnable_ = nullptr;
    QRadioButton* catDisable_ = nullptr;
};
