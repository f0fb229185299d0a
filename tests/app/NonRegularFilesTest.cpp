/*
 * Runs a table of ways to hand a file to the program against a named pipe and checks what the user
 * is told. Each entry pairs a function that takes the pipe down one road and returns the resulting
 * text with a function that builds the expected refusal. The test walks the table with one shared
 * main window, so the state left by one road is there for the next. A new pipe is made for each
 * round, and it reports whether it was opened. The wording, the time taken and, for roads that
 * load no project, the track count are checked as well.
 */
#include "NamedPipe.h"
#include "ShellTestSupport.h"
#include "script/ScriptWindow.h"
#include "tools/MediaExplorerWindow.h"
#include "effects/Convolution.h"
#include "model/SessionTestSupport.h"
#include "script/ScriptEditor.h"
#include "tools/AbletonTestSupport.h"
#include "ui/TemplateMenus.h"
#include "ui/TextFormats.h"

#include <chrono>

using shelltest::ShellRig;

namespace
{
// One window and session serve the whole table. A road that loads a project leaves its tracks
// behind for the later ones, so nothing may count on the single track made here.
struct PipeRig : ShellRig
{
    PipeRig()
    {
        session.addTrack ("Voz");
        sessiontest::drainMessages();
    }

    // The last message box shown since the case began, or the empty text.
    juce::String lastMessage()
    {
        // The list is read only after settling, so that a box still on its way is counted.
        questions.settle();
        // The test clears the list before each road. An empty text therefore means that this road
        // showed no box, and the comparison with the refusal fails.
        return questions.messages.isEmpty() ? juce::String() : questions.messages[questions.messages.size() - 1];
    }

    // Shows the window before fetching it, because the pointer is used without a null check. The
    // explorer roads call this twice, once to act and once to read the info line, so both calls
    // must reach the same explorer.
    MediaExplorer& explorer()
    {
        main.getWindows().showMediaExplorer();
        return main.getWindows().getMediaExplorerWindow()->getExplorer();
    }
};

struct Road
{
    // Goes into the trace, so that a failure names its road.
    const char* what;
    // The extension matters: openOrImport is the same function for x.wav and x.mid, yet the first
    // must give the audio message and the second the MIDI one.
    const char* pipeName;
    // What the user is told: the message box, the explorer's line, the
    // script's output or the effect's label.
    std::function<juce::String (PipeRig&, const juce::File& pipe)> open;
    // Built from the pipe at run time, since its folder is new in each round. It is the whole
    // expected text, or only a part of it when loadsAProject is set.
    std::function<juce::String (const juce::File& pipe)> refusal;
    // The road loads a project of its own, whose summary holds the refusal.
    bool loadsAProject = false;
};

// For a pipe at /tmp/a/x.js this ends in "/tmp/a/x.js", while fileName ends in "x.js". Which one a
// road uses is part of what is tested, since the texts are compared whole.
juce::String fullPath (const char* prefix, const juce::File& f) { return utf8 (prefix) + f.getFullPathName(); }
juce::String fileName (const char* prefix, const juce::File& f) { return utf8 (prefix) + f.getFileName(); }

// The returned function keeps the pointer, not a copy of the text, so prefix has to outlive it.
// The string literals in the table do.
std::function<juce::String (const juce::File&)> named (const char* prefix)
{
    return [prefix] (const juce::File& f) { return fileName (prefix, f); };
}

juce::String openOrImport (PipeRig& rig, const juce::File& pipe)
{
    rig.main.getProjectFiles().openOrImportFiles ({ pipe.getFullPathName() });
    return rig.lastMessage();
}

juce::String dropOnTimeline (PipeRig& rig, const juce::File& pipe)
{
    auto& canvas = rig.main.getTimeline();
    // The point is 5 pixels above the bottom edge whatever the canvas's height. The track count
    // checked by the test shows that a refused drop there adds no track.
    canvas.filesDropped ({ pipe.getFullPathName() }, 150, canvas.getHeight() - 5);
    return rig.lastMessage();
}

// The set itself is a regular file beside the pipe and can be read. Only the clip inside it leads
// to the pipe, so the refusal has to come from loading the clip's media.
juce::String liveSetClip (PipeRig& rig, const juce::File& pipe)
{
    using namespace abletontest;
    const auto set = pipe.getSiblingFile ("musica.als");
    // The reference carries both the bare file name and the absolute path of the pipe.
    const auto ref = fileRef (pipe.getFileName(), "<Path Value=\"" + pipe.getFullPathName() + "\"/>");
    EXPECT_TRUE (writePlain (set, setText ("<Tracks><AudioTrack Id=\"1\"><Name><EffectiveName Value=\"Voz\"/></Name>"
                                           "<DeviceChain><MainSequencer><Sample><ArrangerAutomation><Events>"
                                           "<AudioClip Id=\"0\" Time=\"0\"><SampleRef>" + ref + "</SampleRef></AudioClip>"
                                           "</Events></ArrangerAutomation></Sample></MainSequencer></DeviceChain>"
                                           "</AudioTrack></Tracks>")));
    rig.main.getProjectFiles().loadFile (set);
    return rig.lastMessage();
}
} // namespace

