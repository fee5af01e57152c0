#pragma once

#include "channel_builder/canvas/CanvasDialogs.h"
#include "channel_builder/canvas/ChannelComponent.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace harlo {
class CpTableWidget;
}

// The nodes by which the channel leaves the Source or enters the Sink, one row per port with
// the port and cell of the component at the other end. Read-only view of the channel document.
class TerminalTab : public QWidget {
    Q_OBJECT

public:
    // The scene replaces its Source and Sink on every reload; the tab is pointed at the new one.
    void setEndItem(ChannelComponent* item) { endItem_ = item; }
    ChannelComponent* endItem() const { return endItem_; }
    void populate();

    QLabel* countLabel() const { return nodeCountLabel_; }
    harlo::CpTableWidget* table() const { return connectionTable_; }

protected:
    TerminalTab(ChannelComponent* endItem, bool sink);

private:
    QLabel* nodeCountLabel_ = nullptr;
    harlo::CpTableWidget* connectionTable_ = nullptr;
    QPointer<ChannelComponent> endItem_;
    bool sink_;
};

class SourceTab : public TerminalTab {
    Q_OBJECT
public:
    explicit SourceTab(ChannelComponent* source) : TerminalTab(source, false) {}
};

class SinkTab : public TerminalTab {
    Q_OBJECT
public:
    explicit SinkTab(ChannelComponent* sink) : TerminalTab(sink, true) {}
};

namespace cb_dialog {

// Puts the Source and Sink windows into the makers that the window hands to the canvas.
void AddTerminalTables(cb_canvas::CanvasDialogMakers& makers);

}  // namespace cb_dialog
