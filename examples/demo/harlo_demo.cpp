// Walks the shipped examples with the core library and says what it finds; each example
// project is written encrypted into the work folder and read back the way the workbench would.
#include "framework/FileHelpers.h"
#include "framework/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomElement>
#include <QFileInfo>

#include <memory>

namespace {

using harlo::Logger;

// Sums up a document in one line for the log. The component search covers all levels below the
// root's first "topology" child; without such a child the node list is empty and the component
// part stays blank. A root without "columns" or "rows" shows 0 for it.
QString Describe(const QDomDocument& doc) {
    const QDomElement root = doc.documentElement();
    QStringList components;
    const QDomNodeList list = root.firstChildElement("topology").elementsByTagName("component");
    for (int i = 0; i < list.size(); ++i) {
        const QDomElement c = list.at(i).toElement();
        components << QStringLiteral("%1 (%2 params)")
                          .arg(c.attribute("name"))
                          .arg(c.elementsByTagName("param").size());
    }
    // The four texts go in through one arg call, which fills all places in a single pass, so a
    // percent sign inside a component name is not taken for another place marker.
    return QStringLiteral("root %1, %2 columns, %3 splits, components: %4")
        .arg(root.tagName(), root.attribute("columns", "0"), root.attribute("rows", "0"),
             components.join(", "));
}

// Equal trees: names, attributes (in any order, as XML has them), texts and children in order.
bool SameNode(const QDomNode& a, const QDomNode& b) {
    // Once type and name agree, a test made on a alone, such as isElement, holds for b as well.
    if (a.nodeType() != b.nodeType() || a.nodeName() != b.nodeName()) return false;
    if (a.isCharacterData() && a.nodeValue() != b.nodeValue()) return false;
    if (a.isElement()) {
        const QDomNamedNodeMap left = a.attributes(), right = b.attributes();
        // With equal counts it is enough to look up each left attribute on the right: a="1" b="2"
        // matches b="2" a="1", since the lookup goes by name and not by position.
        if (left.count() != right.count()) return false;
        for (int i = 0; i < left.count(); ++i) {
            const QDomNode attribute = left.item(i);
            if (right.namedItem(attribute.nodeName()).nodeValue() != attribute.nodeValue())
                return false;
        }
    }
    // Both child lists are walked in step, and the first differing pair ends the whole comparison.
    QDomNode x = a.firstChild(), y = b.firstChild();
    for (; !x.isNull() && !y.isNull(); x = x.nextSibling(), y = y.nextSibling())
        if (!SameNode(x, y)) return false;
    // The loop stops as soon as one list runs out. Only when both ended together are the children
    // equal; a leftover on either side means an extra child.
    return x.isNull() && y.isNull();
}

// Plain example in, encrypted copy out, read back in detect mode and compared.
bool RoundTrip(const QString& plainPath, const QString& workFolder,
               const std::shared_ptr<Logger>& log) {
    QDomDocument plain;
    int mode = harlo::kReadDetect;
    if (!harlo::ReadXmlFile(plainPath, log, plain, mode)) return false;
    log->info()->Write(QStringLiteral("read %1 (mode %2, kind %3): %4")
                           .arg(plainPath)
                           .arg(mode)
                           .arg(harlo::DetectInputFileKind(plainPath))
                           .arg(Describe(plain)));

    // Only the last suffix is replaced, so "a.b.harlo" becomes "a.b.harloe". Projects of the same
    // name from different subfolders map to the same path, which works because each copy is read
    // back before the next project starts.
    const QString encryptedPath =
        QDir(workFolder).filePath(QFileInfo(plainPath).completeBaseName() + ".harloe");
    if (!harlo::SaveStringToFileMaybeEncrypted(plain.toString(1), encryptedPath, log, true))
        return false;
    log->info()->Write(QStringLiteral("wrote encrypted copy %1 (%2 bytes)")
                           .arg(encryptedPath)
                           .arg(QFileInfo(encryptedPath).size()));

    QDomDocument back;
    mode = harlo::kReadDetect;
    if (!harlo::ReadXmlFile(encryptedPath, log, back, mode)) return false;
    // Only the trees below the root elements are compared; anything before or after the root does
    // not count.
    const bool same = SameNode(back.documentElement(), plain.documentElement());
    log->info()->Write(QStringLiteral("read back %1 (mode %2, kind %3): %4, %5")
                           .arg(encryptedPath)
                           .arg(mode)
                           .arg(harlo::DetectInputFileKind(encryptedPath))
                           .arg(Describe(back))
                           .arg(same ? "same document" : "DIFFERENT document"));

    // The enciphered-project reader must refuse the plain example (the window reads plain
    // projects as they stand, through another road).
    QStringList refused;
    // The refusal's messages are collected in the list instead of the run's log, to be quoted
    // below. The list is declared before the logger that points to it, so it outlives it.
    auto quiet = std::make_shared<harlo::StringListPrefixLogger>(0, &refused);
    QDomDocument ignored;
    const bool plainOpened = harlo::ReadEncryptedXmlFile(plainPath, quiet, ignored, mode);
    log->info()->Write(
        QStringLiteral("enciphered-project reader on the plain file: %1")
            .arg(plainOpened ? "opened (unexpected)"
                             : "refused, as it should be (" + refused.join("").trimmed() + ")"));
    // Success needs all three: equal trees, the encrypted mode reported, and the plain file
    // refused.
    return same && mode == harlo::kReadEncrypted && !plainOpened;
}

}  // namespace

// Exit status: 0 when no project failed, 1 when at least one did, 2 when an argument is missing.
// Without projects the failure count stays 0, and so does the status.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    auto log = std::make_shared<harlo::StdoutPrefixLogger>(3);
    if (argc < 3) {
        log->fatal()->Write("Usage::harlo_demo <examples folder> <work folder>\n");
        return 2;
    }
    const QString examples = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    QDirIterator it(examples, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    QStringList projects;
    while (it.hasNext()) {
        const QString file = it.next();
        log->info()->Write(QStringLiteral("example: %1").arg(file));
        // The suffix must match exactly, so encrypted ".harloe" copies are counted as files but
        // never taken as projects, even when the work folder lies inside the examples folder.
        if (QFileInfo(file).suffix() == QLatin1String("harlo")) projects << file;
        ++count;
    }
    log->info()->Write(QStringLiteral("%1 example files").arg(count));

    int failures = 0;
    // The directory iterator promises no order; sorting makes the log the same from run to run.
    projects.sort();
    for (const QString& project : projects) {
        // A failed project is only counted, so the remaining ones still run.
        if (!RoundTrip(project, work, log)) ++failures;
    }
    log->info()->Write(
        QStringLiteral("%1 projects round-tripped, %2 failed").arg(projects.size()).arg(failures));
    return failures == 0 ? 0 : 1;
}
