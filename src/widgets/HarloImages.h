#pragma once

namespace harlo {

// Registers the compiled-in pictures under ":/images/" (icons, splash); safe to call again.
void InitHarloImages();

}  // namespace harlo
