// The console of one run, wired together: the redirection flags, the terminal
// (when there is one), standard output and input, the console output, the
// key event source and the calculator's input operations. It is also what the ends of the program use
// to write their texts and to put the terminal back.
#pragma once

#include <memory>

#include "console/console_output.h"
#include "console/calculator_input.h"
#include "console/standard_input_keys.h"
#include "console/terminal_keyboard.h"
#include "terminal/standard_streams.h"
#include "terminal/terminal.h"
#include "terminal/terminal_screen.h"
#include "console/program_end.h"

namespace vantrelo {

class ConsoleSession final : public EndConsole {
public:
    ConsoleSession();

    // Takes the terminal over where the cursor stands: raw input, its size
    // and cursor position, nothing cleared. `firstLine`, when not empty, is
    // written before that with CR LF, as bytes on a redirected standard
    // output and as glyphs on the terminal (no byte of it ever a control).
    void start(std::string_view firstLine);

    ConsoleOutput& output() { return *output_; }
    CalculatorInput& input() { return *input_; }

    bool stdinRedirected() const override { return stdinRedirected_; }
    bool stdoutRedirected() const override { return stdoutRedirected_; }
    bool inputEnded() const override { return terminalKeyboard_ != nullptr && terminalKeyboard_->atEnd(); }
    void writeEndText(std::string_view text) override;
    void writeEndLine() override;
    void sendEndText() override { output_->flush(); }
    void discardTypedKeys() override;
    void waitForOneKey() override;
    void putBack() override;
    int outputFailure() const override { return standardOutput_.failure(); }
    int inputFailure() const override { return standardInput_.failure(); }

private:
    void writeFirstLine(std::string_view text);

    bool dumbTerminal_;
    bool stdinRedirected_;
    bool stdoutRedirected_;
    bool hasTerminal_ = false;
    Terminal terminal_;
    StandardOutput standardOutput_;
    StandardInput standardInput_;
    std::unique_ptr<TerminalScreen> screen_;
    std::unique_ptr<ConsoleOutput> output_;
    std::unique_ptr<TerminalKeyboard> terminalKeyboard_;
    std::unique_ptr<StandardInputKeys> standardInputKeys_;
    std::unique_ptr<CalculatorInput> input_;
    bool putBackDone_ = false;
};

}  // namespace vantrelo
