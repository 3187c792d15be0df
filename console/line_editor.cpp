#include "console/line_editor.h"

#include <algorithm>

namespace vantrelo {
namespace {

bool isWordCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

LineEditor::LineEditor(ConsoleOutput& output, KeyEventSource& input) : output_(output), input_(input) {}

LineEditor::Step LineEditor::stepFor(KeyEvent event) {
    for (const EditKey& key : editKeys) {
        if (key.event == event) return {key.action, key.endsInsert, 0};
    }
    if (event.kind == KeyEvent::Kind::extended) {
        const bool functionKey = (event.code >= scan::f1 && event.code <= scan::f10) || event.code == scan::f11 ||
                                 event.code == scan::f12;
        return {functionKey ? EditAction::nothing : EditAction::beep, false, 0};
    }
    return {EditAction::place, false, event.code == 0 ? std::uint8_t{0xFE} : event.code};  // 0: see editKeys
}

EditOutcome LineEditor::editLine(std::string_view prompt) {
    startLine(prompt);
    while (!outcome_) {
        const std::optional<KeyEvent> event = nextEvent();
        if (!event) {
            endOfInput();
        } else if (pasting_ && event->kind == KeyEvent::Kind::character) {
            gatherPasted(event->code);
        } else {
            take(stepFor(*event));
        }
    }
    EditOutcome outcome = std::move(*outcome_);
    outcome_.reset();
    return outcome;
}

void LineEditor::startLine(std::string_view prompt) {
    line_ = InputLine{};
    pasting_ = false;
    prompt_ = prompt;
    startRow_ = output_.row();
    startColumn_ = output_.column();
    moveCursorTo(0);
}

// The pending group is placed when the console has no key waiting. An event
// that can be taken at once is taken at once: the display (and any bell) is
// sent, the cursor shown at its end, only where a wait begins, so that keys
// typed ahead or pasted reach the terminal in one write per group of them,
// not one per key; what has gathered goes out all the same after
// keysTakenUnsent of them, so that keys that keep coming neither hold the
// display back nor gather it without end. The cursor is hidden again once the
// event has come.
std::optional<KeyEvent> LineEditor::nextEvent() {
    if (input_.eventWaiting()) {
        if (++takenUnsent_ == keysTakenUnsent) {
            takenUnsent_ = 0;
            output_.flush();
        }
        return input_.readKeyEvent(true);
    }
    takenUnsent_ = 0;
    if (!input_.redirected()) placePending();
    Screen* screen = output_.screen();
    if (screen != nullptr) {
        screen->showCursor(output_.row(), output_.column(), line_.insertMode ? CursorShape::block : CursorShape::underline);
    }
    output_.flush();
    const std::optional<KeyEvent> event = input_.readKeyEvent(true);
    if (screen != nullptr) screen->hideCursor();
    return event;
}

// One past the limit is enough to know that the paste is cut.
void LineEditor::gatherPasted(std::uint8_t code) {
    if (code >= 0x20 && code != 0x7F && pasted_.size() <= lineCapacity) pasted_.push_back(static_cast<char>(code));
}

void LineEditor::take(Step step) {
    if (step.action == EditAction::place) return addPending(step.placed);
    placePending();
    if (step.endsInsert) line_.insertMode = false;
    perform(step.action);
}

void LineEditor::perform(EditAction action) {
    switch (action) {
        case EditAction::place:
        case EditAction::nothing: return;
        case EditAction::beep: return beep();
        case EditAction::accept: return accept();
        case EditAction::breakKey: return breakKey();
        case EditAction::wordLeft: return wordLeft();
        case EditAction::wordRight: return wordRight();
        case EditAction::cursorLeft: return cursorLeft();
        case EditAction::cursorRight: return cursorRight();
        case EditAction::toStart: return toStart();
        case EditAction::toEnd: return toEnd();
        case EditAction::eraseToEnd: return eraseToEnd();
        case EditAction::eraseLine: return eraseLine();
        case EditAction::backspace: return backspace();
        case EditAction::del: return del();
        case EditAction::tab: return tab();
        case EditAction::switchInsert: return switchInsert();
        case EditAction::switchKeyLine: return switchKeyLine();
        case EditAction::pasteBegin: return pasteBegin();
        case EditAction::pasteEnd: return placePaste();
        case EditAction::reshowAfterTerminalChange: return reshowAfterTerminalChange();
    }
}

void LineEditor::addPending(std::uint8_t character) {
    if (line_.pending.size() == pendingCapacity) placePending();
    line_.pending.push_back(static_cast<char>(character));
}

void LineEditor::wordLeft() {
    while (line_.cursor > 0 && !isWordCharacter(line_.text[line_.cursor - 1])) --line_.cursor;
    while (line_.cursor > 0 && isWordCharacter(line_.text[line_.cursor - 1])) --line_.cursor;
    moveCursorTo(line_.cursor);
}

void LineEditor::wordRight() {
    const std::size_t length = line_.text.size();
    while (line_.cursor < length && isWordCharacter(line_.text[line_.cursor])) ++line_.cursor;
    while (line_.cursor < length && !isWordCharacter(line_.text[line_.cursor])) ++line_.cursor;
    moveCursorTo(line_.cursor);
}

void LineEditor::cursorLeft() {
    if (line_.cursor > 0) moveCursorTo(--line_.cursor);
}

void LineEditor::cursorRight() {
    if (line_.cursor == line_.text.size()) {
        line_.pending.push_back(' ');  // typed like a character
    } else {
        moveCursorTo(++line_.cursor);
    }
}

void LineEditor::toStart() {
    line_.cursor = 0;
    moveCursorTo(0);
}

void LineEditor::toEnd() {
    line_.cursor = line_.text.size();
    moveCursorTo(line_.cursor);
}

void LineEditor::eraseToEnd() {
    const std::size_t length = line_.text.size();
    line_.text.resize(line_.cursor);
    redraw(line_.cursor, length);
}

void LineEditor::eraseLine() {
    const std::size_t length = line_.text.size();
    line_.text.clear();
    line_.cursor = 0;
    redraw(0, length);
}

void LineEditor::backspace() {
    const std::size_t length = line_.text.size();
    if (line_.cursor > 0) {
        line_.text.erase(--line_.cursor, 1);
        redraw(line_.cursor, length);
    } else if (length > 0) {
        line_.text.erase(0, 1);
        redraw(0, length);
    }
}

void LineEditor::del() {
    const std::size_t length = line_.text.size();
    if (line_.cursor < length) {
        line_.text.erase(line_.cursor, 1);
        redraw(line_.cursor, length);
    }
}

void LineEditor::tab() { placeGroup(std::string(8 - line_.cursor % 8, ' ')); }

void LineEditor::switchInsert() { line_.insertMode = !line_.insertMode; }

void LineEditor::switchKeyLine() {
    keyLineShown_ = !keyLineShown_;
    drawKeyLine();
}

void LineEditor::beep() { output_.ringBell(); }

void LineEditor::pasteBegin() {
    pasting_ = true;
    pasted_.clear();
}

void LineEditor::reshowAfterTerminalChange() {
    terminalChanged();
    showPromptAndLineAgain();
}

void LineEditor::breakKey() {
    moveCursorTo(line_.text.size());
    output_.flush();
    outcome_ = EditOutcome{EditOutcome::Kind::breakKey, {}};
}

void LineEditor::accept() {
    moveCursorTo(line_.text.size());
    // Sent with the line end that follows it.
    if (output_.stdoutRedirected() && !input_.echoedByTerminal()) output_.putCharacters(line_.text);
    outcome_ = EditOutcome{EditOutcome::Kind::accepted, line_.text};
}

// The end of a redirected standard input.
void LineEditor::endOfInput() {
    moveCursorTo(line_.text.size());
    output_.flush();
    outcome_ = EditOutcome{EditOutcome::Kind::endOfInput, {}};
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
    return row >= windowTop && row <= output_.windowBottom();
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
    if (rowOf(offset) < windowTop) {
        startRow_ += windowTop - rowOf(offset);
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

// A terminal that keeps the cursor's row in view as its window shrinks
// leaves the cursor's row, the line's, on the bottom row: that row is the
// key line's again (blank where it is hidden), the line shown in the window.
void LineEditor::terminalChanged() {
    const bool bottomRowTaken = output_.terminalChanged();
    if (keyLineShown_ || bottomRowTaken) drawKeyLine();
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
