#include "app/CommandLine.h"

#include "framework/NumericHelpers.h"
#include "framework/UsageReporter.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace harlo {

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("main", text);
}

// What an option is to the dispatcher: the one action a command line asks for, a setting that
// only some actions read, or a mark that any line may carry.
enum class OptionRole { kAction, kSetting, kMark };

// What a value must be to mean anything, checked before any action runs: a range is
// "start:end" of two positive numbers, start first.
enum class ValueKind { kAny, kRange, kRangeOrEmpty };

// The positional arguments an action takes; -1 where the action checks the count itself and
// says so in its own words.
struct Positionals {
    int least;
    int most;
    const char* what;
    // A range among them: where it stands (0 the first) and what it is called.
    int rangeAt = -1;
    const char* rangeName = nullptr;
};

struct OptionSpec {
    QStringList names;
    const char* description;
    const char* valueName;  // null for a switch
    OptionRole role;
    // A setting: the actions that read it ("run_tool kestr": only that tool's run). An action:
    // the actions it may accompany, the two then being one request of the other's.
    QStringList goesWith;
    Positionals positionals;
    ValueKind value = ValueKind::kAny;
    // How often it may be given; a second one would otherwise drop the first unseen.
    int most = 1;
};

constexpr Positionals kNoPositionals{0, 0, nullptr};

// Declaration order is the order of the help output.
const OptionSpec kOptions[] = {
    {{"b", "channel_builder"},
     "Opens <harlo_file> and starts the channel builder dialog directly.",
     nullptr,
     OptionRole::kAction,
     {"save_as"},
     {0, 2, "a project and a split range", 1, "split range"}},
    {{"c", "column"},
     "Runs Veldra on specified <column>.",
     "column",
     OptionRole::kAction,
     {},
     {2, 2, "a split range and a project (-c <columns> <splits> <project>)", 0, "split range"},
     ValueKind::kRangeOrEmpty},
    {{"s", "save_as"},
     "Save_as existing file to save_dest and open HARLO GUI.",
     "save_dest",
     OptionRole::kAction,
     {},
     {0, 1, "one source project"}},
    {{"p", "copy"},
     "Save_as existing file to copy_dest and exits.",
     "copy_dest",
     OptionRole::kAction,
     {},
     {0, 1, "one source project"}},
    {{"run_tool"},
     "\nRun the tool without GUI and exits.\nExample: --run_tool veldra --cols 1:1  --splits 1:5 "
     "<harlo_project_file>",
     "veldra|kestr",
     OptionRole::kAction,
     {},
     {-1, -1, nullptr}},
    {{"splits"},
     "Splits (rows) used with specified tool (--run_tool).\nExample: --run_tool veldra --cols "
     "1:1 --splits 1:5 <harlo_project_file>",
     "start:end",
     OptionRole::kSetting,
     {"run_tool"},
     kNoPositionals},
    {{"cols"},
     "Columns used with specified tool (--run_tool).\nExample: --run_tool veldra --cols 1:1 "
     "--splits 1:5 <harlo_project_file>",
     "start:end",
     OptionRole::kSetting,
     {"run_tool veldra"},
     kNoPositionals},
    {{"use_tr0"},
     "[Optional] Override the path to tr0 file (both rise and fall) used in harlo project file. "
     "(use with --run_tool kestr).\nExample: --run_tool kestr [--use_tr0 path_to_tr0]  "
     "<harlo_project_file>",
     "path_to_tr0",
     OptionRole::kSetting,
     {"run_tool kestr"},
     kNoPositionals},
    {{"use_tr0_r"},
     "[Optional] Override the path to rise tr0 file  used in harlo project file. (use with "
     "--run_tool kestr and --use_tr0_f).\nExample: --run_tool kestr [--use_tr0_r "
     "path_to_rise_tr0 --use_tr0_f path_to_fall_tr0]  <harlo_project_file>",
     "path_to_tr0",
     OptionRole::kSetting,
     {"run_tool kestr"},
     kNoPositionals},
    {{"use_tr0_f"},
     "[Optional] Override the path to fall tr0 file  used in harlo project file. (use with "
     "--run_tool kestr and --use_tr0_r).\nExample: --run_tool kestr [--use_tr0_r "
     "path_to_rise_tr0 --use_tr0_f path_to_fall_tr0]  <harlo_project_file>",
     "path_to_tr0",
     OptionRole::kSetting,
     {"run_tool kestr"},
     kNoPositionals},
    {{"kestr_result_files_suffix"},
     "[Optional] Override (appends to) the result files path used in harlo project file. (use "
     "with --run_tool kestr).\nExample: --run_tool kestr [--kestr_result_files_suffix _123]  "
     "<harlo_project_file>",
     "suffix",
     OptionRole::kSetting,
     {"run_tool kestr"},
     kNoPositionals},
    {{"no_default_env"},
     "[Optional] When specified, will not use the default installed executable engines, rather "
     "the specified inside harlo_project_file. (use with --run_tool ).\nExample: --run_tool "
     "kestr [--no_default_env]  <harlo_project_file>",
     nullptr,
     OptionRole::kSetting,
     {"run_tool"},
     kNoPositionals},
    {{"update"},
     "Opens and saves back harlo project, thus updating it with recent version.Example: "
     "--update <harlo_project_file> <updated_harlo_project_file>",
     nullptr,
     OptionRole::kAction,
     {},
     {-1, -1, nullptr}},
    {{"kestr_cfg"},
     "[Optional] Override kestr parameters in harlo project file file with those, specified in "
     "cfg_file. (use with --run_tool kestr).\nExample: --run_tool kestr [--kestr_cfg "
     "path_to/kestr_cfg_file]  <harlo_project_file>",
     "cfg_file",
     OptionRole::kSetting,
     {"run_tool kestr"},
     kNoPositionals},
    {{"split_table"},
     "[Optional] Merges external split table from the .csv file with the table inside the harlo "
     "project. (use with --run_tool or --update).\nExample: --run_tool veldra [--split_table "
     "path_to_split_table_file.csv]  <harlo_project_file>",
     "split_table",
     OptionRole::kSetting,
     {"run_tool", "update"},
     kNoPositionals},
    {{"dump_split_table"},
     "Dumps project split table to the file in csv format.Example: --dump_split_table "
     "file_to_dump_file.csv  <harlo_project_file>",
     "dump_split_table",
     OptionRole::kAction,
     {},
     {-1, -1, nullptr}},
    {{"called_by_HARLO_GUI"},
     "[Private] for internal use by HARLO GUI only.\n",
     nullptr,
     OptionRole::kMark,
     {},
     kNoPositionals},
};

