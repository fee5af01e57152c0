// Walks the shipped examples with the core library and says what it finds.
#include "framework/Logger.h"

#include <QCoreApplication>
#include <QDirIterator>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    harlo::StdoutPrefixLogger log(3);
    if (argc < 3) {
        log.fatal()->Write("Usage::harlo_demo <examples folder> <work folder>\n");
        return 2;
    }
    QDirIterator it(QString::fromLocal8Bit(argv[1]), QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        log.info()->Write(QStringLiteral("example: %1").arg(it.next()));
        ++count;
    }
    log.info()->Write(QStringLiteral("%1 example files").arg(count));
    return 0;
}
