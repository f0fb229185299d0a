#pragma once

#include "engine/RenderJob.h"

#include <vector>

class Session;

namespace RenderJob
{
// The task list of the settings, with a Portuguese sentence in error and no
// task when there is nothing to render or the processed media of the items
// is not ready in time. Every task writes a file of its own. Message thread.
std::vector<Task> buildTasks (Session& session, const Settings& settings, juce::String& error);
} // namespace RenderJob
