// The Define tab's reading from and writing into the component's element.
#include "channel_builder/CascadeNormalisation.h"
#include "channel_builder/ComponentPortRules.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ChannelConnection.h"
#include "channel_builder/canvas/ComponentKinds.h"
#include "channel_builder/component_dialog/ComponentDialogPrompts.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "channel_builder/component_dialog/DefinitionTab.h"
#include "framework/Configuration.h"
#include "property_dialogs/LineEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

// Taking the file name first keeps a dot in a folder name from counting. "a.b.tab" gives "tab",
// and a name without a dot gives an empty string. Case is kept, so comparisons with the result are
// case-sensitive.
QString Suffix(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// A missing child comes back as a null element: reading an attribute from it gives an empty
// string, and setting one does nothing. Callers can therefore chain on the result without a test.
QDomElement Child(const QDomDocument& document, const char* tag) {
    return document.documentElement().firstChildElement(QString::fromLatin1(tag));
}

}  // namespace

// ---- reading ----

void DefinitionTab::loadPortLists(const QDomElement& e) {
    // The flip box decides which plain attribute feeds which list, so a caller must set it before
    // calling this.
    leftPortList_->clear();
    rightPortList_->clear();
    const bool flipped = flipCheck_ && flipCheck_->isChecked();
    // The thru-map form wins when it is present and is split at semicolons; otherwise the plain
    // form is split at spaces. Only the plain attributes are read crosswise for a flipped
    // component, because WritePortLists swaps those and leaves the thru-map ones in list order.
    const auto entries = [&e](const char* thru, const char* plain) {
        const QString t = e.attribute(QString::fromLatin1(thru));
        return t.isEmpty() ? cb_data::SplitPortAttribute(e.attribute(QString::fromLatin1(plain)),
                                                         QStringLiteral(" "))
                           : cb_data::SplitPortAttribute(t, QStringLiteral(";"));
    };
    leftPortList_->addItems(entries("left_thrumap_ports", flipped ? "right_ports" : "left_ports"));
    rightPortList_->addItems(
        entries("right_thrumap_ports", flipped ? "left_ports" : "right_ports"));
}

