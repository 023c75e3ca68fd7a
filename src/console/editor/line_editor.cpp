// The line editor's step: the key's action looked up, done on the line, and
// drawn; one line buffer, one cursor, one refresh.
#include "console/editor/line_editor.h"

#include "console/text/utf8.h"

namespace console {

namespace {

using edit::action;

void ring(output_buffer& screen)
{
    put_char(screen, '\a');
}

// A kill of [from, to): into the kill buffer, after what the last kill took
// if this key follows it (`append`).
void kill(line_editor& e, std::size_t from, std::size_t to, bool forward, bool append, output_buffer& screen)
{
    if (edit::kill(e.line, e.undo, e.recall.shown, e.memory->killed, from, to, forward, append)) {
        e.killing = true;
        edit::refresh(e.view, e.line, screen);
    } else {
        e.killing = append; // nothing killed: as if the key had not come
    }
}

// After a key that cannot do what it says unless `done`: the line drawn
// again, or the bell.
void changed(line_editor& e, bool done, output_buffer& screen)
{
    if (done) {
        edit::refresh(e.view, e.line, screen);
    } else {
        ring(screen);
    }
}

void move_to(line_editor& e, std::size_t at, output_buffer& screen)
{
    if (at != e.line.cursor) {
        e.line.cursor = at;
        edit::refresh(e.view, e.line, screen);
    }
}

void insert(line_editor& e, const unsigned char* key, std::size_t size, output_buffer& screen)
{
    edit::line& l = e.line;
    const bool at_end = l.cursor == l.size;
    // A tab as a space: the number reader takes it alike, and the columns
    // stay counted. What does not fit, or would not take one column: refused
    // with the bell.
    const std::string_view character
        = size == 1 && key[0] == '\t' ? " " : std::string_view(reinterpret_cast<const char*>(key), size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(character.data());
    if (!utf8::one_column(bytes, character.size()) || !edit::insert(l, e.undo, e.recall.shown, character)) {
        ring(screen);
        return;
    }
    edit::echo(e.view, l, at_end, character, screen);
}

void recall(line_editor& e, edit::way w, output_buffer& screen)
{
    switch (edit::go(e.recall, e.line, e.memory->history, e.prompt, w)) {
    case edit::moved::yes:
        edit::refresh(e.view, e.line, screen);
        break;
    case edit::moved::no_room:
        ring(screen);
        break;
    case edit::moved::no_line:
        break;
    }
}

void finish(line_editor& e, output_buffer& screen)
{
    edit::finish(e.view, e.memory->answers, e.line, screen);
    edit::record(e.memory->history, e.prompt, edit_line(e));
    e.state = edit_step::line_done;
}

} // namespace

void edit_start(line_editor& e, edit_memory& m, std::string_view prompt, const edit_keys& keys, std::size_t columns)
{
    e.line.size = 0;
    e.line.cursor = 0;
    e.undo.count = 0;
    e.undo.used = 0;
    e.recall.shown = edit::typing;
    e.recall.draft_size = 0;
    for (edit::recall::kept& k : e.recall.edits) {
        k = {};
    }
    e.recall.used = 0;
    edit::start(e.view, columns);
    e.memory = &m;
    e.prompt = prompt;
    e.keys = keys;
    e.prefix = false;
    e.killing = false;
    e.state = edit_step::editing;
}

edit_step edit_key(line_editor& e, const unsigned char* key, std::size_t size, output_buffer& screen)
{
    if (e.state != edit_step::editing || edit::answered(e.view, e.memory->answers, e.line, key, size, screen)) {
        return e.state;
    }
    const bool pair = e.prefix;
    e.prefix = false;
    const action a = edit::key_action(e.keys, pair, key, size);
    // Any key but a kill ends a run of kills, one that does nothing too.
    const bool append = e.killing;
    e.killing = false;
    edit::line& l = e.line;
    const std::uint16_t which = e.recall.shown;
    switch (a) {
    case action::none:
        break;
    case action::prefix:
        e.prefix = true;
        e.killing = append; // a kill after the pair still adds to the last
        break;
    case action::insert:
        insert(e, key, size, screen);
        break;
    case action::enter:
        finish(e, screen);
        break;
    case action::left:
        move_to(e, l.cursor > 0 ? edit::previous(l, l.cursor) : 0, screen);
        break;
    case action::right:
        move_to(e, l.cursor < l.size ? edit::next(l, l.cursor) : l.size, screen);
        break;
    case action::word_left:
        move_to(e, edit::word_start_before(l, l.cursor), screen);
        break;
    case action::word_right:
        move_to(e, edit::word_end_after(l, l.cursor), screen);
        break;
    case action::home:
        move_to(e, 0, screen);
        break;
    case action::end:
        move_to(e, l.size, screen);
        break;
    case action::erase_before:
        if (l.cursor > 0) {
            const bool at_end = l.cursor == l.size;
            edit::remove(l, e.undo, which, edit::previous(l, l.cursor), l.cursor);
            edit::echo(e.view, l, at_end, {}, screen);
        }
        break;
    case action::end_of_file:
        if (l.size == 0) {
            e.state = edit_step::end_of_input;
            break;
        }
        [[fallthrough]]; // on a line with text, it deletes as Delete does
    case action::erase_under:
        if (l.cursor < l.size) {
            edit::remove(l, e.undo, which, l.cursor, edit::next(l, l.cursor));
            edit::refresh(e.view, l, screen);
        }
        break;
    case action::kill_before:
        kill(e, 0, l.cursor, false, append, screen);
        break;
    case action::kill_after:
        kill(e, l.cursor, l.size, true, append, screen);
        break;
    case action::kill_word_before:
        kill(e, edit::word_start_before(l, l.cursor), l.cursor, false, append, screen);
        break;
    case action::kill_word_after:
        kill(e, l.cursor, edit::word_end_after(l, l.cursor), true, append, screen);
        break;
    case action::kill_blank_word:
        kill(e, edit::blank_word_start_before(l, l.cursor), l.cursor, false, append, screen);
        break;
    case action::yank:
        changed(e, edit::yank(l, e.undo, which, e.memory->killed), screen);
        break;
    case action::transpose:
        changed(e, edit::transpose(l, e.undo, which), screen);
        break;
    case action::undo:
        changed(e, edit::undo(l, e.undo, which) || edit::back_to_shown(e.recall, l, e.memory->history), screen);
        break;
    case action::redraw:
        edit::redraw(e.view, l, screen);
        break;
    case action::older:
        recall(e, edit::way::older, screen);
        break;
    case action::newer:
        recall(e, edit::way::newer, screen);
        break;
    }
    return e.state;
}

void edit_redraw(line_editor& e, std::size_t columns, output_buffer& screen)
{
    if (e.state == edit_step::editing) {
        edit::resized(e.view, e.memory->answers, e.line, columns, screen);
    }
}

bool edit_awaits_answer(const line_editor& e)
{
    return e.state == edit_step::editing && edit::waiting(e.view);
}

void edit_unanswered(line_editor& e, output_buffer& screen)
{
    if (edit_awaits_answer(e)) {
        edit::unanswered(e.view, e.memory->answers, e.line, screen);
    }
}

bool edit_drops_answer(edit_memory& m, const unsigned char* key, std::size_t size)
{
    return edit::late_answer(m.answers, key, size);
}

std::string_view edit_line(const line_editor& e)
{
    return { e.line.text, e.line.size };
}

} // namespace console
