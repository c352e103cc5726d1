/*
 * Checks InstallerSession's result codes against exact inputs, and checks that ScopedSessionHandle
 * opens a distinct nonzero handle and closes it on scope exit.
 */
#include "platform/installer/InstallerSession.h"

#include <gtest/gtest.h>

#include "platform/installer/SessionHandles.h"

namespace tractview::installer {
namespace {

TEST(InstallerSessionTest, PropertiesAreReadIntoABufferOrNotAtAll) {
    InstallerSession session;
    session.setProperty("INSTALLDIR", "/opt/tractview/");
    session.setProperty("EMPTY", "");
    session.setProperty("LONG", std::string(260, 'x'));
    struct Case {
        const char* name;
        size_t bufferSize;
        InstallerResult result;
        std::string value;
    };
    // Buffer sizes count the NUL. LONG is 260 characters, so 260 fails and 261 succeeds;
    // INSTALLDIR's value is 15 characters, so 15 fails and 16 succeeds.
    const Case cases[] = {
        {"INSTALLDIR", 260, kSuccess, "/opt/tractview/"},
        {"installdir", 260, kUnknownProperty, ""},  // names keep their case
        {"EMPTY", 260, kSuccess, ""},
        {"MISSING", 260, kUnknownProperty, ""},
        {"LONG", 260, kMoreData, ""},
        {"LONG", 261, kSuccess, std::string(260, 'x')},
        {"INSTALLDIR", 15, kMoreData, ""},
        {"INSTALLDIR", 16, kSuccess, "/opt/tractview/"},
    };
    for (const Case& c : cases) {
        // Preset, so each case shows that value is cleared on failure rather than left as it was.
        std::string value = "stale";
        EXPECT_EQ(session.getProperty(c.name, c.bufferSize, value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    session.removeProperty("EMPTY");
    // A removed property reads back as nullopt, not as an empty string.
    EXPECT_FALSE(session.property("EMPTY"));
}

TEST(InstallerSessionTest, FeatureStatesAreRequestedWhereAllowed) {
    InstallerSession session;
    session.addFeature("Plugins");
    session.addFeature("SourceOnly", {InstallState::Source, InstallState::Absent});

    EXPECT_EQ(session.setFeatureState("Plugins", InstallState::Local), kSuccess);
    EXPECT_EQ(session.requestedState("Plugins"), InstallState::Local);
    // SourceOnly accepts only Source and Absent, and the refusal must leave no requested state
    // behind.
    EXPECT_EQ(session.setFeatureState("SourceOnly", InstallState::Local), kFunctionFailed);
    EXPECT_FALSE(session.requestedState("SourceOnly"));
    // Feature names match with their case, and an empty name matches no feature.
    EXPECT_EQ(session.setFeatureState("plugins", InstallState::Local), kUnknownFeature);
    EXPECT_EQ(session.setFeatureState("", InstallState::Local), kUnknownFeature);
}

TEST(InstallerSessionTest, TargetPathsAreSetForKnownDirectories) {
    InstallerSession session;
    session.addDirectory("INSTALLDIR", "/usr/local/");
    EXPECT_EQ(session.setTargetPath("INSTALLDIR", "/opt/tractview/"), kSuccess);
    EXPECT_EQ(session.targetPath("INSTALLDIR"), "/opt/tractview/");
    // The refused empty path must leave the earlier target in place.
    EXPECT_EQ(session.setTargetPath("INSTALLDIR", ""), kInvalidParameter);
    EXPECT_EQ(session.targetPath("INSTALLDIR"), "/opt/tractview/");
    EXPECT_EQ(session.setTargetPath("DATADIR", "/x/"), kUnknownDirectory);
    EXPECT_FALSE(session.targetPath("DATADIR"));
}

TEST(SessionHandlesTest, HandlesReachTheirSessionUntilClosed) {
    InstallerSession first;
    InstallerSession second;
    // Kept outside the scope, so the lookup after it proves that the destructor closed the handle.
    SessionHandle kept = 0;
    {
        ScopedSessionHandle a(first);
        ScopedSessionHandle b(second);
        EXPECT_NE(a.handle(), 0u);
        EXPECT_NE(a.handle(), b.handle());
        EXPECT_EQ(sessionFromHandle(a.handle()), &first);
        EXPECT_EQ(sessionFromHandle(b.handle()), &second);
        kept = a.handle();
    }
    EXPECT_EQ(sessionFromHandle(kept), nullptr);
    // 0 is never handed out, so it never reaches a session.
    EXPECT_EQ(sessionFromHandle(0), nullptr);
}

}  // namespace
}  // namespace tractview::installer
