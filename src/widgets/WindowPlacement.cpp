#include "widgets/WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace harlo {

void PlaceWindowAtFirstUse(QWidget* window, const QSize& preferred, const QWidget* over) {
    if (!window) return;
    const QScreen* screen = over ? over->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    // A tenth of the screen stays free, so the frame and the task bar fit as well.
    const QSize size = preferred.boundedTo(available.size() * 0.9);
    window->resize(size);
    const QRect area = over && over->isVisible() ? over->frameGeometry() : available;
    QRect placed(QPoint(), size);
    placed.moveCenter(area.center());
    // Not off the screen where the area it is centred on reaches past it.
    placed.moveLeft(qBound(available.left(), placed.left(), available.right() - size.width()));
    placed.moveTop(qBound(available.top(), placed.top(), available.bottom() - size.height()));
    window->move(placed.topLeft());
}

QRect AvailableArea(const QWidget* window) {
    const QScreen* screen = nullptr;
    if (window) {
        const QWidget* parent = window->parentWidget();
        screen = window->isVisible() || !parent ? window->screen() : parent->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
}

QMargins FrameAllowance(const QWidget* window) {
    if (!window || window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    if (const QWindow* handle = window->windowHandle()) {
        const QMargins frame = handle->frameMargins();
        if (!frame.isNull()) return frame;
    }
    return QMargins(6, 30, 6, 8);
}

namespace {

bool Exceeds(const QSize& size, const QSize& room) {
    return size.width() > room.width() || size.height() > room.height();
}

// The last row of the dialog's layout when it holds the dialog's buttons and nothing else.
bool IsButtonRow(QLayoutItem* item) {
    if (QWidget* widget = item->widget()) return qobject_cast<QDialogButtonBox*>(widget);
    QLayout* row = item->layout();
    if (!row) return false;
    bool anyButton = false;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* part = row->itemAt(i);
        if (part->spacerItem()) continue;
        if (!qobject_cast<QAbstractButton*>(part->widget())) return false;
        anyButton = true;
    }
    return anyButton;
}

// The dialog's content moves into a scroll area; its button row stays below, always in sight.
void ScrollDialogContent(QDialog* dialog) {
    QLayout* content = dialog->layout();
    QLayoutItem* buttons = nullptr;
    if (qobject_cast<QBoxLayout*>(content) && content->count() > 1 &&
        IsButtonRow(content->itemAt(content->count() - 1)))
        buttons = content->takeAt(content->count() - 1);
    const QMargins margins = content->contentsMargins();

    auto* page = new QWidget;
    // Takes the layout and its widgets over from the dialog.
    page->setLayout(content);
    content->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("FitScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);

    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(margins);
    outer->addWidget(scroll, 1);
    if (buttons) {
        if (QWidget* widget = buttons->widget()) {
            outer->addWidget(widget);
            delete buttons;
        } else {
            outer->addItem(buttons);
        }
    }
    // A dialog being shown is visible already: what is added to it is shown by hand, and the
    // moved widgets, which the move hid and queued to show again, are shown now, so that the
    // dialog opens with them as it would have.
    if (dialog->isVisible()) scroll->show();
    for (QWidget* moved : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QCoreApplication::sendPostedEvents(moved, QEvent::MetaCall);
}

}  // namespace

void FitWindowToScreen(QWidget* window) {
    if (!window || !window->isWindow() || window->isMaximized() || window->isFullScreen())
        return;
    const QRect available = AvailableArea(window);
    const QMargins frame = FrameAllowance(window);
    const QSize room = available.marginsRemoved(frame).size();
    if (!room.isValid()) return;

    auto* dialog = qobject_cast<QDialog*>(window);
    const QLayout* layout = window->layout();
    // A message box wraps its text for the screen only once shown, and then sizes itself to its
    // layout: its content moved into a scroll area, it would shrink to the scroll area's
    // minimum and hide its text and buttons.
    if (dialog && layout && !qobject_cast<QMessageBox*>(dialog) && Exceeds(layout->totalMinimumSize(), room) &&
        !window->findChild<QScrollArea*>(QStringLiteral("FitScrollArea"),
                                         Qt::FindDirectChildrenOnly)) {
        QSize wanted = window->size();
        // Room for the scroll bar beside the content, so it needs no scrolling across.
        if (wanted.height() > room.height())
            wanted.rwidth() += window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                             window);
        ScrollDialogContent(dialog);
        window->layout()->activate();
        window->resize(wanted);
    }
    if (Exceeds(window->minimumSize(), room))
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    if (Exceeds(window->size(), room)) window->resize(window->size().boundedTo(room));

    // The frame on the screen, moved in from the edges it reaches past; a window not yet placed
    // is left to the window system, which places it whole now that it fits.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Moved)) return;
    QRect framed(window->pos(), window->size() + QSize(frame.left() + frame.right(),
                                                       frame.top() + frame.bottom()));
    if (available.contains(framed)) return;
    framed.moveLeft(
        qBound(available.left(), framed.left(), available.right() + 1 - framed.width()));
    framed.moveTop(
        qBound(available.top(), framed.top(), available.bottom() + 1 - framed.height()));
    // Before the window system has framed the window, Qt takes the point for the inside.
    const bool frameKnown = window->geometry().topLeft() != window->frameGeometry().topLeft();
    window->move(frameKnown ? framed.topLeft()
                            : framed.topLeft() + QPoint(frame.left(), frame.top()));
}

namespace {

bool IsFittedWindow(const QWidget* widget) {
    if (!widget->isWindow()) return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

class WindowFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::Move) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!IsFittedWindow(widget)) return false;
        if (type == QEvent::Show) {
            FitWindowToScreen(widget);
            return false;
        }
        // Main windows are sized by their user once shown; dialogs also grow by themselves.
        if (!widget->isVisible() || !qobject_cast<QDialog*>(widget)) return false;
        const QRect available = AvailableArea(widget);
        // Grown after it was shown (a page showing more), or pushed up by the window system as
        // it grew, its title bar out of reach: fitted again once the change is done. A window
        // the user moves partly off a side or the bottom stays where it was put.
        const bool tooLarge =
            type == QEvent::Resize &&
            Exceeds(widget->size(), available.marginsRemoved(FrameAllowance(widget)).size());
        const bool titleAbove = widget->frameGeometry().top() < available.top();
        if (tooLarge || titleAbove) {
            QPointer<QWidget> moved(widget);
            QTimer::singleShot(0, widget, [moved] { FitWindowToScreen(moved); });
        }
        return false;
    }
};

}  // namespace

void FitWindowsWhenShown() {
    static QPointer<WindowFitter> fitter;
    if (fitter || !qApp) return;
    fitter = new WindowFitter(qApp);
    qApp->installEventFilter(fitter);
}

}  // namespace harlo
