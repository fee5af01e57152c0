#pragma once

#include "framework/Logger.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestr {

// The result files (*.dat, *.bin) a KESTR run would replace, kept aside while the run makes new
// ones. They are moved into a folder of ours inside the results folder, which holds a mark file
// naming each of them; once the run has written its results they are removed, and when it has
// not they are put back. Nothing is removed that is not the very file this object moved (same
// device, inode, size and time), so a file someone else put in its place stays.
class KestrEarlierResults {
public:
    // What the mark of a keep folder begins with; only a folder with this mark is ours.
    static const char kMark[];
    // The keep folders' names begin with this.
    static const char kFolderPrefix[];

    // Moves the result files of `folder` aside. A file that cannot be moved gives
    // "Failed to cleanup result folder: file %1 can't be removed.\n" and stays. Keep folders an
    // interrupted run left (ours, their holder gone) are settled first. The mark also names
    // `engineInput`, the run's input file in `folder` when it has one, so that a workbench
    // killed during the run does not leave it behind for good.
    static std::shared_ptr<KestrEarlierResults> SetAside(const QString& folder,
                                                         std::shared_ptr<harlo::Logger> logger,
                                                         const QString& engineInput = QString());
    // Settles what a run that did not see its end (the workbench closed or was killed
    // meanwhile) kept aside in `folder`, as Finish does: the files it replaced go, the others
    // come back, and so does the keep folder; its engine input goes too, unless it is named
    // `spare` (the input of the run about to start, written under the same name).
    static void PutBackInterrupted(const QString& folder,
                                   const std::shared_ptr<harlo::Logger>& logger,
                                   const QString& spare = QString());
    ~KestrEarlierResults();
    KestrEarlierResults(const KestrEarlierResults&) = delete;
    KestrEarlierResults& operator=(const KestrEarlierResults&) = delete;

    // What the end of a run did with the kept files.
    struct Settled {
        QStringList written;   // result files the run left in the folder
        QStringList replaced;  // kept files removed, the run having written their names
        QStringList putBack;   // kept files back in place, no new file having replaced them
    };
    // The run ended, well or not: a kept file whose name the run has written is replaced and
    // removed; every other one goes back. The keep folder goes with them. Both are named in
    // the log. Nothing once finished.
    Settled Finish(bool runSucceeded);
    // The run did not start: everything goes back.
    void PutBack();

    // The names of the files kept aside (empty when the folder held none).
    QStringList names() const;
    // The folder they are kept in; empty when nothing was kept.
    const QString& keepFolder() const { return keep_; }
    bool finished() const { return finished_; }

private:
    struct Kept {
        QString name;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0;  // nanoseconds
    };

    KestrEarlierResults(QString folder, std::shared_ptr<harlo::Logger> logger);
    bool WriteMark() const;
    // The kept file at its place in the keep folder is still the one moved there.
    bool StillOurs(const Kept& file) const;
    // Moves one kept file back without replacing anything; false when the name is taken.
    bool MoveBack(const Kept& file) const;
    // Takes the mark and the keep folder away once the folder holds nothing else.
    void RemoveKeepFolder();
    // The names put back.
    QStringList PutBackAll(const QString& why);
    // Removes the kept files whose names the folder holds again and puts back the others;
    // `subject` is who wrote the new files ("The KESTR run"), `why` says why the earlier ones
    // come back when nothing was written.
    Settled Settle(const QString& subject, const QString& why);

    QString folder_;
    QString keep_;
    QList<Kept> kept_;
    // The run's engine input in the folder, named in the mark (empty name: none).
    Kept input_;
    std::shared_ptr<harlo::Logger> logger_;
    bool finished_ = false;
};

}  // namespace kestr
