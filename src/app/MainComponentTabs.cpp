// The project-tab operations of MainComponent: switching, adding, closing,
// the questions about unsaved changes, and the fresh view after a load.
#include "app/MainComponent.h"

#include "engine/EngineLink.h"
#include "model/Session.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

// The order matters: storeViewState writes to the active tab, so it must run before switchToTab,
// and restoreViewState reads from the active tab, so it must run after.
void MainComponent::selectProjectTab (int index)
{
    // Choosing the tab already shown does nothing, so playback goes on. Other methods rely on this
    // when they call here without checking first.
    if (index < 0 || index >= session.getNumTabs() || index == session.getActiveTab())
        return;

    stopTransport();
    storeViewState();
    session.switchToTab (index);
    restoreViewState();
}

bool MainComponent::addProjectTab (juce::ValueTree tree, const juce::String& name)
{
    // Checked before the transport is stopped, so a refused tab leaves playback and view as they
    // were.
    if (session.getNumTabs() >= ProjectTabs::maxTabs)
    {
        showMessage (utf8 ("Já há ") + juce::String (ProjectTabs::maxTabs)
                     + " projetos abertos. Feche uma aba para abrir outro.");
        return false;
    }

    stopTransport();
    storeViewState();
    session.addTab (tree, name);
    restoreViewState();
    return true;
}

// A clean tab in the background is closed at once; the active tab or one with unsaved changes goes
// through confirmDiscardChanges.
void MainComponent::closeProjectTab (int index)
{
    if (index < 0 || index >= session.getNumTabs())
        return;

    // The shown project does not change on this path, so the transport and the view are left
    // alone.
    if (index != session.getActiveTab() && ! session.isTabDirty (index))
    {
        session.closeTab (index);
        updateTitle();
        return;
    }

    // confirmDiscardChanges asks about the active project, so the tab has to be shown first.
    selectProjectTab (index);
    juce::Component::SafePointer<MainComponent> safe (this);
    confirmDiscardChanges ([safe]
    {
        // The answer can come after this component has been deleted; the SafePointer is then null.
        if (safe == nullptr)
            return;
        safe->stopTransport();
        safe->session.closeTab (safe->session.getActiveTab());
        safe->restoreViewState();
    });
}

void MainComponent::closeAllProjectTabs()
{
    juce::Component::SafePointer<MainComponent> safe (this);
    confirmCloseAllTabs ([safe]
    {
        if (safe == nullptr)
            return;
        auto& s = safe->session;
        safe->stopTransport();
        // Closes the tabs around the active one, which goes last: the victim is tab 0, or tab 1
        // when tab 0 is active. No further question is needed, as confirmCloseAllTabs has already
        // dealt with the dirty tabs.
        while (s.getNumTabs() > 1)
            s.closeTab (s.getActiveTab() == 0 ? 1 : 0);
        s.closeTab (0);
        safe->restoreViewState();
    });
}

void MainComponent::closeOtherProjectTabs (int keptIndex)
{
    if (keptIndex < 0 || keptIndex >= session.getNumTabs())
        return;

    // Makes the kept tab the active one, which the walk needs: it picks its victims by avoiding
    // the active tab.
    selectProjectTab (keptIndex);

    // One victim per pass; a dirty one is asked about first, and the loop
    // goes on from the answer, so "Cancelar" ends it with the victim shown.
    // The walk refers to itself weakly; only a pending answer keeps it alive,
    // so a cancelled walk is freed with its question.
    auto walk = std::make_shared<std::function<void (int)>>();
    juce::Component::SafePointer<MainComponent> safe (this);
    *walk = [safe, self = std::weak_ptr<std::function<void (int)>> (walk)] (int kept)
    {
        auto step = self.lock();
        if (safe == nullptr || step == nullptr)
            return;
        auto& s = safe->session;
        while (s.getNumTabs() > 1)
        {
            // With tab 2 of four kept, the victims are 0, 0 and 1, while kept goes from 2 to 1 to
            // 0 and then stays.
            const int victim = s.getActiveTab() == 0 ? 1 : 0;
            if (! s.isTabDirty (victim))
            {
                s.closeTab (victim);
                // Closing a tab to the left of the kept one moves it down by one index.
                if (victim < kept)
                    --kept;
                safe->updateTitle();
                continue;
            }

            safe->selectProjectTab (victim);
            safe->confirmDiscardChanges ([safe, step, victim, kept]
            {
                if (safe == nullptr)
                    return;
                safe->stopTransport();
                safe->session.closeTab (victim);
                const int keptNow = victim < kept ? kept - 1 : kept;
                // Not selectProjectTab: editState still holds the view of the closed victim, and
                // storeViewState would write it into a tab that remains.
                safe->session.switchToTab (keptNow);
                safe->restoreViewState();
                (*step) (keptNow);
            });
            // The rest of the walk belongs to the continuation, which calls step again with the
            // new index.
            return;
        }
    };
    (*walk) (session.getActiveTab());
}

