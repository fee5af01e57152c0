/*
 * Renders a small channel through the real view and counts pixels of known colours, to prove that
 * cells, icons and arrows really reach the screen.
 */
#include "CanvasFixture.h"

#include <QImage>

namespace canvas_test {
namespace {

TEST_F(CanvasTest, GrabbedCanvasShowsCellsIconsAndArrows) {
    Open(R"(<Source type="Source"/><Sink type="Sink"/>
<Component type="Spar" row="1" column="1" model_property="Via"/>
<Component type="PhysicalTLine" row="1" column="2" model_property="Stripline"/>
<Link type="src" from_row="0" from_column="0" to_row="1" to_column="1" port_mapping="[1;1]"/>
<Link type="cascade" from_row="1" from_column="1" to_row="1" to_column="2"/>
<Link type="sink" from_row="1" from_column="2" to_row="-1" to_column="-1" port_mapping="[2;1]"/>)");
    const QImage image = view_->grab().toImage();
    ASSERT_FALSE(image.isNull());
    int green = 0;
    int red = 0;
    int blue = 0;  // the S-parameter icon
    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only exact matches count. Pixels blended at smoothed edges are missed, so the limits
            // below are loose lower bounds and not expected totals.
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::darkGreen)) ++green;
            if (c == QColor(Qt::red)) ++red;
            if (c == QColor(0x2b, 0x6c, 0xb0)) ++blue;
            if (c == QColor(Qt::black)) ++black;
        }
    }
    // The src and sink links carry a port_mapping and are drawn green; the cascade link between
    // the components has none and is drawn red.
    EXPECT_GT(green, 100);  // two mapped arrows
    EXPECT_GT(red, 20);     // the unmapped one
    EXPECT_GT(blue, 100);
    EXPECT_GT(black, 200);  // cell borders and item outlines
}

}  // namespace
}  // namespace canvas_test
