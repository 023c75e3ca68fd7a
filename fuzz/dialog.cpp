// Fuzz target: the whole program over a fuzzed input, through pipes or at a
// terminal with the line editor. It must end, at the end of input or by
// "C.Exit the program", and write nothing but its own texts, its values, the
// echoed keys and, at a terminal, the lines as the editor draws them.
//
// At a terminal, the screen is a model of one (model_screen.h): it rewraps
// its rows or cuts them when the window changes width, answers where its
// cursor is or never does, and is stopped and continued. The user types key
// by key, or everything ahead. Each time the program waits for a key while it
// edits a line, and at each line's end, the screen shows exactly the line
// the editor holds: the same editor, stepped in step with the program's on
// the keys the program took, says what it holds, and must have drawn byte for
// byte what the program drew.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/line_editor.h"
#include "console/keys.h"
#include "menu.h"
#include "model_screen.h"
#include "session.h"
#include "texts.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& output, std::size_t at)
{
    (void)std::fprintf(stderr, "dialog: %s at byte %zu of the output: \"%.60s\"\n", what, at, output.c_str() + at);
    std::abort();
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of a value as "%.2f" writes it (or "undefined") at the start of
// `s`, or 0.
std::size_t value_length(std::string_view s)
{
    for (const std::string_view word : { "undefined", "-inf", "inf" }) {
        if (s.substr(0, word.size()) == word) {
            return word.size();
        }
    }
    std::size_t n = s.substr(0, 1) == "-" ? 1 : 0;
    const std::size_t whole = n;
    while (n < s.size() && digit(s[n])) {
        ++n;
    }
    if (n == whole || n + 3 > s.size() || s[n] != '.' || !digit(s[n + 1]) || !digit(s[n + 2])) {
        return 0;
    }
    return n + 3;
}

// The length of `text` matched at the start of `s`, its value included, or 0.
std::size_t match(std::string_view text, std::string_view s)
{
    const std::size_t mark = text.find('#');
    if (mark == std::string_view::npos) {
        return s.substr(0, text.size()) == text ? text.size() : 0;
    }
    if (s.substr(0, mark) != text.substr(0, mark)) {
        return 0;
    }
    const std::size_t value = value_length(s.substr(mark));
    const std::string_view tail = text.substr(mark + 1);
    if (value == 0 || s.substr(mark + value, tail.size()) != tail) {
        return 0;
    }
    return mark + value + tail.size();
}

// The texts of `kind` (prompts, the continue prompt, all others).
enum class kind : std::uint8_t { other, prompt, continue_prompt };

struct text {
    std::string_view words;
    kind is;
};

std::vector<text> program_texts()
{
    namespace texts = console::testing::texts;
    std::vector<text> all;
    for (const std::string_view line : texts::menu) {
        all.push_back({ line, kind::other });
    }
    for (const texts::dialog& d : texts::dialogs) {
        all.push_back({ d.heading, kind::other });
        for (const std::string_view prompt : d.prompts) {
            all.push_back({ prompt, kind::prompt });
        }
        all.push_back({ d.title, kind::other });
        for (const std::string_view line : d.lines) {
            all.push_back({ line, kind::other });
        }
    }
    all.push_back({ texts::continue_prompt, kind::continue_prompt });
    for (const std::string_view line : texts::again) {
        all.push_back({ line, kind::other });
    }
    return all;
}

// The length of the well-formed UTF-8 character of 2 to 4 bytes that shows
// as text at the start of `s` (decoded here, and checked against the
// shortest encoding of its code point), or 0.
std::size_t shown_character(std::string_view s)
{
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t size = lead >= 0xC0 && lead < 0xE0 ? 2
        : lead >= 0xE0 && lead < 0xF0                    ? 3
        : lead >= 0xF0 && lead < 0xF8                    ? 4
                                                         : 0;
    if (size == 0 || s.size() < size) {
        return 0;
    }
    std::uint32_t c = lead & (0x7FU >> size);
    for (std::size_t i = 1; i < size; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0U) != 0x80U) {
            return 0;
        }
        c = (c << 6) | (b & 0x3FU);
    }
    const std::size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    const bool valid = shortest == size && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0x80 && c < 0xA0);
    return valid ? size : 0;
}

// The length of a key echoed after the continue prompt at the start of `s`,
// at a terminal: a character that shows, a line end or a tab; or 0.
std::size_t echoed_key(std::string_view s)
{
    if (s.empty()) {
        return 0;
    }
    const auto c = static_cast<unsigned char>(s[0]);
    if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t') {
        return 1;
    }
    return shown_character(s);
}

