#include "ui/device_rows.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A window and its application, with an item placed on device pixels in a parent of its own below the window's
// content, as a bar in a view is: a window torn down takes the parent out, and the item with it.
struct Placed {
    int argc = 1;
    char name[16] = "teardown";
    char* argv[2] = { name, nullptr };
    std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(argc, argv);
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QQuickItem> parent = std::make_unique<QQuickItem>();
    std::unique_ptr<QQuickItem> item = std::make_unique<QQuickItem>();
    ui::PixelPlace* place = new ui::PixelPlace(item.get());

    Placed() {
        // Shown, so that its render loop lets go of it as the application goes.
        window->show();
        parent->setParentItem(window->contentItem());
        parent->setY(3);
        item->setParentItem(parent.get());
        place->set_top(10.3);
    }

    ~Placed() {
        item.reset();
        parent.reset();
        window.reset();
        application.reset();
    }
};

// The application may go before a window: the window then takes its items out as it is torn down, and nothing is
// left to place them on. Each way out leaves the item where it stood; while the application stands, an item out of
// its window is still placed by the application's ratio.
TEST(PixelPlace, AnItemThatLeavesItsWindowAfterTheApplicationStaysWhereItStood) {
    struct Case {
        const char* name;
        std::function<void(Placed&)> leave;
    };
    const std::vector<Case> cases {
        { "the window is torn down", [](Placed& placed) { placed.window.reset(); } },
        { "its parent leaves the window", [](Placed& placed) { placed.parent->setParentItem(nullptr); } },
        { "its place changes out of the window",
            [](Placed& placed) {
                placed.parent->setParentItem(nullptr);
                placed.place->set_top(20.6);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Placed placed;
        ASSERT_EQ(placed.item->y(), 10);
        placed.application.reset();
        c.leave(placed);
        EXPECT_EQ(placed.item->y(), 10);
    }

    Placed placed;
    placed.parent->setParentItem(nullptr);
    placed.place->set_top(20.6);
    EXPECT_EQ(placed.item->y(), 21);
}

} // namespace
