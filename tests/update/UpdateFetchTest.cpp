#include "UpdateTestSupport.h"

#include "update/UpdateFetch.h"

namespace
{
// A source that hands out its bytes and then keeps answering "nothing yet",
// as a connection that stalls before the stated end. It gives up only after
// far more tries than a copy that waits between them makes, so that a copy
// that never waits still ends.
class StallingStream final : public juce::InputStream
{
public:
    explicit StallingStream (int bytesBeforeStall) : available (bytesBeforeStall) {}

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return reads >= 1000000; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    int read (void* destination, int maximum) override
    {
        ++reads;
        const auto n = std::min (maximum, available - (int) position);
        std::fill_n (static_cast<char*> (destination), std::max (0, n), 'x');
        position += std::max (0, n);
        return std::max (0, n);
    }

    int reads = 0;

private:
    const int available;
    juce::int64 position = 0;
};
} // namespace

// A read that brings no bytes before the end is tried again after a pause,
// not at once, and a source that brings nothing more for the stall timeout
// fails the copy (the download then ends with its failure message).
TEST (UpdateFetch, ASourceThatStallsTimesOutWithoutSpinning)
{
    StallingStream source (1000);
    juce::MemoryOutputStream target;
    juce::int64 reported = -1;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (Update::copyBody (source, target, -1, 300, {}, [&] (juce::int64 bytes) { reported = bytes; }));
    const auto waited = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_EQ (target.getDataSize(), 1000u);
    EXPECT_EQ (reported, 1000);
    EXPECT_GE (waited, 300.0);
    EXPECT_LT (source.reads, 100) << "tries without a pause between them";

    // A stop request ends the wait too.
    StallingStream stopped (10);
    juce::MemoryOutputStream nowhere;
    int asked = 0;
    EXPECT_FALSE (Update::copyBody (stopped, nowhere, -1, 60000, [&] { return ++asked > 3; }));
    EXPECT_LT (stopped.reads, 10);
}

// The copy takes what fits the limit and refuses a source that holds more,
// whether or not it states its length.
TEST (UpdateFetch, CopyStopsAtItsLimit)
{
    const auto bytes = updatetest::bytesOf (200000, 3);

    struct Case
    {
        juce::int64 limit;
        bool ok;
    };

    for (const auto& c : { Case { -1, true }, Case { 200000, true }, Case { 199999, false }, Case { 1000, false } })
    {
        SCOPED_TRACE (c.limit);
        juce::MemoryInputStream source (bytes, false);
        juce::MemoryOutputStream target;
        EXPECT_EQ (Update::copyBody (source, target, c.limit, 1000), c.ok);

        if (c.ok)
            EXPECT_EQ (target.getMemoryBlock(), bytes);
        else
            EXPECT_LE ((juce::int64) target.getDataSize(), c.limit);
    }
}
