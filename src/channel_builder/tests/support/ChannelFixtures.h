// Small factories for the channel-builder tests: files, DOVEL documents and the stand-in tools.
#pragma once

#include "channel_builder/CbRunSettings.h"
#include "framework/Logger.h"
#include "framework/ProgramTrust.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace cb_test {

inline QString Stub(const char* name) {
    return QStringLiteral(HARLO_CB_STUBS "/") + QLatin1String(name);
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList ReadLines(const QString& path) {
    return QString::fromUtf8(ReadFile(path)).split('\n', Qt::SkipEmptyParts);
}

inline QDomDocument Document(const QString& xml) {
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
    return document;
}

// A DOVEL element with the given options ("label=value" pairs) and cascade-list children.
inline QString DovelXml(const QStringList& options, const QString& cascade) {
    QString xml = QStringLiteral("<DOVEL><OPTIONS>");
    for (const QString& option : options)
        xml += QStringLiteral("<param label=\"%1\" value=\"%2\" external=\"0\"/>")
                   .arg(option.section('=', 0, -2), option.section('=', -1));
    return xml + QStringLiteral("</OPTIONS><CascadeList>") + cascade +
           QStringLiteral("</CascadeList></DOVEL>");
}

// A plain line definition whose stack-up value and output folder the tests vary.
inline QByteArray LineDefinition(const QString& model, const QString& height, const QString& output,
                                 const QString& exepath) {
    return QStringLiteral(
               "<PHYSICAL_TLINE><Definition modelname=\"%1\" Orla_output=\"%3\" "
               "exepath=\"%4\"/><Stackup><Layer name=\"d1\" height=\"%2\"/></Stackup>"
               "</PHYSICAL_TLINE>")
        .arg(model, height, output, exepath)
        .toUtf8();
}

// A scratch folder, a captured logger and run settings whose tools are the stand-ins.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        settings_.projectFolder = dir_.path();
        settings_.localWorkFolder = dir_.filePath("work");
        settings_.resultsPath = dir_.filePath("results");
        settings_.tlineToolPath = Stub("tline_tool_stub.sh");
        settings_.tlineRunnerPath = Stub("tline_tool_stub.sh");
        settings_.dovelEnginePath = Stub("dovel_stub.sh");
        // The user said yes to the stand-in engine, as the window asks before a project's engine.
        harlo::RememberConfirmedProgram(settings_.dovelEnginePath);
        settings_.projectBaseName = QStringLiteral("link");
        settings_.generationMode = static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::LOCAL);
        settings_.abortFlag = &abort_;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    bool Logged(const QString& line) const { return lines_.contains(line); }
    int CountOf(const QString& line) const { return lines_.count(line); }

    QTemporaryDir dir_;
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
    CbRunSettings settings_;
    bool abort_ = false;
};

}  // namespace cb_test
