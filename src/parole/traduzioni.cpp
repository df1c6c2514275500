/*
 * Sets the default locale and installs Qt's Italian catalogue, two independent steps; the
 * application object must exist before the second.
 */
#include "parole/traduzioni.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace parole {

QString cartellaTraduzioniQt()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QTranslator *installaTraduzioniQt(const QString &cartella)
{
    auto *traduttore = new QTranslator(QCoreApplication::instance());
    // Deleting on either failure means a null result leaves no translator behind.
    if (!traduttore->load(QStringLiteral("qtbase_it"), cartella) ||
        !QCoreApplication::installTranslator(traduttore)) {
        delete traduttore;
        return nullptr;
    }
    return traduttore;
}

void usaLocaleItaliano()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

} // namespace parole