void MainComponent::duplicateProjectInNewTab()
{
    // Comes before createCopy so that the copy includes whatever this writes into the project. The
    // copy is deep, so edits in one tab do not reach the other.
    session.flushFxStates();
    addProjectTab (session.getProject().createCopy(),
                   session.getTabName (session.getActiveTab()) + utf8 (" (cópia)"));
}

void MainComponent::showProjectTabMenu (int index, juce::Point<int> screenPosition)
{
    if (index < 0 || index >= session.getNumTabs())
        return;

    const bool canAdd = session.getNumTabs() < ProjectTabs::maxTabs;
    juce::Component::SafePointer<MainComponent> safe (this);
    // The menu is asynchronous, so each action is wrapped to do nothing if the component is gone
    // by the time an item is chosen.
    const auto run = [safe] (std::function<void (MainComponent&)> action)
    {
        return [safe, action]
        {
            if (safe != nullptr)
                action (*safe);
        };
    };

    juce::PopupMenu menu;
    menu.addItem ("Nova aba", canAdd, false, run ([] (MainComponent& m) { m.addProjectTab ({}, {}); }));
    // Duplicating and saving work on the active project, so both items select the clicked tab
    // first.
    menu.addItem ("Duplicar em nova aba", canAdd, false, run ([index] (MainComponent& m)
    {
        m.selectProjectTab (index);
        m.duplicateProjectInNewTab();
    }));
    menu.addItem ("Salvar", run ([index] (MainComponent& m)
    {
        m.selectProjectTab (index);
        m.projectFiles.doSave (false, nullptr);
    }));
    menu.addSeparator();
    menu.addItem ("Fechar aba", run ([index] (MainComponent& m) { m.closeProjectTab (index); }));
    menu.addItem ("Fechar as outras abas", session.getNumTabs() > 1, false,
                  run ([index] (MainComponent& m) { m.closeOtherProjectTabs (index); }));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (
        juce::Rectangle<int> (screenPosition.x, screenPosition.y, 1, 1)));
}

// Runs the continuation at once if the project is clean, otherwise after "Não salvar" or by way of
// doSave. "Cancelar" drops it, so callers must put everything that depends on consent inside it.
void MainComponent::confirmDiscardChanges (std::function<void()> continuation)
{
    // Must precede the isDirty check, because ending a recording can make the project dirty.
    endRecording();

    if (! session.isDirty())
    {
        if (continuation)
            continuation();
        return;
    }

    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().ask ("Orvan", utf8 ("Salvar as alterações do projeto atual?"),
                              { "Salvar", utf8 ("Não salvar"), "Cancelar" }, Questions::Icon::question,
                              [safe, continuation] (int answer)
                              {
                                  if (safe == nullptr)
                                      return;
                                  if (answer == 0)
                                      safe->projectFiles.doSave (false, continuation);
                                  else if (answer == 1 && continuation)
                                      continuation();
                              });
}

void MainComponent::confirmCloseAllTabs (std::function<void()> continuation)
{
    // Before the walk: the takes make their tab dirty, which a walk already
    // past it would not see.
    endRecording();
    // The index is ignored because visitDirtyTabs has already made that tab active, which is the
    // one confirmDiscardChanges asks about.
    visitDirtyTabs ([this] (int, std::function<void()> next) { confirmDiscardChanges (std::move (next)); },
                    std::move (continuation));
}

