// The record's text and the path rules; no file system calls here.
#include "record.h"

#include "sha256.h"

#include <algorithm>
#include <charconv>

namespace install_files {
namespace {

constexpr std::string_view header = "compound install record 1: what make install put in place, for make uninstall";

// The names in `path`, without empty ones and ".", each ".." taking away the
// one before it; nothing where a ".." has none to take, unless `clamp`.
std::optional<std::vector<std::string_view>> resolve(std::string_view path, bool clamp)
{
    std::vector<std::string_view> names;
    while (!path.empty()) {
        std::size_t end = path.find('/');
        std::string_view name = path.substr(0, end);
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            if (names.empty()) {
                if (!clamp) {
                    return std::nullopt;
                }
            } else {
                names.pop_back();
            }
            continue;
        }
        names.push_back(name);
    }
    return names;
}

std::string absolute(const std::vector<std::string_view>& names)
{
    std::string path;
    for (std::string_view name : names) {
        path += '/';
        path += name;
    }
    return path.empty() ? "/" : path;
}

// An absolute path as the normalizers give it, or a relative one without
// ".", ".." or empty names.
bool clean(std::string_view path, bool is_absolute)
{
    if (path.empty() || (path.front() == '/') != is_absolute) {
        return false;
    }
    if (path == "/") {
        return is_absolute;
    }
    if (path.back() == '/') {
        return false;
    }
    if (is_absolute) {
        path.remove_prefix(1);
    }
    while (true) {
        std::size_t end = path.find('/');
        std::string_view name = path.substr(0, end);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        path.remove_prefix(end + 1);
    }
}

bool safe_byte(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
        || std::string_view("/._-+,@:=~").find(static_cast<char>(byte)) != std::string_view::npos;
}

int hex_value(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// The fields of a line, split at single spaces.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> found;
    while (true) {
        std::size_t end = line.find(' ');
        found.push_back(line.substr(0, end));
        if (end == std::string_view::npos) {
            return found;
        }
        line.remove_prefix(end + 1);
    }
}

template <typename number>
bool parse_number(std::string_view text, number& value, int base = 10)
{
    if (text.empty() || (text.size() > 1 && text.front() == '0' && base == 10)) {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

bool parse_identity(std::string_view device, std::string_view inode, identity& id)
{
    return parse_number(device, id.device) && parse_number(inode, id.inode);
}

bool is_digest(std::string_view text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

std::string identity_text(const identity& id)
{
    return std::to_string(id.device) + ' ' + std::to_string(id.inode);
}

std::string octal(unsigned mode)
{
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + (mode & 7)));
        mode >>= 3;
    } while (mode != 0);
    return '0' + text;
}

read_result refused(std::string error)
{
    return { std::nullopt, std::move(error) };
}

} // namespace

std::string normalize_destdir(std::string_view given, std::string_view working_folder)
{
    if (given.empty()) {
        return "";
    }
    std::string whole = given.front() == '/' ? std::string(given) : join(working_folder, given);
    std::string path = absolute(*resolve(whole, true));
    return path == "/" ? "" : path;
}

std::optional<std::string> normalize_prefix(std::string_view given)
{
    if (given.empty() || given.front() != '/') {
        return std::nullopt;
    }
    auto names = resolve(given, false);
    if (!names) {
        return std::nullopt;
    }
    return absolute(*names);
}

std::string target_folder(std::string_view destdir, std::string_view prefix)
{
    if (destdir.empty()) {
        return std::string(prefix);
    }
    return prefix == "/" ? std::string(destdir) : std::string(destdir) + std::string(prefix);
}

std::string join(std::string_view path, std::string_view name)
{
    std::string joined(path);
    if (!joined.empty() && joined.back() != '/') {
        joined += '/';
    }
    return joined + std::string(name);
}

bool holds(std::string_view folder, std::string_view path)
{
    if (folder == "/" || folder == path) {
        return true;
    }
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string parent_of(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return "";
    }
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string record_name(std::string_view destdir, std::string_view prefix)
{
    // Line ends are refused in both, so the two cannot run into each other.
    std::string key = sha256_hex("DESTDIR=" + std::string(destdir) + "\nPREFIX=" + std::string(prefix));
    return key.substr(0, 16) + ".record";
}

std::string escape(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (safe_byte(byte)) {
            text += c;
        } else {
            text += '%';
            text += digits[byte >> 4];
            text += digits[byte & 0xf];
        }
    }
    return text;
}

