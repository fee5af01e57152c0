/*
 * Builds value texts in two steps: members are trimmed and, where the gui id asks for it, put in
 * giga units, then joined, bracketed and given their unit.
 */
#include "property_dialogs/ComposedValue.h"

#include <QLocale>

QString FormatGigaValue(const QString& text) {
    const double value = text.toDouble();  // 0 when the text is no number
    return QStringLiteral("%1e9").arg(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

QString ComposeGroupValue(const QStringList& memberTexts, const QString& separator, bool uiUnits,
                          int guiId) {
    QStringList parts;
    for (const QString& member : memberTexts) {
        const QString part = member.trimmed();
        // A blank member takes its separator with it: "1", "" and "3" joined by a space give "[1
        // 3]".
        if (part.isEmpty()) continue;
        parts << ((guiId == 83 || guiId == 85) ? FormatGigaValue(part) : part);
    }
    QString text = QStringLiteral("[%1]").arg(parts.join(separator).trimmed());
    if (uiUnits) {
        text.remove(QStringLiteral("*UI"), Qt::CaseSensitive);
        text += QStringLiteral("*UI");
    }
    if (guiId == 141 && text == QLatin1String("[::]*UI")) text = QStringLiteral("[0]");
    return text;
}
