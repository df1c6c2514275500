#include "app/selettore.h"
#include "app/schermo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace {

// The picker's model writes sizes and dates by the system's locale (QFileSystemModel asks
// QLocale::system()), so under the C locale they read "27.67 KiB" and "21 Dec 2026 03:07:53"
// in an otherwise Italian dialog. Shown through this proxy they follow the program's default
// locale, sizes in KB and MB as an organiser knows them; a folder's type is the dialog's own
// word for it in the program's language; everything else, sorting included, is the dialog's
// own model.
class DimensioniEDateLocali : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &indice, int ruolo) const override
    {
        const auto *file = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (ruolo == Qt::DisplayRole && file && indice.isValid()) {
            const QModelIndex origine = mapToSource(indice);
            if (indice.column() == kColonnaDimensione && !file->isDir(origine))
                return dimensioneFile(file->size(origine));
            if (indice.column() == kColonnaTipo && file->isDir(origine))
                return tipoCartella();
            if (indice.column() == kColonnaData)
                return QLocale().toString(file->lastModified(origine), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(indice, ruolo);
    }

    // The model names a folder's type by the icon provider, whose word Qt's Italian
    // translation lacks ("Folder"); the dialog's own word for it has one ("Cartella").
    static QString tipoCartella() { return QCoreApplication::translate("QFileDialog", "Folder"); }

    // The columns of QFileSystemModel: name, size, type, date.
    static constexpr int kColonnaDimensione = 1;
    static constexpr int kColonnaTipo = 2;
    static constexpr int kColonnaData = 3;
};

// The name column of the detail view takes the room the other columns leave, each time
// the view gets its size: when the dialog is shown at its real size and when it is resized.
// Every column's edge can still be dragged.
class NomeNelResto : public QObject
{
public:
    explicit NomeNelResto(QTreeView *vista) : QObject(vista), vista_(vista)
    {
        vista->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Resize && oggetto == vista_->viewport()) {
            QHeaderView *intestazione = vista_->header();
            int altre = 0;
            for (int colonna = 1; colonna < intestazione->count(); ++colonna) {
                if (!intestazione->isSectionHidden(colonna))
                    altre += intestazione->sectionSize(colonna);
            }
            intestazione->resizeSection(
                0, std::max(intestazione->sectionSizeHint(0), vista_->viewport()->width() - altre));
        }
        return false;
    }

private:
    QTreeView *vista_;
};

// The detail view's columns as wide as what they hold: a size of hundreds of megabytes, the
// type the picker gives a folder and each kind of file the filter lists (the same names the
// dialog shows, in the program's language), a date; the name taking what is left.
void larghezzeColonne(QFileDialog &dialogo, const QString &filtro)
{
    auto *vista = dialogo.findChild<QTreeView *>();
    if (!vista)
        return; // a dialog of the platform's own
    const QFontMetrics metrica(vista->font());
    const int margine = 2 * vista->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, vista) +
                        metrica.horizontalAdvance(u'M');
    const QLocale locale;
    QHeaderView *intestazione = vista->header();
    auto larga = [&](int colonna, const QStringList &esempi) {
        int larghezza = intestazione->sectionSizeHint(colonna);
        for (const QString &esempio : esempi)
            larghezza = std::max(larghezza, metrica.horizontalAdvance(esempio) + margine);
        intestazione->resizeSection(colonna, larghezza);
    };
    larga(DimensioniEDateLocali::kColonnaDimensione,
          {dimensioneFile(qint64(999) * 1024 * 1024 + 1)});
    QStringList tipi{DimensioniEDateLocali::tipoCartella()};
    static const QRegularExpression estensione(QStringLiteral(R"(\*\.([^\s)]+))"));
    const QMimeDatabase tipiMime;
    for (auto m = estensione.globalMatch(filtro); m.hasNext();) {
        const QMimeType tipo = tipiMime.mimeTypeForFile(QStringLiteral("x.") + m.next().captured(1),
                                                        QMimeDatabase::MatchExtension);
        tipi << (tipo.comment().isEmpty() ? tipo.name() : tipo.comment());
    }
    larga(DimensioniEDateLocali::kColonnaTipo, tipi);
    larga(
        DimensioniEDateLocali::kColonnaData,
        {locale.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat)});
    new NomeNelResto(vista);
}

} // namespace

QString dimensioneFile(qint64 byte)
{
    const QLocale locale;
    static const char *const kUnita[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    if (byte < 1024)
        return locale.formattedDataSize(byte);
    double quanti = double(byte);
    std::size_t unita = 0;
    // A unit's next one takes over from where the two decimals would show 1.024,00.
    for (quanti /= 1024; std::round(quanti * 100) >= 1024 * 100 && unita + 1 < std::size(kUnita);
         quanti /= 1024)
        ++unita;
    return locale.toString(quanti, 'f', 2) + u' ' + QLatin1String(kUnita[unita]);
}

std::optional<QString> scegliFileEsistente(QWidget *genitore, const QString &titolo,
                                           const QString &filtro)
{
    QFileDialog dialogo(genitore, titolo, QString(), filtro);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setSupportedSchemes({QStringLiteral("file")});
    dialogo.setProxyModel(new DimensioniEDateLocali(&dialogo));
    // 900 by 560, or what the screen's free area leaves of it, its frame on the screen.
    tieniNelloSchermo(&dialogo, QSize(900, 560));
    larghezzeColonne(dialogo, filtro);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString percorso = dialogo.selectedFiles().value(0);
    if (percorso.isEmpty())
        return std::nullopt;
    return percorso;
}
