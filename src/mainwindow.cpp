// The window and its pages: look, layout, navigation, file pickers and message boxes.
#include "mainwindow.h"
#include "schizzo.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedLayout>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include <iostream>

namespace {

// The look of the three pages; a widget's own sheet adds to it. It is set on each page, not
// on the window: a sheet on the window would reach every dialog parented to it, and the file
// picker and the message boxes keep the platform's own look.
//
// The focus ring: a focused field or button trades 2 px of padding for a 3 px border in a
// strong blue, which stands out against the thin black line it replaces, the grey pages, the
// white fields and the green, aqua and red buttons alike. Border plus padding keep their
// width, so nothing moves when the focus does. A path field wears the same ring while a file
// it will take is dragged over it.
const char *const kStilePagina = R"(
QWidget { background-color: #d9d9d9; font-family: Arial; }
QLabel { font-size: 16px; color: black; }
QLineEdit { background-color: white; border: 1px solid black; border-radius: 6px;
            padding: 8px; font-size: 16px; min-height: 24px; }
QPushButton { font-size: 20px; font-weight: bold; border: 1px solid black;
              border-radius: 10px; padding: 10px; }
QLineEdit:focus, QLineEdit[rilascio="true"] { border: 3px solid #1565c0; padding: 6px; }
QPushButton:focus { border: 3px solid #1565c0; padding: 8px; }
)";

const char *const kStileCrediti = "color: red; font-size: 12px;";
const char *const kStileTitolo = "font-size: 28px; font-weight: bold;";

QString stilePulsante(const char *sfondo, const char *sfondoHover, const char *testo = nullptr)
{
    QString colore = testo ? QStringLiteral(" color: %1;").arg(QLatin1String(testo)) : QString();
    return QStringLiteral("QPushButton { background-color: %1;%2 }"
                          " QPushButton:hover { background-color: %3; }")
        .arg(QLatin1String(sfondo), colore, QLatin1String(sfondoHover));
}

// Enter, or the keypad's Enter, on a focused button clicks it, as Space does. Qt leaves both
// to default buttons, which would also take Enter typed in a field.
class InvioClicca : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const auto *tasto = static_cast<QKeyEvent *>(evento);
        if ((tasto->key() != Qt::Key_Return && tasto->key() != Qt::Key_Enter) ||
            (tasto->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!tasto->isAutoRepeat())
            static_cast<QPushButton *>(oggetto)->click();
        return true;
    }
};

// No button of the window reacts to Enter in a field: none is a default button.
QPushButton *nuovoPulsante(const QString &testo, QWidget *pagina)
{
    auto *btn = new QPushButton(testo, pagina);
    btn->setAutoDefault(false);
    btn->setDefault(false);
    btn->installEventFilter(new InvioClicca(btn));
    return btn;
}

QWidget *nuovaPagina(QWidget *finestra)
{
    auto *pagina = new QWidget(finestra);
    pagina->setStyleSheet(QString::fromLatin1(kStilePagina));
    return pagina;
}

// Makes `pagina` the current page and gives the keyboard focus to its first field or button,
// so the user can type (or press Space) at once.
void mostraPagina(QStackedLayout *stack, QWidget *pagina)
{
    stack->setCurrentWidget(pagina);
    for (QWidget *w = pagina->nextInFocusChain(); w != pagina && pagina->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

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

void RilascioPercorso::evidenzia(QObject *oggetto, bool acceso)
{
    auto *campo = qobject_cast<QLineEdit *>(oggetto);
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
    evidenzia(oggetto, percorso && tipo != QEvent::Drop);
    if (!percorso) {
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

// The placeholder is the field's English name; the tooltip, which stays once the field is
// filled, says in Italian what goes in it, and so does the accessible description.
QLineEdit *nuovoCampo(const QString &segnaposto, const QString &descrizione, QWidget *pagina)
{
    auto *campo = new QLineEdit(pagina);
    campo->setPlaceholderText(segnaposto);
    campo->setToolTip(descrizione);
    campo->setAccessibleDescription(descrizione);
    return campo;
}

// The picker's model writes sizes and dates by the system's locale (QFileSystemModel asks
// QLocale::system()), so under the C locale they read "27.67 KiB" and "21 Dec 2026 03:07:53"
// in an otherwise Italian dialog. Shown through this proxy they follow the program's default
// locale; everything else, sorting included, is the dialog's own model.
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
                return QLocale().formattedDataSize(file->size(origine));
            if (indice.column() == kColonnaData)
                return QLocale().toString(file->lastModified(origine), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(indice, ruolo);
    }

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
// type the system gives a folder and each kind of file the filter lists (the same names the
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
          {locale.formattedDataSize(qint64(999) * 1024 * 1024 + 1)});
    QStringList tipi;
    if (const QAbstractFileIconProvider *icone = dialogo.iconProvider())
        tipi << icone->type(QFileInfo(QDir::tempPath()));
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

const QString kTitoloRoadbook = QStringLiteral("Seleziona Roadbook");
const QString kFiltroRoadbook = QStringLiteral("JSON (*.json)");
const QString kTitoloGpx = QStringLiteral("Seleziona GPX");
const QString kFiltroGpx = QStringLiteral("GPX (*.gpx)");

} // namespace

MainWindow::MainWindow()
{
    setWindowTitle(QStringLiteral("Sentrova"));
    QIcon icona;
    icona.addFile(QStringLiteral(":/sentrova-48.png"));
    icona.addFile(QStringLiteral(":/sentrova-256.png"));
    setWindowIcon(icona);
    resize(640, 700);

    stack = new QStackedLayout(this);
    pagina_home = crea_pagina_home();
    pagina_deviazione = crea_pagina_deviazione();
    pagina_prolungamento = crea_pagina_prolungamento();
    stack->addWidget(pagina_home);
    stack->addWidget(pagina_deviazione);
    stack->addWidget(pagina_prolungamento);
    mostraPagina(stack, pagina_home);
}

QWidget *MainWindow::crea_pagina_home()
{
    auto *pagina = nuovaPagina(this);
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);

    auto *crediti = new QLabel(QStringLiteral("Sentrova · strumenti per navigatori rally"), pagina);
    crediti->setStyleSheet(QString::fromLatin1(kStileCrediti));
    layout->addWidget(crediti, 0, Qt::AlignLeft);
    layout->addSpacing(20);

    auto *deviazione = nuovoPulsante(QStringLiteral("DEVIAZIONE"), pagina);
    deviazione->setFixedHeight(130);
    deviazione->setStyleSheet(stilePulsante("#39cc63", "#32b857"));
    connect(deviazione, &QPushButton::clicked, this, &MainWindow::apri_schermata_deviazione);
    layout->addWidget(deviazione);
    layout->addSpacing(20);

    auto *prolungamento = nuovoPulsante(QStringLiteral("PROLUNGAMENTO"), pagina);
    prolungamento->setFixedHeight(130);
    prolungamento->setStyleSheet(stilePulsante("#66e6c2", "#58d1af"));
    connect(prolungamento, &QPushButton::clicked, this, &MainWindow::apri_schermata_prolungamento);
    layout->addWidget(prolungamento);

    layout->addStretch(1);
    return pagina;
}

// The part both operation pages share: the title and the rows of the two file fields.
QWidget *MainWindow::crea_pagina_operazione(const QString &titolo, QLineEdit *&campo_roadbook,
                                            QPushButton *&btn_roadbook, QLineEdit *&campo_gpx,
                                            QPushButton *&btn_gpx, QBoxLayout *&layout)
{
    auto *pagina = nuovaPagina(this);
    layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    auto *etichetta = new QLabel(titolo, pagina);
    etichetta->setStyleSheet(QString::fromLatin1(kStileTitolo));
    layout->addWidget(etichetta, 0, Qt::AlignHCenter);

    auto *rilascio = new RilascioPercorso(pagina);
    auto riga = [&](QLineEdit *&campo, QPushButton *&btn, const QString &segnaposto,
                    const QString &descrizione, const QString &scopo) {
        auto *row = new QHBoxLayout;
        campo = nuovoCampo(segnaposto, descrizione, pagina);
        btn = nuovoPulsante(QStringLiteral("..."), pagina);
        btn->setFixedSize(60, 42);
        // "..." says nothing to a screen reader: name what the button picks.
        btn->setAccessibleName(scopo);
        btn->setToolTip(scopo);
        campo->installEventFilter(rilascio);
        row->addWidget(campo);
        row->addWidget(btn);
        layout->addLayout(row);
    };
    riga(campo_roadbook, btn_roadbook, QStringLiteral("Roadbook name"),
         QStringLiteral("File del roadbook (.json)"), QStringLiteral("Scegli il roadbook"));
    riga(campo_gpx, btn_gpx, QStringLiteral("GPX name"),
         QStringLiteral("File della traccia GPX (.gpx)"), QStringLiteral("Scegli il file GPX"));
    return pagina;
}

// The stretch and the bottom row: PROCEDI, then the way back home.
void MainWindow::aggiungi_pulsanti_operazione(QBoxLayout *layout, const QString &testo_annulla,
                                              void (MainWindow::*procedi)())
{
    QWidget *pagina = layout->parentWidget();
    layout->addStretch(1);
    auto *row = new QHBoxLayout;
    auto *btn_procedi = nuovoPulsante(QStringLiteral("PROCEDI"), pagina);
    btn_procedi->setFixedHeight(70);
    btn_procedi->setStyleSheet(stilePulsante("#39cc63", "#32b857"));
    connect(btn_procedi, &QPushButton::clicked, this, procedi);
    auto *btn_annulla = nuovoPulsante(testo_annulla, pagina);
    btn_annulla->setFixedHeight(70);
    btn_annulla->setStyleSheet(stilePulsante("#e53935", "#d32f2f", "white"));
    connect(btn_annulla, &QPushButton::clicked, this, &MainWindow::torna_home);
    row->addWidget(btn_procedi);
    row->addWidget(btn_annulla);
    layout->addLayout(row);
}

QWidget *MainWindow::crea_pagina_deviazione()
{
    QBoxLayout *layout = nullptr;
    QWidget *pagina = crea_pagina_operazione(QStringLiteral("DEVIAZIONE"), campo_roadbook_dev,
                                             btn_roadbook_dev, campo_gpx_dev, btn_gpx_dev, layout);
    campo_start_dev = nuovoCampo(QStringLiteral("Start note"),
                                 QStringLiteral("Numero della nota iniziale"), pagina);
    campo_final_dev = nuovoCampo(QStringLiteral("Final note"),
                                 QStringLiteral("Numero della nota finale"), pagina);
    layout->addWidget(campo_start_dev);
    layout->addWidget(campo_final_dev);
    aggiungi_pulsanti_operazione(layout, QStringLiteral("ANNULLA/RESTART"),
                                 &MainWindow::procedi_deviazione);
    connect(btn_roadbook_dev, &QPushButton::clicked, this, &MainWindow::scegli_roadbook_dev);
    connect(btn_gpx_dev, &QPushButton::clicked, this, &MainWindow::scegli_gpx_dev);
    return pagina;
}

QWidget *MainWindow::crea_pagina_prolungamento()
{
    QBoxLayout *layout = nullptr;
    QWidget *pagina =
        crea_pagina_operazione(QStringLiteral("PROLUNGAMENTO"), campo_roadbook_prol,
                               btn_roadbook_prol, campo_gpx_prol, btn_gpx_prol, layout);
    aggiungi_pulsanti_operazione(layout, QStringLiteral("ANNULLA"),
                                 &MainWindow::procedi_prolungamento);
    connect(btn_roadbook_prol, &QPushButton::clicked, this, &MainWindow::scegli_roadbook_prol);
    connect(btn_gpx_prol, &QPushButton::clicked, this, &MainWindow::scegli_gpx_prol);
    return pagina;
}

void MainWindow::apri_schermata_deviazione()
{
    setWindowTitle(QStringLiteral("Sentrova - Deviazione"));
    mostraPagina(stack, pagina_deviazione);
}

void MainWindow::apri_schermata_prolungamento()
{
    setWindowTitle(QStringLiteral("Sentrova - Prolungamento"));
    mostraPagina(stack, pagina_prolungamento);
}

void MainWindow::torna_home()
{
    setWindowTitle(QStringLiteral("Sentrova"));
    mostraPagina(stack, pagina_home);
}

// The dialog of QFileDialog::getOpenFileName, built here so that its columns (name, size,
// type, date) can be read: it opens at 900 by 560, or the screen's free area where that is
// smaller, with columns wide enough for what they hold, and sizes and dates in Italian.
// Caption, filter, start folder (the dialog's own default) and the choice of one existing
// local file are the same as there.
void MainWindow::scegli_file(QLineEdit *campo, const QString &titolo, const QString &filtro)
{
    QFileDialog dialogo(this, titolo, QString(), filtro);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setSupportedSchemes({QStringLiteral("file")});
    dialogo.setProxyModel(new DimensioniEDateLocali(&dialogo));
    const QSize schermo = dialogo.screen() ? dialogo.screen()->availableSize() : QSize(900, 560);
    dialogo.resize(QSize(900, 560).boundedTo(schermo));
    larghezzeColonne(dialogo, filtro);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    const QString percorso = dialogo.selectedFiles().value(0);
    if (!percorso.isEmpty())
        campo->setText(percorso);
}

void MainWindow::scegli_roadbook_dev()
{
    scegli_file(campo_roadbook_dev, kTitoloRoadbook, kFiltroRoadbook);
}

void MainWindow::scegli_gpx_dev()
{
    scegli_file(campo_gpx_dev, kTitoloGpx, kFiltroGpx);
}

void MainWindow::scegli_roadbook_prol()
{
    scegli_file(campo_roadbook_prol, kTitoloRoadbook, kFiltroRoadbook);
}

void MainWindow::scegli_gpx_prol()
{
    scegli_file(campo_gpx_prol, kTitoloGpx, kFiltroGpx);
}

MainWindow::CursoreOccupato::CursoreOccupato()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

MainWindow::CursoreOccupato::~CursoreOccupato()
{
    QApplication::restoreOverrideCursor();
}

namespace {

// A message box in the middle of an operation gets the ordinary pointer while it is open.
template <typename Box> void conPuntatoreNormale(Box mostra)
{
    const bool occupato = QApplication::overrideCursor() != nullptr;
    if (occupato)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    mostra();
    if (occupato)
        QApplication::restoreOverrideCursor();
}

} // namespace

namespace {

// Qt sizes a message box by rules of its own: it wraps a text past half the screen's width,
// narrows the details to the width of a short main text, and past a fixed limit breaks a
// line anywhere, even inside a path whose end it then cuts off. Once the box has sized
// itself, its text labels get the width that their longest line needs, as far as the
// screen's free area allows. A line wider than that wraps at spaces and after path
// separators first, and inside a word only where the word alone is wider than the line.
// The labels' texts are not touched.
//
// A label lays its text out through a document when the text is selectable; whenever the
// label is resized or changed, it sets that document back to its own wrapping the next
// time it measures or paints. So the wrapping is chosen again after each such layout:
// here, and before every paint (Riquadro).
const char *const kAcapoOvunque = "sentrova_acapo_ovunque";

// The spaces of a path's folder names laid out as no-break spaces, so that a path breaks
// after its separators first. The label's text keeps its spaces, and so does what is copied
// from it: a document's plain text turns no-break spaces back into spaces.
void spaziNeiPercorsi(QTextDocument *documento)
{
    for (QTextBlock blocco = documento->begin(); blocco.isValid(); blocco = blocco.next()) {
        const QString testo = blocco.text();
        const qsizetype primo = testo.indexOf(u'/');
        const qsizetype ultimo = testo.lastIndexOf(u'/');
        for (qsizetype i = primo + 1; primo >= 0 && i < ultimo; ++i) {
            if (testo[i] != u' ')
                continue;
            QTextCursor cursore(documento);
            cursore.setPosition(blocco.position() + int(i));
            cursore.setPosition(blocco.position() + int(i) + 1, QTextCursor::KeepAnchor);
            cursore.insertText(QString(QChar::Nbsp));
        }
    }
}

// Lays the label's text out by the label's own options, then lets a line that has no other
// place to break break inside a word.
void acapoOvunque(QLabel *etichetta)
{
    (void)etichetta->heightForWidth(std::max(1, etichetta->width()));
    auto *documento = etichetta->findChild<QTextDocument *>();
    if (!documento)
        return;
    spaziNeiPercorsi(documento);
    QTextOption opzioni = documento->defaultTextOption();
    if (opzioni.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere)
        return;
    opzioni.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    documento->setDefaultTextOption(opzioni);
}

void adattaEtichette(QMessageBox &box)
{
    QList<QLabel *> etichette;
    for (QLabel *etichetta : box.findChildren<QLabel *>()) {
        if (!etichetta->text().isEmpty() && etichetta->isVisible())
            etichette << etichetta;
    }
    if (etichette.isEmpty() || !box.layout())
        return;
    const QRect schermo = box.screen()->availableGeometry();
    // What the box needs besides its text (icon, margins, the window's frame), and what its
    // labels need for their longest lines.
    const int cornice = box.frameGeometry().width() - etichette.front()->width();
    const int massima = std::max(100, schermo.width() - cornice);
    int larghezza = 0;
    for (QLabel *etichetta : etichette) {
        // Selectable, so that a path can be copied; laid out through a document, whose
        // wrapping can then be chosen.
        etichetta->setTextInteractionFlags(Qt::TextSelectableByMouse);
        etichetta->setWordWrap(false);
        etichetta->setMinimumSize(0, 0);
        larghezza = std::max(larghezza, etichetta->sizeHint().width());
    }
    larghezza = std::min(larghezza, massima);
    for (QLabel *etichetta : etichette) {
        const bool aCapo = etichetta->sizeHint().width() > larghezza;
        etichetta->setWordWrap(aCapo);
        etichetta->setProperty(kAcapoOvunque, aCapo);
        QSizePolicy politica(QSizePolicy::Minimum, QSizePolicy::Preferred);
        politica.setHeightForWidth(aCapo);
        etichetta->setSizePolicy(politica);
        etichetta->setMinimumWidth(larghezza);
        if (aCapo) {
            // As high as its lines are at that width, however the layout asks it later.
            acapoOvunque(etichetta);
            etichetta->setMinimumHeight(etichetta->heightForWidth(larghezza));
        }
        etichetta->updateGeometry();
    }
    QLayout *layout = box.layout();
    layout->invalidate();
    layout->activate();
    const int larghezza_box = layout->totalMinimumSize().width();
    const int altezza_box = layout->hasHeightForWidth() ? layout->totalHeightForWidth(larghezza_box)
                                                        : layout->totalMinimumSize().height();
    // Centred where it was, and within the screen's free area.
    QRect posto = box.frameGeometry();
    const QPoint centro = posto.center();
    posto.setSize(posto.size() - box.size() + QSize(larghezza_box, altezza_box));
    posto.moveCenter(centro);
    box.setFixedSize(larghezza_box, altezza_box);
    posto.moveLeft(std::clamp(posto.left(), schermo.left(),
                              std::max(schermo.left(), schermo.right() + 1 - posto.width())));
    posto.moveTop(std::clamp(posto.top(), schermo.top(),
                             std::max(schermo.top(), schermo.bottom() + 1 - posto.height())));
    box.move(posto.topLeft());
    // A box sizes itself again on every layout request, which the changes above have
    // posted; as after its own sizing, none is left pending.
    QCoreApplication::removePostedEvents(&box, QEvent::LayoutRequest);
}

// The standard box, its labels fitted each time it has sized itself: when it is shown and
// whenever it lays itself out again; and a wrapping label's lines chosen again before it
// paints them.
class Riquadro : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *evento) override
    {
        QMessageBox::showEvent(evento);
        adattaEtichette(*this);
        for (QLabel *etichetta : findChildren<QLabel *>())
            etichetta->installEventFilter(this);
    }

    bool event(QEvent *evento) override
    {
        const bool gestito = QMessageBox::event(evento);
        if (evento->type() == QEvent::LayoutRequest && isVisible())
            adattaEtichette(*this);
        return gestito;
    }

    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint && oggetto->property(kAcapoOvunque).toBool())
            acapoOvunque(static_cast<QLabel *>(oggetto));
        return QMessageBox::eventFilter(oggetto, evento);
    }
};

} // namespace

