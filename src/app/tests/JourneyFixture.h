#pragma once
// The workbench as the program starts it (look, services, window with its restored geometry),
// driven through the user's own input: clicks, drags and keys on the widgets the user sees.
// Questions are answered from a script through the program's prompt seams.
#include "app/StartupGui.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/window/ChannelBuilder.h"
#include "channel_builder/window/ChannelBuilderPrompts.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Logger.h"
#include "framework/Preferences.h"
#include "framework/RunPrompts.h"
#include "framework/tests/support/ConverterInstall.h"
#include "framework/tests/support/TestKey.h"
#include "framework/tests/support/Waits.h"
#include "link_editors/DOESweepTable.h"
#include "link_editors/VariablesTableWidget.h"
#include "link_model/Component.h"
#include "link_model/GuiConfiguration.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ProjectFilePrompts.h"
#include "mainwindow/WindowPrompts.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "property_dialogs/BitStreamTab.h"
#include "property_dialogs/ReceiverPropertyDlg.h"
#include "property_dialogs/TxPropertyDlg.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "widgets/CpTableWidget.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

namespace journey {

class ScriptedWindowPrompts : public harlo::WindowPrompts {
public:
    CloseAnswer AskCloseApplication() override {
        ++closeQuestions;
        return closeAnswer;
    }
    bool ShowMessage(const QString& title, const QString& text, bool) override {
        messages << title + "|" + text;
        return false;
    }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "|" + text;
    }
    bool AskText(QWidget*, const QString& title, const QString& label, QString& text) override {
        asked << title + "|" + label + "|" + text;
        if (answers.isEmpty()) return false;
        text = answers.takeFirst();
        return true;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        asked << title + "|" + text;
        return yes;
    }
    void ShowWarning(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "|" + text;
    }
    void ShowCriticalWithDetails(QWidget*, const QString& title, const QString& text,
                                 const QString& detailText) override {
        criticals << title + "|" + text;
        details << detailText;
    }
    QStringList messages;
    QStringList details;
    QStringList criticals;
    QStringList asked;
    QStringList answers;
    bool yes = false;
    int closeQuestions = 0;
    CloseAnswer closeAnswer = CloseAnswer::Close;
};

class ScriptedBuilderPrompts : public cb_window::ChannelBuilderPrompts {
public:
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "|" + text;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text, bool) override {
        asked << title + "|" + text;
        return yes;
    }
    QMessageBox::StandardButton AskSaveChanges() override { return QMessageBox::Discard; }
    bool yes = false;
    QStringList asked;
    QStringList criticals;
};

class ScriptedProjectFilePrompts : public harlo::ProjectFilePrompts {
public:
    int AskSaveChanges() override {
        ++saveQuestions;
        return saveAnswer;
    }
    // The user answers No: the project keeps its own environment.
    bool AskSwitchToDefaultEnvironment() override {
        ++environmentQuestions;
        return false;
    }
    void ShowInformation(QWidget*, const QString& title, const QString& text) override {
        notices << title + "|" + text;
    }
    int environmentQuestions = 0;
    int saveQuestions = 0;
    int saveAnswer = QMessageBox::Discard;
    QStringList notices;
};