// Fills the entries in dependent order: the port count and flip state first, then the port lists,
// then the numbering scheme, which is applied to what has been loaded.
void DefinitionTab::loadValuesToWidgetsUniversal(bool keepFileEntry) {
    const QDomElement e = element();
    const ComponentType k = ComponentType(kind());
    const auto attr = [&e](const char* name) { return e.attribute(QString::fromLatin1(name)); };
    Configuration* config = Configuration::instance();
    labelEdit_->setText(attr("label"));
    if (multEdit_) {
        if (lengthUnitCombo_) {
            QString length, unit;
            cb_data::ParseLengthMult(attr("mult"), k == ComponentType::PhysicalTLine, length, unit);
            multEdit_->setText(length);
            lengthUnitCombo_->setCurrentText(unit);
        } else {
            multEdit_->setText(attr("mult"));
        }
    }
    if (!portNumberEdit_) {
        logger_->fatal()->Write(QStringLiteral(
            "DefinitionTab::loadValuesToWidgetsUniversal badly initialized portNumberEdit_ to "
            "nullptr.\n"));
        return;
    }
    // Without a dialog this is an empty document, so the settings read below come out as empty
    // strings.
    const QDomDocument definition = dialog_ ? dialog_->definitionDocument() : QDomDocument();
    const auto setting = [&definition](const char* name) {
        return Child(definition, "Settings").attribute(QString::fromLatin1(name));
    };
    // For a PhysicalTLine the entry holds conductors from the definition document, not the ports
    // attribute of the element, which is twice that number.
    if (k == ComponentType::PhysicalTLine) {
        portNumberEdit_->setText(setting("conductors"));
        freqStartEdit_->setText(setting("freq_start"));
        freqEndEdit_->setText(setting("freq_end"));
        freqPointsEdit_->setText(setting("num_pts"));
    } else {
        portNumberEdit_->setText(attr("ports"));
    }
    const int ports = portNumberEdit_->text().toInt();
    if (k == ComponentType::PhysicalTLine) {
        modelNameEdit_->setText(Child(definition, "Definition").attribute("modelname"));
        // Each conductor has two ports, so 4 conductors give a count of 8.
        portCount_ = 2 * ports;
        if (!keepFileEntry) fileNameEdit_->setText(attr("tline_definition"));
        // The test uses the stored path and not the entry, so it also holds when keepFileEntry
        // left other text there. A definition file that exists means the model is not a new one.
        if (!attr("tline_definition").isEmpty() &&
            QFileInfo::exists(config->ResolveWorkDirPath(attr("tline_definition"), 1)))
            newModelCheck_->setChecked(false);
    } else {
        if (k == ComponentType::Subcircuit) {
            const QString resolved = config->ResolveWorkDirPath(attr("filename"), 1);
            QString text;
            // The view and the parameter names are filled only if the file could be read. The view
            // gets its text here, since the reader is then asked for the names only.
            if (!attr("filename").isEmpty() && cb_data::ReadModelFileText(resolved, text)) {
                subcircuitText_->setPlainText(text);
                ReadSubcircuitFile(resolved, true);
            }
            if (flipCheck_) flipCheck_->setChecked(attr("flip") == QLatin1String("1"));
            if (repeatsEdit_) repeatsEdit_->setText(cb_data::RepeatsText(attr("sdovel_mult")));
            // A stored property that the combo does not list leaves the current selection alone.
            const int index = modelPropertyCombo_->findText(attr("model_property"));
            if (index >= 0) modelPropertyCombo_->setCurrentIndex(index);
            portCount_ = ports;
        } else {
            // Here an unlisted property gives index -1, which clears the selection;
            // applyUniversalChanges stores a cleared selection as an empty string.
            modelPropertyCombo_->setCurrentIndex(modelPropertyCombo_->findText(
                attr("model_property"), Qt::MatchExactly | Qt::MatchCaseSensitive));
            flipCheck_->setChecked(attr("flip") == QLatin1String("1"));
            expandPortsEdit_->setText(attr("expand_ports"));
            const int expand = expandPortsEdit_->text().toInt();
            // The expand count is used only where it exceeds the ports: 4 ports with an expand
            // entry of 8 give 8, while 4 with an entry of 2, or an empty one, stay at 4. The port
            // number entry itself still shows 4.
            portCount_ = !expandPortsEdit_->text().isEmpty() && ports < expand ? expand : ports;
        }
        fileNameEdit_->setText(attr("filename"));
    }
    portWarningLabel_->setVisible(portNumberEdit_->text() == QLatin1String("-1"));
    // Judged from the entry and not the attribute, because keepFileEntry may have kept another
    // name there. For these file types, and for names that carry a port count, the number is not
    // open to typing.
    const QString suffix = Suffix(fileNameEdit_->text());
    if (suffix == QLatin1String("tab") || suffix.contains(QLatin1String("cit")) ||
        suffix == QLatin1String("lcf") ||
        cb_data::TouchstoneNamePortCount(fileNameEdit_->text()) >= 0)
        portNumberEdit_->setEnabled(false);
    loadPortLists(e);

    // Welement and PhysicalTLine use the odd/even scheme whatever name is stored. For the other
    // kinds an empty or unknown name falls back to the first enabled radio in the order odd/even,
    // half, custom; if none is enabled, the radios stay as they are.
    QRadioButton* scheme = nullptr;
    const QString definitionName = attr("port_definition");
    if (k == ComponentType::Welement || k == ComponentType::PhysicalTLine)
        scheme = oddEvenRadio_;
    else if (definitionName == QLatin1String("iEEE"))
        scheme = oddEvenRadio_;
    else if (definitionName == QLatin1String("half"))
        scheme = halfRadio_;
    else if (definitionName == QLatin1String("custom"))
        scheme = customRadio_;
    else
        for (QRadioButton* r : {oddEvenRadio_, halfRadio_, customRadio_})
            if (r->isEnabled()) {
                scheme = r;
                break;
            }
    if (scheme) scheme->setChecked(true);
    // Runs after the lists, the count and the radio are in place, since the numbering depends on
    // the chosen scheme.
    ReApplyPortNumbering();

    removeDcCheck_->setChecked(attr("removeDC") == QLatin1String("1"));
    reducePortsEdit_->setText(attr("reduce_ports"));
    if (repeatsEdit_) repeatsEdit_->setText(cb_data::RepeatsText(attr("sdovel_mult")));
    // Empty, "open" and "short" are reserved words of this attribute; other text is taken as the
    // termination value itself. applyUniversalChanges writes the same four cases.
    const QString shunt = attr("shunt");
    if (shunt.isEmpty())
        terminationCombo_->setCurrentText(QStringLiteral("Off"));
    else if (shunt == QLatin1String("open"))
        terminationCombo_->setCurrentText(QStringLiteral("Open"));
    else if (shunt == QLatin1String("short"))
        terminationCombo_->setCurrentText(QStringLiteral("Short"));
    else {
        terminationCombo_->setCurrentText(QStringLiteral("Value"));
        terminationValueEdit_->setText(shunt);
    }
    if (skewEdit_) {
        // The stored form is "[1 2]*factor", and only "1 2" goes back into the entry. The factor
        // can be dropped because the next apply builds it again from the unit combo.
        const QString skew = attr("skew");
        const int open = skew.indexOf(QLatin1Char('['));
        const int close = skew.indexOf(QLatin1Char(']'));
        if (skew.isEmpty())
            skewEdit_->clear();
        else if (open >= 0 && close > open)
            skewEdit_->setText(skew.mid(open + 1, close - open - 1));
    }
}

