#include "FuzzTarget.h"
#include "SeedProject.h"

#include "engine/PluginHost.h"

#include <cstring>
#include <iterator>

// Opens the input as a project, saves it, opens the saved file and saves it
// again: every input opens or is refused, and a project once saved must come
// back byte for byte (whatever the reader accepts, the writer keeps).
namespace
{
PluginHost& host()
{
    static auto* instance = new PluginHost();
    return *instance;
}

Session& session()
{
    static auto* instance = new Session (nullptr, &host());
    return *instance;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace

void orvanFuzzOne (const std::uint8_t* data, size_t size)
{
    const auto input = orvanfuzz::inputFile ("entrada.orvan", data, size);
    const auto first = orvanfuzz::scratch().getChildFile ("primeiro.orvan");
    const auto second = orvanfuzz::scratch().getChildFile ("segundo.orvan");

    juce::String error;

    if (! session().openProject (input, error))
    {
        if (error.isEmpty())
            orvanfuzz::fuzzFailure ("a refused project gave no message");

        return;
    }

    if (! session().saveProject (first))
        orvanfuzz::fuzzFailure ("an opened project could not be saved");

    if (! session().openProject (first, error))
        orvanfuzz::fuzzFailure ("a saved project did not open again");

    if (! session().saveProject (second))
        orvanfuzz::fuzzFailure ("a reopened project could not be saved");

    if (bytesOf (first) != bytesOf (second))
        orvanfuzz::fuzzFailure ("a saved project changed on being opened and saved again");
}

void orvanFuzzSeeds (const juce::File& folder)
{
    session().newProject();
    orvanfuzz::writeSeed (folder, "vazio.orvan", nullptr, 0);

    const auto empty = folder.getChildFile ("novo.orvan");
    session().saveProject (empty);

    orvanfuzz::fillSeedProject (session());
    session().saveProject (folder.getChildFile ("completo.orvan"));
    session().newProject();

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.orvan-bak"))
        file.deleteFile();

    // Texts that once broke the reader, as starting points for their neighbours.
    const char* crafted[] = {
        "<!DOCTYPE x [<!ENTITY a \"&&&a;\">]><PROJECT formatVersion=\"1\">&a;</PROJECT>",
        "<PROJECT formatVersion=\"1\"><?a?>x</PROJECT>",
        "<PROJECT formatVersion=\"1\" name=\"A\" name=\"B\"><TRACKS/></PROJECT>",
        "<PROJECT formatVersion=\"1\"><TRACKS><TRACK id=\"t\"><FX id=\"f\" kind=\"plugin\" "
        "desc=\"&lt;PLUGIN name=&quot;x&quot;/&gt;\"/></TRACK></TRACKS></PROJECT>",
    };

    for (size_t i = 0; i < std::size (crafted); ++i)
        orvanfuzz::writeSeed (folder, "forjado" + juce::String ((int) i) + ".orvan", crafted[i], std::strlen (crafted[i]));
}
