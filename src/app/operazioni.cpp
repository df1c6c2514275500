// What both operations do around their own steps: the busy pointer, the boxes they show,
// the window's part in the steps of src/esito/, and the diagnostic lines on standard output.
#include "app/finestra.h"
#include "app/riquadro.h"

#include <QApplication>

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
                   errore ? esito::titoloErrore() : esito::titoloRiuscita(), testo, dettagli,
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
        rifiuta(salvataggio_fallito.value_or(esito::rifiutoSalvataggio()));
        return;
    }
    mostra_messaggio(false, esito::testoSalvato(*percorso), dettagli, aggiunta);
}

bool MainWindow::rifiuta(const std::optional<Rifiuto> &rifiuto)
{
    if (rifiuto)
        avviso(rifiuto->testo, rifiuto->dettagli);
    return rifiuto.has_value();
}

std::optional<json::Value> MainWindow::Fronte::roadbook(const QString &percorso)
{
    return finestra_.controlla_json_valido(percorso);
}

std::optional<json::Value> MainWindow::Fronte::gpx(const QString &percorso)
{
    if (!finestra_.controlla_gpx_valido(percorso))
        return std::nullopt;
    return finestra_.leggi_punti_gpx(percorso);
}

void MainWindow::Fronte::rifiuta(const Rifiuto &rifiuto)
{
    finestra_.rifiuta(rifiuto);
}

void MainWindow::Fronte::diagnostica(std::string_view etichetta, const std::string &valore)
{
    scrivi_diagnostica(etichetta, valore);
}

// Diagnostics: plain lines on standard output, a fixed label, one space, a value.
void MainWindow::scrivi_diagnostica(std::string_view etichetta, const std::string &valore)
{
    std::cout << etichetta << ' ' << valore << std::endl;
}
