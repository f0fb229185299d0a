/*
 * Checks that the template reader either inserts tracks or gives a reason, and writes the starting
 * inputs for that check. Both entry points share one session, created at first use and never
 * deleted, so each has to reset it before using it.
 */
#include "FuzzTarget.h"
#include "SeedProject.h"

#include "model/ProjectTree.h"

// Inserts the input as a track template into an empty project.
namespace
{
Session& session()
{
    static auto* instance = new Session (nullptr, nullptr);
    return *instance;
}
} // namespace

void orvanFuzzOne (const std::uint8_t* data, size_t size)
{
    const auto input = orvanfuzz::inputFile ("entrada.orvantrack", data, size);

    session().newProject();
    juce::String error;
    const auto inserted = session().insertTrackTemplate (input, 0, error);

    // Only an empty result with no message is a failure; inserted tracks pass whatever the error
    // holds.
    if (inserted.isEmpty() && error.isEmpty())
        orvanfuzz::fuzzFailure ("a refused template gave no message");
}

void orvanFuzzSeeds (const juce::File& folder)
{
    orvanfuzz::fillSeedProject (session());

    juce::Array<juce::ValueTree> tracks;
    for (const auto& track : getTracks (session().getProject()))
        tracks.add (track);

    session().saveTrackTemplate (tracks, folder.getChildFile ("com-conteudo.orvantrack"), true);
    session().saveTrackTemplate (tracks, folder.getChildFile ("sem-conteudo.orvantrack"), false);
    session().newProject();
}
