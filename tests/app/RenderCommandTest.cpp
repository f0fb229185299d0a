/*
 * Tests rendering from the inside out: first a single run against a fake engine, then the defaults
 * and the start of a render in the shell, and last the dialog with its buttons. A run takes the
 * engine out of use when it is constructed and gives it back in finish, so the recorded order of
 * engine calls is the main evidence in the first tests. The shell tests render real files in the
 * background, so they must pump the message loop before looking at the results. Messages and
 * dialogs go to the rig's scripted questions, except where the real window is wanted.
 */
#include "ShellTestSupport.h"
#include "AudioEngineTestAccess.h"
#include "app/RenderRun.h"
#include "model/Identifiers.h"
#include "model/SessionTestSupport.h"
#include "tools/RenderDialog.h"
#include "ui/TextFormats.h"

using shelltest::ShellRig;

namespace
{
// Stands in for the audio engine and records calls in order, so a test can compare the whole
// sequence as one string. The rate plays the part of the device's rate.
struct FakeEngine : RenderRun::Engine
{
    double rate = 48000.0;
    juce::StringArray calls;

    double getSampleRate() const override { return rate; }
    void suspend (bool s) override { calls.add (s ? "suspend" : "resume"); }
    void prepareFx (double r, int block) override { calls.add ("prepare " + juce::String (r) + " " + juce::String (block)); }
    void prepareFxAndRebuild() override { calls.add ("prepare device"); }
};

std::vector<RenderJob::Task> oneTask (const juce::File& file)
{
    RenderJob::Task task;
    task.file = file;
    task.graph = std::make_shared<PlaybackGraph>();
    task.options.end = 0.1;
    task.displayName = "Mixagem";
    std::vector<RenderJob::Task> tasks;
    // Moved in, because a braced list would copy the task.
    tasks.push_back (std::move (task));
    return tasks;
}

// A project with one half-second item on one track.
void addItem (ShellRig& rig)
{
    const auto wav = rig.folder.child ("som.wav");
    // A failing ASSERT leaves only this helper, not the calling test, which then goes on without
    // the item.
    ASSERT_TRUE (orvantest::writeSineWav (wav, 48000.0, 2, 0.5));
    auto track = rig.session.addTrack ("Trilha");
    juce::String error;
    ASSERT_TRUE (rig.session.importAudioFile (wav, track, 0.0, error).isValid()) << error;
}
} // namespace

TEST (RenderRun, EffectsArePreparedAgainOnlyWhenTheRateDiffers)
{
    orvantest::TempFolder folder;
    struct Case { double renderRate; const char* calls; };
    const Case cases[] = {
        { 48000.0, "suspend|resume" },
        { 48000.9, "suspend|resume" },
        { 44100.0, "suspend|prepare 44100 512|prepare device|resume" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.renderRate);
        FakeEngine engine;
        RenderRun run (oneTask (folder.child ("a.wav")), &engine, c.renderRate);
        // Checked before run is called: the constructor itself has already suspended the engine.
        EXPECT_EQ (engine.calls[0], "suspend");
        ASSERT_TRUE (run.run ({}, {}));
        // Starts with the opposite of the expected value, so the check fails if finish leaves it
        // untouched.
        bool failed = true;
        const auto text = run.finish (false, failed);
        EXPECT_FALSE (failed);
        EXPECT_EQ (text, utf8 ("Render concluído (1 arquivo(s)):\n") + folder.child ("a.wav").getFullPathName());
        EXPECT_EQ (engine.calls.joinIntoString ("|"), c.calls);
    }
}

TEST (RenderRun, ACancelRestoresTheEngineAndShowsNothing)
{
    orvantest::TempFolder folder;
    FakeEngine engine;
    engine.rate = 96000.0;
    {
        RenderRun run (oneTask (folder.child ("a.wav")), &engine, 44100.0);
        // The second callback asks for the cancel from the first time it is consulted.
        EXPECT_FALSE (run.run ({}, [] { return true; }));
        bool failed = true;
        EXPECT_TRUE (run.finish (true, failed).isEmpty());
        EXPECT_FALSE (failed);
    }
    // Compared after the run is destroyed, so a second resume from its destructor would show up
    // here.
    EXPECT_EQ (engine.calls.joinIntoString ("|"), "suspend|prepare 44100 512|prepare device|resume");
    EXPECT_FALSE (folder.child ("a.wav").exists());

    // A failed render says why, and the engine comes back all the same.
    FakeEngine other;
    // An empty File has no path to write to, which makes the render fail. The rates are equal, so
    // suspend and resume are the only calls expected.
    RenderRun failing (oneTask (juce::File()), &other, 48000.0);
    EXPECT_FALSE (failing.run ({}, {}));
    bool failed = false;
    EXPECT_TRUE (failing.finish (false, failed).startsWith (utf8 ("Não foi possível criar")));
    EXPECT_TRUE (failed);
    EXPECT_EQ (other.calls.joinIntoString ("|"), "suspend|resume");
}

