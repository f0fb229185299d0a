#include "FrameworkTexts.h"
#include "ui/Translation.h"

#include <regex>
#include <string>

namespace
{
// The framework sources of every component the program shows: file
// choosers, message boxes, text fields and combo boxes, tables, the audio
// device selector, the plug-in list with its scan windows and the
// key-mapping editor.
const char* const shownSources[] = {
    "juce_gui_basics/filebrowser/juce_FileBrowserComponent.cpp",
    "juce_gui_basics/filebrowser/juce_FileChooserDialogBox.cpp",
    "juce_gui_basics/filebrowser/juce_FileListComponent.cpp",
    "juce_gui_basics/filebrowser/juce_FileTreeComponent.cpp",
    "juce_gui_basics/filebrowser/juce_FileSearchPathListComponent.cpp",
    "juce_gui_basics/windows/juce_AlertWindow.cpp",
    "juce_gui_basics/widgets/juce_TextEditor.cpp",
    "juce_gui_basics/widgets/juce_ComboBox.cpp",
    "juce_gui_basics/widgets/juce_TableListBox.cpp",
    "juce_gui_basics/buttons/juce_Button.cpp",
    "juce_audio_utils/gui/juce_AudioDeviceSelectorComponent.cpp",
    "juce_audio_processors/scanning/juce_PluginListComponent.cpp",
    "juce_gui_extra/misc/juce_KeyMappingEditorComponent.cpp",
};

// Every literal text passed to TRANS in a source, adjacent literals joined,
// escaped quotes read as quotes.
juce::StringArray translatedTexts (const juce::String& source)
{
    static const std::regex call (R"re(TRANS\s*\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re");
    static const std::regex literal (R"re("((?:[^"\\]|\\.)*)")re");
    juce::StringArray texts;
    const auto text = source.toStdString();

    for (std::sregex_iterator it (text.begin(), text.end(), call), end; it != end; ++it)
    {
        std::string joined;
        const auto literals = (*it)[1].str();
        for (std::sregex_iterator l (literals.begin(), literals.end(), literal); l != end; ++l)
            joined += (*l)[1].str();
        texts.addIfNotAlreadyThere (juce::String::fromUTF8 (joined.c_str()).replace ("\\\"", "\"").replace ("\\n", "\n"));
    }

    return texts;
}
} // namespace

// A later framework text in these components cannot slip through untranslated.
TEST (Translation, EveryFrameworkTextOfTheShownComponentsHasAPortugueseEntry)
{
    const auto portuguese = makePortugueseTranslation();
    const auto& keys = portuguese->getMappings().getAllKeys();
    int found = 0;

    for (const auto* path : shownSources)
    {
        const juce::File source (juce::File (ORVAN_JUCE_MODULES).getChildFile (path));
        ASSERT_TRUE (source.existsAsFile()) << source.getFullPathName();

        for (const auto& text : translatedTexts (source.loadFileAsString()))
        {
            ++found;
            ASSERT_TRUE (keys.contains (text)) << "no entry for \"" << text << "\" of " << path;

            const auto translated = portuguese->translate (text);
            if (text != "OK")
            {
                EXPECT_NE (translated, text) << path;
            }

            // The framework puts names and paths in place of these.
            for (const char* placeholder : { "FLNM", "CMDN", "XYZ" })
            {
                if (text.contains (placeholder))
                {
                    EXPECT_TRUE (translated.contains (placeholder)) << translated;
                }
            }
        }
    }

    // The sources were really read: the chooser's, device selector's and
    // editor's texts are all there.
    EXPECT_GT (found, 90);
}
