#pragma once

#include "framework/LoggableObject.h"

#include <QDomNode>
#include <QString>
#include <QWizardPage>

#include <memory>

class ChannelBuilderScene;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableWidget;

namespace harlo {
class CpTableWidget;
}

namespace cb_wizard {
class WizardPrompts;
}

// Page 1 of the synthesis set-up wizard: the DOVEL engine's port tracking over a copy of the
// channel, one row per path through it, where the engineer marks the insertion-loss path, joins
// differential pairs and chooses the data channel's TX port number vector.
class NodeAssignmentPage : public QWizardPage, public harlo::LoggableObject {
    Q_OBJECT

public:
    // Null prompts: real message boxes and menus.
    NodeAssignmentPage(ChannelBuilderScene* scene, const QString& resultDirectory,
                       std::shared_ptr<harlo::Logger> logger, const QString& portTrackingFile,
                       QWidget* parent = nullptr, const QString& builderSuffix = QString(),
                       cb_wizard::WizardPrompts* prompts = nullptr);
    ~NodeAssignmentPage() override;

    void initializePage() override;
    // Warns when no path is marked "ISI"; never holds the wizard back.
    bool validatePage() override;
    int nextId() const override { return 2; }

    // The TX port number vector as the wizard's Finish writes it.
    QString txPortVector() const;
    void loadPortTrackingOutput(const QString& path);
    void applyPortAssignment(const QString& txNodes, const QString& rxNodes, bool isi);
    bool groupRows(int first, int second, bool showMessages);

    QTableWidget* nodeTable() const;
    QLabel* totalPortsLabel() const { return totalPorts_; }
    QLabel* preCalculatedLabel() const { return preCalculated_; }
    QRadioButton* preCalculatedButton() const { return preButton_; }
    QRadioButton* customButton() const { return customButton_; }
    QLineEdit* customEntry() const { return customEntry_; }
    const QString& outputFolder() const { return outputFolder_; }
    const QString& outputFile() const { return outputFile_; }
    int trackedPortCount() const { return trackedPorts_; }
    // How often the wait for the engine wakes to ask whether to abort.
    void setPollInterval(int ms) { pollMs_ = ms; }

public slots:
    // Runs the engine and reads the port count of its output: 0 when the run failed or reported
    // nothing, -1 when the engine setting cannot be used.
    int portTracking();

private slots:
    void onTXPortsToggled(bool toggled);
    void onContextMenuRequested(const QPoint& p);

private:
    QString componentName() const;
    QString substitutedParam(int guiIndex) const;
    void splitPairRow(int row);
    void onCustomVectorEdited();

    QLabel* totalPorts_;
    QDomNode dovel_;
    harlo::CpTableWidget* nodeTable_;
    QAction* defineAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    ChannelBuilderScene* scene_;
    QMenu* contextMenu_;
    QString outputFolder_;
    QString outputFile_;
    QRadioButton* preButton_;
    QLineEdit* customEntry_;
    QRadioButton* customButton_;
    QLabel* preCalculated_;
    QString portTrackingFile_;
    int trackedPorts_ = 0;
    cb_wizard::WizardPrompts* prompts_;
    int pollMs_ = 130000;
};
