// The history of the lines given, and the recalled lines' edits kept apart
// from it until Enter.
#include "console/editor/line_history.h"

#include <cstring>

namespace console::edit {

namespace {

std::string_view entry_text(const edit_history& h, std::size_t i)
{
    return { h.pool + h.entries[i].start, h.entries[i].size };
}

void drop_oldest(edit_history& h)
{
    const std::size_t gone = h.entries[0].size;
    std::memmove(h.pool, h.pool + gone, h.used - gone);
    h.used -= gone;
    for (std::size_t i = 1; i < h.count; ++i) {
        h.entries[i - 1] = { h.entries[i].prompt, h.entries[i].start - gone, h.entries[i].size };
    }
    --h.count;
}

// The line at `prompt` after `from` that way (`from` is `typing` or an entry),
// or `typing` past the newest going newer; false if there is none.
bool neighbour(const edit_history& h, std::string_view prompt, std::uint16_t from, way w, std::uint16_t& to)
{
    if (w == way::older) {
        for (std::size_t i = from == typing ? h.count : from; i-- > 0;) {
            if (h.entries[i].prompt == prompt) {
                to = static_cast<std::uint16_t>(i);
                return true;
            }
        }
        return false;
    }
    if (from == typing) {
        return false;
    }
    to = typing;
    for (std::size_t i = from + std::size_t{ 1 }; i < h.count; ++i) {
        if (h.entries[i].prompt == prompt) {
            to = static_cast<std::uint16_t>(i);
            break;
        }
    }
    return true;
}

// Forgets the kept edits of entry `i`, closing the gap they leave.
void forget(recall& r, std::size_t i)
{
    recall::kept& k = r.edits[i];
    if (!k.edited) {
        return;
    }
    std::memmove(r.pool + k.start, r.pool + k.start + k.size, r.used - k.start - k.size);
    r.used -= k.size;
    for (recall::kept& other : r.edits) {
        if (other.edited && other.start > k.start) {
            other.start -= k.size;
        }
    }
    k = {};
}

// Keeps the line as the user leaves it: the one being typed as the draft, an
// edited entry in the pool. False if there is no room for it.
bool keep(recall& r, const line& l, const edit_history& h)
{
    const std::string_view text(l.text, l.size);
    if (r.shown == typing) {
        std::memcpy(r.draft, l.text, l.size);
        r.draft_size = l.size;
        return true;
    }
    recall::kept& k = r.edits[r.shown];
    const std::size_t room = edit_history::pool_size - r.used + (k.edited ? k.size : 0);
    if (text != entry_text(h, r.shown) && text.size() > room) {
        return false;
    }
    forget(r, r.shown);
    if (text != entry_text(h, r.shown)) {
        std::memcpy(r.pool + r.used, l.text, l.size);
        k = { r.used, l.size, true };
        r.used += l.size;
    }
    return true;
}

} // namespace

void record(edit_history& h, std::string_view prompt, std::string_view line)
{
    if (line.find_first_not_of(' ') == std::string_view::npos) {
        return;
    }
    for (std::size_t i = h.count; i-- > 0;) {
        if (h.entries[i].prompt == prompt) {
            if (entry_text(h, i) == line) {
                return;
            }
            break;
        }
    }
    while (h.count == edit_history::most_lines || edit_history::pool_size - h.used < line.size()) {
        drop_oldest(h);
    }
    std::memcpy(h.pool + h.used, line.data(), line.size());
    h.entries[h.count++] = { prompt, h.used, line.size() };
    h.used += line.size();
}

moved go(recall& r, line& l, const edit_history& h, std::string_view prompt, way w)
{
    std::uint16_t to = typing;
    if (!neighbour(h, prompt, r.shown, w, to)) {
        return moved::no_line;
    }
    if (!keep(r, l, h)) {
        return moved::no_room;
    }
    r.shown = to;
    if (to == typing) {
        replace_all(l, { r.draft, r.draft_size });
    } else if (r.edits[to].edited) {
        replace_all(l, { r.pool + r.edits[to].start, r.edits[to].size });
    } else {
        replace_all(l, entry_text(h, to));
    }
    return moved::yes;
}

bool back_to_shown(const recall& r, line& l, const edit_history& h)
{
    const std::string_view shown = r.shown == typing ? std::string_view() : entry_text(h, r.shown);
    if (std::string_view(l.text, l.size) == shown) {
        return false;
    }
    replace_all(l, shown);
    return true;
}

} // namespace console::edit
