// Stand-in for the project converter in tests: "[-u] [-b] [-p] input output" (-p, the issue
// package, copies the input's bytes, or writes an empty package without input; -b, the engine
// input of a run, writes the document as read). Reads the input plain or
// encrypted (under the key of HARLO_KEY_FILE), turns a VELDRA root into HARLO, marks an upgrade
// with the root attribute upgraded="1" and writes the output encrypted when its suffix ends in
// "e" (harloe, xmle); the value options of KESTR runs (-t, --use_tr0_r, --use_tr0_f,
// --out_file_suf) are dropped. Records its arguments in RECORD_FILE; STUB_EXIT_CODE forces the exit
// code; UPGRADE_STAMP, when set, is also written into an upgrade as the root attribute stamp, so
// that upgrades by different callers differ.
#include "framework/FileHelpers.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const QString record = qEnvironmentVariable("RECORD_FILE");
    if (!record.isEmpty()) {
        QFile file(record);
        if (file.open(QIODevice::WriteOnly)) QTextStream(&file) << arguments.join('\n') << '\n';
    }
    if (qEnvironmentVariableIsSet("STUB_EXIT_CODE"))
        return qEnvironmentVariableIntValue("STUB_EXIT_CODE");
    // Options with a value that only the KESTR runs give; the stand-in ignores them.
    for (const char* option : {"-t", "--use_tr0_r", "--use_tr0_f", "--out_file_suf"}) {
        const int at = arguments.indexOf(QString::fromLatin1(option));
        if (at >= 0 && at + 1 < arguments.size())
            arguments.erase(arguments.begin() + at, arguments.begin() + at + 2);
    }
    const bool upgrade = arguments.removeAll(QStringLiteral("-u")) > 0;
    arguments.removeAll(QStringLiteral("-b"));
    const bool package = arguments.removeAll(QStringLiteral("-p")) > 0;
    if (arguments.size() != 2) return 2;
    if (package) {
        QFile input(arguments[0]);
        QFile output(arguments[1]);
        if (!output.open(QIODevice::WriteOnly)) return 4;
        if (input.open(QIODevice::ReadOnly)) output.write(input.readAll());
        return 0;
    }
    auto logger = std::make_shared<harlo::StdoutPrefixLogger>(1);
    QDomDocument document;
    int mode = harlo::kReadDetect;
    if (!harlo::ReadXmlFile(arguments[0], logger, document, mode)) return 3;
    QDomElement root = document.documentElement();
    if (root.tagName() == QLatin1String("VELDRA")) root.setTagName(QStringLiteral("HARLO"));
    if (upgrade) root.setAttribute(QStringLiteral("upgraded"), QStringLiteral("1"));
    if (upgrade && qEnvironmentVariableIsSet("UPGRADE_STAMP"))
        root.setAttribute(QStringLiteral("stamp"), qEnvironmentVariable("UPGRADE_STAMP"));
    const bool encrypted =
        QFileInfo(arguments[1]).suffix().endsWith(QLatin1Char('e'), Qt::CaseInsensitive);
    return harlo::SaveStringToFileMaybeEncrypted(document.toString(1), arguments[1], logger,
                                                 encrypted)
               ? 0
               : 4;
}
