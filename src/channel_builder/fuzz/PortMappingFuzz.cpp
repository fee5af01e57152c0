// libFuzzer target for the port-mapping grammar: any mapping text from a channel file must read,
// renumber and count used ports without a crash, hang or runaway allocation.
#include "channel_builder/PortMapping.h"

#include <QDomDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bytes that are not valid UTF-8 become replacement characters, so the grammar is given a text
    // for any input.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    for (auto reading : {cb_data::TokenReading::Stored, cb_data::TokenReading::Cleaned}) {
        cb_data::MappingPorts(text, cb_data::MappingSide::Out, reading);
        cb_data::MappingPorts(text, cb_data::MappingSide::In, reading);
    }
    QDomDocument document;
    QDomElement list = document.createElement(QStringLiteral("CascadeList"));
    document.appendChild(list);
    // The list holds handles on the nodes appended below, so an attribute written through one of
    // them shows in the document too.
    QList<QDomElement> links;
    // The order fixes the indices used below: 0 and 3 are src links, 1 is the sink and 2 the
    // merge. Both mapping attributes get the same text, so whichever one a link type reads, it
    // reads the input.
    for (const char* type : {"src", "sink", "merge", "src"}) {
        QDomElement link = document.createElement(QStringLiteral("Link"));
        link.setAttribute(QStringLiteral("type"), QLatin1String(type));
        link.setAttribute(QStringLiteral("port_mapping"), text);
        link.setAttribute(QStringLiteral("to_port_mapping"), text);
        list.appendChild(link);
        links << link;
    }
    // Read before any mapping is applied, so these ports still come from the untouched input.
    const QStringList ports = cb_data::CurrentInputPorts(links[0]);
    cb_data::ApplyMapping(links[3], cb_data::CurrentOutputPorts(links[2]), ports);
    cb_data::ApplyMapping(links[1], ports, {});
    QDomElement component = document.createElement(QStringLiteral("Component"));
    // The one component and the one list of links stand on both sides of the call, and the
    // attribute read next is taken back from that component.
    cb_data::UpdateUsedPorts(component, links, component, links);
    cb_data::OtherUseList(component.attribute(QStringLiteral("right_used_ports")), ports);
    return 0;
}
