#pragma once

#include "OrvanJuce.h"

class Session;
class EditState;

// Two tabbed tables over the active project: its markers and regions in time
// order, and its tracks with their switches. Both follow every change of the
// tree and every switch of project; a burst of tree changes in one pass of the
// message loop costs one refresh. Message thread only.
class ManagerComponent : public juce::Component,
                         private juce::ValueTree::Listener,
                         private juce::ChangeListener,
                         private juce::AsyncUpdater
{
public:
    class MarkerTable;
    class TrackTable;

    ManagerComponent (Session& session, EditState& edit);
    ~ManagerComponent() override;

    // 0 the markers, 1 the tracks.
    void showPage (int page);
    int getCurrentPage() const;

    MarkerTable& getMarkerTable() { return *markers; }
    TrackTable& getTrackTable() { return *tracks; }
    // How many refreshes ran since construction.
    int getRefreshCount() const { return refreshes; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { triggerAsyncUpdate(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { triggerAsyncUpdate(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;

    Session& session;
    EditState& edit;
    juce::ValueTree project;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    MarkerTable* markers = nullptr;  // owned by the tabs
    TrackTable* tracks = nullptr;    // owned by the tabs
    int refreshes = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManagerComponent)
};

// Markers and regions, sorted by their time, with go-to, add, delete, rename
// and region-to-loop actions.
class ManagerComponent::MarkerTable : public juce::Component,
                                      private juce::TableListBoxModel
{
public:
    MarkerTable (Session& session, EditState& edit);
    ~MarkerTable() override;

    // Rebuilds the rows from the project's MARKERS, ascending by time.
    void refresh();
    // Removes every selected row's node in one undo step "Excluir marcadores".
    void deleteSelected();

    // Where "+ Marcador" puts a marker: the edit cursor, snapped when the grid
    // is on (to the nearest bar when that is within an eighth of a bar or 12
    // pixels, else to the nearest grid line); never negative. Seconds.
    static double markerTimeAtCursor (const juce::ValueTree& project, const EditState& edit);
    // "m:ss.mmm  (bar.beat.hundredths)" of a time in seconds, with the project's tempo map.
    static juce::String timeText (const juce::ValueTree& project, double seconds);

    // The text of a painted cell (columns 1, 2, 4, 5, 6); empty beyond the rows.
    juce::String cellText (int row, int columnId) const;

    const juce::Array<juce::ValueTree>& getRows() const { return rows; }
    juce::TableListBox& getTable() { return table; }
    juce::TextButton& getButton (const juce::String& text);

    void resized() override;

private:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    void deleteKeyPressed (int lastRowSelected) override;

    void goTo (int row);
    void addMarker();
    void addRegion();
    void regionToLoop();

    Session& session;
    EditState& edit;
    juce::Array<juce::ValueTree> rows;
    juce::TableListBox table;
    juce::TextButton goToButton, loopButton, markerButton, regionButton, deleteButton;
};

// Every track in tree order with its visibility, mute and solo switches and
// its item and effect counts.
class ManagerComponent::TrackTable : public juce::Component,
                                     private juce::TableListBoxModel
{
public:
    TrackTable (Session& session, EditState& edit);
    ~TrackTable() override;

    void refresh();
    // Shows every track in the timeline and the mixer in one undo step.
    void showAll();

    // The text of a painted cell (columns 1, 2, 7, 8); empty beyond the rows.
    juce::String cellText (int row, int columnId) const;

    juce::TableListBox& getTable() { return table; }

    void resized() override;

private:
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;

    juce::ValueTree trackAt (int row) const;

    Session& session;
    EditState& edit;
    juce::TableListBox table;
    juce::TextButton showAllButton;
};
