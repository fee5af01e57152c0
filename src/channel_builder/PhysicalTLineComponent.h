#pragma once

#include "channel_builder/CBComponent.h"

namespace cb_data {

// A line defined by its geometry: its model table is made by the transmission-line tool from
// the definition file, into a folder keyed by the definition's content.
class PhysicalTLineComponent : public CBNode {
public:
    int Validate(const CbRunSettings& settings, const Logger& logger) override;
    bool ResolvePaths(const CbRunSettings& settings, const Logger& logger) override;
    // Writes the definition with the split's values beside it ("line.xml" -> "line_2.xml")
    // and points the block at that copy.
    bool ReplaceSplitVariables(const CbRunSettings& settings, int split,
                               const harlo::SplitVariablesTable* table,
                               const Logger& logger) override;

    QString tline_definition;

protected:
    std::vector<Field> Fields() override;

private:
    int GenerateTable(const CbRunSettings& settings, const QString& definition,
                      const QString& table, const Logger& logger);
};

// Gives the definition file its own output folder named by a 7-character key of its content
// (without `Orla_output` and `exepath`), rewrites those two in the file and returns
// "<folder>/<modelname>.tab"; empty on failure. `exepath` always becomes our own runner, so
// a shared definition file never chooses a program to run.
QString AssignTlineOutputFolder(const CbRunSettings& settings, const QString& definitionPath,
                                const std::shared_ptr<harlo::Logger>& logger);

}  // namespace cb_data
