// The workbench by keyboard: the menus open with Alt and their letter (or F10), Esc closes the
// property dialogs, Ctrl+C and Ctrl+V copy and paste on the channel builder's canvas. And what
// the Tool menu and "Simulation Options" say about the simulation methods stays the same.
#include "JourneyFixture.h"

#include "channel_builder/canvas/ChannelBuilderView.h"
#include "property_dialogs/ComboBox.h"
#include "widgets/CpTreeWidget.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "QStringPrinter.h"

namespace journey {
namespace {

QMenu* OpenPopup() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Every menu of the bar opens from the keyboard: Alt and its letter, F10 for the first.
TEST_F(WorkbenchJourney, MenusOpenWithAltAndTheirLetterAndWithF10) {
    Ui_MainWindow* ui = window_->form();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QMenu* menu;
    } cases[] = {{Qt::Key_F, Qt::AltModifier, ui->menuFile},
                 {Qt::Key_P, Qt::AltModifier, ui->menuPreferences},
                 {Qt::Key_T, Qt::AltModifier, ui->menuTool},
                 {Qt::Key_H, Qt::AltModifier, ui->menuHelp},
                 {Qt::Key_F10, Qt::NoModifier, ui->menuFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu->objectName().toStdString());
        QApplication::setActiveWindow(window_);
        QTest::keyClick(window_, c.key, c.modifiers);
        QMenu* shown = OpenPopup();
        EXPECT_EQ(shown, c.menu);
        if (shown) KeepShot(shown, "menu_" + c.menu->objectName());
        if (shown) QTest::keyClick(shown, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

// Inside File, the letters reach Recent Files and Fix Absolute Paths.
TEST_F(WorkbenchJourney, FileMenuLettersReachRecentFilesAndFixAbsolutePaths) {
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "keys.harloe");
    QTest::keyClick(window_, Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(OpenPopup(), window_->form()->menuFile);
    KeepShot(OpenPopup(), "file_menu_letters");
    QTest::keyClick(OpenPopup(), Qt::Key_R);
    QMenu* recent = OpenPopup();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->menuAction()->iconText(), "Recent Files");
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_EQ(recent->actions().first()->text(), path);
    QTest::keyClick(recent, Qt::Key_Escape);
    QTest::keyClick(OpenPopup(), Qt::Key_Escape);
    QCoreApplication::processEvents();

    QSignalSpy fixPaths(window_->form()->actionFixAbsPaths, &QAction::triggered);
    QApplication::setActiveWindow(window_);
    QTest::keyClick(window_, Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(OpenPopup(), window_->form()->menuFile);
    // The fix-paths dialog runs modally; it is looked at and closed.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->windowTitle();
            dialog->reject();
        }
    });
    QTest::keyClick(OpenPopup(), Qt::Key_F);
    EXPECT_EQ(fixPaths.count(), 1);
    EXPECT_EQ(shown, "Fix  Project Paths");
}

// Esc closes the transmitter's, receiver's and data channel's property dialogs, as their title
// bar does: an edit not yet applied is asked about first.
TEST_F(DialogJourney, EscClosesThePropertyDialogs) {
    OpenWithMenu(ExampleText("short_link.harlo"), "esc.harloe");
    for (const QString name : {"TX", "RX", "DATA_CHANNEL"}) {
        SCOPED_TRACE(name.toStdString());
        DoubleClick(name);
        PropertyDialog* dialog = window_->componentDialog(name);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        QApplication::setActiveWindow(dialog);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                        Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    }
}

// Esc in a value's in-place choice ends that choice; the dialog stays open for the next edit.
TEST_F(DialogJourney, EscInAnInPlaceChoiceLeavesTheDialogOpen) {
    OpenWithMenu(ExampleText("short_link.harlo"), "esc_choice.harloe");
    DoubleClick("DATA_CHANNEL");
    PropertyDialog* dialog = window_->componentDialog("DATA_CHANNEL");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "Advanced"));
    auto* tree = dialog->findChild<QTreeWidget*>("Advanced Tab Param Tree");
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    // "CCI calculation method" offers a choice of two: a double-click puts it into the cell.
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !row; ++it)
        if ((*it)->text(0).contains("CCI calculation method")) row = *it;
    ASSERT_NE(row, nullptr);
    tree->scrollToItem(row);
    const QPoint cell(tree->header()->sectionViewportPosition(1) + 10,
                      tree->visualItemRect(row).center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell);
    auto* choice = qobject_cast<ComboBox*>(tree->itemWidget(row, 1));
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    QApplication::setActiveWindow(dialog);
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

