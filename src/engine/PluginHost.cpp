/*
 * Restores and saves the list of scanned plug-ins as XML, and resolves plug-in descriptions
 * against that list before loading. A project's stored text goes through describe to become a list
 * entry; createInstance then looks its argument up by identifier again, so both fail until the
 * list has been restored or scanned. A scanner installed in the list reports the end of a scan
 * through onScanFinished.
 */
#include "engine/PluginHost.h"

#include "platform/SafeXml.h"

namespace
{
// Finds plug-ins exactly as the list does without a scanner of its own; it is
// there to hear when a scan ends.
class ScanEndListener final : public juce::KnownPluginList::CustomScanner
{
public:
    // Holds a reference, not a copy, so a callback assigned to the host after construction is
    // still the one called. The function object must outlive this scanner.
    explicit ScanEndListener (std::function<void()>& callback) : onEnd (callback) {}

    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override
    {
        format.findAllTypesForFile (result, fileOrIdentifier);
        // True even when no type was found: false would make the list blacklist the file.
        return true;
    }

    void scanFinished() override
    {
        if (onEnd)
            onEnd();
    }

private:
    std::function<void()>& onEnd;
};
} // namespace

PluginHost::PluginHost()
{
    formatManager.addDefaultFormats();
    knownList.setCustomScanner (std::make_unique<ScanEndListener> (onScanFinished));
}

void PluginHost::loadKnownPlugins (const juce::String& text)
{
    if (auto xml = parseXmlSafely (text))
        knownList.recreateFromXml (*xml);
}

juce::String PluginHost::saveKnownPlugins() const
{
    if (auto xml = knownList.createXml())
        return xml->toString();

    return {};
}

bool PluginHost::describe (const juce::String& descriptionText, juce::PluginDescription& result) const
{
    auto xml = parseXmlSafely (descriptionText);

    if (xml == nullptr)
        return false;

    juce::PluginDescription stored;

    if (! stored.loadFromXml (*xml))
        return false;

    // The identifier covers the format, the name, the file and the plug-in's
    // id, so a project cannot point a known plug-in at another file.
    auto known = knownList.getTypeForIdentifierString (stored.createIdentifierString());

    if (known == nullptr)
        return false;

    result = *known;
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::createInstance (const juce::PluginDescription& description,
                                                                       double sampleRate, int blockSize,
                                                                       juce::String& error)
{
    auto known = knownList.getTypeForIdentifierString (description.createIdentifierString());

    if (known == nullptr)
    {
        error = juce::String::fromUTF8 ("Plugin não encontrado: ") + description.name;
        return nullptr;
    }

    juce::String message;
    auto instance = formatManager.createPluginInstance (*known, sampleRate, blockSize, message);

    // The format manager's message wins, and the fallback naming the plug-in covers an empty one.
    // On success, error keeps whatever the caller passed in.
    if (instance == nullptr)
        error = message.isNotEmpty() ? message
                                     : juce::String::fromUTF8 ("Não foi possível carregar o plugin ") + known->name + ".";

    return instance;
}
