// HTML pages of the case report. Every text that comes from the case or its files is escaped:
// aliases, paths and node names may hold '<' or '&'.
#include "kestr/KestrReportHtml.h"

#include "framework/UsageReporter.h"
#include "kestr/KestrData.h"
#include "kestr/KestrKeywords.h"
#include "kestr/KestrResultTableModel.h"
#include "kestr/SignalGrpTable.h"

#include <QDateTime>
#include <QFileInfo>

namespace kestr {

namespace {

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Wraps a body as a complete document with its own head, so a page can be rendered without the
// others. No body tag is written; HTML 4.01 lets it be left out.
QString Page(const QString& body) {
    return KestrReportHead() + body + QStringLiteral("</html>");
}

}  // namespace

// Both values go in through one arg() call, so a percent sign with a digit inside the banner text
// is not taken for a second marker. Style rules added here must not hold a percent sign followed
// by a digit, or arg() would treat it as a place to fill.
QString KestrReportHead() {
    return QStringLiteral(
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><meta "
               "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><title>KESTR "
               "Results Report</title><meta name=\"generator\" content=\"%1\"><meta name=\"date\" "
               "content=\"%2\"><style type=\"text/css\">body {  background-color: white;  "
               "margin:10px; }h1 {  color: #990000;   font-size: x-large; }h2 {  color: #990000;  "
               "font-size: medium; }p,h1,h2,div.content div {  max-width: 600px;  width: auto "
               "!important; width: 600px; }th,td {text-align: left; border: 1px solid black; "
               "padding: 2px;}table {border: 2px solid black; width: 100%; border-collapse: "
               "collapse;}pre.codeinput {  background: #EEEEEE;  padding: 10px; }@media print {  "
               "pre.codeinput {word-wrap:break-word; width:100span.keyword {color: "
               "#0000FF}span.comment {color: #228B22}span.string {color: "
               "#A020F0}span.untermstring {color: #B20000}span.syscmd {color: "
               "#B28C00}pre.codeoutput {  color: #666666;  padding: 10px; }pre.error {  color: "
               "red; }p.footer {  text-align: right;  font-size: xx-small;  font-weight: lighter;  "
               "font-style: italic;  color: gray; }</style></head>")
        .arg(Escaped(harlo::VersionBanner()), QDateTime::currentDateTime().toString(Qt::ISODate));
}

QString reportFileName(const QString& path) {
    // The suffix is cut by position rather than by a pattern built from it, so a suffix with
    // pattern characters cannot change the match.
    const QString suffix = QFileInfo(path).suffix();
    // A name without a dot gets the whole ".pdf" (proj -> proj.pdf). A name that ends in a dot
    // also has an empty suffix but already brings the dot, so it goes on to the line below and
    // becomes proj.pdf too.
    if (suffix.isEmpty() && !QFileInfo(path).fileName().endsWith(QLatin1Char('.')))
        return path + QStringLiteral(".pdf");
    // Only the part after the last dot is cut, and the dot stays: a.b.txt loses 3 characters,
    // leaving "a.b.", and becomes a.b.pdf.
    return path.left(path.size() - suffix.size()) + QStringLiteral("pdf");
}

QString SignalGrpTable::ReportHtml(int selectedLoad) const {
    // Without rows there is no heading either, just an empty text.
    if (rows_.isEmpty()) return QString();
    QString html = QStringLiteral("<h4>Table %1</h4>").arg(Escaped(textOrDashes(name_)));
    // Load numbers count from 1 here; 0 means that no load is selected and leaves the column title
    // blank.
    const QString loadTitle =
        selectedLoad != 0 ? QStringLiteral("Selected Load %1").arg(selectedLoad) : QString();
    html += QStringLiteral(
                "<table style=\"width:100%\" ><tr><th>Type</th><th>Rise File</th><th>Rise "
                "Node</th><th>Fall File</th><th>Fall Node</th><th>%1</th><th>Extras</th></tr>")
                .arg(loadTitle);
    for (const SignalGrpRow& row : rows_) {
        QString load;
        // Rows may hold fewer loads than the selected number. With two loads, selectedLoad 2 reads
        // index 1, while selectedLoad 3 fails the size test and leaves the cell empty.
        if (selectedLoad > 0 && row.loads.size() >= selectedLoad)
            load = row.loads[selectedLoad - 1];
        // The seven texts are filled in by a single arg() call. Chained calls would scan texts
        // already inserted, so a file name holding "%2" could swallow a later value.
        html += QStringLiteral(
                    "<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</"
                    "td><td>%7</td></tr>")
                    .arg(Escaped(row.type), Escaped(row.riseFile), Escaped(row.riseNode),
                         Escaped(row.fallFile), Escaped(row.fallNode), Escaped(load),
                         Escaped(row.extras));
    }
    html += QStringLiteral("</table>");
    return html;
}

// Builds the pages in report order: bus and signal group first, then the aliases, then one page
// per table. The selected load matters only to the tables.
QStringList KestrData::ReportPages(int selectedLoad) const {
    QStringList pages;
    pages << Page(QStringLiteral("<p>This report includes channel information and eye margin "
                                 "results based on Peak Distortion Analysis(PDA) along with "
                                 "statistical processing methods</p>") +
                  QStringLiteral("<em>Bus:</em>%1<br/><em>Signal Group:</em>%2<br/>")
                      .arg(Escaped(textOrDashes(bus_)), Escaped(textOrDashes(group_))) +
                  QStringLiteral("<h3>Data Channel Settings</h3>"));
    // A case without aliases gets no alias page, rather than one with an empty table.
    if (aliases_ && aliases_->Count() > 0) {
        QString body = QStringLiteral(
            "<h4>File Aliases </h4><table style=\"width:100%\" "
            "><tr><th>Alias</th><th>File</th></tr>");
        // The row is filled in before it is appended, so arg() never runs over the rows already in
        // the body.
        for (const QString& alias : aliases_->Aliases())
            body += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                        .arg(Escaped(alias), Escaped(aliases_->Path(alias)));
        pages << Page(body + QStringLiteral("</table>"));
    }
    // Entries of tables_ may be null; those add no page.
    for (const auto& table : tables_)
        if (table) pages << Page(table->ReportHtml(selectedLoad));
    return pages;
}

}  // namespace kestr
