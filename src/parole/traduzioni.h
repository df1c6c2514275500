// Qt's own Italian texts for its standard buttons and dialogs ("Apri", "Annulla" and so on),
// and the Italian locale, so that the file picker and the message boxes speak the language of
// the rest of the program.
#pragma once

#include <QString>

class QTranslator;

namespace parole {

// Where this Qt keeps its translations (qtbase_it.qm and the others).
QString cartellaTraduzioniQt();

// Makes Italian (Italy) the default locale, so that what Qt writes by the locale (the
// picker's dates and sizes) reads as the rest of the program does. Nothing written to files or
// standard output goes through the default locale: numbers there are written the C way.
void usaLocaleItaliano();

// Loads qtbase_it.qm from `cartella` and installs it in the running application, which then
// owns it. Gives the translator, or null when the file is missing or unreadable: the program
// then runs with Qt's English texts.
QTranslator *installaTraduzioniQt(const QString &cartella = cartellaTraduzioniQt());

} // namespace parole
