/*
 * Matches a typed command name against the registered ones by a linear search, after bringing both
 * to a comparable form.
 */
#include "ui/commands/CommandLookup.h"

namespace
{
juce::String withoutTrailingDots (const juce::String& text)
{
    return text.trimCharactersAtEnd (".");
}
} // namespace

juce::String CommandLookup::normalise (const juce::String& wanted)
{
    // Blanks go first, since they would shield the dots: " Salvar como... " becomes "Salvar como".
    return withoutTrailingDots (wanted.trim());
}

juce::CommandID CommandLookup::find (const juce::ApplicationCommandManager& manager, const juce::String& wanted)
{
    const auto name = normalise (wanted);

    for (const auto& category : manager.getCommandCategories())
        for (const auto id : manager.getCommandsInCategory (category))
            if (const auto* info = manager.getCommandForID (id))
                if (withoutTrailingDots (info->shortName).equalsIgnoreCase (name))
                    return id;

    return 0;
}