// The length of one of the sequences the line editor writes when the
// window changes width at the start of `s` (ESC [ J, ESC [ 6 n, ESC [ n A),
// or 0.
std::size_t editor_sequence(std::string_view s)
{
    if (s.substr(0, 3) == "\x1b[J") {
        return 3;
    }
    if (s.substr(0, 4) == "\x1b[6n") {
        return 4;
    }
    std::size_t n = 2;
    while (n < s.size() && digit(s[n])) {
        ++n;
    }
    return s.substr(0, 2) == "\x1b[" && n > 2 && n < s.size() && s[n] == 'A' ? n + 1 : 0;
}

// Whether `s` is what the line editor draws of one line before its line
// end: text, and the carriage returns, backspaces, bells and sequences it
// moves and rings with.
bool edited_line(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\b' || c == '\a') {
            ++i;
        } else if (const std::size_t sequence = editor_sequence(s.substr(i)); sequence > 0) {
            i += sequence;
        } else if (const std::size_t n = shown_character(s.substr(i)); n > 0) {
            i += n;
        } else {
            return false;
        }
    }
    return true;
}

// Whether the output is a sequence of the program's texts, with what comes
// between them: the echo of the key pressed at the continue prompt, and at a
// terminal the line editor's drawing after a prompt, and a last line end at
// the end of input. Each place of the output is reached in one of three
// states: after a prompt, after the continue prompt, or elsewhere.
void check_output(const std::string& output, bool terminal)
{
    static const std::vector<text> all = program_texts();
    const std::string_view out = output;
    const std::size_t n = out.size();
    enum state : std::uint8_t { elsewhere, after_prompt, after_continue };
    std::vector<std::array<bool, 3>> reached(n + 1, { false, false, false });
    reached[0][elsewhere] = true;
    for (std::size_t at = 0; at <= n; ++at) {
        const std::string_view rest = out.substr(at);
        if (reached[at][after_prompt]) {
            reached[at][elsewhere] = true;
            const std::size_t end = rest.find('\n');
            // A line of white space only leaves the number read waiting for
            // the next line, at the same prompt.
            if (terminal && end != std::string_view::npos && edited_line(rest.substr(0, end))) {
                reached[at + end + 1][after_prompt] = true;
            }
        }
        if (reached[at][after_continue]) {
            // The key pressed, echoed: one byte through a pipe, unless the
            // input ended; at a terminal what shows of it, or nothing.
            if (terminal || rest.empty()) {
                reached[at][elsewhere] = true;
            }
            const std::size_t key = terminal ? echoed_key(rest) : rest.empty() ? 0 : 1;
            if (key > 0) {
                reached[at + key][elsewhere] = true;
            }
        }
        if (!reached[at][elsewhere]) {
            continue;
        }
        for (const text& t : all) {
            if (const std::size_t length = match(t.words, rest); length > 0) {
                reached[at + length][t.is == kind::prompt ? after_prompt
                        : t.is == kind::continue_prompt   ? after_continue
                                                          : elsewhere]
                    = true;
            }
        }
    }
    const auto ends_at = [&](std::size_t at) { return reached[at][0] || reached[at][1] || reached[at][2]; };
    if (ends_at(n) || (terminal && n > 0 && out[n - 1] == '\n' && ends_at(n - 1))) {
        return;
    }
    std::size_t last = n;
    while (last > 0 && !ends_at(last)) {
        --last;
    }
    fail("a text the program does not write", output, last);
}

void run_menu()
{
    menu();
}