QTreeWidgetItem* OptionRow(QTreeWidget* tree, const QString& name) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->parent() && (*it)->whatsThis(0) == name) return *it;
    return nullptr;
}

QAction* MethodAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// Tool > VELDRA > "empirical signaling" shows at once in "Simulation Options", and a method
// chosen there is the one the menu checks.
TEST_F(WorkbenchJourney, SimulationMethodsAgreeInTheMenuAndTheOptions) {
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "methods.harloe");
    QTreeWidget* tree = window_->form()->simOptionsTree;
    ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, "Simulation Options"));
    QMenu* methods = window_->form()->actionVELDRA->menu();
    ASSERT_NE(methods, nullptr);
    QAction* empirical = MethodAction(methods, "empirical signaling");
    ASSERT_NE(empirical, nullptr);
    empirical->trigger();
    EXPECT_TRUE(empirical->isChecked());
    QTreeWidgetItem* signaling = OptionRow(tree, "Signaling simulation method");
    ASSERT_NE(signaling, nullptr);
    EXPECT_EQ(signaling->text(1), "empirical");

    // Back to analytical in the pane: double-click the value, choose with the keys.
    tree->expandAll();
    tree->scrollToItem(signaling);
    const QPoint at(tree->header()->sectionViewportPosition(1) + 10,
                    tree->visualItemRect(signaling).center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    auto* choice = qobject_cast<ComboBox*>(tree->itemWidget(signaling, 1));
    ASSERT_NE(choice, nullptr);
    QTest::keyClick(choice, Qt::Key_Up);
    signaling = OptionRow(tree, "Signaling simulation method");
    ASSERT_NE(signaling, nullptr);
    EXPECT_EQ(signaling->text(1), "analytical");
    QMenu* shownMenu = window_->form()->actionVELDRA->menu();
    QAction* analytical = MethodAction(shownMenu, "analytical signaling");
    ASSERT_NE(analytical, nullptr);
    EXPECT_TRUE(analytical->isChecked());
    EXPECT_FALSE(empirical->isChecked());

    // And the file agrees after a save.
    empirical->trigger();
    SaveWithKeys();
    QString saved;
    const QDomElement simulation = ReadSaved(path)
                                       .documentElement()
                                       .firstChildElement("settings")
                                       .firstChildElement("simulation");
    for (QDomElement param = simulation.firstChildElement("param"); !param.isNull();
         param = param.nextSiblingElement("param"))
        if (param.attribute("name") == "Signaling simulation method")
            saved = param.firstChildElement("column").attribute("value");
    EXPECT_EQ(saved, "empirical");
}

