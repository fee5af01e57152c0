// Every shipped example project, as a new user first meets it: opened with File > Open, each
// component's property dialog opened from the diagram and confirmed with OK without an edit,
// saved with Ctrl+S and opened again. Nothing may be refused, asked or changed on the way.
#include "app/tests/JourneyFixture.h"
#include "property_dialogs/TxDialogPrompts.h"
#include "widgets/CpTreeWidget.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QTableWidget>
#include <QTreeWidget>

#include "QStringPrinter.h"

namespace journey {
namespace {

class CountedTxPrompts : public harlo::TxDialogPrompts {
public:
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        asked << title + "::" + text;
        return false;
    }
    QStringList asked;
};

// The shipped examples folder copied whole, so the projects' relative files come along.
bool CopyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// What a user's edits could change: every parameter value per column and the split table,
// keyed by where they sit in the document.
QMap<QString, QString> ProjectValues(const QDomDocument& document) {
    QMap<QString, QString> values;
    const QDomElement root = document.documentElement();
    const QDomNodeList params = root.elementsByTagName("param");
    for (int i = 0; i < params.count(); ++i) {
        const QDomElement param = params.item(i).toElement();
        QString where = param.attribute("name");
        for (QDomNode up = param.parentNode(); !up.isNull() && up != root; up = up.parentNode()) {
            const QDomElement element = up.toElement();
            where.prepend(element.tagName() + "(" + element.attribute("name") + ")/");
        }
        for (QDomElement column = param.firstChildElement("column"); !column.isNull();
             column = column.nextSiblingElement("column"))
            values[where + "#" + column.attribute("no")] = column.attribute("value");
        for (const QString attribute : {"from_channel_builder", "cb_output"})
            if (param.hasAttribute(attribute))
                values[where + "@" + attribute] = param.attribute(attribute);
    }
    const QDomElement variables = root.firstChildElement("variables");
    int row = 0;
    for (QDomElement e = variables.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QDomNamedNodeMap attributes = e.attributes();
        for (int a = 0; a < attributes.count(); ++a)
            // Saving numbers the split rows; that is no value of the project.
            if (attributes.item(a).nodeName() != QLatin1String("no"))
                values[QString("variables/%1%2/").arg(e.tagName()).arg(row) +
                       attributes.item(a).nodeName()] = attributes.item(a).nodeValue();
        ++row;
    }
    return values;
}

QStringList Differences(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
    QStringList differences;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()) || after.value(it.key()) != it.value())
            differences << it.key() + ": '" + it.value() + "' -> '" +
                               after.value(it.key(), "(gone)") + "'";
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key())) differences << it.key() + ": new '" + it.value() + "'";
    return differences;
}

// The document as text, with the KESTR configuration lines of each group sorted: the writer
// emits the general lines in reverse reading order, so each save flips their order; the keys
// are unique, so the order carries nothing.
QString Canonical(QDomDocument document) {
    const QDomNodeList groups = document.documentElement().elementsByTagName("grp");
    for (int g = 0; g < groups.count(); ++g) {
        QDomElement group = groups.item(g).toElement();
        QStringList lines;
        QList<QDomElement> cfgs;
        for (QDomElement cfg = group.firstChildElement("cfg"); !cfg.isNull();
             cfg = cfg.nextSiblingElement("cfg")) {
            lines << cfg.text();
            cfgs << cfg;
        }
        lines.sort();
        for (int k = 0; k < cfgs.size(); ++k) {
            QDomElement replacement = document.createElement("cfg");
            replacement.appendChild(document.createTextNode(lines[k]));
            group.replaceChild(replacement, cfgs[k]);
        }
    }
    return document.toString();
}

QStringList ShippedProjects() {
    return QDir(HARLO_EXAMPLE_PROJECTS).entryList({"*.harlo", "*.harloe"}, QDir::Files, QDir::Name);
}

class ShippedExampleJourney : public DialogJourney, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override {
        DialogJourney::SetUp();
        harlo::SetTxDialogPrompts(&txPrompts_);
        RXPropertyDlg::SetQuestionAnswerer([this](QWidget*, const QString& title, const QString&) {
            txPrompts_.asked << title;
            return false;
        });
    }
    void TearDown() override {
        DialogJourney::TearDown();
        harlo::SetTxDialogPrompts(nullptr);
    }
    void OpenFile(const QString& path) {
        chooser_->answers << path;
        window_->form()->actionOpen->trigger();
    }
    // The component's dialog, as a double-click on it brought it up.
    PropertyDialog* ShownDialog(const QString& name) const {
        QList<PropertyDialog*> dialogs = window_->findChildren<PropertyDialog*>();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<PropertyDialog*>(top)) dialogs << dialog;
        for (PropertyDialog* dialog : dialogs)
            if (dialog->componentName() == name && dialog->isVisible()) return dialog;
        return nullptr;
    }
    QStringList Asked() const {
        return dialogPrompts_.warnings + txPrompts_.asked + prompts_->criticals +
               prompts_->messages;
    }
    CountedTxPrompts txPrompts_;
};

TEST(ShippedExamples, AreThere) {
    // The table below runs over the folder; an empty folder would pass it silently.
    EXPECT_GE(ShippedProjects().size(), 3) << ShippedProjects().join(' ').toStdString();
}

