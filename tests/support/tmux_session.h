// The built program run in a real terminal: a private tmux server with one
// pane of a fixed size, a shell in it, keys sent with send-keys, and the
// screen read back with capture-pane and display.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrelo::support {

// What the pane shows at one moment. Rows and columns count from 1.
struct PaneView {
    std::vector<std::string> rows;  // row r is rows[r - 1], trailing blanks dropped
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorShown = false;
    bool bellRung = false;  // a bell has sounded in the pane since it started

    std::string row(int number) const;
    // The screen with row numbers and the cursor, for failure messages.
    std::string describe() const;
};

// Some row of the pane shows the text.
bool shows(const PaneView& view, const std::string& text);

class TmuxSession {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    // The shell in the pane. bash puts the terminal's settings back by itself
    // after a program that died of a signal; sh (dash) does not, so tests of
    // what the program itself puts back on a signal use sh.
    enum class Shell { bash, sh };

    // A new server of its own, a pane of `columns` × `rows` running the shell
    // without start-up files, waiting at its prompt "vt$ ".
    TmuxSession(int columns, int rows, Shell shell = Shell::bash);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Has the shell run `setup` (shell commands, e.g. clearing the screen),
    // then the program with `arguments` (shell words); `stty -g` is saved just
    // before `setup` and just after the program, and then its exit status.
    // `launcher` (shell words), where given, runs the program: e.g. a
    // multiplexer that runs it inside its own window.
    void startProgram(const std::string& setup, const std::string& arguments = "", const std::string& launcher = "");

    // Key names as send-keys takes them (Enter, C-c, Left, …); an argument
    // that is no key name is sent as its characters.
    void sendKeys(const std::vector<std::string>& keys);

    // A new size for the window, as a terminal window resized.
    void resize(int columns, int rows);

    PaneView view() const;
    // Reads the pane until `accept` takes a view or `timeout` passes, and
    // gives the last view read.
    PaneView waitFor(const std::function<bool(const PaneView&)>& accept,
                     std::chrono::milliseconds timeout = defaultTimeout) const;

    // The exit status once the program has ended and the shell recorded it.
    std::optional<int> exitStatus() const;
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = defaultTimeout) const;
    // Sends `key` and waits for the end; with `repeat`, sends it again every
    // half second until the program ends (the end after an error or the break
    // discards the keys typed during its short pause).
    std::optional<int> endWithKey(const std::string& key, bool repeat);

    std::string settingsBefore() const;
    std::string settingsAfter() const;
    // The process id of the running program (it is exec'd by a shell that
    // writes its own id first), once it has started.
    std::optional<int> programId(std::chrono::milliseconds timeout = defaultTimeout) const;
    // The terminal device of the pane, e.g. for `stty -a` from outside.
    std::string paneTerminal() const;

private:
    std::string tmux(const std::vector<std::string>& arguments) const;
    std::string readFile(const char* name) const;
    void shutDown();  // the server killed, the files removed

    std::string socketName_;
    std::string directory_;
    int rows_;
};

// A terminal device's settings now, as `stty -a` shows them.
std::string terminalSettings(const std::string& terminal);

}  // namespace vantrelo::support
