#include "console/console_session.h"

#include <algorithm>
#include <string>

#include "terminal/code_page_437.h"
#include "terminal/terminal_guard.h"
#include "terminal/terminal_keys.h"

namespace vantrelo {

// A dumb terminal is written and read as a stream: nothing of it is taken over.
ConsoleSession::ConsoleSession()
    : dumbTerminal_(Terminal::namedDumb() &&
                    (Terminal::standardInputIsTerminal() || Terminal::standardOutputIsTerminal())),
      stdinRedirected_(dumbTerminal_ || !Terminal::standardInputIsTerminal()),
      stdoutRedirected_(dumbTerminal_ || !Terminal::standardOutputIsWritableTerminal()) {}

namespace {
ConsoleSession* sessionToPutBack = nullptr;
void putBackTheSession() {
    if (sessionToPutBack != nullptr) sessionToPutBack->putBack();
}

// A failed stream ends the run at once, but not while the run is already
// ending: the end names the failure itself.
bool ending = false;
void endAtStreamFailure() {
    if (!ending) endAfterStreamFailure();
}
}  // namespace

void ConsoleSession::start(std::string_view firstLine) {
    standardOutput_.onFailure(endAtStreamFailure);
    standardInput_.onFailure(endAtStreamFailure);
    // Without a terminal there is nothing to put back: every signal keeps its
    // default action, and no handler, pipe or locale is set up.
    hasTerminal_ = terminal_.open(!stdinRedirected_, !stdoutRedirected_);
    if (!firstLine.empty()) writeFirstLine(firstLine);
    if (hasTerminal_) {
        sessionToPutBack = this;
        terminalGuard::installHandlers(!stdinRedirected_, putBackTheSession);
    }
    ConsoleGeometry geometry;
    if (hasTerminal_) {
        terminal_.takeOver();
        geometry = terminal_.measureAtStart();
        if (stdinRedirected_) terminal_.giveKeysBackToTerminal();
        screen_ = std::make_unique<TerminalScreen>(terminal_, geometry.columns);
    }
    output_ = std::make_unique<ConsoleOutput>(screen_.get(), standardOutput_, stdoutRedirected_);
    output_->initConsoleOutput(geometry);

    if (stdinRedirected_) {
        standardInputKeys_ = std::make_unique<StandardInputKeys>(standardInput_, dumbTerminal_);
        input_ = std::make_unique<CalculatorInput>(*output_, *standardInputKeys_);
    } else {
        terminalKeyboard_ = std::make_unique<TerminalKeyboard>(terminal_, decoderSettingsOf(terminal_));
        input_ = std::make_unique<CalculatorInput>(*output_, *terminalKeyboard_);
    }
}

void ConsoleSession::writeFirstLine(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (dumbTerminal_) {
            appendGlyph(shown, static_cast<std::uint8_t>(c), false);  // printable ASCII only
        } else if (stdoutRedirected_) {
            shown += c;
        } else {
            appendGlyph(shown, static_cast<std::uint8_t>(c), terminal_.utf8());
        }
    }
    for (const char c : shown) standardOutput_.put(static_cast<std::uint8_t>(c));
    standardOutput_.put('\r');
    standardOutput_.put('\n');
    standardOutput_.flush();
}

// Before the start has made the console output (a first line that standard
// output could not take), there is nothing to write the end's texts with.
void ConsoleSession::writeEndText(std::string_view text) {
    if (output_) output_->putCharacters(text);
}

void ConsoleSession::writeEndLine() {
    if (!output_) return;
    output_->endLine();
    output_->flush();
}

void ConsoleSession::discardTypedKeys() {
    if (terminalKeyboard_ == nullptr) return;
    terminal_.discardTypedInput();
    terminalKeyboard_->discardTypedKeys();
}

void ConsoleSession::waitForOneKey() {
    if (terminalKeyboard_ == nullptr) return;
    for (;;) {
        const std::optional<KeyEvent> key = terminalKeyboard_->readKeyEvent(true);
        if (!key) return;
        if (key->kind == KeyEvent::Kind::terminalChanged) {
            output_->terminalChanged();
        } else if (key->kind != KeyEvent::Kind::breakKey) {
            return;
        }
    }
}

void ConsoleSession::putBack() {
    if (putBackDone_) return;
    putBackDone_ = true;
    ending = true;
    if (output_) output_->flush();
    if (!hasTerminal_) return;
    // The cursor for the shell: at the output position, where the program's
    // next character would have gone (terminal_guard.h).
    if (output_) terminalGuard::noteCursorPlace(output_->row(), std::min(output_->column(), output_->lineWidth()));
    terminal_.awaitAndDropOwedReply();
    terminalGuard::putBack();
}

}  // namespace vantrelo
