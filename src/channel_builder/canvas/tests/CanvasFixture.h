#pragma once

#include "channel_builder/ChannelGridDocument.h"
#include "channel_builder/canvas/CanvasPrompts.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ChannelConnection.h"
#include "framework/Configuration.h"
#include "framework/Logger.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace canvas_test {

// Answers the canvas questions from a script and records what was asked.
class ScriptedPrompts : public cb_canvas::CanvasPrompts {
public:
    bool AskText(QWidget*, const QString& title, const QString& label, const QString& initial,
                 QString* text) override {
        asked << title + QLatin1Char('|') + label + QLatin1Char('|') + initial;
        *text = typed;
        return accept;
    }
    bool AskYesNo(const QString& title, const QString& text) override {
        asked << title + QLatin1Char('|') + text;
        return yes;
    }
    void RunMenu(QMenu* menu, const QPoint&) override {
        lastMenu = menu;
        enabled.clear();
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
        for (QAction* action : menu->actions())
            if (action->text() == choice) {
                ASSERT_TRUE(action->isEnabled()) << choice.toStdString();
                action->trigger();
            }
    }

    QString typed = QStringLiteral("1");
    bool accept = true;
    bool yes = true;
    QString choice;
    QStringList asked;
    QStringList enabled;
    QMenu* lastMenu = nullptr;
};

// A project with one channel component "ch" whose DOVEL holds the given CascadeList content,
// shown in a real view.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration::ResetInstance();
        logger_ = std::make_shared<harlo::StringListPrefixLogger>(5, &log_);
    }
    void TearDown() override {
        view_.reset();
        Configuration::ResetInstance();
    }

    // cascade: the inner XML of the CascadeList; null: no CascadeList at all.
    void Open(const char* cascade, bool load = true) {
        const QString list =
            cascade
                ? QStringLiteral("<CascadeList>%1</CascadeList>").arg(QString::fromUtf8(cascade))
                : QString();
        const QString xml = QStringLiteral(
                                "<HARLO rows=\"1\"><environment/><topology><component name=\"ch\">"
                                "<DOVEL><OPTIONS/>%1</DOVEL></component></topology></HARLO>")
                                .arg(list);
        ASSERT_TRUE(Configuration::instance()->document()->setContent(xml));
        view_ = std::make_unique<ChannelBuilderView>();
        view_->resize(1100, 800);
        scene()->setLogger(logger_);
        scene()->setPrompts(&prompts_);
        scene()->attachToProjectComponent(QStringLiteral("ch"));
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        if (load) {
            scene()->loadFromDocument();
            scene()->createSourceAndSink();
        }
    }

    ChannelBuilderScene* scene() const { return view_->builderScene(); }
    QWidget* viewport() const { return view_->viewport(); }
    QPoint At(QPointF scenePoint) const { return view_->mapFromScene(scenePoint); }
    QDomElement CascadeList() const { return cb_data::FirstCascadeList(scene()->dovelElement()); }
    QList<QDomElement> Elements(const char* tag) const {
        return cb_data::ElementsBelow(CascadeList(), QString::fromLatin1(tag));
    }

    // Centre of the cell (row, column) in scene coordinates.
    static QPointF CellCentre(int row, int column) {
        return QPointF((column - 1) * 100 + 50, (row - 1) * 100 + 50);
    }

    ChannelComponent* ComponentAt(int row, int column) const {
        return scene()->componentInCell(scene()->cellItemAt({row, column}), nullptr);
    }

    // One mouse event of the left button into the viewport at a scene point.
    void Mouse(QEvent::Type type, QPointF scenePoint, Qt::MouseButtons held) {
        const QPoint local = At(scenePoint);
        QMouseEvent event(type, local, viewport()->mapToGlobal(local), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
    }

    // Left-button drag in the view from one scene point to another.
    void Drag(QPointF from, QPointF to) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    // A double-click as the window system delivers it: press, release, double-click, release.
    void DoubleClick(QPointF scenePoint) {
        Mouse(QEvent::MouseButtonPress, scenePoint, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, scenePoint, Qt::NoButton);
        Mouse(QEvent::MouseButtonDblClick, scenePoint, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, scenePoint, Qt::NoButton);
    }

    // Right-click in the view; the scripted prompts choose the menu entry.
    void RightClick(QPointF scenePoint, const QString& choice) {
        prompts_.choice = choice;
        const QPoint local = At(scenePoint);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, viewport()->mapToGlobal(local));
        QApplication::sendEvent(viewport(), &event);
    }

    QStringList log_;
    std::shared_ptr<harlo::Logger> logger_;
    ScriptedPrompts prompts_;
    std::unique_ptr<ChannelBuilderView> view_;
};

}  // namespace canvas_test
