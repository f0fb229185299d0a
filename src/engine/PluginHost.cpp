#include "engine/PluginHost.h"

#include "platform/SafeXml.h"

PluginHost::PluginHost()
{
    formatManager.addDefaultFormats();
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

    if (instance == nullptr)
        error = message.isNotEmpty() ? message
                                     : juce::String::fromUTF8 ("Não foi possível carregar o plugin ") + known->name + ".";

    return instance;
}
