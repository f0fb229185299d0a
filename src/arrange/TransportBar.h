#pragma once

#include "OrvanJuce.h"
#include "arrange/TransportLayout.h"
#include "ui/IconButton.h"

#include <functional>
#include <memory>

class EditState;
class Session;
class EngineLink;

// The strip across the top of the main window that drives playback and shows
// where the transport is: seven round transport buttons, the clock with the
// status, tempo and signature cells, the time-selection block and the global
// automation cell. It changes nothing in the engine itself: every button
// invokes an application command asynchronously, so keys, menus, OSC and the
// bar share one path. It follows the engine by polling at 20 Hz. Message
// thread only.
class TransportBar : public juce::Component,
                     public juce::TooltipClient,
                     private juce::Timer,
                     private juce::ChangeListener,
                     private juce::ValueTree::Listener
{
public:
    // The engine may be null (no device, tests): play then does nothing, the
    // clock follows the edit cursor and samples count at 48000 Hz. All the
    // references and the engine outlive the bar.
    TransportBar (Session& session, EditState& editState, juce::ApplicationCommandManager& commands,
                  EngineLink* engine = nullptr);
    ~TransportBar() override;

    // 1026 px with room for the time-selection block, 740 px without.
    static constexpr int idealWidth (bool full) { return full ? 1026 : 740; }

    // Set by the main window: shows the whole menu bar as one popup (mobile).
    std::function<void()> onShowMenu;
    // Set by the main window: stores the global automation override mode
    // ("", "read", "touch", "latch", "write") and notifies.
    std::function<void (const juce::String&)> onAutomationOverride;

    // Re-reads tempo, loop and override, redraws the clock and the bar.
    void refresh();

    // The typed dialogs and the automation menu (asynchronous).
    void editTempo();
    void editSignature();
    void editSelection (int which);   // 0 start, 1 end, 2 length
    void showGlobalAutomationMenu();

    // A time or a length in one of the five formats of EditState::timeFormat,
    // on the session's tempo map and the engine's rate.
    static juce::String formatTime (Session& session, double seconds, int format);
    static juce::String formatLength (Session& session, double from, double to, int format);

    // What the clock shows now.
    const juce::String& getBarsText() const noexcept    { return barsText; }
    const juce::String& getTimeText() const noexcept    { return timeText; }
    const juce::String& getCompactText() const noexcept { return compactText; }
    const juce::String& getStatusText() const noexcept  { return statusText; }
    const TransportLayout& getLayout() const noexcept   { return layout; }

    // Where the clock's texts go in its cell: the bar position on top, the
    // state's dot, the time and the state's word below. The word is left out
    // (empty box; the dot still tells the state) where the cell is too narrow
    // for it beside the time. The time's box spans what the time text needs.
    struct ClockBoxes { juce::Rectangle<int> bars, dot, time, status; };
    ClockBoxes getClockBoxes() const;
    Icons::IconButton& getButton (TransportLayout::Button b) { return *buttons[(size_t) b]; }
    juce::TextButton& getTextButton (TransportLayout::TextButton b) { return *textButtons[(size_t) b]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    void invoke (int commandId);
    void stopPressed();
    double shownPosition() const;
    bool enginePlaying() const;
    bool engineRecording() const;
    void listenTo (juce::ValueTree tree);
    void runTypedDialog (const juce::String& title, const juce::String& message, const juce::String& value,
                         std::function<void (const juce::String&)> onOk);

    void drawCell (juce::Graphics&, juce::Rectangle<int> cell, const juce::String& label,
                   const juce::String& value) const;
    void paintClock (juce::Graphics&) const;
    void paintSelection (juce::Graphics&) const;
    void paintAutomation (juce::Graphics&) const;

    Session& session;
    EditState& editState;
    juce::ApplicationCommandManager& commands;
    EngineLink* engine;

    juce::ValueTree project;
    std::array<std::unique_ptr<Icons::IconButton>, TransportLayout::numButtons> buttons;
    std::array<std::unique_ptr<juce::TextButton>, TransportLayout::numTextButtons> textButtons;
    TransportLayout layout;

    juce::String barsText, timeText, compactText, statusText;
    double shownTime = -1.0;
    double shownBpm = 120.0;
    int shownNum = 4, shownDen = 4;
    juce::String shownOverride;

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (TransportBar)
};
