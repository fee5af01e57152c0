/*
 * Checks that window geometry survives a save and restore, that the named pictures load, and that
 * the option tables agree with each other. Geometry is kept in QSettings under a group named by
 * the caller, together with the screen count and the primary screen's rectangle. A restore is
 * refused when either of those no longer matches. The table checks fix sizes and names, so a
 * change to a table needs a matching change here.
 */
#include "widgets/HarloImages.h"
#include "widgets/WidgetGeometry.h"
#include "widgets/tables/GuiTables.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <set>

#include "QStringPrinter.h"

namespace harlo {
namespace {

// Every test gets a settings store of its own.
class WidgetGeometryTest : public ::testing::Test {
protected:
    // The path and names affect settings objects created afterwards, so all three must be set
    // before a test makes one.
    void SetUp() override {
        ASSERT_TRUE(store_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store_.path());
        QCoreApplication::setOrganizationName("ovrin");
        QCoreApplication::setApplicationName("harlo");
    }
    QTemporaryDir store_;
};

TEST_F(WidgetGeometryTest, EmptyStoreAndNullWidgetGiveFalse) {
    QWidget widget;
    widget.resize(300, 200);
    EXPECT_FALSE(RestoreWidgetGeometry(&widget, "MainWindow"));
    EXPECT_EQ(widget.size(), QSize(300, 200));
    EXPECT_FALSE(RestoreWidgetGeometry(nullptr, "MainWindow"));
    // Saving a null widget must leave no trace, not even an empty group, which the check on the
    // groups confirms.
    SaveWidgetGeometry(nullptr, "MainWindow");
    EXPECT_FALSE(QSettings().childGroups().contains("MainWindow"));
}

TEST_F(WidgetGeometryTest, RoundTripRestoresSizeAndPosition) {
    QWidget saved;
    saved.resize(420, 310);
    saved.move(17, 23);
    SaveWidgetGeometry(&saved, "MainWindow");
    QWidget restored;
    // Starts at another size, so that 420 by 310 can only come from the store.
    restored.resize(100, 100);
    EXPECT_TRUE(RestoreWidgetGeometry(&restored, "MainWindow"));
    EXPECT_EQ(restored.size(), QSize(420, 310));
    EXPECT_EQ(restored.pos(), QPoint(17, 23));
    // Another group is untouched by this one.
    EXPECT_FALSE(RestoreWidgetGeometry(&restored, "ChannelBuilder"));
}

TEST_F(WidgetGeometryTest, ChangedScreensRefuseTheStoredGeometry) {
    QWidget saved;
    saved.resize(420, 310);
    SaveWidgetGeometry(&saved, "MainWindow");
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    struct Change {
        const char* key;
        QVariant value;
    };
    // Each row spoils one stored value: one screen too many, a primary screen one pixel wider, and
    // one moved by a pixel at the same size. Comparing sizes alone would let the last one through.
    const Change changes[] = {
        {"screens", QGuiApplication::screens().size() + 1},
        {"prim_s_geom", primary.adjusted(0, 0, 1, 0)},
        {"prim_s_geom", primary.translated(1, 0)},
    };
    for (const Change& change : changes) {
        // Saved afresh for each row, so that only this row's change separates the store from the
        // present screens.
        SaveWidgetGeometry(&saved, "MainWindow");
        QSettings().setValue(QString("MainWindow/") + change.key, change.value);
        QWidget restored;
        restored.resize(100, 100);
        EXPECT_FALSE(RestoreWidgetGeometry(&restored, "MainWindow")) << change.key;
        EXPECT_EQ(restored.size(), QSize(100, 100)) << change.key;
    }
}

TEST_F(WidgetGeometryTest, ScreensWithoutSizeOrPositionStillGiveTrue) {
    QSettings settings;
    // Only the screen values are stored here. The true result therefore means that the screens
    // matched, not that the widget was moved or resized.
    settings.setValue("Dialog/screens", QGuiApplication::screens().size());
    settings.setValue("Dialog/prim_s_geom", QGuiApplication::primaryScreen()->geometry());
    settings.sync();
    QWidget widget;
    widget.resize(120, 80);
    widget.move(5, 6);
    EXPECT_TRUE(RestoreWidgetGeometry(&widget, "Dialog"));
    EXPECT_EQ(widget.size(), QSize(120, 80));
    EXPECT_EQ(widget.pos(), QPoint(5, 6));
}

TEST(HarloImages, EveryPictureTheWindowsNameLoads) {
    InitHarloImages();
    for (const char* path :
         {":/images/file.new.png", ":images/file.open.png", ":images/file.save.png",
          ":images/file.save.as.png", ":images/file.exit.png", ":/images/folder-import.png",
          ":/images/information.png", ":/images/magnifier.png", ":/images/book-question.png",
          ":/images/bug.png", ":/images/delete.png", ":/images/layer-shape-line.png",
          ":/images/arrow-switch.png", ":/images/eye.ico", ":/images/harlo_splash1.PNG"}) {
        // A missing or unreadable picture raises no error and shows only as a null pixmap. The
        // list has paths with and without a slash after the colon, and both spellings must load.
        const QPixmap pixmap(path);
        EXPECT_FALSE(pixmap.isNull()) << path;
    }
}

// The channel builder fills options from the project by name and shows their descriptions:
// every project option must have one, and the synthesis table must not name one twice.
TEST(GuiTables, EveryProjectSynthesisOptionHasADescription) {
    std::set<QString> seen;
    for (const SynthesisProjectOption& option : SynthesisProjectOptions()) {
        EXPECT_TRUE(SynthesisOptionDescriptions().contains(option.optionName))
            << option.optionName.toStdString();
        // The second member is false when the name is already in the set, which exposes a repeated
        // option.
        EXPECT_TRUE(seen.insert(option.optionName).second) << option.optionName.toStdString();
    }
    EXPECT_EQ(SynthesisProjectOptions().size(), 17u);
    // With 17 different project options, each found among these 20 keys, three descriptions belong
    // to no project option.
    EXPECT_EQ(SynthesisOptionDescriptions().size(), 20);
    // Character-code order: capitals before small letters.
    EXPECT_EQ(SynthesisOptionDescriptions().firstKey(), "Brisvel Path=");
    EXPECT_EQ(SynthesisOptionDescriptions().lastKey(), "voltage or current");
}

TEST(GuiTables, MethodListsAndWorkFolderListsLineUp) {
    EXPECT_EQ(SignalingMethods().size(), 5);
    EXPECT_EQ(ClockingMethods().size(), 4);
    // Labels and keys are separate lists, so an entry added to one needs its counterpart in the
    // other.
    EXPECT_EQ(WorkFolderLabels().size(), WorkFolderKeys().size());
    EXPECT_EQ(VeldraSectionDefaults().size(), 24u);
    EXPECT_EQ(TerminationChoices(), QStringList({"Off", "Open", "Short", "Value"}));
}

}  // namespace
}  // namespace harlo
