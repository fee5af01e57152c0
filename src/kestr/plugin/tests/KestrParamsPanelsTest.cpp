// The CTLE and DFE tabs of a case: which fields are editable, what reaches the parameters, the
// mask over default DFE values.
#include "kestr/KestrKeywords.h"
#include "kestr/plugin/CtleParamsModel.h"
#include "kestr/plugin/CtleParamsPanel.h"
#include "kestr/plugin/DfeParamsModel.h"
#include "kestr/plugin/DfeParamsPanel.h"
#include "kestr/tests/support/KestrFixture.h"
#include "widgets/FileDialog.h"
#include "widgets/tests/support/ScriptedFileChooser.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTest>

namespace kestr_test {
namespace {

using kestr::CtleParams;
using kestr::CtleParamsModel;
using kestr::DfeParams;
using kestr::DfeParamsModel;

// The CTLE parameters start with a file and a column but no type. Tests set type_ or readOnly_
// before they build a panel, because the panel takes its first state from them.
class KestrParamsPanelsTest : public KestrFixture {
protected:
    void SetUp() override {
        chooser_ = std::make_shared<harlo::testing::ScriptedFileChooser>();
        // The chooser is set on the class, not on a panel, so it outlives a test unless TearDown
        // clears it.
        FileDialog::SetChooser(chooser_);
        ctle_ = std::make_shared<CtleParams>(log_);
        ctle_->file_ = "/data/ctle.csv";
        ctle_->column_ = "3";
    }
    void TearDown() override { FileDialog::SetChooser(nullptr); }

    // Default set "1 2" with bounds 0..5 and 1..6; custom set "3" with bounds 2..7.
    std::shared_ptr<DfeParams> Dfe(bool withDefaults, const QString& choiceLine = QString()) {
        // Lines are fed in one by one, as if read from a config, and Finalize runs once after the
        // last. An empty choiceLine leaves the choice unread, so the result then depends on which
        // sets were given.
        auto dfe = std::make_shared<DfeParams>(log_);
        if (withDefaults) {
            dfe->ReadParameter(kestr::kDfeTapLocsId, "DFE_TAP_LOCS 1 2");
            dfe->ReadParameter(kestr::kDfeStartId, "DFE_START 0 1");
            dfe->ReadParameter(kestr::kDfeEndId, "DFE_END 5 6");
            dfe->ReadParameter(kestr::kDfeStepsId, "DFE_STEPS 0.1 0.1");
        }
        dfe->ReadParameter(kestr::kDfeTapLocsCustomId, "DFE_TAP_LOCS_CUSTOM 3");
        dfe->ReadParameter(kestr::kDfeStartCustomId, "DFE_START_CUSTOM 2");
        dfe->ReadParameter(kestr::kDfeEndCustomId, "DFE_END_CUSTOM 7");
        dfe->ReadParameter(kestr::kDfeStepsCustomId, "DFE_STEPS_CUSTOM 0.5");
        if (!choiceLine.isEmpty()) dfe->ReadParameter(kestr::kDfeChoiceId, choiceLine);
        dfe->Finalize();
        return dfe;
    }
    // Texts and Enabled list the fields in the same order: placement, bounds, steps.
    static QStringList Texts(const kestr::DfeParamsPanel& panel) {
        return {panel.placementEdit()->text(), panel.boundsEdit()->text(),
                panel.stepsEdit()->text()};
    }
    static QList<bool> Enabled(const kestr::DfeParamsPanel& panel) {
        return {panel.placementEdit()->isEnabled(), panel.boundsEdit()->isEnabled(),
                panel.stepsEdit()->isEnabled()};
    }

