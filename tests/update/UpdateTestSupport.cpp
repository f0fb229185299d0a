#include "UpdateTestSupport.h"

#include <dlfcn.h>

namespace
{
// Xvfb runs without a window manager, so the window-manager atoms that JUCE
// looks up only if they exist are missing, and a window's first property
// change then ends the process with an X error. Interning them before JUCE
// opens the display avoids that; libX11 is opened the way JUCE itself opens it.
void* const windowManagerAtomsDisplay = []() -> void*
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr || getenv ("DISPLAY") == nullptr)
        return nullptr;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

    if (open == nullptr || intern == nullptr)
        return nullptr;

    auto* display = open (nullptr);

    if (display == nullptr)
        return nullptr;

    // The connection stays open (and reachable from here): an X server that
    // loses its last client resets and forgets its atoms.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_FULLSCREEN", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS",
                              "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
                              "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
        intern (display, name, 0);

    return display;
}();
} // namespace

namespace updatetest
{
FeedServer::FeedServer()
{
    const auto script = juce::File (ORVAN_TEST_FIXTURES).getChildFile ("update/feed_server.py");
    const auto portFile = root.child ("port");

    if (! process.start (juce::StringArray { "python3", script.getFullPathName(), root.get().getFullPathName(),
                                             portFile.getFullPathName() }, 0))
        return;

    for (int i = 0; i < 500 && ! portFile.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    port = portFile.loadFileAsString().trim().getIntValue();

    if (port > 0)
        setenv ("ORVAN_UPDATE_API", base().toRawUTF8(), 1);
}

FeedServer::~FeedServer()
{
    unsetenv ("ORVAN_UPDATE_API");
    process.kill();
    process.waitForProcessToFinish (5000);
}

juce::String FeedServer::address (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

juce::String FeedServer::base() const
{
    return address ("/repos/kovrel/orvan-releases");
}

void FeedServer::route (const juce::String& path, const juce::var& answer)
{
    routes->setProperty (juce::Identifier (path), answer);
    root.child ("routes.json").replaceWithText (juce::JSON::toString (juce::var (routes.get())), false, false, "\n");
}

void FeedServer::routeJson (const juce::String& path, const juce::String& body, int status)
{
    route (path, answer ({ { "status", status }, { "body", body } }));
}

void FeedServer::routeFile (const juce::String& path, const juce::File& file, const juce::var& extra)
{
    auto* o = new juce::DynamicObject();

    if (auto* e = extra.getDynamicObject())
        for (auto& p : e->getProperties())
            o->setProperty (p.name, p.value);

    file.copyFileTo (root.child (file.getFileName()));
    o->setProperty ("file", file.getFileName());
    route (path, juce::var (o));
}

juce::Array<juce::var> FeedServer::requests() const
{
    juce::StringArray lines;
    lines.addLines (root.child ("requests.log").loadFileAsString());
    juce::Array<juce::var> out;

    for (auto& l : lines)
        if (l.isNotEmpty())
            out.add (juce::JSON::parse (l));

    return out;
}

bool FeedServer::answered (const juce::String& path) const
{
    for (auto& r : requests())
        if (r["done"].toString() == path)
            return true;

    return false;
}

juce::var answer (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        o->setProperty (key, value);
    return juce::var (o);
}

ScopedFeedOverride::ScopedFeedOverride (const juce::String& value)
{
    setenv ("ORVAN_UPDATE_API", value.toRawUTF8(), 1);
}

ScopedFeedOverride::~ScopedFeedOverride()
{
    unsetenv ("ORVAN_UPDATE_API");
}

TestServices::TestServices() = default;

Updater::Services TestServices::make()
{
    Updater::Services s;
    s.nowMs = [this] { return now; };
    s.installedCopy = [this] { return installed; };
    s.verifier = verifier;
    s.launcher = launcher;
    s.showMessage = [this] (const juce::String& title, const juce::String& text) { messages.add (title + "|" + text); };
    s.quit = [this] { ++quits; };
    s.requestQuit = [this] { ++quitRequests; };
    s.downloadFolder = [this] { return downloads.get(); };
    return s;
}

ReleaseJson& ReleaseJson::asset (const juce::String& name, const juce::String& url, juce::int64 size)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("name", name);
    o->setProperty ("browser_download_url", url);
    o->setProperty ("size", size);
    assets.add (juce::var (o));
    return *this;
}

juce::var ReleaseJson::toVar() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("tag_name", tag);
    o->setProperty ("draft", draft);
    o->setProperty ("prerelease", prerelease);
    o->setProperty ("body", body);
    o->setProperty ("html_url", htmlUrl);
    o->setProperty ("assets", assets);
    return juce::var (o);
}

juce::String ReleaseJson::toJson() const
{
    return juce::JSON::toString (toVar());
}

juce::String manifestJson (const juce::String& version, const juce::String& setupName,
                           const juce::String& sha256, bool isSigned)
{
    auto* setup = new juce::DynamicObject();
    setup->setProperty ("name", setupName);
    setup->setProperty ("sha256", sha256);
    auto* o = new juce::DynamicObject();
    o->setProperty ("version", version);
    o->setProperty ("setup", juce::var (setup));
    o->setProperty ("signed", isSigned);
    return juce::JSON::toString (juce::var (o));
}

juce::MemoryBlock bytesOf (int size, int seed)
{
    juce::MemoryBlock block ((size_t) size);
    juce::Random random (seed);
    for (int i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) random.nextInt (256);
    return block;
}

juce::String digestOf (const juce::MemoryBlock& block)
{
    return juce::SHA256 (block).toHexString();
}

juce::MemoryBlock publishRelease (FeedServer& server, const juce::File& scratch, const juce::String& installerName,
                                  juce::String digest, bool isSigned, const juce::var& installerAnswer,
                                  juce::int64 statedSize)
{
    auto installer = bytesOf (200 * 1024, 7);
    if (digest.isEmpty())
        digest = digestOf (installer);

    const auto source = scratch.getChildFile ("installer.bin");
    source.replaceWithData (installer.getData(), installer.getSize());
    server.routeFile ("/dl/installer.bin", source, installerAnswer);
    server.routeJson ("/dl/latest.json", manifestJson ("1.7.0", installerName, digest, isSigned));

    ReleaseJson r;
    r.asset (installerName, server.address ("/dl/installer.bin"),
             statedSize < 0 ? (juce::int64) installer.getSize() : statedSize)
     .asset ("latest.json", server.address ("/dl/latest.json"));
    server.routeJson ("/repos/kovrel/orvan-releases/releases/latest", r.toJson());
    return installer;
}

bool waitForCheck (Updater& updater, int timeoutMs)
{
    return orvantest::runMessageLoopUntil ([&] { return ! updater.isChecking(); }, timeoutMs);
}
} // namespace updatetest
