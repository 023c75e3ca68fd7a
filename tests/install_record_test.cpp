// The install record behind make uninstall: SHA-256, the escaping that holds
// any path, the path rules, and a record refused when cut short, changed,
// or naming a path outside its DESTDIR+PREFIX.
#include "record.h"
#include "sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace install_files;

namespace {

// The digests of FIPS 180-4's examples, and of messages that end either
// side of the padding's 56-byte limit and at a whole block (from another
// implementation).
TEST(sha256, digests)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318" },
        { std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a" },
        { std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34" },
        { std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb" },
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto& [message, digest] : cases) {
        EXPECT_EQ(sha256_hex(message), digest) << message.size() << " bytes";
    }
}

TEST(sha256, the_same_digest_in_pieces)
{
    std::string all_bytes;
    for (int byte = 0; byte < 256; ++byte) {
        all_bytes += static_cast<char>(byte);
    }
    for (std::size_t cut : { 0U, 1U, 55U, 56U, 63U, 64U, 65U, 200U }) {
        sha256 digest;
        digest.update(std::string_view(all_bytes).substr(0, cut));
        digest.update(std::string_view(all_bytes).substr(cut));
        EXPECT_EQ(digest.hex(), "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880") << cut;
    }
}

TEST(escape, holds_every_byte)
{
    std::string all_bytes;
    for (int byte = 1; byte < 256; ++byte) {
        all_bytes += static_cast<char>(byte);
    }
    std::string text = escape(all_bytes);
    EXPECT_EQ(text.find_first_of(" \n\\;[%"), text.find('%')) << "only escapes, and no space or line end";
    EXPECT_EQ(unescape(text), all_bytes);
    EXPECT_EQ(escape("/home/jos\xc3\xa9/a b;[\\"), "/home/jos%C3%A9/a%20b%3B%5B%5C");
    EXPECT_EQ(escape("/usr/local/share/doc/compound/README.md"), "/usr/local/share/doc/compound/README.md");
}

TEST(escape, refuses_what_it_never_writes)
{
    for (const char* text : { "%", "%4", "%4G", "%4a", "a b", "\xc3\xa9", "a\nb", "a;b" }) {
        EXPECT_FALSE(unescape(text)) << text;
    }
}

TEST(paths, destdir_normalized_by_names)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        { "", "" },
        { "/", "" },
        { "//", "" },
        { "/stage/", "/stage" },
        { "/stage//pkg/./x/..", "/stage/pkg" },
        { "/../stage", "/stage" },
        { "stage", "/work/stage" },
        { "../stage", "/stage" },
        { "./a b/\xff/", "/work/a b/\xff" },
    };
    for (const auto& [given, normal] : cases) {
        EXPECT_EQ(normalize_destdir(given, "/work"), normal) << given;
    }
}

TEST(paths, prefix_normalized_or_refused)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        { "/usr/local", "/usr/local" },
        { "/usr/local/", "/usr/local" },
        { "//usr//local/.", "/usr/local" },
        { "/usr/../opt", "/opt" },
        { "/", "/" },
        { "/../escaped", std::nullopt },
        { "/usr/../../escaped", std::nullopt },
        { "usr/local", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [given, normal] : cases) {
        EXPECT_EQ(normalize_prefix(given), normal) << given;
    }
    EXPECT_EQ(target_folder("", "/usr/local"), "/usr/local");
    EXPECT_EQ(target_folder("/stage", "/usr/local"), "/stage/usr/local");
    EXPECT_EQ(target_folder("/stage", "/"), "/stage");
    EXPECT_EQ(target_folder("", "/"), "/");
}

TEST(paths, record_names_tell_destinations_apart)
{
    EXPECT_NE(record_name("/a", "/b/c"), record_name("/a/b", "/c"));
    EXPECT_NE(record_name("", "/usr/local"), record_name("/", "/usr/local/x"));
    EXPECT_EQ(record_name("/a", "/b").size(), 16 + std::string(".record").size());
}

