// The Define tab's table editors (skews, sub-circuit parameter values) and the readers of the
// parameter names of sub-circuit and sub-channel files.
#include "channel_builder/ChannelFiles.h"
#include "channel_builder/ComponentPortRules.h"
#include "channel_builder/SubcircuitParams.h"
#include "channel_builder/component_dialog/ComponentDialogPrompts.h"
#include "channel_builder/component_dialog/DefinitionTab.h"
#include "framework/RunPreparation.h"
#include "property_dialogs/LineEdit.h"
#include "widgets/TableEditDlg.h"
#include "widgets/TableEditPanel.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

// Shows a one-column table and waits for it. The values go in by pointer and come back through the
// same list, so a caller must use them only when the result is true; on false it leaves its entry
// alone.
bool DefinitionTab::RunTableEditor(const QString& title, QStringList* values,
                                   const QStringList& rowLabels, const QString& columnLabel) {
    QList<QStringList*> columns{values};
    auto* panel = new harlo::TableEditPanel(this, logger_, &columns, rowLabels, {columnLabel});
    QPointer<QDialog> dialog =
        new harlo::TableEditDlg(panel, this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog->setWindowTitle(title);
    // The tab is watched through a guarded pointer because events are handled while the editor
    // runs, and they may delete it. After that even reading a member would be an error.
    const QPointer<DefinitionTab> self(this);
    const int result = cb_dialog::ComponentDialogPrompts::Current()->RunTableEditor(dialog);
    // The dialog and the tab may have gone while the editor ran: nothing is written then.
    if (!self) return false;
    // The guarded pointer is null if the dialog has already gone, and deleting null does nothing.
    delete dialog.data();
    return result == QDialog::Accepted;
}

void DefinitionTab::editSkew() {
    if (!skewEdit_) return;
    // The table is made for the present portCount_, and its rows are numbered from 1 like the
    // ports.
    QStringList values = cb_data::SkewTableValues(skewEdit_->text(), portCount_);
    QStringList rows;
    for (int i = 1; i <= values.size(); ++i) rows << QString::number(i);
    if (!RunTableEditor(tr("Edit Skew"), &values, rows, tr("Skew"))) return;
    skewEdit_->setText(cb_data::SkewTextFromTable(values));
}

void DefinitionTab::editSubcircuitParams() {
    if (!multEdit_) return;
    // The number of rows follows the names found by the last read of a sub-circuit or sub-channel
    // file, so the names must be loaded before the table is opened.
    QStringList values = cb_data::ParamTableValues(multEdit_->text(), subcircuitParamNames_.size());
    if (!RunTableEditor(tr("Subcirc Params Values"), &values, subcircuitParamNames_,
                        tr("Param Value")))
        return;
    // Values are stored by position only: the first belongs to the first name, and so on. The
    // order of subcircuitParamNames_ therefore has to stay that of the entry.
    multEdit_->setText(values.join(QLatin1Char(',')));
}

// With namesOnly just the list of names is refreshed and no widget changes, so values already
// entered survive. Otherwise the parameter entry, the text view and the port entry are set as
// well. An empty or unreadable path skips the names and the text but still resets the port entry.
void DefinitionTab::readSpiceSubcircuitParams(const QString& path, bool namesOnly) {
    QString text;
    // An enciphered sub-circuit file is read through the decryptor like the model files.
    if (!path.isEmpty() && cb_data::ReadModelFileText(path, text)) {
        QStringList names;
        QString badLine;
        const cb_data::ParamNamesResult found = cb_data::SpiceParamNames(text, &names, &badLine);
        if (found == cb_data::ParamNamesResult::Malformed)
            logger_->error()->Write(
                QStringLiteral("The parameter line '%1' of %2 is not read: parameter names are "
                               "letters, digits and underscores.\n")
                    .arg(badLine, QDir::toNativeSeparators(path)));
        // A malformed file, or one without parameters, keeps the names known before.
        if (found == cb_data::ParamNamesResult::Found) subcircuitParamNames_ = names;
        if (namesOnly) return;
        if (found == cb_data::ParamNamesResult::Found)
            multEdit_->setText(cb_data::ParamReferenceText(names));
        if (subcircuitText_) subcircuitText_->setPlainText(text);
    } else if (namesOnly) {
        return;
    }
    // The entry is read back here, so newly written references and text that was left in place are
    // both checked for variables.
    harlo::askRegisterVariables(multEdit_->text(), this);
    // The file gives no port count here. With -1 in the entry, browseSParamFile() shows the port
    // warning after this returns.
    portNumberEdit_->setText(QStringLiteral("-1"));
}

// Unlike the reader above, a file that cannot be used changes nothing at all: the names, the
// entries and the port number stay as they were.
void DefinitionTab::readSubChannelParams(const QString& path, bool namesOnly) {
    QDomDocument document;
    const cb_data::ChannelFileRead read = cb_data::ReadChannelFile(path, document, logger_);
    // Only a file that is not a channel brings a box here; other failed reads return without one.
    if (read == cb_data::ChannelFileRead::NotChannel)
        cb_dialog::ComponentDialogPrompts::Current()->Critical(
            nullptr, QString::fromLatin1(cb_data::kNotChannelTitle),
            QString::fromLatin1(cb_data::kNotChannelText));
    if (read != cb_data::ChannelFileRead::Read) return;
    QStringList names;
    QString badLabel;
    if (cb_data::SubChannelParamNames(document.documentElement(), &names, &badLabel) ==
        cb_data::ParamNamesResult::Malformed) {
        logger_->error()->Write(
            QStringLiteral("The sub-channel parameter '%1' of %2 is not read: parameter names "
                           "are letters, digits and underscores.\n")
                .arg(badLabel, QDir::toNativeSeparators(path)));
        return;
    }
    // The list is replaced whenever the file is not malformed, even if it has no parameters, so
    // names of an earlier file do not linger.
    subcircuitParamNames_ = names;
    if (namesOnly) return;
    multEdit_->setText(cb_data::ParamReferenceText(names));
    if (subcircuitText_) subcircuitText_->setPlainText(document.toString(1));
    harlo::askRegisterVariables(multEdit_->text(), this);
    portNumberEdit_->setText(QStringLiteral("-1"));
}

// The suffix picks the reader, and the enciphered forms share the reader of the plain ones. Any
// other suffix, upper-case spellings included, does nothing.
void DefinitionTab::ReadSubcircuitFile(const QString& path, bool namesOnly) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("sdovel") || suffix == QLatin1String("sdovele"))
        readSpiceSubcircuitParams(path, namesOnly);
    else if (suffix == QLatin1String("subxml") || suffix == QLatin1String("subxmle"))
        readSubChannelParams(path, namesOnly);
}
