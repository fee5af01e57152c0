// Every window and dialog the user reaches from the menus and the buttons, on the screen the
// program runs on (registered once per screen size): each fits the screen with its buttons in
// sight, and on a large screen none needs scrolling.
#include "app/tests/JourneyFixture.h"
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/ReceiverPropertyDlg.h"
#include "property_dialogs/RepeaterPropertyDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>


namespace journey {
namespace {

// The screen the cases run on is large: every window keeps its own layout there.
bool LargeScreen() {
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    return screen.width() >= 1920 && screen.height() >= 1080;
}

std::string Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
        .toStdString();
}

QString Described(const QWidget* window) {
    return window->metaObject()->className() + QStringLiteral(" \"") + window->windowTitle() +
           QStringLiteral("\"");
}

// The rectangle of the widget in its window, cut by every widget it lies in.
QRect ShownPart(const QWidget* widget) {
    QRect shown(QPoint(), widget->size());
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        shown.translate(w->pos());
        shown &= QRect(QPoint(), parent->size());
    }
    return shown;
}

// The dialog's buttons that end it: those of its button boxes and the closing ones by text.
QList<QAbstractButton*> EndingButtons(QWidget* window) {
    static const QStringList closing = {"OK", "&OK", "Ok", "Cancel", "&Cancel", "Apply",
                                        "&Apply", "Close", "&Close"};
    QList<QAbstractButton*> found;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->window() != window || !button->isVisible()) continue;
        if (qobject_cast<QDialogButtonBox*>(button->parentWidget()) ||
            closing.contains(button->text()))
            found << button;
    }
    return found;
}

// With HARLO_SCREEN_SHOT_DIR set (a run under Xvfb and a window manager), the whole screen is
// kept as a picture, frames and all.
void KeepScreen(QWidget* window, const QString& name, const QString& what) {
    const QString folder = qEnvironmentVariable("HARLO_SCREEN_SHOT_DIR");
    if (folder.isEmpty()) return;
    QFile index(folder + "/index.txt");
    if (index.open(QIODevice::Append | QIODevice::Text))
        index.write((name + ".png  " + what + "\n").toUtf8());
    // The window manager frames and places the window, and it paints, first.
    if (!QTest::qWaitForWindowExposed(window)) return;
    window->repaint();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QProcess::execute("import", {"-window", "root", folder + "/" + name + ".png"});
}

