// The edits on the line: every change goes through one replacement that
// keeps what undo needs, so that each key's edit is taken back whole.
#include "console/editor/line_text.h"

#include <cstring>

#include "console/text/utf8.h"

namespace console::edit {

namespace {

// Typed characters taken back together by one undo, at most.
constexpr std::size_t typed_together = 20;

bool continuation(const line& l, std::size_t at)
{
    return utf8::continuation(static_cast<unsigned char>(l.text[at]));
}

bool digit_or_point(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// Whether a character other than ASCII counts as a letter (line_text.h).
bool letter(char32_t c)
{
    const bool latin1_sign = (c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7;
    const bool symbol = c >= 0x2000 && c <= 0x2BFF;
    const bool special = c >= 0xFFF0 && c <= 0xFFFF;
    return !latin1_sign && !symbol && !special;
}

bool in_word(const line& l, std::size_t at)
{
    const char c = l.text[at];
    const auto lead = static_cast<unsigned char>(c);
    if (lead >= 0x80) {
        const auto* p = reinterpret_cast<const unsigned char*>(l.text + at);
        return letter(utf8::code_point(p, next(l, at) - at));
    }
    if (c == '+' || c == '-') {
        return at + 1 < l.size && digit_or_point(l.text[at + 1]);
    }
    return digit_or_point(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The bytes edit `i` removed, in the pool.
std::size_t removed_at(const undo_log& u, std::size_t i)
{
    std::size_t at = 0;
    for (std::size_t k = 0; k < i; ++k) {
        at += u.edits[k].removed;
    }
    return at;
}

void forget(undo_log& u, std::size_t i)
{
    const std::size_t from = removed_at(u, i);
    const std::size_t gone = u.edits[i].removed;
    std::memmove(u.pool + from, u.pool + from + gone, u.used - from - gone);
    u.used -= gone;
    std::memmove(u.edits + i, u.edits + i + 1, (u.count - i - 1) * sizeof(undo_log::edit));
    --u.count;
}

void keep(undo_log& u, const undo_log::edit& e, const char* removed)
{
    while (u.count == undo_log::most_edits || undo_log::pool_size - u.used < e.removed) {
        forget(u, 0);
    }
    std::memcpy(u.pool + u.used, removed, e.removed);
    u.used += e.removed;
    u.edits[u.count++] = e;
}

// The one change to the line's bytes: [at, at + removed) becomes `inserted`.
void splice(line& l, std::size_t at, std::size_t removed, const char* inserted, std::size_t size)
{
    std::memmove(l.text + at + size, l.text + at + removed, l.size - at - removed);
    if (size > 0) { // an empty text may have no bytes at all
        std::memcpy(l.text + at, inserted, size);
    }
    l.size = l.size - removed + size;
}

// Replaces [from, to) with `bytes`, kept for undo as one edit of `which`
// that puts the cursor back at `undo_cursor`.
void change(line& l, undo_log& u, std::uint16_t which, std::size_t from, std::size_t to, std::string_view bytes,
    std::size_t undo_cursor)
{
    const undo_log::edit e{ which, static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to - from),
        static_cast<std::uint16_t>(bytes.size()), static_cast<std::uint16_t>(undo_cursor), false };
    keep(u, e, l.text + from);
    splice(l, from, to - from, bytes.data(), bytes.size());
}

} // namespace

std::size_t characters(const line& l, std::size_t from, std::size_t to)
{
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i) {
        n += continuation(l, i) ? 0U : 1U;
    }
    return n;
}

std::size_t next(const line& l, std::size_t at)
{
    do {
        ++at;
    } while (at < l.size && continuation(l, at));
    return at;
}

std::size_t previous(const line& l, std::size_t at)
{
    do {
        --at;
    } while (at > 0 && continuation(l, at));
    return at;
}

std::size_t forward(const line& l, std::size_t at, std::size_t count)
{
    for (; count > 0 && at < l.size; --count) {
        at = next(l, at);
    }
    return at;
}

std::size_t word_end_after(const line& l, std::size_t at)
{
    while (at < l.size && !in_word(l, at)) {
        at = next(l, at);
    }
    while (at < l.size && in_word(l, at)) {
        at = next(l, at);
    }
    return at;
}

std::size_t word_start_before(const line& l, std::size_t at)
{
    while (at > 0 && !in_word(l, previous(l, at))) {
        at = previous(l, at);
    }
    while (at > 0 && in_word(l, previous(l, at))) {
        at = previous(l, at);
    }
    return at;
}

std::size_t blank_word_start_before(const line& l, std::size_t at)
{
    while (at > 0 && l.text[at - 1] == ' ') {
        --at;
    }
    while (at > 0 && l.text[at - 1] != ' ') {
        --at;
    }
    return at;
}

bool insert(line& l, undo_log& u, std::uint16_t which, std::string_view character)
{
    if (character.size() > capacity - l.size) {
        return false;
    }
    const std::size_t at = l.cursor;
    undo_log::edit* last = u.count > 0 ? &u.edits[u.count - 1] : nullptr;
    if (last != nullptr && last->typed && last->which == which && last->at + last->inserted == at
        && characters(l, last->at, at) < typed_together) {
        last->inserted = static_cast<std::uint16_t>(last->inserted + character.size());
        splice(l, at, 0, character.data(), character.size());
    } else {
        change(l, u, which, at, at, character, at);
        u.edits[u.count - 1].typed = true;
    }
    l.cursor = at + character.size();
    return true;
}

void remove(line& l, undo_log& u, std::uint16_t which, std::size_t from, std::size_t to)
{
    change(l, u, which, from, to, {}, to);
    if (l.cursor >= to) {
        l.cursor -= to - from;
    }
}

bool kill(line& l, undo_log& u, std::uint16_t which, kill_buffer& k, std::size_t from, std::size_t to, bool forward,
    bool append)
{
    const std::size_t n = to - from;
    if (n == 0) {
        return false;
    }
    // A run of kills only takes text away from one line, so that all it
    // takes fits in the buffer as the line did.
    if (!append) {
        k.size = 0;
    }
    if (forward) {
        std::memcpy(k.text + k.size, l.text + from, n);
    } else {
        std::memmove(k.text + n, k.text, k.size);
        std::memcpy(k.text, l.text + from, n);
    }
    k.size += n;
    remove(l, u, which, from, to);
    return true;
}

bool yank(line& l, undo_log& u, std::uint16_t which, const kill_buffer& k)
{
    if (k.size == 0 || k.size > capacity - l.size) {
        return false;
    }
    const std::size_t at = l.cursor;
    change(l, u, which, at, at, { k.text, k.size }, at);
    l.cursor = at + k.size;
    return true;
}

bool transpose(line& l, undo_log& u, std::uint16_t which)
{
    if (l.cursor == 0 || characters(l, 0, l.size) < 2) {
        return false;
    }
    // At the end of the line, the last two characters; else the one before
    // the cursor and the one under it.
    const std::size_t middle = l.cursor == l.size ? previous(l, l.cursor) : l.cursor;
    const std::size_t from = previous(l, middle);
    const std::size_t to = next(l, middle);
    char swapped[8];
    std::memcpy(swapped, l.text + middle, to - middle);
    std::memcpy(swapped + (to - middle), l.text + from, middle - from);
    change(l, u, which, from, to, { swapped, to - from }, middle);
    l.cursor = to;
    return true;
}

bool undo(line& l, undo_log& u, std::uint16_t which)
{
    for (std::size_t i = u.count; i-- > 0;) {
        const undo_log::edit e = u.edits[i];
        if (e.which != which) {
            continue;
        }
        splice(l, e.at, e.inserted, u.pool + removed_at(u, i), e.removed);
        l.cursor = e.cursor;
        forget(u, i);
        return true;
    }
    return false;
}

void replace_all(line& l, std::string_view text)
{
    if (!text.empty()) { // an empty text may have no bytes at all
        std::memmove(l.text, text.data(), text.size());
    }
    l.size = text.size();
    l.cursor = text.size();
}

} // namespace console::edit