// A command line without an action opens the window, on one project at most.
constexpr Positionals kOpenPositionals{0, 1, "one project to open"};

// The tools --run_tool runs; another name is refused by the run itself.
const char* const kTools[] = {"veldra", "kestr"};

const OptionSpec* SpecOf(const QString& name) {
    for (const OptionSpec& spec : kOptions)
        if (spec.names.contains(name)) return &spec;
    return nullptr;
}
const OptionSpec* SpecOfName(const QString& name) {
    return name.isEmpty() ? nullptr : SpecOf(name);
}

// The long name: what the tables speak of.
QString KeyOf(const OptionSpec& spec) {
    return spec.names.last();
}

// An option as the user wrote it: "-p", "--copy".
QString Dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The parser's own options: each asks for a text and stands alone.
const QStringList kHelpNames{"h", "help-all", "help"};
const QStringList kVersionNames{"v", "version"};

// The option an argument spells, without its dashes ("copy" for "--copy" and "--copy=x", "p"
// for "-p"); empty when it spells none. `attached`: the value came with it.
QString SpelledOption(const QString& argument, bool* attached = nullptr) {
    QString name;
    if (argument.startsWith(QLatin1String("--")) && argument.size() > 2)
        name = argument.mid(2).section(QLatin1Char('='), 0, 0);
    else if (argument.startsWith(QLatin1Char('-')) && argument.size() >= 2)
        name = argument.mid(1, 1);
    if (attached)
        *attached = argument.startsWith(QLatin1String("--")) ? argument.contains(QLatin1Char('='))
                                                             : argument.size() > 2;
    const bool known = SpecOfName(name) != nullptr || kHelpNames.contains(name) ||
                       kVersionNames.contains(name);
    // "-copy" spells no long option: see SingleDashedLongName.
    if (!known || (argument.startsWith(QLatin1String("--")) != (name.size() > 1)))
        return QString();
    return name;
}

