#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
juce::File scratchFolder;
}

namespace orvanfuzz
{
juce::File scratch() { return scratchFolder; }

juce::File inputFile (const juce::String& name, const std::uint8_t* data, size_t size)
{
    auto file = scratchFolder.getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}

void writeSeed (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    if (! folder.getChildFile (name).replaceWithData (data, size))
        fuzzFailure ("cannot write a seed");
}

void writeSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    writeSeed (folder, name, bytes.getData(), bytes.getSize());
}

void drainMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void fuzzFailure (const char* what)
{
    std::fprintf (stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
} // namespace orvanfuzz

// With ORVAN_FUZZ_WRITE_SEEDS=<folder> the target writes its seeds there and
// exits instead of fuzzing.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Files go to memory when it can: every input is written to disk once.
    const juce::File shm ("/dev/shm");
    const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    scratchFolder = base.getChildFile ("orvan-fuzz-" + juce::String (getpid()));
    scratchFolder.createDirectory();

    const auto home = scratchFolder.getChildFile ("home");
    home.getChildFile ("Documents").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");

    // JUCE is never shut down: the targets' objects live as long as the
    // process, and destroying them at exit after JUCE would only crash.
    juce::initialiseJuce_GUI();

    std::atexit ([] { scratchFolder.deleteRecursively(); });

    if (const auto* seeds = std::getenv ("ORVAN_FUZZ_WRITE_SEEDS"))
    {
        const juce::File folder (juce::String::fromUTF8 (seeds));
        folder.createDirectory();
        orvanFuzzSeeds (folder);
        scratchFolder.deleteRecursively();
        std::_Exit (0);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    orvanFuzzOne (data, size);
    orvanfuzz::drainMessages();
    return 0;
}
