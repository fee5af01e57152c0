#pragma once

#include "engine_runs/widgets/VariantModel.h"

#include <QWidget>

class QDataWidgetMapper;
class QLabel;
class QLineEdit;

namespace harlo {

class ExternalProcessSsh;

// The ssh client, scp client and remote host of a shared ssh process as three columns.
class ExternalProcessSshModel : public VariantModel {
public:
    ExternalProcessSshModel(ExternalProcessSsh* ssh, QObject* parent);

    // The settings check with "echo" as the program; the program stays "echo".
    bool CheckSettings();
    // Round trip through "/tmp": quiet first, verbose once more when that fails.
    void TestScp();

private:
    ExternalProcessSsh* ssh_;
};

// Edits the ssh settings in place and tests the ssh and scp connections.
class ExternalProcessSshPanel : public QWidget, public LoggableObject {
    Q_OBJECT
public:
    ExternalProcessSshPanel(ExternalProcessSsh* ssh, QWidget* parent);

    void setLogger(const std::shared_ptr<Logger>& logger) override;
    QDataWidgetMapper* mapper() const { return mapper_; }
    ExternalProcessSshModel* model() const { return model_; }
    // The document the help button opens.
    static QString HelpDocumentPath();

private slots:
    void onTestSshClicked();
    void onTestScpClicked();

private:
    void OpenHelp();

    ExternalProcessSsh* ssh_;
    ExternalProcessSshModel* model_;
    QLabel* heading_;
    QLineEdit* sshEdit_;
    QLineEdit* scpEdit_;
    QLineEdit* hostEdit_;
    QDataWidgetMapper* mapper_;
};

}  // namespace harlo
