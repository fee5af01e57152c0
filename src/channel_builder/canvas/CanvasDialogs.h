#pragma once

#include "channel_builder/canvas/ComponentKinds.h"
#include "framework/Logger.h"

#include <QDialog>

#include <functional>
#include <memory>

class ChannelBuilderScene;
class ChannelComponent;
class ChannelConnection;

namespace cb_canvas {

// The dialogs opened from the canvas belong to the tiers above it; the window gives the scene
// these makers. A dialog that keeps an item must hold it in a QPointer: a reload deletes items.
// Without a maker the double-click opens nothing.
struct CanvasDialogMakers {
    // The component property dialog, without parent.
    std::function<QDialog*(ChannelComponent*, std::shared_ptr<harlo::Logger>)> component;
    // The connection dialog, without parent, titled "Connection Properties".
    std::function<QDialog*(ChannelConnection*)> connection;
    // Reloads the connection dialog from its link (captions, port lists, mapping).
    std::function<void(QDialog*)> refreshConnection;
    // The modeless Source or Sink table window.
    std::function<QDialog*(ChannelBuilderScene*, ComponentType)> terminal;
    // Refills it from the scene's current Source or Sink item, each time it is shown.
    std::function<void(QDialog*, ChannelComponent*)> refreshTerminal;
};

}  // namespace cb_canvas
