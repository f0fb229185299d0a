#pragma once

#include "tools/ManagerComponent.h"

// The "Gerenciador" window over the marker and track tables; its close
// button only hides it, so it lives as long as its owner keeps it.
class ManagerWindow : public juce::DocumentWindow
{
public:
    ManagerWindow (Session& session, EditState& edit);

    ManagerComponent& getManager() { return *manager; }

    void closeButtonPressed() override;

private:
    ManagerComponent* manager = nullptr;  // owned as the content component
};
