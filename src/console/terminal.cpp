// Keys and lines at a terminal, over the platform's key reads and screen
// writes: keys split as keys.h says, and the lines typed in answer to the
// number prompts, in the terminal's own line mode or, where the platform has
// the part for it (platform/line_editing.h), in the program's own line
// editor, stepped key by key, the line it gives handed over to the input
// buffer.
#include "console/terminal.h"

#include <cerrno>
#include <cstring>

#include "console/keys.h"
#include "console/platform/platform.h"
#if COMPOUND_LINE_EDITING
#include "console/editor/line_editor.h"
#include "console/output.h"
#include "console/platform/line_editing.h"
#endif

namespace console::terminal {

namespace {

// How long the rest of a key that sends several bytes may take to follow its
// first byte. Terminals send them together; this only covers a slow link.
constexpr int rest_of_key_ms = 50;

// Bytes read while looking for the end of a key that turned out to begin the
// next one (ESC, then a letter typed after it): read first next time.
struct carried_bytes {
    unsigned char bytes[key_most];
    std::size_t size;
};

// All the terminal keeps for the run. It starts as zeros, so that it takes
// no room in the program file and no memory until it is used, and no code
// runs at start-up to set it; open fills in what the terminal says.
struct terminal_state {
    platform::edit_characters user; // their end of file ends the input at a key read too
    carried_bytes carried;
#if COMPOUND_LINE_EDITING
    // The program's own line editor, when standard output is the terminal too.
    bool editing;
    line_editor editor;
    edit_memory memory;
    output_buffer screen;
    // A finished line not yet handed over whole, for a caller with little
    // room.
    struct finished_line {
        char text[line_editor::capacity + 1];
        std::size_t size;
        std::size_t at;
    } finished;
#endif
};
constinit terminal_state state{};

void carry(const unsigned char* bytes, std::size_t size)
{
    // Only what was read past one key: it fits, before anything carried.
    carried_bytes& carried = state.carried;
    std::memmove(carried.bytes + size, carried.bytes, carried.size);
    std::memcpy(carried.bytes, bytes, size);
    carried.size += size;
}

// The bytes carried, at most `most`: their count.
long take_carried(unsigned char* bytes, std::size_t most)
{
    carried_bytes& carried = state.carried;
    const std::size_t n = most < carried.size ? most : carried.size;
    std::memcpy(bytes, carried.bytes, n);
    carried.size -= n;
    std::memmove(carried.bytes, carried.bytes + n, carried.size);
    return static_cast<long>(n);
}

// Whether more of a key is there within `milliseconds`.
bool key_bytes_within(int milliseconds)
{
    return state.carried.size > 0 || platform::key_bytes_within(milliseconds);
}

// Bytes of a key, at most `most`: those carried first, else the platform's,
// waiting for them.
long next_key_bytes(unsigned char* bytes, std::size_t most)
{
    return state.carried.size > 0 ? take_carried(bytes, most) : platform::read_key_bytes(bytes, most);
}

// Reads the rest of the key whose first `size` bytes are in `key`, and only
// as long as it follows at once. Bytes that turn out to begin the next key are
// carried to the next read. Returns the key's size, at most `most`.
//
// Only an escape sequence can be longer than `most`, by its parameter bytes:
// it is read to its end all the same, so that none of it is taken for the
// keys after it. Its first bytes are kept, and its last one in the last
// place; the parameters in between are dropped. The bytes of the sequence
// before the last place are all parameters, so that what the key is, and
// where it ends, depends on the byte in the last place alone.
std::size_t rest_of_key(unsigned char* key, std::size_t size, std::size_t most)
{
    for (;;) {
        bool whole = true;
        const std::size_t length = key_length(key, size, whole);
        if (length < size) {
            carry(key + length, size - length);
            return length;
        }
        if (whole || (size == most && most < 3) || !key_bytes_within(rest_of_key_ms)) {
            return size;
        }
        const std::size_t at = size == most ? most - 1 : size;
        const long got = next_key_bytes(key + at, most - at);
        if (got <= 0) {
            return size;
        }
        size = at + static_cast<std::size_t>(got);
    }
}

#if COMPOUND_LINE_EDITING
// How long the line editor waits for the terminal to say where its cursor
// went after the window narrowed. Terminals answer at once; this covers a
// slow link, and the terminal that never answers is not asked again.
constexpr int answer_ms = 500;

// Edits one line at the terminal, in key mode, and keeps it, with its line
// end, in `finished`: its size, 0 at the end of input, -1 with errno set
// on failure. Keys typed after Enter stay with the terminal.
long edit_new_line(std::string_view prompt)
{
    line_editor& editor = state.editor;
    output_buffer& screen = state.screen;
    platform::begin_line_edit();
    edit_start(editor, state.memory, prompt, state.user, platform::screen_columns());
    long got = 1;
    edit_step step = edit_step::editing;
    while (step == edit_step::editing) {
        // Keys typed ahead, or pasted, are all taken before the screen is
        // drawn once.
        if (!key_bytes_within(0)) {
            flush(screen);
            if (edit_awaits_answer(editor)) {
                if (!key_bytes_within(answer_ms)) {
                    edit_unanswered(editor, screen);
                }
                continue;
            }
            if (!platform::wait_for_key()) {
                // The line again, on the row the cursor is on.
                edit_redraw(editor, platform::screen_columns(), screen);
                continue;
            }
        }
        unsigned char key[key_most];
        got = state.carried.size > 0 ? take_carried(key, key_most) : platform::read_ready_key_bytes(key, key_most);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        step = edit_key(editor, key, rest_of_key(key, static_cast<std::size_t>(got), key_most), screen);
    }
    const int read_errno = errno;
    flush(screen);
    platform::end_line_edit();
    if (got <= 0 || step == edit_step::end_of_input) {
        errno = read_errno;
        return got < 0 ? -1 : 0;
    }
    auto& finished = state.finished;
    const std::string_view line = edit_line(editor);
    std::memcpy(finished.text, line.data(), line.size());
    finished.text[line.size()] = '\n';
    finished.size = line.size() + 1;
    finished.at = 0;
    return static_cast<long>(finished.size);
}

// The rest of the line edited last, or a new one: as read_line.
long edited_line(std::string_view prompt, char* buffer, std::size_t size)
{
    auto& finished = state.finished;
    if (finished.at == finished.size) {
        const long got = edit_new_line(prompt);
        if (got <= 0) {
            return got;
        }
    }
    const std::size_t n = size < finished.size - finished.at ? size : finished.size - finished.at;
    std::memcpy(buffer, finished.text + finished.at, n);
    finished.at += n;
    return static_cast<long>(n);
}

// Whether `key` is the terminal's late answer to the line editor's question:
// no key pressed.
bool late_answer(const unsigned char* key, std::size_t size)
{
    return state.editing && edit_drops_answer(state.memory, key, size);
}
#else
// Without the line editor, nothing asks the terminal anything.
bool late_answer(const unsigned char* /*key*/, std::size_t /*size*/)
{
    return false;
}
#endif

} // namespace

void open([[maybe_unused]] bool output_terminal)
{
    state.user = platform::user_characters();
#if COMPOUND_LINE_EDITING
    // The program's own line editor draws on the screen, so it needs both.
    state.editing = output_terminal && platform::keep_key_mode();
    if (state.editing) {
        state.screen.write = platform::write_output;
    }
#endif
}

long read_key(unsigned char* key, std::size_t most)
{
    platform::begin_key_read();
    long got = 0;
    std::size_t size = 0;
    do {
        got = next_key_bytes(key, most);
        size = got > 0 ? rest_of_key(key, static_cast<std::size_t>(got), most) : 0;
    } while (size > 0 && late_answer(key, size));
    const int read_errno = errno;
    platform::end_key_read();
    if (size == 0) {
        errno = read_errno;
        return got < 0 ? -1 : 0;
    }
    if (key[0] == state.user.end_of_file) {
        return 0;
    }
    return static_cast<long>(size);
}

long finish_key(unsigned char* key, std::size_t size, std::size_t most)
{
    platform::begin_key_read();
    size = rest_of_key(key, size, most);
    platform::end_key_read();
    return static_cast<long>(size);
}

long read_line([[maybe_unused]] std::string_view prompt, char* buffer, std::size_t size)
{
#if COMPOUND_LINE_EDITING
    if (state.editing) {
        return edited_line(prompt, buffer, size);
    }
#endif
    // In the terminal's own line mode; bytes read past the last key,
    // unechoed, come first.
    if (state.carried.size > 0) {
        return take_carried(reinterpret_cast<unsigned char*>(buffer), size);
    }
    return platform::read_line(buffer, size);
}

void restart()
{
    state = terminal_state{};
}

} // namespace console::terminal
