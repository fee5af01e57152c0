#pragma once

#include "framework/LoggableObject.h"

#include <QStandardItemModel>
#include <QWidget>

#include <functional>
#include <memory>

class QDataWidgetMapper;
class QDialog;
class QTabWidget;
class QTextEdit;

namespace harlo {

class TvCommandStarter;
class TvCommandStarterPanel;

// What the parallel-simulation panel is built over; holds nothing but its logger.
class SimulationInput : public LoggableObject {};

class SimulationInputModel : public QStandardItemModel, public LoggableObject {
public:
    SimulationInputModel(const std::shared_ptr<SimulationInput>& input, QObject* parent);

private:
    std::shared_ptr<SimulationInput> input_;
};

// One tab per submission method beside a log pane that every page logs into.
class SimulationInputPanel : public QWidget, public LoggableObject {
public:
    SimulationInputPanel(const std::shared_ptr<SimulationInput>& input, QWidget* parent);

    // Characters of a line that the log pane keeps room for, whatever the tabs take.
    static constexpr int kLogPaneColumns = 36;

    int addSubmissionTab(QWidget* page, const QString& title);
    QTabWidget* tabs() const { return tabs_; }
    QTextEdit* logPane() const { return log_; }

private:
    std::shared_ptr<SimulationInput> input_;
    SimulationInputModel* model_;
    QDataWidgetMapper* mapper_;
    QTextEdit* log_;
    QTabWidget* tabs_;
};

// Builds the parallel-simulation dialog from the open project and writes the farm settings
// the user edited back into it.
class SimulationInputFactory : public LoggableObject {
public:
    using SaveCallback = std::function<void()>;

    bool showParallelSimulationDialog(QWidget* parent, SaveCallback onSave);
    SimulationInputPanel* CreateSimulationInputPanel(QWidget* parent, SaveCallback onSave);
    TvCommandStarterPanel* CreateTvCommandStarterPanel(QWidget* parent, SaveCallback onSave);
    static void SaveTvCommandStarterPanel(const std::shared_ptr<TvCommandStarter>& starter,
                                          const std::shared_ptr<Logger>& logger);

    // The dialog last shown; for tests.
    QDialog* lastDialog() const { return lastDialog_; }

private:
    QDialog* lastDialog_ = nullptr;
};

// The farm task name of a project file: base name up to the first dot, blanks as "_".
QString TaskNameOfProject(const QString& projectFile);

}  // namespace harlo
