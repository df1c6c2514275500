// What both operations do around their own steps: the busy pointer, the boxes they show,
// the check that every field is filled, and the diagnostic lines on standard output.
#include "app/finestra.h"
#include "app/parole.h"
#include "app/riquadro.h"

#include <QApplication>
#include <QLineEdit>
#include <QStringList>

#include <iostream>

MainWindow::CursoreOccupato::CursoreOccupato()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

MainWindow::CursoreOccupato::~CursoreOccupato()
{
    QApplication::restoreOverrideCursor();
}

// Every box: the toolkit's standard modal box with its icon, title, fixed text and a single
// OK button; what can be said about the case goes below, as the informative text.
void MainWindow::mostra_messaggio(bool errore, const QString &testo, const QString &dettagli,
                                  const Aggiunta &aggiunta)
{
    mostraRiquadro(this, errore ? QMessageBox::Warning : QMessageBox::Information,
                   errore ? QStringLiteral("Errore") : QStringLiteral("OK"), testo, dettagli,
                   aggiunta);
}

void MainWindow::avviso(const QString &testo, const QString &dettagli)
{
    mostra_messaggio(true, testo, dettagli);
}

// A warning never shows a widget: one meant for the success box is not made when the save
// failed.
void MainWindow::mostra_esito_salvataggio(const std::optional<QString> &percorso,
                                          const QString &dettagli, const Aggiunta &aggiunta)
{
    if (!percorso) {
        rifiuta(Rifiuto{QStringLiteral("Errore durante il salvataggio del nuovo JSON"),
                        salvataggio_fallito
                            ? parole::salvataggioFallito(salvataggio_fallito->percorso,
                                                         salvataggio_fallito->motivo)
                            : QString()});
        return;
    }
    mostra_messaggio(false, QStringLiteral("File salvato correttamente:\n") + *percorso, dettagli,
                     aggiunta);
}

bool MainWindow::rifiuta(const std::optional<Rifiuto> &rifiuto)
{
    if (rifiuto)
        avviso(rifiuto->testo, rifiuto->dettagli);
    return rifiuto.has_value();
}

// The fields are named in the details by their Italian names.
std::optional<MainWindow::Rifiuto>
MainWindow::campi_compilati(std::initializer_list<const QLineEdit *> campi)
{
    QStringList vuoti;
    for (const QLineEdit *campo : campi) {
        if (campo->text().trimmed().isEmpty())
            vuoti << campo->property(kNomeCampo).toString();
    }
    if (vuoti.isEmpty())
        return std::nullopt;
    return Rifiuto{
        QStringLiteral("Compila tutti i campi"),
        (vuoti.size() == 1 ? QStringLiteral("Campo vuoto: ") : QStringLiteral("Campi vuoti: ")) +
            vuoti.join(QStringLiteral(", ")) + u'.'};
}

// Diagnostics: plain lines on standard output, a fixed label, one space, a value.
void MainWindow::scrivi_diagnostica(std::string_view etichetta, const std::string &valore)
{
    std::cout << etichetta << ' ' << valore << std::endl;
}
