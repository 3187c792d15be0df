#include "console/line_editor.h"

#include <algorithm>

namespace vantrelo {
namespace {

bool isWordCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

LineEditor::LineEditor(ConsoleOutput& output, KeyInput& input) : output_(output), input_(input) {}

LineEditor::Step LineEditor::stepFor(KeyEvent event) const {
    if (event.kind == KeyEvent::Kind::breakKey) return {Action::breakKey, true, 0};
    if (event.kind == KeyEvent::Kind::terminalChanged) return {Action::takeUpAgain, false, 0};
    if (event.kind == KeyEvent::Kind::pasteBegin) return {Action::pasteBegin, false, 0};
    if (event.kind == KeyEvent::Kind::pasteEnd) return {Action::pasteEnd, false, 0};
    if (event.kind == KeyEvent::Kind::extended) {
        switch (event.code) {
            case scan::ctrlLeft: return {Action::wordLeft, true, 0};
            case scan::ctrlEnd: return {Action::eraseToEnd, true, 0};
            case scan::ctrlRight: return {Action::wordRight, true, 0};
            case scan::home: return {Action::toStart, true, 0};
            case scan::end: return {Action::toEnd, true, 0};
            case scan::right: return {Action::cursorRight, true, 0};
            case scan::left: return {Action::cursorLeft, true, 0};
            case scan::insert: return {Action::switchInsert, false, 0};
            case scan::del: return {Action::del, false, 0};
            default: break;
        }
        const bool functionKey = (event.code >= scan::f1 && event.code <= scan::f10) || event.code == scan::f11 ||
                                 event.code == scan::f12;
        return {functionKey ? Action::nothing : Action::beep, false, 0};
    }
    const std::uint8_t c = event.code;
    if (input_.redirected()) {
        if (c == 0xFE) return {Action::beep, false, 0};
        if (c == 0) return {Action::place, false, 0xFE};
    }
    switch (c) {
        case 2: return {Action::wordLeft, true, 0};
        case 3: return {Action::breakKey, true, 0};
        case 5: return {Action::eraseToEnd, true, 0};
        case 6: return {Action::wordRight, true, 0};
        case 10: return {Action::nothing, true, 0};
        case 11: return {Action::toStart, true, 0};
        case 13: return {Action::accept, true, 0};
        case 14: return {Action::toEnd, true, 0};
        case 21:
        case 27: return {Action::eraseLine, true, 0};
        case 28: return {Action::cursorRight, true, 0};
        case 29: return {Action::cursorLeft, true, 0};
        case 8: return {Action::backspace, false, 0};
        case 9: return {Action::tab, false, 0};
        case 18: return {Action::switchInsert, false, 0};
        case 20: return {Action::switchKeyLine, false, 0};
        case 7:
        case 12:
        case 30:
        case 31: return {Action::beep, false, 0};
        default: return {Action::place, false, c};
    }
}

EditOutcome LineEditor::editLine(std::string_view prompt) {
    line_ = InputLine{};
    pasting_ = false;
    prompt_ = prompt;
    startRow_ = output_.row();
    startColumn_ = output_.column();
    moveCursorTo(0);

    for (;;) {
        if (!input_.redirected() && !line_.pending.empty() && !input_.keyWaiting()) placePending();
        // Each action reaches the terminal in one write, the cursor shown last.
        if (Screen* screen = output_.screen()) {
            screen->showCursor(output_.row(), output_.column(),
                               line_.insertMode ? CursorShape::block : CursorShape::underline);
        }
        output_.flush();
        const std::optional<KeyEvent> event = input_.readKeyEvent(true);
        if (Screen* screen = output_.screen()) screen->hideCursor();

        if (!event) {  // the end of a redirected standard input
            moveCursorTo(line_.text.size());
            output_.flush();
            return {EditOutcome::Kind::endOfInput, {}};
        }
        if (pasting_ && event->kind == KeyEvent::Kind::character) {
            // One past the limit is enough to know that the paste is cut.
            if (event->code >= 0x20 && event->code != 0x7F && pasted_.size() <= lineCapacity) {
                pasted_.push_back(static_cast<char>(event->code));
            }
            continue;
        }
        const Step step = stepFor(*event);
        if (step.action == Action::place) {
            if (line_.pending.size() == pendingCapacity) placePending();
            line_.pending.push_back(static_cast<char>(step.placed));
            continue;
        }
        placePending();
        if (step.endsInsert) line_.insertMode = false;

        const std::size_t length = line_.text.size();
        switch (step.action) {
            case Action::place:
            case Action::nothing: break;
            case Action::wordLeft:
                while (line_.cursor > 0 && !isWordCharacter(line_.text[line_.cursor - 1])) --line_.cursor;
                while (line_.cursor > 0 && isWordCharacter(line_.text[line_.cursor - 1])) --line_.cursor;
                moveCursorTo(line_.cursor);
                break;
            case Action::wordRight:
                while (line_.cursor < length && isWordCharacter(line_.text[line_.cursor])) ++line_.cursor;
                while (line_.cursor < length && !isWordCharacter(line_.text[line_.cursor])) ++line_.cursor;
                moveCursorTo(line_.cursor);
                break;
            case Action::eraseToEnd:
                line_.text.resize(line_.cursor);
                redraw(line_.cursor, length);
                break;
            case Action::toStart:
                line_.cursor = 0;
                moveCursorTo(0);
                break;
            case Action::toEnd:
                line_.cursor = length;
                moveCursorTo(length);
                break;
            case Action::eraseLine:
                line_.text.clear();
                line_.cursor = 0;
                redraw(0, length);
                break;
            case Action::cursorRight:
                if (line_.cursor == length) {
                    line_.pending.push_back(' ');  // typed like a character
                } else {
                    moveCursorTo(++line_.cursor);
                }
                break;
            case Action::cursorLeft:
                if (line_.cursor > 0) moveCursorTo(--line_.cursor);
                break;
            case Action::backspace:
                if (line_.cursor > 0) {
                    line_.text.erase(--line_.cursor, 1);
                    redraw(line_.cursor, length);
                } else if (length > 0) {
                    line_.text.erase(0, 1);
                    redraw(0, length);
                }
                break;
            case Action::tab: placeGroup(std::string(8 - line_.cursor % 8, ' ')); break;
            case Action::switchInsert: line_.insertMode = !line_.insertMode; break;
            case Action::switchKeyLine:
                keyLineShown_ = !keyLineShown_;
                drawKeyLine();
                break;
            case Action::del:
                if (line_.cursor < length) {
                    line_.text.erase(line_.cursor, 1);
                    redraw(line_.cursor, length);
                }
                break;
            case Action::beep: beep(); break;
            case Action::pasteBegin:
                pasting_ = true;
                pasted_.clear();
                break;
            case Action::pasteEnd: placePaste(); break;
            case Action::takeUpAgain:
                terminalChanged();
                showPromptAndLineAgain();
                break;
            case Action::breakKey:
                moveCursorTo(length);
                output_.flush();
                return {EditOutcome::Kind::breakKey, {}};
            case Action::accept:
                moveCursorTo(length);
                // Sent with the line end that follows it.
                if (output_.stdoutRedirected() && !input_.echoedByTerminal()) output_.putCharacters(line_.text);
                return {EditOutcome::Kind::accepted, line_.text};
        }
    }
}

void LineEditor::placePending() {
    if (line_.pending.empty()) return;
    const std::string group = std::move(line_.pending);
    line_.pending.clear();
    placeGroup(group);
}

void LineEditor::placeGroup(const std::string& group) {
    const std::size_t length = line_.text.size();
    const std::size_t grown =
        line_.insertMode ? length + group.size() : std::max(length, line_.cursor + group.size());
    if (grown > lineCapacity) {
        beep();
        return;
    }
    const std::size_t from = line_.cursor;
    if (line_.insertMode) {
        line_.text.insert(from, group);
    } else {
        line_.text.replace(from, std::min(group.size(), length - from), group);
    }
    line_.cursor += group.size();
    redraw(from, length);
}

void LineEditor::placePaste() {
    if (!pasting_) return;
    pasting_ = false;
    const std::size_t length = line_.text.size();
    const std::size_t room =
        line_.insertMode ? lineCapacity - length : lineCapacity - line_.cursor;  // overwriting reaches to the limit
    std::string group = std::move(pasted_);
    pasted_.clear();
    const bool cut = group.size() > room;
    if (cut) group.resize(room);
    if (!group.empty()) placeGroup(group);
    if (cut) beep();
}

void LineEditor::beep() { output_.ringBell(); }

void LineEditor::drawKeyLine() {
    const int width = output_.lineWidth();
    std::string row(static_cast<std::size_t>(width), ' ');
    if (keyLineShown_) {
        // Keys of 8 columns: the number, a label cell (empty here) and a blank.
        for (int key = 1; key <= width / 8; ++key) {
            const std::string number = std::to_string(key);
            row.replace(static_cast<std::size_t>((key - 1) * 8), number.size(), number);
        }
    }
    for (int column = 1; column <= width; ++column) {
        output_.consoleShow(output_.screenRows(), column, static_cast<std::uint8_t>(row[static_cast<std::size_t>(column - 1)]));
    }
}

namespace {

// Division rounding toward minus infinity, for the positions of the prompt.
int floorDivide(long a, int b) {
    const long quotient = a / b;
    return static_cast<int>(a % b != 0 && a < 0 ? quotient - 1 : quotient);
}

}  // namespace

int LineEditor::rowOf(long offset) const {
    return startRow_ + floorDivide(startColumn_ - 1 + offset, output_.lineWidth());
}

int LineEditor::columnOf(long offset) const {
    const long position = startColumn_ - 1 + offset;
    return static_cast<int>(position - static_cast<long>(floorDivide(position, output_.lineWidth())) * output_.lineWidth()) + 1;
}

bool LineEditor::visible(long offset) const {
    const int row = rowOf(offset);
    return row >= output_.windowTop() && row <= output_.windowBottom();
}

// A position below the window's last row scrolls the window, as writing there
// would; the line start moves up with it. What the line has on the row that
// comes into view is shown there (it was not, if the line was shown again
// from further back).
void LineEditor::scrollToShow(long offset) {
    while (rowOf(offset) > output_.windowBottom()) {
        output_.scrollWindow();
        --startRow_;
        const long width = output_.lineWidth();
        const long first = (output_.windowBottom() - startRow_) * width - (startColumn_ - 1);
        const long promptLength = static_cast<long>(prompt_.size());
        for (long at = std::max(first, -promptLength); at < std::min(first + width, static_cast<long>(line_.text.size())); ++at) {
            showAt(at);
        }
    }
}

void LineEditor::showAt(long offset) {
    const long promptLength = static_cast<long>(prompt_.size());
    const char shown = offset < 0 ? prompt_[static_cast<std::size_t>(offset + promptLength)]
                                  : line_.text[static_cast<std::size_t>(offset)];
    output_.consoleShow(rowOf(offset), columnOf(offset), static_cast<std::uint8_t>(shown));
}

// The same, and a position above the window's first row (a line longer than
// the window, its start scrolled away) has the line shown again from there.
void LineEditor::makeRowVisible(long offset) {
    scrollToShow(offset);
    if (rowOf(offset) < output_.windowTop()) {
        startRow_ += output_.windowTop() - rowOf(offset);
        redrawWindow();
    }
}

void LineEditor::redraw(std::size_t from, std::size_t oldLength) {
    const std::size_t length = line_.text.size();
    for (std::size_t i = from; i < std::max(length, oldLength); ++i) {
        const long offset = static_cast<long>(i);
        if (i < length) scrollToShow(offset);  // the blanks of a shortened line never scroll
        if (visible(offset)) {
            output_.consoleShow(rowOf(offset), columnOf(offset), i < length ? static_cast<std::uint8_t>(line_.text[i]) : ' ');
        }
    }
    moveCursorTo(line_.cursor);
}

// Every position of the prompt and the line that is in the window, drawn again.
void LineEditor::redrawWindow() {
    const long promptLength = static_cast<long>(prompt_.size());
    for (long offset = -promptLength; offset < static_cast<long>(line_.text.size()); ++offset) {
        if (visible(offset)) showAt(offset);
    }
}

// The cursor always stands on a real column: a position just past column W is
// column 1 of the next row, where the character of the line (or a blank at its
// end) is shown again.
void LineEditor::moveCursorTo(std::size_t offset) {
    const long at = static_cast<long>(offset);
    makeRowVisible(at);
    output_.moveCursor(rowOf(at), columnOf(at));
    if (output_.column() == 1 && startColumn_ - 1 + at > 0) {
        const std::uint8_t shown =
            offset < line_.text.size() ? static_cast<std::uint8_t>(line_.text[offset]) : std::uint8_t{' '};
        output_.consoleShow(output_.row(), 1, shown);
    }
}

void LineEditor::terminalChanged() {
    output_.terminalChanged();
    if (keyLineShown_) drawKeyLine();
}

// From the start of the row where the terminal reports the cursor (the next
// row, if it stands further right): the prompt, then the line, the cursor
// where it was in the text.
void LineEditor::showPromptAndLineAgain() {
    if (output_.screen() == nullptr) return;
    if (output_.column() != 1) output_.lineAdvance();  // on a row of their own
    for (const char c : prompt_) output_.consolePutChar(static_cast<std::uint8_t>(c));
    startRow_ = output_.row();
    startColumn_ = output_.column();
    redraw(0, 0);
}

}  // namespace vantrelo
