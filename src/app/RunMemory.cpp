#include "app/RunMemory.h"

#include "framework/XmlText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>

namespace harlo {

namespace {

// Bytes of memory per element or attribute of a project during a headless run, and per byte of
// the file (the texts and cipher buffers around the trees); measured on split-table projects.
constexpr double kBytesPerNode = 2048;
constexpr double kBytesPerFileByte = 8;

QByteArray Contents(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first number of a text; negative for "max" or nothing.
double Number(const QByteArray& text) {
    bool ok = false;
    const double value = text.trimmed().split(' ').value(0).toDouble(&ok);
    return ok ? value : -1;
}

struct Room {
    double bytes = -1;
    QString limit;
    void Take(double left, const QString& what) {
        if (left < 0 || (bytes >= 0 && left >= bytes)) return;
        bytes = left;
        limit = what;
    }
};

Room MemoryRoom() {
    Room room;
    for (const QByteArray& line : Contents("/proc/meminfo").split('\n'))
        if (line.startsWith("MemAvailable:"))
            room.Take(Number(line.mid(13)) * 1024, QStringLiteral("the memory the machine has "
                                                                  "available"));
    // The process's own group of the unified hierarchy ("0::/path").
    for (const QByteArray& line : Contents("/proc/self/cgroup").split('\n')) {
        if (!line.startsWith("0::")) continue;
        const QByteArray dir = "/sys/fs/cgroup" + line.mid(3).trimmed();
        const double max = Number(Contents(dir + "/memory.max"));
        const double current = Number(Contents(dir + "/memory.current"));
        if (max >= 0 && current >= 0)
            room.Take(std::max(0.0, max - current),
                      QStringLiteral("what its control group leaves (memory.max)"));
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const double size = Number(Contents("/proc/self/statm")) * 4096;
        room.Take(std::max(0.0, double(limit.rlim_cur) - size),
                  QStringLiteral("what the address-space limit leaves (ulimit -v)"));
    }
    return room;
}

}  // namespace

QString RunMemoryProblem(const QString& projectFile) {
    QByteArray text;
    int mode = 0;
    // What does not read is for the run's own readers to report.
    if (!ReadXmlText(projectFile, text, mode)) return QString();
    const double nodes = text.count('<') + text.count('=');
    const double need = nodes * kBytesPerNode + text.size() * kBytesPerFileByte;
    text.clear();
    const Room room = MemoryRoom();
    if (room.bytes < 0 || need <= room.bytes) return QString();
    const double mb = 1024 * 1024;
    return QStringLiteral(
               "The project %1 (%2 MB) needs about %3 MB of memory for a headless run, "
               "more than the %4 MB this process can have now (%5); the project was "
               "read only to measure it, and nothing was written. Exiting...\n")
        .arg(projectFile)
        .arg(QFileInfo(projectFile).size() / mb, 0, 'f', 1)
        .arg(need / mb, 0, 'f', 0)
        .arg(room.bytes / mb, 0, 'f', 0)
        .arg(room.limit);
}

}  // namespace harlo