record sample()
{
    record whole;
    whole.destdir = "/stage/pkg-\xc3\xa9 [x];\\\xff";
    whole.prefix = "/usr/local";
    const std::string target = whole.destdir + whole.prefix;
    whole.folders = { { whole.destdir, { 64768, 12 }, true }, { target, { 64768, 13 }, false },
        { target + "/bin", { 64768, 14 }, true } };
    whole.files = { { "bin/compound", 0755, { 64768, 15 }, std::string(64, 'a'), false },
        { "bin/n\xc3\xb6tes %", 0644, { 64768, 16 }, std::string(64, 'b'), true } };
    return whole;
}

TEST(record, read_back_as_written)
{
    const record whole = sample();
    read_result read = read_record(write_record(whole));
    ASSERT_TRUE(read.whole) << read.error;
    EXPECT_EQ(read.whole->destdir, whole.destdir);
    EXPECT_EQ(read.whole->prefix, whole.prefix);
    ASSERT_EQ(read.whole->folders.size(), 3U);
    EXPECT_EQ(read.whole->folders[0].path, whole.folders[0].path);
    EXPECT_EQ(read.whole->folders[0].id, whole.folders[0].id);
    EXPECT_TRUE(read.whole->folders[0].made);
    EXPECT_FALSE(read.whole->folders[1].made);
    ASSERT_EQ(read.whole->files.size(), 2U);
    EXPECT_EQ(read.whole->files[1].path, whole.files[1].path);
    EXPECT_EQ(read.whole->files[1].mode, 0644U);
    EXPECT_EQ(read.whole->files[1].id, whole.files[1].id);
    EXPECT_EQ(read.whole->files[1].sha256, whole.files[1].sha256);
    EXPECT_TRUE(read.whole->files[1].replaced);
    EXPECT_FALSE(read.whole->files[0].replaced);
}

TEST(record, cut_short_anywhere_or_changed_anywhere_is_refused)
{
    const std::string text = write_record(sample());
    for (std::size_t size = 0; size < text.size(); ++size) {
        EXPECT_FALSE(read_record(text.substr(0, size)).whole) << "cut at " << size;
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        changed[at] = changed[at] == 'x' ? 'y' : 'x';
        EXPECT_FALSE(read_record(changed).whole) << "changed at " << at;
    }
    EXPECT_FALSE(read_record(text + text).whole);
}

// Lines that a record with a good checksum may still not hold: a file
// outside DESTDIR+PREFIX, a folder neither above nor below it, a line in no
// known form.
TEST(record, refuses_paths_outside_its_destination)
{
    const std::string head = write_record(record{ "/stage", "/usr/local", {}, {} });
    const std::string body = head.substr(0, head.rfind("end "));
    const std::string sum = std::string(64, 'c');
    const std::vector<std::string> lines{
        "file own 0644 1 2 " + sum + " ../../etc/passwd",
        "file own 0644 1 2 " + sum + " /etc/passwd",
        "file own 0644 1 2 " + sum + " bin/./compound",
        "file own 0644 1 2 " + sum + " bin//compound",
        "file own 0644 1 2 " + sum + " bin/",
        "file own 644 1 2 " + sum + " bin/compound",
        "file own 0644 1 2 " + sum.substr(1) + " bin/compound",
        "file mine 0644 1 2 " + sum + " bin/compound",
        "folder made 1 2 /etc",
        "folder made 1 2 /stage/usr/local/../../etc",
        "folder made 1 2 /stage/usr/localx",
        "folder made 1 2 stage",
        "folder made 01 2 /stage",
        "folder found 1 2 /stage\nfolder found 3 4 /stage",
        "remove /stage",
        "",
    };
    for (const std::string& line : lines) {
        std::string text = body + line + "\n";
        text += "end " + sha256_hex(text) + "\n";
        EXPECT_FALSE(read_record(text).whole) << line;
    }
    std::string good = body + "folder made 1 2 /stage\nfile own 0644 1 2 " + sum + " bin/compound\n";
    good += "end " + sha256_hex(good) + "\n";
    EXPECT_TRUE(read_record(good).whole) << read_record(good).error;
}

} // namespace
