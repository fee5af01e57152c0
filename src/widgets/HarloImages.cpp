#include "widgets/HarloImages.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be called from the global namespace.
static void InitImagesResource() {
    Q_INIT_RESOURCE(harlo_images);
}

namespace harlo {

void InitHarloImages() {
    static const bool registered = (InitImagesResource(), true);
    (void)registered;
}

}  // namespace harlo