// Every option an argument spells, in order, as the parser reads it: "-bv" is -b and -v, "-pv"
// is -p with the value "v"; one name for a long option. `attached`: the last one's value came
// with it.
QStringList SpelledOptions(const QString& argument, bool* attached = nullptr) {
    bool lastAttached = false;
    QStringList names;
    const QString first = SpelledOption(argument, &lastAttached);
    if (!first.isEmpty()) names << first;
    if (names.isEmpty() || argument.startsWith(QLatin1String("--"))) {
        if (attached) *attached = lastAttached;
        return names;
    }
    lastAttached = false;
    for (int i = 2; i < argument.size(); ++i) {
        const OptionSpec* previous = SpecOfName(names.last());
        if (previous != nullptr && previous->valueName != nullptr) {
            lastAttached = true;  // the rest is its value
            break;
        }
        const QString name = SpelledOption(QStringLiteral("-") + argument.at(i));
        if (name.isEmpty()) break;  // the parser's own "Unknown option"
        names << name;
    }
    if (attached) *attached = lastAttached;
    return names;
}

// The long names a single-dashed word stands for, whole or begun ("-copy", "-cols", "-spl"):
// the parser would read "-copy" as -c with the value "opy".
QStringList SingleDashedLongName(const QString& argument) {
    if (!argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1String("--")))
        return {};
    const QString word = argument.mid(1).section(QLatin1Char('='), 0, 0);
    if (word.size() < 3) return {};
    QStringList meant;
    QStringList longNames = kHelpNames + kVersionNames;
    for (const OptionSpec& spec : kOptions) longNames << spec.names;
    for (const QString& name : longNames)
        if (name.size() > 1 && name.startsWith(word)) meant << QStringLiteral("--") + name;
    return meant;
}

// What the parser would take wrongly, in the order of the line: "--" or another option where a
// value should be (the parser would take it as the value, so that `--copy -- p.harlo` wrote a
// file named "--"), a long name with one dash, help or version beside anything else (either
// the request or the text would be dropped). Empty when nothing is wrong. "--" ends the options,
// as for every command-line program.
QString OwnParseError(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--")) break;
        const QStringList meant = SingleDashedLongName(argument);
        if (!meant.isEmpty())
            return QStringLiteral("Unknown option '%1': a long option takes two dashes; did you "
                                  "mean %2?")
                .arg(argument, meant.join(QStringLiteral(" or ")));
        bool attached = false;
        const QStringList names = SpelledOptions(argument, &attached);
        for (const QString& name : names) {
            if (!kHelpNames.contains(name) && !kVersionNames.contains(name)) continue;
            // Within one word ("-bv"), the word's other options are what would be dropped.
            const bool compacted = names.size() > 1;
            if (arguments.size() == 2 && !compacted) continue;
            const QString asked = compacted ? Dashed(name) : argument;
            QString other = compacted ? QString() : arguments.at(i == 1 ? 2 : 1);
            for (const QString& beside : names)
                if (other.isEmpty() && beside != name) other = Dashed(beside);
            const QString what = kHelpNames.contains(name) ? QStringLiteral("shows the help")
                                                           : QStringLiteral("shows the version");
            const QStringList otherNames = SpelledOptions(other);
            const QString otherName = otherNames.isEmpty() ? QString() : otherNames.first();
            if (kHelpNames.contains(otherName) || kVersionNames.contains(otherName))
                return QStringLiteral("'%1' %2 and stands alone; give '%1' or '%3', once and "
                                      "alone.")
                    .arg(asked, what, other);
            return QStringLiteral("'%1' %2 and stands alone: '%3' would be ignored. Give '%1' "
                                  "alone, or the request without it.")
                .arg(asked, what, other);
        }
        const OptionSpec* spec = SpecOfName(names.isEmpty() ? QString() : names.last());
        if (spec == nullptr || spec->valueName == nullptr || attached) continue;
        if (i + 1 >= arguments.size()) continue;  // the parser's own "Missing value"
        const QString& next = arguments.at(i + 1);
        if (next == QLatin1String("--"))
            return QStringLiteral("Missing value after '%1': \"--\" ends the options.")
                .arg(argument);
        if (!SpelledOption(next).isEmpty() || !SingleDashedLongName(next).isEmpty())
            return QStringLiteral("Missing value after '%1': '%2' is an option.")
                .arg(argument, next);
        ++i;  // the value, whatever it looks like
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
    ownError_ = OwnParseError(arguments);
    if (!ownError_.isEmpty()) return false;
    return parser_.parse(arguments);
}

