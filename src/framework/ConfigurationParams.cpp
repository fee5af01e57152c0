// Parameter access by GUI index and column, and the settings groups, of Configuration.
#include "framework/Configuration.h"

#include "framework/HarloProjectXml.h"
#include "framework/TreeDataAccessorLegacyDom.h"

using harlo::TreeDataAccessorLegacyDom;

// Reads the default column, so the result changes with SetDefaultColumn. Without a project the
// string is empty, which a caller can't tell from an empty value.
QString Configuration::GetParamValue(int guiIndex, const QString& component, bool use) {
    if (!project_) return QString();
    return TreeDataAccessorLegacyDom::ReadNodeColumnValue(FindParamNode(guiIndex, component),
                                                          defaultColumn_, use);
}

// This and the lookups below go through the project's tree accessor and return a null or empty
// result while no project exists, so callers need no check of their own.
QDomNode Configuration::FindParamNode(int guiIndex, const QString& component) {
    if (!project_) return QDomNode();
    return project_->dataTreeAccessor()->FindParamNode(guiIndex, component);
}

QDomNode Configuration::FindParamNodeByName(const QString& name, const QString& path) {
    if (!project_) return QDomNode();
    return project_->dataTreeAccessor()->FindParamNodeByName(name, path);
}

std::vector<QDomNode> Configuration::FindParamNodesByIndex(int guiIndex) {
    if (!project_) return {};
    return project_->dataTreeAccessor()->FindParamNodesByIndex(guiIndex);
}

QString Configuration::ParamDisplayName(int guiIndex, const QString& component) {
    if (!project_) return QString();
    return project_->dataTreeAccessor()->ParamDisplayName(guiIndex, component);
}

QString Configuration::ParamName(int guiIndex, const QString& component) {
    if (!project_) return QString();
    return project_->dataTreeAccessor()->ParamName(guiIndex, component);
}

QStringList Configuration::ParamValueList(int guiIndex, const QString& component) {
    if (!project_) return {};
    return project_->dataTreeAccessor()->ParamValueList(guiIndex, component);
}

// Does nothing without a project. Column() turns -1 into the default column before the accessor
// sees it, and any other number is passed on as given.
void Configuration::SetParamValue(const QString& value, int guiIndex, const QString& component,
                                  int column) {
    if (!project_) return;
    project_->dataTreeAccessor()->SetParamValue(value, guiIndex, component, Column(column));
}

void Configuration::SetParamColumnAttribute(const QString& attribute, const QString& value,
                                            int guiIndex, const QString& component, int column) {
    if (!project_) return;
    project_->dataTreeAccessor()->SetParamColumnAttribute(attribute, value, guiIndex, component,
                                                          Column(column));
}

void Configuration::SetNodeValue(QDomNode node, const QString& value, int column, bool use) {
    const int resolved = Column(column);
    // A null node is dropped only for a positive column. The test uses the resolved number, so -1
    // with a default column of 1 is dropped too, while column 0 still reaches the accessor.
    if (node.isNull() && resolved > 0) return;
    TreeDataAccessorLegacyDom::setNodeValue(node, value, resolved, use);
}

// Rebuilds the three settings groups from the document. Visibility is not worked out here;
// ApplyUserProfileToSettings does that from the records read.
void Configuration::ReadSettings(const QDomElement& root) {
    if (root.tagName() != QLatin1String("HARLO")) return;
    const QDomElement settings = root.firstChildElement(QStringLiteral("settings"));
    // Holds the addresses of the owning members, so that one loop can replace each group in place.
    const std::pair<QString, std::unique_ptr<SettingsGroup>*> groups[] = {
        {QStringLiteral("empirical"), &empirical_},
        {QStringLiteral("simulation"), &simulation_},
        {QStringLiteral("outputs"), &outputs_}};
    for (const auto& group : groups) {
        const QDomElement element = settings.firstChildElement(group.first);
        // The reset deletes the previous group, so a pointer obtained earlier from
        // empiricalSettings() or its siblings is dead after this and must be fetched again. A
        // group missing from the document is still created, with an empty scope and no parameters.
        group.second->reset(
            new SettingsGroup(group.first, element.attribute(QStringLiteral("tool_scope"))));
        const QDomNodeList params = element.elementsByTagName(QStringLiteral("param"));
        for (int i = 0; i < params.count(); ++i) {
            const QDomElement param = params.item(i).toElement();
            const QString name = param.attribute(QStringLiteral("name"));
            // A missing or non-numeric user_profile reads as 0, which makes the parameter visible
            // at every level from 0 up.
            auto* record =
                new ParamRecord(name, param.attribute(QStringLiteral("user_profile")).toInt());
            (*group.second)->insert(name, record);
            // The record is filled after it was inserted, through the same pointer, so the group
            // has to hold this very object.
            ReadParamColumns(record, param);
        }
    }
}

void Configuration::ReadParamColumns(ParamRecord* record, const QDomElement& param) const {
    const QDomNodeList columns = param.elementsByTagName(QStringLiteral("column"));
    for (int i = 0; i < columns.count(); ++i) {
        const QDomElement column = columns.item(i).toElement();
        // The column number comes from the "no" attribute and not from the position in the list,
        // so columns may stand in any order. A missing number reads as 0.
        record->setColumnValue(column.attribute(QStringLiteral("no")).toInt(),
                               column.attribute(QStringLiteral("value")));
    }
    // The list is optional. Its entries are the attributes of a single element, stored by name
    // because a QDomNamedNodeMap has no dependable order.
    const QDomElement valueList = param.firstChildElement(QStringLiteral("value_list"));
    if (valueList.isNull()) return;
    const QDomNamedNodeMap attributes = valueList.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        record->setValueListEntry(attribute.name(), attribute.value());
    }
}

// Has to run again after ReadSettings, a change of user level or SetToolScope, since none of these
// updates the visibility by itself in the code here.
void Configuration::ApplyUserProfileToSettings() {
    for (SettingsGroup* group : {empirical_.get(), simulation_.get(), outputs_.get()}) {
        // The groups are null until ReadSettings has run on a HARLO root.
        if (!group) continue;
        const QHash<QString, ParamRecord*> params = group->params();
        int hidden = 0;
        for (ParamRecord* record : params) {
            const bool visible = userProfile_ >= record->userProfile();
            record->setVisible(visible);
            if (!visible) ++hidden;
        }
        // A group shows only if at least one parameter is visible and its scope contains the
        // selected tool. At level 2, records with levels 1, 2 and 3 give hidden = 1 of 3, so the
        // scope decides. An empty group gives 0 of 0 and is hidden.
        group->setVisible(hidden != params.size() && group->toolScope().contains(selectedTool_));
    }
}
