#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace harlo {

// The options of `harlo` on one parser. The program keeps one process-wide instance; tests
// make their own to read argument lists without ending the process.
class CommandLineOptions {
public:
    CommandLineOptions() = default;
    CommandLineOptions(const CommandLineOptions&) = delete;
    CommandLineOptions& operator=(const CommandLineOptions&) = delete;

    // Names, version, help text, the options and the two positional arguments; once only.
    void Declare();
    // Parses without ending the process; false with errorText() on an unknown option or a
    // missing value. The first entry is the program name.
    bool Parse(const QStringList& arguments);
    // The parser's standard processing: help, version and parse errors end the process.
    void Process(const QCoreApplication& app);
    // Why the parsed line cannot mean one request, naming its words: an option given twice,
    // two actions, a setting no given action reads, an argument more than the action takes.
    // Empty when the line means one thing.
    QString Refusal() const;
    QString errorText() const { return ownError_.isEmpty() ? parser_.errorText() : ownError_; }
    QString helpText() const { return parser_.helpText(); }

    bool isOptionSet(const QString& name) const { return parser_.isSet(name); }
    QString optionValue(const QString& name) const { return parser_.value(name); }
    int positionalCount() const { return parser_.positionalArguments().size(); }
    bool hasPositional(int index) const { return index >= 0 && index < positionalCount(); }
    QString positionalArgument(int index) const;
    QStringList usedOptionNames() const;

private:
    QCommandLineParser parser_;
    QString ownError_;
    bool declared_ = false;
};

// An option of the table as the tests walk it: its names (the short one first) and whether it
// takes a value. Help and version are among them.
struct DeclaredOption {
    QStringList names;
    bool takesValue;
};
QList<DeclaredOption> DeclaredOptions();

// The process-wide parser, empty until setUpCommandLine ran.
CommandLineOptions& commandLine();

// Sets the program name and version, declares everything and processes the program's
// arguments; help, version and a parse error end the process here.
void setUpCommandLine(const QCoreApplication& app);

bool isOptionSet(const QString& name);
QString optionValue(const QString& name);
int positionalCount();
bool hasPositional(int index);
QString positionalArgument(int index);
QStringList usedOptionNames();

// The program description shown by --help.
QString GeneralHelpText();

}  // namespace harlo