// Visits the dirty tabs one at a time, in index order, and calls done after the last, or straight
// away if there are none. With tabs 1 and 3 of four dirty, it visits 1, resumes from 2, visits 3,
// resumes from 4 and finishes. Since next goes on from i + 1, a tab left dirty by "Não salvar" is
// not asked about twice.
void MainComponent::visitDirtyTabs (std::function<void (int, std::function<void()>)> visit,
                                    std::function<void()> done)
{
    // Only a pending answer keeps the walk alive: "Cancelar", a cancelled
    // dialog or a failed save drops the last reference.
    auto walk = std::make_shared<std::function<void (int)>>();
    juce::Component::SafePointer<MainComponent> safe (this);
    *walk = [safe, self = std::weak_ptr<std::function<void (int)>> (walk), visit, done] (int from)
    {
        auto step = self.lock();
        if (safe == nullptr || step == nullptr)
            return;
        auto& s = safe->session;
        for (int i = from; i < s.getNumTabs(); ++i)
        {
            if (! s.isTabDirty (i))
                continue;
            if (s.getActiveTab() != i)
                safe->selectProjectTab (i);
            visit (i, [step, i] { (*step) (i + 1); });
            return;
        }
        if (done)
            done();
    };
    (*walk) (0);
}

// Stops the transport only during a recording; plain playback goes on.
void MainComponent::endRecording()
{
    if (getEngine() != nullptr && getEngine()->isRecording())
        stopTransport();
}

//==============================================================================
void MainComponent::storeViewState()
{
    // A reference, so the values go into the session's own store for this tab.
    auto& view = session.getTabViewState (session.getActiveTab());
    view.set ("cursor", editState.cursor);
    view.set ("viewStart", editState.viewStart);
    view.set ("pps", editState.pps);
    view.set ("scrollY", editState.scrollY);
    view.set ("selTrack", editState.selTrack);
    view.set ("loopOn", editState.loopOn);
    view.set ("loopA", editState.loopA);
    view.set ("loopB", editState.loopB);
    // Tells restoreViewState that this tab has a view to return to; without it the tab opens at
    // the start, zoomed to fit.
    view.set ("saved", true);
}

void MainComponent::restoreViewState()
{
    // The windows of the tab left go before anything can reach them with
    // this tab's undo history.
    followShownProject();

    // The item selection and the pause flag are not part of the stored view, so neither carries
    // over from the tab left.
    editState.selectedItemIds.clear();
    editState.paused = false;

    const auto& view = session.getTabViewState (session.getActiveTab());
    if ((bool) view.getWithDefault ("saved", false))
    {
        editState.cursor = view.getWithDefault ("cursor", 0.0);
        editState.viewStart = view.getWithDefault ("viewStart", 0.0);
        editState.scrollY = view.getWithDefault ("scrollY", 0);
        editState.selTrack = view.getWithDefault ("selTrack", juce::String()).toString();
        editState.loopOn = view.getWithDefault ("loopOn", false);
        editState.loopA = view.getWithDefault ("loopA", 0.0);
        editState.loopB = view.getWithDefault ("loopB", 0.0);
        // A missing value falls back to 60.0, and the result is kept within the limits of
        // EditState.
        editState.pps = juce::jlimit (EditState::minPps, EditState::maxPps,
                                      (double) view.getWithDefault ("pps", 60.0));
        editState.sendChangeMessage();
    }
    else
    {
        editState.cursor = editState.viewStart = 0.0;
        editState.scrollY = 0;
        editState.selTrack.clear();
        editState.loopOn = false;
        editState.loopA = editState.loopB = 0.0;
        editState.sendChangeMessage();
        zoomToFit();
    }

    // Brings the engine, if there is one, to the cursor of the tab now shown.
    if (auto* engine = getEngine())
        engine->setPosition (editState.cursor);
    updateTitle();
    repaint();
}

// Unlike restoreViewState, this ignores any view stored for the tab, since that would describe the
// project shown before the load.
void MainComponent::resetViewAfterLoad()
{
    followShownProject();
    editState.selectedItemIds.clear();
    editState.selTrack.clear();
    editState.cursor = 0.0;
    editState.scrollY = 0;
    editState.sendChangeMessage();
    zoomToFit();
}
