/*
 * Runs an interactive shell inside a private tmux server and reports what it shows, by starting
 * one tmux client process per request. The constructor creates the server and returns once the
 * prompt is on screen; startProgram then writes a script into the session's temporary directory
 * and types the command that sources it. Results come back two ways: the pane, polled through view
 * and waitFor, and the files the script leaves in the directory, polled by programId and
 * waitForExit. rows_ has to match the window's height, since view uses it to split tmux's output.
 * shutDown ends the server and removes the directory.
 */
#include "tests/support/tmux_session.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrelo::support {
namespace {

using namespace std::chrono_literals;

constexpr const char* program = VANTRELO_PROGRAM;
// The constructor compares row 1 with this text less its trailing blank, so the two literals
// change together.
constexpr const char* prompt = "vt$ ";
constexpr auto pollInterval = 10ms;

// Collects everything up to end of file, which comes only when no process holds the write end
// open. An interrupted read is retried; another error ends the loop with what has arrived so far.
std::string readAll(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return text;
        }
    }
}

// The single-quoted shell word for `text`.
std::string quoted(const std::string& text) {
    std::string word = "'";
    // A quote can't be escaped inside single quotes, so the word is closed, an escaped quote added
    // and the word reopened: it's becomes 'it'\''s'.
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string makeDirectory() {
    std::string path = (std::filesystem::temp_directory_path() / "vantrelo-tmux-XXXXXX").string();
    // mkdtemp replaces the X's in place, so path holds the real name afterwards.
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + path);
    return path;
}

}  // namespace

// Looks within single rows: text that wraps onto the next row is not found.
bool shows(const PaneView& view, const std::string& text) {
    for (const std::string& row : view.rows) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

// A number outside 1 to rows.size() gives an empty string, so a condition may ask for a row that
// was not captured.
std::string PaneView::row(int number) const {
    return number >= 1 && number <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(number - 1)]
                                                                  : std::string();
}

std::string PaneView::describe() const {
    std::ostringstream text;
    text << "screen (cursor at row " << cursorRow << ", column " << cursorColumn
         << (cursorShown ? ", shown" : ", hidden") << (bellRung ? ", bell rung" : "") << "):\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text << (i + 1 < 10 ? " " : "") << i + 1 << "|" << rows[i] << "\n";
    }
    return text.str();
}

TmuxSession::TmuxSession(int columns, int rows, Shell shell) : rows_(rows) {
    static std::atomic<int> counter{0};
    // The process id separates test processes running at the same time, the counter the sessions
    // within one process.
    socketName_ = "vantrelo-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    directory_ = makeDirectory();
    std::vector<std::string> start = {"new-session", "-d", "-s", "vt", "-x", std::to_string(columns), "-y",
                                      std::to_string(rows), "env", std::string("PS1=") + prompt, "HISTFILE=", "ENV="};
    if (shell == Shell::bash) {
        start.insert(start.end(), {"bash", "--norc", "--noprofile"});
    } else {
        start.insert(start.end(), {"sh", "-i"});
    }
    tmux(start);
    const PaneView ready = waitFor([](const PaneView& v) { return v.row(1) == "vt$"; });
    if (ready.row(1) != "vt$") {
        // No destructor runs for an object whose constructor throws, so the server and directory
        // are removed here.
        shutDown();
        throw std::runtime_error("the shell did not start; " + ready.describe());
    }
}

TmuxSession::~TmuxSession() { shutDown(); }

