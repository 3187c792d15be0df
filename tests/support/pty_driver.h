// The built program run on a pseudo-terminal of its own, driven byte by byte:
// the window size and the terminal's settings set, the cursor-position
// request answered (or not, or late, or in its 8-bit form, or a byte at a
// time), keys and signals sent when the test says, standard input a pipe
// where asked, everything the program writes read back raw, the master
// closed for a hang-up, the terminal's settings read before, during and
// after the run, and the exit status, CPU time and wake-ups of the program.
// It interprets nothing: no screen is kept, the test reads bytes.
//
// Every wait has a deadline. While the driver waits it keeps reading the
// master (unless the output is stalled), answers the position requests that
// are due and feeds standard input when asked to, so that the program never
// blocks on the driver by accident.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

namespace vantrelo::support {

using Milliseconds = std::chrono::milliseconds;

// How the driver answers each request ESC [ 6 n the program writes, on the
// input of the pty it was written to, as a terminal answers.
struct PositionReply {
    std::optional<std::string> bytes;  // none: the request goes unanswered
    Milliseconds delay{0};             // after the request is seen
    // Written one byte at a time, each in a read of its own (a few
    // milliseconds apart), as a slow link delivers it.
    bool byteByByte = false;

    // ESC [ row ; column R, or with CSI as the single byte 0x9B.
    static PositionReply at(int row, int column, Milliseconds delay = Milliseconds{0});
    static PositionReply eightBitAt(int row, int column);
    static PositionReply withheld() { return {}; }
};

struct PtyOptions {
    int columns = 80;
    int rows = 25;
    // The program's whole environment, NAME=value.
    std::vector<std::string> environment = {"TERM=xterm", "LANG=C.UTF-8"};
    // Set to SIG_IGN before the program starts (as nohup or trap '' do);
    // every other signal has its default action and none is blocked.
    std::vector<int> ignoredSignals = {};

    enum class Input {
        terminal,         // standard input the pty
        pipe,             // a pipe the driver writes, standard output the pty
        nonBlockingPipe,  // the same with O_NONBLOCK set on it by the caller
        otherTerminal,    // standard input a pty of its own (the keyboard: keys, settings,
                          // hang-up), standard output and error another (the screen, which
                          // answers the requests written to it)
        pipeBesideOtherTerminal,  // standard input a pipe, standard output and error the screen's
                                  // pty, the controlling terminal the keyboard's pty (/dev/tty
                                  // another terminal than the one written)
    };
    Input input = Input::terminal;
    // True: the program leads a new session whose controlling terminal is
    // the pty (so a hang-up sends it SIGHUP and /dev/tty is the pty). False:
    // a new session without a controlling terminal, as `setsid` leaves it.
    bool controllingTerminal = true;
    // Changes the pty's settings before the program starts (as stty would).
    std::function<void(termios&)> settings = {};
    // Written to the master before the program starts: keys typed ahead,
    // taken in by the pty's cooked settings.
    std::string typedBeforeStart = {};
    PositionReply reply = PositionReply::at(1, 1);
    // How a request written right after a move to the far corner
    // (ESC [ 999 ; 999 H) is answered: as a terminal of `corner` rows and
    // columns would, with `reply`'s delay (and one byte at a time with it).
    // None: as every other request.
    struct Size {
        int rows;
        int columns;
    };
    std::optional<Size> corner = {};
    // The program's limit of open descriptors (RLIMIT_NOFILE), where above 0.
    int descriptorLimit = 0;
    // Standard output the pty opened read-only (standard error stays the pty
    // as opened for writing).
    bool standardOutputReadOnly = false;
    // Standard output this file opened for writing (/dev/null, /dev/full),
    // where not empty; standard error stays the pty.
    std::string standardOutputFile = {};
    // Standard error a pipe nobody reads, full before the program starts:
    // the program's first write to it waits for ever.
    bool standardErrorFull = false;
    // With otherTerminal and a controlling terminal: the controlling
    // terminal (/dev/tty) is the screen's pty, not the keyboard's.
    bool screenControlling = false;
};

// How a process ended.
struct ProgramEnd {
    bool killed = false;  // by a signal, else exited
    int number = 0;       // the signal, or the exit status

    static ProgramEnd exited(int status) { return {false, status}; }
    static ProgramEnd killedBy(int signalNumber) { return {true, signalNumber}; }
    bool operator==(const ProgramEnd&) const = default;
};
void PrintTo(const ProgramEnd& end, std::ostream* out);

// What /proc says of a running process.
struct ProcessSample {
    long cpuTicks = 0;  // utime + stime, in clock ticks
    long wakeUps = 0;   // voluntary context switches: each sleep the process began
    long writeCalls = 0;  // write(2) and its kin so far, to any descriptor
    char state = '?';   // R running, S sleeping, T stopped, Z zombie, …
};

class PtyDriver {
public:
    static constexpr Milliseconds defaultTimeout{5000};

    // Opens the pty, sets its size and starts the program on it.
    explicit PtyDriver(PtyOptions options);
    // A program still running is killed (SIGKILL) and reaped.
    ~PtyDriver();
    PtyDriver(const PtyDriver&) = delete;
    PtyDriver& operator=(const PtyDriver&) = delete;

