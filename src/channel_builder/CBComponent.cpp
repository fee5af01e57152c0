#include "channel_builder/CBComponent.h"

#include <QDomNamedNodeMap>
#include <QFileInfo>

namespace cb_data {

// The map is added to, not cleared: a second Read on the same object keeps attributes the new
// element lacks, while the named fields are all overwritten.
void CBComponent::Read(const QDomElement& element) {
    const QDomNamedNodeMap all = element.attributes();
    for (int i = 0; i < all.count(); ++i) {
        const QDomAttr attribute = all.item(i).toAttr();
        attributes[attribute.name()] = attribute.value();
    }
    for (const Field& field : Fields()) {
        const QString name = QLatin1String(field.first);
        *field.second = element.attribute(
            name, name == QLatin1String("mult") ? QStringLiteral("1") : QString());
    }
}

QDomElement CBComponent::ToDom(QDomDocument& document) {
    QDomElement element = document.createElement(Tag());
    for (const auto& attribute : attributes)
        element.setAttribute(attribute.first, attribute.second);
    // Fields go second because setAttribute replaces a value of the same name. The map still holds
    // what was read, so a filename changed by ResolvePaths wins over the old one.
    for (const Field& field : Fields())
        element.setAttribute(QLatin1String(field.first), *field.second);
    // Created by the document but without a parent; the caller has to insert it.
    return element;
}

void LogInvalidPorts(const CBComponent::Logger& logger, const QString& row, const QString& column) {
    logger->error()->Write(
        QStringLiteral("Number of ports of the component at coordinate (%1,%2) is invalid.\n")
            .arg(row, column));
}

std::vector<CBComponent::Field> CBLink::Fields() {
    return {{"from_column", &from_column}, {"port_mapping", &port_mapping}, {"to_row", &to_row},
            {"from_row", &from_row},       {"to_column", &to_column},       {"type", &type}};
}

// "[1,2;3,4]" splits into "1,2" and "3,4" and passes; "[1,2;]" has a blank second side and fails.
// The ports themselves are not compared.
int CBLink::Validate(const CbRunSettings&, const Logger& logger) {
    // The canvas writes "[from;to]": the brackets are not part of either side.
    QString mapping = port_mapping;
    mapping.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // Empty parts are kept so that "1;;2" counts as three sides and fails; dropping them would
    // leave two and let it pass.
    const QStringList sides = mapping.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (sides.size() == 2 && !sides[0].trimmed().isEmpty() && !sides[1].trimmed().isEmpty())
        return kCheckPassed;
    QString text;
    if (type == QLatin1String("src")) {
        text = QStringLiteral(
                   "Connection Error::Connection between source and component at "
                   "coordinate (%1,%2) is incomplete.\n")
                   .arg(to_row, to_column);
    } else if (type == QLatin1String("sink")) {
        text = QStringLiteral(
                   "Connection Error:Connection between the components at coordinates "
                   "(%1,%2) and sink is incomplete.\n")
                   .arg(from_row, from_column);
    } else {
        text = QStringLiteral(
                   "Connection Error::Connection between the components at coordinates "
                   "(%1,%2) and (%3,%4) is incomplete.\n")
                   .arg(from_row, from_column, to_row, to_column);
    }
    logger->error()->Write(text);
    return kCheckFailed;
}

// The last name is the one the constructor was given, so a single list serves both sources and
// sinks.
std::vector<CBComponent::Field> CBTerminal::Fields() {
    return {{"type", &type}, {"row", &row}, {"column", &column}, {usedPortsName_, &used_ports}};
}

int CBTerminal::Validate(const CbRunSettings&, const Logger& logger) {
    if (!used_ports.trimmed().isEmpty()) return kCheckPassed;
    LogInvalidPorts(logger, row, column);
    return kCheckFailed;
}

std::vector<CBComponent::Field> CBNode::Fields() {
    return {{"type", &type},
            {"row", &row},
            {"column", &column},
            {"ports", &ports},
            {"flip", &flip},
            {"port_reorder", &port_reorder},
            {"spec", &spec},
            {"filename", &filename},
            {"mult", &mult},
            {"model_property", &model_property},
            {"port_definition", &port_definition},
            {"left_ports", &left_ports},
            {"left_used_ports", &left_used_ports},
            {"left_thrumap_ports", &left_thrumap_ports},
            {"right_ports", &right_ports},
            {"right_used_ports", &right_used_ports},
            {"right_thrumap_ports", &right_thrumap_ports},
            {"thru_map", &thru_map}};
}

// The match is exact and case-sensitive, so an empty filename counts as a model file.
bool CBNode::HasModelFile() const {
    return filename != QLatin1String("Lump") && filename != QLatin1String("Ideal_Junction");
}

int CBNode::Validate(const CbRunSettings& settings, const Logger& logger) {
    bool ok = false;
    // Text such as "4a" or an empty string clears ok; "0" and "-2" convert but fail the range
    // test.
    const int portCount = ports.toInt(&ok, 10);
    if (!ok || portCount <= 0) {
        LogInvalidPorts(logger, row, column);
        return kCheckFailed;
    }
    bool reachable = true;
    const QString resolved = settings.ExpandHomePath(filename, &reachable);
    logger->info()->Write(QStringLiteral("Validating component at coordinate (%1,%2), "
                                         "filename='%3' evaluated to '%4'\n")
                              .arg(row, column, filename, resolved));
    // This has to precede the file test, which could otherwise report an unreachable file as
    // missing and fail an accepted block.
    if (!reachable) {
        logger->warning()->Write(QStringLiteral("The file %3 associated with the component at "
                                                "coordinate (%1,%2) can't be accessed from this "
                                                "host.\n")
                                     .arg(row, column, resolved));
        return kCheckUnreachable;
    }
    if (QFileInfo(resolved).isFile()) return kCheckPassed;
    logger->error()->Write(QStringLiteral("The file %3 associated with the component at "
                                          "coordinate (%1,%2) doesn't exist.\n")
                               .arg(row, column, resolved));
    return kCheckFailed;
}

// Fails only if the expansion comes out empty; whether the file exists is left to Validate.
bool CBNode::ResolvePaths(const CbRunSettings& settings, const Logger&) {
    filename = settings.ExpandHomePath(filename);
    return !filename.isEmpty();
}

}  // namespace cb_data
