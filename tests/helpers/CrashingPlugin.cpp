#include <cstdlib>

// The library of a broken plug-in bundle: it takes down whatever process loads
// it, before the host can ask it anything, as a plug-in with a faulty static
// initialiser would.
__attribute__ ((constructor)) static void abortWhenLoaded()
{
    std::abort();
}
