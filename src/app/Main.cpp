/*
 * Hands program start-up to JUCE, which creates and runs OrvanApplication.
 */
#include "app/OrvanApplication.h"

START_JUCE_APPLICATION (OrvanApplication)
