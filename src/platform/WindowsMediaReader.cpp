#include "platform/WindowsMediaReader.h"

#if JUCE_WINDOWS
 #if ! JUCE_USE_WINDOWS_MEDIA_FORMAT
  #error "MP3 and WMA need JUCE_USE_WINDOWS_MEDIA_FORMAT on Windows"
 #endif
#elif ! JUCE_USE_MP3AUDIOFORMAT
 // Without it MP3 files would silently fall through to ffmpeg, which the user may not have.
 #error "MP3 needs JUCE_USE_MP3AUDIOFORMAT outside Windows"
#endif

void registerBasicMediaFormats (juce::AudioFormatManager& formatManager)
{
    // registerBasicFormats already adds the MP3 or Windows Media reader under the
    // switches checked above.
    formatManager.registerBasicFormats();
}
