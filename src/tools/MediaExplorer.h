#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <memory>
#include <vector>

class Session;
class EditState;
class EngineLink;
struct MediaSource;

// Browses folders of audio and MIDI files, previews the selected audio file
// through the engine's preview player and inserts a file at the edit cursor.
// Files dragged from the tree carry the description "orvan-media". The folder
// scan runs on a thread of its own; everything else on the message thread.
class MediaExplorer : public juce::Component,
                      public juce::DragAndDropContainer,
                      private juce::FileBrowserListener,
                      private juce::Timer
{
public:
    // settings may be null: then the defaults are used and nothing is stored.
    MediaExplorer (Session& session, EditState& edit, juce::PropertiesFile* settings);
    ~MediaExplorer() override;

    // Shows an error text; unset, errors are dropped.
    std::function<void (const juce::String&)> onError;

    // Decides which files the scan lists: media files whose name holds the
    // search text, ignoring case, and every folder. Scan thread and message thread.
    class SearchFilter : public juce::FileFilter
    {
    public:
        SearchFilter();
        void setSearchText (const juce::String& text);
        bool isFileSuitable (const juce::File& file) const override;
        bool isDirectorySuitable (const juce::File&) const override { return true; }

    private:
        juce::CriticalSection lock;
        juce::String searchText;
    };

    struct Place
    {
        juce::String name;
        juce::File folder;
    };

    // The quick folders as of now: the project folder (only once the project
    // has a file), the recordings folder, the program's media folder in the
    // documents, documents, music, desktop and downloads.
    static std::vector<Place> listPlaces (const Session& session);

    // True for the audio and MIDI extensions the program reads, ignoring case.
    static bool isMediaFile (const juce::File& file);

    // The linear preview gain of a volume in dB: 10^(dB/20), 0 at -100 dB or below.
    static float gainForDb (double db);

    // The saved folder when it is one, else the project's folder when the
    // project has a file, else the user's music folder.
    static juce::File startingFolder (const juce::String& savedFolder, const juce::File& projectFile);

    // Shows the folder; nothing unless it exists as a folder. Stores it as the last folder.
    void setFolder (const juce::File& folder);
    // Goes to the place of the places box's item id (1-based), resolved against
    // the entries the box shows; ids outside them do nothing.
    void choosePlace (int itemId);

    // What a selection of the file in the tree does: describe it in the
    // information line, decode an audio file and preview it when auto-preview is on.
    void showFile (const juce::File& file);
    // Inserts the file at the edit cursor in one undo step "Inserir mídia":
    // MIDI files add their tracks, audio goes to the selected track or a new one.
    void insertFile (const juce::File& file);

    // Starts the selected source's preview from its beginning.
    void playPreview();
    // Stops the engine's preview.
    void stopPreview();
    // Inserts the tree's selected file.
    void insertSelected();
    // A press on the waveform strip starts the preview from that point of the file.
    void seekAt (juce::Point<int> position);

    juce::File getCurrentFolder() const { return currentFolder; }
    juce::String getInfoText() const { return infoLine.getText(); }
    std::shared_ptr<const MediaSource> getSelectedSource() const { return selectedSource; }
    juce::ComboBox& getPlacesBox() { return placesBox; }
    juce::Slider& getVolumeSlider() { return volume; }
    juce::TextButton& getInsertButton() { return insertButton; }
    juce::TextButton& getFolderButton() { return folderButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override {}
    void timerCallback() override;

    EngineLink* engine() const;
    void applyPreviewGain();
    void chooseFolder();
    juce::Rectangle<int> stripBounds() const;
    juce::File selectedTreeFile() const;

    Session& session;
    EditState& edit;
    juce::PropertiesFile* settings;
    juce::TimeSliceThread folderThread { "Orvan media explorer" };
    std::unique_ptr<SearchFilter> filter;
    std::unique_ptr<juce::DirectoryContentsList> folderList;
    std::unique_ptr<juce::FileTreeComponent> fileTree;
    std::vector<Place> shownPlaces;
    juce::ComboBox placesBox;
    juce::TextButton upButton, folderButton;
    juce::TextEditor searchField;
    juce::Label pathLine, infoLine;
    juce::TextButton playButton, stopButton, insertButton;
    juce::ToggleButton autoPlay;
    juce::Slider volume { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::File currentFolder;
    std::shared_ptr<const MediaSource> selectedSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaExplorer)
};
