/*
 * Reads and writes a project's param values by passing look-ups to its tree accessor and applying
 * that class's static column rules to the nodes found. A column of -1 is replaced by the
 * accessor's default before those rules see it. Channel builders take another path:
 * ChannelBuilders lists the active ones, and the label functions read and write their params
 * directly, without columns. Writes made here change the DOM without the accessor's
 * DataHasBeenChanged signal.
 */
#include "framework/VeldraProjectAccessor.h"

#include "framework/HarloProjectXml.h"
#include "framework/TreeDataAccessorLegacyDom.h"

namespace harlo {
namespace {

constexpr int kChannelBuilderIndex = 10;

// Searches all descendants of the channel, not just its children. The first param with the label
// wins, and no match gives a null element.
QDomElement ParamByLabel(const ChannelBuilderEntry& entry, const QString& label) {
    const QDomNodeList params = entry.channel.elementsByTagName(QStringLiteral("param"));
    for (int i = 0; i < params.count(); ++i) {
        const QDomElement param = params.item(i).toElement();
        if (param.attribute(QStringLiteral("label")) == label) return param;
    }
    return {};
}

}  // namespace

VeldraProjectAccessor::VeldraProjectAccessor(HarloProjectXml& project)
    : QObject(nullptr), document_(project.document()), accessor_(project.dataTreeAccessor()) {}

int VeldraProjectAccessor::DefaultColumn() const {
    return accessor_->DefaultColumn();
}

void VeldraProjectAccessor::SetDefaultColumn(int col) {
    // A column outside the document's range is logged by the accessor and selects column 1.
    accessor_->onDefaultColChange(col);
}

int VeldraProjectAccessor::Column(int column) const {
    return column == -1 ? accessor_->DefaultColumn() : column;
}

QDomNode VeldraProjectAccessor::FindParamNode(int guiIndex, const QString& component) const {
    return accessor_->FindParamNode(guiIndex, component);
}

std::vector<QDomNode> VeldraProjectAccessor::FindParamNodesByIndex(int guiIndex) const {
    return accessor_->FindParamNodesByIndex(guiIndex);
}

QString VeldraProjectAccessor::NodeValue(const QDomNode& node, int column, bool use) const {
    return TreeDataAccessorLegacyDom::ReadNodeColumnValue(node, Column(column), use);
}

QString VeldraProjectAccessor::ParamValue(int guiIndex, const QString& component, int column,
                                          bool use) const {
    // A failed look-up hands on a null node, which reads as a null string; by the value alone,
    // callers cannot tell a missing param from one without a value.
    return NodeValue(FindParamNode(guiIndex, component), column, use);
}

QString VeldraProjectAccessor::ParamValueByName(const QString& name, const QString& path,
                                                int column, bool use) const {
    return NodeValue(accessor_->FindParamNodeByName(name, path), column, use);
}

void VeldraProjectAccessor::SetNodeValue(QDomNode node, const QString& value, int column,
                                         bool use) {
    // A failed look-up ends here quietly, before the column is checked. For a node that exists, a
    // column of 0 or less, once -1 is resolved, throws std::invalid_argument.
    if (node.isNull()) return;
    TreeDataAccessorLegacyDom::setNodeValue(node, value, Column(column), use);
}

void VeldraProjectAccessor::SetParamValue(const QString& value, int guiIndex,
                                          const QString& component, int column, bool use) {
    SetNodeValue(FindParamNode(guiIndex, component), value, column, use);
}

std::list<std::unique_ptr<ChannelBuilderEntry>> VeldraProjectAccessor::ChannelBuilders(
    const std::shared_ptr<Logger>& logger) const {
    std::list<std::unique_ptr<ChannelBuilderEntry>> entries;
    const QDomNodeList channels =
        document_->documentElement().elementsByTagName(QStringLiteral("DOVEL"));
    for (int i = 0; i < channels.count(); ++i) {
        const QDomElement channel = channels.item(i).toElement();
        const QDomElement owner = channel.parentNode().toElement();
        const QString component = owner.attribute(QStringLiteral("name"));
        // The name must not be empty: FindParamNode would take an empty component as no
        // restriction and return the last param with this index in the whole document.
        if (owner.isNull() || component.isEmpty()) continue;
        const QDomNode param = FindParamNode(kChannelBuilderIndex, component);
        if (param.isNull()) continue;
        // Only the exact text "1" makes a builder active; the others are logged and left out. The
        // logger is used without a null test, so callers must pass one.
        if (param.toElement().attribute(QStringLiteral("from_channel_builder")) ==
            QLatin1String("1")) {
            logger->info()->Write(
                QStringLiteral("Found 'active' channel builder under component %1\n")
                    .arg(component));
            // The entry's channel refers to the live DOM, so SetParamValueByLabel on it edits the
            // project document.
            entries.push_back(std::make_unique<ChannelBuilderEntry>(
                ChannelBuilderEntry{document_, channel, component}));
        } else {
            logger->info()->Write(
                QStringLiteral("Found 'non-active' channel builder under component %1\n")
                    .arg(component));
        }
    }
    return entries;
}

QString VeldraProjectAccessor::ParamValueByLabel(const ChannelBuilderEntry& entry,
                                                 const QString& label) {
    // An unknown label gives a null element, whose attribute reads as an empty string.
    return ParamByLabel(entry, label).attribute(QStringLiteral("value"));
}

void VeldraProjectAccessor::SetParamValueByLabel(const ChannelBuilderEntry& entry,
                                                 const QString& value, const QString& label) {
    QDomElement param = ParamByLabel(entry, label);
    // Sets the attribute on the param itself, not on a column element; an unknown label changes
    // nothing.
    if (!param.isNull()) param.setAttribute(QStringLiteral("value"), value);
}

}  // namespace harlo
