#pragma once

#include "framework/LoggableObject.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestr {

class KestrData;
class SignalGrpTable;
struct SignalGrpRow;

// Writes a case into the project's PELIX section as configuration lines and value elements.
class KestrDomDumper : public harlo::LoggableObject {
public:
    KestrDomDumper(std::shared_ptr<harlo::Logger> logger, std::shared_ptr<KestrData> data);

    // Whether the split-variable references of the written section join the open project's
    // table. A save registers them; a look at what a save would write must change nothing.
    enum class Variables { kRegister, kLeave };

    // The project folder is absolute; every absolute path written is made relative to it.
    bool DumpToDom(QDomDocument* document, const QString& projectFolder,
                   Variables variables = Variables::kRegister);

    // The configuration lines in the order they are written.
    QStringList CfgLines(const QString& projectFolder) const;

    // ratio * ui in its shortest round-trip form; empty after a logged error when either text
    // is not a finite number.
    static QString StrobeUi(const QString& ratio, const QString& ui, const harlo::Logger& logger);

private:
    QStringList AliasLines(const QString& projectFolder) const;
    QStringList GeneralLines(const QString& projectFolder) const;
    QStringList TableLines(int type) const;
    QStringList LoadLines(int type) const;
    QStringList CtleLines(const QString& projectFolder) const;
    QString NormalisedExtras(const SignalGrpRow& row, int type) const;

    std::shared_ptr<KestrData> data_;
};

}  // namespace kestr
