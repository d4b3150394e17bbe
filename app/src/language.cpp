/*
 * Turns a language number and the system's tag into "en" or "de" and has the window install that
 * translation.
 */
#include "app/src/language.h"

#include "app/src/app_window.h"
#include "app/src/fatal.h"

#include <QLocale>

namespace app {

QString language_code(int language, const QString& system_tag)
{
    if (language == 1)
        return QStringLiteral("en");
    if (language == 2)
        return QStringLiteral("de");
    // With language 0, "de-AT" gives "de"; "fr-FR" or an empty tag gives "en".
    return system_tag.size() > 1 && system_tag.startsWith(QLatin1String("de")) ? QStringLiteral("de")
                                                                                : QStringLiteral("en");
}

QString system_language_tag()
{
    const auto languages = QLocale::system().uiLanguages();
    // Calling first() on an empty list is invalid.
    return languages.isEmpty() ? QString() : languages.first();
}

void select_language(AppWindow& window, int language)
{
    const auto code = language_code(language, system_language_tag());
    // The code is "en" or "de" whatever the input, so a refusal aborts as a broken invariant.
    if (!window.select_translation(code))
        broken("Failed to select translation: no texts for " + code.toStdString());
}

} // namespace app
