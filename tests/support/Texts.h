#pragma once
// The program's texts as the user sees them, written out here and not loaded from the program,
// so that a wrong string table shows. Each is given in the code page of the test program that
// reads it: UTF-8 in one whose manifest asks for it, as the setup's does, else the system's.

#include <windows.h>

#include <string>

// `text` as the ANSI functions of this program write it.
inline std::string InCodePage(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// What this program's ANSI functions read `text` (in its code page) as.
inline std::wstring WideOf(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                             &wide[0], static_cast<int>(wide.size()))));
    return wide;
}

// `text` in UTF-8, as the host names files and as a program in UTF-8 writes it.
inline std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

inline const std::string kShortcutFailed =
    InCodePage(L"Impossible de cr\u00E9er un r\u00E9pertoire dans le menu D\u00E9marrer.");
inline const std::string kInvalidPath = "Chemin invalide !";
inline const std::string kInstallDone =
    InCodePage(L"Installation termin\u00E9e.\n\nCliquez sur l'ic\u00F4ne du programme que vous souhaitez lancer "
               L"ou cliquez sur Quitter pour sortir.");
inline const std::string kPleaseWait = InCodePage(L"Patientez s'il vous pla\u00EEt...");
inline const std::string kStartMenuHint = InCodePage(
    L"Pour lancer l'un des programmes, s\u00E9lectionnez-le dans le groupe Quenvik du menu D\u00E9marrer.");
inline const std::string kResourceFailed = "A required resource was unavailable.";
// The display names of the titles, by their folders, and the demo's.
struct TitleText {
    const char* folder;
    const wchar_t* name;
};
constexpr TitleText kTitleNames[] = {
    {"Pimlo", L"Pimlo, L'Atelier des sciences"},
    {"Zig2", L"Les Zigotos num\u00E9ro 2"},
    {"Nessa", L"Tessa, Le Voyage des saisons"},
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
inline const std::string kShutdownReason = InCodePage(L"Installation en cours\u2026");
inline std::string EntryFailed(const std::string& title) {
    return "Impossible d'ajouter " + title + InCodePage(L" \u00E0 la liste des programmes install\u00E9s.");
}
inline std::string FolderWritable(const std::string& folder) {
    return "Impossible d'utiliser le dossier " + folder + " : d'autres utilisateurs peuvent le modifier.";
}
// The setup's and the remover's, when the name they take is held by another.
inline const std::string kAlreadyRunning = InCodePage(
    L"Une installation ou une suppression est d\u00E9j\u00E0 en cours. Recommencez lorsqu'elle sera termin\u00E9e.");
