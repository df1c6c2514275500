/*
 * Works as an event filter that sees a field's drag events before the field does and turns a
 * dropped file into the field's text. Each enter, move and drop event is judged afresh from its
 * own data, which decides both the highlight and whether the drag is accepted. The highlight is
 * kept as a property on the field itself, so the filter holds no state of its own.
 */
#include "app/rilascio.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QStyle>
#include <QUrl>
#include <QVariant>

void RilascioPercorso::evidenzia(QObject *oggetto, bool acceso)
{
    auto *campo = qobject_cast<QLineEdit *>(oggetto);
    // Move events repeat while the pointer travels, so an unchanged state skips the costly
    // restyling. A property never set reads as false.
    if (!campo || campo->property("rilascio").toBool() == acceso)
        return;
    campo->setProperty("rilascio", acceso);
    // The sheet's rules on properties are matched when the widget is polished.
    campo->style()->unpolish(campo);
    campo->style()->polish(campo);
    campo->update();
}

std::optional<QString> RilascioPercorso::percorsoLocale(const QMimeData *dati)
{
    const QList<QUrl> urls = dati->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QString percorso = urls.front().toLocalFile();
    if (percorso.isEmpty())
        return std::nullopt;
    return percorso;
}

bool RilascioPercorso::eventFilter(QObject *oggetto, QEvent *evento)
{
    const QEvent::Type tipo = evento->type();
    if (tipo == QEvent::DragLeave)
        evidenzia(oggetto, false);
    if (tipo != QEvent::DragEnter && tipo != QEvent::DragMove && tipo != QEvent::Drop)
        return false;
    // QDragEnterEvent and QDragMoveEvent derive from QDropEvent.
    auto *rilascio = static_cast<QDropEvent *>(evento);
    if (!rilascio->mimeData()->hasUrls())
        return false;
    const std::optional<QString> percorso = percorsoLocale(rilascio->mimeData());
    // A drop is not followed by a leave event, so the highlight must go out here.
    evidenzia(oggetto, percorso && tipo != QEvent::Drop);
    if (!percorso) {
        // Returning true keeps the refused event from the field, which would otherwise insert the
        // URL as text.
        rilascio->ignore();
        return true;
    }
    rilascio->acceptProposedAction();
    if (tipo != QEvent::Drop)
        return true;
    if (auto *campo = qobject_cast<QLineEdit *>(oggetto)) {
        campo->setText(*percorso);
        campo->setFocus(Qt::MouseFocusReason);
    }
    return true;
}
