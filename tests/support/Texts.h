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
// The display names of the titles, by their folders, and the demo's.
struct TitleText {
    const char* folder;
    const char* name;
};
constexpr TitleText kTitleNames[] = {
    {"Pimlo", "Pimlo, L'Atelier des sciences"},
    {"Zig2", "Les Zigotos num\xE9ro 2"},
    {"Nessa", "Tessa, Le Voyage des saisons"},
};
constexpr char kDemoName[] = "Demo";

inline std::string CopyFailed(const std::string& title) {
    return "Impossible de copier les fichiers de " + title + " depuis le disque.";
}
inline std::string DiskFull(const std::string& title) {
    return "Espace disque insuffisant pour installer " + title + ".";
}
inline std::string TitleInUse(const std::string& title) {
    return title + " est en cours d'utilisation. Fermez-le, puis relancez l'installation.";
}
inline std::string InstallFailed(const std::string& title, const std::string& folder) {
    return "Impossible d'installer " + title + " dans " + folder + ".";
}
constexpr char kShutdownReason[] = "Installation en cours\x85";
inline std::string EntryFailed(const std::string& title) {
    return "Impossible d'ajouter " + title + " \xE0 la liste des programmes install\xE9s.";
}
inline std::string FolderWritable(const std::string& folder) {
    return "Impossible d'utiliser le dossier " + folder + " : d'autres utilisateurs peuvent le modifier.";
}
// The setup's and the remover's, when the name they take is held by another.
constexpr char kAlreadyRunning[] =
    "Une installation ou une suppression est d\xE9j\xE0 en cours. Recommencez lorsqu'elle sera termin\xE9" "e.";
