#pragma once

namespace cb_canvas {

// Registers the canvas icons; a static library's resources stay out of the program otherwise.
void InitCanvasResources();

}  // namespace cb_canvas
