/*
 * Emits the instantiations that the header declares extern, for each element type in its list.
 */
#include "streamkit/Properties.h"

namespace quendel::kit::device {

#define QUENDEL_KIT_INSTANTIATE(T)     \
    template class TScalarProperty<T>; \
    template class TVectorProperty<T>;
QUENDEL_KIT_PROPERTY_TYPES(QUENDEL_KIT_INSTANTIATE)
#undef QUENDEL_KIT_INSTANTIATE

}  // namespace quendel::kit::device
