/*
 * Supplies the calculator's input in two ways: a prompted read that repeats until a line parses as
 * a number, and a poll that turns at most one key event into text. The line editor shares their
 * output and key source, so editing starts at the position the prompt left. The end of input and
 * the break key leave through the program-end calls instead of coming back as results.
 */
#include "console/calculator_input.h"

#include "console/message_table.h"
#include "console/program_end.h"

namespace vantrelo {
namespace {

// A character's text is that character; an extended key's, the character 0
// and its scan code.
std::string textOf(KeyEvent key) {
    // The braces build a two-character string that keeps the leading 0; made from a C string, it
    // would stop there and look like the empty "no key" text.
    if (key.kind == KeyEvent::Kind::extended) return {'\0', static_cast<char>(key.code)};
    return std::string(1, static_cast<char>(key.code));
}

}  // namespace

CalculatorInput::CalculatorInput(ConsoleOutput& output, KeyEventSource& keys)
    : output_(output), keys_(keys), editor_(output, keys) {}

double CalculatorInput::readNumberAfterPrompt(std::string_view prompt, FailurePlace place) {
    for (;;) {
        const std::string shownPrompt = std::string(prompt) + "? ";
        output_.putCharacters(shownPrompt);
        const EditOutcome edited = editor_.editLine(shownPrompt);
        if (edited.kind == EditOutcome::Kind::breakKey) breakProgram();
        if (edited.kind == EditOutcome::Kind::endOfInput) raiseRunTimeError(errorInputPastEnd, place);

        // If the terminal echoed Enter, its cursor has already moved, so only the stream column is
        // reset.
        if (keys_.echoedByTerminal()) {
            output_.lineEndedByTerminal();
        } else {
            output_.endLine();
            // With only standard output redirected, endLine went to the stream; the console, where
            // the line was typed, has to advance separately.
            if (output_.stdoutRedirected() && !keys_.redirected()) output_.lineAdvance();
        }

        const ParseOutcome parsed = parseNumberItem(edited.text);
        if (parsed.result == ParseResult::number) {
            output_.flush();
            return parsed.value;
        }
        output_.endLine();
        if (const ErrorNumber error = errorNumberOfRefusal(parsed.result); error != noError) {
            output_.putCharacters(messageOfError(error));
            output_.endLine();
        }
        output_.putCharacters(messageText(MessageKey::redoFromStart));
        output_.endLine();
    }
}

std::string CalculatorInput::pollKey() {
    if (keys_.redirected()) {
        const std::optional<KeyEvent> event = keys_.readKeyEvent(true);
        // This call must not return, since the next line dereferences the event.
        if (!event) endProgram();
        return textOf(*event);
    }
    for (;;) {
        const std::optional<KeyEvent> event = keys_.readKeyEvent(false);
        if (!event) {
            // A terminal that hung up ends the wait as the end of redirected input does.
            if (keys_.atEnd()) endProgram();
            keys_.idle();
            return {};
        }
        switch (event->kind) {
            case KeyEvent::Kind::breakKey:  // not a key for the poll: look again
            case KeyEvent::Kind::pasteBegin:
            // Inside the switch, continue goes on with the for loop, so these events never look
            // like an empty poll.
            case KeyEvent::Kind::pasteEnd: continue;
            case KeyEvent::Kind::terminalChanged:
                // New size or place from here on; nothing already shown is redrawn.
                editor_.terminalChanged();
                continue;
            case KeyEvent::Kind::character:
            case KeyEvent::Kind::extended: return textOf(*event);
        }
    }
}

ErrorNumber errorNumberOfRefusal(ParseResult result) {
    switch (result) {
        case ParseResult::overflow: return errorOverflow;
        case ParseResult::typeMismatch: return errorTypeMismatch;
        case ParseResult::number:
        case ParseResult::refused: return noError;
    }
    return noError;
}

}  // namespace vantrelo
