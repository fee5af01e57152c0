#include "channel_builder/canvas/CanvasResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitCanvasIcons() {
    Q_INIT_RESOURCE(canvas_icons);
}

namespace cb_canvas {

void InitCanvasResources() {
    static const bool done = (InitCanvasIcons(), true);
    Q_UNUSED(done);
}

}  // namespace cb_canvas