TEST (RenderCommand, DefaultsComeFromTheSettingsAndTheEditState)
{
    ShellRig rig;
    auto* user = rig.settings.getUserSettings();
    user->setValue ("renderBits", 16);
    user->setValue ("renderFormat", 1);
    user->setValue ("renderTail", 2.5);
    user->setValue ("renderNormalize", true);

    auto& edit = rig.main.getEditState();
    // A loop from 2 to 6 is set but switched off, which separates two questions: whether the range
    // can be offered and whether it is preselected.
    edit.loopOn = false;
    edit.loopA = 2.0;
    edit.loopB = 6.0;

    auto s = rig.main.getProjectFiles().renderDefaults();
    EXPECT_EQ (s.bitDepth, 16);
    EXPECT_EQ (s.format, RenderJob::Format::flac);
    EXPECT_DOUBLE_EQ (s.tailSeconds, 2.5);
    EXPECT_TRUE (s.normalizePeak);
    EXPECT_FALSE (s.normalizeLoudness);
    EXPECT_EQ (s.useLoopRange, 0);           // offered, not chosen: the loop is off
    EXPECT_TRUE (rig.main.getProjectFiles().renderLoopRangeAvailable());
    EXPECT_DOUBLE_EQ (s.rangeStart, 2.0);
    EXPECT_EQ (s.name, "Mixagem");
    EXPECT_EQ (s.folder, juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Orvan"));

    edit.loopOn = true;
    EXPECT_EQ (rig.main.getProjectFiles().renderDefaults().useLoopRange, 1);
    // Start and end are now both 2.0. An empty range is neither offered nor preselected, even
    // though the loop is still on.
    edit.loopB = 2.0;
    EXPECT_FALSE (rig.main.getProjectFiles().renderLoopRangeAvailable());
    EXPECT_EQ (rig.main.getProjectFiles().renderDefaults().useLoopRange, 0);

    // Saving changes where the defaults come from: the name follows the project file and the
    // folder becomes "Renders" beside it. The settings are a snapshot, so they have to be fetched
    // again.
    ASSERT_TRUE (rig.session.saveProject (rig.folder.child ("Banda.orvan")));
    s = rig.main.getProjectFiles().renderDefaults();
    EXPECT_EQ (s.name, "Banda");
    EXPECT_EQ (s.folder, rig.folder.child ("Renders"));
}

TEST (RenderCommand, AnEmptyProjectOnlyShowsTheMessage)
{
    ShellRig rig;
    // A track without items still counts as an empty project, and the refusal comes before a
    // dialog is opened.
    rig.session.addTrack ("Trilha");
    rig.main.getProjectFiles().doRender();
    ASSERT_EQ (rig.questions.messages.size(), 1);
    EXPECT_EQ (rig.questions.messages[0], utf8 ("O projeto está vazio: não há nada para renderizar."));
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

TEST (RenderCommand, ARenderRemembersTheChoicesAndHoldsTheAutosaveBack)
{
    ShellRig rig;
    addItem (rig);
    // Unsaved changes matter for the autosave checks: the same call gives no file during the
    // render and a real one at the end, so the difference comes from the render.
    ASSERT_TRUE (rig.session.isDirty());

    auto chosen = rig.main.getProjectFiles().renderDefaults();
    chosen.folder = rig.folder.child ("Saida");
    chosen.name = "Final";
    chosen.bitDepth = 32;
    chosen.tailSeconds = 1.0;
    chosen.normalizePeak = true;
    chosen.normalizeLoudness = true;
    rig.main.getProjectFiles().startRender (chosen);

    EXPECT_TRUE (rig.main.getProjectFiles().isRendering());
    EXPECT_EQ (rig.main.getProjectFiles().autosaveNow(), juce::File());   // no backup while the render runs

    // The render finishes through the message loop; without pumping it, isRendering would stay
    // true. The final message is already there once it turns false.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&rig] { return ! rig.main.getProjectFiles().isRendering(); }, 20000));
    ASSERT_EQ (rig.questions.messages.size(), 1);
    EXPECT_TRUE (rig.questions.messages[0].startsWith (utf8 ("Render concluído (1 arquivo(s)):\n")))
        << rig.questions.messages[0];
    EXPECT_TRUE (rig.folder.child ("Saida").getChildFile ("Final.wav").existsAsFile());
    EXPECT_FALSE (AudioEngineTestAccess (rig.engine).suspended().load());

    auto* user = rig.settings.getUserSettings();
    EXPECT_EQ (user->getIntValue ("renderBits"), 32);
    EXPECT_DOUBLE_EQ (user->getDoubleValue ("renderTail"), 1.0);
    EXPECT_TRUE (user->getBoolValue ("renderNormalize"));
    // Loudness was chosen for this render as well, but its key is never written, so the next
    // defaults start with it off while peak normalizing stays on.
    EXPECT_FALSE (user->containsKey ("renderLoudness"));
    EXPECT_FALSE (rig.main.getProjectFiles().renderDefaults().normalizeLoudness);   // not remembered

    EXPECT_NE (rig.main.getProjectFiles().autosaveNow(), juce::File());
}

// The render form opens as the "Renderizar" dialog over the main window.
// Its buttons close the real window; "Renderizar" renders what the form
// shows, "Cancelar" renders nothing.
TEST (RenderCommand, TheDialogRendersWhatItShowsAndItsButtonsCloseIt)
{
    ShellRig rig;
    addItem (rig);
    // Searches afresh on each call, so the wait below can see the window go without holding a
    // pointer to it.
    const auto openWindow = []() -> juce::DialogWindow*
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (window->getName() == "Renderizar")
                    return window;
        return nullptr;
    };

    // The real window, through JUCE's own dialog; the render's own message
    // still goes to the test's questions.
    for (const bool render : { false, true })
    {
        // With no scripted questions installed, doRender opens a real window. The rig's questions
        // go back in before a button is pressed, so the render's closing message is recorded
        // instead of shown.
        Questions::install (nullptr);
        rig.main.getProjectFiles().doRender();
        Questions::install (&rig.questions);
        auto* window = openWindow();
        ASSERT_NE (window, nullptr);
        auto* form = dynamic_cast<RenderDialog*> (window->getContentComponent());
        ASSERT_NE (form, nullptr);
        if (render)
            form->getFolderEditor().setText (rig.folder.child ("Real").getFullPathName(), false);
        (render ? form->getRenderButton() : form->getCancelButton()).triggerClick();
        EXPECT_TRUE (orvantest::runMessageLoopUntil ([&] { return openWindow() == nullptr; })) << render;
    }
    // Exactly one message after both rounds: the cancelled one added none. Only the folder was
    // changed, so the file keeps the unsaved project's default name.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&rig] { return rig.questions.messages.size() == 1; }, 20000));
    EXPECT_TRUE (rig.folder.child ("Real").getChildFile ("Mixagem.wav").existsAsFile());

    // Now the scripted questions catch the dialog and keep its content alive without a window, so
    // the same form can be cancelled first and used to render afterwards.
    rig.main.getProjectFiles().doRender();
    ASSERT_EQ (rig.questions.dialogTitles, juce::StringArray ("Renderizar"));
    auto* form = dynamic_cast<RenderDialog*> (rig.questions.dialogContents[0].get());
    ASSERT_NE (form, nullptr);
    // The false suppresses the change message, so the new text must be picked up from the editors
    // when the button is pressed.
    form->getFolderEditor().setText (rig.folder.child ("Saida").getFullPathName(), false);
    form->getNameEditor().setText ("Final", false);
    form->getCancelButton().triggerClick();
    // triggerClick only posts the click. Without draining the queue the next two checks would pass
    // before Cancel had done anything.
    sessiontest::drainMessages();
    EXPECT_FALSE (rig.main.getProjectFiles().isRendering());
    EXPECT_FALSE (rig.folder.child ("Saida").exists());

    form->getRenderButton().triggerClick();
    // The second message in total: the first came from the render through the real window.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&rig] { return rig.questions.messages.size() == 2; }, 20000));
    EXPECT_TRUE (rig.folder.child ("Saida").getChildFile ("Final.wav").existsAsFile());
}