void DefinitionTab::loadValuesToWidgetsLumped() {
    const QDomElement e = element();
    labelEdit_->setText(e.attribute(QStringLiteral("label")));
    portNumberEdit_->setText(e.attribute(QStringLiteral("ports")));
    modelPropertyCombo_->setCurrentText(e.attribute(QStringLiteral("model_property")));
    portCount_ = portNumberEdit_->text().toInt();
    portWarningLabel_->setVisible(portNumberEdit_->text() == QLatin1String("-1"));
    loadPortLists(e);
    oddEvenRadio_->setChecked(true);
    const QString mult = e.attribute(QStringLiteral("mult"));
    const QStringList parts = mult.split(QLatin1Char(' '));
    // The text must have exactly three parts separated by single spaces: orientation, type letter
    // and value. Otherwise the method stops here, with the label, ports and lists already filled.
    if (parts.size() != 3) return;
    static const QMap<QString, QString> names = {
        {"R", "Resistor"}, {"L", "Inductor"}, {"C", "Capacitor"}};
    orientationCombo_->setCurrentText(parts[0]);
    // An unknown letter is logged and then shown as a resistor, while the value is still taken
    // over. With "L" in the middle and "5" at the end, the combo shows Inductor and the value
    // entry 5.
    if (!names.contains(parts[1]))
        logger_->error()->Write(
            QStringLiteral("Badly formed 'mult' attribute - unknown type '%1' in : '%2'\n")
                .arg(parts[1], mult));
    // Replaces the selection made from model_property above, so the type held in mult decides.
    modelPropertyCombo_->setCurrentText(names.value(parts[1], QStringLiteral("Resistor")));
    valueEdit_->setText(parts[2]);
}

void DefinitionTab::loadValuesToWidgetsIdealJunction() {
    const QDomElement e = element();
    labelEdit_->setText(e.attribute(QStringLiteral("label")));
    portNumberEdit_->setText(e.attribute(QStringLiteral("ports")));
    portCount_ = portNumberEdit_->text().toInt();
    portWarningLabel_->setVisible(portNumberEdit_->text() == QLatin1String("-1"));
    loadPortLists(e);
    customRadio_->setChecked(true);
    // Conductors and splits are stored as one pair: "4,2" puts 4 and 2 into their entries. Text
    // that does not split into two parts leaves both entries unchanged.
    const QStringList parts = e.attribute(QStringLiteral("mult")).split(QLatin1Char(','));
    if (parts.size() == 2) {
        conductorsEdit_->setText(parts[0]);
        splitsEdit_->setText(parts[1]);
    }
    // The lists always end as the computed junction numbering.
    recalculateJunctionPorts();
}

// ---- writing ----

