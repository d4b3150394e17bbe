#include "BrindlowWidget/brindlow_widget.h"

extern "C" void brindlow_reload_widgets(void) {
    // No widget host on Linux: readers watch the file itself.
}
