/*
 * Keeps a component's PRBS settings in its `prbs` element, turns them into the bit files that the
 * bit-stream parameter names, and reads such files back into settings. Before a run, data goes
 * from the section through PrbsPatternText, which runs the generator and, if asked, the 8b/10b
 * coder, to a file in the given folder. For older projects the path is reversed: file name and
 * bits give settings, stored when complete() accepts them. The XML tree is the shared state; QDom
 * handles passed by value still edit the same nodes.
 */
#include "framework/PrbsSection.h"

#include "framework/Encode8b10b.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/ParamHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/Prbs.h"
#include "framework/ProjectDocumentLayout.h"
#include "framework/RegularFileRead.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace harlo {
namespace {

const QString kSection = QStringLiteral("prbs");
const QString kColumn = QStringLiteral("column");
constexpr int kCodingSwitch = 20;
constexpr int kBitStreamFile = 21;

// The component's parameter of that index, directly below it or in one of its models.
QDomElement ParamOf(const QDomElement& component, int guiIndex) {
    // Indexes are compared as text, so a gui_index written "020" would not match 20.
    // elementsByTagName lists descendants in document order, and the first match wins.
    const QString index = QString::number(guiIndex);
    const QDomNodeList params = component.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.size(); ++i) {
        const QDomElement param = params.at(i).toElement();
        if (param.attribute(QStringLiteral("gui_index")) == index) return param;
    }
    // A null element has no columns and empty attributes, so the callers' loops simply do not run.
    return {};
}

// The order and coding a pattern file's name gives; order 0 for another name.
std::pair<int, bool> NamedPattern(const QString& path) {
    // "PRBSEncode7.txt" gives {7, true} and "PRBS7.txt" gives {7, false}. A number too large for
    // int makes toInt return 0, which then reads as another name.
    static const QRegularExpression named(QStringLiteral("^PRBS(Encode)?(\\d+)\\.txt$"));
    const QRegularExpressionMatch match = named.match(QFileInfo(path).fileName());
    if (!match.hasMatch()) return {0, false};
    return {match.captured(2).toInt(), !match.captured(1).isEmpty()};
}

bool IsBitText(const QString& text) {
    for (const QChar c : text)
        if (c != QLatin1Char('0') && c != QLatin1Char('1')) return false;
    return true;
}

}  // namespace

// Guards PrbsPatternText: a seed of exactly `order` characters keeps its copy loop in range, and
// the order and length limits are those GeneratePrbs enforces. A seed without a "1" is rejected
// because the register would stay zero.
bool PrbsSettings::complete() const {
    return order >= 2 && order <= kMaxPrbsOrder && seed.size() == order && IsBitText(seed) &&
           seed.contains(QLatin1Char('1')) && length >= 0 && length <= kMaxPrbsLastIndex;
}

bool PrbsSettings::operator==(const PrbsSettings& other) const {
    return order == other.order && seed == other.seed && length == other.length &&
           userDefined == other.userDefined;
}

int PrbsDefaultLength(int order) {
    // Order 7 gives 127 and order 24 gives 16777215, exactly kMaxPrbsLastIndex. From order 25 on,
    // 2^N - 1 would exceed that limit; the fixed length stays below it.
    if (order < 25) return static_cast<int>(std::pow(2.0, order) - 1);
    return 10000000;
}

QString PrbsPatternFileName(int order, bool encoded) {
    return QStringLiteral("%1%2.txt")
        .arg(encoded ? QStringLiteral("PRBSEncode") : QStringLiteral("PRBS"))
        .arg(order);
}

std::optional<PrbsSettings> ReadPrbsSection(const QDomElement& component, int column) {
    const QDomElement entry = FindColumnByNumber(component.firstChildElement(kSection), column);
    if (entry.isNull()) return std::nullopt;
    PrbsSettings settings;
    settings.order = entry.attribute(QStringLiteral("order")).toInt();
    settings.seed = entry.attribute(QStringLiteral("seed"));
    settings.length = entry.attribute(QStringLiteral("length")).toInt();
    settings.userDefined = entry.attribute(QStringLiteral("user_defined")) == QLatin1String("true");
    return settings;
}

