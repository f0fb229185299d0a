#pragma once

#include "TestSupport.h"

#include "update/Updater.h"

#include <vector>

namespace updatetest
{
// The stand-in release feed (a Python http.server on 127.0.0.1, free port),
// with ORVAN_UPDATE_API pointing at it while the object lives.
class FeedServer
{
public:
    FeedServer();
    ~FeedServer();

    bool isRunning() const { return port > 0; }
    juce::String base() const;      // the feed address, as ORVAN_UPDATE_API holds it
    juce::String address (const juce::String& path) const; // http://127.0.0.1:port + path

    // Answers for request paths (see feed_server.py); replaces earlier ones.
    void route (const juce::String& path, const juce::var& answer);
    void routeJson (const juce::String& path, const juce::String& body, int status = 200);
    void routeFile (const juce::String& path, const juce::File& file, const juce::var& extra = {});

    // The requests seen so far (objects with "path" and "headers", or "done").
    juce::Array<juce::var> requests() const;
    bool answered (const juce::String& path) const;

    const juce::File& folder() const { return root.get(); }

private:
    orvantest::TempFolder root;
    juce::ChildProcess process;
    juce::DynamicObject::Ptr routes { new juce::DynamicObject() };
    int port = 0;
};

// One answer of the stand-in feed, such as { { "status", 404 }, { "delay", 0.4 } }.
juce::var answer (std::initializer_list<std::pair<const char*, juce::var>> properties);

// Points ORVAN_UPDATE_API at a text while it lives, then unsets it.
struct ScopedFeedOverride
{
    explicit ScopedFeedOverride (const juce::String& value);
    ~ScopedFeedOverride();
};

class FakeLauncher final : public ProcessLauncher
{
public:
    bool launch (const juce::StringArray& arguments) override
    {
        launches.push_back (arguments);
        return succeed;
    }

    std::vector<juce::StringArray> launches;
    bool succeed = true;
};

class FakeVerifier final : public SignatureVerifier
{
public:
    explicit FakeVerifier (bool v) : valid (v) {}
    bool isValid (const juce::File&) const override { return valid; }
    std::atomic<bool> valid;
};

// Services with a hand-moved clock, recorded messages and quits, an injectable
// install marker, the fakes above and a download folder of the test's own.
struct TestServices
{
    TestServices();
    Updater::Services make();

    double now = 1000.0;
    bool installed = true;
    std::shared_ptr<FakeVerifier> verifier = std::make_shared<FakeVerifier> (true);
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    juce::StringArray messages;
    int quits = 0, quitRequests = 0;
    orvantest::TempFolder downloads;
};

// The JSON of one release as the feed sends it.
struct ReleaseJson
{
    juce::String tag = "v1.7.0";
    bool draft = false, prerelease = false;
    juce::String body = "Novidades";
    juce::String htmlUrl = "https://github.com/kovrel/orvan-releases/releases/tag/v1.7.0";
    juce::Array<juce::var> assets;

    ReleaseJson& asset (const juce::String& name, const juce::String& url, juce::int64 size = 0);
    juce::var toVar() const;
    juce::String toJson() const;
};

juce::String manifestJson (const juce::String& version, const juce::String& setupName,
                           const juce::String& sha256, bool isSigned);

// Random bytes, the same for the same seed.
juce::MemoryBlock bytesOf (int size, int seed);
juce::String digestOf (const juce::MemoryBlock& block);

// Publishes release 1.7.0 on the feed with a 200 KiB installer under
// installerName, fetched from /dl/installer.bin with installerAnswer's extras,
// and its manifest naming it, with `digest` (empty: the installer's own).
// statedSize below 0 states the real size. Returns the installer's bytes;
// scratch is a folder for the file.
juce::MemoryBlock publishRelease (FeedServer& server, const juce::File& scratch,
                                  const juce::String& installerName = "Orvan-1.7.0-Setup.exe",
                                  juce::String digest = {}, bool isSigned = true,
                                  const juce::var& installerAnswer = {}, juce::int64 statedSize = -1);

// Runs the message loop until the updater's check has come back.
bool waitForCheck (Updater& updater, int timeoutMs = 10000);
} // namespace updatetest
