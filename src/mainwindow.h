// The one window of Sentrova: three pages (home, deviation, extension) in a stacked layout,
// the file pickers, and the two operations that splice a GPX track into a roadbook.
//
// Member definitions are split by area: mainwindow.cpp (window and pages), routefiles.cpp
// (roadbook and GPX files, result writing), deviazione.cpp and prolungamento.cpp (the two
// operations). Every check either passes or shows one warning box and gives its caller an
// empty answer; the caller then stops without a further message.
//
// Every member is Italian snake_case. The README's naming rule lists the members that the
// window's design names; all others are the program's own helpers and test seams.
#pragma once

#include "json.h"
#include "selection.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

class QLineEdit;
class QPushButton;
class QStackedLayout;
class QBoxLayout;
namespace schizzo {
struct Fatti;
}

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
    bool controlla_formato_roadbook(const json::Value &documento);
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
    // by the path rules of Windows or of POSIX systems.
    enum class Piattaforma { Posix, Windows };
#ifdef Q_OS_WIN
    static constexpr Piattaforma piattaforma_locale = Piattaforma::Windows;
#else
    static constexpr Piattaforma piattaforma_locale = Piattaforma::Posix;
#endif
    static QString percorso_risultato(const QString &percorso_roadbook, const QString &prefisso,
                                      Piattaforma piattaforma = piattaforma_locale);

    // The document's notes when it has any (an array with at least one note), else null.
    static const json::Value *note_del_documento(const json::Value &documento);
    // The one walk through the notes by which they are found: the document's notes in array
    // order, each given to `visita` with its `num` (null when it has none), until `visita`
    // gives true; the position of that note, or none.
    template <typename Visita>
    static std::optional<std::size_t> scorri_note(const json::Value &documento, Visita &&visita)
    {
        const json::Value *note = note_del_documento(documento);
        for (std::size_t i = 0; note && i < note->size(); ++i) {
            const json::Value nota = note->at(i);
            if (visita(nota, nota.find("num")))
                return i;
        }
        return std::nullopt;
    }
    // Whether the document's track counts as empty: missing, null, false, 0, "", [] or {}.
    static bool track_vuota(const json::Value &documento);
    // A note number as typed: optional sign, then decimal digits, of any length.
    static std::optional<json::Value> leggi_numero_nota(const QString &testo);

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

    // What controlla_gpx_valido found in a GPX file serves leggi_punti_gpx in the same click,
    // so that the file is read and walked once. It is kept only while a handler holds a
    // GpxDelClic, and dropped when the handler returns, on every way out.
    class GpxDelClic
    {
    public:
        explicit GpxDelClic(MainWindow &finestra);
        ~GpxDelClic();
        GpxDelClic(const GpxDelClic &) = delete;
        GpxDelClic &operator=(const GpxDelClic &) = delete;

    private:
        MainWindow &finestra_;
    };

private:
    struct GpxLetto {
        QString percorso;
        gpx::Selection selezione;
    };
    bool ricorda_gpx = false;
    std::optional<GpxLetto> gpx_letto;

    // The busy pointer for the length of an operation, put back on every way out.
    class CursoreOccupato
    {
    public:
        CursoreOccupato();
        ~CursoreOccupato();
        CursoreOccupato(const CursoreOccupato &) = delete;
        CursoreOccupato &operator=(const CursoreOccupato &) = delete;
    };

    // Shared steps of the two operations; each shows its own warning when it refuses.
    // The boxes: a warning ("Errore") or the success box ("OK"); `dettagli` says what can be
    // said about the case, and a box with nothing to add has none. A success box may show the
    // sketch of its splice below the details.
    void mostra_messaggio(bool errore, const QString &testo, const QString &dettagli,
                          const schizzo::Fatti *figura = nullptr);
    void avviso(const QString &testo, const QString &dettagli = QString());
    // Whether every field holds more than blanks; else a warning names the empty ones.
    bool campi_compilati(std::initializer_list<const QLineEdit *> campi);
    std::optional<json::Value> carica_roadbook(const QString &percorso);
    bool controlla_track_e_punti(const json::Value &documento, const json::Value &punti);
    void mostra_esito_salvataggio(const std::optional<QString> &percorso,
                                  const QString &dettagli = QString(),
                                  const schizzo::Fatti *figura = nullptr);
    static void scrivi_diagnostica(std::string_view etichetta, const std::string &valore);
    static void scrivi_diagnostica_deviazione(const json::Value &track, const json::Value &punti,
                                              std::size_t idx_start, std::size_t idx_final,
                                              std::size_t punti_nuova_track);

    std::optional<QString> salva_json(const json::Value &documento,
                                      const QString &percorso_roadbook, json::Value nuova_track,
                                      json::Value nuove_note, const QString &prefisso) const;

    // Page building blocks.
    QWidget *crea_pagina_operazione(const QString &titolo, QLineEdit *&campo_roadbook,
                                    QPushButton *&btn_roadbook, QLineEdit *&campo_gpx,
                                    QPushButton *&btn_gpx, QBoxLayout *&layout);
    void aggiungi_pulsanti_operazione(QBoxLayout *layout, const QString &testo_annulla,
                                      void (MainWindow::*procedi)());
    void scegli_file(QLineEdit *campo, const QString &titolo, const QString &filtro);
};
