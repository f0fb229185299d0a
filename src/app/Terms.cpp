/*
 * Shows the embedded terms in a read-only editor above a close button. text decodes the embedded
 * bytes through textFrom, and the constructor takes whatever text it is given, so both can be used
 * separately.
 */
#include "app/Terms.h"

#include "OrvanBinaryData.h"
#include "ui/Fonts.h"
#include "ui/TextFormats.h"

Terms::Terms (const juce::String& shown)
{
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setScrollbarsShown (true);
    editor.setFont (orvanFont (14.0f));
    editor.setText (shown, false);
    editor.moveCaretToTop (false);
    addAndMakeVisible (editor);

    close.onClick = [this]
    {
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);
    };
    addAndMakeVisible (close);
    setSize (680, 620);
}

void Terms::resized()
{
    // Each jmin keeps a slice within what is left in a small window. At 680 x 620 the area is 652
    // x 592; the button row takes 30 and the gap 10, leaving the editor 552 high.
    auto area = getLocalBounds().reduced (14);
    auto row = area.removeFromBottom (juce::jmin (30, area.getHeight()));
    close.setBounds (row.removeFromRight (juce::jmin (120, row.getWidth())));
    area.removeFromBottom (juce::jmin (10, area.getHeight()));
    editor.setBounds (area);
}

juce::String Terms::textFrom (const char* data, int size)
{
    auto text = juce::String::fromUTF8 (data, size);
    // Removed before the empty check, so data holding only the mark also gets the replacement
    // sentence.
    if (text.startsWithChar ((juce::juce_wchar) 0xfeff))
        text = text.substring (1);
    text = text.replace ("\r\n", "\n");
    return text.isEmpty() ? utf8 ("Os Termos de Uso estão disponíveis no site do Orvan.") : text;
}

juce::String Terms::text()
{
    return textFrom (OrvanBinaryData::terms_txt, OrvanBinaryData::terms_txtSize);
}
