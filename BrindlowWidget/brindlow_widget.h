#pragma once

// Asks every home-screen widget of the application to reload "widget.json".
// Linux has no widget host to notify; the widget file itself is still written.

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) void brindlow_reload_widgets(void);

#ifdef __cplusplus
}
#endif
