/*
 * Reads an AMI parameter file with the ibis kit and shows its parameters as rows of a tree widget,
 * with combo boxes where a value is a list or a corner. parseAmiFile drives it: it holds the kit's
 * lock, builds and checks the file, asks the user about content errors, then passes each branch to
 * addAmiBranch, which has addParameter build the rows recursively. Corner boxes stay connected
 * afterwards, so a change in one can be carried to the others. Questions to the user go through a
 * replaceable prompts object.
 */
#include "link_model/IbisAmiParser.h"

#include "harlo/ibis/IbisKit.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <cstdio>

namespace harlo {
namespace {

// Marks a combo box as a corner box: SetupAmiFormatCornerWidget stores it as a property, and
// setCornerComboIndex looks for it.
constexpr int kCornerFormat = ibis::FormatCorner;

// The prompts used unless SetAmiParserPrompts has installed others. Both questions block until
// answered, and any answer but Ignore or Yes counts as a refusal.
class MessageBoxAmiParserPrompts : public AmiParserPrompts {
public:
    bool IgnoreContentErrors(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, QStringLiteral("Content Errors"), text,
                                     QMessageBox::Abort | QMessageBox::Ignore,
                                     QMessageBox::Abort) == QMessageBox::Ignore;
    }
    bool ChangeAllCorners(const QString& text) override {
        return QMessageBox::question(nullptr, QStringLiteral("Corner value changed"), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
};

// Not owned: whoever installs an object must keep it alive until it is replaced or reset. A null
// pointer brings the message boxes back.
AmiParserPrompts* g_prompts = nullptr;

AmiParserPrompts& prompts() {
    static MessageBoxAmiParserPrompts boxes;
    return g_prompts ? *g_prompts : boxes;
}

// An index past the last token gives an empty string, so callers can ask for the tokens a format
// should have without checking the count first.
QString tokenText(const ibis::AmiLeaf& leaf, int i) {
    return i < leaf.count ? QString::fromLocal8Bit(leaf.tokens[i].text) : QString();
}

// Reads the whole message stream back; the kit wrote it from the start.
QString readStream(std::FILE* f) {
    QByteArray bytes;
    // Besides going back to the start, this is the repositioning C demands between writing to a
    // stream and reading from it.
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, int(n));
    return QString::fromLocal8Bit(bytes);
}

}  // namespace

void SetAmiParserPrompts(AmiParserPrompts* p) {
    g_prompts = p;
}

IbisAmiParser::IbisAmiParser(QObject* parent, std::shared_ptr<Logger> logger)
    : QObject(parent), LoggableObject(std::move(logger)) {}

const QStringList& IbisAmiParser::CornerChoices() {
    // The order matches the rows of a corner box, shifted by one: row 0 there is the heading, so
    // row 2 corresponds to entry 1, "Min Value".
    static const QStringList choices = {QStringLiteral("Typical Value"),
                                        QStringLiteral("Min Value"), QStringLiteral("Max Value")};
    return choices;
}

// Returns 1 for an empty path or a file that cannot be built into a tree, and 2 when the user
// aborts over content errors. It returns 0 once a branch has been handed to addAmiBranch, even if
// errors were ignored on the way.
int IbisAmiParser::parseAmiFile(const QString& path, QTreeWidget* tree,
                                const ListWidgetFactory& factory) {
    if (path.isEmpty()) {
        logger_->error()->Write(QStringLiteral("The input file parameter is empty.\n"));
        return 1;
    }
    // Removes the sections of an earlier parse, so they are gone even if this one fails. The loop
    // runs backwards because taking an item shifts those after it, and takeTopLevelItem hands the
    // item over, so it has to be deleted here.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) {
        const QString text = tree->topLevelItem(i)->text(0);
        if (text == QLatin1String("AMI Reserved Parameters") ||
            text == QLatin1String("AMI Model Specific Parameters"))
            delete tree->takeTopLevelItem(i);
    }