class ScreenFitJourney : public DialogJourney {
protected:
    void SetUp() override {
        DialogJourney::SetUp();
        dialogPrompts_.saveAnswer = harlo::PropertyDialogPrompts::SaveAnswer::Discard;
        shotPrefix_ = QStringLiteral("%1x%2_%3_")
                          .arg(window_->screen()->geometry().width())
                          .arg(window_->screen()->geometry().height())
                          .arg(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // The window, frame included, lies on the screen's available area; its ending buttons are
    // shown whole inside it; on a large screen nothing of it was put into a scroll area.
    void ExpectFits(QWidget* window, const QString& how) {
        // Where a window manager frames and places the window, that is done first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 30000)) << how.toStdString();
        QCoreApplication::processEvents();
        const QString what = how + ": " + Described(window);
        checked_ << what;
        KeepScreen(window, shotPrefix_ + QString::number(checked_.size()), what);
        const QRect available = window->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << what.toStdString() << " at " << Text(window->frameGeometry()) << " on "
            << Text(available) << ", inside " << Text(window->geometry()) << ", at least "
            << window->minimumWidth() << "x" << window->minimumHeight();
        for (QAbstractButton* button : EndingButtons(window)) {
            EXPECT_EQ(ShownPart(button).size(), button->size())
                << what.toStdString() << ": \"" << button->text().toStdString() << "\" is cut";
        }
        if (LargeScreen()) {
            EXPECT_EQ(window->findChild<QScrollArea*>("FitScrollArea"), nullptr)
                << what.toStdString() << " scrolls on a large screen";
        }
    }

    // Does what the user does; every window that opens meanwhile is checked, the modal ones
    // while they wait for the user, and then closed again.
    void Reach(const QString& how, const std::function<void()>& act) {
        QSet<QWidget*> before;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) before << top;
        QSet<QWidget*> modals;
        QTimer watcher;
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || before.contains(modal) || modals.contains(modal)) return;
            modals << modal;
            ExpectFits(modal, how);
            Dismiss(modal);
        });
        watcher.start();
        act();
        watcher.stop();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || before.contains(top) || modals.contains(top)) continue;
            if (qobject_cast<QMenu*>(top)) continue;
            ExpectFits(top, how);
            opened_ << top;
        }
    }

    static void Dismiss(QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* button = box->escapeButton();
            if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
            if (button) button->click();
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
            return;
        }
        modal->close();
    }

    void CloseOpened() {
        for (QWidget* window : opened_)
            if (window && window->isVisible()) window->close();
        opened_.clear();
        QCoreApplication::processEvents();
    }

    // Every shown action of the menu bar's menus, triggered as the user picks it; `skipped`
    // names those that end the window rather than open one.
    void WalkMenus(QMenuBar* bar, const QStringList& skipped) {
        // Menus rebuild their entries (recent files, profiles): each is looked up again.
        QStringList walked;
        const QPointer<QMenuBar> alive(bar);
        QList<QPointer<QAction>> menus;
        for (QAction* menuAction : bar->actions()) menus << menuAction;
        for (const QPointer<QAction>& menuAction : menus) {
            if (!menuAction) continue;
            const QPointer<QMenu> menu = menuAction->menu();
            if (!menu || !menuAction->isVisible()) continue;
            for (;;) {
                QAction* next = nullptr;
                for (QAction* action : menu->actions()) {
                    const QString name = menu->title() + " > " + action->text();
                    if (action->isSeparator() || !action->isVisible() || !action->isEnabled() ||
                        action->menu() ||
                        skipped.contains(QString(action->text()).remove('&')) ||
                        walked.contains(name))
                        continue;
                    next = action;
                    walked << name;
                    break;
                }
                if (!next) break;
                const QPointer<QAction> action(next);
                Reach(walked.last(), [&] {
                    if (action) action->trigger();
                });
                CloseOpened();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                ASSERT_TRUE(alive) << walked.last().toStdString() << " closed the window";
                if (!menu) break;
            }
        }
    }

    // The push and tool buttons of the page the user sees that do not end the dialog.
    static QList<QAbstractButton*> OpeningButtons(QWidget* page) {
        QList<QAbstractButton*> found;
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || !button->isEnabled() || button->isCheckable()) continue;
            if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))
                continue;
            if (qobject_cast<QDialogButtonBox*>(button->parentWidget())) continue;
            if (qobject_cast<QTabBar*>(button->parentWidget())) continue;  // scroll arrows
            found << button;
        }
        return found;
    }

    // The component's dialog from the diagram: each tab in turn, and on each every button that
    // may open another window.
    void WalkComponentDialog(const QString& component) {
        Reach("diagram > " + component, [&] { DoubleClick(component); });
        PropertyDialog* dialog = nullptr;
        for (PropertyDialog* found : window_->findChildren<PropertyDialog*>())
            if (found->isVisible()) dialog = found;
        ASSERT_NE(dialog, nullptr) << component.toStdString();
        opened_.removeAll(dialog);
        QTabWidget* tabs = dialog->tabWidget();
        for (int i = 0; i < tabs->count(); ++i) {
            const QString tab = tabs->tabText(i);
            ASSERT_TRUE(ClickTab(tabs, tab)) << tab.toStdString();
            ExpectFits(dialog, component + " > " + tab);
            for (QAbstractButton* button : OpeningButtons(tabs->widget(i))) {
                const QPointer<QAbstractButton> alive(button);
                const QString text = button->text().isEmpty() ? button->objectName()
                                                              : button->text();
                Reach(component + " > " + tab + " > " + text, [&] {
                    if (alive && alive->isVisible() && alive->isEnabled())
                        QTest::mouseClick(alive, Qt::LeftButton);
                });
                ExpectFits(dialog, component + " > " + tab + " after " + text);
                CloseOpened();
                if (tabs->currentIndex() != i) ClickTab(tabs, tab);
            }
        }
        dialog->close();
        QCoreApplication::processEvents();
    }

    // Every column of the tree shows its header whole, and none reaches past the view.
    static void ExpectHeadersWhole(QTreeWidget* tree) {
        // The view updates its scroll bars on the next turn of the event loop.
        QCoreApplication::processEvents();
        QHeaderView* header = tree->header();
        QStringList widths;
        for (int c = 0; c < tree->columnCount(); ++c) {
            const QString title = tree->headerItem()->text(c);
            EXPECT_GE(header->sectionSize(c),
                      header->fontMetrics().horizontalAdvance(title) + 2 * 4)
                << title.toStdString();
            widths << QString::number(header->sectionSize(c));
        }
        // The scroll bars follow the columns once the view has laid itself out again.
        EXPECT_TRUE(SpinUntil([&] { return !tree->horizontalScrollBar()->isVisible(); }, 5000))
            << widths.join(" ").toStdString() << " in " << tree->viewport()->width();
    }

    QString shotPrefix_;
    QStringList checked_;
    QList<QPointer<QWidget>> opened_;
};

