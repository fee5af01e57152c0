/*
 * Puts temporary files and folders under the per-process folder: both classes pass their name
 * template through PlaceInProcessTempDir before Qt creates anything, and absolute templates stay
 * unchanged.
 */
#include "engine_runs/TemporaryFile.h"

#include "framework/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>

namespace harlo {

QString PlaceInProcessTempDir(const QString& fileTemplate) {
    if (!QDir::isRelativePath(fileTemplate)) return fileTemplate;
    // Without the per-process folder the system's temporary folder, never the root.
    return harlo::ProcessTemporaryFolder() + QLatin1Char('/') + fileTemplate;
}

TemporaryFile::TemporaryFile(const QString& fileTemplate, QObject* parent)
    : QTemporaryFile(PlaceInProcessTempDir(fileTemplate), parent) {}

// Qt replaces the six X with characters that make the name unique.
TemporaryFile::TemporaryFile(QObject* parent)
    : TemporaryFile(QCoreApplication::applicationName() + QStringLiteral("XXXXXX"), parent) {}

TemporaryDir::TemporaryDir(QObject* parent)
    : QObject(parent), dir_(PlaceInProcessTempDir(QCoreApplication::applicationName())) {}

}  // namespace harlo