bool DefinitionTab::applyChanges() {
    // The component can be deleted while the tab is still open; the QPointer is null then and
    // there is no element to write.
    if (!component_) return false;
    // The writers read the port number entry and the lists, so the handler for that entry runs
    // before them. With the custom scheme checked it is not run from here.
    if (!customRadio_ || !customRadio_->isChecked()) onPortNumberEdited();
    if (kind() == int(ComponentType::LumpedRLC)) return applyLumpedChanges();
    if (kind() == int(ComponentType::IdealJunction)) return applyIdealJunctionChanges();
    return applyUniversalChanges();
}

// Shared by the universal and lumped writers, which call it before their first write. Text that is
// not a number converts to 0 and is refused together with 0 and negative numbers, including the
// "-1" that shows the warning label.
bool DefinitionTab::checkPortLists() {
    if (portNumberEdit_->text().isEmpty() || portNumberEdit_->text().toInt() < 1) {
        logger_->fatal()->Write(
            QStringLiteral("Invalid Ports::Please provide valid number of ports."));
        return false;
    }
    // Ports are paired across the two lists, so 4 on the left and 3 on the right are refused. Only
    // the counts are compared, not the port texts.
    if (rightPortList_->count() != leftPortList_->count()) {
        logger_->fatal()->Write(
            QStringLiteral("Invalid Ports::Each input port should have atleast one output port."));
        return false;
    }
    return true;
}

// swap exchanges the plain attributes only. With 1 and 2 in the left list and 3 and 4 in the right
// one, a swapped write puts 3 and 4 into left_ports, while left_thrumap_ports still holds 1 and 2.
// loadPortLists relies on this split when it reads a flipped component.
void DefinitionTab::WritePortLists(QDomElement& e, bool swap) {
    const QStringList left = leftPortTexts();
    const QStringList right = rightPortTexts();
    e.setAttribute(QStringLiteral("left_ports"), cb_data::PlainPortForm(swap ? right : left));
    e.setAttribute(QStringLiteral("right_ports"), cb_data::PlainPortForm(swap ? left : right));
    e.setAttribute(QStringLiteral("left_thrumap_ports"), cb_data::ThruMapPortForm(left));
    e.setAttribute(QStringLiteral("right_thrumap_ports"), cb_data::ThruMapPortForm(right));
    // Comes last because it works on the element, which must already carry the new lists.
    cb_data::BuildComponentThruMap(e);
}

// Used when the stored mappings no longer fit the component's ports. QDomElement is a handle to a
// shared node, so setting the attribute on the returned temporary still changes the link's node.
void DefinitionTab::ClearAttachedConnections() {
    for (ChannelConnection* connection : component_->connections()) {
        connection->setColor(Qt::red);
        connection->update(connection->boundingRect());
        connection->linkElement().setAttribute(QStringLiteral("port_mapping"), QString());
    }
}

