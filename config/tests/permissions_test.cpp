/*
 * Tests the real manifests and permission sets together with the authority built from them, using
 * a sample host. The expected counts and tables follow from the facility table and the grants, so
 * a change to either usually needs a change here. The tests cover the size of the resolved table,
 * admission by window and page kind, the download scope, and the pointers kept across a move.
 */
#include "permissions.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <type_traits>

namespace pomizell::config {
namespace {

// GoogleTest creates a new fixture for each test, so each one gets its own authority.
class PermissionsTest : public ::testing::Test {
 protected:
  PermissionAuthority authority{facility_manifests(), permission_sets("orilune.example")};

  bool admitted(const std::string& command, const std::string& label, bool local = true) {
    return authority.admit(command, label, local).admitted();
  }
};

// Splits the resolved table by granting set and counts the distinct commands. core:default alone
// contributes 92 commands to both sets.
TEST_F(PermissionsTest, GrantsTheCountedCommands) {
  std::set<std::string> desktop, sticky;
  for (const auto& [command, sets] : authority.resolved()) {
    for (const PermissionSet* set : sets) {
      (set->name == "desktop-default" ? desktop : sticky).insert(command);
    }
  }
  // The access code's three secret-store commands come on top of the shell's 124 for the desktop.
  constexpr size_t kSecretCommands = 3;
  // On top of the 92 come 7 window commands, 3 autostart, 16 notification, 1 opener, 1 process and
  // 4 updater commands, which makes 124.
  EXPECT_EQ(desktop.size(), 124u + kSecretCommands);
  // The 92 core defaults plus close, set_always_on_top, start_dragging and start_resize_dragging.
  EXPECT_EQ(sticky.size(), 96u);
  // One more than the desktop set has, because only shell:window/close is granted by the sticky
  // set alone.
  EXPECT_EQ(authority.resolved().size(), 125u + kSecretCommands);
  // The 15 facilities of the table and the "core" manifest that bundles their defaults.
  EXPECT_EQ(authority.manifests().size(), 15u + 1);
}

TEST(PermissionAuthorityOwnership, CannotBeCopiedAndStillAdmitsAfterAMove) {
  // Its tables point into its own lists: a copy would point into the original's.
  EXPECT_FALSE(std::is_copy_constructible_v<PermissionAuthority>);
  EXPECT_FALSE(std::is_copy_assignable_v<PermissionAuthority>);
  auto original = std::make_unique<PermissionAuthority>(facility_manifests(),
                                                        permission_sets("orilune.example"));
  PermissionAuthority moved = std::move(*original);
  // Destroys the moved-from object, so the checks below cannot lean on anything it still owned.
  original.reset();
  EXPECT_TRUE(moved.admit("shell:window/hide", "main", true).admitted());
  EXPECT_FALSE(moved.admit("shell:window/close", "main", true).admitted());
  EXPECT_TRUE(moved.admit("shell:window/close", "sticky-a1", true).admitted());
  for (const auto& [command, sets] : moved.resolved()) {
    for (const PermissionSet* set : sets) {
      // Each stored pointer must fall within the moved object's own array of sets, which shows
      // that the move carried the storage along instead of reallocating it.
      EXPECT_TRUE(set >= moved.sets().data() && set < moved.sets().data() + moved.sets().size())
          << command;
    }
  }
}

// Each row is one call to admit. The label matters only for facility commands: "http_request" is
// admitted from "some-other", while shell:app/version is refused from "unknown". "pomizell-reply"
// appears with both page kinds to show that a matching label does not help a remote page.
TEST_F(PermissionsTest, AdmissionTable) {
  struct Case {
    const char* command;
    const char* label;
    bool local;
    bool admitted;
  } cases[] = {
      // Host commands: every local page, no remote page.
      {"http_request", "main", true, true},
      {"http_request", "sticky-a1", true, true},
      {"http_request", "some-other", true, true},
      {"http_request", "pomizell-reply", false, false},
      {"open_sticky_note", "main", false, false},
      // Facility commands by window.
      {"shell:window/hide", "main", true, true},
      {"shell:window/hide", "sticky-a1", true, true},
      {"shell:window/close", "main", true, false},
      {"shell:window/close", "sticky-a1", true, true},
      {"shell:window/start_resize_dragging", "sticky-a1", true, true},
      {"shell:window/start_dragging", "main", true, true},
      {"shell:app/version", "main", true, true},
      {"shell:event/listen", "sticky-x", true, true},
      {"shell:autostart/enable", "main", true, true},
      {"shell:autostart/enable", "sticky-a1", true, true},
      {"shell:updater/check", "main", true, true},
      {"shell:process/restart", "main", true, true},
      {"shell:process/exit", "main", true, false},
      {"shell:opener/open_url", "main", true, true},
      {"shell:notification/request_permission", "main", true, true},
      {"shell:window/set_always_on_top", "sticky-", true, true},
      // A label that matches no set, and remote pages, get no facility.
      {"shell:app/version", "unknown", true, false},
      {"shell:app/version", "pomizell-reply", false, false},
      {"shell:event/listen", "pomizell-reply", false, false},
      {"shell:app/version", "pomizell-reply", true, true},
      {"shell:no/such", "main", true, false},
      {"shell:secret/get_access_code", "main", true, true},
      {"shell:secret/get_access_code", "unknown", true, false},
      {"shell:secret/set_access_code", "pomizell-reply", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(admitted(c.command, c.label, c.local), c.admitted)
        << c.command << " from " << c.label << (c.local ? " (local)" : " (remote)");
  }
}

TEST_F(PermissionsTest, OpenUrlCarriesTheDownloadScope) {
  Admission admission = authority.admit("shell:opener/open_url", "main", true);
  // Without a scope the dereference in the loop would be invalid, so the test stops here.
  ASSERT_TRUE(admission.scope);
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://orilune.example/downloads/pomizell.dmg", true},
      {"https://www.orilune.example/downloads/a/b/pomizell-0.7.31.dmg", true},
      {"https://orilune.example/downloads/pomizell.dmg?x=1", false},
      {"http://orilune.example/downloads/pomizell.dmg", false},
      {"https://orilune.example/files/pomizell.dmg", false},
      {"https://other.example/downloads/pomizell.dmg", false},
      {"https://orilune.example/downloads/pomizell.zip", false},
  };
  // The star crosses slashes, so "a/b/pomizell-0.7.31.dmg" is inside; the pattern must end the
  // URL, so "?x=1" puts it outside.
  for (const Case& c : cases) EXPECT_EQ(url_in_scope(*admission.scope, c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace pomizell::config

namespace pomizell::config {
namespace {

// Both sets match "sticky-a1", so it may call the union of their commands, 128 in all. "main"
// matches only the desktop set and lacks shell:window/close, which leaves 127.
TEST(PermissionsScopeTest, StickyWindowsMayCallEveryGrantedCommand) {
  PermissionAuthority authority{facility_manifests(), permission_sets("orilune.example")};
  size_t main_admitted = 0;
  for (const auto& [command, sets] : authority.resolved()) {
    EXPECT_TRUE(authority.admit(command, "sticky-a1", true).admitted()) << command;
    main_admitted += authority.admit(command, "main", true).admitted();
  }
  EXPECT_EQ(main_admitted, 124u + 3);
}

}  // namespace
}  // namespace pomizell::config
