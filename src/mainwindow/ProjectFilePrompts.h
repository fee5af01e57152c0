#pragma once

#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace harlo {

// The questions and notices of the window's project-file, About and help actions; the program
// shows message boxes, tests answer from a script.
class ProjectFilePrompts {
public:
    virtual ~ProjectFilePrompts() = default;
    // "Save Changes": a QMessageBox::StandardButton, Save, Discard or Cancel.
    virtual int AskSaveChanges() = 0;
    // "Environment": switch the project to the default engine locations; true for Yes.
    virtual bool AskSwitchToDefaultEnvironment() = 0;
    virtual void ShowInformation(QWidget* parent, const QString& title, const QString& text) = 0;
};

class MessageBoxProjectFilePrompts : public ProjectFilePrompts {
public:
    int AskSaveChanges() override;
    bool AskSwitchToDefaultEnvironment() override;
    void ShowInformation(QWidget* parent, const QString& title, const QString& text) override;
};

// From this many lines on, a notice (a licence text) is shown in a scrolling box sized to the
// screen instead of a message box that would grow past it.
constexpr int kLongTextLines = 30;
bool IsLongText(const QString& text);
// The scrolling box with the text and Ok (accepts), made but not shown.
QDialog* MakeLongTextBox(QWidget* parent, const QString& title, const QString& text);

// Set before the window is made; null puts the message boxes back.
void SetProjectFilePrompts(std::shared_ptr<ProjectFilePrompts> prompts);
ProjectFilePrompts& projectFilePrompts();

// The default engine locations live with start-up, above the window; start-up hands them in.
struct DefaultEnvironmentHooks {
    std::function<bool()> isDefault;
    std::function<void()> setDefault;
};
void SetDefaultEnvironmentHooks(DefaultEnvironmentHooks hooks);
const DefaultEnvironmentHooks& defaultEnvironmentHooks();

}  // namespace harlo