// The shipped example project, optionally edited, as the user keeps it (enciphered).
inline QString ExampleText(const QString& name) {
    QFile file(QStringLiteral(HARLO_EXAMPLE_PROJECTS "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Where the scene point shows in the view, scrolled into sight first as the user would.
inline QPoint ViewPoint(QGraphicsView* view, const QPointF& scenePoint) {
    view->ensureVisible(QRectF(scenePoint, QSizeF(1, 1)), 20, 20);
    return view->mapFromScene(scenePoint);
}

// A left drag on the view's viewport from one scene point to another.
inline void Drag(QGraphicsView* view, const QPointF& from, const QPointF& to) {
    QWidget* viewport = view->viewport();
    const QPoint start = ViewPoint(view, from);
    const QPoint end = ViewPoint(view, to);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Moves with the button held, as the window system delivers them (QTest's own move only
    // places the cursor on this platform).
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = start + (end - start) * step / 4;
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
}

// A right click on the widget at the point: the context menu opens modally, `choose` picks the
// entry by its text with the mouse. Returns the texts the menu offered.
inline QStringList ContextMenuChoiceAt(QWidget* target, const QPoint& at, const QString& choose) {
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            offered << action->text();
            if (action->text() == choose) chosen = action;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    QTest::mouseClick(target, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    return offered;
}

// The same on a scene point of a graphics view, scrolled into sight first.
inline QStringList ContextMenuChoice(QGraphicsView* view, const QPointF& scenePoint,
                                     const QString& choose) {
    return ContextMenuChoiceAt(view->viewport(), ViewPoint(view, scenePoint), choose);
}

// With HARLO_SHOT_DIR set (a run under Xvfb), the widget's window is kept as a picture to look at.
inline void KeepShot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("HARLO_SHOT_DIR");
    if (!folder.isEmpty()) widget->window()->grab().save(folder + "/" + name + ".png");
}

// Every tab of the bar is shown whole: no scroll buttons needed.
inline bool AllTabsShown(const QTabWidget* tabs) {
    const QTabBar* bar = tabs->tabBar();
    return bar->count() == 0 || bar->tabRect(bar->count() - 1).right() < bar->width();
}

// Brings a tab to the front by clicking its tab on the bar.
inline bool ClickTab(QTabWidget* tabs, const QString& text) {
    QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i) != text) continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        return tabs->currentIndex() == i;
    }
    return false;
}

// The cell of the row whose first column reads `rowName`; invalid when there is none.
inline QModelIndex Cell(QTableView* view, const QString& rowName, int column) {
    QAbstractItemModel* model = view->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == rowName) return model->index(row, column);
    return {};
}

// Double-click on the cell and type the text over what it holds, but stop without Enter: the
// text is still in the editor, which keeps the focus.
inline void TypeWithoutEnter(QTableView* view, const QModelIndex& index, const QString& text) {
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    ASSERT_NE(index.data().toString(), text) << "the model has not seen the text yet";
}

// The field of the page the user sees holding the text (the amplitude "0.8" of a circuit tab).
inline LineEdit* ShownFieldHolding(QWidget* page, const QString& text) {
    for (LineEdit* edit : page->findChildren<LineEdit*>())
        if (edit->isVisible() && edit->text() == text) return edit;
    return nullptr;
}

template <typename Widget>
Widget* FindByText(QWidget* root, const QString& text) {
    for (Widget* widget : root->findChildren<Widget*>())
        if (widget->text() == text) return widget;
    return nullptr;
}

// Lets the window work until the condition holds or the limit has passed; whether it holds.
using harlo::test::SpinUntil;

// An installation whose settings file names a folder of stand-in engines, with the key and the
// converter the window needs; the settings file named before is named again when it goes.
class EngineSite {
public:
    EngineSite() : previousSettings_(qgetenv("HARLO_SETTINGS_FILE")) {}
    ~EngineSite() { qputenv("HARLO_SETTINGS_FILE", previousSettings_); }
    bool Install() {
        if (!key_.isValid() || !converter_.isValid() || !folder_.isValid()) return false;
        QSettings ini(filePath("install.ini"), QSettings::IniFormat);
        ini.setValue("engines/veldra_scripts_dir", filePath("engines"));
        ini.sync();
        qputenv("HARLO_SETTINGS_FILE", filePath("install.ini").toLocal8Bit());
        return QDir(folder_.path()).mkpath("engines");
    }
    QString filePath(const QString& name) const { return folder_.filePath(name); }
    // The installation's Veldra engine: a shell script of the given body; its path.
    QString InstallVeldraEngine(const QByteArray& body) const {
        const QString engine = filePath("engines/run_tarsa.py");
        QFile script(engine);
        if (!script.open(QIODevice::WriteOnly)) return {};
        script.write("#!/bin/sh\n" + body);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return engine;
    }

private:
    harlo::TestKey key_;
    harlo::ConverterInstall converter_;
    QTemporaryDir folder_;
    QByteArray previousSettings_;
};

