/*
 * Turns a selection in a file tree into a description, a waveform and a preview, and a double
 * click into an import into the project. A selection runs through showFile, which leaves a decoded
 * audio file in selectedSource; playing, seeking and drawing the waveform depend on that one
 * pointer, which stays null for MIDI and unreadable files. The engine is looked up again for each
 * use and tested, because there may be none. The filter, folder list, tree and scan thread depend
 * on one another, so the order in which they are built and torn down matters.
 */
#include "tools/MediaExplorer.h"

#include "engine/EngineLink.h"
#include "engine/MediaSource.h"
#include "model/Identifiers.h"
#include "model/Session.h"
#include "platform/RegularFile.h"
#include "platform/UserFolders.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/SettingsNumbers.h"
#include "ui/TextFormats.h"

namespace
{
const char* const mediaExtensions[] = { "wav", "aif", "aiff", "flac", "ogg", "mp3", "m4a",
                                        "aac", "mp4", "wma", "webm", "opus", "mid", "midi" };

const juce::Identifier autoPlayKey { "mediaAutoPlay" };
const juce::Identifier volumeKey { "mediaVolume" };
const juce::Identifier folderKey { "mediaFolder" };

// The extension in lower case without its dot, so "Kick.WAV" gives "wav" and matches the table
// above.
juce::String extensionOf (const juce::File& file)
{
    return file.getFileExtension().fromFirstOccurrenceOf (".", false, false).toLowerCase();
}

juce::String midiInfoText (const juce::File& file)
{
    juce::String text ("Arquivo MIDI");
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (stream.openedOk() && midi.readFrom (stream, true))
    {
        // The file's timestamps are in ticks; without this conversion getLastTimestamp would not
        // be a number of seconds.
        midi.convertTimestampTicksToSeconds();
        text << utf8 ("  ·  ") << midi.getNumTracks() << utf8 (" trilhas  ·  ")
             << formatMinutesSeconds (midi.getLastTimestamp());
    }
    return text;
}
} // namespace

//==============================================================================
MediaExplorer::SearchFilter::SearchFilter() : juce::FileFilter (utf8 ("Mídia")) {}

void MediaExplorer::SearchFilter::setSearchText (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    searchText = text;
}

bool MediaExplorer::SearchFilter::isFileSuitable (const juce::File& file) const
{
    // A named pipe called "x.wav" is no media: one click on it would wait for ever.
    if (! isMediaFile (file) || ! isRegularFile (file))
        return false;
    // The disk checks above run before the lock is taken, so typing in the search field never
    // waits for them.
    const juce::ScopedLock sl (lock);
    return searchText.isEmpty() || file.getFileName().containsIgnoreCase (searchText);
}

//==============================================================================
bool MediaExplorer::isMediaFile (const juce::File& file)
{
    const auto extension = extensionOf (file);
    for (auto* candidate : mediaExtensions)
        if (extension == candidate)
            return true;
    return false;
}

float MediaExplorer::gainForDb (double db)
{
    // The factor 0.05 is 1/20: -6 dB gives about 0.5 and +6 dB about 2. The slider ends at -40 dB,
    // a gain of 0.01, so it never reaches the silent case.
    return db > -100.0 ? (float) std::pow (10.0, 0.05 * db) : 0.0f;
}

