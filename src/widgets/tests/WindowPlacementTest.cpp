// Windows kept on the screen: a dialog too tall for it scrolls its content and keeps its button
// row in sight; one that fits keeps its layout.
#include "widgets/WindowPlacement.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMargins>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace harlo {
namespace {

// A dialog whose content needs `content` and whose last row is made by `addButtons`.
struct Case {
    const char* name;
    QSize content;
    std::function<QWidget*(QDialog*, QVBoxLayout*)> addButtons;  // the button that ends it
    bool scrolls;
};

QWidget* ButtonBox(QDialog* dialog, QVBoxLayout* layout) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(box);
    return box->button(QDialogButtonBox::Ok);
}

QWidget* ButtonRow(QDialog* dialog, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = new QPushButton("Close", dialog);
    row->addWidget(close);
    layout->addLayout(row);
    return close;
}

TEST(FitWindowToScreen, TallDialogScrollsItsContentAndKeepsItsButtonsInSight) {
    const QSize room = AvailableArea(nullptr).marginsRemoved(FrameAllowance(nullptr)).size();
    const Case cases[] = {
        {"button box under a tall page", QSize(300, room.height() + 300), ButtonBox, true},
        {"button row under a wide page", QSize(room.width() + 200, 100), ButtonRow, true},
        {"page that fits", QSize(300, 200), ButtonBox, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* page = new QWidget(&dialog);
        page->setMinimumSize(c.content);
        layout->addWidget(page);
        QWidget* button = c.addButtons(&dialog, layout);
        FitWindowsWhenShown();
        dialog.show();
        // Fitted as it was shown: its content is shown with it.
        EXPECT_TRUE(page->isVisible());
        EXPECT_TRUE(button->isVisible());
        dialog.layout()->activate();

        auto* scroll = dialog.findChild<QScrollArea*>("FitScrollArea");
        EXPECT_EQ(scroll != nullptr, c.scrolls);
        const QMargins frame = FrameAllowance(&dialog);
        const QSize framed = dialog.size() + QSize(frame.left() + frame.right(),
                                                   frame.top() + frame.bottom());
        EXPECT_LE(framed.width(), AvailableArea(&dialog).width());
        EXPECT_LE(framed.height(), AvailableArea(&dialog).height());
        // The page scrolls, the button does not: it is not inside the scroll area and lies
        // whole inside the dialog.
        if (scroll) {
            EXPECT_TRUE(scroll->widget()->isAncestorOf(page));
            EXPECT_FALSE(scroll->isAncestorOf(button));
        }
        const QRect shown(button->mapTo(&dialog, QPoint()), button->size());
        EXPECT_TRUE(dialog.rect().contains(shown));

        // Fitted again, nothing changes.
        const QSize size = dialog.size();
        FitWindowToScreen(&dialog);
        EXPECT_EQ(dialog.size(), size);
        EXPECT_EQ(dialog.findChildren<QScrollArea*>("FitScrollArea").size(), c.scrolls ? 1 : 0);
    }
}

// A question box lays its text out for the screen itself: shown fitted, its text and its buttons
// are whole, not squeezed into a scroll area the box then sizes itself to.
TEST(FitWindowToScreen, MessageBoxKeepsItsTextAndButtonsWhole) {
    FitWindowsWhenShown();
    QMessageBox box(QMessageBox::Question, "Update Channel Builder Results Path",
                    "The channel builder writes its results to its Result Directory, "
                    "results/builder. The project's Results path is results/veldra.\n\n"
                    "Should the channel builder write its results to the project's Results "
                    "path too?",
                    QMessageBox::Yes | QMessageBox::No);
    box.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box.findChild<QScrollArea*>("FitScrollArea"), nullptr);
    for (QAbstractButton* button : {box.button(QMessageBox::Yes), box.button(QMessageBox::No)}) {
        ASSERT_TRUE(button->isVisible());
        EXPECT_TRUE(box.rect().contains(QRect(button->mapTo(&box, QPoint()), button->size())));
    }
    const QSize room = AvailableArea(&box).marginsRemoved(FrameAllowance(&box)).size();
    EXPECT_LE(box.width(), room.width());
    EXPECT_LE(box.height(), room.height());
}

TEST(FitWindowToScreen, WindowOffTheScreenMovesOntoIt) {
    const QRect available = AvailableArea(nullptr);
    QWidget window;
    window.resize(200, 150);
    window.move(available.right() - 50, available.bottom() - 20);
    window.show();
    FitWindowToScreen(&window);
    EXPECT_TRUE(available.contains(window.frameGeometry()));
    EXPECT_EQ(window.size(), QSize(200, 150));
}

}  // namespace
}  // namespace harlo
