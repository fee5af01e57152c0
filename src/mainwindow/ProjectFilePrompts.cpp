/*
 * Asks the project-file questions and shows notices through one replaceable object.
 * projectFilePrompts() hands out the object given to SetProjectFilePrompts, or built-in message
 * boxes when there is none. The built-in notice picks its form by the number of line breaks: a
 * message box for short text, the dialog of MakeLongTextBox for long text. The hooks for the
 * default environment are kept in a slot of the same kind, filled and read through their own pair
 * of functions.
 */
#include "mainwindow/ProjectFilePrompts.h"
#include "widgets/SaveQuestionButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace harlo {
namespace {

// A static inside a function is built on first use, so the setter also works when called during
// the start-up of other static objects.
std::shared_ptr<ProjectFilePrompts>& PromptsSlot() {
    static std::shared_ptr<ProjectFilePrompts> prompts;
    return prompts;
}

// Until they are set, both functions are empty, and calling an empty `std::function` throws; a
// caller has to test them first.
DefaultEnvironmentHooks& HooksSlot() {
    static DefaultEnvironmentHooks hooks;
    return hooks;
}

}  // namespace

// Pressing Escape or closing the box counts as Cancel, because the box has a Cancel button for Qt
// to fall back on.
int MessageBoxProjectFilePrompts::AskSaveChanges() {
    QMessageBox box(QMessageBox::Question, QObject::tr("Save Changes"),
                    QObject::tr("Do you want to save your current changes to HARLO file?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    harlo::LabelSaveQuestionButtons(box);
    return box.exec();
}

bool MessageBoxProjectFilePrompts::AskSwitchToDefaultEnvironment() {
    return QMessageBox::question(nullptr, QObject::tr("Environment"),
                                 QObject::tr("The environment paths set in the project do not "
                                             "match the default ones. Would you like to switch to "
                                             "the default environment?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Counts line breaks, not lines: text whose last line has no break needs 31 lines to reach the
// limit of 30.
bool IsLongText(const QString& text) {
    return text.count(QLatin1Char('\n')) >= kLongTextLines;
}

// The caller owns the dialog. With a null parent nothing else deletes it, and with a parent it
// lives until the parent goes.
QDialog* MakeLongTextBox(QWidget* parent, const QString& title, const QString& text) {
    auto* box = new QDialog(parent);
    box->setWindowTitle(title);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(box);
    const int iconSize = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    icon->setPixmap(box->style()
                        ->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, box)
                        .pixmap(iconSize, iconSize));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* view = new QPlainTextEdit(text, box);
    view->setObjectName(QStringLiteral("LongText"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    row->addWidget(view, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    layout->addWidget(buttons);

    // As wide as the longest line and as tall as the text, within most of the screen: the
    // rest scrolls and the button stays on the screen.
    const QFontMetrics metrics(view->font());
    int widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) widest = qMax(widest, metrics.horizontalAdvance(line));
    const QScreen* screen =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Allowance for what surrounds the text: the icon, margins and gaps, and the button row,
    // scaled with the font height.
    const int chrome = iconSize + 4 * layout->spacing() + 6 * metrics.height();
    const QSize wanted(widest + chrome, (lines.size() + 1) * metrics.lineSpacing() + chrome);
    // The cap is four fifths of the free screen area: 1920 x 1080 gives at most 1536 x 864, and
    // smaller text keeps its own size.
    box->resize(wanted.boundedTo(available.size() * 4 / 5));
    return box;
}

void MessageBoxProjectFilePrompts::ShowInformation(QWidget* parent, const QString& title,
                                                   const QString& text) {
    if (!IsLongText(text)) {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
        return;
    }
    // Deleted right after it closes; otherwise each notice would stay in memory as a child of the
    // parent window.
    QDialog* box = MakeLongTextBox(parent, title, text);
    box->exec();
    delete box;
}

void SetProjectFilePrompts(std::shared_ptr<ProjectFilePrompts> prompts) {
    PromptsSlot() = std::move(prompts);
}

// The reference stays valid only until the next SetProjectFilePrompts, which may release the
// object behind it, so fetch it anew for each question.
ProjectFilePrompts& projectFilePrompts() {
    static MessageBoxProjectFilePrompts boxes;
    if (const std::shared_ptr<ProjectFilePrompts>& prompts = PromptsSlot()) return *prompts;
    return boxes;
}

void SetDefaultEnvironmentHooks(DefaultEnvironmentHooks hooks) {
    HooksSlot() = std::move(hooks);
}

const DefaultEnvironmentHooks& defaultEnvironmentHooks() {
    return HooksSlot();
}

}  // namespace harlo