    // Writes keys to the master; false when the pty did not take them all
    // within `timeout` (the program does not read them).
    bool type(std::string_view bytes, Milliseconds timeout = defaultTimeout);
    // Writes to standard input when it is a pipe; false as for type().
    bool feed(std::string_view bytes, Milliseconds timeout = defaultTimeout);
    // From now on the driver writes `chunk` to the pipe again and again
    // whenever it can take more, as `yes` does, until closeInput().
    void feedForever(std::string chunk);
    void closeInput();

    void sendSignal(int signalNumber) const;
    // A new window size, as a terminal window resized: the kernel sends the
    // program SIGWINCH. Later position requests are answered with `reply`.
    void resize(int columns, int rows, PositionReply reply);
    // Closes the master (the keyboard's): the pty hangs up.
    void hangUp();
    // Stops reading the master (the program's writes block once the pty's
    // buffers are full), and reads again.
    void stallOutput() { stalled_ = true; }
    void resumeOutput() { stalled_ = false; }

    // Keeps the pty going until `accept` takes the output so far; false at
    // the deadline, or once the program has ended and nothing more came.
    bool waitFor(const std::function<bool(const std::string& output)>& accept, Milliseconds timeout = defaultTimeout);
    // The same until `text` appears in the output written since byte `from`.
    bool waitForOutput(std::string_view text, std::size_t from = 0, Milliseconds timeout = defaultTimeout);
    // Keeps the pty going for this long (or until the program has ended and
    // its output has been read).
    void keepGoing(Milliseconds duration);
    // The end of the program, once it has come within `timeout`.
    std::optional<ProgramEnd> waitForEnd(Milliseconds timeout = defaultTimeout);
    // When the end was seen (reaped within a few milliseconds of it).
    std::chrono::steady_clock::time_point endTime() const { return endTime_; }

    // Everything the program has written to the pty so far, raw.
    const std::string& output() const { return output_; }
    // Requests ESC [ 6 n seen so far.
    int positionRequests() const { return requests_; }

    // The pty's settings just before the program started, and now (read on
    // the slave side, which the driver keeps open; empty after a hang-up).
    const termios& settingsBefore() const { return before_; }
    std::optional<termios> settingsNow() const;
    // Sets the pty's settings, as a shell does when its job stops.
    void setSettings(const termios& settings) const;
    // The file status flags (O_NONBLOCK, …) of the pty's open file, which
    // the program shares with whoever started it: before, and now.
    int statusFlagsBefore() const { return statusFlagsBefore_; }
    int statusFlagsNow() const;
    // Bytes left in the pty's input queue for whoever reads it next, once
    // the program has ended: read with the settings switched to raw for the
    // moment, so that a partial line counts as well.
    std::string pendingInput();
    // The same for the screen's pty, where it is another (otherTerminal).
    std::string pendingScreenInput();
    // Bytes typed that the program has not read yet (FIONREAD on the slave).
    int inputQueued() const;

    pid_t processId() const { return child_; }
    // The running program as /proc shows it; none once it has ended.
    std::optional<ProcessSample> sample() const;

private:
    void start();
    // One round: poll the master, the pipe and the due replies for at most
    // `wait`, read, write, answer, reap.
    void pumpOnce(Milliseconds wait);
    void reap();
    bool writeAll(int descriptor, std::string_view bytes, Milliseconds timeout);
    std::string pendingInputOf(int slave);

    PtyOptions options_;
    int master_ = -1;  // the keyboard's pty: keys, replies, settings, the hang-up
    int slave_ = -1;
    int screenMaster_ = -1;  // the pty written to: the same one, unless otherTerminal
    int screenSlave_ = -1;
    int inputPipe_ = -1;  // the write end, when standard input is a pipe
    int fullErrorPipe_ = -1;  // the read end of standard error's full pipe, kept open and never read
    pid_t child_ = -1;
    std::optional<ProgramEnd> end_;
    std::chrono::steady_clock::time_point endTime_{};
    std::string output_;
    std::size_t scannedForRequests_ = 0;
    int requests_ = 0;
    struct DueReply {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
        bool byteByByte = false;
        std::size_t written = 0;  // of its bytes, when they go one at a time
    };
    std::vector<DueReply> repliesDue_;
    std::string feedChunk_;
    std::size_t feedOffset_ = 0;
    bool stalled_ = false;
    termios before_{};
    int statusFlagsBefore_ = 0;
};

// The differences between two sets of terminal settings, one per line;
// empty when they are the same.
std::string settingsDifference(const termios& expected, const termios& found);

// Reading the output back, without keeping a screen: the control sequences
// ESC [ parameters final in it, and the text that is left without them.
struct ControlSequence {
    std::size_t at;          // where its ESC is in the output
    std::string parameters;  // e.g. "12;1" or "?25"
    char final;              // e.g. 'H'
    // The numbers of the parameters, `missing` for an empty one.
    std::vector<int> numbers(int missing = 1) const;
};
std::vector<ControlSequence> controlSequences(std::string_view output);
// The output with every escape sequence (CSI, DCS … ST, ESC and one byte)
// and every other control byte taken out: the characters shown, in order.
std::string shownText(std::string_view output);
// "" when `shown` (a shownText, or a form of one) holds the texts in this
// order; else a message that names the first one missing.
std::string missingInOrder(const std::string& shown, const std::vector<std::string>& texts);

}  // namespace vantrelo::support
