#pragma once

#include <QDialog>
#include <QGroupBox>

#include <functional>

class QComboBox;
class QDataWidgetMapper;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kestr {

class KestrBatchFilesModel;

// A group box that reports a mouse press and does nothing else with it.
class ClickableGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

signals:
    void mouse_clicked();

protected:
    void mousePressEvent(QMouseEvent*) override { emit mouse_clicked(); }
};

// Dialog of the batch files: the fields of the batch-files model, a preview of the engine
// lines and the create and combine actions, whose messages are shown together afterwards.
class BatchFilesDlg : public QDialog {
    Q_OBJECT
public:
    // Shows the collected messages (HTML) of one action; the default is a modal message box.
    using ResultPresenter = std::function<void(bool ok, const QString& html)>;

    BatchFilesDlg(const QString& projectFile, const QString& converterPath,
                  const QString& outputFolder, const QString& enginePath,
                  QWidget* parent = nullptr);
    ~BatchFilesDlg() override;

    KestrBatchFilesModel* model() const { return model_; }
    void setResultPresenter(ResultPresenter presenter) { presenter_ = std::move(presenter); }

    void onCloseButton();
    void onPreviewClicked();
    void ShowResultMsg(bool res);
    void onBatchFilebuttonClicked();
    void onCombineButtonClicked();

    QPushButton* createButton() const { return createButton_; }
    QPushButton* combineButton() const { return combineButton_; }
    QLabel* previewLabel() const { return previewLabel_; }
    ClickableGroupBox* previewBox() const { return previewBox_; }

private:
    void BuildWidgets();

    QDataWidgetMapper* mapper_;
    KestrBatchFilesModel* model_;
    QLineEdit* projectEdit_ = nullptr;
    QComboBox* numberingCombo_ = nullptr;
    QComboBox* suffixCombo_ = nullptr;
    QLineEdit* casesEdit_ = nullptr;
    QPlainTextEdit* headerEdit_ = nullptr;
    QRadioButton* defaultRadio_ = nullptr;
    QRadioButton* customRadio_ = nullptr;
    QLineEdit* customEdit_ = nullptr;
    ClickableGroupBox* previewBox_ = nullptr;
    QLabel* previewLabel_ = nullptr;
    QSpinBox* splitSpin_ = nullptr;
    QComboBox* runModeCombo_ = nullptr;
    QComboBox* combineCombo_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QPushButton* combineButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    ResultPresenter presenter_;
};

}  // namespace kestr
