// The one window of Sentrova: three pages (home, deviation, extension) in a stacked layout,
// the file pickers, and the two operations that splice a GPX track into a roadbook.
//
// Member definitions are split by area: finestra.cpp (window, pages and switching),
// documenti.cpp (roadbook and GPX files, result writing), operazioni.cpp (what both
// operations share: busy pointer, boxes, refusals, empty fields, diagnostics), deviazione.cpp
// and prolungamento.cpp (the two operations). The parts the window is built of have files of
// their own: the fitted message box (riquadro), the file picker (selettore) and the drop of a
// file on a path field (rilascio). What a click comes to, its checks in their order, their
// refusals and the words of its outcome, is in src/esito/, which the command line shares; the
// members here give it the fields' texts and show what it says.
//
// A refusal is a Rifiuto value that the handler shows (rifiuta) and then stops; only the two
// file tests, controlla_json_valido and controlla_gpx_valido, show their own warning and give
// an empty answer.
//
// Every member is Italian snake_case. The README's naming rule lists the members that the
// window's design names; all others are the program's own helpers and test seams.
#pragma once

#include "app/riquadro.h"
#include "esito/esito.h"
#include "roadbook/resultfile.h"
#include "roadbook/roadbook.h"
#include "json/json.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace io {
class FileBytes;
}
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QBoxLayout;

class MainWindow : public QWidget
{
public:
    MainWindow();

    // Pages and navigation.
    QWidget *crea_pagina_home();
    QWidget *crea_pagina_deviazione();
    QWidget *crea_pagina_prolungamento();
    void apri_schermata_deviazione();
    void apri_schermata_prolungamento();
    void torna_home();

    // File pickers: each fills its field with the chosen path and leaves it alone on cancel.
    void scegli_roadbook_dev();
    void scegli_gpx_dev();
    void scegli_roadbook_prol();
    void scegli_gpx_prol();

    // Roadbook and GPX files.
    std::optional<json::Value> controlla_json_valido(const QString &percorso);
    bool nota_esiste(const json::Value &documento, const json::Value &numero) const;
    std::optional<json::Value> get_idx_nota(const json::Value &documento,
                                            const json::Value &numero) const;
    bool controlla_gpx_valido(const QString &percorso);
    json::Value leggi_punti_gpx(const QString &percorso) const;
    std::optional<QString> salva_json_deviazione(const json::Value &documento,
                                                 const QString &percorso_roadbook,
                                                 json::Value nuova_track,
                                                 json::Value nuove_note) const;
    std::optional<QString> salva_json_prolungamento(const json::Value &documento,
                                                    const QString &percorso_roadbook,
                                                    json::Value nuova_track,
                                                    json::Value nuove_note) const;

    // Where the result of a roadbook goes: its directory joined to prefix + its file name,
    // by the path rules of Windows or of POSIX systems (roadbook::resultPath).
    using Piattaforma = roadbook::Platform;
    static constexpr Piattaforma piattaforma_locale = esito::kPiattaforma;
    static QString percorso_risultato(const QString &percorso_roadbook, const QString &prefisso,
                                      Piattaforma piattaforma = piattaforma_locale);

    // A note number as typed: optional sign, then decimal digits, of any length.
    static std::optional<json::Value> leggi_numero_nota(const QString &testo);

    // A check that refuses: the warning's text, and what can be said about the case. The
    // handler shows it (rifiuta); only the two file tests show their own warnings.
    using Rifiuto = esito::Rifiuto;
    // Shows the warning of `rifiuto`, if there is one; whether there was.
    bool rifiuta(const std::optional<Rifiuto> &rifiuto);
    // What keeps the document from being a roadbook.
    static std::optional<Rifiuto> controlla_formato_roadbook(const json::Value &documento);

    // Deviation.
    void procedi_deviazione();
    // The input points before index `idx_start`, the GPX points, then the input points after
    // `idx_final`.
    static json::Value nuova_track_deviazione(const json::Value &track, const json::Value &punti,
                                              std::size_t idx_start, std::size_t idx_final);
    json::Value aggiorna_note_deviazione(const json::Value &documento,
                                         const json::Value &numero_start,
                                         const json::Value &numero_final, std::int64_t idx_start,
                                         std::int64_t idx_final, std::int64_t punti_gpx) const;

    // Extension.
    void procedi_prolungamento();
    // All input points, then the GPX points from the second on.
    static json::Value nuova_track_prolungamento(const json::Value &track,
                                                 const json::Value &punti);
    std::optional<json::Value> crea_nota_finale_prolungamento(const json::Value &documento,
                                                              const json::Value &nuova_track) const;