    // The kit's state is process-wide: one parse at a time.
    auto lock = ibis::lockKit();
    ibis::SetCautionSuppression(false);
    ibis::SetQuiet(true);
    // An unnamed private file, gone when closed.
    std::FILE* stream = std::tmpfile();
    const QByteArray localPath = path.toLocal8Bit();
    // Without a temporary file the parse still goes ahead; the kit's messages are then missing
    // from the log and the prompt.
    if (stream) {
        ibis::SetMessageStream(stream);
        std::fprintf(stream, "Failed to parse file %s\n\n", localPath.constData());
    }
    // Frees the kit's tree on every return path. Being declared after the lock, it is destroyed
    // first, so the tree is freed while the kit is still locked.
    struct TreeHolder {
        ibis::AmiNode* tree = nullptr;
        ~TreeHolder() { ibis::FreeAmiTree(tree); }
    } kitTree;

    // 0 means no new errors, 1 that the tree could not be built, 2 that it was built but the check
    // reported errors.
    int state = 0;
    ibis::ReadFile(localPath.toStdString(), ibis::FileKindAmi);
    long errorPos = -1;
    int built = ibis::BuildAmiTree(ibis::TextBuffer(), &kitTree.tree, &errorPos);
    if (built != 0) {
        ibis::PrintBuildError(built, errorPos, ibis::TextBuffer(), localPath.toStdString());
        state = 1;
    } else {
        // The kit reads nothing relative to the current folder, so the folder stays as it is.
        int internalBefore = 0, errorsBefore = 0, internalAfter = 0, errorsAfter = 0;
        // The check is judged by how far the counters move, not by their totals, so earlier counts
        // do not matter: 2 errors before and 3 after give state 2.
        ibis::GetMessageCounts(&internalBefore, &errorsBefore, nullptr);
        ibis::CheckAmiFile(QFileInfo(path).absoluteFilePath().toLocal8Bit().toStdString(),
                           ibis::FileKindAmi);
        ibis::GetMessageCounts(&internalAfter, &errorsAfter, nullptr);
        if (internalAfter > internalBefore || errorsAfter > errorsBefore) state = 2;
    }
    // The kit must let go of the stream before it is closed below, or later messages would go to a
    // closed file.
    ibis::SetMessageStream(nullptr);
    QString messages;
    if (stream) {
        std::fflush(stream);
        if (state != 0) messages = readStream(stream);
        if (std::fclose(stream) != 0)
            logger_->error()->Write(QStringLiteral("Failure in closing the stream\n"));
    }
    // Comes after PrintBuildError, the last call here that uses the text buffer.
    ibis::FreeTextBuffer();

    if (state == 1) {
        logger_->fatal()->Write(QStringLiteral("Parsing AMI::") + messages);
        return 1;
    }
    // The question is asked for state 2 only. Ignore carries on to fill the tree; Abort leaves it
    // without AMI sections, since the old ones are already removed.
    if (state == 2 &&
        !prompts().IgnoreContentErrors(
            tree, messages + QStringLiteral("\nDo you want to Abort using the file, or Ignore "
                                            "file content errors?")))
        return 2;
    if (!kitTree.tree) {
        logger_->fatal()->Write(
            QStringLiteral("Other unexpected error while parsing file %1\n").arg(path));
        return state;
    }
    const ibis::AmiBranch* root = ibis::asBranch(*kitTree.tree);
    if (!root) {
        logger_->debug()->Write(
            QStringLiteral("No Reserved_Parameters found in AMI Parameter file\n"));
        return state;
    }
    int result = state;
    for (int i = 0; i < root->count; ++i) {
        if (root->children[i].kind != ibis::NodeBranch) continue;
        addAmiBranch(root->children[i], nullptr, tree, factory);
        // A branch was passed on, so content errors the user chose to ignore no longer show in the
        // result. If the root has no branch children, the result stays at state.
        result = 0;
    }
    // The column is sized while all rows are expanded, so that nested names count towards its
    // width; collapsing first would leave them out.
    tree->expandAll();
    tree->resizeColumnToContents(0);
    tree->collapseAll();
    return result;
}

