/*
 * Turns the text of a downloaded index page into entries of the topic map, first evening out line
 * ends and blanks so that each entry is one line split at a comma.
 */
#include "widgets/help/HelpTopics.h"

#include <QList>

namespace harlo {
namespace {

// One pass is not enough: four blanks become two, and only the next pass leaves one. `to` must not
// contain `from`, or the loop would never end.
void ReplaceUntilGone(QByteArray& data, const QByteArray& from, const QByteArray& to) {
    while (data.contains(from)) data.replace(from, to);
}

QByteArray Normalised(QByteArray data) {
    data.replace("\r\n", "\n");
    data.replace("\t", "");
    data.replace("<br>", "\n");
    ReplaceUntilGone(data, "  ", " ");
    data.replace(", ", ",");
    data.replace("\n \n", "\n");
    ReplaceUntilGone(data, "\n\n", "\n");
    if (!data.endsWith('\n')) data.append('\n');
    return data;
}

}  // namespace

QString HelpGuideKind(int page) {
    static const char* const kinds[] = {"Advanced", "Training", "Getting Started",
                                        "Parameter Reference"};
    return page >= 0 && page < 4 ? QString::fromLatin1(kinds[page]) : QString();
}

int ParseHelpIndexPage(const QByteArray& raw, int page, HelpTopicMap& topics) {
    const QByteArray data = Normalised(raw);
    // Normalised ends its result with a line break, so an empty page arrives here as one
    // character.
    if (data.size() <= 1) return 0;
    int added = 0;
    for (const QByteArray& line : data.split('\n')) {
        // Only the first comma splits; later ones stay in the tail.
        const int comma = line.indexOf(',');
        if (comma < 0) continue;
        QString key = QString::fromUtf8(line.left(comma)).toLower().trimmed();
        const QString tail = QString::fromUtf8(line.mid(comma + 1)).trimmed();
        if (key.startsWith(QLatin1String("chapter")) || key.startsWith(QLatin1String("section"))) {
            // "chapter 3: heat flux" is filed under "heat flux".
            const QStringList pieces = key.split(QLatin1Char(':'));
            if (pieces.size() < 2) continue;
            key = pieces.at(1).trimmed();
        }
        topics.insert(key, HelpTopic{tail, page});
        ++added;
    }
    return added;
}

}  // namespace harlo