void TmuxSession::shutDown() {
    // An empty name marks a session already shut down, which makes a second call harmless.
    if (socketName_.empty()) return;
    // tmux throws when the server no longer answers; the destructor comes through here, and an
    // exception leaving it would end the test process.
    try {
        tmux({"kill-server"});
    } catch (const std::exception&) {
        // Already gone.
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    socketName_.clear();
}

// Runs one tmux command to its end and returns its standard output. `arguments` needs at least one
// word, the command name, which the error message quotes.
std::string TmuxSession::tmux(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words = {"tmux", "-L", socketName_, "-f", "/dev/null"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, which must stay unchanged until the exec.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        unsetenv("TMUX");  // the server is ours, whatever runs the test
        execvp("tmux", argv.data());
        // Reached only if the exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test process, and 127 makes the parent throw.
        _exit(127);
    }
    // Without closing these copies, the parent would hold the write ends open itself and readAll
    // would never see the end.
    close(out[1]);
    close(err[1]);
    const std::string output = readAll(out[0]);
    const std::string errors = readAll(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("tmux " + arguments.front() + " failed: " + errors);
    }
    return output;
}

// `arguments` and `launcher` go in unquoted so that the shell splits them into words. In the inner
// sh, $0 is the pid file and "$@" the command; exec keeps the id just written, which belongs to
// the launcher where one is given. The status is written under another name and then moved, so a
// poll can't read it half written.
void TmuxSession::startProgram(const std::string& setup, const std::string& arguments, const std::string& launcher) {
    const std::string d = directory_ + "/";
    std::ofstream script(d + "run.sh");
    // The program is exec'd by a shell that writes its process id first.
    script << "stty -g > " << quoted(d + "before") << "\n"
           << setup << "\n"
           << "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " << quoted(d + "pid") << " " << launcher << " " << quoted(program) << " " << arguments << "\n"
           << "status=$?\n"
           << "stty -g > " << quoted(d + "after") << "\n"
           << "echo $status > " << quoted(d + "status.part") << "\n"
           << "mv " << quoted(d + "status.part") << " " << quoted(d + "status") << "\n";
    // Flushes the script to disk before the shell is told to read it.
    script.close();
    // With -l the text is typed literally, so Enter needs a call of its own below, where it is
    // taken as a key name.
    tmux({"send-keys", "-t", "vt", "-l", "--", ". " + quoted(d + "run.sh")});
    tmux({"send-keys", "-t", "vt", "Enter"});
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    std::vector<std::string> arguments = {"send-keys", "-t", "vt", "--"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "vt", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    // Set only after tmux has accepted the size, so a failed resize leaves the old row count in
    // force.
    rows_ = rows;
}

PaneView TmuxSession::view() const {
    // One call, so that the text and the cursor are of the same moment.
    const std::string output = tmux({"capture-pane", "-p", "-t", "vt", ";", "display", "-p", "-t", "vt",
                                     "#{cursor_x} #{cursor_y} #{cursor_flag} #{window_bell_flag}"});
    PaneView pane;
    std::istringstream lines(output);
    std::string line;
    for (int i = 0; i < rows_ && std::getline(lines, line); ++i) pane.rows.push_back(line);
    int x = -1, y = -1, shown = 0, bell = 0;
    if (!(lines >> x >> y >> shown >> bell)) throw std::runtime_error("unexpected tmux output: " + output);
    // tmux counts from 0, PaneView from 1: "4 0 1 0" is column 5 of row 1, cursor shown, no bell.
    pane.cursorColumn = x + 1;
    pane.cursorRow = y + 1;
    pane.cursorShown = shown != 0;
    pane.bellRung = bell != 0;
    return pane;
}

PaneView TmuxSession::waitFor(const std::function<bool(const PaneView&)>& accept,
                              std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        PaneView pane = view();
        // The view is read before the clock is checked, so even a zero timeout gives one. After a
        // timeout the view returned is one that `accept` refused, and the caller has to test it
        // again.
        if (accept(pane) || std::chrono::steady_clock::now() >= deadline) return pane;
        std::this_thread::sleep_for(pollInterval);
    }
}

// A file that doesn't exist yet reads as an empty string.
std::string TmuxSession::readFile(const char* name) const {
    std::ifstream file(directory_ + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<int> TmuxSession::exitStatus() const {
    std::ifstream file(directory_ + "/status");
    int status = -1;
    if (file >> status) return status;
    return std::nullopt;
}

std::optional<int> TmuxSession::waitForExit(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::optional<int> status = exitStatus();
        if (status || std::chrono::steady_clock::now() >= deadline) return status;
        std::this_thread::sleep_for(pollInterval);
    }
}

std::optional<int> TmuxSession::endWithKey(const std::string& key, bool repeat) {
    // Ten tries of 500 ms add up to the 5000 ms of the single wait.
    const int attempts = repeat ? 10 : 1;
    for (int i = 0; i < attempts; ++i) {
        sendKeys({key});
        if (const std::optional<int> status = waitForExit(repeat ? 500ms : defaultTimeout)) return status;
    }
    return std::nullopt;
}

std::optional<int> TmuxSession::programId(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::ifstream file(directory_ + "/pid");
        int id = 0;
        // The shell creates the file before echo fills it; an empty file fails this read and is
        // polled again.
        if (file >> id) return id;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(pollInterval);
    }
}

std::string TmuxSession::paneTerminal() const {
    // tmux ends its answer with a newline, which would break the shell command in
    // terminalSettings.
    std::string name = tmux({"display", "-p", "-t", "vt", "#{pane_tty}"});
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

std::string terminalSettings(const std::string& terminal) {
    // The redirection makes stty report on that device instead of the test's own input. The name
    // is not quoted, so it must be a plain path. If popen fails, the result is empty.
    std::string command = "stty -a < " + terminal, text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        ::pclose(pipe);
    }
    return text;
}

std::string TmuxSession::settingsBefore() const { return readFile("before"); }
// Written before the status file, so it is complete once exitStatus has a value.
std::string TmuxSession::settingsAfter() const { return readFile("after"); }

}  // namespace vantrelo::support
