#pragma once

#include "framework/LoggableObject.h"
#include "property_dialogs/GuiIdCompNamePair.h"

#include <QWidget>

class Configuration;
class LineEdit;
class Plot;
class PropertyDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Jitter" page of the transmitter and receiver dialogs: random, uniform, bi-modal and DCD
// jitter in seconds or as "*UI" multiples of the unit interval, each with an inherent value the
// page can show instead, or a user-defined jitter PDF file. Components at or above half a unit
// interval are reported in red and the plot stays empty.
class JitterPropertyTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    JitterPropertyTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~JitterPropertyTab() override;

    void load();
    // Binds again, then loads; the dialogs' reload.
    void reload();
    void connectSignals();
    // Full mode shows the PDF choice; the reduced one offers Inherent or User Defined.
    void setJitterMode(bool full);
    // A component text in picoseconds: empty counts as 1 ps, "x*UI" as x unit intervals,
    // anything else as seconds; unreadable numbers read as 0.
    double componentValuePs(const QString& text) const;
    int unitIntervalPs() const { return unitIntervalPs_; }

    LineEdit* randomEdit() const { return random_; }
    LineEdit* uniformEdit() const { return uniform_; }
    LineEdit* bimodalEdit() const { return bimodal_; }
    LineEdit* dcdEdit() const { return dcd_; }
    LineEdit* pdfFileEdit() const { return pdfFile_; }
    QLineEdit* inherentRandomEdit() const { return inherentRandom_; }
    QLineEdit* inherentUniformEdit() const { return inherentUniform_; }
    QLineEdit* inherentBimodalEdit() const { return inherentBimodal_; }
    QLineEdit* inherentDcdEdit() const { return inherentDcd_; }
    QRadioButton* componentsRadio() const { return components_; }
    QRadioButton* pdfRadio() const { return pdf_; }
    QRadioButton* inherentRadio() const { return inherent_; }
    QRadioButton* userDefinedRadio() const { return userDefined_; }
    QPushButton* browseButton() const { return browse_; }
    QLabel* messageLabel() const { return message_; }
    Plot* plot() const { return plot_; }

public slots:
    void saveJitterChanges();
    void getJitterPDF();
    void enableJitterPDFWidgets(bool on);
    void plotJitter();
    void onJitterComponentsToggled(bool checked);
    void onUserDefinedJitterToggled(bool checked);
    void setJitterCompText(QLineEdit* jitterCompEdit, QLineEdit* jitterCompLabel);
    // Binds the five edits to the component's jitter parameters.
    virtual void bindComponentEdits() = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void bindEdit(QLineEdit* edit, int guiIndex);

private:
    void ReadUnitInterval();
    void SetRowsVisible(const QList<int>& rows, bool visible);
    void ShowMessage(const QString& text);
    void ClearPlot();

    Configuration* config_;
    PropertyDialog* dialog_;
    int unitIntervalPs_ = 1;
    // Set within load(): checking the components radio then must not erase the PDF file name.
    bool loading_ = false;
    const QList<int> userRows_{1, 3};
    const QList<int> inherentRows_{2, 4};

    QRadioButton* components_ = nullptr;
    QFrame* frame_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QRadioButton* inherent_ = nullptr;
    QRadioButton* userDefined_ = nullptr;
    LineEdit* random_ = nullptr;
    LineEdit* uniform_ = nullptr;
    LineEdit* bimodal_ = nullptr;
    LineEdit* dcd_ = nullptr;
    QLineEdit* inherentRandom_ = nullptr;
    QLineEdit* inherentUniform_ = nullptr;
    QLineEdit* inherentBimodal_ = nullptr;
    QLineEdit* inherentDcd_ = nullptr;
    QRadioButton* pdf_ = nullptr;
    LineEdit* pdfFile_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* message_ = nullptr;
    Plot* plot_ = nullptr;
};

// The transmitter's jitter parameters: 42 random, 41 uniform, 40 bi-modal, 43 DCD, 44 PDF file.
class TxJitterPropertyTab : public JitterPropertyTab {
    Q_OBJECT
public:
    using JitterPropertyTab::JitterPropertyTab;
public slots:
    void bindComponentEdits() override;
};

// The receiver's: 122 random, 121 uniform, 120 bi-modal, 123 DCD, 124 PDF file.
class RxJitterPropertyTab : public JitterPropertyTab {
    Q_OBJECT
public:
    using JitterPropertyTab::JitterPropertyTab;
public slots:
    void bindComponentEdits() override;
};
