// The line on the screen: one redraw of the visible part of the line from
// the left edge, its two shortcuts at the end of the line, the whole line at
// Enter, and the redraw after the window changed width.
#include "console/editor/line_drawing.h"

#include <string_view>

namespace console::edit {

namespace {

std::size_t screen_width(std::size_t columns)
{
    return columns == 0 ? 80 : columns;
}

std::size_t visible_width(std::size_t columns)
{
    // The last column stays empty: a character written there would make the
    // terminal wrap to the next row, and the row could not be redrawn by "\r".
    return columns > 1 ? columns - 1 : 1;
}

// Moves the window over the line so that it holds the cursor: the whole line
// when it fits with the cursor after it, else, once the cursor has left the
// window, a window with the cursor in its middle, so that typing on goes a
// half screen before the next redraw.
void place(view& v, const line& l)
{
    const std::size_t w = visible_width(v.columns);
    if (characters(l, 0, l.size) < w) {
        v.scroll = 0;
        return;
    }
    const std::size_t c = characters(l, 0, l.cursor);
    if (c < v.scroll || c - v.scroll >= w) {
        v.scroll = c > w / 2 ? c - w / 2 : 0;
    }
}

// With the cursor at the left edge of the row: the visible part of the line,
// spaces over what is left of the `covered` cells the row held, and
// backspaces back to the cursor.
void draw(view& v, const line& l, std::size_t covered, output_buffer& screen)
{
    const std::size_t from = forward(l, 0, v.scroll);
    const std::size_t width = visible_width(v.columns);
    std::size_t cells = 0;
    std::size_t at = from;
    while (at < l.size && cells < width) {
        const std::size_t end = next(l, at);
        put(screen, std::string_view(l.text + at, end - at));
        at = end;
        ++cells;
    }
    std::size_t column = cells;
    for (; column < covered; ++column) {
        put_char(screen, ' ');
    }
    for (const std::size_t c = characters(l, from, l.cursor); column > c; --column) {
        put_char(screen, '\b');
    }
    v.shown = cells;
    v.column = column;
    v.narrowest = v.columns;
}

void put_number(output_buffer& screen, std::size_t n)
{
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0) {
        put_char(screen, digits[--count]);
    }
}

// Draws the line again at the screen's new width, `up` rows above the
// cursor's (where a terminal that rewraps its rows has moved the row's
// start), clearing all below: the row's old end, moved onto the rows under
// it, with it. Answers to the questions asked meanwhile are late ones now.
void settle(view& v, answers& a, const line& l, std::size_t up, output_buffer& screen)
{
    put_char(screen, '\r');
    if (up > 0) {
        put(screen, "\x1b[");
        put_number(screen, up);
        put_char(screen, 'A');
    }
    put(screen, "\x1b[J");
    a.late += v.asked;
    v.asked = 0;
    v.columns = v.latest;
    // The window placed afresh for the new width: one kept from a narrower
    // window would show only a part of what fits.
    v.scroll = 0;
    place(v, l);
    draw(v, l, 0, screen);
}

// The terminal's answer to ESC [ 6 n, ESC [ row ; column R: the column,
// from 0.
bool position_report(const unsigned char* key, std::size_t size, std::size_t& column)
{
    if (size < 6 || key[0] != 0x1B || key[1] != '[' || key[size - 1] != 'R') {
        return false;
    }
    std::size_t numbers[2] = { 0, 0 };
    std::size_t index = 0;
    for (std::size_t i = 2; i + 1 < size; ++i) {
        if (key[i] == ';' && index == 0) {
            index = 1;
        } else if (key[i] >= '0' && key[i] <= '9' && numbers[index] < 100000) {
            numbers[index] = numbers[index] * 10 + static_cast<std::size_t>(key[i] - '0');
        } else {
            return false;
        }
    }
    if (index != 1 || numbers[0] == 0 || numbers[1] == 0) {
        return false;
    }
    column = numbers[1] - 1;
    return true;
}

} // namespace

void start(view& v, std::size_t columns)
{
    v = view{};
    v.columns = screen_width(columns);
    v.narrowest = v.columns;
}

void refresh(view& v, const line& l, output_buffer& screen)
{
    if (!waiting(v)) { // else the answer draws it
        place(v, l);
        put_char(screen, '\r');
        draw(v, l, v.shown, screen);
    }
}

