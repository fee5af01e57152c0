// Where the KESTR data tests start: a captured logger, a temporary folder and small file writers.
#pragma once

#include "framework/Logger.h"
#include "kestr/KestrData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// Texts streamed into failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}

namespace kestr_test {

class KestrFixture : public ::testing::Test {
protected:
    // Writes the text under the temporary folder (folders created) and returns the absolute path.
    QString WriteFile(const QString& relative, const QByteArray& text) {
        const QString path = dir_.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

    // A CSV step response whose signals are the given nodes.
    QString WriteStepResponse(const QString& relative, const QStringList& nodes) {
        QByteArray text = "time," + nodes.join(',').toUtf8() + "\n";
        for (int row = 0; row < 3; ++row) {
            text += QByteArray::number(row * 1e-12);
            for (int i = 0; i < nodes.size(); ++i) text += "," + QByteArray::number(row * 0.1);
            text += "\n";
        }
        return WriteFile(relative, text);
    }

    std::shared_ptr<kestr::KestrData> NewCase() { return std::make_shared<kestr::KestrData>(log_); }

    static QDomElement ElementOf(QDomDocument& document, const QString& xml) {
        EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
        return document.documentElement();
    }

    int CountOf(const QString& text) const { return lines_.count(text); }

    QTemporaryDir dir_;
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
};

}  // namespace kestr_test
