/*
 * Builds the component model of the topology diagram from the project's DOM document, then decides
 * what the user may see of it and writes its summary texts. readTopology fills the registry
 * through readComponent and, once the components exist, attaches composite models to them by name.
 * The visibility pass compares each record's user profile and tool scope with the current settings
 * in Configuration. The summary pass starts from the scene instead of the registry, and relies on
 * the DOM node that readComponent left on an item. Reading also writes into the document, where
 * missing defaults are filled in.
 */
#include "link_model/GuiConfiguration.h"

#include "framework/CompositeModelRecord.h"
#include "framework/Configuration.h"
#include "framework/DomWalk.h"
#include "framework/ParamHelpers.h"
#include "link_model/Component.h"
#include "widgets/tables/GuiTables.h"

#include <QGraphicsScene>
#include <QSet>

#include <cmath>
#include <functional>
#include <utility>

namespace {

// Collects the matches into a list before the caller sees them, so a caller may append to the tree
// while looping, as FillVeldraSectionDefaults does.
QList<QDomElement> ElementsBelow(const QDomNode& node, const char* tag) {
    QList<QDomElement> found;
    harlo::ForEachElementBelow(node, QLatin1String(tag), [&found](const QDomElement& e) {
        found << e;
        return true;
    });
    return found;
}

// Looks at immediate children only, which keeps the parameters of a nested model apart from those
// of the component around it.
QList<QDomElement> DirectChildren(const QDomElement& element, const QString& tag) {
    QList<QDomElement> found;
    for (QDomElement c = element.firstChildElement(tag); !c.isNull();
         c = c.nextSiblingElement(tag))
        found << c;
    return found;
}

// Judges the parameters of a model: sets their visible flags; true when all lie above the level.
bool AllParamsAbove(const QHash<QString, ParamRecord*>& params, int level) {
    // The count is of profiles strictly above the level, so a profile equal to it stays visible.
    // With level 5 and profiles 3, 5 and 7, two records are shown, above is 1 and the result is
    // false. An empty hash gives 0 == 0, hence true: a model without parameters counts as hidden.
    // Callers depend on the flags set here as well as on the result.
    int above = 0;
    for (ParamRecord* record : params) {
        record->setVisible(level >= record->userProfile());
        if (record->userProfile() > level) ++above;
    }
    return above == params.size();
}

}  // namespace

GuiConfiguration* GuiConfiguration::instance() {
    // Created on the first call and never deleted, so the registry is not torn down by static
    // destruction at program exit.
    static GuiConfiguration* holder = new GuiConfiguration();
    return holder;
}

// Returns false only when no TX or no RX component has been met by the end of a topology's
// components; that return also skips its composite models and the topologies after it. A document
// with another root element is left alone and counts as success.
bool GuiConfiguration::readTopology(const QDomDocument& document) {
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("HARLO")) return true;
    // Both flags live outside the loop, so a TX or RX found in one topology still counts for the
    // next one.
    bool metTx = false;
    bool metRx = false;
    for (const QDomElement& topology : ElementsBelow(root, "topology")) {
        // Each topology replaces the registry, so after a document with several the last one read
        // is the one that remains.
        registry_ = std::make_unique<NamedMap<Component>>(topology.attribute(QStringLiteral("name")));
        for (const QDomElement& component : ElementsBelow(topology, "component")) {
            readComponent(component);
            const QString type = component.attribute(QStringLiteral("type"));
            metTx = metTx || type == QLatin1String("TX");
            metRx = metRx || type == QLatin1String("RX");
        }
        if (!metTx || !metRx) return false;
        // Composite models come second because they find their components by name in the registry
        // filled just above.
        for (const QDomElement& composite : ElementsBelow(topology, "composite_model"))
            readCompositeModel(composite);
    }
    return true;
}

