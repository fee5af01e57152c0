#pragma once

#include "property_dialogs/PropertyDialog.h"

class ChannelBuilder;
class XTalkTab;

// The property dialog of a data channel of the link topology: the "ISI/XTalk" tab in front of
// the Advanced tab. Its signals relay those of the embedded channel builder.
class DCPropertyDlg : public PropertyDialog {
    Q_OBJECT
public:
    // The window argument is kept for the callers' symmetry with the other dialogs; unused.
    DCPropertyDlg(std::shared_ptr<harlo::Logger> logger, QWidget* mainWindow,
                  const QString& componentName, bool singleColumn);
    ~DCPropertyDlg() override;

    XTalkTab* xtalkTab() const { return tab_; }
    // The tab's embedded builder; null before the first onSynthesizeChannel.
    ChannelBuilder* channelBuilder() const;
    // Creates (or raises) the builder and checks "Channel building".
    void onSynthesizeChannel();
    // Runs the builder's synthesis headless over the split range ("first:last"), on the farm
    // or locally. False, with an ERROR, when there is no builder to run.
    bool synthesizeChannel(const QString& splits, bool farm);

    void loadXmlValuesToWidgets() override;

signals:
    void channelSynthesisStarted();
    void channelSynthesisFinished();
    void synthesizedChannelForSplit(int split);
    void dovelOptionsChanged();

public slots:
    void cancelChanges() override;

private slots:
    void loadXmlValues();
    void validateChanges();

private:
    bool singleColumn_;
    XTalkTab* tab_ = nullptr;
};