// The shipped channel-builder example opens and closes its builder without a failed parameter
// look-up, and its canvas copies and pastes with Ctrl+C and Ctrl+V.
TEST_F(ChannelJourney, ChannelBuilderExampleOpensCleanlyAndCopiesWithTheKeys) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "keys_link.harloe");
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr) << LogText().toStdString();
    const QString builderLog = builder->findChild<QTextEdit*>()
                                   ? builder->findChild<QTextEdit*>()->toPlainText()
                                   : QString();
    EXPECT_FALSE(LogText().contains("Failed to find requested parameter"))
        << LogText().toStdString();
    EXPECT_FALSE(builderLog.contains("Failed to find requested parameter"))
        << builderLog.toStdString();

    // A second row, empty, for the paste: Add Row(s), one row.
    auto* addRow = builder->findChild<QAction*>("actionAddRow");
    ASSERT_NE(addRow, nullptr);
    QTimer::singleShot(0, [] {
        if (auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            ask->setTextValue("1");
            ask->accept();
        }
    });
    addRow->trigger();
    ASSERT_NE(builder->scene()->cellItemAt(qMakePair(2, 2)), nullptr);
    ChannelComponent* capacitor = CanvasComponentAt(builder, 1, 2);
    ASSERT_NE(capacitor, nullptr);
    ASSERT_EQ(CanvasComponentAt(builder, 2, 2), nullptr);
    auto* view = builder->findChild<ChannelBuilderView*>();
    ASSERT_NE(view, nullptr);
    QApplication::setActiveWindow(builder);
    const int cell = builder->scene()->cellSize();
    const QPointF capacitorAt = capacitor->sceneBoundingRect().center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ViewPoint(view, capacitorAt));
    ASSERT_TRUE(capacitor->isSelected());
    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(builder->scene()->clipboardElement(), capacitor->element());

    // The pointer over the empty cell below, then Ctrl+V.
    const QPoint below = ViewPoint(view, capacitorAt + QPointF(0, cell));
    QTest::mouseMove(view->viewport(), below);
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    ChannelComponent* pasted = CanvasComponentAt(builder, 2, 2);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->element().toElement().attribute("type"),
              capacitor->element().toElement().attribute("type"));
    EXPECT_EQ(pasted->element().toElement().attribute("row"), "2");
    KeepShot(builder, "channel_builder_pasted");
    // Ctrl+V again over the cell now taken pastes nothing on top.
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    int inCell = 0;
    for (QGraphicsItem* item : builder->scene()->items()) {
        auto* component = qgraphicsitem_cast<ChannelComponent*>(item);
        if (component && component->cell() == qMakePair(2, 2)) ++inCell;
    }
    EXPECT_EQ(inCell, 1);
    // Closing the builder writes its options back into the project, again without one.
    builder->close();
    EXPECT_FALSE(LogText().contains("Failed to find requested parameter"))
        << LogText().toStdString();
}

// The channel builder's menus open with Alt and their letter too.
TEST_F(ChannelJourney, ChannelBuilderMenusOpenWithAltAndTheirLetter) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "menu_keys.harloe");
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr) << LogText().toStdString();
    for (const auto& c : {std::make_pair(Qt::Key_F, QStringLiteral("menuFile")),
                          std::make_pair(Qt::Key_E, QStringLiteral("menuEdit"))}) {
        SCOPED_TRACE(c.second.toStdString());
        QApplication::setActiveWindow(builder);
        QTest::keyClick(builder, c.first, Qt::AltModifier);
        QMenu* shown = OpenPopup();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), c.second);
        KeepShot(shown, "channel_builder_" + c.second);
        QTest::keyClick(shown, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    builder->close();
}

}  // namespace
}  // namespace journey

namespace journey {
namespace {

// After Tab the widget that has the focus looks different from when it has not: the user sees
// where the keys go.
TEST_F(WorkbenchJourney, TabShowsWhereTheFocusIs) {
    OpenWithMenu(ExampleText("short_link.harlo"), "focus.harloe");
    QApplication::setActiveWindow(window_);
    window_->activateWindow();
    QStringList unmarked;
    QStringList visited;
    for (int step = 0; step < 12; ++step) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window_.data();
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "Tab " << step << " after "
                                  << visited.join(", ").toStdString();
        const QString name =
            QString::fromLatin1(focus->metaObject()->className()) + ":" + focus->objectName();
        visited << name;
        const QImage marked = focus->grab().toImage();
        KeepShot(window_, QStringLiteral("focus_%1").arg(step));
        focus->clearFocus();
        const QImage plain = focus->grab().toImage();
        focus->setFocus(Qt::TabFocusReason);
        if (marked == plain) unmarked << name;
    }
    EXPECT_TRUE(unmarked.isEmpty())
        << unmarked.join(", ").toStdString() << " of " << visited.join(", ").toStdString();
    // The walk went through the window: the diagram, the page tabs and the log pane each had
    // the focus in turn.
    for (const char* widget : {"QGraphicsView:veldraGraphicsView", "QTabBar:qt_tabwidget_tabbar",
                               "QTextEdit:messageBox"})
        EXPECT_TRUE(visited.contains(widget))
            << widget << " not in " << visited.join(", ").toStdString();
}

}  // namespace
}  // namespace journey
