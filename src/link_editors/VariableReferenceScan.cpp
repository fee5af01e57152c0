/*
 * Finds and strips %NAME% references in a project's XML. Both public functions hand a callback to
 * one shared walk over the attributes that may hold references, so reporting and removal look at
 * the same texts. The first only reads and collects names; the second rewrites attributes and
 * counts them.
 */
#include "link_editors/VariableReferenceScan.h"

#include "framework/SplitVariableReferences.h"

#include <QDomElement>
#include <QDomNodeList>

#include <functional>

namespace harlo {
namespace {

// Visits, in document order, each column value and then each channel-builder file name and
// multiplier, as (element, attribute name).
void ForEachReferencingText(const QDomDocument& document,
                            const std::function<void(QDomElement, const QString&)>& visit) {
    const QDomElement root = document.documentElement();
    const QDomNodeList columns = root.elementsByTagName(QStringLiteral("column"));
    for (int i = 0; i < columns.count(); ++i) {
        const QDomElement column = columns.item(i).toElement();
        if (column.hasAttribute(QStringLiteral("value"))) visit(column, QStringLiteral("value"));
    }
    const QDomNodeList channels = root.elementsByTagName(QStringLiteral("DOVEL"));
    for (int i = 0; i < channels.count(); ++i) {
        const QDomNodeList components =
            channels.item(i).toElement().elementsByTagName(QStringLiteral("Component"));
        for (int j = 0; j < components.count(); ++j) {
            const QDomElement component = components.item(j).toElement();
            for (const QString& attribute : {QStringLiteral("filename"), QStringLiteral("mult")})
                if (component.hasAttribute(attribute)) visit(component, attribute);
        }
    }
}

}  // namespace

QStringList MissingVariableReferences(const QDomDocument& document,
                                      const std::set<QString>& defined) {
    QStringList missing;
    ForEachReferencingText(document, [&](const QDomElement& element, const QString& attribute) {
        for (const QString& name : FindVariableReferences(element.attribute(attribute))) {
            // With only A defined, the text %A%/%B% adds B; a later text that also holds %B% adds
            // nothing more.
            if (!name.isEmpty() && defined.count(name) == 0 && !missing.contains(name))
                missing << name;
        }
    });
    return missing;
}

// QDomDocument is a handle on shared nodes, so the by-value parameter still edits the caller's
// document.
int RemoveVariableReferences(QDomDocument document, const QStringList& names) {
    int changed = 0;
    ForEachReferencingText(document, [&](QDomElement element, const QString& attribute) {
        QString text = element.attribute(attribute);
        const QString before = text;
        // An empty name would become the pattern %% and delete those characters, so it is skipped.
        // Removing A from %A%/run_%B% leaves /run_%B%.
        for (const QString& name : names)
            if (!name.isEmpty()) text.remove(QLatin1Char('%') + name + QLatin1Char('%'));
        // A text counts once however many references it loses, and an unchanged one is not written
        // back.
        if (text == before) return;
        element.setAttribute(attribute, text);
        ++changed;
    });
    return changed;
}

}  // namespace harlo
