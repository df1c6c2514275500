// The window and its pages: look, layout and navigation between them.
#include "app/finestra.h"
#include "app/rilascio.h"
#include "app/schermo.h"
#include "app/selettore.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The look of the three pages; a widget's own sheet adds to it. It is set on each page, not
// on the window: a sheet on the window would reach every dialog parented to it, and the file
// picker and the message boxes keep the platform's own look.
//
// The focus ring: a focused field or button trades 2 px of padding for a 3 px border in a
// strong blue, which stands out against the thin black line it replaces, the grey pages, the
// white fields and the green, aqua and red buttons alike. Border plus padding keep their
// width, so nothing moves when the focus does. The ring is the only mark: the style's own
// rectangle around a focused button's text (outline) is not drawn. A path field wears the same ring
// while a file it will take is dragged over it.
const char *const kStilePagina = R"(
QWidget { background-color: #d9d9d9; font-family: Arial; }
QLabel { font-size: 16px; color: black; }
QLineEdit { background-color: white; border: 1px solid black; border-radius: 6px;
            padding: 8px; font-size: 16px; min-height: 24px; }
QPushButton { font-size: 20px; font-weight: bold; border: 1px solid black;
              border-radius: 10px; padding: 10px; outline: none; }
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

// What a button does, in one sentence, for the mouse and for screen readers.
void spiega(QPushButton *btn, const QString &frase)
{
    btn->setToolTip(frase);
    btn->setAccessibleDescription(frase);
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

// The placeholder is the field's English name; the tooltip, which stays once the field is
// filled, says in Italian what goes in it, and so does the accessible description. The
// messages call the fields by their Italian names (esito::kCampoRoadbook and the others).
QLineEdit *nuovoCampo(const QString &segnaposto, const QString &descrizione, QWidget *pagina)
{
    auto *campo = new QLineEdit(pagina);
    campo->setPlaceholderText(segnaposto);
    campo->setToolTip(descrizione);
    campo->setAccessibleDescription(descrizione);
    return campo;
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
    // 640 by 700, or what a smaller screen leaves, its frame on the screen.
    tieniNelloSchermo(this, QSize(640, 700));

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
    // On two lines, so that the tooltip stays narrow.
    spiega(deviazione, QStringLiteral("Sostituisce il tratto della track tra due note con la "
                                      "traccia di un file GPX:\nrimuove le note intermedie e "
                                      "sposta le successive con la strada."));
    deviazione->setFixedHeight(130);
    deviazione->setStyleSheet(stilePulsante("#39cc63", "#32b857"));
    connect(deviazione, &QPushButton::clicked, this, &MainWindow::apri_schermata_deviazione);
    layout->addWidget(deviazione);
    layout->addSpacing(20);

    auto *prolungamento = nuovoPulsante(QStringLiteral("PROLUNGAMENTO"), pagina);
    spiega(prolungamento, QStringLiteral("Aggiunge la traccia di un file GPX alla fine della "
                                         "track, con una nuova nota finale."));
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
                                              const QString &scopo_procedi,
                                              void (MainWindow::*procedi)())
{
    QWidget *pagina = layout->parentWidget();
    layout->addStretch(1);
    auto *row = new QHBoxLayout;
    auto *btn_procedi = nuovoPulsante(QStringLiteral("PROCEDI"), pagina);
    btn_procedi->setFixedHeight(70);
    spiega(btn_procedi, scopo_procedi);
    btn_procedi->setStyleSheet(stilePulsante("#39cc63", "#32b857"));
    connect(btn_procedi, &QPushButton::clicked, this, procedi);
    auto *btn_annulla = nuovoPulsante(testo_annulla, pagina);
    btn_annulla->setFixedHeight(70);
    spiega(btn_annulla,
           QStringLiteral("Torna alla pagina iniziale; i campi restano come sono stati compilati"));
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
    aggiungi_pulsanti_operazione(
        layout, QStringLiteral("ANNULLA/RESTART"),
        QStringLiteral("Esegue la deviazione e salva il file DEV_ accanto al roadbook"),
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
    aggiungi_pulsanti_operazione(
        layout, QStringLiteral("ANNULLA"),
        QStringLiteral("Esegue il prolungamento e salva il file PRL_ accanto al roadbook"),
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

// The picker fills the field with the chosen path and leaves it alone on cancel.
void MainWindow::scegli_file(QLineEdit *campo, const QString &titolo, const QString &filtro)
{
    if (const std::optional<QString> percorso = scegliFileEsistente(this, titolo, filtro))
        campo->setText(*percorso);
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
