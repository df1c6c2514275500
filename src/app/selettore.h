// The file picker: the toolkit's own dialog, opened at a size that shows its columns, with
// sizes and dates as an Italian user reads them.
#pragma once

#include <QString>

#include <optional>

class QWidget;

// The dialog of QFileDialog::getOpenFileName, built here so that its columns (name, size,
// type, date) can be read: it opens at 900 by 560, or the screen's free area where that is
// smaller, with columns wide enough for what they hold, and sizes and dates in Italian.
// Caption, filter, start folder (the dialog's own default) and the choice of one existing
// local file are the same as there. Gives the chosen path, or none when the user cancels.
std::optional<QString> scegliFileEsistente(QWidget *genitore, const QString &titolo,
                                           const QString &filtro);

// A file's size as the picker shows it: bytes below 1 KB, else KB, MB, GB with two decimals
// in the default locale's digits, 1 KB being 1,024 bytes ("1,46 KB").
QString dimensioneFile(qint64 byte);
