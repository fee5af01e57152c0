#pragma once

namespace harlo {

// Lets Configuration convert legacy engine documents on load through the project converter.
// Start-up calls it once; library code of the framework cannot reach the converter itself.
void UseConverterForProjectLoads();

}  // namespace harlo
