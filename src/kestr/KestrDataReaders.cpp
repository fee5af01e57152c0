// The line handlers of a case and its two readers: cfg text files and signal-group elements.
#include "kestr/KestrData.h"

#include "framework/FileHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/SplitVariableReferences.h"
#include "kestr/KestrKeywords.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QFileInfo>
#include <QRegularExpression>

namespace kestr {

namespace {

// Leading, trailing and repeated blanks yield no empty words, and blank text yields an empty list,
// so callers test the size before indexing.
QStringList Words(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// The line without its leading keyword and the blanks after it, trimmed.
QString ValueAfterKeyword(const QString& line, const QString& keyword) {
    // The keyword goes into the pattern unescaped, so it must hold no regular expression
    // characters. Requiring blanks or the end after it keeps a longer word that merely starts with
    // the keyword intact.
    const QRegularExpression head(QStringLiteral("^\\s*%1(\\s+|$)").arg(keyword));
    return QString(line).remove(head).trimmed();
}

// A missing child and an empty one both give empty text; the present flag tells them apart, so
// callers can keep a default when the element is absent.
QString ChildText(const QDomNode& group, const QString& tag, bool* present = nullptr) {
    const QDomElement child = group.firstChildElement(tag);
    if (present) *present = !child.isNull();
    return child.text();
}

}  // namespace

// The lambdas capture this, which holds up because KestrData can't be copied. Table and load ids
// share ReadTableLine, with the id captured by value for each entry.
void KestrData::BuildHandlers() {
    for (int id : {kDataTableId, kStrobeTableId, kDataLoadsId, kStrobeLoadsId})
        handlers_[id] = [this, id](const QString& line) { return ReadTableLine(id, line); };
    handlers_[kAliasId] = [this](const QString& line) { return ReadAliasLine(line); };
    handlers_[kUiId] = [this](const QString& line) { return ReadUiLine(line); };
    handlers_[kBerLevelsId] = [this](const QString& line) { return ReadBerLevelsLine(line); };
    handlers_[kOutFileId] = [this](const QString& line) { return ReadOutFileLine(line); };
    handlers_[kCtleCsvId] = [this](const QString& line) { return ReadCtleCsvLine(line); };
    handlers_[kCtleParamId] = [this](const QString& line) { return ReadCtleParamLine(line); };
    // Relies on the DFE ids being contiguous: an id placed between these two would be routed to
    // dfe_ as well.
    for (int id = kDfeChoiceId; id <= kDfeStepsCustomId; ++id)
        handlers_[id] = [this, id](const QString& line) { return dfe_->ReadParameter(id, line); };
    handlers_[kGeneralLineId] = [this](const QString& line) { return ReadGeneralLine(line); };
}

// A line whose keyword id has no handler returns false and changes nothing; constFind avoids
// inserting an empty function for it.
bool KestrData::DispatchLine(const QString& line) {
    const auto handler = handlers_.constFind(kestrKeywordId(line));
    return handler != handlers_.cend() && (*handler)(line);
}

// Creates the table on first use, so a null slot means no accepted line of that type was read. The
// type must be a plain table id, without the multiple-load offset.
SignalGrpTable& KestrData::TableOfType(int type) {
    if (!tables_[type]) tables_[type] = std::make_shared<SignalGrpTable>(logger_, type, this);
    return *tables_[type];
}

// For "C:\runs\a.tr0" the alias is "a.tr0" and the path "C:/runs/a.tr0". Not overwriting matters
// when a table line names an alias: binding "a.tr0" to itself must not replace the path an ALIAS
// line gave. ReadAliasLine does overwrite, so the two kinds of line may come in either order.
QString KestrData::BindFileAlias(const QString& pathWord) {
    // Platform files written on Windows carry backslashes.
    const QString path = QString(pathWord).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString alias = QFileInfo(path).fileName();
    aliases_->SetAlias(alias, path, false);
    return alias;
}

// CTLE paths are made absolute against this folder while their lines are read, so baseFile_ has to
// be set before reading starts.
QString KestrData::BaseFolder() const {
    return QFileInfo(baseFile_).absolutePath();
}

bool KestrData::ReadTableLine(int type, const QString& line) {
    // Text from a DATABUS or STBBUS line arrives with a plain table id, so the M_ prefix is what
    // marks it as loads. The comparison keeps the offset from being added twice when the id
    // already is a load id.
    if (line.trimmed().startsWith(QLatin1String("M_")) && type < kMultipleLoadOffset)
        type += kMultipleLoadOffset;
    if (type >= kMultipleLoadOffset) return ReadMultipleLoadLine(type, line);
    const QStringList words = Words(line);
    // Tested before TableOfType, so a line that is too short leaves no empty table behind.
    if (words.size() < 3) return false;
    SignalGrpTable& table = TableOfType(type);
    SignalGrpRow row;
    row.riseFile = BindFileAlias(words[1]);
    row.riseNode = words[2];
    int extrasStart = 3;
    // Words 3 and 4 are a fall file and node only if neither holds '='. "ISI a.tr0 n1 b.tr0 n2
    // PAT=PDA" gives fall b.tr0/n2 and extras from word 5; "ISI a.tr0 n1 PHASE_OFFSET=0 PAT=PDA"
    // has five words too, but its extras start at word 3 and the fall side stays empty.
    if (words.size() >= 5 && !words[3].contains(QLatin1Char('=')) &&
        !words[4].contains(QLatin1Char('='))) {
        row.fallFile = BindFileAlias(words[3]);
        row.fallNode = words[4];
        extrasStart = 5;
    }
    row.extras = words.mid(extrasStart).join(QLatin1Char(' '));
    row.type = RowTypeOf(words[0]);
    table.rows().append(row);
    return true;
}

// Load lines carry no row reference: each fills the first row still without loads, so the second
// line goes to the second row. The table's rows therefore have to be read first, and a line
// arriving when all rows are filled is an error.
bool KestrData::ReadMultipleLoadLine(int type, const QString& line) {
    const auto& table = tables_.value(type - kMultipleLoadOffset);
    if (!table) {
        logger_->error()->Write(
            QStringLiteral("Multiple load input preceeds other table input. Check the input.\n"));
        return false;
    }
    for (SignalGrpRow& row : table->rows()) {
        if (!row.loads.isEmpty()) continue;
        QStringList loads = Words(line).mid(1);
        // Too many loads don't reject the line: of 1100 loads the first 1024 are kept, with a
        // warning.
        if (loads.size() > kMaxLoadsPerRow) {
            logger_->warning()->Write(
                QString("Multiple load input of row '%1' holds %2 loads; only the first %3 are "
                        "used.\n")
                    .arg(row.type)
                    .arg(loads.size())
                    .arg(kMaxLoadsPerRow));
            loads = loads.mid(0, kMaxLoadsPerRow);
        }
        row.loads = loads;
        return true;
    }
    logger_->error()->Write(
        QStringLiteral("Multiple load input count mismatch for table input. Check the input.\n"));
    return false;
}

bool KestrData::ReadAliasLine(const QString& line) {
    // "ALIAS <alias> <path>". A path holding blanks is written in double quotes; older saves
    // wrote it bare, so everything after the alias is the path.
    static const QRegularExpression form(QStringLiteral("^\\s*\\S+\\s+(\\S+)\\s+(.+?)\\s*$"));
    const QRegularExpressionMatch match = form.match(line);
    if (!match.hasMatch()) return false;
    QString path = match.captured(2);
    // The size test stops a path that is a single quote character from matching as both the
    // opening and the closing quote.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    aliases_->SetAlias(match.captured(1), path, true);
    return true;
}

bool KestrData::ReadUiLine(const QString& line) {
    // Stored before the word count is checked, so a line that isn't exactly keyword and value
    // returns false yet stays among the general lines.
    generalLines_ << line;
    const QStringList words = Words(line);
    if (words.size() != 2) return false;
    ui_ = words[1];
    return true;
}

bool KestrData::ReadBerLevelsLine(const QString& line) {
    generalLines_ << line;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // "BER_LEVELS 1e-12 1e-16" gives two entries; a line with no value gives one empty entry, not
    // an empty list.
    berLevels_ = ValueAfterKeyword(line, QStringLiteral("BER_LEVELS")).split(blanks);
    return true;
}

bool KestrData::ReadOutFileLine(const QString& line) {
    generalLines_ << line;
    // The value is the folder followed by the file stem "out_file"; only that stem goes, so a
    // folder whose name holds "out_file" keeps it.
    static const QRegularExpression stem(QStringLiteral("(^|[/\\\\])out_file$"));
    // Putting the captured separator back turns "runs/out_file" into "runs/", while "my_out_file"
    // is untouched. A bare "out_file" leaves an empty folder, which PopulateFromGroup then fills
    // with the default.
    outFile_ = ValueAfterKeyword(line, QStringLiteral("OUT_FILE"))
                   .replace(stem, QStringLiteral("\\1"))
                   .trimmed();
    return true;
}

bool KestrData::ReadCtleCsvLine(const QString& line) {
    const QString rest = ValueAfterKeyword(line, QStringLiteral("CTLE_CSV_TABLE"));
    // "eq.csv COLUMN Gain 3" splits into file "eq.csv" and column "Gain 3". Both parts may hold
    // blanks; the lazy first group makes the first separate word COLUMN the divider.
    static const QRegularExpression withColumn(
        QStringLiteral("^\\s*(.+?)\\s+COLUMN\\s+(.+?)\\s*$"));
    const QRegularExpressionMatch match = withColumn.match(rest);
    QString file = rest;
    if (match.hasMatch()) {
        file = match.captured(1);
        ctle_->column_ = match.captured(2);
    }
    ctle_->file_ = harlo::MakeAbsolutePath(file, BaseFolder());
    ctle_->type_ = CtleParams::kCurveFile;
    // Files named on a line start as read-only; PopulateFromGroup applies the ctle_read_only
    // element after the lines, so a stored "0" can still undo this.
    ctle_->readOnly_ = true;
    return true;
}

bool KestrData::ReadCtleParamLine(const QString& line) {
    const QString file = ValueAfterKeyword(line, QStringLiteral("CTLE_PARAM_TABLE"));
    ctle_->file_ = harlo::MakeAbsolutePath(file, BaseFolder());
    ctle_->type_ = CtleParams::kParamFile;
    ctle_->readOnly_ = true;
    return true;
}

bool KestrData::ReadGeneralLine(const QString& line) {
    generalLines_ << line;
    return true;
}

// Table rows and general lines are appended to what the case already holds, so a case being reused
// needs Clear first. DFE lines are handled between Reset and Finalize, which bracket the whole
// read.
bool KestrData::PopulateFromGroup(const QDomNode& group, bool sameFilesDefault) {
    dfe_->Reset();
    bool present = false;
    const QString onlyTr0 = ChildText(group, QStringLiteral("only_tr0"), &present);
    if (present) onlyTr0_ = onlyTr0 == QLatin1String("1");
    const QString interfaceText = ChildText(group, QStringLiteral("interface"), &present);
    if (present) interface_ = interfaceText.trimmed().toLower();
    const QString ratio = ChildText(group, QStringLiteral("stb_ui_ratio"), &present);
    if (present) stbUiRatio_ = ratio.trimmed();

    bool result = false;
    bool seen = false;
    if (group.isElement()) {
        // Finds cfg elements at any depth, in document order. That order counts, since load lines
        // need their table's rows to exist already.
        const QDomNodeList cfgs = group.toElement().elementsByTagName(QStringLiteral("cfg"));
        for (int i = 0; i < cfgs.size(); ++i) {
            const QString line = cfgs.at(i).toElement().text().trimmed();
            if (line.isEmpty()) continue;
            result = DispatchLine(line);
            seen = true;
        }
    }
    const QString eye = ChildText(group, QStringLiteral("eye_pass_fail"), &present);
    if (present) {
        // The mask line is added on top of a BER_MEAS_CONTROL line the cfg elements may have
        // brought; when saving, the last line of a key wins, so the element takes precedence.
        generalLines_ << QStringLiteral("BER_MEAS_CONTROL ") + PassFailMask(eye);
        result = seen = true;
        eyePassFail_ = eye;
    }
    const QString eyeSign = ChildText(group, QStringLiteral("eye_pass_fail_sign"), &present);
    if (present) eyePassFailSign_ = eyeSign;
    const QString wfm = ChildText(group, QStringLiteral("wfm_pass_fail"), &present);
    if (present) {
        generalLines_ << QStringLiteral("WAVE_MEAS_CONTROL ") + PassFailMask(wfm);
        result = seen = true;
        wfmPassFail_ = wfm;
    }
    const QString wfmSign = ChildText(group, QStringLiteral("wfm_pass_fail_sign"), &present);
    if (present) wfmPassFailSign_ = wfmSign;

    // Has to follow the cfg lines, because an OUT_FILE line among them may have set the folder or
    // left it empty.
    if (outFile_.isEmpty()) {
        outFile_ = QStringLiteral("results");
        generalLines_ << QStringLiteral("OUT_FILE %1").arg(outFile_);
    }

    // The default covers both tables before the element overrides it by position: "1 0" sets data
    // and clears strobe, while "1" alone leaves strobe at the default. Surplus pieces are ignored.
    useSameFiles_.fill(sameFilesDefault);
    const QString sameFiles = ChildText(group, QStringLiteral("use_same_files"), &present);
    if (present) {
        const QStringList pieces = sameFiles.split(QLatin1Char(' '));
        for (int i = 0; i < pieces.size() && i < useSameFiles_.size(); ++i)
            useSameFiles_[i] = pieces[i] == QLatin1String("1");
    }
    for (int type : {kDataTableId, kStrobeTableId}) {
        const auto& table = tables_[type];
        if (!table) continue;
        table->setUseSameFiles(useSameFiles_[type]);
        if (!table->useSameFiles()) continue;
        // With shared files the table's own alias pair replaces whatever file each row named; the
        // row's nodes are kept.
        for (SignalGrpRow& row : table->rows()) {
            row.riseFile = table->riseAlias();
            row.fallFile = table->fallAlias();
        }
    }

    const QString ctleReadOnly = ChildText(group, QStringLiteral("ctle_read_only"), &present);
    if (present) ctle_->readOnly_ = ctleReadOnly == QLatin1String("1");
    dfe_->Finalize();
    return seen && result;
}

// Picks out the selection, bus, ALIAS and OUT_FILE lines and passes over the rest. An empty path
// returns before dfe_ is reset, leaving the case as it was.
bool KestrData::ReadCfgText(const QString& path) {
    if (path.isEmpty()) return false;
    dfe_->Reset();
    int mode = harlo::kReadPlain;
    const QString text = harlo::ReadTextFile(path, logger_, mode);
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    bool result = false;
    for (const QString& raw : text.split(lineEnds, Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList words = Words(line);
        const QString& first = words.first();
        if (first.startsWith(QLatin1String("BUS_SELECTED"))) {
            // The value starts at the third word, the second being taken as a separator:
            // "BUS_SELECTED = DQ 0" gives "DQ 0".
            if (words.size() >= 3) bus_ = words.mid(2).join(QLatin1Char(' '));
        } else if (first.startsWith(QLatin1String("GROUP_SELECTED"))) {
            if (words.size() >= 3) group_ = words.mid(2).join(QLatin1Char(' '));
        } else if (first.startsWith(QLatin1String("DATABUS")) ||
                   first.startsWith(QLatin1String("STBBUS"))) {
            // One word more than ReadTableLine asks for, since the bus keyword is cut off first:
            // "DATABUS ISI a.tr0 n1" is handed on as "ISI a.tr0 n1".
            if (words.size() < 4) continue;
            const int type =
                first.startsWith(QLatin1String("DATABUS")) ? kDataTableId : kStrobeTableId;
            result = handlers_[type](words.mid(1).join(QLatin1Char(' ')));
        } else if (first.startsWith(QLatin1String("ALIAS"))) {
            if (words.size() >= 2) result = DispatchLine(line);
        } else if (first.startsWith(QLatin1String("OUT_FILE"))) {
            if (words.size() >= 2) result = ReadOutFileLine(line);
        }
    }
    dfe_->Finalize();
    // These steps need the complete input: paths resolve against the cfg file's own folder once
    // all aliases are bound, and the fall flag is taken from a table's first row.
    ResolveAliasPaths(path);
    UpdateFallFlags();
    ApplySameFilesFlags();
    harlo::RegisterVariables(text);
    return result;
}

}  // namespace kestr
