// The checks made for one column and split of a run.
#include "engine_runs/PreSimulationChecker.h"

#include "framework/FileHelpers.h"
#include "framework/HarloProjectXml.h"
#include "framework/VeldraProjectAccessor.h"

#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <stdexcept>

namespace veldra {

namespace {

// Brackets go wherever they stand: "[4]" becomes "4" and "[]" becomes empty, so callers can treat
// an empty pair of brackets as no value.
QString WithoutBrackets(QString text) {
    text.remove(QLatin1Char('['));
    text.remove(QLatin1Char(']'));
    return text;
}

const QString kDriverError = QStringLiteral(
    "S-parameter Driver & Termination Error::S-parameter driver & termination is not defined. ");

// The name of the project's repeater (the last component of type RRR), or "RRR" without one.
QString RepeaterName(const QDomDocument& document) {
    QString name = QStringLiteral("RRR");
    const QDomNodeList components = document.elementsByTagName(QStringLiteral("component"));
    for (int i = 0; i < components.size(); ++i) {
        const QDomElement component = components.at(i).toElement();
        if (component.attribute(QStringLiteral("type")) == QLatin1String("RRR"))
            name = component.attribute(QStringLiteral("name"));
    }
    return name;
}

}  // namespace

// Stops at the first check that fails. Missing values are fatal and return false at once. Missing
// files go through `message`, whose answer is stored in `ignore`: false ends the check, true lets
// it go on and silences the later file questions that test the flag.
bool PreSimulationChecker::CheckRun(bool& ignore, int simulationType, bool oneStep,
                                    const Highlight& highlight, const Message& message) {
    logger_->info()->Write(QStringLiteral("Pre-simulation validation on column=%1 and split=%2\n")
                               .arg(accessor_ ? accessor_->DefaultColumn() : -1)
                               .arg(currentSplit_));
    if (!accessor_)
        throw std::invalid_argument("PreSimulationChecker class was not properly initialized.");
    // A one-step run counts as synthesis only when the project has channel builders; otherwise its
    // channels get the same checks as in an ordinary run.
    const bool oneStepSynthesis = oneStep && !accessor_->ChannelBuilders(logger_).empty();

    if (!(simulationType == 0 ? CheckLocalEnvironment(highlight) : CheckFarmEnvironment(highlight)))
        return false;

    // Value fills in split variables first, so a setting that turns out empty for this split alone
    // is caught too.
    if (Value(19).isEmpty()) {
        Report(highlight, QStringLiteral("Steps per UI"), 1,
               QStringLiteral("Steps Per UI Error::Steps per UI is empty. Please provide a value\n"));
        return false;
    }
    if (Value(18).isEmpty()) {
        Report(highlight, QStringLiteral("Impulse response step size"), 1,
               QStringLiteral("Impulse Response Step Size Error::Impulse response step size is "
                              "empty. Please provide a value\n"));
        return false;
    }

    // The code table is asked for even after "ignore all"; its answer replaces the flag.
    const QString coding = Value(20);
    // Without coding, or with "disable", no table is needed and parameter 21 is not looked at. The
    // path is passed raw, since FileExists and ResolvedPath fill in split variables themselves. An
    // empty path counts as a missing file.
    if (!coding.isEmpty() && coding != QStringLiteral("disable") && !FileExists(RawValue(21, {}))) {
        ignore = message(QStringLiteral("Code Table File Not Found"),
                         ResolvedPath(RawValue(21, {})) + QStringLiteral(" in TX is not accessible"),
                         simulationType);
        if (!ignore) return false;
    }
    if (Value(80) == QStringLiteral("frequency table") && !ignore && !FileExists(RawValue(81, {}))) {
        ignore = message(QStringLiteral("CTLE File Not Found"),
                         ResolvedPath(RawValue(81, {})) + QStringLiteral(" in RX is not accessible"),
                         simulationType);
        if (!ignore) return false;
    }

    // This step may write default values into the project, so even a check that passes can leave
    // it changed.
    if (!CheckDataChannels(ignore, simulationType, oneStepSynthesis, highlight, message))
        return false;
    if (!CheckReceiverEqualisation()) return false;
    return CheckModelFiles(ignore, simulationType, message);
}

// Takes each channel along one of three paths. One-step synthesis needs only the node assignment,
// a "Channel file" channel needs its loss file and CCI lists, and other types need driver,
// termination and frequency range. Missing files may be ignored; missing values are fatal, apart
// from those that get a default with a warning.
bool PreSimulationChecker::CheckDataChannels(bool& ignore, int simulationType,
                                             bool oneStepSynthesis, const Highlight&,
                                             const Message& message) {
    // Matches a name that ends in one digit after a non-digit: "CH1" matches, "CH" and "CH12" do
    // not.
    static const QRegularExpression repeaterName(QStringLiteral("\\D\\d$"));
    QString repeater;
    for (const QDomNode& typeNode : accessor_->FindParamNodesByIndex(10)) {
        QDomElement component = typeNode.parentNode().toElement();
        // A repeater is seldom named after its type ("REP"): its values are read by its name.
        if (repeater.isNull()) repeater = RepeaterName(typeNode.ownerDocument());
        const QString name = component.attribute(QStringLiteral("name"));
        const QString channelType = accessor_->NodeValue(typeNode, -1, false);

        // The surplus model paths of a local run are dropped from the run's copy of the project
        // (StripSurplusDataChannelModels), never from the open project the user edits.
        if (oneStepSynthesis) {
            // A channel with both assignments present skips all the checks below.
            if (!RawValue(62, name).isEmpty() && !RawValue(63, name).isEmpty()) continue;
            Fatal(QStringLiteral("Channel Synthesis Error::Please specify the ISI/xtalk node "
                                 "assignment first\n"));
            return false;
        }
        if (channelType == QStringLiteral("Channel file")) {
            if (!ignore && !FileExists(RawValue(66, name))) {
                ignore = message(QStringLiteral("Data Insertion Loss File Not Found"),
                                 QStringLiteral("Data insertion loss file ") +
                                     ResolvedPath(RawValue(66, name)) +
                                     QStringLiteral(" in Data Channel is not accessible"),
                                 simulationType);
                if (!ignore) return false;
            }
            bool isNumber = false;
            // "[3]" gives 3. Text that is not a whole number counts as 0, and a count below 1
            // skips both CCI lists.
            int count = WithoutBrackets(Value(52, name)).toInt(&isNumber, 10);
            if (!isNumber) count = 0;
            if (count < 1) continue;
            const QStringList files = ParseValueList(Value(67, name));
            // Looks at `count` files at most, fewer if the list is shorter. An "ignore" answer
            // ends the loop, as the condition tests the flag before each file.
            for (int i = 0; i < count && i < files.size() && !ignore; ++i) {
                // A folder does not pass here, whereas FileExists would accept one.
                if (QFileInfo(ResolvedPath(files[i])).isFile()) continue;
                ignore = message(QStringLiteral("Data CCI File Not Found"),
                                 QStringLiteral("Data CCI file ") + files[i] +
                                     QStringLiteral(" in Data Channel is not accessible"),
                                 simulationType);
                if (!ignore) return false;
            }
            const QStringList nodes = ParseValueList(Value(54, name));
            // Blank entries are looked for before the list length, so the message can name the
            // entry. With a count of 3, "{1,,3}" gives "1", "" and "3", and CCI2 is reported.
            for (int i = 0; i < count && i < nodes.size(); ++i) {
                if (!nodes[i].trimmed().isEmpty()) continue;
                Fatal(QStringLiteral("CCI Node Is Empty::Please provide a value for Data Channel "
                                     "CCI%1 node\n")
                          .arg(i + 1));
                return false;
            }
            // Reached when no entry looked at was blank but the numbers differ. A count of 3 with
            // "{1,2}" fails here, and so does a count of 2 with "{1,2,3}".
            if (nodes.size() != count) {
                Fatal(QStringLiteral("CCI Node Is Empty::Please provide a value for all Data "
                                     "Channel CCIs\n"));
                return false;
            }
            continue;
        }
        // For a channel named "CH1" both driver and receiver values come from the repeater; for
        // "CH" they come from TX and RX.
        const bool viaRepeater = repeaterName.match(name).hasMatch();
        const QString driver = viaRepeater ? repeater : QStringLiteral("TX");
        const QString receiver = viaRepeater ? repeater : QStringLiteral("RX");
        if (channelType == QStringLiteral("S-parameter synthesis") &&
            (WithoutBrackets(Value(62)).isEmpty() || WithoutBrackets(Value(63)).isEmpty())) {
            Fatal(QStringLiteral("ISI / xtalk node assignment:: Please specify the ISI / xtalk "
                                 "node assignment first by using Data Channel dialog\n"));
            return false;
        }
        if (Value(11, driver).isEmpty()) {
            Fatal(kDriverError + QStringLiteral("Please define data channel driver mode in ") +
                  driver + QStringLiteral("\n"));
            return false;
        }
        if (Value(12, driver).isEmpty()) {
            Fatal(kDriverError + QStringLiteral("Please define data channel driver magnitude in ") +
                  driver + QStringLiteral("\n"));
            return false;
        }
        // An empty inductance is not refused: "0" is written through the accessor, with a warning,
        // and the check goes on.
        if (Value(13, driver).isEmpty()) {
            logger_->warning()->Write(QStringLiteral(
                "S-parameter Driver & Termination Error::TX inductance is empty. Setting it to "
                "'0'\n"));
            accessor_->SetParamValue(QStringLiteral("0"), 13, driver, -1, false);
        }
        if (Value(14, driver).isEmpty() || Value(15, driver).isEmpty() ||
            Value(73, driver).isEmpty()) {
            Fatal(kDriverError + QStringLiteral("Please define termination in ") + driver +
                  QStringLiteral("\n"));
            return false;
        }
        if (Value(70, receiver).isEmpty()) {
            logger_->warning()->Write(QStringLiteral(
                "S-parameter Driver & Termination Error::RX inductance is empty. Setting it to "
                "'0'\n"));
            accessor_->SetParamValue(QStringLiteral("0"), 70, receiver, -1, false);
        }
        if (Value(71, receiver).isEmpty() || Value(72, receiver).isEmpty()) {
            Fatal(kDriverError + QStringLiteral("Please define termination in ") + receiver +
                  QStringLiteral("\n"));
            return false;
        }
        // The frequency range belongs to the channel, so it is read and written under the
        // channel's own name, not the driver's or receiver's.
        if (Value(74, name).isEmpty()) {
            logger_->warning()->Write(QStringLiteral(
                "Data Channel Frequency Range Error::Data channel frequency range is empty. "
                "Setting it to '0:10e6:100e9'\n"));
            accessor_->SetParamValue(QStringLiteral("0:10e6:100e9"), 74, name, -1, false);
        }
    }
    return true;
}

// Any one of the three settings below is enough to skip the whole check. Otherwise the first gap
// found among the AGC and DFE values is fatal.
bool PreSimulationChecker::CheckReceiverEqualisation() {
    if (Value(140) == QStringLiteral("analytical") || Value(141) == QStringLiteral("BB_EmpSampPhase") ||
        Value(162) == QStringLiteral("other"))
        return true;
    if (Value(93).isEmpty()) {
        Fatal(QStringLiteral("Target Signal Magnitude Is Empty::Please provide a value for 'Target "
                             "signal magnitude' in AGC\n"));
        return false;
    }
    bool isNumber = false;
    // Text that is not a number gives 0 with `isNumber` false, so "abc", "0" and "-1" all fail the
    // test below unless the RX component has an `ami` child.
    const int taps = Value(100).toInt(&isNumber);
    const QDomElement root = project_->document()->documentElement();
    bool receiverHasAmi = false;
    for (QDomElement c = root.firstChildElement(QStringLiteral("topology"))
                             .firstChildElement(QStringLiteral("component"));
         !c.isNull(); c = c.nextSiblingElement(QStringLiteral("component")))
        if (c.attribute(QStringLiteral("name")) == QStringLiteral("RX") &&
            !c.firstChildElement(QStringLiteral("ami")).isNull())
            receiverHasAmi = true;
    // An `ami` element lifts only the demand for a tap number; placement and coefficients are
    // still required below.
    if ((!isNumber || taps < 1) && !receiverHasAmi) {
        Fatal(QStringLiteral("DFE Tap Number Error::Please provide a value greater than 0 for DFE "
                             "tap number\n"));
        return false;
    }
    if (Value(101).isEmpty()) {
        Fatal(QStringLiteral("DFE Tap Placement Is Empty::Please provide a value for DFE tap "
                             "placement\n"));
        return false;
    }
    if (Value(103, QStringLiteral("RX")).isEmpty()) {
        Fatal(QStringLiteral("DFE Tap Coefficient Is Empty::Please provide a value for DFE tap "
                             "coefficient\n"));
        return false;
    }
    return true;
}

// A true result can also mean that the check does not apply to these simulation methods, or that
// the user chose to ignore a missing file.
bool PreSimulationChecker::CheckModelFiles(bool& ignore, int simulationType,
                                           const Message& message) {
    QString clocking = accessor_->ParamValueByName(QStringLiteral("Clocking simulation method"),
                                                   QString(), -1, false);
    QString signaling = accessor_->ParamValueByName(QStringLiteral("Signaling simulation method"),
                                                    QString(), -1, false);
    // An empty setting counts as "analytical". An empty clocking method therefore passes the test
    // below, while an empty signaling method ends the check, since only "empirical" goes on.
    if (clocking.isEmpty()) clocking = QStringLiteral("analytical");
    if (signaling.isEmpty()) signaling = QStringLiteral("analytical");
    if (clocking != QStringLiteral("analytical") || signaling != QStringLiteral("empirical"))
        return true;
    // Parameter `selector` switches a block's files on when it reads "other", parameter `files`
    // holds their comma-separated list, and `label` starts the message title and text.
    struct Block {
        int selector;
        int files;
        const char* label;
    };
    static const Block blocks[] = {{92, 94, "AGC"},          {162, 163, "FullEQ"},
                                   {160, 161, "Repeater TX+RX"}, {156, 157, "Repeater RX"},
                                   {158, 159, "Repeater TX"},    {150, 151, "TXLE"}};
    for (const Block& block : blocks) {
        if (Value(block.selector) != QStringLiteral("other")) continue;
        const QString label = QString::fromLatin1(block.label);
        const QString title = label + QStringLiteral(" File Not Found");
        // Split variables are filled in before the text is cut at commas, so one variable may
        // supply several items. An empty value still gives one empty item, which is reported as
        // missing.
        for (const QString& item : Value(block.files).split(QLatin1Char(','))) {
            if (ignore) return true;
            // The suffix decides the test: "m" and "so" must be in lower case, "dll" and "ami" may
            // be in either case. A non-empty item with another suffix passes without a look at the
            // disk.
            const QString suffix = QFileInfo(item).suffix();
            QString text;
            if (item.isEmpty())
                text = label + QStringLiteral(" lib path/lib name/description filename is missing");
            else if ((suffix == QStringLiteral("m") || suffix == QStringLiteral("so") ||
                      suffix.compare(QStringLiteral("dll"), Qt::CaseInsensitive) == 0) &&
                     !FileExists(item))
                text = label + QStringLiteral(" lib path  - ") + item +
                       QStringLiteral(" is not accessible");
            else if (suffix.compare(QStringLiteral("ami"), Qt::CaseInsensitive) == 0 &&
                     !FileExists(item))
                text = label + QStringLiteral(" lib name  - ") + item +
                       QStringLiteral(" is not accessible");
            if (text.isEmpty()) continue;
            ignore = message(title, text, simulationType);
            if (!ignore) return false;
        }
    }
    return true;
}

// Changes the document passed in, so callers must hand over a copy. The surplus `param` elements
// stay, with their attributes; only their `column` children are removed.
void StripSurplusDataChannelModels(QDomDocument& runCopy) {
    // Only the first model path is used by a local run.
    static const QRegularExpression modelPath(
        QStringLiteral("Data channel model\\s+(\\d+)\\s+path"));
    // The components are collected before anything is removed, since a QDomNodeList is live and
    // follows changes to the document.
    const QDomNodeList params = runCopy.elementsByTagName(QStringLiteral("param"));
    QList<QDomElement> channels;
    for (int i = 0; i < params.count(); ++i) {
        const QDomElement param = params.item(i).toElement();
        if (param.attribute(QStringLiteral("gui_index")) == QStringLiteral("10"))
            channels << param.parentNode().toElement();
    }
    for (const QDomElement& component : channels) {
        for (QDomElement param = component.firstChildElement(QStringLiteral("param"));
             !param.isNull(); param = param.nextSiblingElement(QStringLiteral("param"))) {
            const QRegularExpressionMatch match =
                modelPath.match(param.attribute(QStringLiteral("name")));
            // "Data channel model 1 path" keeps its columns and "Data channel model 2 path" loses
            // them; names of another form are passed over.
            if (!match.hasMatch() || match.captured(1).toInt() < 2) continue;
            while (!param.firstChildElement(QStringLiteral("column")).isNull())
                param.removeChild(param.firstChildElement(QStringLiteral("column")));
        }
    }
}

// Returns the new file's path, or a null string after logging the failure. On success the file
// stays on disk, and deleting it is left to the caller. `made` is called as soon as the file
// exists, still empty, so the caller knows of it before the writing that may fail. The copy lies
// in the project's folder, so paths relative to that folder keep their meaning.
QString WriteLocalRunCopy(const QString& projectFile, const std::shared_ptr<harlo::Logger>& logger,
                          const std::function<void(const QString&)>& made) {
    const QString failed = QStringLiteral("Failed to write the run copy of %1\n").arg(projectFile);
    QDomDocument copy;
    // Starts as "detect"; the value held after ReadXmlFile decides below whether the copy is saved
    // encrypted, as the project is.
    int mode = harlo::kReadDetect;
    if (!harlo::ReadXmlFile(projectFile, logger, copy, mode)) {
        logger->error()->Write(failed);
        return QString();
    }
    StripSurplusDataChannelModels(copy);
    const QFileInfo info(projectFile);
    // Declared outside the block because it must outlive `file`, which closes the temporary file
    // at the closing brace, before the content is written by path.
    QString path;
    {
        // Qt replaces XXXXXX to make the name unique, so two runs of one project do not share a
        // copy. The project's file name comes last, which keeps its extension.
        const QString pattern =
            info.absolutePath() + QStringLiteral("/.run_XXXXXX_") + info.fileName();
        // A name too long for the folder would give an unnamed file, and no word why.
        const QString obstacle = harlo::WriteObstacle(pattern);
        if (!obstacle.isEmpty()) {
            logger->error()->Write(QStringLiteral("Can't make the run copy %1: %2\n")
                                       .arg(pattern, obstacle));
            logger->error()->Write(failed);
            return QString();
        }
        QTemporaryFile file(pattern);
        if (file.open() && !file.fileName().isEmpty()) {
            // Without this the file would be deleted together with `file` at the end of the block.
            file.setAutoRemove(false);
            path = file.fileName();
            if (made) made(path);
        }
    }
    if (!path.isEmpty() && harlo::SaveStringToFileMaybeEncrypted(copy.toString(1), path, logger,
                                                                 mode == harlo::kReadEncrypted))
        return path;
    // Saving failed, so the partly written copy is removed; `made` may already have been given
    // this path.
    if (!path.isEmpty()) QFile::remove(path);
    logger->error()->Write(failed);
    return QString();
}

}  // namespace veldra
