#pragma once

#include "framework/Logger.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace harlo {

// Fixture for readers of files: an owned temporary folder to write inputs into and a logger
// whose lines the test can check.
class TempFilesTest : public ::testing::Test {
protected:
    // Writes content to name in the folder and gives back its path.
    QString Write(const QString& name, const QByteArray& content) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir_;
    QStringList lines_;
    std::shared_ptr<Logger> logger_ = std::make_shared<StringListPrefixLogger>(5, &lines_);
};

}  // namespace harlo