class WorkbenchJourney : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsStore_.isValid() && folder_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsStore_.path());
        QCoreApplication::setOrganizationName("ovrin");
        QCoreApplication::setApplicationName("harlo");
        ::Configuration::ResetInstance();
        QFile::remove(harlo::Preferences::instance()->filePath());
        harlo::ApplyWorkbenchLook(*qApp);
        harlo::InstallWorkbenchServices();
        // The program's seams, answered from the script instead of message boxes.
        MainWindow::SetWindowPrompts(prompts_);
        harlo::SetProjectFilePrompts(projectPrompts_);
        ChannelBuilder::SetDefaultPrompts(&builderPrompts_);
        FileDialog::SetChooser(chooser_);
        window_ = harlo::ShowWorkbenchWindow();
        QApplication::setActiveWindow(window_);
    }
    void TearDown() override {
        delete window_.data();
        FileDialog::SetChooser({});
        ChannelBuilder::SetDefaultPrompts(nullptr);
        MainWindow::SetWindowPrompts({});
        harlo::SetProjectFilePrompts(nullptr);
        MainWindow::SetComponentDialogFactory({});
        harlo::SetRunPrompts(nullptr);
    }

    // Writes the project enciphered into the test folder and opens it with File > Open.
    QString OpenWithMenu(const QString& text, const QString& fileName) {
        const QString path = folder_.filePath(fileName);
        EXPECT_TRUE(harlo::SaveStringToFileMaybeEncrypted(
            text, path, std::make_shared<harlo::DevNullLogger>(), true));
        chooser_->answers << path;
        window_->form()->actionOpen->trigger();
        EXPECT_EQ(window_->projectFileName(), path) << LogText().toStdString();
        return path;
    }
    // File > Open of a project on disk.
    void OpenExisting(const QString& path) {
        QApplication::setActiveWindow(window_);
        chooser_->answers << path;
        window_->form()->actionOpen->trigger();
        ASSERT_EQ(window_->projectFileName(), path) << LogText().toStdString();
    }
    // The workbench started again as the program starts it.
    void StartAgain() {
        Configuration::ResetInstance();
        window_ = harlo::ShowWorkbenchWindow();
        QApplication::setActiveWindow(window_);
    }
    // Ctrl+Q with nothing left unsaved, then the workbench started again.
    void QuitAndStartAgain() {
        QApplication::setActiveWindow(window_);
        QTest::keyClick(window_, Qt::Key_Q, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(window_.isNull()) << "nothing was left unsaved, so Ctrl+Q quits";
        StartAgain();
    }
    // Environment Settings > Set Default, clicked as the user does.
    void PressSetDefault() {
        ASSERT_TRUE(ClickTab(window_->form()->OptionTabs, "Environment Settings"));
        QPushButton* button = FindByText<QPushButton>(window_->form()->envTree, "Set Default");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Simulate on the tool bar, clicked as the user does.
    void ClickSimulate() {
        auto* bar = window_->findChild<QToolBar*>();
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar->widgetForAction(window_->simulateAction()), Qt::LeftButton);
    }
    // Ctrl+S in the main window, as the user saves the project.
    void SaveWithKeys() {
        QApplication::setActiveWindow(window_);
        QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier);
    }
    QString LogText() const { return window_->form()->messageBox->toPlainText(); }
    // The tables of the Variables and DOE / Sweep pages.
    QTableView* SplitTable() const {
        return window_->form()->varTableWidget->findChild<QTableView*>();
    }
    QTableView* DoeTable() const { return DOESweepTable::instance()->table(); }
    QGraphicsView* TopologyView() const { return window_->form()->veldraGraphicsView; }
    Component* Item(const QString& name) const {
        NamedMap<Component>* registry = GuiConfiguration::instance()->componentRegistry();
        return registry ? registry->value(name) : nullptr;
    }
    QPointF Centre(const QGraphicsItem* item) const {
        return item->mapToScene(item->boundingRect().center());
    }
    // Double-clicks a component on the diagram, as the user opens its property dialog.
    void DoubleClick(const QString& name) {
        Component* item = Item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        const QPoint at = ViewPoint(TopologyView(), Centre(item));
        // A double-click as the mouse makes it: a click, then the second press.
        QTest::mouseClick(TopologyView()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(TopologyView()->viewport(), Qt::LeftButton, {}, at);
        // The button comes up again, as the mouse's does (QTest's double-click leaves it down,
        // so the scene would keep this item as the target of the next click).
        QTest::mouseRelease(TopologyView()->viewport(), Qt::LeftButton, {}, at);
    }
    QDomDocument ReadSaved(const QString& path) const {
        QDomDocument document;
        int mode = 0;
        EXPECT_TRUE(harlo::ReadEncryptedXmlFile(path, std::make_shared<harlo::DevNullLogger>(),
                                                document, mode));
        return document;
    }

    QTemporaryDir settingsStore_;
    QTemporaryDir folder_;
    std::shared_ptr<ScriptedWindowPrompts> prompts_ = std::make_shared<ScriptedWindowPrompts>();
    ScriptedBuilderPrompts builderPrompts_;
    std::shared_ptr<ScriptedProjectFilePrompts> projectPrompts_ =
        std::make_shared<ScriptedProjectFilePrompts>();
    std::shared_ptr<harlo::testing::ScriptedFileChooser> chooser_ =
        std::make_shared<harlo::testing::ScriptedFileChooser>();
    QPointer<MainWindow> window_;
};

