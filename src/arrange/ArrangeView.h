#pragma once

#include "OrvanJuce.h"
#include "arrange/MainToolbar.h"
#include "arrange/TimelineCanvas.h"
#include "arrange/TrackHeader.h"

class EditState;
class Session;

// The arrange page: the main toolbar over a column of track headers on the
// left, the timeline canvas on the right, a vertical scroll bar with two
// track-height buttons along the right edge and a horizontal scroll bar with
// two zoom buttons along the bottom. The headers and the canvas scroll
// together through the EditState's scrollY; one header per track of the
// session's current project, made when its track arrives, deleted when it
// goes, and only re-laid out when heights or visibility change. Message
// thread only.
class ArrangeView : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    private juce::ValueTree::Listener,
                    private juce::ChangeListener,
                    private juce::ScrollBar::Listener
{
public:
    // All three must outlive the view. The toolbar invokes its commands on
    // the command manager.
    ArrangeView (Session& session, EditState& editState, juce::ApplicationCommandManager& commands);
    // With a command manager of the view's own that no target answers, for
    // tests and benchmarks that do not need the toolbar's commands.
    ArrangeView (Session& session, EditState& editState);
    ~ArrangeView() override;

    // The owner sets the canvas's callbacks through this.
    TimelineCanvas& getCanvas() noexcept { return canvas; }
    const juce::OwnedArray<TrackHeader>& getHeaders() const noexcept { return headers; }
    juce::Component& getHeaderArea() noexcept { return headerArea; }
    MainToolbar& getToolbar() noexcept { return toolbar; }
    juce::ScrollBar& getVerticalScrollBar() noexcept { return verticalBar; }
    juce::ScrollBar& getHorizontalScrollBar() noexcept { return horizontalBar; }
    juce::Rectangle<int> getAddTrackArea() const noexcept { return headerArea.addArea; }

    // Brings the headers in step with the current project's tracks, in tree
    // order: keeps those whose track is still there, makes the missing ones
    // and deletes those of tracks that went.
    void rebuildHeaders();
    // Places the headers 78 px below the top less the scroll, each as tall
    // as its track's lanes (hidden when 0 or out of view), then the
    // add-track button.
    void layoutHeaders();
    // Sets both scroll bars' ranges from the EditState and the project.
    void updateScrollBars();
    // Appends a track as one undo step "Nova trilha" and selects it.
    void addTrack();
    // Zooms by 1.4 in or out about the edit cursor's pixel column, within
    // 0.5 .. 20000 px/s. Sends the EditState change message.
    void zoom (bool in);
    // Multiplies every track's height (82 when unset) by the factor, rounded
    // half to even and kept within 34 .. 400; view-only, no undo step.
    void scaleTrackHeights (double factor);

    int headerWidth = 350;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Files dropped on the page outside the canvas (on the headers, say): the
    // canvas's answer and hand-over of project files, otherwise imported at
    // the edit cursor on the track beside the drop point.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    struct HeaderArea : public juce::Component
    {
        explicit HeaderArea (ArrangeView& v) : owner (v) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        juce::Rectangle<int> addArea;
        ArrangeView& owner;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { rebuildHeaders(); }
    void valueTreeRedirected (juce::ValueTree&) override
    {
        projectLength = -1.0;
        rebuildHeaders();
    }
    void maskCorners (juce::Graphics&, juce::Rectangle<int> area, float radius);
    void setUp();

    Session& session;
    EditState& editState;
    juce::ValueTree project;
    HeaderArea headerArea { *this };
    std::unique_ptr<juce::ApplicationCommandManager> ownCommands;
    MainToolbar toolbar;
    juce::TextButton zoomOutButton { "-" }, zoomInButton { "+" };
    juce::TextButton lowerButton { "-" }, tallerButton { "+" };
    juce::OwnedArray<TrackHeader> headers;
    TimelineCanvas canvas;
    juce::ScrollBar horizontalBar { false }, verticalBar { true };
    bool updating = false;
    double projectLength = -1.0;   // the end of the last item; negative: to be measured
    int laidOutScrollY = 0, contentHeight = 0;   // as the last layout of the headers found them

    JUCE_DECLARE_NON_COPYABLE (ArrangeView)
};
