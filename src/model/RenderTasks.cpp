#include "model/RenderTasks.h"

#include "model/ProjectTree.h"
#include "model/Session.h"
#include "platform/Utf8.h"

namespace RenderJob
{
namespace
{
const char* const defaultName = "Mixagem";

// Hands out output files so that no two tasks of one render share a file:
// a name taken by an earlier task gets " (2)", " (3)", ... before the
// extension. Compared without case, as the file systems of the users' systems
// do.
class FileNamer
{
public:
    FileNamer (const juce::File& f, const juce::String& ext) : folder (f), extension (ext) {}

    juce::File next (const juce::String& stem)
    {
        auto name = stem + extension;

        for (int n = 2; isTaken (name); ++n)
            name = stem + " (" + juce::String (n) + ")" + extension;

        taken.add (name);
        return folder.getChildFile (name);
    }

private:
    bool isTaken (const juce::String& name) const { return taken.contains (name, true); }

    juce::File folder;
    juce::String extension;
    juce::StringArray taken;
};
} // namespace

std::vector<Task> buildTasks (Session& session, const Settings& settings, juce::String& error)
{
    // Items that change rate or pitch play processed copies. One build asks for
    // every copy the project needs (the playing graph may not have yet), then
    // the render waits for them; rendering without them would put those items
    // at the wrong pitch.
    session.buildGraph();
    session.waitForPendingMedia();

    if (session.hasPendingMedia())
    {
        error = utf8 ("A mídia processada dos itens (velocidade e altura) ainda não está pronta. "
                    "Tente renderizar novamente em instantes.");
        return {};
    }

    const auto project = session.getProject();
    const auto tracks = getTracks (project);

    auto start = 0.0;
    auto end = getProjectLength (project);

    if (settings.useLoopRange == 1 && settings.rangeEnd > settings.rangeStart)
    {
        start = settings.rangeStart;
        end = settings.rangeEnd;
    }

    if (settings.source != Source::regions && end <= start)
    {
        error = utf8 ("Não há nada para renderizar no intervalo escolhido.");
        return {};
    }

    auto base = legalName (settings.name);

    if (base.isEmpty())
        base = defaultName;

    FileNamer namer (settings.folder, extensionFor (settings.format));
    std::vector<Task> tasks;

    const auto addTask = [&] (const juce::String& stem, double from, double to, const juce::String& displayName)
    {
        Task task;
        task.file = namer.next (stem);
        task.graph = session.buildGraph();
        task.options = settings;
        task.options.start = from;
        task.options.end = to;
        task.displayName = displayName;
        tasks.push_back (std::move (task));
        return tasks.back().graph;
    };

    if (settings.source == Source::stems)
    {
        int number = 0;

        for (const auto& track : tracks)
        {
            ++number;

            if (! track.getChildWithName (IDs::ITEM).isValid() && ! session.isFolder (track))
                continue;

            const auto id = track.getProperty (IDs::id).toString();
            const auto name = track.getProperty (IDs::name).toString();
            const auto stem = base + " - " + juce::String (number).paddedLeft ('0', 2) + " " + legalName (name);

            // The mix with only this track soloed, under the renderer's solo
            // rules (its folders and send targets stay audible).
            if (auto graph = addTask (stem, start, end, name))
            {
                graph->soloMask.assign (graph->trackIds.size(), 0);

                for (size_t i = 0; i < graph->trackIds.size(); ++i)
                    graph->soloMask[i] = graph->trackIds[i] == id ? 1 : 0;
            }
        }

        if (tasks.empty())
            error = utf8 ("Nenhuma trilha com itens para renderizar.");
    }
    else if (settings.source == Source::regions)
    {
        for (const auto& region : getMarkers (project))
        {
            if (! region.hasType (IDs::REGION))
                continue;

            const auto name = region.getProperty (IDs::name).toString();
            addTask (base + " - " + legalName (name), (double) region.getProperty (IDs::start, 0.0),
                     (double) region.getProperty (IDs::end, 0.0), name);
        }

        if (tasks.empty())
            error = utf8 ("O projeto não tem regiões. Crie uma com Shift+M.");
    }
    else
    {
        addTask (base, start, end, defaultName);
    }

    return tasks;
}
} // namespace RenderJob
