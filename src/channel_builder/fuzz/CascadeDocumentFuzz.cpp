// libFuzzer target for the cascade functions of the canvas: any channel text, once
// parsed, must size, count, map and normalise without a crash, hang or leak.
#include "channel_builder/CascadeNormalisation.h"
#include "channel_builder/ChannelGridDocument.h"

#include <QDomDocument>

#include <cstddef>
#include <cstdint>

// The calls share one parsed document and run in a fixed order: the reading helpers first, then
// the ones that rewrite the tree. Text that is not well-formed XML ends at the parse and reaches
// none of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size)))) return 0;
    const QDomElement dovel = document.documentElement();
    cb_data::GridExtentOf(dovel);
    cb_data::SourcePortCount(dovel);
    cb_data::SinkPortCount(dovel);
    const QDomElement list = cb_data::FirstCascadeList(dovel);
    // These elements are handles on the document's own nodes, so the thru-map loop after the
    // normalisation works on the live, reordered components.
    const QList<QDomElement> components = cb_data::ElementsBelow(list, QStringLiteral("Component"));
    for (const QDomElement& link : cb_data::ElementsBelow(list, QStringLiteral("Link"))) {
        // The first and last of an empty list must not be taken; from two on they are also
        // different components.
        if (components.size() >= 2)
            cb_data::DefaultMappingFor(link, components.first(), components.last(), false);
        cb_data::RestorePreviousMapping(link);
    }
    cb_data::NormalizeCascadeList(dovel, nullptr);
    for (const QDomElement& component : components) cb_data::BuildComponentThruMap(component);
    // The links are gathered into a list before the loop starts, so replacing one in the tree does
    // not upset the iteration.
    for (QDomElement link : cb_data::ElementsBelow(list, QStringLiteral("Link")))
        if (link.attribute(QStringLiteral("type")) == QLatin1String("merge"))
            cb_data::ReplaceMergeLink(document, link);
    return 0;
}
