// Checking the drawn channel before a run, and deleting canvas items.
#include "channel_builder/ChannelComponents.h"
#include "channel_builder/ChannelGridDocument.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ChannelConnection.h"
#include "channel_builder/window/ChannelBuilder.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "framework/Configuration.h"

#include <QFileInfo>
#include <QPen>
#include <QPointer>
#include <QSet>

namespace {

// An empty path counts as missing, so an attribute that was never filled in and a path that leads
// nowhere are handled alike. A folder passes too, since only existence is tested.
bool Exists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

}  // namespace

// Walks the scene items and returns false at the first blocking problem, so a second fault shows
// up only after the first is cured. True means that no tested item was refused; without a scene
// there is nothing to test and the answer is also true. Items that are neither components nor
// connections are passed over.
bool ChannelBuilder::validateChannel() {
    if (!scene_) return true;
    const QDomElement dovel = dovelElement().toElement();
    cb_data::ChannelComponents::Read(dovel, logger_);
    const QString componentError = tr("Component Error");
    for (QGraphicsItem* item : scene_->items()) {
        if (item->type() == ChannelComponent::Type) {
            auto* component = static_cast<ChannelComponent*>(item);
            const QDomElement element = component->element().toElement();
            // The filename, type and ports tests below apply to Component elements alone; an item
            // with another tag is accepted as it stands.
            if (element.tagName() != QLatin1String("Component")) continue;
            const QString row = QString::number(component->cell().first);
            const QString column = QString::number(component->cell().second);
            const QString stored = element.attribute(QStringLiteral("filename"));
            // The tests use the resolved path, but the log line below carries both texts, so a
            // wrong result can be traced back to what the document stores.
            const QString resolved = configuration_->ResolveWorkDirPath(stored, 1);
            logger_->info()->Write(QStringLiteral("Validating component at coordinate (%1,%2), "
                                                  "filename='%3' evaluated to '%4'\n")
                                       .arg(row, column, stored, resolved));
            // A PhysicalTLine may lack its file because its tline_definition can stand in for it.
            // Other types must resolve to a non-empty path.
            const bool physical =
                element.attribute(QStringLiteral("type")) == QLatin1String("PhysicalTLine");
            if (resolved.isEmpty() && !physical) {
                prompts_->ShowCritical(this, componentError,
                                       tr("Component at coordinate (%1,%2) is not defined. Please "
                                          "provide a valid filename.")
                                           .arg(row, column));
                return false;
            }
            // Existence on disk is tested for physical lines only. For another type a non-empty
            // resolved path is enough to reach the port check, whether or not the file is there.
            if (physical && !Exists(resolved)) {
                logger_->info()->Write(
                    QStringLiteral("The file path %3 associated with the component at coordinate "
                                   "(%1,%2) doesn't exist or empty.\n")
                        .arg(row, column, resolved));
                if (resolved.endsWith(QLatin1String("xlm"))) continue;
                const QString definition = element.attribute(QStringLiteral("tline_definition"));
                const QString definitionPath = configuration_->ResolveWorkDirPath(definition, 1);
                // The definition is the last resort, so when it is missing too the run is refused.
                // This refusal goes to the log without a message box, unlike the others in this
                // method.
                if (!Exists(definitionPath)) {
                    logger_->error()->Write(
                        QStringLiteral("The component at coordinate(%1, %2) tline_definition '%3' "
                                       "evaluated to  '%4' is either empty or doesn't exist. "
                                       "Can't generate TAB file.\n")
                            .arg(row, column, definition, definitionPath));
                    return false;
                }
                // Skips the port check, so a physical line without its file passes on its
                // definition alone, whatever its ports attribute says.
                continue;
            }
            // Zero and negative counts are refused; one port is the smallest number accepted.
            if (cb_data::IntAttribute(element, QStringLiteral("ports")) < 1) {
                prompts_->ShowCritical(
                    this, componentError,
                    tr("Number of ports of the component at coordinate (%1,%2) is invalid.")
                        .arg(row, column));
                return false;
            }
        } else if (item->type() == ChannelConnection::Type) {
            const QDomElement link = static_cast<ChannelConnection*>(item)->linkElement();
            const QStringList sides =
                link.attribute(QStringLiteral("port_mapping")).split(QLatin1Char(';'));
            // The mapping needs exactly two filled sides around one semicolon. "1,2;3,4" passes;
            // "1,2;" has an empty second side, and an empty attribute splits into a single empty
            // string, so both are reported as incomplete.
            if (sides.size() == 2 && !sides[0].isEmpty() && !sides[1].isEmpty()) continue;
            auto at = [&](const char* name) { return link.attribute(QString::fromLatin1(name)); };
            const QString type = link.attribute(QStringLiteral("type"));
            QString text;
            // The message locates the link by the ends that have a cell: the to_ attributes for a
            // source link, the from_ attributes for a sink link and both for the rest.
            if (type == QLatin1String("src"))
                text = tr("Connection between source and component at coordinate (%1,%2) is "
                          "incomplete.")
                           .arg(at("to_row"), at("to_column"));
            else if (type == QLatin1String("sink"))
                text = tr("Connection between the components at coordinates (%1,%2) and sink is "
                          "incomplete.")
                           .arg(at("from_row"), at("from_column"));
            else
                text = tr("Connection between the components at coordinates (%1,%2) and (%3,%4) "
                          "is incomplete.")
                           .arg(at("from_row"), at("from_column"), at("to_row"), at("to_column"));
            prompts_->ShowCritical(this, tr("Connection Error"), text);
            return false;
        }
    }
    return true;
}

