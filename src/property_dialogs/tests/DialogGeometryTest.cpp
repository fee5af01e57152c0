#include "property_dialogs/DialogGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(DialogGeometry, RoundTripAndRefusals) {
    QWidget widget;
    const QString group = QStringLiteral("Geometry Test");
    EXPECT_FALSE(RestoreDialogGeometry(&widget, group)) << "nothing stored yet";
    EXPECT_FALSE(RestoreDialogGeometry(nullptr, group));

    widget.resize(640, 710);
    widget.move(30, 40);
    SaveDialogGeometry(&widget, group);
    QWidget other;
    other.resize(100, 100);
    ASSERT_TRUE(RestoreDialogGeometry(&other, group));
    EXPECT_EQ(other.size(), QSize(640, 710));

    // Another primary screen: the stored geometry no longer applies.
    {
        QSettings settings;
        settings.beginGroup(group);
        settings.setValue("prim_s_geom", QRect(0, 0, 1, 1));
    }
    QWidget third;
    third.resize(100, 100);
    EXPECT_FALSE(RestoreDialogGeometry(&third, group));
    EXPECT_EQ(third.size(), QSize(100, 100));
    {
        QSettings settings;
        settings.beginGroup(group);
        settings.setValue("prim_s_geom", QGuiApplication::primaryScreen()->geometry());
        settings.setValue("screens", QGuiApplication::screens().size() + 1);
    }
    EXPECT_FALSE(RestoreDialogGeometry(&third, group));
}

}  // namespace
