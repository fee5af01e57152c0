// A file chooser that records the captions it was opened with and gives a set answer.
#pragma once

#include "widgets/FileDialog.h"

#include <QStringList>

namespace kestr_test {

// Answers OpenFileName from a script: each call appends its caption to captions and returns
// whatever answer holds at that moment. The other three overrides give an empty result, as a
// cancelled dialog does, and leave captions alone. Set answer before the tested code opens a file.
class ScriptedChooser : public harlo::FileChooser {
public:
    QString ExistingDirectory(QWidget*, const QString&, const QString&,
                              QFileDialog::Options) override {
        return {};
    }
    QString OpenFileName(QWidget*, const QString& caption, const QString&,
                         const QString&) override {
        captions << caption;
        return answer;
    }
    QStringList OpenFileNames(QWidget*, const QString&, const QString&, const QString&, QString*,
                              QFileDialog::Options) override {
        return {};
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&, QString*,
                         QFileDialog::Options) override {
        return {};
    }
    QString answer;
    QStringList captions;
};

}  // namespace kestr_test
