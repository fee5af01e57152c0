/*
 * Hands out fixed lists of names, labels and defaults by const reference, plus one process-wide
 * mutex. Each table is a function-local static: it is built on the first call, which C++ makes
 * safe across threads, and later calls return the same object. Callers may therefore keep the
 * reference, and static initialisers elsewhere can call these functions without depending on file
 * order. Several tables belong together by position or by name, so an edit to one may need a
 * matching edit in another.
 */
#include "widgets/tables/GuiTables.h"

namespace harlo {

const QStringList& SignalingMethods() {
    static const QStringList methods{"analytical", "PDA", "approximate BER", "empirical",
                                     "enhanced analytical"};
    return methods;
}

// The list has four entries, but the last two are null strings. Code that loops over it has to
// expect empty texts, and size() is not the number of usable methods.
const QStringList& ClockingMethods() {
    static const QStringList methods{"analytical", "empirical", QString(), QString()};
    return methods;
}

const QStringList& MethodParameterNames() {
    static const QStringList names{"Clocking simulation method", "Signaling simulation method"};
    return names;
}

const QStringList& WorkFolderLabels() {
    static const QStringList labels{"veldra_workdir", "Linux Work Directory",
                                    "Windows Mapped Result Directory",
                                    "Windows Mapped Work Directory"};
    return labels;
}

// Entry i is the key for label i of WorkFolderLabels(): index 1 pairs "Linux Work Directory" with
// "linux_work_directory". Insert or remove in both lists at once. The "(~)" is part of the first
// key, so that key differs from its label.
const QStringList& WorkFolderKeys() {
    static const QStringList keys{"veldra_workdir(~)", "linux_work_directory",
                                  "windows_mapped_results_path", "windows_mapped_work_directory"};
    return keys;
}

// A vector of pairs keeps the order written here, which a QMap would replace by sorting. The
// values are texts even where they look like numbers or switches, and AMI_loop_params has a null
// string as its default.
const std::vector<QPair<QString, QString>>& VeldraSectionDefaults() {
    static const std::vector<QPair<QString, QString>> defaults{
        {"Full Tx by Veldra", "NO"},
        {"Full Rx by Veldra", "NO"},
        {"Full RRR by Veldra", "NO"},
        {"EQ AMI", "NO"},
        {"Propagate_Ignore_Bits", "YES"},
        {"Use_Ignore_Bits_As_Delay", "YES"},
        {"AMI_Sample_Point", "eye_center"},
        {"AMI_Init_funame", "AMI_Init"},
        {"AMI_GetWave_funame", "AMI_GetWave"},
        {"AMI_Close_funame", "AMI_Close"},
        {"AMI_loop_params(local-name,target-id,target-name,trigger-in bits)", QString()},
        {"AMI_show_acc_eye", "0"},
        {"AMI_Debug", "0"},
        {"AMI_show_block_wf", "0"},
        {"AMI_save_block_wf", "0"},
        {"AMI_showsave_wf_length", "0"},
        {"AMI_show_wf_overlay", "YES"},
        {"Retain_Ignore_Bits_Per_Block", "NO"},
        {"use_AMI_sampling_edges", "NO"},
        {"Process better of odd/even eyes only", "NO"},
        {"AMI acceleration level", "0"},
        {"Post-optimize AMI clock", "NO"},
        {"Analytical AMI: use DFE to find sampling phase (percent of peak)", "0"},
        {"use_alternative_AMI_analog_buffer", "NO"},
    };
    return defaults;
}

// Lookups need the exact key, including the "=" that ends "Brisvel Path=". Upper-case letters sort
// before lower-case ones, so iteration reaches "Working Directory" before "driver magnitude".
const QMap<QString, QString>& SynthesisOptionDescriptions() {
    static const QMap<QString, QString> descriptions{
        {"Brisvel Path=", "Alternative TOVAN path"},
        {"Frequency Range", "Data channel frequency range"},
        {"Impulse Truncation", "Data Impulse response truncation"},
        {"RX CCI Ports", "Data channel Rx CCI port(s)"},
        {"RX Cpad", "Data channel Rx capacitance"},
        {"RX IL Ports", "Data channel Rx insertion loss port(s)"},
        {"RX Inductor", "Data channel Rx inductance"},
        {"RX Rterm", "Data channel Rx resistance"},
        {"TX CCI Ports", "Data channel Tx CCI port(s)"},
        {"TX Cpad", "Data channel Tx capacitance"},
        {"TX IL Ports", "Data channel Tx insertion loss port(s)"},
        {"TX Inductor", "Data channel Tx inductance"},
        {"TX Port Numbers", "Data channel Tx port number vector"},
        {"TX Rterm", "Data channel Tx resistance"},
        {"UI", "Steps per UI"},
        {"Working Directory", "veldra_workdir"},
        {"driver magnitude", "Data channel driver magnitude"},
        {"ir step", "Impulse response step size"},
        {"slope", "Data channel slope"},
        {"voltage or current", "Data channel driver mode"},
    };
    return descriptions;
}

// Each optionName here is also a key of SynthesisOptionDescriptions(), so a renamed option has to
// change in both. The reverse does not hold: "Impulse Truncation", for one, has a description but
// no row here. Rows run by option name regardless of case, not by guiIndex (12, 74, 18 and so on),
// so a guiIndex has to be searched for and cannot serve as a position.
const std::vector<SynthesisProjectOption>& SynthesisProjectOptions() {
    static const std::vector<SynthesisProjectOption> options{
        {"TX", 12, "driver magnitude"},
        {"CN_PH", 74, "Frequency Range"},
        {QString(), 18, "ir step"},
        {"CN_PH", 65, "RX CCI Ports"},
        {"RX", 72, "RX Cpad"},
        {"CN_PH", 63, "RX IL Ports"},
        {"RX", 70, "RX Inductor"},
        {"RX", 71, "RX Rterm"},
        {"TX", 73, "slope"},
        {"CN_PH", 64, "TX CCI Ports"},
        {"TX", 15, "TX Cpad"},
        {"CN_PH", 62, "TX IL Ports"},
        {"TX", 13, "TX Inductor"},
        {"CN_PH", 75, "TX Port Numbers"},
        {"TX", 14, "TX Rterm"},
        {QString(), 19, "UI"},
        {"TX", 11, "voltage or current"},
    };
    return options;
}

const QStringList& TerminationChoices() {
    static const QStringList choices{"Off", "Open", "Short", "Value"};
    return choices;
}

// Each call returns the same mutex, so callers on different threads exclude one another. It is not
// recursive: a thread that already holds it must not lock it again.
std::mutex& CategoricalCsvMutex() {
    // Never destroyed: a reader on another thread may still hold it while the process ends.
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

}  // namespace harlo