TEST_F(ScreenFitJourney, MainWindowShowsItsPagesAndTheirTabsWhole) {
    ExpectFits(window_, "start-up");
    for (QTabWidget* tabs : {window_->form()->PluginViewTabs, window_->form()->OptionTabs}) {
        EXPECT_TRUE(AllTabsShown(tabs)) << tabs->objectName().toStdString();
        const QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            const int text = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
            const QSize tab = bar->tabRect(i).size();
            EXPECT_GT(std::max(tab.width(), tab.height()), text) << bar->tabText(i).toStdString();
        }
    }
    // A project open does not change that.
    OpenWithMenu(ExampleText("repeater_link.harlo"), "tabs.harloe");
    ExpectFits(window_, "project open");
    EXPECT_TRUE(AllTabsShown(window_->form()->OptionTabs));
}

TEST_F(ScreenFitJourney, EveryWindowTheMenusReachFits) {
    WalkMenus(window_->menuBar(), {"Exit"});
    OpenWithMenu(ExampleText("repeater_link.harlo"), "menus.harloe");
    WalkMenus(window_->menuBar(), {"Exit"});
    EXPECT_GE(checked_.size(), 3) << checked_.join("\n").toStdString();
}

// Each component's dialog of the repeater link, every tab and what its buttons open, and the
// builder project's channel with the channel builder it launches, with its own menus.
TEST_F(ScreenFitJourney, EveryComponentDialogAndWhatItsButtonsOpenFits) {
    OpenWithMenu(ExampleText("repeater_link.harlo"), "dialogs.harloe");
    for (const QString component : {"TX", "DATA_CHANNEL", "REP", "RX"}) {
        SCOPED_TRACE(component.toStdString());
        WalkComponentDialog(component);
    }
    // The repeater link's channel is a pre-calculated S-parameter file, which has no builder to
    // launch; the builder project's channel has.
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "dialogs_builder.harloe");
    WalkComponentDialog("DATA_CHANNEL");
    EXPECT_TRUE(std::any_of(checked_.cbegin(), checked_.cend(),
                            [](const QString& s) { return s.contains("ChannelBuilder"); }))
        << checked_.join("\n").toStdString();
}

TEST_F(ScreenFitJourney, ChannelBuilderAndItsMenusFit) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "builder.harloe");
    DoubleClick("DATA_CHANNEL");
    auto* dialog = window_->findChild<DCPropertyDlg*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "ISI/XTalk"));
    QPushButton* launch = FindByText<QPushButton>(dialog, "Launch ChannelBuilder");
    ASSERT_NE(launch, nullptr);
    Reach("Launch ChannelBuilder", [&] { QTest::mouseClick(launch, Qt::LeftButton); });
    auto* builder = dialog->findChild<ChannelBuilder*>();
    ASSERT_TRUE(builder && builder->isVisible());
    opened_.clear();
    ExpectFits(builder, "channel builder");
    WalkMenus(builder->menuBar(), {"Exit", "Close", "Quit"});
    for (QToolBar* bar : builder->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (!action->isVisible() || !action->isEnabled() || action->isCheckable() ||
                action->isSeparator())
                continue;
            Reach("channel builder tool bar > " + action->toolTip(), [&] {
                QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
            });
            CloseOpened();
        }
    }
    EXPECT_TRUE(builder->isVisible());
}

// The KESTR page and the option pages: the buttons that open windows.
TEST_F(ScreenFitJourney, WindowsOpenedFromThePagesFit) {
    // The KESTR case's files beside the project, as shipped: its buttons are enabled.
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("kestr")));
    for (const char* file : {"kestr/ddr_platform.xml", "kestr/dq_byte0_steps.csv"})
        ASSERT_TRUE(QFile::copy(HARLO_EXAMPLE_PROJECTS "/" + QString(file), folder_.filePath(file)));
    OpenWithMenu(ExampleText("kestr_link.harlo"), "pages.harloe");
    for (QTabWidget* tabs : {window_->form()->PluginViewTabs, window_->form()->OptionTabs}) {
        for (int i = 0; i < tabs->count(); ++i) {
            const QString tab = tabs->tabText(i);
            ASSERT_TRUE(ClickTab(tabs, tab)) << tab.toStdString();
            for (QAbstractButton* button : OpeningButtons(tabs->widget(i))) {
                const QPointer<QAbstractButton> alive(button);
                const QString text =
                    button->text().isEmpty() ? button->toolTip() : button->text();
                // Empties the case the other buttons work on.
                if (text == "Clear All") continue;
                Reach(tab + " > " + text, [&] {
                    if (alive && alive->isVisible() && alive->isEnabled())
                        QTest::mouseClick(alive, Qt::LeftButton);
                });
                CloseOpened();
                if (tabs->currentIndex() != i) ClickTab(tabs, tab);
            }
        }
    }
    ExpectFits(window_, "after the pages");
}