// Every box: the toolkit's standard modal box with its icon, title, fixed text and a single
// OK button; what can be said about the case goes below, as the informative text.
void MainWindow::mostra_messaggio(bool errore, const QString &testo, const QString &dettagli,
                                  const schizzo::Fatti *figura)
{
    conPuntatoreNormale([&] {
        Riquadro box(errore ? QMessageBox::Warning : QMessageBox::Information,
                     errore ? QStringLiteral("Errore") : QStringLiteral("OK"), testo,
                     QMessageBox::Ok, this);
        if (!dettagli.isEmpty()) {
            box.setInformativeText(dettagli);
            // Details quote the files (names, values), which must never be taken for markup.
            if (auto *etichetta =
                    box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
                etichetta->setTextFormat(Qt::PlainText);
        }
        if (figura && !errore)
            schizzo::mettiSottoIDettagli(box, schizzo::crea(*figura, &box));
        box.exec();
    });
}

void MainWindow::avviso(const QString &testo, const QString &dettagli)
{
    mostra_messaggio(true, testo, dettagli);
}

void MainWindow::mostra_esito_salvataggio(const std::optional<QString> &percorso,
                                          const QString &dettagli, const schizzo::Fatti *figura)
{
    if (!percorso) {
        avviso(QStringLiteral("Errore durante il salvataggio del nuovo JSON"));
        return;
    }
    mostra_messaggio(false, QStringLiteral("File salvato correttamente:\n") + *percorso, dettagli,
                     figura);
}

// The fields are named in the details as the page shows them, by their placeholders.
bool MainWindow::campi_compilati(std::initializer_list<const QLineEdit *> campi)
{
    QStringList vuoti;
    for (const QLineEdit *campo : campi) {
        if (campo->text().trimmed().isEmpty())
            vuoti << campo->placeholderText();
    }
    if (vuoti.isEmpty())
        return true;
    avviso(QStringLiteral("Compila tutti i campi"),
           (vuoti.size() == 1 ? QStringLiteral("Campo vuoto: ") : QStringLiteral("Campi vuoti: ")) +
               vuoti.join(QStringLiteral(", ")) + u'.');
    return false;
}

// Diagnostics: plain lines on standard output, a fixed label, one space, a value.
void MainWindow::scrivi_diagnostica(std::string_view etichetta, const std::string &valore)
{
    std::cout << etichetta << ' ' << valore << std::endl;
}
