/*
 * Shows the farm properties as line edits and writes them straight into a TvProps object shared
 * with the caller. A mapper ties each edit to the model column with the same index, and the
 * model's columns point at the values inside TvProps, so there is no separate copy to bring back.
 * Changing the results folder also recomputes the log folder, which travels through a hidden edit.
 */
#include "engine_runs/widgets/TvPropsPanel.h"

#include <QDataWidgetMapper>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace harlo {

// Pointers are appended in index order, so column i is property i, which setData and the mapper
// rely on. They point into *props_, so props_ must keep that object alive for as long as the model
// is used.
TvPropsModel::TvPropsModel(const std::shared_ptr<TvProps>& props, QObject* parent)
    : VariantModel(TvProps::Count, parent), props_(props) {
    for (int i = 0; i < TvProps::Count; ++i) values_ << &(*props_)[TvProps::Index(i)];
}

// Storing a results folder also replaces the log folder: "/data/run1" gives "/data/run1/runlogs".
// A relative folder is resolved against the working directory of this process.
bool TvPropsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!VariantModel::setData(index, value, role)) return false;
    if (index.column() == TvProps::ResultsPath) {
        (*props_)[TvProps::LogFileDir] =
            QDir(value.toString()).absoluteFilePath(QStringLiteral("runlogs"));
        const QModelIndex logDir = this->index(0, TvProps::LogFileDir);
        // Makes the mapper refresh the hidden log folder edit. Without it that edit would keep the
        // old path, and a later submit would write the old path back over the new one.
        emit dataChanged(logDir, logDir);
    }
    return true;
}

TvPropsPanel::TvPropsPanel(const std::shared_ptr<TvProps>& props, QWidget* parent)
    : QWidget(parent), props_(props) {
    model_ = new TvPropsModel(props_, this);
    model_->setLogger(logger_);

    setStyleSheet(QStringLiteral("QLineEdit { width: 10em; }"));
    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(tr("<em>Quorvex Linux Tolvar parameters</em>"), this);
    heading_->setTextFormat(Qt::RichText);
    heading_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(heading_, 0, Qt::AlignLeft);

    // Records the edit under its property index, which is where the mapping loop at the end of the
    // constructor looks it up. A property from Queue onwards without an edit would leave a null
    // pointer there.
    auto makeEdit = [this](TvProps::Index index, const QString& tip) {
        auto* edit = new QLineEdit(this);
        edit->setToolTip(tip);
        edits_[index] = edit;
        return edit;
    };
    auto* farm = new QGridLayout();
    farm->addWidget(new QLabel(tr("queue(--queue)"), this), 0, 0);
    farm->addWidget(makeEdit(TvProps::Queue, tr("Tolvar --queue parameter.")), 0, 1);
    farm->addWidget(new QLabel(tr("qslot(--qslot)"), this), 0, 2);
    farm->addWidget(makeEdit(TvProps::Qslot, tr("Tolvar --qslot parameter.")), 0, 3);
    farm->addWidget(new QLabel(tr("class(--class)"), this), 0, 4);
    farm->addWidget(makeEdit(TvProps::Class, tr("Tolvar --class parameter.")), 0, 5);
    farm->addWidget(new QLabel(tr("max waiting jobs"), this), 1, 0);
    QLineEdit* waiting = makeEdit(TvProps::MaxWaiting, tr("Tolvar max waiting jobs parameter."));
    waiting->setMinimumWidth(160);
    farm->addWidget(waiting, 1, 1);
    farm->addWidget(new QLabel(tr("max running jobs"), this), 1, 2);
    farm->addWidget(makeEdit(TvProps::MaxJobs, tr("Tolvar max running jobs parameter.")), 1, 3);
    farm->addWidget(new QLabel(tr("task name"), this), 1, 4);
    farm->addWidget(makeEdit(TvProps::TaskName, tr("Task name in TVFlow.")), 1, 5);
    layout->addLayout(farm);

    layout->addSpacing(16);
    auto* folders = new QGridLayout();
    folders->addWidget(new QLabel(tr("remote results directory"), this), 0, 0, Qt::AlignVCenter);
    folders->addWidget(makeEdit(TvProps::ResultsPath,
                                tr("results directory (remote, i.e. visible to TV pool hosts).")),
                       0, 1, Qt::AlignVCenter);
    folders->addWidget(new QLabel(tr("remote veldra working dir(~)"), this), 1, 0);
    folders->addWidget(
        makeEdit(TvProps::RemoteWorkDir,
                 tr("veldra working dir(~) (remote, i.e. visible to TV pool hosts).")),
        1, 1);
    layout->addLayout(folders);

    layout->addSpacing(16);
    auto* commands = new QGridLayout();
    commands->addWidget(new QLabel(tr("remote veldra command"), this), 0, 0);
    commands->addWidget(makeEdit(TvProps::RemoteVeldraCommand,
                                 tr("veldra command (remote, i.e. visible to TV pool hosts).")),
                        0, 1);
    commands->addWidget(new QLabel(tr("remote dovel command"), this), 1, 0);
    commands->addWidget(makeEdit(TvProps::RemoteDovelCommand,
                                 tr("dovel command (remote, i.e. visible to TV pool hosts).")),
                        1, 1);
    layout->addLayout(commands);

    // Mapped so the mapper carries it, never shown: it follows the results folder.
    QLineEdit* logDir = makeEdit(TvProps::LogFileDir, QString());
    // The edit is in no layout, so if left visible it would appear over the panel's top left
    // corner.
    logDir->hide();

    mapper_ = new QDataWidgetMapper(this);
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    // The model must be set before the mappings are added, because setting a model clears them.
    // Starting at Queue leaves out Host, which has no edit here. Moving to the first row then
    // fills the edits; without a current row, submitting would write nothing.
    mapper_->setModel(model_);
    for (int i = TvProps::Queue; i < TvProps::Count; ++i) mapper_->addMapping(edits_[i], i);
    mapper_->toFirst();
}

void TvPropsPanel::setLogger(const std::shared_ptr<Logger>& logger) {
    LoggableObject::setLogger(logger);
    model_->setLogger(logger);
}

QLineEdit* TvPropsPanel::edit(TvProps::Index index) const {
    return edits_[index];
}

}  // namespace harlo