    std::shared_ptr<harlo::testing::ScriptedFileChooser> chooser_;
    std::shared_ptr<CtleParams> ctle_;
};

TEST_F(KestrParamsPanelsTest, CtleFieldsFollowTheType) {
    // A curve file needs both the file and the column index, a parameter file only the file, and
    // no type needs neither.
    const struct {
        int type;
        bool file;
        bool index;
    } cases[] = {{CtleParams::kNone, false, false},
                 {CtleParams::kCurveFile, true, true},
                 {CtleParams::kParamFile, true, false}};
    for (const auto& c : cases) {
        ctle_->type_ = c.type;
        kestr::CtleParamsPanel panel(ctle_, nullptr, log_);
        // The combo index is compared with the type number itself, so the items must stay in the
        // order of the type constants.
        EXPECT_EQ(panel.typeCombo()->currentIndex(), c.type);
        EXPECT_EQ(panel.typeCombo()->currentText(), kestr::ctleTypeName(c.type));
        EXPECT_EQ(panel.fileEdit()->isEnabled(), c.file) << c.type;
        EXPECT_EQ(panel.indexEdit()->isEnabled(), c.index) << c.type;
        // A disabled field still shows its stored value; switching the type off does not blank it.
        EXPECT_EQ(panel.fileEdit()->text(), "/data/ctle.csv");
        EXPECT_EQ(panel.indexEdit()->text(), "3");
    }
    // Picking another type switches the fields and, once submitted, reaches the parameters.
    kestr::CtleParamsPanel panel(ctle_, nullptr, log_);
    // The loop left type_ at kParamFile, so finding kCurveFile after the submit proves that the
    // submit wrote it.
    panel.typeCombo()->setCurrentIndex(CtleParams::kCurveFile);
    EXPECT_TRUE(panel.indexEdit()->isEnabled());
    panel.indexEdit()->setText("5");
    ASSERT_TRUE(panel.mapper()->submit());
    EXPECT_EQ(ctle_->type_, CtleParams::kCurveFile);
    EXPECT_EQ(ctle_->column_, "5");
    // Types run from 0 to 2; 3 and -1 are the nearest numbers outside on either side.
    EXPECT_EQ(kestr::ctleTypeName(3), "unknown");
    EXPECT_EQ(kestr::ctleTypeName(-1), "unknown");
}

TEST_F(KestrParamsPanelsTest, CtleFromThePlatformFileCannotBeChanged) {
    ctle_->type_ = CtleParams::kCurveFile;
    // The type is one that would enable both fields, so finding them locked shows that readOnly_
    // overrides the type.
    ctle_->readOnly_ = true;
    kestr::CtleParamsPanel panel(ctle_, nullptr, log_);
    QStringList labels;
    for (QLabel* label : panel.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("CTLE data was set in the platform file, thus can't be modified."));
    // A read-only panel creates no browse button at all, rather than a disabled one.
    EXPECT_EQ(panel.browseButton(), nullptr);
    EXPECT_TRUE(panel.findChildren<QPushButton*>().isEmpty());
    EXPECT_FALSE(panel.typeCombo()->isEnabled());
    EXPECT_FALSE(panel.fileEdit()->isEnabled());
    EXPECT_FALSE(panel.indexEdit()->isEnabled());
}

TEST_F(KestrParamsPanelsTest, CtleModelCellsAndRefusedWrites) {
    CtleParamsModel model(nullptr, log_, ctle_);
    // In Fatal mode a broken model contract aborts the program, also during the writes below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.columnCount(), 3);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(model.data(model.index(0, column), Qt::ToolTipRole).toString(), "/data/ctle.csv");
    // Only a named type is stored: an unselected combo box gives -1.
    EXPECT_FALSE(model.setData(model.index(0, 0), -1));
    // 3 is one past kParamFile, the last type.
    EXPECT_FALSE(model.setData(model.index(0, 0), 3));
    // The value would be fine for this column; it is refused because only the edit role writes.
    EXPECT_FALSE(model.setData(model.index(0, 1), "x", Qt::DisplayRole));
    // The type is still the initial one, so none of the refused writes got through.
    EXPECT_EQ(ctle_->type_, CtleParams::kNone);
    EXPECT_TRUE(model.setData(model.index(0, 0), 2));
    EXPECT_EQ(ctle_->type_, CtleParams::kParamFile);
    // A model without parameters can still be built and asked: it refuses the write and returns an
    // invalid value.
    CtleParamsModel none(nullptr, log_, nullptr);
    EXPECT_FALSE(none.setData(none.index(0, 1), "x"));
    EXPECT_FALSE(none.data(none.index(0, 1)).isValid());
}

TEST_F(KestrParamsPanelsTest, CtleBrowseWritesTheChosenFile) {
    ctle_->type_ = CtleParams::kParamFile;
    kestr::CtleParamsPanel panel(ctle_, nullptr, log_);
    // No answer has been scripted yet, so the chooser acts like a cancelled dialog: the caption is
    // recorded and the file stays.
    panel.browseButton()->click();  // cancelled
    EXPECT_EQ(chooser_->Captions(), QStringList{"Open CTLE filter response File"});
    EXPECT_EQ(ctle_->file_, "/data/ctle.csv");
    chooser_->answer = dir_.filePath("filter.csve");
    panel.browseButton()->click();
    // The path is stored with the platform's separators, so the expected value needs the same
    // conversion.
    EXPECT_EQ(ctle_->file_, QDir::toNativeSeparators(dir_.filePath("filter.csve")));
    EXPECT_EQ(panel.fileEdit()->text(), ctle_->file_);
}

TEST_F(KestrParamsPanelsTest, DefaultDfeValuesAreMasked) {
    // No choice line is given; with a complete default set the choice comes out as kDefault.
    auto dfe = Dfe(true);
    ASSERT_EQ(dfe->choice(), DfeParams::kDefault);
    kestr::DfeParamsPanel panel(dfe, nullptr, log_);
    EXPECT_EQ(panel.choiceCombo()->currentIndex(), DfeParams::kDefault);
    // The mask is the same for all three fields, though their texts differ in length, such as "1
    // 2" and "0.1 0.1".
    const QString mask = "***************";
    ASSERT_EQ(mask.size(), 15);
    EXPECT_EQ(Texts(panel), (QStringList{mask, mask, mask}));
    EXPECT_EQ(Enabled(panel), (QList<bool>{false, false, false}));

    // The user steps to "Custom values": written at once, the custom texts appear editable.
    QTest::keyClick(panel.choiceCombo(), Qt::Key_Down);
    EXPECT_EQ(dfe->choice(), DfeParams::kCustom);
    // The bounds text joins each start with its end: start 2 and end 7 read "2 7".
    EXPECT_EQ(Texts(panel), (QStringList{"3", "2 7", "0.5"}));
    EXPECT_EQ(Enabled(panel), (QList<bool>{true, true, true}));
    panel.placementEdit()->setText("4 5");
    // Semicolons separate the taps: "1 8" and "2 9" are split into starts "1 2" and ends "8 9".
    panel.boundsEdit()->setText("1 8;2 9");
    ASSERT_TRUE(panel.mapper()->submit());
    EXPECT_EQ(dfe->tapLocations(DfeParams::kCustomSet), "4 5");
    EXPECT_EQ(dfe->tapStarts(DfeParams::kCustomSet), "1 2");
    EXPECT_EQ(dfe->tapEnds(DfeParams::kCustomSet), "8 9");
    // The default set is untouched by all of it.
    EXPECT_EQ(dfe->tapLocations(DfeParams::kDefaultSet), "1 2");

    // Bounds that are not start/end pairs leave the set's bounds empty.
    DfeParamsModel* model = panel.model();
    // The write itself returns true: three numbers cannot form pairs, so the old bounds are
    // replaced by nothing instead of being kept.
    EXPECT_TRUE(model->setData(model->index(0, DfeParamsModel::kBoundsColumn), "1 2 3"));
    EXPECT_EQ(panel.boundsEdit()->text(), "");
}

TEST_F(KestrParamsPanelsTest, DfeChoicesWithoutDefaults) {
    // No complete default set: "Default values" is shown but cannot be picked.
    auto dfe = Dfe(false, "DFE_CHOICE 1");
    kestr::DfeParamsPanel panel(dfe, nullptr, log_);
    // A single item can be disabled only through QStandardItemModel, the model a QComboBox has by
    // default.
    auto* items = qobject_cast<QStandardItemModel*>(panel.choiceCombo()->model());
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(panel.choiceCombo()->count(), 3);
    EXPECT_FALSE(items->item(0)->isEnabled());
    EXPECT_EQ(panel.choiceCombo()->currentIndex(), DfeParams::kCustom);
    // Up from index 1 would reach item 0, but the key skips disabled items, so the choice stays.
    QTest::keyClick(panel.choiceCombo(), Qt::Key_Up);
    EXPECT_EQ(dfe->choice(), DfeParams::kCustom);

    // Disabled: empty, locked, and text written is not kept.
    QTest::keyClick(panel.choiceCombo(), Qt::Key_Down);
    EXPECT_EQ(dfe->choice(), DfeParams::kDisabled);
    EXPECT_EQ(Texts(panel), (QStringList{"", "", ""}));
    EXPECT_EQ(Enabled(panel), (QList<bool>{false, false, false}));
    DfeParamsModel* model = panel.model();
    // The model reports success but drops the text; the custom set still holds its "3".
    EXPECT_TRUE(model->setData(model->index(0, DfeParamsModel::kLocationsColumn), "9"));
    EXPECT_EQ(dfe->tapLocations(DfeParams::kCustomSet), "3");
    // Choices outside the table are refused.
    EXPECT_FALSE(model->setData(model->index(0, DfeParamsModel::kChoiceColumn), -1));
    // 4 is the first number without a choice name, as the last check of this test shows.
    EXPECT_FALSE(model->setData(model->index(0, DfeParamsModel::kChoiceColumn), 4));
    EXPECT_EQ(dfe->choice(), DfeParams::kDisabled);

    // Undefined selects no item, and the panel leaves it undefined.
    auto undefined = Dfe(true, "DFE_CHOICE 3");
    kestr::DfeParamsPanel none(undefined, nullptr, log_);
    // The combo box has three items, 0 to 2, so choice 3 has none to select.
    EXPECT_EQ(none.choiceCombo()->currentIndex(), -1);
    // Building the panel must not write the combo's -1 back into the parameters.
    EXPECT_EQ(undefined->choice(), DfeParams::kUndefined);
    EXPECT_EQ(kestr::dfeChoiceName(3), "Undefined");
    EXPECT_EQ(kestr::dfeChoiceName(4), "unknown");
}

TEST_F(KestrParamsPanelsTest, DfeModelFace) {
    auto dfe = Dfe(true);
    DfeParamsModel model(nullptr, log_, dfe);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.data(model.index(0, 0)).toUInt(), 0u);
    // Unlike the CTLE model, this one offers no tooltip.
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.setData(model.index(0, 1), "x", Qt::DisplayRole));
    EXPECT_EQ(model.flags(model.index(0, 2)) & Qt::ItemIsEditable, Qt::ItemIsEditable);
}

TEST_F(KestrParamsPanelsTest, PanelsAreDrawn) {
    ctle_->type_ = CtleParams::kCurveFile;
    kestr::CtleParamsPanel ctle(ctle_, nullptr, log_);
    kestr::DfeParamsPanel dfe(Dfe(true), nullptr, log_);
    // The casts give the list one element type; two different panel pointers could not be deduced.
    for (QWidget* panel : {static_cast<QWidget*>(&ctle), static_cast<QWidget*>(&dfe)}) {
        panel->resize(500, 200);
        panel->show();
        const QImage image = panel->grab().toImage();
        QSet<QRgb> colours;
        // Every third pixel in both directions is enough: 500 by 200 gives 167 by 67 samples at a
        // pixel ratio of 1.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 4);
    }
}

}  // namespace
}  // namespace kestr_test
