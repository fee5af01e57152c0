#pragma once
// What the process tests look at: whether a process runs, an engine launcher stand-in that
// starts an engine writing into a results file, and a bounded wait on a condition.
#include "framework/tests/support/Waits.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

namespace testing_process {

using harlo::test::PidIn;
using harlo::test::Runs;

// The stand-in engine launcher: starts the engine, which writes a tick into $ENGINE_TICKS every
// 50 ms, writes both process ids beside that file ($ENGINE_TICKS.launcher, .engine) and waits.
// With ENGINE_STUBBORN set, both ignore a terminate request; with ENGINE_ONCE set, the engine
// writes one tick and the run ends well; with ENGINE_HELPER set, the launcher also starts a
// helper in a process group of its own (setpgrp), which writes its id into $ENGINE_TICKS.helper
// and sleeps.
inline bool WriteEngineLauncher(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(
        "#!/bin/sh\n"
        "[ -n \"$ENGINE_STUBBORN\" ] && trap '' TERM\n"
        "out=\"$ENGINE_TICKS\"\n"
        "sh -c 'echo $$ > \"$1.engine\"; while :; do echo tick >> \"$1\"; "
        "[ -n \"$ENGINE_ONCE\" ] && exit 0; sleep 0.05; done' engine \"$out\" &\n"
        "if [ -n \"$ENGINE_HELPER\" ]; then perl -e 'setpgrp(0,0); open(F, \">\", "
        "\"$ARGV[0].helper.tmp\"); print F \"$$\\n\"; close F; rename \"$ARGV[0].helper.tmp\", "
        "\"$ARGV[0].helper\"; exec \"sleep\", \"300\"' \"$out\" & fi\n"
        "echo $$ > \"$out.launcher\"\n"
        "wait\n");
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

struct EngineProcesses {
    qint64 launcher = 0;
    qint64 engine = 0;
    // True once both ids are written and the engine has written into the results file.
    bool Read(const QString& ticks) {
        launcher = PidIn(ticks + ".launcher");
        engine = PidIn(ticks + ".engine");
        return launcher > 0 && engine > 0 && QFileInfo(ticks).size() > 0;
    }
};

// Bounded waits that look first (the program may be done before the test looks).
using harlo::test::SpinUntil;

// A one-column link of a transmitter and a receiver with one split variable, for headless
// engine runs.
inline const char kMinimalLink[] =
    "<HARLO columns=\"1\" rows=\"1\">"
    "<environment veldra=\"\" veldra_workdir=\"work\"/>"
    "<settings><simulation tool_scope=\"veldra\">"
    "<param name=\"Steps per UI\" gui_index=\"19\"><column no=\"1\" value=\"32\"/></param>"
    "<param name=\"Impulse response step size\" gui_index=\"18\"><column no=\"1\" "
    "value=\"1e-12\"/></param>"
    "<param name=\"RX equalisation\" gui_index=\"140\"><column no=\"1\" value=\"analytical\"/>"
    "</param></simulation></settings>"
    "<topology name=\"link\">"
    "<component name=\"TX\" type=\"TX\" previous=\"-1\" next=\"RX\" xloc=\"40\" yloc=\"80\" "
    "tool_scope=\"veldra\" user_profile=\"2\"/>"
    "<component name=\"RX\" type=\"RX\" previous=\"TX\" next=\"-1\" xloc=\"200\" yloc=\"80\" "
    "tool_scope=\"veldra\" user_profile=\"2\"/></topology>"
    "<variables><var_list count=\"1\" value1=\"length\"/><row value1=\"50\"/></variables>"
    "</HARLO>";

}  // namespace testing_process
