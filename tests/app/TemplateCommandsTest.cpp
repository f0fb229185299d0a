#include "MenuTestSupport.h"
#include "ShellTestSupport.h"
#include "TestBuilders.h"
#include "model/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "ui/TemplateMenus.h"

using shelltest::RecordingLauncher;
using shelltest::ShellRig;
using namespace menutest;

namespace
{
juce::String u (const char* text) { return juce::String::fromUTF8 (text); }

juce::PopupMenu menuNamed (ShellRig& rig, const juce::String& name)
{
    const auto names = rig.main.getMenuBarNames();
    return rig.main.getMenuForIndex (names.indexOf (name), name);
}

// A shell whose templates folder (in the test home) starts and ends empty.
struct TemplateRig : ShellRig
{
    TemplateRig()  { templatesFolder().deleteRecursively(); }
    ~TemplateRig() { templatesFolder().deleteRecursively(); }
};
} // namespace

// A project saved as a template is listed in "Templates de projeto" and
// starts a new untitled project with a fresh view; an unwritable folder
// shows the message.
TEST (TemplateCommands, ProjectTemplateIsSavedListedAndOpenedAsUntitled)
{
    TemplateRig rig;
    orvantest::addTrack (rig.session, "Bateria");
    rig.questions.nameAnswer = " Base/banda ";
    rig.questions.choiceAnswer = 0;
    rig.main.getProjectFiles().saveProjectTemplate();
    rig.questions.settle();
    EXPECT_EQ (rig.questions.offeredNames, juce::StringArray ("Meu template"));
    const auto saved = TemplateMenus::projectTemplatesFolder().getChildFile ("Basebanda.orvan");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (rig.questions.messages.isEmpty());

    const auto templates = subMenu (menuNamed (rig, "Arquivo"), "Templates de projeto");
    EXPECT_EQ (texts (templates), juce::StringArray ({ "Salvar projeto como template...",
                                                       "Mostrar pasta de templates de projeto", "-", "Basebanda", "-",
                                                       "Abrir pasta de templates" }));

    // The modified project is asked about first ("Não salvar"), then replaced.
    getTracks (rig.session.getProject()).getChild (0).setProperty (IDs::name, "Mudada", rig.session.getUndoManager());
    rig.main.getEditState().cursor = 12.0;
    rig.main.getEditState().viewStart = 4.0;
    rig.main.getEditState().loopOn = true;
    rig.main.getEditState().selTrack = "x";
    rig.questions.answers = { 1 };
    choose (templates, "Basebanda");
    rig.questions.settle();
    ASSERT_EQ (rig.questions.asked.size(), 1);
    const auto tracks = getTracks (rig.session.getProject());
    ASSERT_EQ (tracks.getNumChildren(), 1);
    EXPECT_EQ (tracks.getChild (0)[IDs::name].toString(), "Bateria");
    EXPECT_EQ (rig.session.getFile(), juce::File());
    EXPECT_FALSE (rig.session.isDirty());
    EXPECT_FALSE (rig.session.getUndoManager()->canUndo());
    const auto& edit = rig.main.getEditState();
    EXPECT_EQ (edit.cursor, 0.0);
    EXPECT_EQ (edit.viewStart, 0.0);
    EXPECT_FALSE (edit.loopOn);
    EXPECT_TRUE (edit.selTrack.isEmpty());

    // A file where the folder should be: the template cannot be written.
    ASSERT_TRUE (TemplateMenus::projectTemplatesFolder().deleteRecursively());
    ASSERT_TRUE (TemplateMenus::projectTemplatesFolder().replaceWithText ("x"));
    rig.questions.nameAnswer = "Outro";
    rig.main.getProjectFiles().saveProjectTemplate();
    rig.questions.settle();
    EXPECT_EQ (rig.questions.messages, juce::StringArray (u ("Não foi possível salvar o template.")));
}

// "Salvar trilhas como template..." saves the selected folder with its
// nested track; "Trilha de template" inserts them below the selected track
// as one step and selects the first.
TEST (TemplateCommands, TrackTemplateFromTheMenuBarKeepsTheFolderTogether)
{
    TemplateRig rig;
    auto folder = orvantest::addTrack (rig.session, "Cordas");
    auto nested = orvantest::addTrack (rig.session, "Violino");
    nested.setProperty (IDs::parent, folder[IDs::id], nullptr);
    auto last = orvantest::addTrack (rig.session, "Fim");
    auto& edit = rig.main.getEditState();

    edit.selTrack = {};
    EXPECT_FALSE (entry (menuNamed (rig, "Trilha"), "Salvar trilhas como template...")->isEnabled);

    edit.selTrack = folder[IDs::id].toString();
    rig.questions.nameAnswer = "Quarteto";
    choose (menuNamed (rig, "Trilha"), "Salvar trilhas como template...");
    rig.questions.settle();
    EXPECT_EQ (rig.questions.offeredNames, juce::StringArray ("Cordas"));
    ASSERT_TRUE (TemplateMenus::trackTemplatesFolder().getChildFile ("Quarteto.orvantrack").existsAsFile());

    edit.selTrack = nested[IDs::id].toString();
    rig.session.getUndoManager()->clearUndoHistory();
    choose (subMenu (menuNamed (rig, "Inserir"), "Trilha de template"), "Quarteto");
    const auto tracks = getTracks (rig.session.getProject());
    ASSERT_EQ (tracks.getNumChildren(), 5);
    const auto copy = tracks.getChild (2), copyNested = tracks.getChild (3);
    EXPECT_EQ (copy[IDs::name].toString(), "Cordas");
    EXPECT_EQ (copyNested[IDs::parent].toString(), copy[IDs::id].toString());
    EXPECT_EQ (tracks.getChild (4), last);
    EXPECT_EQ (edit.selTrack, copy[IDs::id].toString());
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Inserir trilha de template");
    rig.session.getUndoManager()->undo();
    EXPECT_EQ (tracks.getNumChildren(), 3);

    // The same list sits in the track menu.
    EXPECT_NE (entry (subMenu (menuNamed (rig, "Trilha"), "Inserir trilha de template"), "Quarteto"), nullptr);
}

// Both folder entries hand the folder to the launcher as one argument of
// the opener, creating it first.
TEST (TemplateCommands, FolderEntriesOpenThroughTheLauncher)
{
    TemplateRig rig;
    auto launcher = std::make_shared<RecordingLauncher>();
    rig.main.getProjectFiles().setLauncher (launcher);

    const auto templates = subMenu (menuNamed (rig, "Arquivo"), "Templates de projeto");
    choose (templates, "Mostrar pasta de templates de projeto");
    choose (subMenu (menuNamed (rig, "Inserir"), "Trilha de template"), "Abrir pasta de templates");

    const auto projects = TemplateMenus::projectTemplatesFolder(), tracks = TemplateMenus::trackTemplatesFolder();
    EXPECT_TRUE (projects.isDirectory());
    EXPECT_TRUE (tracks.isDirectory());
    ASSERT_EQ (launcher->launched.size(), 2u);
    EXPECT_EQ (launcher->launched[0].joinIntoString ("|"), "xdg-open|" + projects.getFullPathName());
    EXPECT_EQ (launcher->launched[1].joinIntoString ("|"), "xdg-open|" + tracks.getFullPathName());
}
