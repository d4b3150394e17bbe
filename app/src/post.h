#pragma once

// Results of worker threads come back to the UI thread only through this.

#include <functional>

namespace app {

// Queues f on the UI thread's event loop. False, with nothing queued, once the loop has ended (or before
// an application object exists): the posting thread then stops its work.
bool post(std::function<void()> f);

// Marks the event loop as ended; later posts are refused. Called by main when the loop returns.
void close_posting();

} // namespace app
