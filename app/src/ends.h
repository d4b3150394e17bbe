#pragma once

// The entry to the program's ends for what lies below the keeper (the look before an end, the `exit` that stands in
// for the C library's, the updater). The keeper takes each as it readies what it does at an end
// (database_keeper_ends.cpp); until then each does what it would with nothing readied.

#include <string>

namespace ends {

// Takes the close's steps once, on the UI thread, before whatever end follows: the loop's end, and every end that
// cannot be turned away (an `exit` from anywhere, as the toolkit's on a lost display; `std::terminate`; the
// toolkit's fatal message), with that end's line. Where the database stands nowhere else, they wait until it is
// saved. Elsewhere, and once they have run, the look before the end (`app::before_leaving`). Whether this call
// took them.
bool close_before_end(const std::string& ending = {});
// The line of an `exit` that the program did not choose: "The display is gone" where the display was lost; empty
// where nothing tells why.
std::string why_exit();
// A request to end as a signal makes it, for an end the program chose (an update installed); ends the loop at
// once where no request is taken.
void request_end();

// What the keeper does for each of the above, once it has readied it; none: what it does with nothing readied.
// Each may come on any thread.
void take_close(bool (*close)(const std::string& ending));
void take_why_exit(std::string (*why)());
void take_request(void (*request)());

} // namespace ends