// Turns a section branch into a top-level item and its children into rows below it. For any other
// name parent stays as passed, and parseAmiFile passes null, so such a branch adds no rows.
void IbisAmiParser::addAmiBranch(const ibis::AmiNode& node, QTreeWidgetItem* parent,
                                 QTreeWidget* tree, const ListWidgetFactory& factory) {
    const ibis::AmiBranch* branch = ibis::asBranch(node);
    if (!branch) return;
    const QString name = QString::fromLocal8Bit(branch->name);
    QString section;
    if (name == QLatin1String("Reserved_Parameters"))
        section = QStringLiteral("AMI Reserved Parameters");
    else if (name == QLatin1String("Model_Specific"))
        section = QStringLiteral("AMI Model Specific Parameters");
    if (!section.isEmpty()) {
        parent = new QTreeWidgetItem(QStringList{section});
        parent->setToolTip(1, section);
        // Inserting at 0 puts a later section above an earlier one, and both above whatever the
        // tree already holds.
        tree->insertTopLevelItem(0, parent);
    }
    for (int i = 0; i < branch->count; ++i)
        addParameter(branch->children[i], parent, tree, factory);
}

// Adds one row for the node. A leaf gets just its name; a branch is scanned child by child, its
// leaves filling the value cell and tooltips, while a nested branch makes it a group and leads to
// recursion.
void IbisAmiParser::addParameter(const ibis::AmiNode& node, QTreeWidgetItem* parent,
                                 QTreeWidget* tree, const ListWidgetFactory& factory) {
    // Parameters of a branch that is neither section have no place in the tree.
    if (!parent) return;
    auto* item = new QTreeWidgetItem(parent);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    const ibis::AmiBranch* x = ibis::asBranch(node);
    const ibis::AmiLeaf* asLeaf = ibis::asLeaf(node);
    const QString name = QString::fromLocal8Bit(x ? x->name : asLeaf ? asLeaf->name : "");
    item->setText(0, name);
    item->setToolTip(0, name);
    logger_->debug()->Write(QStringLiteral("model specific param : %1\n").arg(name));
    if (!x) return;

    QString suffix;
    QString defaultValue;
    for (int c = 0; c < x->count; ++c) {
        const ibis::AmiNode& y = x->children[c];
        if (const ibis::AmiBranch* sub = ibis::asBranch(y)) {
            const QString subName = QString::fromLocal8Bit(sub->name);
            if (subName == QLatin1String("Format") || subName == QLatin1String("Table")) continue;
            // A group: one child item per member.
            for (int k = 0; k < x->count; ++k) addParameter(x->children[k], item, tree, factory);
            break;
        }
        const ibis::AmiLeaf* leaf = ibis::asLeaf(y);
        if (!leaf || leaf->count <= 0 || !leaf->tokens) continue;
        const QString first = tokenText(*leaf, 0);
        switch (leaf->leafType) {
            case ibis::LeafUnknown:
                logger_->debug()->Write(QStringLiteral("unknown type\n"));
                break;
            case ibis::LeafUsage:
                logger_->debug()->Write(QStringLiteral("Usage - %1\n").arg(first));
                break;
            case ibis::LeafType_:
                // The suffix applies to leaves read after this one. With type UI, a range value of
                // 0.1 that follows is shown as "0.1*UI".
                suffix = first == QLatin1String("UI") ? QStringLiteral("*UI") : QString();
                logger_->debug()->Write(QStringLiteral("Type - %1\n").arg(first));
                break;
            case ibis::LeafFormat: {
                // Token 0 carries the format's code and name; the values follow from token 1.
                const int code = leaf->tokens[0].code;
                const QString t2 = tokenText(*leaf, 1);
                if (code == ibis::FormatValue) {
                    for (int k = 0; k < leaf->count; ++k)
                        logger_->debug()->Write(tokenText(*leaf, k) + QLatin1Char('\n'));
                    if (leaf->count != 2)
                        logger_->debug()->Write(QStringLiteral("Format/Value error\n"));
                    logger_->debug()->Write(QStringLiteral("Format - %1\n").arg(first));
                    logger_->debug()->Write(QStringLiteral("Format value -%1\n").arg(t2));
                    item->setText(1, t2);
                } else if (code == ibis::FormatRange || code == ibis::FormatIncrement ||
                           code == ibis::FormatSteps) {
                    // For these formats token 1 is the value and tokens 2 and 3 the limits: values
                    // 0.5, 0 and 1 show 0.5 in the cell with "Min Value: 0, Max Value: 1" as
                    // tooltip.
                    item->setText(1, t2 + suffix);
                    item->setToolTip(
                        1, QStringLiteral("Min Value: %1, Max Value: %2")
                               .arg(tokenText(*leaf, 2) + suffix, tokenText(*leaf, 3) + suffix));
                } else if (code == ibis::FormatList) {
                    QStringList texts;
                    // Starts at 1 to leave out the format's name, unlike the corner case below,
                    // which keeps it as a heading.
                    for (int k = 1; k < leaf->count; ++k) {
                        logger_->debug()->Write(tokenText(*leaf, k) + QLatin1Char('\n'));
                        texts << tokenText(*leaf, k) + suffix;
                    }
                    if (!texts.isEmpty() && factory) {
                        QWidget* w = factory(texts);
                        if (auto* box = qobject_cast<QComboBox*>(w)) box->setCurrentIndex(0);
                        if (w) tree->setItemWidget(item, 1, w);
                    }
                } else if (code == ibis::FormatCorner) {
                    logger_->debug()->Write(QStringLiteral("AMI_FORMAT_CORNER\n"));
                    QStringList texts;
                    // Token 0 is kept as the heading in row 0, so the values land in rows 1 to 3,
                    // the range onAmiCornerCboxChange accepts.
                    for (int k = 0; k < leaf->count; ++k) {
                        logger_->debug()->Write(tokenText(*leaf, k) + QLatin1Char('\n'));
                        texts << tokenText(*leaf, k) + suffix;
                    }
                    QWidget* w = factory ? factory(texts) : nullptr;
                    if (w) {
                        auto* box = qobject_cast<QComboBox*>(w);
                        // The first value is selected before SetupAmiFormatCornerWidget connects
                        // the signal; the other way round, filling the tree would ask the user
                        // about changing all corners.
                        if (box) box->setCurrentIndex(1);
                        tree->setItemWidget(item, 1, w);
                        if (box) SetupAmiFormatCornerWidget(tree, box);
                    }
                } else if (code == ibis::FormatTable) {
                    for (int k = 0; k < leaf->count; ++k)
                        logger_->debug()->Write(QStringLiteral("table%1\n").arg(first));
                } else if (code == ibis::FormatGaussian) {
                    const QString t3 = tokenText(*leaf, 2);
                    item->setText(1, t2 + suffix + QLatin1Char(' ') + t3 + suffix);
                    item->setToolTip(
                        1, QStringLiteral("Mean: %1, Sigma: %2").arg(t2 + suffix, t3 + suffix));
                }
                break;
            }
            case ibis::LeafDefault:
                // Only remembered here, because the format leaf that creates the combo box may
                // come later among the children.
                defaultValue = first + suffix;
                logger_->debug()->Write(QStringLiteral("Default - %1\n").arg(defaultValue));
                break;
            case ibis::LeafDescription: {
                QString d = first;
                d.remove(QLatin1Char('"'));
                // Replaces the name set as tooltip above, so a parameter without a description
                // still shows its name.
                item->setToolTip(0, d);
                logger_->debug()->Write(QStringLiteral("description - %1\n").arg(first));
                break;
            }
            case ibis::LeafLabels:
                logger_->debug()->Write(QStringLiteral("labels type\n"));
                break;
            case ibis::LeafTableRow:
                logger_->debug()->Write(QStringLiteral("AMI_LEAF_TYPE_ROW type\n"));
                break;
            case ibis::LeafVersion:
                logger_->debug()->Write(QStringLiteral("AMI_LEAF_TYPE_VERSION type\n"));
                break;
            default:
                logger_->debug()->Write(QStringLiteral("other type\n"));
                break;
        }
    }
    if (defaultValue.isEmpty()) return;
    // In a combo box the default is selected only if a row matches exactly, otherwise the current
    // row stays. Signals are blocked because a corner box is already connected and would raise the
    // question. Without a combo box the default overwrites the text the format put in the cell.
    if (auto* box = qobject_cast<QComboBox*>(tree->itemWidget(item, 1))) {
        const int at = box->findText(defaultValue, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0) {
            const bool blocked = box->blockSignals(true);
            box->setCurrentIndex(at);
            box->blockSignals(blocked);
        }
    } else {
        item->setText(1, defaultValue);
    }
}

