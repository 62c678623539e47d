#include "qt/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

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

}  // namespace kestavo
