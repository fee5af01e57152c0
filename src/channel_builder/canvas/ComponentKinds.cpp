/*
 * Holds the fixed tables of component kinds and model property badges, with lookups by linear
 * search. The lookups for kinds return pointers into static storage, which callers must not free,
 * or null when nothing matches.
 */
#include "channel_builder/canvas/ComponentKinds.h"

#include <iterator>

namespace cb_canvas {

namespace {

// The order here is the order of the palette. Source and Sink are absent, so looking them up gives
// null; their icons come from SourceIcon and SinkIcon.
const KindInfo kKinds[] = {
    {ComponentType::Spar, "S-parameter", "Spar", ":/images/sparameter.svg", "1", ""},
    {ComponentType::Welement, "W-element tline", "Welement", ":/images/w-element.svg", "1*0.0254",
     ""},
    {ComponentType::Subcircuit, "Subcircuit", "Subcircuit", ":/images/subcircuit.svg", "1", ""},
    {ComponentType::PhysicalTLine, "Physical tline", "PhysicalTLine", ":/images/physicalTline.svg",
     "1*0.0254", ":/images/stripline.svg"},
    {ComponentType::LumpedRLC, "Lumped RLC", "LumpedRLC", ":/images/lumpedRLC.svg", "1", ""},
    {ComponentType::IdealJunction, "Ideal Junction", "IdealJunction", ":/images/idealT.svg", "1",
     ""},
};

struct Badge {
    const char* modelProperty;
    const char* resource;
};

const Badge kBadges[] = {
    {"Via", ":/images/via.svg"},
    {"Connector", ":/images/connector.svg"},
    {"PTH", ":/images/package_via.svg"},
    {"Cable", ":/images/cable.svg"},
    {"Flex", ":/images/flex.svg"},
    {"Capacitor", ":/images/cap.svg"},
    {"uVia", ":/images/uvia.svg"},
    {"Routing", ":/images/routing.svg"},
    {"Microstrip", ":/images/microstrip.svg"},
    {"Stripline", ":/images/stripline.svg"},
};

}  // namespace

// Matches the displayed label, such as "S-parameter", whereas KindByType expects the type text
// "Spar".
const KindInfo* KindByLabel(const QString& label) {
    for (const KindInfo& kind : kKinds)
        if (label == QLatin1String(kind.label)) return &kind;
    return nullptr;
}

const KindInfo* KindByType(const QString& type) {
    for (const KindInfo& kind : kKinds)
        if (type == QLatin1String(kind.type)) return &kind;
    return nullptr;
}

// count is written without a test, so it must not be null.
const KindInfo* PaletteKinds(int* count) {
    *count = int(std::size(kKinds));
    return kKinds;
}

QString SourceIcon() {
    return QStringLiteral(":/images/source.svg");
}
QString SinkIcon() {
    return QStringLiteral(":/images/sink.svg");
}

// The comparison is exact and case-sensitive: "Via" finds its badge, "via" gives an empty string.
QString BadgeForModelProperty(const QString& modelProperty) {
    for (const Badge& badge : kBadges)
        if (modelProperty == QLatin1String(badge.modelProperty))
            return QString::fromLatin1(badge.resource);
    return {};
}

// Takes an int because components store their kind as one.
bool IsTerminal(int kind) {
    return kind == int(ComponentType::Source) || kind == int(ComponentType::Sink);
}

}  // namespace cb_canvas