// Works for a first read and for a repeated one: a known name keeps its item, and with it the
// item's identity in the scene, while its settings, parameters and models are replaced. Without a
// registry it does nothing, so readTopology has to have created one.
void GuiConfiguration::readComponent(const QDomElement& element) {
    if (!registry_) return;
    const QString name = element.attribute(QStringLiteral("name"));
    const QString previous = element.attribute(QStringLiteral("previous"));
    const QString next = element.attribute(QStringLiteral("next"));
    const QString toolScope = element.attribute(QStringLiteral("tool_scope"));
    Component* item = registry_->value(name);
    if (item) {
        item->setPrevious(previous);
        item->setNext(next);
        // Splitting an empty string would give a list holding one empty entry, which is not an
        // empty list; updateComponentVisibility takes an empty scope to mean every tool. A scope
        // of "a:b" becomes two entries.
        item->setToolScope(toolScope.isEmpty() ? QStringList() : toolScope.split(QLatin1Char(':')));
        // The old records go before the loops below insert new ones, so a parameter dropped from
        // the document does not linger on the item.
        item->deleteParams();
        item->deleteModels();
    } else {
        item = new Component(name, element.attribute(QStringLiteral("type")), previous, next,
                             toolScope);
        registry_->insert(name, item);
    }
    // salientDataSummary later reads the label and salient_data attributes from this node, so it
    // has to be renewed on each read.
    item->setDomNode(element);
    item->setPos(element.attribute(QStringLiteral("xloc")).toDouble(),
                 element.attribute(QStringLiteral("yloc")).toDouble());
    if (previous == QLatin1String("-1")) registry_->appendKey(name);
    item->setUserProfile(element.attribute(QStringLiteral("user_profile")).toInt());

    QString selected;
    const QDomElement selection = element.firstChildElement(QStringLiteral("model_selection"));
    for (const QDomElement& column : ElementsBelow(selection, "column")) {
        const int no = column.attribute(QStringLiteral("no")).toInt();
        const QString use = column.attribute(QStringLiteral("use"));
        item->setModelSelection(no, use);
        // Column 1 decides the selected model; without such a column the selection is set to an
        // empty string.
        if (no == 1) selected = use;
    }
    item->setSelectedModel(selected);

    for (const QDomElement& param : DirectChildren(element, QStringLiteral("param")))
        ReadParam(param, true, [item](const QString& n, ParamRecord* r) { item->insertParam(n, r); });
    for (const QDomElement& modelElement : DirectChildren(element, QStringLiteral("model"))) {
        const QString modelName = modelElement.attribute(QStringLiteral("name"));
        auto* model = new ModelRecord(modelName, modelElement.attribute(QStringLiteral("tool_scope")));
        item->insertModel(modelName, model);
        for (const QDomElement& param : DirectChildren(modelElement, QStringLiteral("param")))
            ReadParam(param, true, [model](const QString& n, ParamRecord* r) { model->insert(n, r); });
    }
    const QDomElement ami = element.firstChildElement(QStringLiteral("ami"));
    if (!ami.isNull()) FillVeldraSectionDefaults(ami);
}

// Creates the record, fills its columns and only then hands it to the store callback, which
// decides whether it lands in a component, a model or a composite model.
void GuiConfiguration::ReadParam(const QDomElement& param, bool integratorRule,
                                 const std::function<void(const QString&, ParamRecord*)>& store) {
    const QString name = param.attribute(QStringLiteral("name"));
    if (integratorRule && name == QLatin1String("Integrator") &&
        !param.hasAttribute(QStringLiteral("gui_index"))) {
        // QDom elements are handles to shared nodes, so writing through this copy changes the
        // project's document, and the const param sees the new attribute too. It is set before
        // ReadParamColumns reads the element.
        QDomElement writable = param;
        writable.setAttribute(QStringLiteral("gui_index"), QStringLiteral("108"));
    }
    auto* record = new ParamRecord(name, param.attribute(QStringLiteral("user_profile")).toInt());
    Configuration::instance()->ReadParamColumns(record, param);
    store(name, record);
}

