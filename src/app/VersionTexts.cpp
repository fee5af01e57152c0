/*
 * Serves fixed texts as references to function-local statics, each built on first call.
 */
#include "app/VersionTexts.h"

#include "app/BuildInfo.h"

namespace harlo {

const QString& ProgramVersionText() {
    static const QString text("4.200.15");
    return text;
}

const QString& LongProductName() {
    static const QString text("Harlo Link Workbench");
    return text;
}

const QString& BuildText() {
    // One arg() call fills both places, so a "%2" inside the stamp would stay literal.
    static const QString text =
        QString("external build: %1 UTC %2").arg(HARLO_BUILD_STAMP, HARLO_SOURCE_REVISION);
    return text;
}

}  // namespace harlo
