#include "platform/WindowsMediaReader.h"

#include "platform/Mpg123AudioFormat.h"
#include "platform/SndfileAudioFormat.h"

#if JUCE_WINDOWS && ! JUCE_USE_WINDOWS_MEDIA_FORMAT
 #error "MP3 and WMA need JUCE_USE_WINDOWS_MEDIA_FORMAT on Windows"
#endif

void registerBasicMediaFormats (juce::AudioFormatManager& formatManager)
{
    // JUCE's own WAV, AIFF, FLAC, Ogg and MP3 readers are left out on purpose:
    // a format manager tries every reader of an extension in turn, so a file the
    // hardened readers refuse would still reach them, and they overread, hang or
    // allocate what a damaged header claims.
    formatManager.registerFormat (new SndfileAudioFormat(), true);
   #if JUCE_WINDOWS
    formatManager.registerFormat (new juce::WindowsMediaAudioFormat(), false);
   #else
    formatManager.registerFormat (new Mpg123AudioFormat(), false);
   #endif
}