// Nothing the user, a project or a script names waits on a named pipe: every
// road that reads a file refuses one unopened, with that road's own message,
// and returns at once. The pipe catches any reader that opens it and lets it
// go again, so a road that regresses fails here instead of hanging the run.
TEST (NonRegularFiles, EveryRoadRefusesANamedPipeWithItsOwnMessage)
{
    const Road roads[] = {
        { "media explorer: click on audio", "x.wav",
          [] (PipeRig& rig, const juce::File& pipe) { rig.explorer().showFile (pipe); return rig.explorer().getInfoText(); },
          [] (const juce::File&) { return utf8 ("Não foi possível ler o arquivo"); } },
        { "media explorer: click on MIDI", "x.mid",
          [] (PipeRig& rig, const juce::File& pipe) { rig.explorer().showFile (pipe); return rig.explorer().getInfoText(); },
          [] (const juce::File&) { return utf8 ("Não foi possível ler o arquivo"); } },
        { "media explorer: insert", "x.wav",
          [] (PipeRig& rig, const juce::File& pipe) { rig.explorer().insertFile (pipe); return rig.lastMessage(); },
          named ("Não foi possível ler o arquivo de áudio: ") },
        { "import audio", "x.wav", openOrImport, named ("Não foi possível ler o arquivo de áudio: ") },
        { "import MIDI", "x.mid", openOrImport, named ("Não foi possível ler o arquivo MIDI: ") },
        { "drop audio on the timeline", "x.wav", dropOnTimeline, named ("Não foi possível ler o arquivo de áudio: ") },
        { "drop MIDI on the timeline", "x.mid", dropOnTimeline, named ("Não foi possível ler o arquivo MIDI: ") },
        { "open a project", "x.orvan", openOrImport,
          [] (const juce::File& pipe) { return fullPath ("Arquivo inválido ou ilegível: ", pipe); } },
        { "new project from a template", "x.orvan",
          [] (PipeRig& rig, const juce::File& pipe)
          {
              rig.questions.answers = { 1 };   // "Não salvar" the project it would replace
              rig.main.getProjectFiles().newFromTemplate (pipe);
              return rig.lastMessage();
          },
          [] (const juce::File& pipe) { return fullPath ("Arquivo inválido ou ilegível: ", pipe); } },
        { "insert a track template", "x.orvantrack",
          [] (PipeRig& rig, const juce::File& pipe)
          {
              // This call hands its error back through the argument, so the text is taken from
              // there and not from a message box.
              juce::String error;
              TemplateMenus::insertTrackTemplate (rig.session, pipe, 0, error);
              return error;
          },
          named ("Template de trilha inválido: ") },
        { "open a Live set", "x.als", openOrImport, named ("Não foi possível ler ") },
        { "a Live set's clip", "x.wav", liveSetClip, named ("Não foi possível ler o arquivo de áudio: "), true },
        { "impulse response", "x.wav",
          [] (PipeRig&, const juce::File& pipe)
          {
              // Declared before the editor and so destroyed after it, as JUCE requires of a
              // processor. No message is expected here: the refusal is the label still naming the
              // synthetic room.
              ConvolutionProcessor reverb;
              reverb.setIrFile (pipe);
              std::unique_ptr<juce::AudioProcessorEditor> editor (reverb.createEditor());
              auto* convolution = dynamic_cast<ConvolutionEditor*> (editor.get());
              // The fallback text matches no refusal, so a missing editor fails the comparison
              // instead of dereferencing null.
              return convolution != nullptr ? convolution->irLabel.getText() : juce::String ("sem editor");
          },
          [] (const juce::File&) { return utf8 ("Sala sintética (sem arquivo)"); } },
        { "open a script", "x.js",
          [] (PipeRig& rig, const juce::File& pipe)
          {
              rig.main.getWindows().showScriptWindow();
              auto& editor = rig.main.getWindows().getScriptWindow()->getEditor();
              // Kept to show that a refused file leaves the text in the editor as it was.
              const auto before = editor.getDocument().getAllContent();
              // The chooser's answer has to be queued before openFile asks for it.
              rig.questions.filesToOpen = { pipe };
              editor.openFile();
              const auto message = rig.lastMessage();
              EXPECT_EQ (editor.getDocument().getAllContent(), before);
              EXPECT_NE (editor.getCurrentFile(), pipe);
              return message;
          },
          [] (const juce::File& pipe) { return fullPath ("Não foi possível ler o script ", pipe) + "."; } },
        { "orvan.importFile", "x.wav",
          [] (PipeRig& rig, const juce::File& pipe)
          {
              juce::String output;
              // The path is pasted unescaped into a quoted script string, so it must hold no
              // double quote or backslash.
              rig.main.getScriptHost().run ("orvan.importFile(\"" + pipe.getFullPathName() + "\", 0, 0);", output);
              // Keeps the last line of the output. Trimming comes first because a closing line
              // break would leave nothing after it: "a\nERRO: b\n" gives "ERRO: b". Output of a
              // single line is returned whole.
              return output.trim().fromLastOccurrenceOf ("\n", false, false);
          },
          [] (const juce::File& pipe) { return fileName ("ERRO: Não foi possível ler o arquivo de áudio: ", pipe); } },
    };

    PipeRig rig;

    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.what);
        orvantest::TempFolder folder;
        orvantest::NamedPipe pipe (folder.child (road.pipeName));
        // Without a pipe the roads would merely refuse a missing file, which proves nothing here,
        // so the test stops.
        ASSERT_TRUE (pipe.wasMade());
        rig.questions.messages.clear();
        // Counted anew in each round, because an earlier road may have replaced the project.
        const auto tracksBefore = getTracks (rig.session.getProject()).getNumChildren();

        // The time covers the whole road, including the settling of its messages.
        const auto started = std::chrono::steady_clock::now();
        const auto told = road.open (rig, pipe.get());
        const auto took = std::chrono::steady_clock::now() - started;

        // The direct proof. The time limit below also catches a road that waits without opening
        // the pipe.
        EXPECT_FALSE (pipe.wasOpened());
        EXPECT_LT (took, std::chrono::seconds (2));

        if (road.loadsAProject)
        {
            // The summary may say more than the refusal, so it is searched, not compared. The
            // track count is left out because the loaded set brings a track of its own.
            EXPECT_TRUE (told.contains (road.refusal (pipe.get()))) << told;
        }
        else
        {
            EXPECT_EQ (told, road.refusal (pipe.get()));
            // A refused file makes no track of its own.
            EXPECT_EQ (getTracks (rig.session.getProject()).getNumChildren(), tracksBefore);
        }
    }
}
