#pragma once

#include "framework/Logger.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <memory>

namespace cb_data {

// How reading a transmission-line definition file ended.
enum class TlineLoadResult { Loaded, CannotOpen, BadXml, NotDefinition };

// The "Input File Error" text of a refused file; empty for Loaded.
QString TlineLoadErrorText(TlineLoadResult result);

// Replaces the document with the definition in the file (an empty path: a new definition with
// the defaults), converts the older layout, upgrades a document without `plot_only`, copies the
// component's `mult` into `tline_length` and moves the plating values into `Stackup`. A refused
// file leaves the document empty. Warnings go to the logger; nothing is saved.
TlineLoadResult LoadTlineDefinition(QDomDocument& document, const QString& resolvedPath,
                                    const QString& mult,
                                    const std::shared_ptr<harlo::Logger>& logger);

// The same on a document already parsed from the file (or an empty one for a new definition).
void NormaliseTlineDefinition(QDomDocument& document, bool fromFile, const QString& mult,
                              const std::shared_ptr<harlo::Logger>& logger);

// One stack-up design: the combo text, `stackup_type`, the component's `model_property`, the
// cross-section picture and the canvas badge (empty: the badge stays).
struct StackupDesign {
    const char* text;
    const char* type;
    const char* modelProperty;
    const char* picture;
    const char* badge;
};
constexpr int kStackupDesignCount = 4;
const StackupDesign& StackupDesignAt(int index);
// Index of the design with that `stackup_type`, -1 for none.
int StackupDesignIndexOfType(const QString& type);
// Index of the design with that combo text (exact), -1 for none.
int StackupDesignIndexOfText(const QString& text);

// The five roughness entries of the Electricals tab, bottom, top, left and right, bottom plane,
// top plane, read from the per-surface form or the older single level.
constexpr int kRoughnessSurfaces = 5;
QStringList RoughnessLevels(const QDomElement& root);
// Writes the five levels in the per-surface form (positions 1 to 5) and drops the older level;
// creates `Autotune` and `Traces` when missing.
void WriteRoughnessLevels(QDomElement root, const QStringList& levels);
// "Spheres: <level x 3.222 + 46.778>" of a roughness entry; empty for an empty entry.
QString SphereLabelText(const QString& level);

// `victim_conductor` for a conductor count: "1 2" below 4 conductors (or no number), else "3 4".
QString VictimConductors(const QString& conductors);

}  // namespace cb_data
