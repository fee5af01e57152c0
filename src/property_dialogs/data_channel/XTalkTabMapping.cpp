// Which parameter every cell of the ISI/crosstalk table shows, and how edited cells go back
// into the list parameters.
#include "framework/Configuration.h"
#include "framework/RunPreparation.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "property_dialogs/data_channel/XTalkLists.h"
#include "property_dialogs/data_channel/XTalkTab.h"
#include "widgets/ComboBoxDelegate.h"
#include "widgets/CpTableWidget.h"

#include <QPushButton>
#include <QSignalBlocker>

using harlo::gui_id_comp_name_pair;
using namespace xtalk;

namespace {

// Editable flags for a crosstalk File cell. changeFileColumn puts them back in step-response mode,
// because the S-parameter mode strips the same cells with MakeReadOnly.
const Qt::ItemFlags kEditable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
const QString kFileTip = QStringLiteral("Data insertion loss file path");
// Stands in for an emptied UI or Node cell that has a filled one after it. Loading recognises an
// element containing "default" and shows the victim's value in its place.
const QString kDefaultElement = QStringLiteral("'default'");

// One list-valued crosstalk row. braceStripping is passed on to ParseList and is set for the two
// tap rows only.
struct ListRow {
    int row;
    bool braceStripping;
    const char* tooltip;
};

// The crosstalk rows whose missing values take the row's default.
const ListRow kDefaultedRows[] = {
    {kScaleRow, false, "Data CCI scale swing"},
    {kTapLocationRow, true, "Data CCI Tx LE tap placement"},
    {kTapValueRow, true, "Data CCI Tx LE tap coefficients"},
    {kMultipleRow, false, "Data CCI attacker"},
    {kPhaseRow, false, "Data CCI phase shift (time steps)"},
};

// Clears the enabled and selectable flags too, so the user can't focus or edit the cell. Code can
// still set its text, and the row saves still read it.
void MakeReadOnly(QTableWidgetItem* item) {
    item->setFlags(Qt::NoItemFlags);
}

}  // namespace

QStringList XTalkTab::parseListValue(const QString& text, int n, bool braceStripping) const {
    return ParseList(text, n, braceStripping);
}

QString XTalkTab::getDefaultValue(int row) const {
    return RowDefault(row);
}

// `initial` counts only when the cell is created; an existing item keeps its text, so callers that
// need a certain text must set it themselves. The table owns the new item.
QTableWidgetItem* XTalkTab::Cell(int row, int col, const QString& initial) {
    QTableWidgetItem* item = table_->item(row, col);
    if (!item) {
        item = new QTableWidgetItem(initial);
        table_->setItem(row, col, item);
    }
    return item;
}

