#include "app/CommandLine.h"

#include "framework/UsageReporter.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace harlo {

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("main", text);
}

struct OptionSpec {
    QStringList names;
    const char* description;
    const char* valueName;  // null for a switch
};

// Declaration order is the order of the help output.
const OptionSpec kOptions[] = {
    {{"b", "channel_builder"},
     "Opens <harlo_file> and starts the channel builder dialog directly.",
     nullptr},
    {{"c", "column"}, "Runs Veldra on specified <column>.", "column"},
    {{"s", "save_as"}, "Save_as existing file to save_dest and open HARLO GUI.", "save_dest"},
    {{"p", "copy"}, "Save_as existing file to copy_dest and exits.", "copy_dest"},
    {{"run_tool"},
     "\nRun the tool without GUI and exits.\nExample: --run_tool veldra --cols 1:1  --splits 1:5 "
     "<harlo_project_file>",
     "veldra|kestr"},
    {{"splits"},
     "Splits (rows) used with specified tool (--run_tool).\nExample: --run_tool veldra --cols "
     "1:1 --splits 1:5 <harlo_project_file>",
     "start:end"},
    {{"cols"},
     "Columns used with specified tool (--run_tool).\nExample: --run_tool veldra --cols 1:1 "
     "--splits 1:5 <harlo_project_file>",
     "start:end"},
    {{"use_tr0"},
     "[Optional] Override the path to tr0 file (both rise and fall) used in harlo project file. "
     "(use with --run_tool kestr).\nExample: --run_tool kestr [--use_tr0 path_to_tr0]  "
     "<harlo_project_file>",
     "path_to_tr0"},
    {{"use_tr0_r"},
     "[Optional] Override the path to rise tr0 file  used in harlo project file. (use with "
     "--run_tool kestr and --use_tr0_f).\nExample: --run_tool kestr [--use_tr0_r "
     "path_to_rise_tr0 --use_tr0_f path_to_fall_tr0]  <harlo_project_file>",
     "path_to_tr0"},
    {{"use_tr0_f"},
     "[Optional] Override the path to fall tr0 file  used in harlo project file. (use with "
     "--run_tool kestr and --use_tr0_r).\nExample: --run_tool kestr [--use_tr0_r "
     "path_to_rise_tr0 --use_tr0_f path_to_fall_tr0]  <harlo_project_file>",
     "path_to_tr0"},
    {{"kestr_result_files_suffix"},
     "[Optional] Override (appends to) the result files path used in harlo project file. (use "
     "with --run_tool kestr).\nExample: --run_tool kestr [--kestr_result_files_suffix _123]  "
     "<harlo_project_file>",
     "suffix"},
    {{"no_default_env"},
     "[Optional] When specified, will not use the default installed executable engines, rather "
     "the specified inside harlo_project_file. (use with --run_tool ).\nExample: --run_tool "
     "kestr [--no_default_env]  <harlo_project_file>",
     nullptr},
    {{"update"},
     "Opens and saves back harlo project, thus updating it with recent version.Example: "
     "--update <harlo_project_file> <updated_harlo_project_file>",
     nullptr},
    {{"kestr_cfg"},
     "[Optional] Override kestr parameters in harlo project file file with those, specified in "
     "cfg_file. (use with --run_tool kestr).\nExample: --run_tool kestr [--kestr_cfg "
     "path_to/kestr_cfg_file]  <harlo_project_file>",
     "cfg_file"},
    {{"split_table"},
     "[Optional] Merges external split table from the .csv file with the table inside the harlo "
     "project. (use with --run_tool or --update).\nExample: --run_tool veldra [--split_table "
     "path_to_split_table_file.csv]  <harlo_project_file>",
     "split_table"},
    {{"dump_split_table"},
     "Dumps project split table to the file in csv format.Example: --dump_split_table "
     "file_to_dump_file.csv  <harlo_project_file>",
     "dump_split_table"},
    {{"called_by_HARLO_GUI"}, "[Private] for internal use by HARLO GUI only.\n", nullptr},
};

// "--" ends the options, as for every command-line program: an option that takes a value and
// stands right before it has no value (the parser would take "--" as the value, so that
// `--copy -- p.harlo` wrote a file named "--"). Empty when nothing is wrong.
QString ValueMissingBeforeEndOfOptions(const QStringList& arguments) {
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) break;
        QString name;
        if (argument.startsWith(QLatin1String("--")))
            name = argument.mid(2);
        else if (argument.startsWith(QLatin1Char('-')) && argument.size() == 2)
            name = argument.mid(1);
        if (name.isEmpty() || name.contains(QLatin1Char('=')) ||
            arguments.at(i + 1) != QLatin1String("--"))
            continue;
        for (const OptionSpec& spec : kOptions)
            if (spec.valueName && spec.names.contains(name))
                return QStringLiteral("Missing value after '%1': \"--\" ends the options.")
                    .arg(argument);
    }
    return QString();
}

}  // namespace