// Adds to the document each default parameter that a matching section lacks; parameters already
// there keep their values. Running it again adds nothing, since the names are then present.
void GuiConfiguration::FillVeldraSectionDefaults(const QDomElement& ami) {
    QDomDocument document = ami.ownerDocument();
    for (const QDomElement& amicomp : ElementsBelow(ami, "amicomp")) {
        const int maxcol = amicomp.attribute(QStringLiteral("maxcol")).toInt();
        QList<QDomElement> sections = ElementsBelow(amicomp, "section");
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
            QDomElement section = *it;
            if (section.attribute(QStringLiteral("name")) != QLatin1String("Veldra section"))
                continue;
            QSet<QString> present;
            for (const QDomElement& param : ElementsBelow(section, "param"))
                if (param.hasAttribute(QStringLiteral("name")))
                    present.insert(param.attribute(QStringLiteral("name")));
            for (const auto& row : harlo::VeldraSectionDefaults()) {
                const QString& name = row.first;
                if (present.contains(name)) continue;
                QDomElement param = document.createElement(QStringLiteral("param"));
                param.setAttribute(QStringLiteral("name"), name);
                // The default goes into every column from col1 to maxcol. With maxcol 3 the
                // element gets col1, col2 and col3; a missing or unreadable maxcol reads as 0 and
                // leaves only the name.
                for (int i = 1; i <= maxcol; ++i)
                    param.setAttribute(QStringLiteral("col%1").arg(i), row.second);
                if (section.appendChild(param).isNull())
                    logger_->warning()->Write(QStringLiteral("Null QDomNode operation result.\n"));
            }
        }
    }
}

void GuiConfiguration::readCompositeModel(const QDomElement& element) {
    if (!registry_) return;
    const QString name = element.attribute(QStringLiteral("name"));
    auto record = std::make_shared<CompositeModelRecord>(
        name, element.attribute(QStringLiteral("tool_scope")));
    const QDomElement valueList = element.firstChildElement(QStringLiteral("use"))
                                      .firstChildElement(QStringLiteral("value_list"));
    if (!valueList.isNull()) {
        QStringList values;
        const QDomNamedNodeMap attributes = valueList.attributes();
        // Only the attribute values are kept; their names are dropped.
        for (int i = 0; i < attributes.count(); ++i) values << attributes.item(i).toAttr().value();
        record->setValueList(values);
    }
    for (const QDomElement& param : ElementsBelow(element, "param"))
        ReadParam(param, false,
                  [&record](const QString& n, ParamRecord* r) { record->insert(n, r); });
    // Shared by the listed components; freed with the last of them (or here, when none).
    for (const QString& componentName :
         element.attribute(QStringLiteral("component_list")).split(QLatin1Char(','))) {
        // Names that are not in the registry are skipped. The list is split at commas without
        // trimming, so a space after a comma becomes part of the name looked up.
        if (Component* item = registry_->value(componentName))
            item->insertCompositeModel(name, record);
    }
}

void GuiConfiguration::updateComponentVisibility(Component* item) {
    if (!item) return;
    Configuration* config = Configuration::instance();
    const int level = config->userProfile();
    const QString tool = config->toolScope();
    // From profile 7 upwards the component is hidden whatever the user's level, and the flags of
    // its models and parameters stay as they were.
    if (item->userProfile() >= 7) {
        item->setVisible(false);
        return;
    }
    const QString type = item->typeName();
    if (type == QLatin1String("DATA_CHANNEL") || type == QLatin1String("CLK_CHANNEL")) {
        // Channels are judged by their own parameters, not by models: one parameter within the
        // level is enough to show them, and a channel with none is hidden.
        item->setVisible(!AllParamsAbove(item->params(), level));
        return;
    }
    const QHash<QString, ModelRecord*> models = item->models();
    // This case must come before the count below, where a component without models gives 0 == 0
    // and is hidden. At level 5 it is shown instead.
    if (models.isEmpty() && level == 5) {
        item->setVisible(true);
        return;
    }
    int hidden = 0;
    for (ModelRecord* model : models) {
        if (AllParamsAbove(model->params(), level)) {
            model->setSelected(false);
            ++hidden;
        } else {
            // An empty scope means different things here: a model without one is never selected,
            // while a component without one is shown for every tool.
            model->setSelected(!model->toolScope().isEmpty() && model->toolScope().contains(tool));
        }
    }
    if (hidden == models.size())
        item->setVisible(false);
    else
        item->setVisible(item->toolScope().isEmpty() || item->toolScope().contains(tool));
    // Composite models get their selected flag but have no say in the component's visibility,
    // which is settled by now.
    for (const std::shared_ptr<ModelRecord>& composite : item->compositeModels()) {
        const bool allAbove = AllParamsAbove(composite->params(), level);
        composite->setSelected(!allAbove && composite->toolScope().contains(tool));
    }
}