std::optional<std::string> unescape(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '%') {
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (safe_byte(byte)) {
            bytes += text[i];
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

std::string write_record(const record& whole)
{
    std::string text(header);
    text += '\n';
    text += "destdir " + escape(whole.destdir) + '\n';
    text += "prefix " + escape(whole.prefix) + '\n';
    for (const folder_entry& folder : whole.folders) {
        text += "folder " + std::string(folder.made ? "made " : "found ") + identity_text(folder.id) + ' '
            + escape(folder.path) + '\n';
    }
    for (const file_entry& file : whole.files) {
        text += "file " + std::string(file.replaced ? "replaced " : "own ") + octal(file.mode) + ' '
            + identity_text(file.id) + ' ' + file.sha256 + ' ' + escape(file.path) + '\n';
    }
    return text + "end " + sha256_hex(text) + '\n';
}

read_result read_record(std::string_view text)
{
    if (text.empty()) {
        return refused("it is empty");
    }
    if (text.size() < 2 || text.back() != '\n') {
        return refused("it is cut short");
    }
    std::size_t end_line = text.rfind('\n', text.size() - 2);
    std::string_view body = text.substr(0, end_line == std::string_view::npos ? 0 : end_line + 1);
    std::string_view last = text.substr(body.size(), text.size() - body.size() - 1);
    if (!last.starts_with("end ") || !body.starts_with(std::string(header) + '\n')) {
        return refused("it is cut short, or not a record");
    }
    if (last.substr(4) != sha256_hex(body)) {
        return refused("it was changed since it was written (its closing checksum does not match)");
    }

    record whole;
    std::vector<std::string_view> lines;
    for (std::string_view rest = body.substr(header.size() + 1); !rest.empty();) {
        std::size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    if (lines.size() < 2 || !lines[0].starts_with("destdir ") || !lines[1].starts_with("prefix ")) {
        return refused("it names no DESTDIR and PREFIX");
    }
    auto destdir = unescape(lines[0].substr(8));
    auto prefix = unescape(lines[1].substr(7));
    if (!destdir || !prefix || normalize_destdir(*destdir, "/") != *destdir || normalize_prefix(*prefix) != *prefix) {
        return refused("its DESTDIR or PREFIX is not one make install writes");
    }
    whole.destdir = *destdir;
    whole.prefix = *prefix;
    const std::string target = target_folder(whole.destdir, whole.prefix);

    for (std::size_t n = 2; n < lines.size(); ++n) {
        std::vector<std::string_view> field = fields(lines[n]);
        std::string line_number = std::to_string(n + 2);
        if (field[0] == "folder" && field.size() == 5 && (field[1] == "made" || field[1] == "found")) {
            folder_entry folder;
            folder.made = field[1] == "made";
            auto path = unescape(field[4]);
            if (!parse_identity(field[2], field[3], folder.id) || !path || !clean(*path, true)) {
                return refused("line " + line_number + " is not a folder as make install writes one");
            }
            folder.path = *path;
            whole.folders.push_back(std::move(folder));
        } else if (field[0] == "file" && field.size() == 7 && (field[1] == "own" || field[1] == "replaced")) {
            file_entry file;
            file.replaced = field[1] == "replaced";
            auto path = unescape(field[6]);
            if (field[2].size() < 2 || field[2].front() != '0' || !parse_number(field[2], file.mode, 8)
                || file.mode > 07777 || !parse_identity(field[3], field[4], file.id) || !is_digest(field[5]) || !path
                || !clean(*path, false)) {
                return refused("line " + line_number + " is not a file as make install writes one");
            }
            file.sha256 = std::string(field[5]);
            file.path = *path;
            whole.files.push_back(std::move(file));
        } else {
            return refused("line " + line_number + " is neither a folder nor a file");
        }
    }

    // Every folder is DESTDIR+PREFIX, one above it or one below it.
    for (const folder_entry& folder : whole.folders) {
        if (!holds(folder.path, target) && !holds(target, folder.path)) {
            return refused("it names a folder neither above nor below its DESTDIR+PREFIX: " + escape(folder.path));
        }
        if (std::count_if(whole.folders.begin(), whole.folders.end(),
                [&](const folder_entry& other) { return other.path == folder.path; })
            > 1) {
            return refused("it names a folder twice: " + escape(folder.path));
        }
    }
    for (const file_entry& file : whole.files) {
        if (std::count_if(whole.files.begin(), whole.files.end(),
                [&](const file_entry& other) { return other.path == file.path; })
            > 1) {
            return refused("it names a file twice: " + escape(file.path));
        }
    }
    return { std::move(whole), "" };
}

} // namespace install_files