void WritePrbsSection(QDomElement component, int column, const PrbsSettings& settings) {
    if (component.isNull()) return;
    QDomDocument document = component.ownerDocument();
    QDomElement section = component.firstChildElement(kSection);
    if (section.isNull())
        section = component.appendChild(document.createElement(kSection)).toElement();
    QDomElement entry = FindColumnByNumber(section, column);
    if (entry.isNull()) {
        entry = section.appendChild(document.createElement(kColumn)).toElement();
        entry.setAttribute(QStringLiteral("no"), column);
    }
    entry.setAttribute(QStringLiteral("order"), settings.order);
    entry.setAttribute(QStringLiteral("seed"), settings.seed);
    entry.setAttribute(QStringLiteral("length"), settings.length);
    entry.setAttribute(QStringLiteral("user_defined"),
                       settings.userDefined ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace {

// A pattern kept under a name of the user's own: the order of its own length (2^N bits) whose
// sequence it is; 0 when it is none.
int OrderOfUnnamedPattern(const QString& pattern) {
    // The size is compared first, so 128 characters are tried as order 7 alone. Orders 25 to 30
    // share one default length, so a text of 10000001 characters is tried against them in turn,
    // lowest first.
    for (int order = 2; order <= kMaxPrbsOrder; ++order)
        if (PrbsDefaultLength(order) + 1 == pattern.size() &&
            !PrbsSeedOf(order, pattern).isEmpty())
            return order;
    return 0;
}

}  // namespace

// Gives nothing when the name's order is out of range or unnamed bits fit no order, and settings
// without a seed when the file is coded or its bits do not decode. A returned value therefore
// still needs the complete() test.
std::optional<PrbsSettings> PrbsSettingsFromPatternFile(const QString& path) {
    auto [order, encoded] = NamedPattern(path);
    const bool named = order != 0;
    if (named && (order < 2 || order > kMaxPrbsOrder)) return std::nullopt;
    PrbsSettings settings;
    settings.order = order;
    settings.length = PrbsDefaultLength(order);
    if (encoded) return settings;  // the coded bits do not give the seed back
    // The bound is the size of the longest pattern, 16777215 + 1 characters. A failed read leaves
    // the pattern empty, which ends in no order or no seed.
    const RegularFileRead read = ReadRegularFile(path, qint64(kMaxPrbsLastIndex) + 1);
    const QString pattern = read.ok() ? QString::fromLatin1(read.bytes) : QString();
    if (!named) {
        settings.order = order = OrderOfUnnamedPattern(pattern);
        if (order == 0) return std::nullopt;
        settings.length = PrbsDefaultLength(order);
    }
    const QString seed = PrbsSeedOf(order, pattern);
    if (seed.isEmpty()) return settings;
    settings.seed = seed;
    // 128 characters under order 7 give length 127, the default; 101 characters give 100, which
    // sets userDefined.
    settings.length = pattern.size() - 1;
    // A length other than the order's own was typed by the user.
    settings.userDefined = settings.length != PrbsDefaultLength(order);
    return settings;
}

QString PrbsPatternText(const PrbsSettings& settings, bool encoded) {
    if (!settings.complete()) return QString();
    std::vector<unsigned char> reg(static_cast<std::size_t>(settings.order) + 1, 0);
    for (int i = 0; i < settings.order; ++i)
        reg[i] = settings.seed.at(i) == QLatin1Char('1') ? 1 : 0;
    QString bits;
    if (!GeneratePrbs(settings.order, settings.length, bits, reg.data(), reg.size())) return {};
    if (!encoded) return bits;
    // The coder takes the bits as numbers 0 and 1, not as characters. The L + 1 bits are followed
    // by one spare zero element, and the last index L is passed beside the buffer's size.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(bits.size()) + 1, 0);
    for (int i = 0; i < bits.size(); ++i) buffer[i] = bits.at(i) == QLatin1Char('1') ? 1 : 0;
    QString coded;
    if (!Encode8b10b(buffer.data(), buffer.size(), coded, settings.length)) return {};
    return coded;
}

bool WriteComponentPrbsPatterns(QDomElement component, const QString& folder,
                                const std::shared_ptr<Logger>& logger) {
    const QDomElement coding = ParamOf(component, kCodingSwitch);
    const QDomElement file = ParamOf(component, kBitStreamFile);
    bool written = true;
    for (QDomElement column = file.firstChildElement(kColumn); !column.isNull();
         column = column.nextSiblingElement(kColumn)) {
        const int no = column.attribute(QStringLiteral("no")).toInt();
        if (GetNodeColumnValue(coding, no, false) != QLatin1String("enable")) continue;
        const std::optional<PrbsSettings> settings = ReadPrbsSection(component, no);
        if (!settings || !settings->complete()) continue;
        const QString named = column.attribute(QStringLiteral("value"));
        const auto [order, encoded] = NamedPattern(named);
        // Another name has order 0, which no complete settings hold, so it is skipped here too, as
        // is "PRBS9.txt" beside a section of order 7.
        if (order != settings->order) continue;
        // The name is rebuilt from the number, so "old/PRBS07.txt" becomes "PRBS7.txt" directly in
        // `folder`.
        const QString target =
            QDir::cleanPath(folder + QLatin1Char('/') + PrbsPatternFileName(order, encoded));
        if (!SaveStringToFileMaybeEncrypted(PrbsPatternText(*settings, encoded), target, logger,
                                            false)) {
            // The parameter keeps its old value, so it never points at a file that was not
            // written; the other columns are still tried.
            written = false;
            continue;
        }
        // A project copied from another folder still named the pattern there.
        if (QDir::cleanPath(MakeAbsolutePath(named, folder)) != target)
            column.setAttribute(QStringLiteral("value"), target);
    }
    return written;
}

bool WriteProjectPrbsPatterns(const QDomDocument& document, const QString& folder,
                              const std::shared_ptr<Logger>& logger) {
    bool written = true;
    // The call stands left of && so that components after a failed one are still written.
    for (QDomElement component : layout::Components(document))
        written = WriteComponentPrbsPatterns(component, folder, logger) && written;
    return written;
}

void StorePrbsSectionsFromPatternFiles(const QDomDocument& document, const QString& projectFolder) {
    for (QDomElement component : layout::Components(document)) {
        const QDomElement file = ParamOf(component, kBitStreamFile);
        if (file.attribute(QStringLiteral("source")) != QLatin1String("prbs")) continue;
        for (QDomElement column = file.firstChildElement(kColumn); !column.isNull();
             column = column.nextSiblingElement(kColumn)) {
            const int no = column.attribute(QStringLiteral("no")).toInt();
            // An existing section wins over the file, so running this again changes nothing
            // already stored.
            if (ReadPrbsSection(component, no)) continue;
            const QString named = column.attribute(QStringLiteral("value"));
            if (named.isEmpty()) continue;
            const std::optional<PrbsSettings> settings =
                PrbsSettingsFromPatternFile(MakeAbsolutePath(named, projectFolder));
            // A coded or undecodable file yields settings without a seed; storing them would make
            // the check above skip the column from then on.
            if (settings && settings->complete()) WritePrbsSection(component, no, *settings);
        }
    }
}

}  // namespace harlo
