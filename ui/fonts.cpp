#include "ui/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <system_error>

#ifdef KESTAVO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <locale.h>
#endif

namespace kestavo {

void RegisterFontSubstitutes() {
    static const bool registered = [] {
        QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
        QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                                   {QStringLiteral("Liberation Serif")});
        QFont::insertSubstitutions(
            QStringLiteral("MS Sans Serif"),
            {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
             QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)registered;
}

QString InstalledFamily(const QString& family) {
    // QFontDatabase::hasFamily runs fontconfig's whole rule set on every
    // call, about a millisecond each; the list of families comes with the
    // font database, which the window loads anyway.
    static const QStringList installed = QFontDatabase::families();
    const auto isInstalled = [](const QString& name) {
        return installed.contains(name, Qt::CaseInsensitive);
    };
    if (isInstalled(family)) return family;
    for (const QString& substitute : QFont::substitutes(family))
        if (isInstalled(substitute)) return substitute;
    return family;
}

FontConfigurationReader::FontConfigurationReader() {
#ifdef KESTAVO_HAVE_FONTCONFIG
    // FcInit parses the configuration files and maps the font caches, about
    // a fifth of the window's start, while the main thread loads the
    // platform plugin and connects to the display.
    //
    // While it does, Qt sets the process's locale, and on X11 removes the
    // desktop's startup-notification id from the environment. glibc guards
    // neither against fontconfig's reads of the locale (for the numbers in
    // the configuration) and of the environment (for its paths). So the
    // thread reads numbers in a locale of its own, and a start that carries
    // an id loads fonts on the main thread as it would without this; so
    // does one where the thread cannot start.
    if (qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID")) return;
    const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (plain == locale_t(nullptr)) return;
    try {
        reader_ = std::thread([plain] {
            uselocale(plain);
            FcInit();
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(plain);
        });
    } catch (const std::system_error&) {
        freelocale(plain);
    }
#endif
}

}  // namespace kestavo
