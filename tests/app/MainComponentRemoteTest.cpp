/*
 * Tests how scripts, OSC messages and the scripts window act on the main window that ShellRig
 * builds. Scripts and OSC both run commands by their visible names, and the effects are read back
 * from the project tree, the edit state and the engine. The OSC settings test writes the user
 * settings first and then calls applyOscSettings, which starts or stops the listener to match.
 */
#include "ShellTestSupport.h"
#include "script/ScriptWindow.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "script/ScriptEditor.h"
#include "ui/commands/CommandIds.h"
#include "ui/TextFormats.h"

using shelltest::ShellRig;

namespace
{
// Port 0 lets the system choose an unused port. The probe closes on return, so the number is free
// again but not reserved.
int freePort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

void setOsc (ShellRig& rig, bool enabled, int port)
{
    auto* user = rig.settings.getUserSettings();
    user->setValue ("oscEnabled", enabled);
    user->setValue ("oscPort", port);
    user->setValue ("oscSendHost", "127.0.0.1");
    user->setValue ("oscSendPort", 9000);
}

TEST (MainComponentRemote, ScriptsAndOscRunCommandsByNameAndMoveTheCursor)
{
    ShellRig rig;
    juce::String output;

    // An unknown command name makes orvan.action return false without failing the run, and
    // orvan.log puts a space between its arguments.
    EXPECT_TRUE (rig.main.getScriptHost().run (utf8 ("orvan.log (orvan.action ('Nova trilha'), orvan.action ('Não existe'));"
                                                     " orvan.setCursor (3.5); orvan.log (orvan.cursor());"), output));
    EXPECT_EQ (output, "true false\n3.5\n");
    EXPECT_EQ (getTracks (rig.session.getProject()).getNumChildren(), 1);
    EXPECT_EQ (rig.main.getEditState().cursor, 3.5);
    EXPECT_NEAR (rig.engine.getPositionSeconds(), 3.5, 1e-3);

    // The callback is called directly, so no port is involved. The lower-case name still finds the
    // command, and the track count goes from 1 to 2.
    rig.main.getOscControl().oscMessageReceived (juce::OSCMessage ("/action", juce::String ("nova trilha")));
    EXPECT_EQ (getTracks (rig.session.getProject()).getNumChildren(), 2);
}

TEST (MainComponentRemote, OscFollowsTheSettingsAndReportsABusyPort)
{
    ShellRig rig;
    auto& osc = rig.main.getOscControl();

    setOsc (rig, true, freePort());
    rig.questions.settle();  // the start-up application of the settings
    rig.main.applyOscSettings();
    EXPECT_TRUE (osc.isListening());
    EXPECT_TRUE (osc.isFeedbackOn());

    setOsc (rig, false, freePort());
    rig.main.applyOscSettings();
    EXPECT_FALSE (osc.isListening());

    juce::DatagramSocket holder;
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    // holder stays bound until the test ends, so this port is taken when the settings are applied.
    setOsc (rig, true, holder.getBoundPort());
    rig.main.applyOscSettings();
    EXPECT_FALSE (osc.isListening());
    EXPECT_EQ (rig.questions.messages.joinIntoString ("|"),
               utf8 ("Não foi possível abrir a porta OSC ") + juce::String (holder.getBoundPort()) + " (em uso?).");
}

TEST (MainComponentRemote, TheScriptsCommandMakesOneWindowAndShowsItAgain)
{
    ShellRig rig;
    EXPECT_EQ (rig.main.getWindows().getScriptWindow(), nullptr);

    ASSERT_TRUE (rig.commands.invokeDirectly (cmdScripts, false));
    auto* window = rig.main.getWindows().getScriptWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Scripts");

    window->getEditor().runScript();
    EXPECT_EQ (window->getEditor().getOutputText(), "OK\nTrilhas no projeto: 4\n");

    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdScripts, false));
    // Closing only hid the window: the same object comes back with its output still in the editor.
    EXPECT_EQ (rig.main.getWindows().getScriptWindow(), window);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getEditor().getOutputText(), "OK\nTrilhas no projeto: 4\n");
}
} // namespace
