#pragma once

#include "framework/LoggableObject.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QDataWidgetMapper;

namespace harlo {

class CommandParamsAndSplitPanel;
class ExternalProcessSshPanel;
class FileBrowsableLineEdit;
class TvCommandStarter;
class TvPropsPanel;

// The "Linux TV" page: ranges, ssh settings and farm properties of a farm submission, and the
// actions Save, Create Script, Submit and Resubmit, all carried out by the starter.
class TvCommandStarterPanel : public QWidget, public LoggableObject {
    Q_OBJECT
public:
    // Yes/no question (title, text); tests put in one that answers.
    using Confirmer = std::function<bool(QWidget*, const QString&, const QString&)>;
    using ScriptChooser = std::function<QString(QWidget*, const QString& start)>;

    TvCommandStarterPanel(const std::shared_ptr<TvCommandStarter>& starter,
                          std::function<void()> onSave, QWidget* parent);

    static void setConfirmer(Confirmer confirmer);
    static void setScriptChooser(ScriptChooser chooser);

    // Remote engine commands read from the project: shown and confirmed before a submission
    // runs one of them, since the project may come from someone else.
    void setProjectEngineCommands(const QStringList& commands);

    TvPropsPanel* propsPanel() const { return propsPanel_; }
    ExternalProcessSshPanel* sshPanel() const { return sshPanel_; }
    CommandParamsAndSplitPanel* splitPanel() const { return splitPanel_; }
    QCheckBox* copyToRemoteBox() const { return copyToRemote_; }
    QString resubmitScript() const;
    const std::shared_ptr<TvCommandStarter>& starter() const { return starter_; }

public slots:
    void OnCancel();
    void OnSave();
    void onCreateScriptClicked();
    void onSubmitClicked();
    void onResubmit();
    void setLogger(const std::shared_ptr<harlo::Logger>& l) override;
    bool Update();
    void setResubmitScript(const QString& path);

private:
    void SubmitMappers();
    bool FarmNamesAreSafe();
    bool ConfirmProjectCommands();
    void ChooseResubmitScript();

    std::shared_ptr<TvCommandStarter> starter_;
    TvPropsPanel* propsPanel_ = nullptr;
    ExternalProcessSshPanel* sshPanel_ = nullptr;
    CommandParamsAndSplitPanel* splitPanel_ = nullptr;
    QList<QDataWidgetMapper*> mappers_;
    QList<LoggableObject*> loggerReceivers_;
    QCheckBox* copyToRemote_ = nullptr;
    std::function<void()> onSave_;
    FileBrowsableLineEdit* resubmitScript_ = nullptr;
    QStringList projectCommands_;
    QStringList confirmedCommands_;
};

}  // namespace harlo
