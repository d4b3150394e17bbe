#include <QCoreApplication>
#include <gtest/gtest.h>

// The updater posts its results to the event loop, so the tests run with an application object.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
