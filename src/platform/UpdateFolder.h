#pragma once

#include "OrvanJuce.h"

// The user's own folder for downloaded installers, "Orvan-update" in the user's
// cache folder ($XDG_CACHE_HOME, else ~/.cache), created when missing. It must be
// a real folder (not a link) owned by this user, and it is set to mode 0700 so
// that no other user can put or swap a file in it. An empty juce::File when that
// cannot be ensured. Any thread.
juce::File userUpdateFolder();