// The commands in their form on this platform: the program is `harlo`, paths take "/".
QString GeneralHelpText() {
    return QStringLiteral(
        "HARLO (Harlo Link Workbench) is a graphical user interface for Veldra and other tools."
        "Command line options are described in more detail below :\n"
        "\n"
        "1. Check the installed HARLO version:\n"
        "   harlo -v\n"
        "   >HARLO 1.2.1.p4\n"
        "\n"
        "2. Open a file; the file can be a .harlo, .harloe, .xml, .xmle or .xls file. The Veldra\n"
        "   version of the file is reported when it is opened:\n"
        "   harlo <filename>\n"
        "   Example: harlo ../my_work/f_new.harlo\n"
        "   >-I -Input version = 4.3.1\n"
        "\n"
        "3. Open the channel builder:\n"
        "   a) on a new file (HARLO asks for the new file name and location first, then the\n"
        "      channel builder opens):\n"
        "      harlo -b\n"
        "   b) on an existing file:\n"
        "      harlo -b <filename>\n"
        "      Example: harlo -b f_new_ver.harlo\n"
        "   c) on an existing file, running Dovel synthesis over a split range:\n"
        "      harlo -b <filename> <min split:max split>\n"
        "      Example: harlo -b f_new_ver.harlo 1:2\n"
        "\n"
        "4. Run Veldra on a column range and a split range:\n"
        "   harlo -c <min colum:max column> <min split:max split> <filename>\n"
        "   Examples:\n"
        "   harlo -c 1:1 1:1 f_new_ver.harlo(Runs Veldra on column 1 and split 1)\n"
        "   harlo -c \"\" 1:2 f_new_ver.harlo(Runs Veldra on column 1 and splits 1, 2)\n"
        "\n"
        "5. Save a file under a new name and open HARLO on the copy:\n"
        "   harlo -s[--save_as]  <destination_filename> <source_filename>\n"
        "   Example, opening the channel builder directly on a copy of a VRN design guide file:\n"
        "   harlo -b -s my_work/my_vrn.harloe \"My topologies/VRN design guide.harloe\"\n"
        "\n"
        "6. Copy a file without opening HARLO:\n"
        "   harlo -p[--copy] <destination_filename> <source_filename>\n"
        "   Example:\n"
        "   harlo -p <user_Defined_harloe_full_path> <HARLOE file from My topologies>\n"
        "\n");
}

void CommandLineOptions::Declare() {
    if (declared_) return;
    declared_ = true;
    parser_.setApplicationDescription(GeneralHelpText());
    parser_.addHelpOption();
    parser_.addVersionOption();
    QList<QCommandLineOption> options;
    for (const OptionSpec& spec : kOptions) {
        options << QCommandLineOption(spec.names, Tr(spec.description),
                                      spec.valueName ? Tr(spec.valueName) : QString());
    }
    parser_.addOptions(options);
    parser_.addPositionalArgument("arg1", Tr("arg1 optional argument depending on option"),
                                  QString());
    parser_.addPositionalArgument("arg2", Tr("arg2 optional argument depending on option"),
                                  QString());
}

bool CommandLineOptions::Parse(const QStringList& arguments) {
    Declare();
    ownError_ = ValueMissingBeforeEndOfOptions(arguments);
    if (!ownError_.isEmpty()) return false;
    return parser_.parse(arguments);
}

void CommandLineOptions::Process(const QCoreApplication& app) {
    Declare();
    ownError_ = ValueMissingBeforeEndOfOptions(QCoreApplication::arguments());
    if (!ownError_.isEmpty()) {
        // As the parser ends on its own errors.
        std::fputs(qPrintable(QCoreApplication::applicationName() + QStringLiteral(": ") +
                              ownError_ + QLatin1Char('\n')),
                   stderr);
        std::exit(EXIT_FAILURE);
    }
    parser_.process(app);
}

QString CommandLineOptions::positionalArgument(int index) const {
    return hasPositional(index) ? parser_.positionalArguments().at(index) : QString();
}

QStringList CommandLineOptions::usedOptionNames() const {
    QStringList names = parser_.optionNames();
    const int first = names.indexOf(QStringLiteral("run_tool"));
    if (first >= 0) names[first] = QStringLiteral("run_tool_%1").arg(optionValue("run_tool"));
    return names;
}

CommandLineOptions& commandLine() {
    static CommandLineOptions options;
    return options;
}

void setUpCommandLine(const QCoreApplication& app) {
    QCoreApplication::setApplicationName(ProgramLongName());
    QCoreApplication::setApplicationVersion(VersionAndBuild());
    commandLine().Process(app);
}

bool isOptionSet(const QString& name) {
    return commandLine().isOptionSet(name);
}
QString optionValue(const QString& name) {
    return commandLine().optionValue(name);
}
int positionalCount() {
    return commandLine().positionalCount();
}
bool hasPositional(int index) {
    return commandLine().hasPositional(index);
}
QString positionalArgument(int index) {
    return commandLine().positionalArgument(index);
}
QStringList usedOptionNames() {
    return commandLine().usedOptionNames();
}

}  // namespace harlo
