#pragma once

#include "TestSupport.h"

namespace orvantest
{
// A tmpfs of the given size mounted on a fresh folder for the test's life, to
// see how code behaves on a small or read-only disk. Mounting needs root (or a
// mount namespace): check isMounted and skip the test when it is false.
class SmallFilesystem
{
public:
    explicit SmallFilesystem (const juce::String& size)
    {
        folder.createDirectory();
        mounted = runTool ({ "mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder.getFullPathName() });
    }

    ~SmallFilesystem()
    {
        if (mounted)
            runTool ({ "umount", folder.getFullPathName() });
    }

    bool isMounted() const { return mounted; }
    bool makeReadOnly() const { return runTool ({ "mount", "-o", "remount,ro", folder.getFullPathName() }); }
    const juce::File& get() const { return folder; }

private:
    TempFolder parent;
    juce::File folder = parent.child ("disco");
    bool mounted = false;
};
} // namespace orvantest
