#pragma once

#include "OrvanJuce.h"

// Lists of components, one per track, that a rebuild keeps for the tracks
// that are still there. `takeKept` takes from `previous` the first entry the
// predicate accepts and leaves null in its place; the search starts after the
// entry found last (`hint`), so a list whose order did not change costs one
// test per entry. What stays in `previous` afterwards is gone from the list.
template <typename ComponentType, typename Predicate>
ComponentType* takeKept (juce::Array<ComponentType*>& previous, int& hint, Predicate&& matches)
{
    for (int n = 0; n < previous.size(); ++n)
    {
        const int i = (hint + n) % previous.size();
        auto* candidate = previous.getUnchecked (i);

        if (candidate != nullptr && matches (*candidate))
        {
            previous.setUnchecked (i, nullptr);
            hint = i + 1;
            return candidate;
        }
    }

    return nullptr;
}
