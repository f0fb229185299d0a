#include "OrvanJuce.h"

// JUCE installs its X error handlers only in a standalone application; without
// them Xlib's default handler ends the process on the harmless BadAtom errors
// that Xvfb (no window manager) reports for real windows, which the window
// benchmarks open.
namespace
{
const bool windowsAllowed = []
{
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    return true;
}();
} // namespace
