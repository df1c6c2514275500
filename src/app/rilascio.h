// Dropping a file on a path field.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QEvent;
class QMimeData;

// A file dragged from a file manager arrives as a text/uri-list: one URL a line, each line
// ended by CR LF ("file:///home/u/Tappa%201.json"). Left to itself, QLineEdit would insert
// that text and its line break at the drop point. On a path field a single local file
// replaces the whole text with its local path instead, as a pick in the file dialog would.
// Several files, or a URL that names no local file, are refused and leave the text as it was:
// the field takes one file, and guessing which of several was meant would be wrong as often
// as right. A drag that carries no URLs at all (plain text) keeps QLineEdit's own handling.
// While a file the field will take is over it, the field wears its focus ring; a refused drag
// shows nothing.
class RilascioPercorso : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    static std::optional<QString> percorsoLocale(const QMimeData *dati);
    static void evidenzia(QObject *oggetto, bool acceso);
};
