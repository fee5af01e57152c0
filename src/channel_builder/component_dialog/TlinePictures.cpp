#include "channel_builder/component_dialog/TlinePictures.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitTlinePictureResources() {
    Q_INIT_RESOURCE(tline_pictures);
}

namespace cb_dialog {

void InitTlinePictures() {
    static const bool done = (InitTlinePictureResources(), true);
    Q_UNUSED(done);
}

}  // namespace cb_dialog
