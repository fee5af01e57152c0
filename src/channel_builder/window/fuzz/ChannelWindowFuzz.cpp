// libFuzzer target for what the window reads from outside channel files: the file reader with
// its root check, then sub-channel export, Save, port renumbering and the path maps over the
// document. Any input must end in a result, never a crash, hang or leak.
#include "channel_builder/window/ChannelBuilderFiles.h"
#include "channel_builder/window/ChannelWindowLogic.h"
#include "widgets/CriticalMessagePresenter.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

class SilentPresenter : public harlo::CriticalMessagePresenter {
public:
    void ShowCritical(QWidget*, const QString&, const QString&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channel.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    auto logger = std::make_shared<harlo::DevNullLogger>();
    SilentPresenter presenter;
    QDomDocument document;
    if (!cb_window::ReadChannelBuilderFile(path, document, logger, &presenter)) return 0;
    const QDomElement dovel = document.documentElement();
    QDomDocument sub;
    cb_window::BuildSubChannelDocument(dovel, sub, logger);
    QString text;
    cb_window::BuildChannelFileText(dovel, &text);
    cb_window::RenumberSourceSinkPorts(dovel);
    const cb_window::DirectoryOptions options = cb_window::ReadDirectoryOptions(dovel);
    cb_window::ToLinuxPath(options.mappedResult + QStringLiteral("/a"), options);
    cb_window::ToWindowsMappedPath(options.result + QStringLiteral("/a"), options, false);
    cb_window::CciPortCount(
        cb_window::FindOptionParam(QStringLiteral("TX CCI Ports"), dovel).attribute("value"));
    return 0;
}
