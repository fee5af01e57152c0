// libFuzzer target for the KESTR cfg reader: the input is a cfg file beside a small platform
// file. Reading, validating, filling a case (with the cfg-text fallback) and writing the case
// back as a PELIX section must end in a result, never a crash, hang or leak.
#include "kestr/KestrCfgFile.h"
#include "kestr/KestrData.h"
#include "kestr/KestrDomDumper.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

// Bus "A" with a group holding tables and a group without, so both fill paths are reached.
const char kPlatform[] =
    "<tech><use_same_files>0</use_same_files><bus><name>A</name>"
    "<grp><name>G</name><cfg>ALIAS a.csv a.csv</cfg><cfg>ISI a.csv n1 a.csv n2</cfg>"
    "<cfg>STB_ISI a.csv n1</cfg><cfg>M_ISI n1 n2</cfg><cfg>UI 1e-10</cfg>"
    "<cfg>DFE_TAP_LOCS 1</cfg><eye_pass_fail>[1 NaN]</eye_pass_fail></grp>"
    "<grp><name>E</name><cfg>BER_LEVELS 1e-12</cfg></grp></bus></tech>";

QTemporaryDir* folder = nullptr;

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir();  // lives for the whole run
    WriteFile(folder->filePath("board.xml"), kPlatform);
    WriteFile(folder->filePath("a.csv"), "time,n1,n2\n0,0,0\n1,1,1\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // Device and kernel files can block on read; they say nothing about the reader.
    for (const char* special : {"/dev", "/proc", "/sys"})
        if (text.contains(special)) return 0;
    const QString path = folder->filePath("case.cfg");
    WriteFile(path, text);
    auto logger = std::make_shared<harlo::DevNullLogger>();

    kestr::KestrCfgFile cfg(logger);
    auto kase = std::make_shared<kestr::KestrData>(logger);
    if (cfg.setFile(path)) cfg.FillCaseData(kase);
    kase->Validate();
    QDomDocument document;
    document.setContent(QStringLiteral("<HARLO/>"));
    kestr::KestrDomDumper(logger, kase).DumpToDom(&document, folder->path());

    // The same text read straight as case lines, as the fallback does.
    auto direct = std::make_shared<kestr::KestrData>(logger);
    direct->ReadCfgText(path);
    for (const QString& line : QString::fromUtf8(text).split('\n')) direct->DispatchLine(line);
    kestr::KestrDomDumper(logger, direct).DumpToDom(&document, folder->path());
    return 0;
}
