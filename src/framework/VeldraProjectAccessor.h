#pragma once

#include "framework/Logger.h"

#include <QDomDocument>
#include <QDomElement>
#include <QObject>

#include <list>
#include <memory>
#include <vector>

namespace harlo {

class HarloProjectXml;
class TreeDataAccessorLegacyDom;

// One channel builder of a project: its DOVEL element, the document that holds it (not owned)
// and the name of its channel component.
struct ChannelBuilderEntry {
    QDomDocument* document = nullptr;
    QDomElement channel;
    QString component;
};

// The narrow project interface of the pre-run checks and the channel synthesis. Column -1
// means the data tree's default column. Owns nothing; lives no longer than its project.
class VeldraProjectAccessor : public QObject {
    Q_OBJECT

public:
    explicit VeldraProjectAccessor(HarloProjectXml& project);

    int DefaultColumn() const;
    void SetDefaultColumn(int col);

    QDomNode FindParamNode(int guiIndex, const QString& component) const;
    std::vector<QDomNode> FindParamNodesByIndex(int guiIndex) const;
    QString NodeValue(const QDomNode& node, int column, bool use) const;
    QString ParamValue(int guiIndex, const QString& component, int column, bool use) const;
    QString ParamValueByName(const QString& name, const QString& path, int column, bool use) const;
    void SetNodeValue(QDomNode node, const QString& value, int column, bool use);
    void SetParamValue(const QString& value, int guiIndex, const QString& component, int column,
                       bool use);

    std::list<std::unique_ptr<ChannelBuilderEntry>> ChannelBuilders(
        const std::shared_ptr<Logger>& logger) const;

    static QString ParamValueByLabel(const ChannelBuilderEntry& entry, const QString& label);
    static void SetParamValueByLabel(const ChannelBuilderEntry& entry, const QString& value,
                                     const QString& label);

private:
    int Column(int column) const;

    QDomDocument* document_;
    TreeDataAccessorLegacyDom* accessor_;
};

}  // namespace harlo