// The question is asked only when something is selected. An empty selection goes straight on to
// deleteSelectedItems, which then finds nothing to do.
void ChannelBuilder::onDeleteItem() {
    if (!scene_) return;
    if (!scene_->selectedItems().isEmpty() &&
        !prompts_->AskYesNo(this, tr("Delete Items"),
                            tr("Do you want to delete selected item(s) from the canvas?"), false))
        return;
    deleteSelectedItems();
}

// Works in two passes, first copying the selection and then deleting, because one deletion can
// free other selected items. The scene must exist; onDeleteItem makes sure of that before the
// call.
void ChannelBuilder::deleteSelectedItems() {
    struct Entry {
        // Turns null if the component is destroyed before its turn, and the entry then matches
        // neither branch below. The connection is a raw pointer without that protection, so
        // membership in `live` decides whether it may still be used.
        QPointer<ChannelComponent> component;
        ChannelConnection* connection = nullptr;
    };
    // A component takes its connections with it; a connection selected together with it is
    // then struck from `live`, so the freed item is never touched.
    QList<Entry> entries;
    QSet<ChannelConnection*> live;
    for (QGraphicsItem* item : scene_->selectedItems()) {
        if (item->type() == ChannelConnection::Type) {
            auto* connection = static_cast<ChannelConnection*>(item);
            entries.append({nullptr, connection});
            live.insert(connection);
        } else if (item->type() == ChannelComponent::Type) {
            entries.append({static_cast<ChannelComponent*>(item), nullptr});
        }
    }
    for (const Entry& entry : entries) {
        if (entry.connection) {
            ChannelConnection* connection = entry.connection;
            // remove() succeeds once per connection, which tests and claims it in one step. It has
            // to stand first: calling startItem() on a connection already freed with its component
            // would read dead memory.
            if (live.remove(connection) && connection->startItem() && connection->endItem()) {
                connection->removeControlPoint();
                // Both end components drop the connection before it is deleted, so neither is left
                // with a dangling pointer. removeItem() hands ownership from the scene to the
                // caller, which is why the delete follows here.
                connection->startItem()->removeConnection(connection);
                connection->endItem()->removeConnection(connection);
                scene_->removeItem(connection);
                delete connection;
            }
            // Stands outside the block above, so a link already freed with its component still
            // triggers the renumbering when its own entry comes up.
            cb_window::RenumberSourceSinkPorts(dovelElement());
        } else if (ChannelComponent* component = entry.component) {
            QDomNode element = component->element();
            QDomNode parent = element.parentNode();
            // The element leaves the document before the graphics go. Without a cascade list or a
            // parent, or when the removal fails, the component stays on the canvas, so drawing and
            // document keep matching. The order of the tests matters, because removeChild already
            // changes the document.
            if (cb_data::FirstCascadeList(dovelElement()).isNull() || parent.isNull() ||
                parent.removeChild(element).isNull())
                continue;
            for (ChannelConnection* connection : component->connections()) live.remove(connection);
            component->removeAllConnections();
            // Taken while the component still sits in the scene; its centre is then used to find
            // the grid cell it covered.
            const QPointF centre = component->sceneBoundingRect().center();
            scene_->removeItem(component);
            if (auto* cell = scene_->cellItemAt(scene_->cellAtPosition(centre))) {
                // The vacated cell gets a black dashed outline and goes to z value -2, below items
                // with a higher one. The pen is assigned as a plain field, so update() has to
                // request the repaint.
                cell->pen = QPen(Qt::black);
                cell->pen.setStyle(Qt::DashLine);
                cell->setZValue(-2);
                cell->update();
            }
            delete component;
        }
        scene_->update();
    }
}