    QStackedLayout *stack = nullptr;
    QWidget *pagina_home = nullptr;
    QWidget *pagina_deviazione = nullptr;
    QWidget *pagina_prolungamento = nullptr;
    QLineEdit *campo_roadbook_dev = nullptr;
    QPushButton *btn_roadbook_dev = nullptr;
    QLineEdit *campo_gpx_dev = nullptr;
    QPushButton *btn_gpx_dev = nullptr;
    QLineEdit *campo_start_dev = nullptr;
    QLineEdit *campo_final_dev = nullptr;
    QLineEdit *campo_roadbook_prol = nullptr;
    QPushButton *btn_roadbook_prol = nullptr;
    QLineEdit *campo_gpx_prol = nullptr;
    QPushButton *btn_gpx_prol = nullptr;

    // One click of PROCEDI: what it reads once and two of its steps use. controlla_gpx_valido
    // reads the GPX file's points while it tests the file, and leggi_punti_gpx then gives
    // them for the same path, so the file is read and walked once. controlla_json_valido
    // keeps the roadbook's read, so that the save can check that the file is still the one
    // whose bytes the result is made from. The handler makes one at its start; it is dropped
    // when the handler returns, on every way out. Outside a click, each member reads the file
    // itself.
    class Clic
    {
    public:
        explicit Clic(MainWindow &finestra);
        ~Clic();
        Clic(const Clic &) = delete;
        Clic &operator=(const Clic &) = delete;

    private:
        friend class MainWindow;
        MainWindow &finestra_;
        struct GpxLetto {
            QString percorso;
            json::Value punti; // as leggi_punti_gpx gives them
        };
        std::optional<GpxLetto> gpx_;
        struct RoadbookLetto {
            QString percorso;
            std::shared_ptr<const io::FileBytes> lettura;
        };
        std::optional<RoadbookLetto> roadbook_;
    };

private:
    Clic *clic_ = nullptr;

    // What the steps of an operation that are the window's do here: the two file tests with
    // their own warnings, the other refusals through rifiuta, the diagnostic lines on standard
    // output.
    class Fronte : public esito::Fronte
    {
    public:
        explicit Fronte(MainWindow &finestra) : finestra_(finestra) {}
        std::optional<json::Value> roadbook(const QString &percorso) override;
        std::optional<json::Value> gpx(const QString &percorso) override;
        void rifiuta(const Rifiuto &rifiuto) override;
        void diagnostica(std::string_view etichetta, const std::string &valore) override;

    private:
        MainWindow &finestra_;
    };

    // The busy pointer for the length of an operation, put back on every way out.
    class CursoreOccupato
    {
    public:
        CursoreOccupato();
        ~CursoreOccupato();
        CursoreOccupato(const CursoreOccupato &) = delete;
        CursoreOccupato &operator=(const CursoreOccupato &) = delete;
    };

    // Shared steps of the two operations. The boxes: a warning ("Errore") or the success box
    // ("OK"); `dettagli` says what can be said about the case, and a box with nothing to add has
    // none. `aggiunta`, when given, makes a widget for the box (the sketch of a splice), which
    // goes below the details; the box owns it.
    void mostra_messaggio(bool errore, const QString &testo, const QString &dettagli,
                          const Aggiunta &aggiunta = {});
    void avviso(const QString &testo, const QString &dettagli = QString());
    // The success box shows what `aggiunta` makes below the details; a failure's warning never
    // does.
    void mostra_esito_salvataggio(const std::optional<QString> &percorso,
                                  const QString &dettagli = QString(),
                                  const Aggiunta &aggiunta = {});
    static void scrivi_diagnostica(std::string_view etichetta, const std::string &valore);

    std::optional<QString> salva_json(const json::Value &documento,
                                      const QString &percorso_roadbook, json::Value nuova_track,
                                      json::Value nuove_note, const QString &prefisso,
                                      const QLineEdit *campo_gpx) const;
    // The warning of the last save that failed, with the path it tried and why: the two
    // writers give none on failure and leave the message to their caller, which finds the
    // reason here. Cleared by each save.
    mutable std::optional<Rifiuto> salvataggio_fallito;

    // Page building blocks.
    QWidget *crea_pagina_operazione(const QString &titolo, QLineEdit *&campo_roadbook,
                                    QPushButton *&btn_roadbook, QLineEdit *&campo_gpx,
                                    QPushButton *&btn_gpx, QBoxLayout *&layout);
    void aggiungi_pulsanti_operazione(QBoxLayout *layout, const QString &testo_annulla,
                                      const QString &scopo_procedi, void (MainWindow::*procedi)());
    void scegli_file(QLineEdit *campo, const QString &titolo, const QString &filtro);
};