// Tries to carry the port mappings over a change of the flip state. This needs one incoming and
// one outgoing link whose mappings both name this component's stored ports; in all other cases the
// mappings are emptied.
void DefinitionTab::HandleFlip(QDomElement& e) {
    const QList<ChannelConnection*> connections = component_->connections();
    if (component_->incomingConnectionCount() != 1 || component_->outgoingConnectionCount() != 1 ||
        connections.size() != 2) {
        ClearAttachedConnections();
        return;
    }
    const QString ports = e.attribute(QStringLiteral("ports"));
    // The lists are searched for in the mapping text without their brackets, so "[1 2]" is
    // compared as "1 2".
    const auto unbracketed = [&e](const char* name) {
        return e.attribute(QString::fromLatin1(name)).remove('[').remove(']');
    };
    ChannelConnection* useLeft = nullptr;   // outgoing link that names our right ports
    ChannelConnection* useRight = nullptr;  // incoming link that names our left ports
    bool qualifiedBoth = true;
    const QString r = unbracketed("right_ports");
    const QString l = unbracketed("left_ports");
    for (ChannelConnection* connection : connections) {
        const QDomElement link = connection->linkElement();
        const QString type = link.attribute(QStringLiteral("type"));
        const QString mapping = link.attribute(QStringLiteral("port_mapping"));
        if (connection->startItem() == component_) {
            ChannelComponent* end = connection->endItem();
            // The far side must be a sink or a component with the same ports text as this one; a
            // missing end item fails the test.
            const bool qualifies =
                type == QLatin1String("sink") ||
                (end && ports == end->element().toElement().attribute(QStringLiteral("ports")));
            // One failing link is enough to give up on both. In a mapping the start item's ports
            // stand before the semicolon, so an outgoing link must hold our right ports directly
            // in front of it.
            if (!qualifies)
                qualifiedBoth = false;
            else if (mapping.contains(r + QLatin1Char(';')))
                useLeft = connection;
        } else {
            ChannelComponent* start = connection->startItem();
            const bool qualifies =
                type == QLatin1String("src") ||
                (start && ports == start->element().toElement().attribute(QStringLiteral("ports")));
            // The mirrored case: this component is the end item, so its left ports are looked for
            // directly after the semicolon.
            if (!qualifies)
                qualifiedBoth = false;
            else if (mapping.contains(QLatin1Char(';') + l))
                useRight = connection;
        }
    }
    // Only a remap of both links keeps every port in place; anything less drops the mappings.
    if (!qualifiedBoth || !useLeft || !useRight) {
        ClearAttachedConnections();
        return;
    }
    // The used ports change sides too: the stored right ports become the left ones and the other
    // way round.
    e.setAttribute(QStringLiteral("left_used_ports"), r);
    e.setAttribute(QStringLiteral("right_used_ports"), l);
    // With left ports "1 2" and right ports "3 4", an outgoing mapping "3 4;1 2" becomes "1 2;1
    // 2", and an incoming "3 4;1 2" becomes "3 4;3 4". Only this component's half of each mapping
    // changes.
    QDomElement outLink = useLeft->linkElement();
    outLink.setAttribute(QStringLiteral("port_mapping"),
                         outLink.attribute(QStringLiteral("port_mapping"))
                             .replace(r + QLatin1Char(';'), l + QLatin1Char(';')));
    QDomElement inLink = useRight->linkElement();
    inLink.setAttribute(QStringLiteral("port_mapping"),
                        inLink.attribute(QStringLiteral("port_mapping"))
                            .replace(QLatin1Char(';') + l, QLatin1Char(';') + r));
}

