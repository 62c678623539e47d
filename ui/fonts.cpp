#include "ui/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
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
    static QHash<QString, QString> installed;
    if (const auto known = installed.constFind(family); known != installed.cend()) return *known;
    QString found = family;
    if (!QFontDatabase::hasFamily(family)) {
        for (const QString& substitute : QFont::substitutes(family)) {
            if (QFontDatabase::hasFamily(substitute)) {
                found = substitute;
                break;
            }
        }
    }
    installed.insert(family, found);
    return found;
}

}  // namespace kestavo
