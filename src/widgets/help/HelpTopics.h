#pragma once

#include <QByteArray>
#include <QMultiMap>
#include <QString>

namespace harlo {

// One entry of the help topic index: the page to append to the help base address and the
// index page (guide) it was listed in.
struct HelpTopic {
    QString tail;
    int page = 0;
};

// Lower-case topic text -> topics; several guides may list the same topic.
using HelpTopicMap = QMultiMap<QString, HelpTopic>;

// Guide kind shown for an index page: "Advanced", "Training", "Getting Started",
// "Parameter Reference"; empty for an index outside 0..3.
QString HelpGuideKind(int page);

// Files the "topic, page" lines of one downloaded index page under `page`. Lines without a
// comma, and chapter or section headings without a colon, are skipped. Gives the number of
// topics added.
int ParseHelpIndexPage(const QByteArray& data, int page, HelpTopicMap& topics);

}  // namespace harlo
