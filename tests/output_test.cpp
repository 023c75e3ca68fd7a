// The output buffer: its writes, retries and failures.
#include "console/output.h"

#include <cerrno>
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

} // namespace
