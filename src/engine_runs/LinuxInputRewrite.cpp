/*
 * Rewrites an XML engine input file in place so that its paths suit the Linux host. The file is
 * read into a DOM tree, one PathMapper goes over the tab and ami attributes, the work directory is
 * set, and the tree is saved only when no path was refused. The mapper collects refusals instead
 * of stopping at the first, so the error can list them together. Element handles share the
 * document's nodes, so a change made in a helper lands in the tree that is saved.
 */
#include "engine_runs/LinuxInputRewrite.h"

#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/WorkDirPaths.h"

#include <QDir>
#include <QDomDocument>
#include <QRegularExpression>

#include <vector>

namespace harlo {
namespace {

// Maps the paths inside attribute values; remembers the values the farm mapping refused.
class PathMapper {
public:
    // The new text of one path value, or a null text when it is not a path to map.
    QString MapOne(const QString& value) {
        static const QRegularExpression slash(QStringLiteral("[\\\\/]"));
        // Needed beside the absolute-path test, because Qt on Linux does not take a drive letter
        // as the start of an absolute path.
        static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
        const QString trimmed = value.trimmed();
        if (!trimmed.contains(slash)) return QString();
        // A slash alone does not make a path: a/b stays as it is, while ./a.s4p, /data/a.s4p and
        // C:\data\a.s4p go on to the mapping.
        if (!trimmed.startsWith(QLatin1Char('.')) && !IsWorkDirTildePath(trimmed) &&
            !QDir::isAbsolutePath(trimmed) && !drive.match(trimmed).hasMatch())
            return QString();
        const QString mapped = Configuration::instance()->ResolvePathForRun(trimmed);
        // An empty answer is a refusal. The null text makes the callers keep the old value, and
        // the entry in refused_ later prevents the save.
        if (mapped.isEmpty()) {
            refused_ << trimmed;
            return QString();
        }
        return mapped;
    }

    // Rewrites a value that may hold several paths (quoted, or separated by "," or ";");
    // everything between the paths stays. True when something changed.
    bool Rewrite(QString& value) {
        // Only the text between the quotes is captured: in './a.txt',5 the unit is ./a.txt, and
        // the quotes, the comma and the 5 stay.
        static const QRegularExpression quoted(QStringLiteral("['\"](.*?)['\"]"));
        static const QRegularExpression oneLine(QStringLiteral("(\\A.+\\Z)"));
        std::vector<std::pair<int, int>> units;
        auto it = quoted.globalMatch(value);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            units.emplace_back(m.capturedStart(1), m.capturedLength(1));
        }
        // Without quotes the value as a whole is one unit. The dot matches no line break, so
        // unquoted text that runs over several lines is left alone.
        if (units.empty()) {
            const QRegularExpressionMatch m = oneLine.match(value);
            if (!m.hasMatch()) return false;
            units.emplace_back(m.capturedStart(1), m.capturedLength(1));
        }
        bool changed = false;
        // From the back, so the earlier offsets stay right.
        for (auto unit = units.rbegin(); unit != units.rend(); ++unit) {
            QString text = value.mid(unit->first, unit->second);
            if (RewriteUnit(text)) {
                value.replace(unit->first, unit->second, text);
                changed = true;
            }
        }
        return changed;
    }

    const QStringList& refused() const { return refused_; }

private:
    bool RewriteUnit(QString& unit) {
        static const QRegularExpression separator(QStringLiteral("[,;]"));
        // A capture starts after leading blanks and ends before the separator: ./a;./b gives items
        // at offsets 0 and 4, each 3 long.
        static const QRegularExpression item(QStringLiteral("\\s*(.*?)(?:[,;]|\\Z)"));
        if (!unit.contains(separator)) {
            const QString mapped = MapOne(unit);
            if (mapped.isNull()) return false;
            unit = mapped;
            return true;
        }
        std::vector<std::pair<int, int>> items;
        auto it = item.globalMatch(unit);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Two separators in a row, or the end of the text, give empty captures that hold no
            // path.
            if (m.capturedLength(1) > 0)
                items.emplace_back(m.capturedStart(1), m.capturedLength(1));
        }
        bool changed = false;
        // Back to front here too: if ./a were replaced by a longer path first, offset 4 would no
        // longer be the start of ./b.
        for (auto at = items.rbegin(); at != items.rend(); ++at) {
            const QString mapped = MapOne(unit.mid(at->first, at->second));
            if (mapped.isNull()) continue;
            unit.replace(at->first, at->second, mapped);
            changed = true;
        }
        return changed;
    }

    QStringList refused_;
};

// Finds matches at any depth, not just direct children. A null parent gives an empty list, so the
// loops simply skip a section that the input does not have.
std::vector<QDomElement> ElementsBelow(const QDomElement& parent, const QString& tag) {
    std::vector<QDomElement> elements;
    const QDomNodeList found = parent.elementsByTagName(tag);
    for (int i = 0; i < found.count(); ++i) elements.push_back(found.item(i).toElement());
    return elements;
}

