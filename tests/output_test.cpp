// The output buffer: its writes, retries and failures, and its fast paths'
// edges: texts copied in two moves, and text written in place past the end.
#include "console/output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using console::output_buffer;

// What the writes delivered, at most `chunk` bytes a call, after `interrupts`
// calls that fail with EINTR; `fail` makes every call fail, returning
// `failure` with errno `reason`.
struct sink {
    std::string data;
    std::size_t chunk = 1 << 20;
    int interrupts = 0;
    int writes = 0;
    std::size_t largest = 0; // the most bytes one write was given
    bool fail = false;
    long failure = -1;
    int reason = EPIPE;
};
sink target;

long into_sink(const char* data, std::size_t size)
{
    if (target.fail) {
        errno = target.reason;
        return target.failure;
    }
    if (target.interrupts > 0) {
        --target.interrupts;
        errno = EINTR;
        return -1;
    }
    ++target.writes;
    target.largest = std::max(target.largest, size);
    const std::size_t n = std::min(size, target.chunk);
    target.data.append(data, n);
    return static_cast<long>(n);
}

std::unique_ptr<output_buffer> buffer_into_sink()
{
    target = sink{};
    auto out = std::make_unique<output_buffer>();
    out->write = into_sink;
    return out;
}

TEST(output, nothing_is_written_until_a_flush_or_a_full_buffer)
{
    auto out = buffer_into_sink();
    console::put(*out, "Enter your present value\n");
    console::put_char(*out, 'x');
    EXPECT_EQ(target.writes, 0);
    EXPECT_TRUE(console::flush(*out));
    EXPECT_EQ(target.data, "Enter your present value\nx");
    EXPECT_EQ(target.writes, 1);

    const std::string large(3 * output_buffer::capacity + 5, 'y');
    console::put(*out, large);
    EXPECT_EQ(target.writes, 4); // only full buffers went out
    console::flush(*out);
    EXPECT_EQ(target.data, "Enter your present value\nx" + large);
}

TEST(output, short_and_interrupted_writes_are_retried)
{
    auto out = buffer_into_sink();
    target.chunk = 3;
    target.interrupts = 2;
    console::put(*out, "Would you like to\n");
    EXPECT_TRUE(console::flush(*out));
    EXPECT_EQ(target.data, "Would you like to\n");
}

TEST(output, a_failed_write_is_reported_and_stays_failed)
{
    auto out = buffer_into_sink();
    target.fail = true;
    console::put(*out, "text");
    EXPECT_FALSE(console::flush(*out));
    target.fail = false;
    console::put(*out, "more");
    EXPECT_FALSE(console::flush(*out));
    EXPECT_EQ(target.data, "");
}

// The reason is kept for the program to report. A write that takes nothing,
// or fails without a reason, has failed all the same: retrying it could go on
// for ever.
TEST(output, a_failed_write_keeps_its_reason)
{
    const struct {
        long failure;
        int reason;
        int reported;
    } cases[] = { { -1, EPIPE, EPIPE }, { -1, ENOSPC, ENOSPC }, { -1, 0, EIO }, { 0, 0, EIO }, { 0, ENOSPC, EIO } };
    for (const auto& c : cases) {
        auto out = buffer_into_sink();
        target.fail = true;
        target.failure = c.failure;
        target.reason = c.reason;
        console::put(*out, "text");
        EXPECT_FALSE(console::flush(*out));
        EXPECT_EQ(out->error, c.reported) << "a write returning " << c.failure << " with errno " << c.reason;
    }
}

TEST(output, a_character_after_a_full_buffer_goes_out_after_it)
{
    auto out = buffer_into_sink();
    const std::string full(output_buffer::capacity, 'y');
    console::put(*out, full);
    EXPECT_EQ(target.writes, 0);
    console::put_char(*out, 'z');
    EXPECT_EQ(target.writes, 1);
    EXPECT_EQ(target.data, full);
    EXPECT_TRUE(console::flush(*out));
    EXPECT_EQ(target.data, full + "z");
}

// A text of 16 to 64 bytes is copied in two moves where it fits in the room
// left, and written in parts where it does not: with every room left from
// none to its whole length, what was written is the whole text, once, and no
// write is given more than a full buffer.
TEST(output, sized_texts_at_the_end_of_the_buffer)
{
    std::string letters;
    for (char c = 'a'; letters.size() < 64; c = c == 'z' ? 'a' : static_cast<char>(c + 1)) {
        letters += c;
    }
    for (const std::size_t size : { 16U, 17U, 31U, 32U, 33U, 63U, 64U }) {
        for (std::size_t room = 0; room <= size; ++room) {
            SCOPED_TRACE(testing::Message() << size << " bytes with " << room << " bytes of room");
            auto out = buffer_into_sink();
            const std::string first(output_buffer::capacity - room, 'y');
            console::put(*out, first);
            if (size < 32) {
                console::put_sized<16>(*out, letters.data(), size);
            } else {
                console::put_sized<32>(*out, letters.data(), size);
            }
            EXPECT_EQ(target.writes, room < size ? 1 : 0);
            EXPECT_LE(out->len, output_buffer::capacity);
            EXPECT_TRUE(console::flush(*out));
            EXPECT_EQ(target.data, first + letters.substr(0, size));
            EXPECT_LE(target.largest, output_buffer::capacity);
        }
    }
}

// What was written in place past the capacity, in the room kept there, is
// kept for the next write, after the full buffer has gone out.
TEST(output, what_is_written_in_place_past_the_capacity_waits)
{
    for (const std::size_t over : { std::size_t{ 0 }, std::size_t{ 1 }, std::size_t{ 300 }, output_buffer::spare }) {
        SCOPED_TRACE(testing::Message() << over << " bytes past the capacity");
        auto out = buffer_into_sink();
        const std::string first(output_buffer::capacity - 10, 'y');
        console::put(*out, first);
        const std::string line(10 + over, 'z');
        char* const place = console::write_place(*out);
        std::memcpy(place, line.data(), line.size());
        console::end_place(*out, place + line.size());
        EXPECT_EQ(target.writes, over > 0 ? 1 : 0);
        EXPECT_EQ(out->len, over > 0 ? over : output_buffer::capacity);
        console::put_char(*out, '!');
        EXPECT_TRUE(console::flush(*out));
        EXPECT_EQ(target.data, first + line + "!");
        EXPECT_LE(target.largest, output_buffer::capacity);
    }
}

} // namespace