// The named component of the saved topology.
inline QDomElement FirstTopologyComponent(const QDomDocument& document, const QString& name) {
    for (QDomElement c = document.documentElement()
                             .firstChildElement("topology")
                             .firstChildElement("component");
         !c.isNull(); c = c.nextSiblingElement("component"))
        if (c.attribute("name") == name) return c;
    return {};
}

class ChannelJourney : public WorkbenchJourney {
protected:
    // Opens the data channel's dialog from the diagram and launches its channel builder.
    ChannelBuilder* LaunchBuilder() {
        DoubleClick("DATA_CHANNEL");
        auto* dialog = window_->findChild<DCPropertyDlg*>();
        if (!dialog || !dialog->isVisible()) return nullptr;
        if (!ClickTab(dialog->tabWidget(), "ISI/XTalk")) return nullptr;
        QPushButton* launch = FindByText<QPushButton>(dialog, "Launch ChannelBuilder");
        if (!launch) return nullptr;
        QTest::mouseClick(launch, Qt::LeftButton);
        const QList<ChannelBuilder*> builders = dialog->findChildren<ChannelBuilder*>();
        return builders.size() == 1 && builders.first()->isVisible() ? builders.first() : nullptr;
    }
    static ChannelComponent* CanvasComponentAt(ChannelBuilder* builder, int row, int column) {
        for (QGraphicsItem* item : builder->scene()->items()) {
            auto* component = qgraphicsitem_cast<ChannelComponent*>(item);
            if (component && component->cell() == qMakePair(row, column)) return component;
        }
        return nullptr;
    }
};

class ScriptedDialogPrompts : public harlo::PropertyDialogPrompts {
public:
    SaveAnswer AskSaveChanges(QWidget*, const QString& title, const QString&) override {
        asked << title;
        return saveAnswer;
    }
    void ShowWarning(QWidget*, const QString& title, const QString& text) override {
        warnings << title + "::" + text;
    }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        warnings << title + "::" + text;
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text) override {
        asked << title + "::" + text;
        return yes;
    }
    bool yes = false;
    QStringList warnings;
    QStringList asked;
    SaveAnswer saveAnswer = SaveAnswer::Discard;
};

class DialogJourney : public WorkbenchJourney {
protected:
    void SetUp() override {
        WorkbenchJourney::SetUp();
        harlo::SetPropertyDialogPrompts(&dialogPrompts_);
        RXPropertyDlg::SetQuestionAnswerer(
            [](QWidget*, const QString&, const QString&) { return false; });
    }
    void TearDown() override {
        WorkbenchJourney::TearDown();
        RXPropertyDlg::SetQuestionAnswerer({});
        harlo::SetPropertyDialogPrompts(nullptr);
    }
    // Opens the transmitter from the diagram and shows its Bit Stream tab.
    BitStreamTab* OpenBitStream() {
        DoubleClick("TX");
        auto* dialog = window_->findChild<TXPropertyDlg*>();
        if (!dialog || !dialog->isVisible()) return nullptr;
        QApplication::setActiveWindow(dialog);
        if (!ClickTab(dialog->tabWidget(), "Bit Stream")) return nullptr;
        return dialog->bitStreamTab();
    }
    ScriptedDialogPrompts dialogPrompts_;
};

}  // namespace journey
