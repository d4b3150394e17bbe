#pragma once

// The self-updater's state, one field of App: the hourly release check, the offer, the download with its
// signature check, the install and the relaunch.

#include <memory>

class App;

namespace update {
class Engine;
}

class Update {
public:
    Update();
    ~Update();
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;

    // Once, after Sync::start: connects install and dismiss, starts the hourly check and checks at once.
    void start(App& app);
    // After the event loop has ended: starts the installed bundle, when an update was installed.
    void relaunch();

private:
    std::unique_ptr<update::Engine> m_engine;
};