// Index i of the result belongs to table column i + 1, since the victim's column 0 is skipped. A
// missing item yields an empty text rather than being dropped, otherwise later aggressors would
// shift by one position.
QStringList XTalkTab::CrosstalkTexts(int row) const {
    QStringList texts;
    for (int col = 1; col < table_->columnCount(); ++col) {
        const QTableWidgetItem* item = table_->item(row, col);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

// Fills the table for n aggressors. The table should already have n + 1 columns, because the Node
// and File steps count the columns themselves instead of taking n. The order matters:
// CheckSourceRadios may change sourceMode_, which changeNodeColumn and changeFileColumn branch on,
// so it has to run before them.
void XTalkTab::loadTable(int n) {
    // Columns that received a default; written back once the table is complete.
    QList<int> rewrite;
    // A column can lack values in several rows; listing it once avoids repeating the same full
    // save.
    const auto rewriteLater = [&rewrite](int col) {
        if (!rewrite.contains(col)) rewrite << col;
    };
    const QString victimUi = LoadVictimColumn();
    LoadUiRow(n, victimUi, rewriteLater);
    LoadDefaultedRows(n, rewriteLater);
    LoadMethodRow(n, rewriteLater);
    CheckSourceRadios();
    removeButton_->setEnabled(table_->columnCount() > 1);
    changeNodeColumn();
    changeFileColumn();
    // saveXTalkColumn rebuilds whole rows from the cells, so running it before every row is loaded
    // would overwrite stored lists with half-filled ones.
    for (int col : rewrite) saveXTalkColumn(col);
}

// Fills column 0 except its Node cell and returns the victim's unit interval text, which LoadUiRow
// uses as the fallback for the aggressors. The UI and tap cells show global parameters and are
// read-only here; saveXTalkValue has no column 0 case for them.
QString XTalkTab::LoadVictimColumn() {
    const QString timeStep = configuration_->SubstituteSplit(GlobalValue(kTimeStep), 1);
    const QString unitInterval = configuration_->SubstituteSplit(GlobalValue(kUnitInterval), 1);
    // Not a number: an empty victim cell, never a "nan" that would be stored back.
    const QString victimUi = StepsToPs(unitInterval, timeStep).value_or(QString());

    QTableWidgetItem* ui = Cell(kUiRow, 0);
    ui->setText(victimUi);
    ui->setToolTip(QStringLiteral("UI"));
    MakeReadOnly(ui);
    QTableWidgetItem* file = Cell(kFileRow, 0);
    file->setText(Value(kIsiFile));
    file->setToolTip(kFileTip);
    // The preview follows the ISI step-response file in every mode. In the other modes
    // changeFileColumn later replaces the text of this cell with the S-parameter path, but the
    // plot is left alone.
    plotStepResponse(file->text());

    QTableWidgetItem* scale = Cell(kScaleRow, 0);
    scale->setText(Value(kIsiScale));
    scale->setToolTip(QStringLiteral("Data insertion loss scale swing"));
    QTableWidgetItem* location = Cell(kTapLocationRow, 0);
    location->setText(GlobalValue(kTapPlacement));
    location->setToolTip(QStringLiteral("Tx LE tap placement"));
    MakeReadOnly(location);
    QTableWidgetItem* taps = Cell(kTapValueRow, 0);
    taps->setText(GlobalValue(kTapCoefficients));
    taps->setToolTip(QStringLiteral("Tx LE tap coefficients"));
    MakeReadOnly(taps);
    // Walks the row numbers from kMultipleRow to kPhaseRow, so renumbering the row constants
    // changes which victim cells are blanked.
    for (int row = kMultipleRow; row <= kPhaseRow; ++row) {
        // The victim has no value here: a hatched grey cell, readable in every style.
        QTableWidgetItem* blank = Cell(row, 0);
        blank->setBackground(QBrush(Qt::gray, Qt::BDiagPattern));
        MakeReadOnly(blank);
    }
    return victimUi;
}

// Fills the aggressors' UI cells, converting each stored step count with the time step of split 1.
// If the parsed list has two elements and n is 3, column 3 gets the victim's text and is queued
// for rewriting. An element that is present but empty also shows the victim's text, without
// queuing the column.
void XTalkTab::LoadUiRow(int n, const QString& victimUi, const RewriteLater& rewriteLater) {
    // Stored in time steps, shown in ps; without a list every aggressor has the victim's.
    const QString timeStep = configuration_->SubstituteSplit(GlobalValue(kTimeStep), 1);
    QString source = Value(kCrosstalkUi);
    if (source.trimmed().isEmpty())
        source = configuration_->SubstituteSplit(GlobalValue(kUnitInterval), 1);
    const QStringList list = ParseList(source, n, false);
    for (int j = 1; j <= n; ++j) {
        QString text = victimUi;
        if (j - 1 >= list.size()) {
            rewriteLater(j);
        } else {
            // Two percent signs mark a variable reference, which is resolved for split 1 before
            // the conversion. When the result is no number, the reference itself is shown.
            const QString e = list.at(j - 1);
            // An element that is no number is shown as it stands, so it is not lost.
            if (e.contains(QLatin1String("default")))
                text = victimUi;
            else if (e.count(QLatin1Char('%')) == 2)
                text = StepsToPs(configuration_->SubstituteSplit(e, 1), timeStep).value_or(e);
            else if (!e.isEmpty())
                text = StepsToPs(e, timeStep).value_or(e.trimmed());
        }
        QTableWidgetItem* cell = Cell(kUiRow, j);
        cell->setText(text);
        cell->setToolTip(QStringLiteral("Data CCI steps per UI"));
    }
}

// Loads the rows of kDefaultedRows, one list parameter per row. With n = 3 and a parsed list of
// "1" and a blank, columns 2 and 3 both take RowDefault and are queued, so the parameter ends up
// with a value for each aggressor.
void XTalkTab::LoadDefaultedRows(int n, const RewriteLater& rewriteLater) {
    for (const ListRow& r : kDefaultedRows) {
        const QStringList list = ParseList(Value(ParamOfRow(r.row)), n, r.braceStripping);
        for (int j = 1; j <= n; ++j) {
            const QString e = j - 1 < list.size() ? list.at(j - 1) : QString();
            QString text;
            if (e.trimmed().isEmpty()) {
                text = RowDefault(r.row);
                rewriteLater(j);
            } else {
                // The kMultipleRow element is shown with its own spaces; the other rows are
                // trimmed on load. saveRowToParam trims either way.
                text = r.row == kMultipleRow ? e : e.trimmed();
            }
            QTableWidgetItem* cell = Cell(r.row, j);
            cell->setText(text);
            cell->setToolTip(QString::fromLatin1(r.tooltip));
        }
    }
}

void XTalkTab::LoadMethodRow(int n, const RewriteLater& rewriteLater) {
    // One calculation method for all aggressors, edited in the first column.
    QString method = Value(kCrosstalkMethod);
    if (method.isEmpty()) {
        method = RowDefault(kMethodRow);
        // The default is stored by saving column 1, whose cell exists only when there is at least
        // one aggressor.
        if (n >= 1) rewriteLater(1);
    }
    for (int j = 1; j <= n; ++j) {
        QTableWidgetItem* cell = Cell(kMethodRow, j);
        cell->setText(method);
        cell->setToolTip(QStringLiteral("Data CCI calculation method"));
        // Columns from 2 on merely mirror column 1; saveXTalkValue copies an edit there across the
        // row.
        if (j >= 2) MakeReadOnly(cell);
    }
    // The choices are fetched again on each load for the dialog's current component.
    methodDelegate_->setItems(
        configuration_->ParamValueList(kCrosstalkMethod, dialog_->componentName()));
    table_->setItemDelegateForRow(kMethodRow, methodDelegate_);
}

void XTalkTab::CheckSourceRadios() {
    // Checking a radio that was not checked applies its mode.
    const QDomElement type = ChannelTypeElement();
    // The from_channel_builder flag outranks the channel type. Without it, "Channel file" checks
    // the step-response radio and anything else the S-parameter one. A null type element yields
    // empty attributes, which leaves the decision to the channel type alone.
    const QString channelType = Value(kChannelType);
    // Example for a channel not from the builder: "Channel file" with no cb_output shows time
    // domain, while the same type with cb_output "FD" shows frequency domain.
    const QString output = type.attribute(QStringLiteral("cb_output"));
    const bool timeDomainFile = channelType == QLatin1String("Channel file");
    const bool fromBuilder =
        type.attribute(QStringLiteral("from_channel_builder")) == QLatin1String("1");
    if (fromBuilder)
        buildRadio_->setChecked(true);
    else if (timeDomainFile)
        stepRadio_->setChecked(true);
    else
        sParamRadio_->setChecked(true);
    // The output format always shows a choice: the builder's own when the channel comes from
    // it, else what the builder would give for this channel type (frequency domain when
    // nothing says otherwise). Checking it writes nothing; only a click does.
    const bool timeDomain = fromBuilder ? timeDomainFile || output == QLatin1String("TD")
                                        : output == QLatin1String("TD") ||
                                              (output != QLatin1String("FD") && timeDomainFile);
    (timeDomain ? timeDomainRadio_ : freqDomainRadio_)->setChecked(true);
}

// Rewrites the Node row for the current source mode: node names in step-response mode, "tx>>rx"
// port pairs in S-parameter mode. In channel-building mode neither branch runs and the cells keep
// what they had.
void XTalkTab::changeNodeColumn() {
    const int n = table_->columnCount() - 1;
    if (sourceMode_ == kStepResponse) {
        // value(0) gives an empty text when the list is empty, so a missing victim node shows as a
        // blank cell.
        const QString victim = ParseList(Value(kIsiNode), 0, false).value(0);
        QTableWidgetItem* isi = Cell(kNodeRow, 0);
        isi->setToolTip(QStringLiteral("Data insertion loss number or nodename"));
        isi->setText(victim);
        const QStringList list =
            ParseList(configuration_->SubstituteSplit(Value(kCrosstalkNodes), 1), n, false);
        for (int j = 1; j <= n; ++j) {
            // The single space is the text of a newly made cell. An aggressor beyond the end of
            // the list gets no setText, so an existing cell keeps its text.
            QTableWidgetItem* cell = Cell(kNodeRow, j, QStringLiteral(" "));
            if (j - 1 < list.size()) {
                const QString e = list.at(j - 1);
                // A 'default' aggressor node is the victim's node, shown as the victim shows it.
                cell->setText(e.contains(QLatin1String("default")) ? victim.trimmed()
                                                                   : e.trimmed());
            }
            cell->setToolTip(QStringLiteral("Cross - talk channel files"));
        }
    } else if (sourceMode_ == kSParameter) {
        QString tx = Value(kTxInsertionPorts);
        QString rx = Value(kRxInsertionPorts);
        // Empty ports become "[]" so that the cell still has the tx>>rx shape. Tx "[1]" with no Rx
        // reads "[1]>>[]".
        if (tx.isEmpty()) tx = QStringLiteral("[]");
        if (rx.isEmpty()) rx = QStringLiteral("[]");
        const QString tip = QStringLiteral("Data channel insertion loss port(s)");
        QTableWidgetItem* isi = Cell(kNodeRow, 0);
        isi->setToolTip(tip);
        isi->setText(tx + QStringLiteral(">>") + rx);
        const QStringList txGroups = PortGroups(Value(kTxCrosstalkPorts));
        const QStringList rxGroups = PortGroups(Value(kRxCrosstalkPorts));
        for (int j = 1; j <= n; ++j) {
            QTableWidgetItem* cell = Cell(kNodeRow, j, QStringLiteral("[]>>[]"));
            // Tx and Rx groups are paired by index, and a group without its partner is not shown;
            // that cell keeps its current text.
            if (j - 1 < txGroups.size() && j - 1 < rxGroups.size())
                cell->setText(PortCellText(txGroups.at(j - 1), rxGroups.at(j - 1)));
            cell->setToolTip(tip);
        }
    }
}

// Rewrites the File row for the current source mode and switches the aggressor cells between
// read-only and editable, so it must run after sourceMode_ has changed.
void XTalkTab::changeFileColumn() {
    const int n = table_->columnCount() - 1;
    QTableWidgetItem* isi = Cell(kFileRow, 0);
    isi->setToolTip(kFileTip);
    if (sourceMode_ != kStepResponse) {
        // One S-parameter file holds the victim and every aggressor.
        const QString path = Value(kSParameterFile);
        isi->setText(path);
        for (int j = 1; j <= n; ++j) {
            QTableWidgetItem* cell = Cell(kFileRow, j);
            cell->setToolTip(kFileTip);
            cell->setText(path);
            MakeReadOnly(cell);
        }
        return;
    }
    const QString path = Value(kIsiFile);
    isi->setText(path);
    // Aggressor cells show paths without single quotes; saveRowToParam puts them back through
    // QuotedFile. An empty list element falls back to the victim's path.
    const QString bare = QString(path).remove(QLatin1Char('\''));
    const QStringList list = ParseList(Value(kCrosstalkFiles), n, false);
    for (int j = 1; j <= n; ++j) {
        QTableWidgetItem* cell = Cell(kFileRow, j, bare);
        cell->setFlags(kEditable);
        if (j - 1 < list.size()) {
            const QString e = list.at(j - 1).trimmed().remove(QLatin1Char('\''));
            cell->setText(e.isEmpty() ? bare : e);
        }
        cell->setToolTip(kFileTip);
    }
}

// Stores one edited cell. A victim cell maps to a parameter of its own, whereas an aggressor cell
// shares a list parameter with its row, so the whole row is rebuilt and written. `last` remembers
// the parameter written last, for the refresh at the end.
void XTalkTab::saveXTalkValue(int row, int col) {
    dialog_->setModified(true);
    const QTableWidgetItem* item = table_->item(row, col);
    if (!item) return;
    const QString text = item->text();
    harlo::askRegisterVariables(text, this);

    gui_id_comp_name_pair last;
    if (col >= 1) {
        switch (row) {
            case kUiRow:
            case kScaleRow:
            case kTapLocationRow:
            case kTapValueRow:
            case kMultipleRow:
            case kPhaseRow:
                last = Param(ParamOfRow(row));
                saveRowToParam(last, row);
                break;
            case kFileRow:
                // In the other modes the aggressors share the victim's S-parameter file, which is
                // stored through column 0.
                if (sourceMode_ == kStepResponse) {
                    last = Param(kCrosstalkFiles);
                    saveRowToParam(last, row);
                }
                break;
            case kNodeRow:
                if (sourceMode_ == kStepResponse) {
                    last = Param(kCrosstalkNodes);
                    saveRowToParam(last, row);
                } else {
                    // Two parameters change here. SavePortGroups refreshes the Tx one in the
                    // Advanced tab itself, and `last` covers the Rx one.
                    SavePortGroups(true);
                    last = Param(kRxCrosstalkPorts);
                }
                break;
            case kMethodRow: {
                last = Param(kCrosstalkMethod);
                saveParamToDom(last, text);
                // Each setText would make the table report another edited cell, so its signals are
                // held back while the method is copied across the row.
                const QSignalBlocker blocker(table_);
                for (int c = 1; c < table_->columnCount(); ++c) Cell(kMethodRow, c)->setText(text);
                break;
            }
            default:
                break;
        }
    } else {
        switch (row) {
            case kFileRow:
                last = Param(sourceMode_ == kStepResponse ? kIsiFile : kSParameterFile);
                saveParamToDom(last, text);
                break;
            case kNodeRow:
                if (sourceMode_ == kStepResponse) {
                    last = Param(kIsiNode);
                    saveParamToDom(last, IsiNodeValue(text));
                } else if (const std::optional<PortPair> ports = ParsePortCell(text)) {
                    // The brackets are added here, so a tx part of "1" is stored as "[1]". A text
                    // that ParsePortCell can't read stores neither parameter.
                    saveParamToDom(Param(kTxInsertionPorts), QStringLiteral("[%1]").arg(ports->tx));
                    // `last` holds a single parameter, so Tx needs its own refresh before Rx takes
                    // that place.
                    dialog_->refreshAdvancedParam(Param(kTxInsertionPorts));
                    last = Param(kRxInsertionPorts);
                    saveParamToDom(last, QStringLiteral("[%1]").arg(ports->rx));
                }
                break;
            case kScaleRow:
                last = Param(kIsiScale);
                saveParamToDom(last, text);
                break;
            default:
                break;
        }
    }
    dialog_->refreshAdvancedParam(last);
}

// Rebuilds a list parameter from the row's aggressor cells. Each cell goes through `element`; if
// one can't be converted, nothing is written, because a partial list would assign values to the
// wrong aggressors.
void XTalkTab::saveRowToParam(const gui_id_comp_name_pair& target, int row) {
    // Outside step-response mode the File cells hold the S-parameter path, which must not replace
    // the crosstalk file list. saveXTalkColumn calls this without checking the mode and relies on
    // this test.
    if (row == kFileRow && sourceMode_ != kStepResponse) return;
    ElementOf element = [](const QString& cell) -> std::optional<QString> {
        return cell.trimmed();
    };
    // What an emptied cell before a filled one stores: the value a load would fill in there.
    QString placeholder = kDefaultElement;
    // The reverse of LoadUiRow: the cell is in ps and the list in time steps. Variables in the
    // cell are resolved for split 1 first, so the list receives the number.
    if (row == kUiRow) {
        const QString timeStep = configuration_->SubstituteSplit(GlobalValue(kTimeStep), 1);
        element = [this, timeStep](const QString& cell) {
            return PsToSteps(configuration_->SubstituteSplit(cell, 1), timeStep);
        };
    } else if (row == kFileRow) {
        element = [](const QString& cell) -> std::optional<QString> {
            return QuotedFile(cell.trimmed());
        };
        placeholder = QuotedFile(Value(kIsiFile));
    } else if (row != kNodeRow) {
        // For example, scale cells "" and "0.5" store the row's default followed by 0.5, which
        // keeps 0.5 with the second aggressor. Node cells keep the 'default' element instead.
        placeholder = RowDefault(row);
    }
    const std::optional<QStringList> elements = RowElements(CrosstalkTexts(row), element, placeholder);
    if (!elements) {
        // A unit interval that is not a number: the stored list stays as it was.
        dialog_->logger()->warning()->Write(
            QStringLiteral("%1 of a crosstalk channel is not a number; the crosstalk values "
                           "of that row were not stored.\n")
                .arg(RowLabels().at(row)));
        return;
    }
    saveParamToDom(target, JoinRow(row, *elements));
}

// Both lists are collected from the same cells and written together, since changeNodeColumn pairs
// them by position.
void XTalkTab::SavePortGroups(bool refreshBetween) {
    QStringList tx;
    QStringList rx;
    CollectPortGroups(CrosstalkTexts(kNodeRow), &tx, &rx);
    saveParamToDom(Param(kTxCrosstalkPorts), JoinPortGroups(tx));
    if (refreshBetween) dialog_->refreshAdvancedParam(Param(kTxCrosstalkPorts));
    saveParamToDom(Param(kRxCrosstalkPorts), JoinPortGroups(rx));
}

// Writes every aggressor row back, not just one column; `col` only picks the cell the method is
// read from. The Advanced tab is refreshed once at the end instead of after each parameter.
void XTalkTab::saveXTalkColumn(int col) {
    dialog_->setModified(true);
    saveRowToParam(Param(kCrosstalkUi), kUiRow);
    saveRowToParam(Param(kCrosstalkFiles), kFileRow);
    // Both remaining modes, S-parameter and channel building, store the Node cells as port groups.
    if (sourceMode_ == kStepResponse)
        saveRowToParam(Param(kCrosstalkNodes), kNodeRow);
    else
        SavePortGroups(false);
    for (int row : {kScaleRow, kTapLocationRow, kTapValueRow, kMultipleRow})
        saveRowToParam(Param(ParamOfRow(row)), row);
    // No item at `col`, for instance because the table has no such column, leaves the stored
    // method unchanged.
    if (const QTableWidgetItem* method = table_->item(kMethodRow, col))
        saveParamToDom(Param(kCrosstalkMethod), method->text());
    saveRowToParam(Param(kCrosstalkPhase), kPhaseRow);
    if (table_->columnCount() <= 1) removeButton_->setEnabled(false);
    dialog_->advancedTab()->refreshProperties();
    GuiConfiguration::instance()->salientDataSummary();
}