void CommandLineOptions::Process(const QCoreApplication& app) {
    Declare();
    ownError_ = OwnParseError(QCoreApplication::arguments());
    if (!ownError_.isEmpty()) {
        // As the parser ends on its own errors.
        std::fputs(qPrintable(QCoreApplication::applicationName() + QStringLiteral(": ") +
                              ownError_ + QLatin1Char('\n')),
                   stderr);
        std::exit(EXIT_FAILURE);
    }
    parser_.process(app);
}

namespace {

// An option of the parsed line with the word the user wrote ("p" or "copy").
struct Given {
    const OptionSpec* spec;
    QString word;
};

// Two actions of the line that are not one request; empty when there are none.
QString TwoActions(const QList<Given>& actions) {
    for (int i = 0; i < actions.size(); ++i)
        for (int j = i + 1; j < actions.size(); ++j) {
            const OptionSpec& a = *actions.at(i).spec;
            const OptionSpec& b = *actions.at(j).spec;
            if (a.goesWith.contains(KeyOf(b)) || b.goesWith.contains(KeyOf(a))) continue;
            return QStringLiteral("%1 and %2 ask for 2 different actions; give one of them per "
                                  "command line.")
                .arg(Dashed(actions.at(i).word), Dashed(actions.at(j).word));
        }
    return QString();
}

// The request the settings belong to: the action that does not come as another's companion
// (-b with -s is the save-as that opens the channel builder); null without one.
const Given* MainAction(const QList<Given>& actions) {
    for (const Given& action : actions) {
        bool companion = false;
        for (const Given& other : actions)
            companion = companion || action.spec->goesWith.contains(KeyOf(*other.spec));
        if (!companion) return &action;
    }
    return nullptr;
}

// A setting that the request does not read; empty when each is read. `tool` is the tool of a
// run when the run knows it.
QString SettingNotRead(const QList<Given>& given, const Given* main, const QString& tool) {
    QString request;
    if (main != nullptr) request = Dashed(main->word) + (tool.isEmpty() ? "" : " " + tool);
    for (const Given& g : given) {
        if (g.spec->role != OptionRole::kSetting) continue;
        bool read = false;
        for (const QString& reader : g.spec->goesWith) {
            if (main == nullptr || KeyOf(*main->spec) != reader.section(QLatin1Char(' '), 0, 0))
                continue;
            // A tool the run does not know is refused by the run itself.
            const QString readerTool = reader.section(QLatin1Char(' '), 1);
            read = read || readerTool.isEmpty() || tool.isEmpty() || readerTool == tool;
        }
        if (read) continue;
        QStringList readers;
        for (const QString& reader : g.spec->goesWith) readers << QStringLiteral("--") + reader;
        const QString with = readers.join(QStringLiteral(" or "));
        if (main == nullptr)
            return QStringLiteral("%1 goes with %2, and no such action was given: it would be "
                                  "ignored.")
                .arg(Dashed(g.word), with);
        return QStringLiteral("%1 goes with %2, not with %3: it would be ignored.")
            .arg(Dashed(g.word), with, request);
    }
    return QString();
}

bool IsRange(const QString& value) {
    int first = 0;
    int last = 0;
    // The shared parser takes a reversed range by swapping it; here it means nothing.
    return ParseSplitRange(value, first, last) &&
           value.section(QLatin1Char(':'), 0, 0).trimmed().toInt() == first;
}

// Why `value` is no value of its kind, naming it after `what` ("-c takes a column range");
// empty when it is one.
QString WrongValue(ValueKind kind, const QString& value, const QString& what) {
    if (kind == ValueKind::kAny || IsRange(value) ||
        (kind == ValueKind::kRangeOrEmpty && value.isEmpty()))
        return QString();
    return QStringLiteral("%1 start:end of 2 positive numbers, start first%2; '%3' is none.")
        .arg(what, kind == ValueKind::kRangeOrEmpty ? QStringLiteral(" (or \"\" for the first)")
                                                     : QString(),
             value);
}

}  // namespace

