/*
 * Exercises the text form of one component outside its project: the word chosen for a type, the
 * refusals with their exact messages, and the trip from an element to file text and back.
 * Documents come from literal strings, so no test touches the disk. What ComponentFileText writes
 * has to be accepted by ComponentFromFile, which looks for the type the caller names.
 */
#include "mainwindow/ComponentFile.h"

#include <gtest/gtest.h>

namespace {

TEST(ComponentFileTest, SuffixWordByType) {
    const std::pair<const char*, const char*> cases[] = {
        {"DATA_CHANNEL", "channel"}, {"CLK_CHANNEL", "channel"}, {"TX", "tx"}, {"RX", "rx"},
        {"RRR", "component"},        {"PKG", "component"}};
    for (const auto& [type, word] : cases)
        EXPECT_EQ(ComponentFileWord(type).toStdString(), word) << type;
}

TEST(ComponentFileTest, ContentIsCheckedBeforeUse) {
    struct Case {
        const char* text;
        const char* type;
        const char* error;  // empty when the component is accepted
    };
    // The third row is a well-formed component of the wrong type: an RX is refused when TX is
    // asked for.
    const Case cases[] = {
        {"<HARLO_Component><component type='TX' name='T'/></HARLO_Component>", "TX", ""},
        {"<HARLO><component type='TX' name='T'/></HARLO>", "TX", "Not an HARLO Component file"},
        {"<HARLO_Component><component type='RX' name='R'/></HARLO_Component>", "TX",
         "Component file doesn't have a component of type TX"},
        {"<HARLO_Component/>", "PKG", "Component file doesn't have a component of type PKG"},
    };
    for (const Case& c : cases) {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QString(c.text)));
        QString error;
        const QDomElement component = ComponentFromFile(document, c.type, &error);
        // An empty `error` has the terminator as its first character, so that row expects a
        // component that is not null.
        EXPECT_EQ(component.isNull(), *c.error != 0) << c.text;
        EXPECT_EQ(error.toStdString(), c.error) << c.text;
    }
}

TEST(ComponentFileTest, TextWrapsACopyOfTheElement) {
    QDomDocument project;
    ASSERT_TRUE(project.setContent(
        QString("<HARLO><topology><component name='PKG1' type='PKG' next='-1'><param name='a'/>"
                "</component></topology></HARLO>")));
    const QDomElement element = project.elementsByTagName("component").at(0).toElement();
    QDomDocument file;
    // Appending a node that has a parent moves it in Qt's DOM, so wrapping must work on a copy or
    // the project would lose its component.
    ASSERT_TRUE(file.setContent(ComponentFileText(element)));
    const QDomElement read = ComponentFromFile(file, "PKG", nullptr);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.attribute("name"), QString("PKG1"));
    EXPECT_EQ(read.firstChildElement("param").attribute("name"), QString("a"));
    EXPECT_EQ(element.parentNode().nodeName(), QString("topology"));  // the project keeps its own
}

}  // namespace
