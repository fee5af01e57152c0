#pragma once

#include "framework/LoggableObject.h"

#include <QString>
#include <QWizard>

#include <memory>

class ChannelBuilderScene;
class ISIXtalkPage;
class NodeAssignmentPage;
class SplitsForSynthesisPage;

namespace cb_wizard {
class WizardPrompts;
}

// "Channel Synthesis Setup Wizard": the last dialog before a synthesis. With a port-tracking
// input file it runs port tracking while it is built and asks for the insertion-loss and
// crosstalk paths (pages 1 and 2) and the split range (page 4); without one, only the split range.
// Finish writes the choices into the data channel's parameters, the channel options and the scene.
class CBSetupWizard : public QWizard, public harlo::LoggableObject {
    Q_OBJECT

public:
    enum PageId { kNodePage = 1, kCrosstalkPage = 2, kSplitPage = 4 };

    // Null prompts: real message boxes and menus.
    CBSetupWizard(ChannelBuilderScene* scene, const QString& resultDirectory,
                  std::shared_ptr<harlo::Logger> logger, const QString& portTrackingFile,
                  QWidget* parent = nullptr, const QString& builderSuffix = QString(),
                  cb_wizard::WizardPrompts* prompts = nullptr);
    ~CBSetupWizard() override;

    // Finish: the wizard's results go into the project, the channel options and the scene.
    void accept() override;

    NodeAssignmentPage* nodePage() const { return nodePage_; }
    ISIXtalkPage* crosstalkPage() const { return isiPage_; }
    SplitsForSynthesisPage* splitPage() const { return splitPage_; }
    bool splitOnly() const { return splitOnly_; }

private:
    QString componentName() const;
    void writePathAssignment();

    NodeAssignmentPage* nodePage_ = nullptr;
    ChannelBuilderScene* scene_;
    ISIXtalkPage* isiPage_ = nullptr;
    SplitsForSynthesisPage* splitPage_ = nullptr;
    bool splitOnly_;
};
