#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>
#include <optional>

namespace harlo {

class Logger;

// The transmitter's PRBS pattern as the project keeps it: a `prbs` element of the component
// with one `column` per simulation column holding the order, the seed, the pattern length and
// the "User defined" tick. The engine reads the pattern from "PRBS<N>.txt" (or the coded
// "PRBSEncode<N>.txt") in the work folder; that file is written from the section, so two
// projects in one folder each run with their own pattern. Readers that know no section skip
// the element.
struct PrbsSettings {
    int order = 0;
    // The register the pattern starts from, `order` characters "0"/"1".
    QString seed;
    // The last index L: the pattern holds L + 1 bits.
    int length = 0;
    bool userDefined = false;

    // An order the generator takes, a seed of that many bits with a 1, a length it makes.
    bool complete() const;
    bool operator==(const PrbsSettings& other) const;
};

// 2^N - 1 below order 25, else 10000000.
int PrbsDefaultLength(int order);

// "PRBS<N>.txt", or "PRBSEncode<N>.txt" for the 8b/10b-coded pattern.
QString PrbsPatternFileName(int order, bool encoded);

// The column's settings of the component's section; none when it has no such column.
std::optional<PrbsSettings> ReadPrbsSection(const QDomElement& component, int column);
// Writes (or replaces) the column's settings, adding the section when it is missing.
void WritePrbsSection(QDomElement component, int column, const PrbsSettings& settings);

// What a pattern file named "PRBS<N>.txt" or "PRBSEncode<N>.txt" holds, for projects saved
// before the section: the order from the name, the length and the seed from the bits (only for
// the uncoded file, and only when they are such a sequence). A file of another name is taken
// when its 2^N bits are the sequence of order N; none otherwise.
std::optional<PrbsSettings> PrbsSettingsFromPatternFile(const QString& path);

// The pattern the engine reads: L + 1 bits, or "0" and floor(L / 10) code groups when coded.
// Empty for incomplete settings.
QString PrbsPatternText(const PrbsSettings& settings, bool encoded);

// The engine's pattern files of one component, written from its section: for every column whose
// coding switch is "enable" and whose bit-stream file is named "PRBS<N>.txt" or
// "PRBSEncode<N>.txt" after that column's order, the file is written into `folder` and the
// bit-stream parameter is pointed at it. A file the user named otherwise is left alone. False
// when a file could not be written (the logger says why).
bool WriteComponentPrbsPatterns(QDomElement component, const QString& folder,
                                const std::shared_ptr<Logger>& logger);
// The same for every component of the project, before a run.
bool WriteProjectPrbsPatterns(const QDomDocument& document, const QString& folder,
                              const std::shared_ptr<Logger>& logger);

// Projects saved before the section: every column whose bit-stream file is a PRBS pattern
// (`source` "prbs") that can be read back gets its section from that file, relative paths
// taken from `projectFolder`. Nothing is written to disk.
void StorePrbsSectionsFromPatternFiles(const QDomDocument& document, const QString& projectFolder);

}  // namespace harlo