// Marks the box, turns row 0 into a heading and connects the change handler. The mark is set
// before the checks, so a box that fails them still follows changes made in other corner boxes,
// but starts none itself.
void IbisAmiParser::SetupAmiFormatCornerWidget(QTreeWidget* tree, QComboBox* box) {
    if (!box) return;
    box->setProperty("AMI_FORMAT", kCornerFormat);
    // A combo box uses a QStandardItemModel unless given another model; the row flags needed for
    // the heading are set through it.
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (!model) {
        logger_->fatal()->Write(
            QStringLiteral("IbisAmiParser::SetupAmiFormatCornerWidget nullptr returned.\n"));
        return;
    }
    QStandardItem* heading = model->item(0);
    if (!heading) {
        logger_->fatal()->Write(
            QStringLiteral("IbisAmiParser::SetupAmiFormatCornerWidget nullptr model->item(0.\n"));
        return;
    }
    // With the heading neither selectable nor enabled, the user can pick only the value rows.
    heading->setFlags(heading->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    heading->setForeground(box->palette().color(QPalette::Disabled, QPalette::Text));
    box->setStyleSheet(QStringLiteral("border:1px solid darkgray;"));
    // The lambda keeps a plain pointer to the tree. The box belongs to the tree once setItemWidget
    // has been called, so it does not outlive it, and the connection ends with the box or the
    // parser.
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, tree](int index) { onAmiCornerCboxChange(tree, index); });
}