juce::File MediaExplorer::startingFolder (const juce::String& savedFolder, const juce::File& projectFile)
{
    // The path is tested as text first because a juce::File has to be built from an absolute path;
    // a relative one falls through to the next choice.
    if (juce::File::isAbsolutePath (savedFolder) && juce::File (savedFolder).isDirectory())
        return juce::File (savedFolder);
    if (projectFile != juce::File())
        return projectFile.getParentDirectory();
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

std::vector<MediaExplorer::Place> MediaExplorer::listPlaces (const Session& session)
{
    std::vector<Place> places;
    const auto projectFile = session.getFile();
    // A project file that is gone from the disk gives no entry, unlike in startingFolder, which
    // tests only that a path is set.
    if (projectFile != juce::File() && projectFile.existsAsFile())
        places.push_back ({ "Pasta do projeto", projectFile.getParentDirectory() });
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    places.push_back ({ utf8 ("Gravações"), session.getRecordingsFolder() });
    places.push_back ({ utf8 ("Mídia do Orvan"), orvanDocumentsFolder().getChildFile ("Midia") });
    places.push_back ({ "Documentos", documents });
    places.push_back ({ utf8 ("Músicas"), juce::File::getSpecialLocation (juce::File::userMusicDirectory) });
    places.push_back ({ utf8 ("Área de trabalho"), juce::File::getSpecialLocation (juce::File::userDesktopDirectory) });
    places.push_back ({ "Downloads", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads") });
    return places;
}

//==============================================================================
MediaExplorer::MediaExplorer (Session& s, EditState& e, juce::PropertiesFile* settingsFile)
    : session (s), edit (e), settings (settingsFile)
{
    folderThread.startThread();
    filter = std::make_unique<SearchFilter>();
    // The list keeps a plain pointer to the filter and scans on the thread started above, and the
    // tree refers to the list, so each must outlive what is built on it.
    folderList = std::make_unique<juce::DirectoryContentsList> (filter.get(), folderThread);
    fileTree = std::make_unique<juce::FileTreeComponent> (*folderList);
    fileTree->addListener (this);
    fileTree->setDragAndDropDescription ("orvan-media");
    fileTree->setColour (juce::TreeView::backgroundColourId, Palette::windowBackground);
    fileTree->setColour (juce::TreeView::linesColourId, Palette::outline);
    fileTree->setColour (juce::FileTreeComponent::textColourId, Palette::text);
    fileTree->setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, Palette::accent.withAlpha (0.4f));
    fileTree->setItemHeight (mobileMode ? 34 : 20);
    addAndMakeVisible (*fileTree);

    // The entries keep the folders they had when the box was filled: saving
    // the project later prepends "Pasta do projeto" to a fresh list, and a
    // choice resolved by position against that list would open the wrong folder.
    shownPlaces = listPlaces (session);
    // Item ids are the index plus 1 because a ComboBox uses 0 for no selection; choosePlace
    // subtracts it again.
    for (size_t i = 0; i < shownPlaces.size(); ++i)
        placesBox.addItem (shownPlaces[i].name, (int) i + 1);
    placesBox.setTextWhenNothingSelected ("Locais");
    placesBox.onChange = [this] { choosePlace (placesBox.getSelectedId()); };
    addAndMakeVisible (placesBox);

    upButton.setButtonText ("Acima");
    upButton.onClick = [this] { setFolder (currentFolder.getParentDirectory()); };
    folderButton.setButtonText ("Pasta...");
    folderButton.onClick = [this] { chooseFolder(); };
    searchField.setTextToShowWhenEmpty ("Buscar arquivos...", Palette::textDim);
    searchField.onTextChange = [this] {
        filter->setSearchText (searchField.getText().trim());
        folderList->refresh();
    };
    pathLine.setFont (orvanFont (11.0f));
    pathLine.setColour (juce::Label::textColourId, Palette::textDim);
    infoLine.setFont (orvanFont (12.0f));
    infoLine.setColour (juce::Label::textColourId, Palette::text);

    playButton.setButtonText ("Play");
    playButton.onClick = [this] { playPreview(); };
    stopButton.setButtonText ("Stop");
    stopButton.onClick = [this] { stopPreview(); };
    insertButton.setButtonText ("Inserir no cursor");
    insertButton.onClick = [this] { insertSelected(); };
    autoPlay.setButtonText (utf8 ("Pré-escuta automática"));
    autoPlay.onClick = [this] {
        if (settings != nullptr)
            settings->setValue (autoPlayKey.toString(), autoPlay.getToggleState());
    };
    volume.setRange (-40.0, 6.0, 0.1);
    volume.setTooltip (utf8 ("Volume da pré-escuta"));
    volume.onValueChange = [this] {
        if (settings != nullptr)
            settings->setValue (volumeKey.toString(), volume.getValue());
        applyPreviewGain();
    };
    for (juce::Component* c : std::initializer_list<juce::Component*> { &upButton, &folderButton, &searchField,
                                                                      &pathLine, &infoLine, &playButton, &stopButton,
                                                                      &insertButton, &autoPlay, &volume })
        addAndMakeVisible (c);

    autoPlay.setToggleState (settings == nullptr || settings->getBoolValue (autoPlayKey.toString(), true),
                             juce::dontSendNotification);
    // Set without notification, so loading doesn't write the setting back. The engine isn't told
    // this gain yet either; playPreview and seekAt send it before they start.
    volume.setValue (SettingsNumbers::read (settings, volumeKey.toString()),
                     juce::dontSendNotification);

    const auto start = startingFolder (settings != nullptr ? settings->getValue (folderKey.toString()) : juce::String(),
                                       session.getFile());
    if (start.isDirectory())
        setFolder (start);

    setSize (520, 620);
    startTimerHz (30);
}

// The timer stops first so that no callback meets half-destroyed members. The preview is stopped
// because the engine comes from the session and would play on without this component.
MediaExplorer::~MediaExplorer()
{
    stopTimer();
    if (auto* e = engine())
        e->stopPreview();
    fileTree->removeListener (this);
    // The tree shows the list and must go before it. Destroying the list takes it off the thread,
    // so the thread then has no scan left to run, and the filter goes last because a scan calls
    // it.
    fileTree.reset();
    folderList.reset();
    folderThread.stopThread (2000);
    filter.reset();
}

EngineLink* MediaExplorer::engine() const
{
    return session.getEngine();
}

void MediaExplorer::applyPreviewGain()
{
    if (auto* e = engine())
        e->setPreviewGain (gainForDb (volume.getValue()));
}

void MediaExplorer::setFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    currentFolder = folder;
    // The two flags ask for folders as well as files. The scan runs in the background, so entries
    // can appear after this call returns.
    folderList->setDirectory (folder, true, true);
    pathLine.setText (folder.getFullPathName(), juce::dontSendNotification);
    if (settings != nullptr)
        settings->setValue (folderKey.toString(), folder.getFullPathName());
}

void MediaExplorer::choosePlace (int itemId)
{
    // Id 1 is entry 0; id 0, nothing selected, becomes -1 and is refused.
    if (juce::isPositiveAndBelow (itemId - 1, (int) shownPlaces.size()))
        setFolder (shownPlaces[(size_t) itemId - 1].folder);
}

void MediaExplorer::chooseFolder()
{
    // The answer may arrive after this component is deleted; the safe pointer is null by then and
    // the result is dropped.
    juce::Component::SafePointer<MediaExplorer> self (this);
    Questions::current().chooseFolder ("Escolha uma pasta", currentFolder, [self] (juce::File result)
    {
        if (self != nullptr && result.isDirectory())
            self->setFolder (result);
    });
}

juce::File MediaExplorer::selectedTreeFile() const
{
    // A selected folder yields an empty File, so moving onto one clears the information line and
    // the waveform.
    const auto file = fileTree->getSelectedFile (0);
    return file.existsAsFile() ? file : juce::File();
}

void MediaExplorer::selectionChanged()
{
    showFile (selectedTreeFile());
}

void MediaExplorer::showFile (const juce::File& file)
{
    // Dropped first so that a folder, a MIDI file or an unreadable file can't leave the previous
    // waveform on show and playable.
    selectedSource.reset();
    juce::String info;
    if (file.existsAsFile() && isMediaFile (file))
    {
        // Checked before the MIDI parser or the cache opens the file, since opening a named pipe
        // could block the message thread.
        if (! isRegularFile (file))
        {
            info = utf8 ("Não foi possível ler o arquivo");
        }
        else if (Session::isMidiFile (file))
        {
            info = midiInfoText (file);
        }
        else if (auto source = session.getMediaCache().get (file))
        {
            // Only this branch sets the source, so MIDI files are described but not previewed.
            selectedSource = source;
            const int samples = source->audio.getNumSamples();
            info << formatMinutesSeconds (samples / source->sampleRate) << utf8 ("  ·  ")
                 << juce::String (source->sampleRate / 1000.0, 1) << utf8 (" kHz  ·  ")
                 << (source->audio.getNumChannels() < 2 ? juce::String ("mono") : utf8 ("estéreo"))
                 << utf8 ("  ·  ") << juce::File::descriptionOfSizeInBytes (file.getSize());
        }
        else
        {
            info = utf8 ("Não foi possível ler o arquivo");
        }
    }
    infoLine.setText (info, juce::dontSendNotification);
    if (selectedSource != nullptr && autoPlay.getToggleState())
        playPreview();
    repaint();
}

void MediaExplorer::fileDoubleClicked (const juce::File& file)
{
    if (file.existsAsFile())
        insertFile (file);
}

void MediaExplorer::playPreview()
{
    auto* e = engine();
    if (e == nullptr || selectedSource == nullptr)
        return;
    applyPreviewGain();
    e->startPreview (selectedSource, 0.0);
}

void MediaExplorer::stopPreview()
{
    if (auto* e = engine())
        e->stopPreview();
}

void MediaExplorer::insertSelected()
{
    insertFile (selectedTreeFile());
}

void MediaExplorer::insertFile (const juce::File& file)
{
    if (! file.existsAsFile() || ! isMediaFile (file))
        return;
    if (auto* e = engine())
        e->stopPreview();
    // Begun before the import so that its changes form a step of their own instead of joining the
    // user's previous edit.
    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction (utf8 ("Inserir mídia"));

    const auto imported = session.importFiles ({ file }, edit.cursor, session.findTrackById (edit.selTrack));

    if (onError)
        for (const auto& error : imported.errors)
            onError (error);

    if (const auto& item = imported.lastAudioItem; item.isValid())
    {
        // The item's parent is the track it landed on. Selecting it sends the next insert to the
        // same track, even when this one had to create it.
        edit.selTrack = item.getParent()[IDs::id].toString();
        edit.selectedItemIds = juce::StringArray (item[IDs::id].toString());
    }

    edit.sendChangeMessage();
}

// The waveform strip: 8 px in from each side and 64 px high, from h - 120 to h - 56. seekAt and
// paint repeat these numbers, so the three must change together.
juce::Rectangle<int> MediaExplorer::stripBounds() const
{
    return { 8, getHeight() - 120, getWidth() - 16, 64 };
}

void MediaExplorer::seekAt (juce::Point<int> p)
{
    auto* e = engine();
    const int w = getWidth(), h = getHeight();
    // At a width of 16 px or less the strip has no columns and the division below would have no
    // valid divisor.
    if (e == nullptr || selectedSource == nullptr || w <= 16)
        return;
    if (p.x < 8 || p.x >= w - 8 || p.y < h - 120 || p.y >= h - 56)
        return;
    const double duration = selectedSource->audio.getNumSamples() / selectedSource->sampleRate;
    applyPreviewGain();
    // The press maps linearly onto the file: at a width of 520 the strip has 504 px, so x = 260
    // gives 252 / 504 and starts a 10 s file at 5 s.
    e->startPreview (selectedSource, duration * (p.x - 8) / (double) (w - 16));
}

void MediaExplorer::mouseDown (const juce::MouseEvent& e)
{
    seekAt (e.getPosition());
}

void MediaExplorer::timerCallback()
{
    auto* e = engine();
    // Only the strip is redrawn. A selected source keeps it redrawing after the preview has ended,
    // which clears the last playhead.
    if (e != nullptr && (e->isPreviewing() || selectedSource != nullptr))
        repaint (stripBounds());
}

void MediaExplorer::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (Palette::panelBackground);
    g.setColour (Palette::windowBackground);
    g.fillRoundedRectangle (stripBounds().toFloat(), 3.0f);

    if (selectedSource == nullptr)
        return;
    if (! selectedSource->peaks.empty() && ! selectedSource->peaks[0].empty())
    {
        const auto& peaks = selectedSource->peaks[0];
        const int n = (int) peaks.size();
        const int columns = w - 16;
        // The centre of the strip, h - 120 + 32. The factor 30.72 below is 0.96 of that half
        // height, so a peak of 1 stops just short of the edge.
        const float middle = (float) (h - 88);
        g.setColour (Palette::accent.withAlpha (0.85f));
        for (int i = 0; i < columns; ++i)
        {
            // Each column covers a run of peaks. With 1000 peaks on 504 columns, column 1 covers
            // peaks 1 and 2; with 100 peaks, columns 0 to 5 all draw peak 0, because the run holds
            // at least one peak. The 64-bit product keeps long files from overflowing.
            const int first = (int) ((juce::int64) i * n / columns);
            const int last = juce::jmin (n, juce::jmax ((int) ((juce::int64) (i + 1) * n / columns), first + 1));
            float lo = 0.0f, hi = 0.0f;
            for (int k = first; k < last; ++k)
            {
                lo = juce::jmin (lo, peaks[(size_t) k].first);
                hi = juce::jmax (hi, peaks[(size_t) k].second);
            }
            // The extra pixel keeps silence visible as a thin line, where both ends would
            // otherwise meet.
            g.drawVerticalLine (8 + i, middle - 30.72f * hi, middle - 30.72f * lo + 1.0f);
        }
    }

    // The engine may still be playing a file selected earlier, whose position would mean nothing
    // on this waveform.
    if (auto* e = engine(); e != nullptr && e->isPreviewing() && e->getPreviewSource() == selectedSource)
    {
        const double duration = selectedSource->audio.getNumSamples() / selectedSource->sampleRate;
        if (duration > 0.0)
        {
            const float x = 8.0f + (float) ((w - 16) * e->getPreviewPositionSeconds() / duration) - 0.5f;
            g.setColour (Palette::playhead);
            g.fillRect (x, (float) (h - 120), 2.0f, 64.0f);
        }
    }
}

