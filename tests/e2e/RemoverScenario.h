#pragma once
// The titles installed by the real setup, listed and taken off through Wine's own reader and
// runner of the system's list of installed programs, which nobody here wrote; and the remover
// started by hand, as a user or another program could.

#include <string>
#include <vector>

#include "tests/e2e/Scenario.h"
#include "tests/e2e/Snapshot.h"

// The system's list of installed programs under HKLM.
constexpr char kListKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A program of the prefix started with its own command line, ended if still running at the end.
class Program {
public:
    explicit Program(std::string commandLine, const char* folder = "C:\\", HANDLE output = nullptr);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return m_process != nullptr; }
    // Its exit code once it has ended, or -1 after the timeout.
    long Exit(DWORD timeoutMs = kTimeoutMs) const;

private:
    HANDLE m_process = nullptr;
};

// Wine's programs of the system's own bitness: from a 32-bit process on 64-bit Windows,
// System32 is the 32-bit folder, and "Sysnative" the real one.
std::string SystemProgram(const char* name);

// What `uninstaller --list` prints of ours: "KEY|||DisplayName" a line, sorted, in the ANSI
// code page the titles' names are written in here.
std::vector<std::string> ListedPrograms();

// The key of a title's entry under HKLM; a 32-bit process sees the 32-bit view.
std::string EntryKeyOf(const std::string& folder);
// A value of a title's entry, read in the 32-bit view; "<none>" when there is none.
std::string EntryString(const std::string& folder, const char* name);
bool HasEntry(const std::string& folder, REGSAM view = KEY_WOW64_32KEY);
LONG SetEntryString(const std::string& folder, const char* name, const std::string& value);

// The files the system is to delete or rename at its next start, as "from|to" pairs.
std::vector<std::string> PendingRenames();

// A message box the remover shows now, other than `besides`; null when there is none.
HWND RemoverBoxNow(HWND besides = nullptr);
// The same once one shows; null after the timeout.
HWND AwaitRemoverBox(HWND besides = nullptr);

// A box of the remover's as it was shown.
struct RemoverBox {
    std::string text, caption;
    bool yesNo = false;  // Yes and No, and no OK
    std::string icon;    // which of the system's icons it showed, when asked
};
// Answers each box the remover shows until `started` ends: Yes to a question when `yes`, else
// No, and OK to any other box. The boxes in order, with their icons when `icons`.
std::vector<RemoverBox> AnswerRemoverBoxes(const Program& started, bool yes, bool icons = false);

// A setup started while the name is held says so in its one box, and ends when it is answered.
testing::AssertionResult SetupSaysBusyAndEnds();

// Every case starts and ends with nothing of ours installed, listed or due at the next start.
class RemoverScenario : public Scenario {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits for the selection of `setup`, ticks these titles and goes through to its end,
    // answering every box with OK; the boxes' texts, and what went wrong, if anything.
    std::vector<std::string> InstallThrough(SetupProcess& setup, const std::vector<std::string>& folders);
    // A whole run of the setup from `exe` with these titles ticked.
    std::vector<std::string> Install(const std::vector<std::string>& folders, const std::string& exe = "D:\\SETUP.EXE");

    // Everything on drive C: but the system's own folders.
    static Snapshot DriveC();

    // Takes the title installed as `folder` off through Wine's runner, answering its question
    // with Yes or No; the texts of the boxes after the question. The question is kept below.
    std::vector<std::string> Remove(const std::string& folder, bool yes);
    // The same through `command` started in `folder`.
    std::vector<std::string> RemoveBy(const std::string& command, const char* folder, bool yes);
    // Starts `command` and answers each box the remover shows, Yes to a question when `yes`; the
    // texts of the boxes in order, and the exit code in `code`.
    std::vector<std::string> Run(const std::string& command, long* code, bool yes = true);
    // The exit code of the remover run quietly with `arguments` after the switch.
    long Quietly(const std::string& arguments);
    // Starts the system again as Wine does (wineboot -r); its exit code.
    static long Restart();

    // Every title whose program is installed is listed, with a remover that is there, and every
    // title listed is installed.
    ::testing::AssertionResult ListIsTrue() const;

    std::string Folder(const std::string& folder) const { return root + folder; }
    std::string MenuFolder(const std::string& folder) const { return menu + "\\" + TitleName(folder); }
    static std::string Question(const std::string& folder) {
        return "Voulez-vous supprimer " + TitleName(folder) + " de votre ordinateur ?";
    }
    static std::string Removed(const std::string& name) {
        return name + InCodePage(L" a \u00E9t\u00E9 supprim\u00E9 de votre ordinateur.");
    }
    static std::string FilesKept(const std::string& folder) {
        return InCodePage(L"Les fichiers que vous avez ajout\u00E9s ou modifi\u00E9s restent dans ") + folder + ".";
    }
    static std::string NotInRoot(const std::string& name) {
        return InCodePage(L"Ce programme de d\u00E9sinstallation ne se trouve pas dans le dossier d'installation de ") +
               name + InCodePage(L" : rien n'a \u00E9t\u00E9 supprim\u00E9.");
    }

    // The install root with its trailing separator, and the remover in it.
    std::string root, remover;
    // The question the last Remove answered, and the icons of the boxes after it.
    RemoverBox question_;
    std::vector<std::string> boxIcons_;
};
