#pragma once

#include "SessionTestSupport.h"

#include "engine/RenderJob.h"
#include "model/RenderTasks.h"

// A session for render tests and the Portuguese texts they compare.
namespace renderjobtest
{
using namespace sessiontest;
using Source = RenderJob::Source;

// A session with a project of named tracks; tracks given a length get one
// audio item on a real 1 kHz file from 0 s.
struct RenderFixture
{
    orvantest::TempFolder folder;
    FakeEngine engine;
    Session session { &engine, nullptr };

    juce::ValueTree track (const juce::String& name, double itemLength = 0.0, float level = 0.5f)
    {
        auto t = session.addTrack (name, -1);

        if (itemLength > 0.0)
        {
            const auto media = folder.child ("media" + juce::String (mediaCount++) + ".wav");
            EXPECT_TRUE (orvantest::writeSineWav (media, 48000.0, 2, itemLength, 1000.0, level));
            t.appendChild (createItem (media.getFullPathName(), 0.0, itemLength), nullptr);
        }

        return t;
    }

    void region (double start, double end, const juce::String& name)
    {
        getMarkers (session.getProject()).appendChild (createRegion (start, end, name), nullptr);
    }

    RenderJob::Settings settings (RenderJob::Source source) const
    {
        RenderJob::Settings s;
        s.source = source;
        s.folder = folder.child ("Renders");
        return s;
    }

    std::vector<RenderJob::Task> build (const RenderJob::Settings& s, juce::String& error)
    {
        return RenderJob::buildTasks (session, s, error);
    }

    juce::String fileNames (const std::vector<RenderJob::Task>& tasks) const
    {
        juce::StringArray names;

        for (const auto& task : tasks)
            names.add (task.file.getFileName());

        return names.joinIntoString ("|");
    }

    int mediaCount = 0;
};

inline juce::String pt (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace renderjobtest
