// The text readers of documents against the tree readers they stand in for: the same split
// table, the same answer to "same content", whatever the document's shape.
#include "framework/SplitVariablesTable.h"
#include "framework/XmlHelpers.h"
#include "framework/XmlText.h"

#include <gtest/gtest.h>
#include <QDomDocument>

namespace harlo {
namespace {

QStringList TableOf(const SplitVariablesTable& table) {
    QStringList cells{QString::number(table.SplitCount())};
    for (int v = 0; v < table.VariableCount(); ++v) {
        cells << table.VariableName(v) + ":";
        for (int k = 1; k <= table.SplitCount(); ++k) cells << table.Get(v, k);
    }
    return cells;
}

TEST(XmlText, SplitTableReadsAsTheTreeReadsIt) {
    const char* cases[] = {
        "<HARLO><variables><var_list count=\"2\" value1=\"a\" value2=\"b\"/>"
        "<row value1=\"1\" value2=\"x\"/><row value1=\"2\"/></variables></HARLO>",
        // Rows at any depth below the table, names missing or out of order, a second table.
        "<HARLO><variables><var_list value2=\"b\" count=\"3\" value1=\"a\"/><g><row value2=\"q\"/>"
        "</g><row value1=\"&amp;1\" value3=\"lost\"/></variables><variables><var_list count=\"1\" "
        "value1=\"z\"/><row value1=\"9\"/></variables><row value1=\"after\"/></HARLO>",
        // The var_list that counts is the first child of that name, not a deeper one.
        "<HARLO><variables><g><var_list count=\"1\" value1=\"deep\"/></g>"
        "<var_list count=\"1\" value1=\"top\"/><row value1=\"5\"/></variables></HARLO>",
        // Rows before their names.
        "<HARLO><variables><row value1=\"7\"/><var_list count=\"1\" value1=\"a\"/></variables>"
        "</HARLO>",
        // The table must be a child of the root.
        "<HARLO><x><variables><var_list count=\"1\" value1=\"a\"/><row value1=\"1\"/></variables>"
        "</x></HARLO>",
        "<HARLO><variables><var_list count=\"0\" value1=\"a\"/><row value1=\"1\"/></variables>"
        "</HARLO>",
        "<HARLO><variables><var_list count=\"x\"/></variables></HARLO>",
        "<HARLO><variables><var_list count=\"2\" value1=\"a\" value2=\"a\"/><row/></variables>"
        "</HARLO>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QByteArray(text)));
        SplitVariablesTable fromTree;
        SplitVariablesTable fromText;
        const bool tree = fromTree.ReadFromElement(document.documentElement());
        EXPECT_EQ(fromText.ReadFromXmlText(QByteArray(text)), tree);
        EXPECT_EQ(TableOf(fromText), TableOf(fromTree));
    }
}

// The table written into the text gives the document that writing it into the tree gives,
// wherever the table sits and whatever the text around it holds.
TEST(XmlText, SplitTableWritesIntoTextAsIntoTheTree) {
    SplitVariablesTable filled;
    ASSERT_TRUE(filled.ReadFromXmlText(
        "<HARLO><variables><var_list count=\"2\" value1=\"len&amp;\" "
        "value2=\"\xC2\xB5\xE2\x80\xB9\"/>"
        "<row value1=\"a&lt;b&quot;&gt;\" value2=\"x&#xa;y&#x9;z&#xd; \xF0\x9F\x98\x80\"/>"
        "<row value1=\"2\" value2=\"\"/></variables></HARLO>"));
    ASSERT_EQ(filled.SplitCount(), 2);
    const SplitVariablesTable empty;
    const char* cases[] = {
        "<HARLO columns=\"1\" rows=\"7\"><environment veldra=\"\"/><variables><var_list "
        "count=\"1\" "
        "value1=\"old\"/><row value1=\"1\"/></variables><topology/></HARLO>",
        // No table yet, and no rows attribute: both are added.
        "<HARLO columns=\"1\"><settings>t</settings></HARLO>",
        "<HARLO columns=\"1\"/>",
        "<HARLO/>",
        // Characters of two and four bytes ahead of the table move it in the text.
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HARLO note=\"\xC2\xB5 \xF0\x9F\x98\x80\">"
        "<a>\xE2\x80\xB9\xE2\x80\xBA</a>\n <variables>\n  <var_list count=\"1\" value1=\"v\"/>\n"
        "  <row value1=\"\xC2\xB5\"/>\n </variables>\n</HARLO>\n",
        "\xEF\xBB\xBF<HARLO rows=\"1\"><variables/><b>after</b></HARLO>",
        // Only the root's first `variables` child is the table: not one in a comment, a CDATA
        // section or deeper down, nor a second one.
        "<HARLO><!-- <variables><row/></variables> --><x><variables><row value1=\"deep\"/>"
        "</variables></x><![CDATA[<variables/>]]><variables><row/></variables><variables>"
        "<row value1=\"second\"/></variables></HARLO>",
        // Attributes of the root that need escaping, a namespace, a processing instruction.
        "<?pi data?><HARLO xmlns:k=\"urn:k\" k:a=\"&quot;&amp;&lt;\" b='&#9;x&#10;'>"
        "<variables></variables></HARLO><!-- end -->",
    };
    const SplitVariablesTable* tables[] = {&filled, &empty};
    for (const SplitVariablesTable* table : tables) {
        for (const char* text : cases) {
            SCOPED_TRACE(std::string(text) + (table == &empty ? " (empty table)" : ""));
            QDomDocument expected;
            ASSERT_TRUE(expected.setContent(QByteArray(text)));
            ASSERT_TRUE(table->DumpToDom(expected));
            QByteArray written(text);
            ASSERT_TRUE(table->DumpToXmlText(written));
            QDomDocument got;
            ASSERT_TRUE(got.setContent(written)) << written.toStdString();
            EXPECT_TRUE(SameXmlContent(got, expected)) << written.toStdString() << "\n---\n"
                                                       << expected.toString(1).toStdString();
            SplitVariablesTable reread;
            reread.ReadFromXmlText(written);
            EXPECT_EQ(TableOf(reread), TableOf(*table));
        }
    }
}

// A text in another encoding is left to the tree.
TEST(XmlText, SplitTableIsNotWrittenIntoTextOfAnotherEncoding) {
    SplitVariablesTable table;
    ASSERT_TRUE(table.ReadFromXmlText(
        "<HARLO><variables><var_list count=\"1\" value1=\"a\"/><row value1=\"1\"/></variables>"
        "</HARLO>"));
    const QByteArray text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><HARLO note=\"\xB5\"><variables/></HARLO>";
    QByteArray written = text;
    EXPECT_FALSE(table.DumpToXmlText(written));
    EXPECT_EQ(written, text);
}

TEST(XmlText, SameContentAnswersAsTheTreesDo) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a x=\"1\" y=\"2\"><b>t</b></a>", "<a y=\"2\" x=\"1\">\n  <b>t</b>\n</a>"},
        {"<a x=\"1\"/>", "<a x=\"2\"/>"},
        {"<a><b/></a>", "<a><c/></a>"},
        {"<a>t&amp;u</a>", "<a>t&#38;u</a>"},
        {"<a>tu</a>", "<a>t</a>"},
        {"<a><!--c--></a>", "<a/>"},
        {"<?xml version=\"1.0\"?><a/>", "<a/>"},
        {"<a><b/><b/></a>", "<a><b/></a>"},
        {"<a x=\"1\"/>", "<a x=\"1\" y=\"\"/>"},
        {"<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?>\n<a/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " | " + c.second);
        QDomDocument first;
        QDomDocument second;
        ASSERT_TRUE(first.setContent(QByteArray(c.first)));
        ASSERT_TRUE(second.setContent(QByteArray(c.second)));
        EXPECT_EQ(SameXmlText(c.first, c.second), SameXmlContent(first, second));
    }
}

TEST(XmlText, WellFormedTextIsToldFromTheRest) {
    QString root;
    EXPECT_TRUE(IsWellFormedXml("<HARLO a=\"1\"><b/></HARLO>", &root));
    EXPECT_EQ(root, "HARLO");
    for (const char* text : {"", "<a>", "<a></b>", "<a/><b/>", "text", "<a x=1/>"})
        EXPECT_FALSE(IsWellFormedXml(text)) << text;
}

}  // namespace
}  // namespace harlo
