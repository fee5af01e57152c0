// libFuzzer target for the port-tracking output the DOVEL engine writes: any file must split into
// lines, give a count and look its cells up in a channel without a crash or hang.
#include "channel_builder/PortTracking.h"

#include <QDomDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines =
        cb_data::PortTrackingLines(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    cb_data::PortTrackingCount(lines);
    QDomDocument document;
    document.setContent(
        QStringLiteral("<DOVEL><CascadeList><Component row='1' column='2'/>"
                       "</CascadeList></DOVEL>"));
    for (int i = 2; i < lines.size() && i < 64; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        cb_data::ComponentAtCellField(document.documentElement(), fields.value(2));
        cb_data::PortTrackingNodeText(QString(), fields.value(1), fields.value(2));
    }
    return 0;
}
