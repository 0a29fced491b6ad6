#pragma once
// The program's texts as the user sees them, in Windows-1252, written out here and not loaded
// from the program, so that a wrong string table shows.

#include <string>

constexpr char kShortcutFailed[] = "Impossible de cr\xE9" "er un r\xE9pertoire dans le menu D\xE9marrer.";
constexpr char kInvalidPath[] = "Chemin invalide !";
constexpr char kInstallDone[] = "Installation termin\xE9" "e.\n\nCliquez sur l'ic\xF4ne du programme que vous "
                                "souhaitez lancer ou cliquez sur Quitter pour sortir.";
constexpr char kPleaseWait[] = "Patientez s'il vous pla\xEEt...";
constexpr char kStartMenuHint[] =
    "Pour lancer l'un des programmes, s\xE9lectionnez-le dans le groupe Quenvik du menu D\xE9marrer.";
constexpr char kResourceFailed[] = "A required resource was unavailable.";
// The display names of the three titles, in catalogue order.
constexpr const char* kTitleNames[] = {"Pimlo, L'Atelier des sciences", "Les Zigotos num\xE9ro 2",
                                       "Tessa, Le Voyage des saisons"};

inline std::string CopyFailed(const std::string& title) {
    return "Impossible de copier les fichiers de " + title + " depuis le disque.";
}
