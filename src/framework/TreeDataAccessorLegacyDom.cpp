/*
 * Turns the param and model_selection elements of a project DOM into a tree of items and answers
 * look-ups by GUI index or by name. Rebuild collects the elements, groups them under path items
 * and fills two maps with raw pointers to items that root_ owns. A look-up takes the candidates of
 * one key from a map and lets SelectItemByPath choose among them; a miss is logged and comes back
 * as null or empty. Writes go through the item found and then emit DataHasBeenChanged. A new
 * document enters through onDataReset, which replaces the tree and both maps together.
 */
#include "framework/TreeDataAccessorLegacyDom.h"

#include "framework/ModelSelectionDataTreeItem.h"
#include "framework/PathDataTreeItem.h"
#include "framework/WholeWord.h"

#include <QDomElement>
#include <QtGlobal>

#include <queue>

namespace harlo {
namespace {

const char kByIndex[] = "index";
const char kByName[] = "name";

// Groups consecutive elements of one parent under one path item of the root, as both passes of
// a rebuild do. Returns the items made, in document order.
template <typename Item>
std::vector<Item*> AppendGrouped(PathDataTreeItem* root, const std::vector<QDomElement>& elements) {
    std::vector<Item*> made;
    made.reserve(elements.size());
    QDomNode currentParent;
    PathDataTreeItem* currentPath = nullptr;
    for (const QDomElement& element : elements) {
        const QDomNode parent = element.parentNode();
        // Only the previous element's parent is compared, so params of one parent that are
        // interrupted by another parent's are split: parents A, A, B, A give three path items, for
        // A, B and A.
        if (currentPath == nullptr || parent != currentParent) {
            currentParent = parent;
            auto path = std::make_unique<PathDataTreeItem>(parent, root);
            currentPath = path.get();
            root->AppendChild(std::move(path));
        }
        auto item = std::make_unique<Item>(element, currentPath);
        // The raw pointer is taken before the move hands the item to its path item; the item
        // itself does not move, so the pointer lasts as long as the tree.
        made.push_back(item.get());
        currentPath->AppendChild(std::move(item));
    }
    return made;
}

// All elements named param and model_selection below the node, each list in document order.
void CollectParamsAndSelections(const QDomNode& top, std::vector<QDomElement>* params,
                                std::vector<QDomElement>* selections) {
    // A pre-order walk without recursion, so both lists come out in document order. The top node
    // itself is not tested, and a null top ends the walk at once.
    QDomNode current = top.firstChild();
    while (!current.isNull()) {
        if (current.isElement()) {
            const QString tag = current.nodeName();
            if (tag == QLatin1String("param")) {
                params->push_back(current.toElement());
            } else if (tag == QLatin1String("model_selection")) {
                selections->push_back(current.toElement());
            }
        }
        // Matched elements are entered too, so a param nested in another param is also collected.
        if (current.hasChildNodes()) {
            current = current.firstChild();
            continue;
        }
        // After a leaf, climb to the nearest ancestor that has a next sibling. Stopping at top
        // keeps the walk from running on into top's own siblings.
        while (current.nextSibling().isNull()) {
            current = current.parentNode();
            if (current.isNull() || current == top) return;
        }
        current = current.nextSibling();
    }
}

}  // namespace

// QDomDocument copies share one underlying document, so edits made through this tree show in the
// caller's document as well.
TreeDataAccessorLegacyDom::TreeDataAccessorLegacyDom(QDomDocument document,
                                                     std::shared_ptr<Logger> logger,
                                                     QObject* parent)
    : IDataTreeAccessor(parent),
      LoggableObject(std::move(logger)),
      document_(document),
      root_(std::make_unique<PathDataTreeItem>(QDomNode(), nullptr)) {
    // Over a null document the tree stays an empty root, so RootItem is never null.
    Rebuild();
}

// Defined here because the header only forward-declares PathDataTreeItem, and the unique_ptr needs
// the complete type to delete it.
TreeDataAccessorLegacyDom::~TreeDataAccessorLegacyDom() = default;

IDataTreeItem* TreeDataAccessorLegacyDom::RootItem() const {
    return root_.get();
}

int TreeDataAccessorLegacyDom::DefaultColumn() const {
    return defaultColumn_;
}

// The count is read from the root element once and kept while it is positive. A missing attribute
// gives 1; text that is not a number gives 0, which is not kept, so the next call reads it again.
int TreeDataAccessorLegacyDom::ColumnCount() {
    if (columnCount_ > 0) return columnCount_;
    columnCount_ = document_.documentElement()
                       .attribute(QStringLiteral("columns"), QStringLiteral("1"))
                       .toInt();
    return columnCount_;
}

void TreeDataAccessorLegacyDom::Rebuild() {
    if (document_.isNull()) return;
    // The maps point into the tree that root_ is about to release, so they are emptied along with
    // it. The default column returns to 1 and a zero columnCount_ makes ColumnCount read the new
    // document.
    nameMap_.clear();
    indexMap_.clear();
    defaultColumn_ = 1;
    columnCount_ = 0;
    root_ = std::make_unique<PathDataTreeItem>(QDomNode(), nullptr);

    std::vector<QDomElement> params;
    std::vector<QDomElement> selections;
    CollectParamsAndSelections(document_.documentElement(), &params, &selections);

    const std::vector<ParamDataTreeItem*> items =
        AppendGrouped<ParamDataTreeItem>(root_.get(), params);
    const QString kGuiIndex = QStringLiteral("gui_index");
    for (ParamDataTreeItem* item : items) {
        nameMap_[item->Name()].push_back(item);
        bool ok = false;
        const int index = item->Node().toElement().attribute(kGuiIndex).toInt(&ok);
        // A param whose gui_index is missing or not an integer stays out of indexMap_ and can be
        // found only by name.
        if (ok) indexMap_[index].push_back(item);
    }
    // This pass groups anew, so a parent with both kinds of element gets separate path items,
    // those for selections after all those for params. Selections enter neither map, hence no
    // look-up returns them.
    AppendGrouped<ModelSelectionDataTreeItem>(root_.get(), selections);
}

bool TreeDataAccessorLegacyDom::IsConsistent() const {
    std::queue<const IDataTreeItem*> pending;
    pending.push(root_.get());
    while (!pending.empty()) {
        const auto* item = dynamic_cast<const DataTreeItem*>(pending.front());
        pending.pop();
        if (item == nullptr) return false;
        // The root is built on a null node by design; for every other item a null node means the
        // tree has lost its DOM element.
        if (!item->IsRoot() && item->Node().isNull()) return false;
        for (int row = 0; row < item->ChildCount(); ++row) pending.push(item->Child(row));
    }
    return true;
}

// The text names only the kind of search, index or name, and not the key that was searched for.
void TreeDataAccessorLegacyDom::ReportNotFound(const char* what) const {
    const QString text = QStringLiteral("setValue::Failed to find requested parameter %1.\n")
                             .arg(QLatin1String(what));
    // Automated GUI test runs want a failed look-up to stop them.
    if (qEnvironmentVariableIsEmpty("SQUISH_PREFIX")) {
        logger_->warning()->Write(text);
    } else {
        logger_->fatal()->Write(text);
    }
}

// Returns null for a missing or empty list. If p1, p2 and p3 are candidates and the component
// matches p1 and p2, the walk from the back returns p2.
DataTreeItem* TreeDataAccessorLegacyDom::SelectItemByPath(const Candidates* candidates,
                                                          const QString& component) const {
    if (candidates == nullptr || candidates->empty()) return nullptr;
    // Candidates are kept in document order; the one that comes last in the document wins.
    if (component.isEmpty()) return candidates->back();
    for (auto it = candidates->rbegin(); it != candidates->rend(); ++it) {
        // Every candidate is a param whose parent is the path item of its element.
        const auto* path = static_cast<const PathDataTreeItem*>((*it)->Parent());
        if (path == nullptr || path->Node().isNull()) {
            logger_->debug()->Write(
                QStringLiteral("Empty display path for %1\n").arg((*it)->Name()));
            continue;
        }
        if (path->DisplayPathHasWord(component)) return *it;
    }
    return nullptr;
}

DataTreeItem* TreeDataAccessorLegacyDom::FindByIndex(int guiIndex, const QString& component) const {
    const auto found = indexMap_.constFind(guiIndex);
    // The pointer refers to the list inside the map, without a copy, so it must not be kept past a
    // Rebuild. The miss is reported here, which is why callers only test for null.
    DataTreeItem* item =
        SelectItemByPath(found == indexMap_.constEnd() ? nullptr : &found.value(), component);
    if (item == nullptr) ReportNotFound(kByIndex);
    return item;
}

QDomNode TreeDataAccessorLegacyDom::FindParamNode(int guiIndex, const QString& component) const {
    const DataTreeItem* item = FindByIndex(guiIndex, component);
    return item ? item->Node() : QDomNode();
}

QDomNode TreeDataAccessorLegacyDom::FindParamNodeByName(const QString& name,
                                                        const QString& path) const {
    const auto found = nameMap_.constFind(name);
    const DataTreeItem* item =
        SelectItemByPath(found == nameMap_.constEnd() ? nullptr : &found.value(), path);
    if (item == nullptr) {
        ReportNotFound(kByName);
        return QDomNode();
    }
    return item->Node();
}

// Gives every match in reverse document order, so the first node is the one FindParamNode returns
// for an empty component.
std::vector<QDomNode> TreeDataAccessorLegacyDom::FindParamNodesByIndex(int guiIndex) const {
    std::vector<QDomNode> nodes;
    const auto found = indexMap_.constFind(guiIndex);
    if (found == indexMap_.constEnd() || found->empty()) {
        ReportNotFound(kByIndex);
        return nodes;
    }
    nodes.reserve(found->size());
    for (auto it = found->rbegin(); it != found->rend(); ++it) nodes.push_back((*it)->Node());
    return nodes;
}

IDataTreeItem* TreeDataAccessorLegacyDom::FindItem(int guiIndex, const QString& component) const {
    return FindByIndex(guiIndex, component);
}

QString TreeDataAccessorLegacyDom::ParamDisplayName(int guiIndex, const QString& component) const {
    const IDataTreeItem* item = FindByIndex(guiIndex, component);
    return item ? item->DisplayName() : QString();
}

QString TreeDataAccessorLegacyDom::ParamName(int guiIndex, const QString& component) const {
    const IDataTreeItem* item = FindByIndex(guiIndex, component);
    return item ? item->Name() : QString();
}

QStringList TreeDataAccessorLegacyDom::ParamValueList(int guiIndex,
                                                      const QString& component) const {
    const DataTreeItem* item = FindByIndex(guiIndex, component);
    return item ? NodeValueList(item->Node()) : QStringList();
}

int TreeDataAccessorLegacyDom::ResolveColumn(int column) const {
    return column == -1 ? defaultColumn_ : column;
}

bool TreeDataAccessorLegacyDom::SetParamValue(const QString& value, int guiIndex,
                                              const QString& component, int column) {
    IDataTreeItem* item = FindByIndex(guiIndex, component);
    if (item == nullptr) return false;
    item->SetValue(value, ResolveColumn(column));
    // The signal carries the column as the caller passed it, so receivers can see -1. If SetValue
    // throws, no signal goes out.
    emit DataHasBeenChanged(item, column);
    return true;
}

void TreeDataAccessorLegacyDom::SetParamColumnAttribute(const QString& attribute,
                                                        const QString& value, int guiIndex,
                                                        const QString& component, int column) {
    IDataTreeItem* item = FindByIndex(guiIndex, component);
    if (item == nullptr) return;
    item->SetColumnAttribute(attribute, value, ResolveColumn(column));
    emit DataHasBeenChanged(item, column);
}

void TreeDataAccessorLegacyDom::onDataReset(QDomDocument document) {
    // A null document leaves the old tree standing; holders are told all the same.
    if (!document.isNull()) {
        document_ = document;
        Rebuild();
    }
    // The tree is rebuilt before the signal, so receivers can fetch the new root at once. After a
    // rebuild the old items are already destroyed: receivers must drop their pointers without
    // reading through them.
    emit DataHasBeenReset();
}

void TreeDataAccessorLegacyDom::onDefaultColChange(int col) {
    // Valid columns run from 1 to ColumnCount. With three columns, 4 is logged as an error and
    // selects column 1; the previous default is not kept.
    if (col < 1 || col > ColumnCount()) {
        logger_->error()->Write(
            QStringLiteral("Failed to change default column to %1 (out of range). Setting to 1.\n.")
                .arg(col));
        defaultColumn_ = 1;
        return;
    }
    defaultColumn_ = col;
}

}  // namespace harlo