QString CommandLineOptions::Refusal() const {
    QList<Given> given;
    QString why;
    for (const QString& name : parser_.optionNames()) {
        const OptionSpec* spec = SpecOf(name);
        if (spec == nullptr) continue;  // help and version end the process before this
        int times = 1;
        for (const Given& earlier : given) times += earlier.spec == spec ? 1 : 0;
        for (const Given& earlier : given) {
            if (earlier.spec != spec || !why.isEmpty() || times <= spec->most) continue;
            const QStringList values = parser_.values(KeyOf(*spec));
            const QString what = values.size() >= 2
                                     ? QStringLiteral(" (%1, then %2)").arg(values.at(0), values.at(1))
                                     : QString();
            why = earlier.word == name
                      ? QStringLiteral("%1 is given twice%2; give it once.").arg(Dashed(name), what)
                      : QStringLiteral("%1 and %2 are one option given twice%3; give it once.")
                            .arg(Dashed(earlier.word), Dashed(name), what);
        }
        given.append({spec, name});
    }
    // The actions in the order of the table.
    QList<Given> actions;
    for (const OptionSpec& spec : kOptions)
        for (const Given& g : given)
            if (g.spec == &spec && spec.role == OptionRole::kAction) actions.append(g);
    for (const Given& g : given)
        if (why.isEmpty())
            why = WrongValue(g.spec->value, parser_.value(KeyOf(*g.spec)),
                             QStringLiteral("%1 takes a %2 range")
                                 .arg(Dashed(g.word), QLatin1String(g.spec->valueName)));
    if (why.isEmpty()) why = TwoActions(actions);
    const Given* main = MainAction(actions);
    QString tool;
    if (main != nullptr && KeyOf(*main->spec) == QLatin1String("run_tool"))
        for (const char* known : kTools)
            if (parser_.value(QStringLiteral("run_tool")) == QLatin1String(known)) tool = known;
    if (why.isEmpty()) why = SettingNotRead(given, main, tool);
    // Positional arguments beyond what the action takes would be dropped unseen.
    const Positionals takes = main != nullptr ? main->spec->positionals : kOpenPositionals;
    const int count = positionalCount();
    const QString who = main != nullptr ? Dashed(main->word) : QStringLiteral("harlo");
    if (why.isEmpty() && takes.most >= 0 && count > takes.most)
        why = QStringLiteral("%1 takes %2; %3 is an argument more.")
                  .arg(who, QLatin1String(takes.what), positionalArgument(takes.most));
    if (why.isEmpty() && count < takes.least) {
        QStringList all;
        for (int i = 0; i < count; ++i) all << positionalArgument(i);
        why = QStringLiteral("%1 takes %2; %3 given%4.")
                  .arg(who, QLatin1String(takes.what),
                       count == 1 ? QStringLiteral("1 argument was")
                                  : QStringLiteral("%1 arguments were").arg(count),
                       all.isEmpty() ? QString() : QStringLiteral(": ") + all.join(", "));
    }
    if (why.isEmpty() && takes.rangeAt >= 0 && takes.rangeAt < count)
        why = WrongValue(ValueKind::kRange, positionalArgument(takes.rangeAt),
                         QStringLiteral("%1 takes as its %2 argument a %3")
                             .arg(who, takes.rangeAt == 0 ? "first" : "second",
                                  QLatin1String(takes.rangeName)));
    return why.isEmpty() ? why : why + QStringLiteral(" Nothing was done.\n");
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

QList<DeclaredOption> DeclaredOptions() {
    QList<DeclaredOption> options{{kHelpNames, false}, {kVersionNames, false}};
    for (const OptionSpec& spec : kOptions) options.append({spec.names, spec.valueName != nullptr});
    return options;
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
