#include "property_dialogs/tests/PropertyDialogFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace harlo {
namespace testing_support {
namespace {

using DialogGeometry = PropertyDialogTest;

// The dialog stores its geometry under its title on every resize and takes it back when a
// dialog of the same title is made, unless the screens changed in between.
TEST_F(DialogGeometry, RoundTripUnderTheTitleAndRefusals) {
    const QString title = QStringLiteral("Geometry Test");
    {
        PropertyDialog first(log_, QStringLiteral("TX"), true);
        first.setWindowTitle(title);
        first.resize(640, 710);
        first.move(30, 40);
        first.show();
        first.resize(650, 720);
    }
    {
        QSettings settings;
        settings.beginGroup(title);
        EXPECT_EQ(settings.value("size").toSize(), QSize(650, 720));
    }
    PropertyDialog second(log_, QStringLiteral("TX"), true);
    second.resize(600, 700);
    second.setWindowTitle(title);
    EXPECT_EQ(second.size(), QSize(650, 720));

    // Another primary screen: the stored geometry no longer applies.
    {
        QSettings settings;
        settings.beginGroup(title);
        settings.setValue("prim_s_geom", QRect(0, 0, 1, 1));
    }
    PropertyDialog third(log_, QStringLiteral("TX"), true);
    third.resize(600, 700);
    third.setWindowTitle(title);
    EXPECT_EQ(third.size(), QSize(600, 700));
    {
        QSettings settings;
        settings.beginGroup(title);
        settings.setValue("prim_s_geom", QGuiApplication::primaryScreen()->geometry());
        settings.setValue("screens", QGuiApplication::screens().size() + 1);
    }
    PropertyDialog fourth(log_, QStringLiteral("TX"), true);
    fourth.resize(600, 700);
    fourth.setWindowTitle(title);
    EXPECT_EQ(fourth.size(), QSize(600, 700));
}

}  // namespace
}  // namespace testing_support
}  // namespace harlo