void echo(view& v, const line& l, bool at_end, std::string_view typed, output_buffer& screen)
{
    const std::size_t scroll = v.scroll;
    if (!waiting(v)) {
        place(v, l);
    }
    if (!at_end || v.scroll != scroll || waiting(v)) {
        refresh(v, l, screen);
    } else if (typed.empty()) {
        put(screen, "\b \b");
        --v.shown;
        --v.column;
    } else {
        put(screen, typed);
        ++v.shown;
        ++v.column;
    }
}

void redraw(view& v, const line& l, output_buffer& screen)
{
    if (waiting(v)) {
        return; // the answer draws it
    }
    place(v, l);
    // What the row holds is not known (the shell may have written on it, or
    // the terminal kept what fits of the old row): clear all of it, the last
    // column too, and no more (a row of one column takes one space). A
    // terminal keeps the cursor on that column until the next character
    // comes, and the carriage return after it goes back to the left edge of
    // the same row.
    put_char(screen, '\r');
    for (std::size_t i = 0; i < v.columns; ++i) {
        put_char(screen, ' ');
    }
    put_char(screen, '\r');
    draw(v, l, 0, screen);
}

void finish(view& v, answers& a, const line& l, output_buffer& screen)
{
    if (waiting(v)) {
        settle(v, a, l, 0, screen);
    }
    // Written whole from the left edge, the line wraps at the screen's edge
    // as the terminal's own echo would wrap it, and stays so on the screen.
    if (v.scroll != 0 || characters(l, 0, l.size) > visible_width(v.columns)) {
        put_char(screen, '\r');
        put(screen, std::string_view(l.text, l.size));
    }
    // As the program writes all its line ends: "\n", which the terminal
    // shows as a new row from the left edge.
    put_char(screen, '\n');
}

void resized(view& v, answers& a, const line& l, std::size_t columns, output_buffer& screen)
{
    const std::size_t now = screen_width(columns);
    if (now == v.columns && !waiting(v)) {
        // The same width: the program went on after a stop (or the window
        // changed height only), on a row of its own.
        redraw(v, l, screen);
        return;
    }
    v.latest = now;
    v.narrowest = now < v.narrowest ? now : v.narrowest;
    // Before the cursor's column the row keeps its cells in every terminal:
    // only the row's end may have moved, onto the rows below. Past it, a
    // terminal that rewraps has moved the cursor down and the row's start
    // stays above it, and only the cursor's new column tells the two apart.
    if (v.column < now || a.missing) {
        settle(v, a, l, 0, screen);
        return;
    }
    put(screen, "\x1b[6n");
    ++v.asked;
}

bool waiting(const view& v)
{
    return v.asked > 0;
}

bool answered(view& v, answers& a, const line& l, const unsigned char* key, std::size_t size, output_buffer& screen)
{
    // The answers to questions given up on come first.
    if (late_answer(a, key, size)) {
        return true;
    }
    std::size_t column = 0;
    if (v.asked == 0 || !position_report(key, size, column)) {
        return false;
    }
    if (--v.asked > 0) {
        return true; // the window changed again since: the last answer decides
    }
    // Rewrapped at `now` columns, the row's start is `up` rows above the
    // cursor, in the column `rewrapped`; cut at the narrowest width, the
    // cursor is on the same row, in that width's last column (it stood past
    // it, or the editor would not have asked).
    // Only a column that rewrapping alone explains moves the drawing up. The
    // left edge is not one: a shell leaves the cursor there after a stop.
    const std::size_t now = v.latest;
    const std::size_t rewrapped = v.column % now;
    const std::size_t up = v.column / now;
    const std::size_t cut = v.narrowest - 1;
    const bool moved = column == rewrapped && rewrapped != cut && rewrapped != 0;
    settle(v, a, l, moved ? up : 0, screen);
    return true;
}

bool late_answer(answers& a, const unsigned char* key, std::size_t size)
{
    std::size_t column = 0;
    if (a.late == 0 || !position_report(key, size, column)) {
        return false;
    }
    // The terminal does answer, if late.
    --a.late;
    a.missing = false;
    return true;
}

void unanswered(view& v, answers& a, const line& l, output_buffer& screen)
{
    a.missing = true;
    settle(v, a, l, 0, screen);
}

} // namespace console::edit