// The terminal, its user, and the editor in step with the program's.
namespace at_terminal {

using console::testing::model_screen;

// A change the user makes while the program waits for a key.
struct event {
    std::size_t at; // in the keys, before the key that starts there
    std::size_t columns; // the window's new width; 0: a stop and continue
};

struct run {
    std::string keys; // what the user types
    std::vector<std::size_t> ends; // where each key ends, as the program splits them
    std::vector<bool> starts; // at each place of `keys`: whether a key starts (or they end) there
    // Where the user pauses even when typing ahead: after a key that alone
    // could go on (ESC, a lead byte whose next byte begins another key), so
    // that the program never reads a byte of the next key with it (and
    // carries it, past what the editor in step can see).
    std::vector<bool> pauses;
    std::vector<event> events;
    std::size_t next_event = 0;
    bool key_by_key = true; // else all typed ahead: the program waits only at an event
    bool silent = false; // the terminal never answers where its cursor is
    model_screen screen{ 80, true };
    std::string replies; // all the terminal answered, one answer after another
    std::vector<std::size_t> reply_ends;
    std::size_t keys_seen = 0; // keys of `ends` the editor in step has been given
    std::size_t replies_seen = 0; // answers of `reply_ends`
    // The line being edited.
    bool editing = false;
    std::size_t line_row = 0; // on the screen
    // The terminal without the line, made when the window first changes:
    // till then nothing above the line can have changed.
    model_screen before{ 80, true };
    bool before_made = false;
    std::size_t drawn_from = 0; // in the program's output, where the line's drawing starts
    std::size_t drawn_checked = 0; // how much of it was found the same as the editor's in step
    int wraps = 0; // the screen's wraps when the line started
    bool moved = false; // the window changed since the rows above were last compared
    bool resized = false; // and the program took no key since: the window is placed afresh
    std::size_t texts_from = 0; // in the program's output, where the last line's drawing ended
    std::string_view prompt; // the last line's
};

run* now = nullptr;
std::string* program_output = nullptr;

// The editor in step with the program's, with what it keeps for the run.
console::line_editor in_step;
console::edit_memory in_step_memory;
std::string in_step_drawn;
console::output_buffer in_step_screen;

long into_in_step_drawn(const char* data, std::size_t size)
{
    in_step_drawn.append(data, size);
    return static_cast<long>(size);
}

[[noreturn]] void mismatch(const std::string& what)
{
    (void)std::fprintf(stderr, "dialog at a terminal: %s\n", what.c_str());
    std::abort();
}

std::size_t taken()
{
    return now->keys.size() - console::testing::memory.input.size();
}

void step(std::string_view key)
{
    (void)console::edit_key(in_step, reinterpret_cast<const unsigned char*>(key.data()), key.size(), in_step_screen);
}

// The text of row `first` and those its end wraps onto.
std::string rows_from(const model_screen& screen, std::size_t first)
{
    std::string text;
    for (std::size_t r = first; r < screen.rows.size(); ++r) {
        for (const std::string& cell : screen.rows[r].cells) {
            text += screen.cell_text(cell);
        }
        if (!screen.rows[r].wraps) {
            break;
        }
    }
    return text;
}

std::string trimmed(std::string_view s)
{
    return std::string(s.substr(0, s.find_last_not_of(' ') + 1));
}

// What the program drew of the line is what the editor in step drew: all
// of it while the program waits (`whole`), else as far as the editor in step
// drew.
void check_drawn(bool whole)
{
    console::flush(in_step_screen);
    run& r = *now;
    std::string_view program = std::string_view(*program_output).substr(r.drawn_from + r.drawn_checked);
    const std::string_view ours = std::string_view(in_step_drawn).substr(r.drawn_checked);
    if (!whole) {
        program = program.substr(0, ours.size());
    }
    if (program != ours) {
        mismatch("the line drawn is not what the editor in step drew");
    }
    r.drawn_checked = in_step_drawn.size();
}

// At the line's end: the whole line on its rows. If the window changed
// since the program last waited, the rows start after the prompt; in a
// terminal that rewraps, maybe lower, below a copy of the line's start.
void check_finished()
{
    check_drawn(false);
    run& r = *now;
    const std::string line = trimmed(console::edit_line(in_step));
    std::size_t first = r.line_row;
    if (r.moved) {
        first = r.before.y;
        for (std::size_t lower = first; r.screen.rewraps && lower < r.screen.rows.size(); ++lower) {
            if (trimmed(rows_from(r.screen, lower)) == line) {
                first = lower;
                break;
            }
        }
    }
    if (in_step.state == console::edit_step::line_done && trimmed(rows_from(r.screen, first)) != line) {
        mismatch("the line given is \"" + line + "\", its rows show \"" + rows_from(r.screen, first) + "\"");
    }
    r.texts_from = r.drawn_from + in_step_drawn.size();
    r.editing = false;
}

// Gives the editor in step what the program took since: its keys, each split
// off as the program splits them, then the terminal's answers, then, if it
// still waits for one, the answer given up on, as the program did before it
// waited again.
void catch_up()
{
    run& r = *now;
    const std::size_t at = taken();
    for (std::size_t start = r.keys_seen == 0 ? 0 : r.ends[r.keys_seen - 1];
         r.keys_seen < r.ends.size() && r.ends[r.keys_seen] <= at; start = r.ends[r.keys_seen++]) {
        if (!r.editing) {
            continue; // a key read outside the editor
        }
        std::string key = r.keys.substr(start, r.ends[r.keys_seen] - start);
        if (key.size() > console::key_most) { // kept as the program keeps it
            key = key.substr(0, console::key_most - 1) + key.back();
        }
        step(key);
        r.resized = false;
        if (in_step.state != console::edit_step::editing) {
            check_finished();
        }
    }
    const std::size_t replied = r.replies.size() - console::testing::memory.replies.size();
    for (; r.replies_seen < r.reply_ends.size() && r.reply_ends[r.replies_seen] <= replied; ++r.replies_seen) {
        const std::size_t start = r.replies_seen == 0 ? 0 : r.reply_ends[r.replies_seen - 1];
        const std::string_view answer = std::string_view(r.replies).substr(start, r.reply_ends[r.replies_seen] - start);
        if (r.editing) {
            step(answer);
        } else {
            (void)console::edit_drops_answer(
                in_step_memory, reinterpret_cast<const unsigned char*>(answer.data()), answer.size());
        }
    }
    if (r.editing && console::edit_awaits_answer(in_step)) {
        console::edit_unanswered(in_step, in_step_screen);
    }
}

// The terminal shows what the program wrote, and answers.
void shows(std::string_view bytes)
{
    run& r = *now;
    r.screen.apply(bytes);
    if (!r.silent && !r.screen.answers.empty()) {
        r.replies += r.screen.answers;
        r.reply_ends.push_back(r.replies.size());
        console::testing::memory.replies += r.screen.answers;
    }
    r.screen.answers.clear();
}

bool typing()
{
    run& r = *now;
    const std::size_t at = taken();
    while (r.next_event < r.events.size() && r.events[r.next_event].at < at) {
        ++r.next_event; // came while the program was not editing: none of its business
    }
    if (r.next_event < r.events.size() && r.events[r.next_event].at == at) {
        return false;
    }
    return !r.pauses[at] && (!r.key_by_key || !r.starts[at]);
}

// The program begins a line, after its prompt.
void edits()
{
    catch_up();
    run& r = *now;
    r.screen.keep_last(70); // the line's drawing reaches 63 rows up at most
    r.line_row = r.screen.y;
    r.before_made = false;
    r.moved = false;
    r.resized = false;
    r.drawn_from = program_output->size();
    r.drawn_checked = 0;
    r.wraps = r.screen.wraps;
    r.screen.others = 0; // counted for the line's drawing
    // The prompt is the last of the program's prompts written since the last
    // line, or the last line's when there is none (a line that held no
    // number leaves the next at the same prompt).
    const std::string_view written = std::string_view(*program_output).substr(r.texts_from);
    std::size_t latest = 0;
    for (const console::testing::texts::dialog& d : console::testing::texts::dialogs) {
        for (const std::string_view prompt : d.prompts) {
            const std::size_t at = written.rfind(prompt);
            if (at != std::string_view::npos && at + prompt.size() > latest) {
                latest = at + prompt.size();
                r.prompt = prompt;
            }
        }
    }
    const std::string_view prompt = r.prompt;
    in_step_drawn.clear();
    console::edit_start(in_step, in_step_memory, prompt, console::default_edit_keys, console::testing::memory.columns);
    r.editing = true;
}

// The program waits for a key: the screen must show the line; then the
// user may change the window, or stop and continue the program.
bool waits()
{
    catch_up();
    run& r = *now;
    if (!r.editing) {
        mismatch("the program edits a line the editor in step has ended");
    }
    check_drawn(true);
    // The line's row, and what is above it. After the window changed, the
    // line's first row follows the prompt; a terminal that rewraps may have
    // answered where its cursor went ambiguously, and then the line is drawn
    // on the cursor's row, below a copy of its start.
    const model_screen* above = nullptr;
    if (r.moved) {
        above = &r.before;
        r.line_row = r.screen.rewraps && r.screen.y > r.before.y ? r.screen.y : r.before.y;
    }
    const std::string fault
        = console::testing::row_fault(r.screen, above, r.line_row, console::edit_line(in_step), in_step.line.cursor);
    if (!fault.empty()) {
        mismatch(fault + ", the line \"" + std::string(console::edit_line(in_step)) + "\"");
    }
    if (r.screen.wraps != r.wraps) {
        mismatch("the line wrapped onto the next row");
    }
    if (r.resized) {
        // All of it if it fits, else from its start if the cursor is within
        // the row's width of it, else the cursor in the middle of the row.
        const std::string_view line = console::edit_line(in_step);
        const std::size_t size = console::edit::characters(in_step.line, 0, line.size());
        const std::size_t at = console::edit::characters(in_step.line, 0, in_step.line.cursor);
        const std::size_t width = r.screen.columns > 1 ? r.screen.columns - 1 : 1;
        const std::size_t fresh = size < width || at < width ? 0 : at - width / 2;
        if (at - r.screen.x != fresh) {
            mismatch(
                "after a new width the row shows \"" + r.screen.row_with_cursor() + "\", not the line placed afresh");
        }
        r.resized = false;
    }
    r.moved = false;
    if (r.next_event == r.events.size() || r.events[r.next_event].at != taken()) {
        return false;
    }
    const event e = r.events[r.next_event++];
    if (e.columns == 0) {
        // The shell's words on the row, then the cursor at its left edge.
        r.screen.apply(std::string("\r$ fg").substr(0, r.screen.columns) + "\r");
    } else {
        if (!r.before_made) {
            r.before = r.screen;
            r.before.rows.resize(r.line_row + 1);
            r.before.rows[r.line_row] = { std::vector<std::string>(r.screen.columns), false };
            r.before.x = 0; // after the prompt's line end
            r.before.pending = false;
            r.before_made = true;
        }
        r.resized = e.columns != console::testing::memory.columns; // else as a continue
        r.screen.resize(e.columns);
        r.before.resize(e.columns);
        console::testing::memory.columns = e.columns;
        r.moved = true;
    }
    console::edit_redraw(in_step, console::testing::memory.columns, in_step_screen);
    return true;
}

// The user's keys and changes of the window, from the fuzzed bytes: 0xFF
// and the byte after it are a change at the next key's start (below 0x80, a
// width of 1 + b % 64 columns; from 0x80, a stop and continue).
void read_keys(run& r, std::string_view data)
{
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c != 0xFF) {
            r.keys += data[i];
        } else if (i + 1 < data.size()) {
            const auto b = static_cast<unsigned char>(data[++i]);
            r.events.push_back({ r.keys.size(), b < 0x80 ? 1U + b % 64U : 0U });
        }
    }
    r.starts.assign(r.keys.size() + 1, false);
    r.pauses.assign(r.keys.size() + 1, false);
    r.starts[r.keys.size()] = true;
    for (std::size_t at = 0; at < r.keys.size();) {
        r.starts[at] = true;
        const auto* key = reinterpret_cast<const unsigned char*>(r.keys.data() + at);
        bool whole = true;
        const std::size_t size = console::key_length(key, r.keys.size() - at, whole);
        (void)console::key_length(key, size, whole);
        at += size;
        r.ends.push_back(at);
        r.pauses[at] = !whole;
    }
    for (event& e : r.events) {
        while (!r.starts[e.at]) {
            ++e.at; // a change comes between keys
        }
    }
}

