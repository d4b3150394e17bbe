#pragma once

// The interface language: English or German, chosen by the preference or the system locale.

#include <QString>

class AppWindow;

namespace app {

// "en" for 1, "de" for 2; otherwise "de" when the system's language tag starts with "de", else "en".
QString language_code(int language, const QString& system_tag);

// The system's preferred language tag, such as "de-DE"; empty when unknown.
QString system_language_tag();

// Installs the language's texts; fatal "Failed to select translation: {reason}" when they cannot be loaded.
void select_language(AppWindow& window, int language);

} // namespace app