void GuiConfiguration::updateAllComponentVisibility() {
    if (registry_)
        for (Component* item : registry_->hash()) updateComponentVisibility(item);
    // Runs even when no topology has been read, as the settings do not depend on the registry.
    Configuration::instance()->ApplyUserProfileToSettings();
}

void GuiConfiguration::salientDataSummary() {
    if (!scene_) return;
    for (QGraphicsItem* graphics : scene_->items(Qt::DescendingOrder)) {
        // The scene also holds links and their control points, so the type must be checked before
        // the static_cast.
        if (graphics->type() != Component::kItemType) continue;
        auto* item = static_cast<Component*>(graphics);
        const QDomElement element = item->domNode().toElement();
        const QString salient = element.attribute(QStringLiteral("salient_data"));
        const QString label = element.attribute(QStringLiteral("label"));
        // A component with neither attribute keeps the label text it already has.
        if (salient.isEmpty() && label.isEmpty()) continue;
        item->setLabelText(Summary(item, label, salient));
    }
}

QString GuiConfiguration::Summary(Component* item, const QString& label,
                                  const QString& salient) const {
    Configuration* config = Configuration::instance();
    const QString name = item->name();
    const QString owner = name == QLatin1String("TX") ? QString() : name;
    QStringList values;
    for (const QString& entry : salient.split(QLatin1Char(','))) {
        const QDomNode node = config->FindParamNode(entry.toInt(), owner);
        // A parameter that is not found still adds an empty string, because the code below picks
        // values by their position in the list.
        values << (node.isNull() ? QString()
                                 : config->SubstituteSplit(
                                       GetNodeColumnValue(node, config->defaultColumn(), false), 1));
    }
    // Positions count from 1, and one past the end reads as empty. With two entries in
    // salient_data, value(2) is the second and value(4) is an empty string.
    auto value = [&values](int i) { return i <= values.size() ? values[i - 1] : QString(); };
    QString summary = label.isEmpty() ? QString() : QStringLiteral("%1\n").arg(label);

    if (name == QLatin1String("TX")) {
        // The values come from the project file, so they are read as numbers, never run as a
        // script; without two numbers there is no UI line.
        bool okA = false;
        bool okB = false;
        const double a = value(1).toDouble(&okA);
        const double b = value(2).toDouble(&okB);
        const double ui = a * b * 1e12;
        if (okA && okB && std::isfinite(ui))
            summary += QStringLiteral("UI = %1 ps\n").arg(QString::number(ui));
    } else if (name == QLatin1String("DATA_CHANNEL") || name == QLatin1String("DATA_CHANNEL2")) {
        summary += QStringLiteral("XTalk channels = %1\n")
                       .arg(value(1).isEmpty() ? QStringLiteral("0") : value(1));
    } else if (name == QLatin1String("RX")) {
        // The choice "other" counts as enabled only under this pair of methods; with any other
        // pair it reads as disabled, as does an empty value.
        const bool otherPair = config->signalingMethod() == QLatin1String("empirical") &&
                               config->clockingMethod() == QLatin1String("analytical");
        const bool dfe = value(1) == QLatin1String("tap placement") ||
                         value(1) == QLatin1String("coefficient magnitude") ||
                         (value(4) == QLatin1String("other") && otherPair);
        const bool ctle = value(3) == QLatin1String("pole/zero") ||
                          value(3) == QLatin1String("frequency table") ||
                          (value(6) == QLatin1String("other") && otherPair);
        summary += QStringLiteral("%1%2%3\n")
                       .arg(dfe ? QStringLiteral("DFE = Enabled\n") : QStringLiteral("DFE = Disabled\n"),
                            QString(),
                            ctle ? QStringLiteral("CTLE = Enabled") : QStringLiteral("CTLE = Disabled"));
    }
    return summary;
}