void MediaExplorer::resized()
{
    const int rowHeight = mobileMode ? 40 : 28;
    auto r = getLocalBounds().reduced (8);

    auto top = r.removeFromTop (rowHeight);
    placesBox.setBounds (top.removeFromLeft (170));
    top.removeFromLeft (6);
    upButton.setBounds (top.removeFromLeft (60));
    top.removeFromLeft (6);
    folderButton.setBounds (top.removeFromLeft (80));
    top.removeFromLeft (6);
    searchField.setBounds (top);

    r.removeFromTop (4);
    pathLine.setBounds (r.removeFromTop (18));

    auto bottom = r.removeFromBottom (rowHeight);
    playButton.setBounds (bottom.removeFromLeft (60));
    bottom.removeFromLeft (4);
    stopButton.setBounds (bottom.removeFromLeft (60));
    bottom.removeFromLeft (8);
    insertButton.setBounds (bottom.removeFromRight (140));
    bottom.removeFromRight (8);
    volume.setBounds (bottom.removeFromRight (100));
    autoPlay.setBounds (bottom);

    r.removeFromBottom (6);
    r.removeFromBottom (64);  // the waveform strip, painted at its own place
    r.removeFromBottom (4);
    infoLine.setBounds (r.removeFromBottom (20));
    r.removeFromBottom (4);
    // The tree takes whatever height is left: 428 px at the initial height of 620 with desktop
    // rows.
    fileTree->setBounds (r);
}