// Runs after the user has picked a row. The range check rejects the heading and the -1 of a
// cleared box, and keeps the lookup in CornerChoices within its three entries.
void IbisAmiParser::onAmiCornerCboxChange(QTreeWidget* amiTreeWidget, int new_corner_cbox_index) {
    if (!amiTreeWidget || new_corner_cbox_index < 1 || new_corner_cbox_index > 3) {
        logger_->error()->Write(
            QStringLiteral(
                "Unexpected value for new_corner_cbox_index: %1. Index change ignored...")
                .arg(new_corner_cbox_index));
        return;
    }
    const QString text = QStringLiteral("Do you want to change all 'corner' values to %1?")
                             .arg(CornerChoices().at(new_corner_cbox_index - 1));
    // On a refusal the box that was changed keeps its new row and the others keep theirs.
    if (!prompts().ChangeAllCorners(text)) return;
    forEachValueWidget(amiTreeWidget, [new_corner_cbox_index](QWidget* w) {
        setCornerComboIndex(new_corner_cbox_index, w);
    });
}

// Visits the widgets of each section's parameters. For a group it goes to the members one level
// down instead of the group's own row. Column 0 holds the names, so the scan starts at 1.
void IbisAmiParser::forEachValueWidget(QTreeWidget* tree, const std::function<void(QWidget*)>& f) {
    auto visit = [&](QTreeWidgetItem* item) {
        for (int col = 1; col < tree->columnCount(); ++col)
            if (QWidget* w = tree->itemWidget(item, col)) f(w);
    };
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tree->topLevelItem(t);
        for (int c = 0; c < top->childCount(); ++c) {
            QTreeWidgetItem* child = top->child(c);
            if (child->childCount() > 0) {
                for (int g = 0; g < child->childCount(); ++g) visit(child->child(g));
            } else {
                visit(child);
            }
        }
    }
}

void IbisAmiParser::setCornerComboIndex(int index, QWidget* widget) {
    auto* box = qobject_cast<QComboBox*>(widget);
    // List boxes share the value column with corner boxes, so anything without the corner mark is
    // left alone.
    if (!box || box->property("AMI_FORMAT").toInt() != kCornerFormat) return;
    // With signals on, each box set here would call onAmiCornerCboxChange again and repeat the
    // question.
    const bool blocked = box->blockSignals(true);
    box->setCurrentIndex(index);
    box->blockSignals(blocked);
}

}  // namespace harlo