int session(std::string_view data, std::size_t columns, std::string& output)
{
    static run r;
    r = run{};
    const auto flags = data.empty() ? 0U : static_cast<unsigned char>(data[0]);
    r.screen = model_screen(columns, (flags & 1U) == 0);
    r.silent = (flags & 2U) != 0;
    r.key_by_key = (flags & 4U) == 0;
    read_keys(r, data.substr(data.empty() ? 0 : 1));
    now = &r;
    program_output = &output;
    in_step_memory = console::edit_memory{};
    in_step_screen = console::output_buffer{};
    in_step_screen.write = into_in_step_drawn;
    const int status
        = console::testing::run_terminal_session(r.keys, output, run_menu, columns, { shows, typing, edits, waits });
    catch_up();
    if (r.editing) {
        check_drawn(false);
    }
    return status;
}

} // namespace at_terminal

} // namespace

// libFuzzer's entry point, named by libFuzzer.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte: from 128 on, a terminal 1 + data[0] % 64 columns wide
    // with the line editor, the next byte its flags (bit 0: it cuts its rows,
    // else it rewraps them; bit 1: it never answers where its cursor is; bit
    // 2: the keys are typed ahead, else key by key), then the keys; below,
    // pipes that hand over 1 + data[0] % 64 bytes a read.
    const bool terminal = data[0] >= 128;
    const std::size_t chunk_or_columns = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string output;
    const int status = terminal ? at_terminal::session(input, chunk_or_columns, output)
                                : console::testing::run_session(input, output, run_menu, chunk_or_columns);
    if (status != 0 && status != 1) {
        fail("ended with a status other than 0 or 1", output, 0);
    }
    check_output(output, terminal);
    return 0;
}
