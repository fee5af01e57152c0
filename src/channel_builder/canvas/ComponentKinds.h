#pragma once

#include <QString>

// Kind of a canvas item; 1 to 4, 6 and 7 are also the `type` of a Component element.
enum class ComponentType : int {
    Source = 0,
    Spar = 1,
    Welement = 2,
    LumpedRLC = 3,
    PhysicalTLine = 4,
    Sink = 5,
    Subcircuit = 6,
    IdealJunction = 7,
};

namespace cb_canvas {

// One row of the kind table: what a palette label, a Component type and an icon have in common.
struct KindInfo {
    ComponentType kind;
    const char* label;  // palette label, drag payload
    const char* type;   // `type` attribute of the Component element
    const char* icon;   // icon resource
    const char* mult;   // `mult` of a dropped component
    const char* badge;  // badge of a dropped component, or empty
};

// The six regular kinds in palette order; null for a label or type that names none of them.
const KindInfo* KindByLabel(const QString& label);
const KindInfo* KindByType(const QString& type);
const KindInfo* PaletteKinds(int* count);

// Icon of a terminal.
QString SourceIcon();
QString SinkIcon();
// Badge resource of a model property (exact match), or empty.
QString BadgeForModelProperty(const QString& modelProperty);

bool IsTerminal(int kind);

}  // namespace cb_canvas
