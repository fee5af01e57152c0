/*
 * Tests the crosstalk page on its own, without the wizard around it. A map stands in for the
 * project's params and a bare table for the node page, both reached through the callbacks given to
 * the page. Start() must run first, then initializePage() fills the rows from those sources.
 */
#include "channel_builder/RunTimeValues.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/wizard/ISIXtalkPage.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

class ISIXtalkPageTest : public ::testing::Test {
protected:
    // Sets up the params and a new page. The stored ISI ports are fixed at [3 4] and [9 10], so a
    // test can tell them from an ISI path found in the node table.
    void Start(const char* p52, const char* p64, const char* p65) {
        values_ = {{52, p52}, {62, "[3 4]"}, {63, "[9 10]"}, {64, p64}, {65, p65}};
        scene_ = std::make_unique<ChannelBuilderScene>();
        page_ = std::make_unique<ISIXtalkPage>(scene_.get());
        page_->setParams({[this](int index) { return values_.value(index); },
                          [this](int index, const QString& value) { values_[index] = value; }});
        nodes_.setColumnCount(5);
        page_->setNodeSource(
            {[this] { return &nodes_; }, [] { return QStringLiteral("[1 2 3 4 5 6]"); }});
    }
    void TearDown() override {
        // The page was built on a plain pointer to the scene, so it is destroyed first.
        page_.reset();
        scene_.reset();
    }
    QString Cell(int row) const { return page_->crosstalkTable()->item(row, 0)->text(); }
    QString Header(int row) const {
        return page_->crosstalkTable()->verticalHeaderItem(row)->text();
    }

    QMap<int, QString> values_;
    QTableWidget nodes_;
    std::unique_ptr<ChannelBuilderScene> scene_;
    std::unique_ptr<ISIXtalkPage> page_;
};

TEST_F(ISIXtalkPageTest, RestoresIsiAndStoredRowsAndRaisesCount) {
    // The blank middle entry is skipped, so [7 8] pairs with the second RX entry, [13 14]. Two
    // crosstalk rows against a stored count of 1 raise it to 2.
    Start("1", "[5 6;;7 8]", "[11 12;13 14]");
    page_->initializePage();
    ASSERT_EQ(page_->crosstalkTable()->rowCount(), 3);
    EXPECT_EQ(Cell(0), QStringLiteral("[3 4]>>[9 10]"));
    EXPECT_EQ(Cell(1), QStringLiteral("[5 6]>>[11 12]"));
    EXPECT_EQ(Cell(2), QStringLiteral("[7 8]>>[13 14]"));
    EXPECT_EQ(Header(2), QStringLiteral("Xtalk2"));
    EXPECT_EQ(values_.value(52), QStringLiteral("2"));
    EXPECT_EQ(cb_data::RunTimeValue(cb_data::kCciQuantity), QStringLiteral("2"));

    // Never lowered.
    Start("5", "[5 6]", "[11 12]");
    page_->initializePage();
    EXPECT_EQ(values_.value(52), QStringLiteral("5"));
    EXPECT_EQ(cb_data::RunTimeValue(cb_data::kCciQuantity), QStringLiteral("1"));
}

TEST_F(ISIXtalkPageTest, ProposesFromTheIsiRowAndRemovesOneRow) {
    Start("0", "", "");
    nodes_.setRowCount(1);
    const char* texts[] = {"a<1 2>@(1  1)", "[1 2]", "ISI", "[7 8]", "z<1 2>@(1  3)"};
    // An ISI row in the node table wins over the stored ISI ports, so row 0 reads [1 2]>>[7 8] and
    // not [3 4]>>[9 10].
    for (int column = 0; column < 5; ++column)
        nodes_.setItem(0, column, new QTableWidgetItem(QString::fromLatin1(texts[column])));
    page_->initializePage();
    EXPECT_EQ(Cell(0), QStringLiteral("[1 2]>>[7 8]"));
    EXPECT_EQ(page_->nodeTableCopy()->item(0, 1)->text(), QStringLiteral("[1 2]"));
    for (int i = 0; i < 3; ++i) page_->addButton()->click();
    EXPECT_EQ(Cell(1), QStringLiteral("[3 4]>>[7 8]"));
    EXPECT_EQ(Cell(2), QStringLiteral("[5 6]>>[7 8]"));
    EXPECT_EQ(Cell(3), QStringLiteral("[]>>[]"));

    // Row 0 holds the ISI path and cannot be removed, so the count stays at 4.
    page_->crosstalkTable()->item(0, 0)->setSelected(true);
    page_->removeButton()->click();
    EXPECT_EQ(page_->crosstalkTable()->rowCount(), 4);
    page_->crosstalkTable()->clearSelection();
    // Taking out [5 6] moves the empty proposal up to row 2, and its header is renumbered from
    // Xtalk3 to Xtalk2.
    page_->crosstalkTable()->item(2, 0)->setSelected(true);
    page_->removeButton()->click();
    ASSERT_EQ(page_->crosstalkTable()->rowCount(), 3);
    EXPECT_EQ(Header(2), QStringLiteral("Xtalk2"));
    EXPECT_EQ(Cell(2), QStringLiteral("[]>>[]"));
}

TEST_F(ISIXtalkPageTest, PageGrabIsNotBlank) {
    Start("0", "[5 6]", "[11 12]");
    page_->initializePage();
    page_->resize(640, 420);
    // grab() renders the widget without showing it, so no window needs to be exposed.
    const QImage image = page_->grab().toImage();
    const QString shots = qEnvironmentVariable("HARLO_SHOT_DIR");
    if (!shots.isEmpty()) image.save(QDir(shots).filePath(QStringLiteral("crosstalk_page.png")));
    QSet<QRgb> colours;
    // Sampling one pixel in four each way is enough, as a blank page would give very few distinct
    // colours.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
}

}  // namespace
