#pragma once

#include "framework/Logger.h"
#include "framework/tests/support/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace harlo::test {

inline QString StubPath(const QString& name) {
    return QStringLiteral(HARLO_TEST_STUBS "/") + name;
}

inline QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A string-list logger that keeps its lines alive with it.
struct CapturedLog {
    QStringList lines;
    std::shared_ptr<Logger> logger = std::make_shared<StringListPrefixLogger>(5, &lines);
    QString joined() const { return lines.join(QString()); }
};

// Points proc_temp_dir at a fresh folder for one test, and back at the previous one after,
// so a later test never meets a removed folder.
struct ProcTempDir {
    QTemporaryDir dir;
    QVariant previous = QCoreApplication::instance()->property("proc_temp_dir");
    ProcTempDir() { QCoreApplication::instance()->setProperty("proc_temp_dir", dir.path()); }
    ~ProcTempDir() { QCoreApplication::instance()->setProperty("proc_temp_dir", previous); }
};

}  // namespace harlo::test
