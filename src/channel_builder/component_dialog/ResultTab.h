#pragma once

#include "channel_builder/canvas/ChannelComponent.h"
#include "framework/LoggableObject.h"

#include <QPointer>
#include <QProcess>
#include <QWidget>

class QLabel;
class QPushButton;
class ComponentPropertyDlg;

namespace harlo {
class ExternalProcessMultiRun;
}

// The "Result" tab of a physical line: runs the transmission-line tool on the saved definition
// and takes the W-element table it writes as the component's model file. The run button is
// also the Abort button while the tool runs.
class ResultTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT

public:
    ResultTab(ChannelComponent* component, std::shared_ptr<harlo::Logger> logger,
              ComponentPropertyDlg* dialog);
    ~ResultTab() override;

    // false: the component's `filename`; true: the table the definition names, when it exists.
    void loadValuesToWidgets(bool fromDefinition);

    QPushButton* runButton() const { return runButton_; }
    QLabel* outputLabel() const { return outputLabel_; }
    QString outputFile() const { return outputFile_; }

public slots:
    bool applyChanges();
    void cancelChanges();
    void runORLA();
    void onORLAProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    QDomElement Definition() const;

    QPointer<ComponentPropertyDlg> dialog_;
    QPointer<ChannelComponent> component_;
    QLabel* outputLabel_ = nullptr;
    QString toolPath_;
    harlo::ExternalProcessMultiRun* process_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QString outputFile_;
    bool abortRequested_ = false;
    QString runText_ = QStringLiteral("Run TOVAN");
};
