#pragma once
// A file chooser for tests: answers at once from a script and records how it was asked.
// Header only, so product libraries never link it.
#include "widgets/FileChooser.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace harlo {
namespace testing {

class ScriptedFileChooser : public FileChooser {
public:
    enum class Kind { Folder, Open, OpenMany, Save };
    struct Call {
        Kind kind;
        QString caption;
        QString directory;
        QString filter;  // empty for the folder chooser
    };

    QString ExistingDirectory(QWidget*, const QString& caption, const QString& directory,
                              QFileDialog::Options) override {
        return Next({Kind::Folder, caption, directory, QString()});
    }
    QString OpenFileName(QWidget*, const QString& caption, const QString& directory,
                         const QString& filter) override {
        return Next({Kind::Open, caption, directory, filter});
    }
    QStringList OpenFileNames(QWidget*, const QString& caption, const QString& directory,
                              const QString& filter, QString*, QFileDialog::Options) override {
        const QString single = Next({Kind::OpenMany, caption, directory, filter});
        if (!files.isEmpty()) return files;
        // A cancelled multi-file chooser gives no names, as the Qt one does.
        return single.isEmpty() ? QStringList() : QStringList{single};
    }
    QString SaveFileName(QWidget*, const QString& caption, const QString& directory,
                         const QString& filter, QString*, QFileDialog::Options) override {
        return Next({Kind::Save, caption, directory, filter});
    }

    QStringList Captions() const {
        QStringList out;
        for (const Call& call : calls) out << call.caption;
        return out;
    }
    // Filters of the choosers that take one (not the folder chooser), in call order.
    QStringList Filters() const {
        QStringList out;
        for (const Call& call : calls)
            if (call.kind != Kind::Folder) out << call.filter;
        return out;
    }
    // "caption<separator>filter" per call, to check both in one comparison.
    QStringList CaptionsWithFilters(const QString& separator) const {
        QStringList out;
        for (const Call& call : calls) out << call.caption + separator + call.filter;
        return out;
    }
    // Which chooser was asked and how: "folder:caption", "open:caption:filter",
    // "openmany:caption:filter", "save:caption:filter".
    QStringList Described() const {
        QStringList out;
        for (const Call& call : calls) {
            switch (call.kind) {
                case Kind::Folder:
                    out << "folder:" + call.caption;
                    break;
                case Kind::Open:
                    out << "open:" + call.caption + ":" + call.filter;
                    break;
                case Kind::OpenMany:
                    out << "openmany:" + call.caption + ":" + call.filter;
                    break;
                case Kind::Save:
                    out << "save:" + call.caption + ":" + call.filter;
                    break;
            }
        }
        return out;
    }

    // Each call takes the next of `answers`; once they run out it gives `answer` ("" cancels).
    QStringList answers;
    QString answer;
    // When set, the multi-file chooser gives these names instead.
    QStringList files;
    QList<Call> calls;

private:
    QString Next(const Call& call) {
        calls << call;
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
};

}  // namespace testing
}  // namespace harlo
