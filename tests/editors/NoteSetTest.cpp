#include "TestSupport.h"
#include "editors/NoteSet.h"
#include "model/Identifiers.h"

// Membership is by node, never by value: two notes alike in every property are
// two members, and another handle on the same note is the same member, with or
// without properties to key it by.
TEST (NoteSet, MembersAreNodesNotValues)
{
    juce::ValueTree item (IDs::ITEM);
    const auto note = [&item] (int pitch)
    {
        juce::ValueTree n (IDs::NOTE);
        if (pitch >= 0)
            n.setProperty (IDs::pitch, pitch, nullptr);
        item.appendChild (n, nullptr);
        return n;
    };
    const auto a = note (60), twin = note (60), bare = note (-1), bareTwin = note (-1);

    NoteSet set;
    EXPECT_TRUE (set.insert (a));
    EXPECT_FALSE (set.insert (item.getChild (0)));   // a again, through another handle
    EXPECT_TRUE (set.insert (bare));
    EXPECT_FALSE (set.insert (bare));

    EXPECT_TRUE (set.contains (item.getChild (0)));
    EXPECT_TRUE (set.contains (bare));
    EXPECT_FALSE (set.contains (twin));
    EXPECT_FALSE (set.contains (bareTwin));
    EXPECT_FALSE (set.contains (a.createCopy()));
    EXPECT_FALSE (set.contains (juce::ValueTree()));

    const NoteSet fromList ({ twin, bareTwin, twin });
    EXPECT_TRUE (fromList.contains (twin));
    EXPECT_TRUE (fromList.contains (bareTwin));
    EXPECT_FALSE (fromList.contains (a));
    EXPECT_FALSE (fromList.contains (bare));
}