void RewriteAttribute(QDomElement element, const QString& name, PathMapper& mapper) {
    QString value = element.attribute(name);
    // A missing attribute reads as empty, so this never adds one to an element.
    if (!value.isEmpty() && mapper.Rewrite(value)) element.setAttribute(name, value);
}

void RewriteTabs(const QDomElement& root, PathMapper& mapper) {
    for (const QDomElement& tab : ElementsBelow(root, QStringLiteral("tab"))) {
        for (const QDomElement& param : ElementsBelow(tab, QStringLiteral("param")))
            for (const QDomElement& column : ElementsBelow(param, QStringLiteral("column")))
                RewriteAttribute(column, QStringLiteral("value"), mapper);
        const QString name = tab.attribute(QStringLiteral("name"));
        if (name == QLatin1String("sweep table")) {
            for (const QDomElement& row : ElementsBelow(tab, QStringLiteral("row"))) {
                const QDomNamedNodeMap attributes = row.attributes();
                // RewriteAttribute changes only attributes that already exist, so the map keeps
                // its size while the loop runs over it.
                for (int i = 0; i < attributes.count(); ++i) {
                    const QString attribute = attributes.item(i).nodeName();
                    if (attribute.contains(QLatin1String("value")))
                        RewriteAttribute(row, attribute, mapper);
                }
            }
        } else if (name == QLatin1String("analytical")) {
            // CSV output is switched on whatever the input said; only the first param with this
            // label is changed.
            for (const QDomElement& param : ElementsBelow(tab, QStringLiteral("param"))) {
                if (param.attribute(QStringLiteral("label")) != "CSV output file enable") continue;
                for (QDomElement column : ElementsBelow(param, QStringLiteral("column")))
                    column.setAttribute(QStringLiteral("value"), QStringLiteral("enable"));
                break;
            }
        }
    }
}

void RewriteAmi(const QDomElement& root, PathMapper& mapper) {
    const QDomElement ami = root.firstChildElement(QStringLiteral("ami"));
    for (QDomElement component : ElementsBelow(ami, QStringLiteral("amicomp"))) {
        // This attribute is taken as one single path, without the splitting at quotes, commas and
        // semicolons that col1 gets below.
        const QString mapped = mapper.MapOne(component.attribute(QStringLiteral("file")));
        if (!mapped.isNull()) component.setAttribute(QStringLiteral("file"), mapped);
    }
    for (const QDomElement& section : ElementsBelow(ami, QStringLiteral("section")))
        for (const QDomElement& param : ElementsBelow(section, QStringLiteral("param")))
            RewriteAttribute(param, QStringLiteral("col1"), mapper);
}

}  // namespace

bool RewriteWithLinuxSpecifics(const QString& inputFile, const std::shared_ptr<Logger>& logger,
                               const QString& linuxWorkDirectory) {
    // The mapper resolves paths through Configuration and never sees the folder passed in, which
    // goes only into the workdir attribute. A folder that differs from the configured one is
    // therefore logged, but still written.
    const QString projectFolder =
        Configuration::instance()->linuxTolvarAttribute(QStringLiteral("linux_work_directory"));
    QString workDirectory = linuxWorkDirectory;
    if (workDirectory.isEmpty()) {
        workDirectory = projectFolder;
    } else if (workDirectory != projectFolder) {
        logger->warning()->Write(QStringLiteral("RewriteWithLinuxSpecifics was called with "
                                                "linux_wdir:'%1' different from "
                                                "Environment::linux_work_directory '%2'\n")
                                     .arg(workDirectory, projectFolder));
    }
    QDomDocument document;
    // Filled in by ReadXmlFile and checked at the save, so that an input read as encrypted is
    // written back encrypted.
    int mode = kReadDetect;
    if (!ReadXmlFile(inputFile, logger, document, mode)) return false;

    const QDomElement root = document.documentElement();
    PathMapper mapper;
    RewriteTabs(root, mapper);
    RewriteAmi(root, mapper);
    root.firstChildElement(QStringLiteral("simulation"))
        .setAttribute(QStringLiteral("workdir"), workDirectory);
    // A path the farm host cannot be given would leave the engine reading nothing or the
    // wrong file; the run must not start on such an input.
    if (!mapper.refused().isEmpty()) {
        logger->error()->Write(QStringLiteral("RewriteWithLinuxSpecifics could not map these "
                                              "paths for the Linux host, the input %1 is left "
                                              "unchanged:\n%2\n")
                                   .arg(QDir::toNativeSeparators(inputFile),
                                        mapper.refused().join(QLatin1Char('\n'))));
        return false;
    }
    return SaveStringToFileMaybeEncrypted(document.toString(1), inputFile, logger,
                                          mode == kReadEncrypted);
}

}  // namespace harlo