TEST_P(ShippedExampleJourney, OpensConfirmsEveryDialogSavesAndReopensUnchanged) {
    ASSERT_TRUE(CopyTree(HARLO_EXAMPLE_PROJECTS, folder_.filePath("examples")));
    const QString project = folder_.filePath("examples/" + GetParam());
    OpenFile(project);
    ASSERT_EQ(window_->projectFileName(), project) << LogText().toStdString();
    QDomDocument original;
    int mode = harlo::kReadDetect;
    ASSERT_TRUE(
        harlo::ReadXmlFile(project, std::make_shared<harlo::DevNullLogger>(), original, mode));

    QStringList names = GuiConfiguration::instance()->componentRegistry()->hash().keys();
    names.sort();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Back in the main window, as the closed dialog leaves the user there.
        QApplication::setActiveWindow(window_);
        DoubleClick(name);
        PropertyDialog* dialog = ShownDialog(name);
        ASSERT_NE(dialog, nullptr);
        QApplication::setActiveWindow(dialog);
        // Every tab as the user clicks through them; the jitter values are not squeezed below
        // a short number by their long labels.
        QTabWidget* tabs = dialog->tabWidget();
        for (int i = 0; i < tabs->count(); ++i) {
            ASSERT_TRUE(ClickTab(tabs, tabs->tabText(i)));
            QCoreApplication::processEvents();
            if (tabs->tabText(i) != QLatin1String("Jitter")) continue;
            for (QLineEdit* edit : tabs->currentWidget()->findChildren<QLineEdit*>()) {
                if (!edit->isVisible() || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) ||
                    qobject_cast<QComboBox*>(edit->parentWidget()))
                    continue;
                EXPECT_GE(edit->width(),
                          edit->fontMetrics().horizontalAdvance(QStringLiteral("0.0000e-12")))
                    << edit->objectName().toStdString();
            }
        }
        QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Asked(), QStringList());
    }

    SaveWithKeys();
    const QString saved = project.endsWith(".harloe") ? project : project + ".harloe";
    ASSERT_TRUE(QFileInfo::exists(saved)) << LogText().toStdString();
    const QDomDocument first = ReadSaved(saved);
    EXPECT_EQ(Differences(ProjectValues(original), ProjectValues(first)), QStringList());

    // The saved file opens again and saves to the same document.
    OpenFile(saved);
    ASSERT_EQ(window_->projectFileName(), saved) << LogText().toStdString();
    SaveWithKeys();
    EXPECT_EQ(Canonical(ReadSaved(saved)), Canonical(first));
    EXPECT_EQ(Asked(), QStringList());
}

// Preferences > Multi Column View on the two-column short link: both value columns show whole
// texts; the choice is still in force after the window is closed and made anew.
TEST_F(WorkbenchJourney, MultiColumnViewShowsWholeValuesAndHoldsAtTheNextStart) {
    ASSERT_TRUE(CopyTree(HARLO_EXAMPLE_PROJECTS, folder_.filePath("examples")));
    const QString project = folder_.filePath("examples/short_link.harlo");
    auto open = [&] {
        chooser_->answers << project;
        window_->form()->actionOpen->trigger();
        ASSERT_EQ(window_->projectFileName(), project) << LogText().toStdString();
    };
    open();
    QTreeWidget* tree = window_->form()->simOptionsTree;
    EXPECT_TRUE(tree->isColumnHidden(2));
    window_->form()->actionMultiColumnView->trigger();

    auto checkColumns = [&] {
        ASSERT_EQ(tree->columnCount(), 3);
        EXPECT_FALSE(tree->isColumnHidden(2));
        const QList<QTreeWidgetItem*> rows =
            tree->findItems("Impulse response step size (s)", Qt::MatchRecursive, 0);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]->text(1), "1.953125e-12");
        EXPECT_EQ(rows[0]->text(2), "9.765625e-13");
        // Every name and value fits its column, as the user sees them unfolded: nothing is cut.
        tree->expandAll();
        for (int column = 0; column < 3; ++column)
            EXPECT_GE(tree->columnWidth(column),
                      static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column))
                << column;
        tree->collapseAll();
    };
    checkColumns();

    // The user closes the window, which keeps the preferences, and starts again.
    window_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window_.isNull());
    QFile stored(harlo::Preferences::instance()->filePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains("multi=\"true\""));
    window_ = harlo::ShowWorkbenchWindow();
    EXPECT_TRUE(window_->form()->actionMultiColumnView->isChecked());
    open();
    tree = window_->form()->simOptionsTree;
    EXPECT_TRUE(window_->form()->actionMultiColumnView->isChecked());
    checkColumns();
    EXPECT_FALSE(Configuration::instance()->singleColumnView());
}

INSTANTIATE_TEST_SUITE_P(Examples, ShippedExampleJourney, ::testing::ValuesIn(ShippedProjects()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return QFileInfo(info.param)
                                 .completeBaseName()
                                 .replace(QRegularExpression("\\W"), "_")
                                 .toStdString();
                         });

}  // namespace
}  // namespace journey
