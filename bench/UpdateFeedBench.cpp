#include "update/UpdateFeed.h"

#include <benchmark/benchmark.h>

// Reading one release from the feed whose notes are long: accented text,
// CR LF line ends and a mandatory marker now and then, as a release written
// on Windows might have. The time should grow with the length of the notes.
namespace
{
juce::String releaseJson (int noteBytes)
{
    const auto line = juce::String::fromUTF8 ("Correções de ação no MIXADOR e no ÍNDICE, versão nova\r\n");
    juce::String block;

    for (int i = 0; i < 99; ++i)
        block += line;

    block += juce::String::fromUTF8 ("[OBRIGATÓRIA] ") + line;
    const auto body = juce::String::repeatedString (block, std::max (1, noteBytes / (int) block.getNumBytesAsUTF8()));

    auto* release = new juce::DynamicObject();
    release->setProperty ("tag_name", "v9.0.0");
    release->setProperty ("body", body);
    release->setProperty ("html_url", "https://github.com/kovrel/orvan-releases/releases/tag/v9.0.0");
    return juce::JSON::toString (juce::var (release), true);
}

void BM_ParseReleaseWithLongNotes (benchmark::State& state)
{
    const auto json = releaseJson ((int) state.range (0));

    for (auto _ : state)
    {
        auto release = Update::parseLatestRelease (json);
        benchmark::DoNotOptimize (release);
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) json.getNumBytesAsUTF8());
}
} // namespace

BENCHMARK (BM_ParseReleaseWithLongNotes)->RangeMultiplier (4)->Range (64 << 10, 4 << 20)->Unit (benchmark::kMillisecond);