// Checks the entries first, then compares them with the stored attributes to decide what happens
// to the connections, and only then replaces those attributes. Moving a write above its comparison
// would make the change go unnoticed.
bool DefinitionTab::applyUniversalChanges() {
    const ComponentType k = ComponentType(kind());
    QDomElement e = element();
    cb_dialog::ComponentDialogPrompts* prompts = cb_dialog::ComponentDialogPrompts::Current();
    // Every refusal comes before the first write, so a refused apply leaves the element whole.
    if (!checkPortLists()) return false;
    // An empty expand entry means no expansion and passes. With 8 ports an entry of 4 is refused,
    // and so is text that is not a number, since it converts to 0.
    if (k != ComponentType::Subcircuit && k != ComponentType::PhysicalTLine && expandPortsEdit_ &&
        !expandPortsEdit_->text().isEmpty() &&
        expandPortsEdit_->text().toInt() < portNumberEdit_->text().toInt()) {
        prompts->Critical(this, tr("Expand Ports Error"),
                          tr("Expand ports should be greater than the number of ports."));
        return false;
    }
    if (k == ComponentType::PhysicalTLine && modelNameEdit_->text().isEmpty()) {
        prompts->Critical(
            this, tr("Invalid Model Property"),
            tr("Please provide a model name to use as filename to save tline definition"));
        return false;
    }
    // Read once and kept, so the check here and the write further down use the same choice.
    const QString termination = terminationCombo_->currentText();
    if (termination == QLatin1String("Value") && terminationValueEdit_->text().isEmpty()) {
        logger_->fatal()->Write(QStringLiteral("Shunt Value::Shunt value can't be empty."));
        return false;
    }
    QString skewText;
    if (skewEdit_ && lengthUnitCombo_) {
        const QStringList skews =
            skewEdit_->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Skews are optional, but if given there must be one for each conductor: a port count of 8
        // needs 4 values.
        if (!skews.isEmpty() && skews.size() != portCount_ / 2) {
            logger_->fatal()->Write(
                QStringLiteral("The number of skews doesn't match conductors number."));
            skewEdit_->clear();
            return false;
        }
        if (!skewEdit_->text().isEmpty()) {
            const QString factor = lengthUnitFactor(lengthUnitCombo_->currentText());
            if (factor.isEmpty()) {
                logger_->fatal()->Write(QStringLiteral("Unknown length unit: '%1'")
                                            .arg(lengthUnitCombo_->currentText()));
                return false;
            }
            // Joining the split values evens out the spacing, so "1   2" is stored as "[1 2]*"
            // followed by the unit's factor.
            skewText = QStringLiteral("[%1]*%2").arg(skews.join(QLatin1Char(' ')), factor);
        }
    }

    e.setAttribute(QStringLiteral("label"), labelEdit_->text());
    QDomDocument definition = dialog_ ? dialog_->definitionDocument() : QDomDocument();
    if (k == ComponentType::Welement || k == ComponentType::PhysicalTLine) {
        QString mult;
        if (cb_data::LengthMultText(multEdit_->text(), lengthUnitCombo_->currentText(), mult))
            e.setAttribute(QStringLiteral("mult"), mult);
        else
            logger_->fatal()->Write(
                QStringLiteral("Unknown unit: '%1'").arg(lengthUnitCombo_->currentText()));
        // Read back from the element after mult has been set, so the definition document gets the
        // same length text as the element.
        if (k == ComponentType::PhysicalTLine)
            Child(definition, "Definition")
                .setAttribute(QStringLiteral("tline_length"), e.attribute(QStringLiteral("mult")));
    } else {
        e.setAttribute(QStringLiteral("mult"), multEdit_->text());
    }
    // These names are the ones loadValuesToWidgetsUniversal looks for; changing one here without
    // changing it there would lose the stored scheme on the next load.
    const QString scheme = oddEvenRadio_->isChecked()  ? QStringLiteral("iEEE")
                           : halfRadio_->isChecked()   ? QStringLiteral("half")
                           : customRadio_->isChecked() ? QStringLiteral("custom")
                                                       : QString();
    // Taken before port_definition is overwritten, because both branches below need the old scheme
    // to detect a change.
    const QString storedDefinition = e.attribute(QStringLiteral("port_definition"));
    if (k == ComponentType::PhysicalTLine) {
        e.setAttribute(QStringLiteral("tline_definition"), fileNameEdit_->text());
        Child(definition, "Definition")
            .setAttribute(QStringLiteral("modelname"), modelNameEdit_->text());
        QDomElement settings = Child(definition, "Settings");
        settings.setAttribute(QStringLiteral("freq_start"), freqStartEdit_->text());
        settings.setAttribute(QStringLiteral("freq_end"), freqEndEdit_->text());
        settings.setAttribute(QStringLiteral("num_pts"), freqPointsEdit_->text());
        // The entry counts conductors and the attribute counts ports, so 4 in the entry matches a
        // stored "8". A different count or scheme makes the old mappings invalid.
        if (QString::number(2 * portNumberEdit_->text().toInt()) !=
                e.attribute(QStringLiteral("ports")) ||
            storedDefinition != scheme)
            ClearAttachedConnections();
    } else {
        const bool expandChanged =
            (k == ComponentType::Spar || k == ComponentType::Welement) &&
            portCount_ < expandPortsEdit_->text().toInt() &&
            expandPortsEdit_->text() != e.attribute(QStringLiteral("expand_ports"));
        // A component with no stored scheme yet does not count as changed on that ground, so its
        // mappings survive if the ports and the expansion stay the same.
        if (portNumberEdit_->text() != e.attribute(QStringLiteral("ports")) ||
            (!storedDefinition.isEmpty() && storedDefinition != scheme) || expandChanged)
            ClearAttachedConnections();
        const QString flip = flipCheck_->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        // A missing flip attribute counts as "0". This comes after the clearing above and before
        // the ports are written, because HandleFlip reads the stored port lists and the current
        // mappings.
        if (e.attribute(QStringLiteral("flip"), QStringLiteral("0")) != flip) HandleFlip(e);
        if (k != ComponentType::Subcircuit)
            e.setAttribute(QStringLiteral("expand_ports"), expandPortsEdit_->text());
        e.setAttribute(QStringLiteral("model_property"), modelPropertyCombo_->currentIndex() < 0
                                                             ? QString()
                                                             : modelPropertyCombo_->currentText());
        e.setAttribute(QStringLiteral("flip"), flip);
    }
    e.setAttribute(QStringLiteral("port_definition"), scheme);
    if (k == ComponentType::PhysicalTLine) {
        Child(definition, "Settings")
            .setAttribute(QStringLiteral("conductors"), portNumberEdit_->text());
        // The doubled number is what the element stores; the plain conductor count goes to the
        // definition's settings.
        e.setAttribute(QStringLiteral("ports"),
                       QString::number(2 * portNumberEdit_->text().toInt()));
    } else {
        e.setAttribute(QStringLiteral("ports"), portNumberEdit_->text());
        e.setAttribute(QStringLiteral("filename"), fileNameEdit_->text());
    }
    // The flip state passed here is the one just stored, so a later load reads the plain lists
    // back to their own sides.
    WritePortLists(e, flipCheck_ && flipCheck_->isChecked());
    e.setAttribute(QStringLiteral("removeDC"),
                   removeDcCheck_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    e.setAttribute(QStringLiteral("reduce_ports"), reducePortsEdit_->text().isEmpty()
                                                       ? QStringLiteral("[]")
                                                       : reducePortsEdit_->text());
    if (repeatsEdit_)
        e.setAttribute(QStringLiteral("sdovel_mult"), cb_data::RepeatsText(repeatsEdit_->text()));
    if (termination == QLatin1String("Value")) {
        e.setAttribute(QStringLiteral("shunt"), terminationValueEdit_->text());
    } else {
        // "Off" is stored as an empty string, which the load turns back into "Off".
        e.setAttribute(QStringLiteral("shunt"),
                       termination == QLatin1String("Short")  ? QStringLiteral("short")
                       : termination == QLatin1String("Open") ? QStringLiteral("open")
                                                              : QString());
        // Drops a leftover number so that the entry does not show a value the element no longer
        // holds.
        terminationValueEdit_->clear();
    }
    // skewText is still empty if no skew was entered, so clearing the entry also removes the
    // stored skew.
    if (skewEdit_ && lengthUnitCombo_) e.setAttribute(QStringLiteral("skew"), skewText);
    return true;
}

// The part's type, orientation and value travel together in mult, and the numbering is fixed to
// the odd/even scheme that the lumped load also selects.
bool DefinitionTab::applyLumpedChanges() {
    if (!checkPortLists()) return false;
    QDomElement e = element();
    e.setAttribute(QStringLiteral("label"), labelEdit_->text());
    e.setAttribute(QStringLiteral("filename"), QStringLiteral("Lump"));
    e.setAttribute(QStringLiteral("mult"),
                   cb_data::LumpedMultText(orientationCombo_->currentText(),
                                           modelPropertyCombo_->currentText(), valueEdit_->text()));
    e.setAttribute(QStringLiteral("port_definition"), QStringLiteral("iEEE"));
    e.setAttribute(QStringLiteral("ports"), portNumberEdit_->text());
    // Lumped parts are written without a swap, so the plain and the thru-map attributes follow the
    // same list order.
    WritePortLists(e, false);
    return true;
}

bool DefinitionTab::applyIdealJunctionChanges() {
    QDomElement e = element();
    e.setAttribute(QStringLiteral("label"), labelEdit_->text());
    e.setAttribute(QStringLiteral("filename"), QStringLiteral("Ideal_Junction"));
    e.setAttribute(QStringLiteral("mult"),
                   QStringLiteral("%1,%2").arg(conductorsEdit_->text(), splitsEdit_->text()));
    e.setAttribute(QStringLiteral("port_definition"), QStringLiteral("custom"));
    // Has to precede the two writes below, which take the port number and the lists from the
    // widgets. It makes the stored ports match the conductors and splits just saved, even if the
    // lists were out of step.
    recalculateJunctionPorts();
    e.setAttribute(QStringLiteral("ports"), portNumberEdit_->text());
    WritePortLists(e, false);
    return true;
}