// Windows behind the editors' own choices: the CTLE plot of a tabular model, and the channel
// builder's property dialogs of its components, source and sink, each opened by a double-click.
TEST_F(ScreenFitJourney, WindowsBehindTheEditorsChoicesFit) {
    const QString table = folder_.filePath("rx_ctle_table.csv");
    ASSERT_TRUE(QFile::copy(HARLO_EXAMPLE_PROJECTS "/models/rx_ctle_table.csv", table));
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "choices.harloe");
    DoubleClick("RX");
    auto* rx = window_->findChild<RXPropertyDlg*>();
    ASSERT_TRUE(rx && rx->isVisible());
    ASSERT_TRUE(ClickTab(rx->tabWidget(), "CTLE"));
    auto* tabular = FindByText<QRadioButton>(rx, "Tabular CTLE model");
    ASSERT_NE(tabular, nullptr);
    QTest::mouseClick(tabular, Qt::LeftButton, {},
                      QPoint(tabular->iconSize().width() + 10, tabular->height() / 2));
    ASSERT_TRUE(tabular->isChecked());
    chooser_->answers << table;
    QTest::mouseClick(FindByText<QPushButton>(rx, "Load"), Qt::LeftButton);
    QPushButton* plot = FindByText<QPushButton>(rx, "Plot CTLE");
    ASSERT_TRUE(plot && plot->isEnabled()) << LogText().toStdString();
    Reach("RX > CTLE > Plot CTLE", [&] { QTest::mouseClick(plot, Qt::LeftButton); });
    EXPECT_TRUE(std::any_of(checked_.cbegin(), checked_.cend(),
                            [](const QString& s) { return s.contains("CTLE Plot"); }))
        << checked_.join("\n").toStdString();
    CloseOpened();
    rx->close();

    DoubleClick("DATA_CHANNEL");
    auto* dialog = window_->findChild<DCPropertyDlg*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "ISI/XTalk"));
    QTest::mouseClick(FindByText<QPushButton>(dialog, "Launch ChannelBuilder"), Qt::LeftButton);
    auto* builder = dialog->findChild<ChannelBuilder*>();
    ASSERT_TRUE(builder && builder->isVisible());
    ExpectFits(dialog, "DATA_CHANNEL after Launch ChannelBuilder");
    auto* view = builder->findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    for (QGraphicsItem* item : builder->scene()->items()) {
        auto* component = qgraphicsitem_cast<ChannelComponent*>(item);
        if (!component) continue;
        const QPoint at = ViewPoint(view, component->sceneBoundingRect().center());
        Reach("channel builder > double-click on a component", [&] {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        });
        CloseOpened();
    }
    EXPECT_GE(checked_.size(), 3) << checked_.join("\n").toStdString();
}

// An .ami picked in the receiver's and the repeater's AMI tab: every column shows its header
// whole and the short names leave no horizontal scrolling.
TEST_F(ScreenFitJourney, AmiTableShowsItsHeadersWholeAfterAnAmiIsLoaded) {
    const QString ami = folder_.filePath("rx_example.ami");
    ASSERT_TRUE(QFile::copy(HARLO_EXAMPLE_PROJECTS "/models/rx_example.ami", ami));
    OpenWithMenu(ExampleText("repeater_link.harlo"), "ami.harloe");
    for (const QString component : {"RX", "REP"}) {
        SCOPED_TRACE(component.toStdString());
        DoubleClick(component);
        PropertyDialog* dialog = nullptr;
        for (PropertyDialog* found : window_->findChildren<PropertyDialog*>())
            if (found->isVisible()) dialog = found;
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(ClickTab(dialog->tabWidget(), "AMI"));
        AMITab* tab = dialog->findChild<AMITab*>();
        {
            SCOPED_TRACE("as opened");
            ExpectHeadersWhole(tab->tree());
        }
        if (QRadioButton* on = FindByText<QRadioButton>(dialog, "RX AMI"))
            QTest::mouseClick(on, Qt::LeftButton, {},
                              QPoint(on->iconSize().width() + 10, on->height() / 2));
        if (tab->disableAmiBox()->isChecked())
            QTest::mouseClick(tab->disableAmiBox(), Qt::LeftButton);
        chooser_->answers << ami;
        auto* browse = tab->findChild<QPushButton*>("Browse for AMI");
        ASSERT_TRUE(browse && browse->isEnabled());
        QTest::mouseClick(browse, Qt::LeftButton);
        QTreeWidget* tree = tab->tree();
        ASSERT_GT(tree->topLevelItemCount(), 0) << LogText().toStdString();
        tree->expandAll();
        QCoreApplication::processEvents();
        ExpectFits(dialog, component + " AMI loaded");
        ExpectHeadersWhole(tree);
        dialog->close();
    }
}

}  // namespace
}  // namespace journey
