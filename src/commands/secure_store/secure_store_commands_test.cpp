/*
 * Unit tests of the secret-store commands against FakeStore, which TestEnv reaches through
 * env.secrets. They check that each error kind gets its message, that an empty key never reaches
 * the store, and that a loaded secret that is not UTF-8 fails.
 */
#include <gtest/gtest.h>

#include "app/command_test_support.h"

namespace kestrova {
namespace {

using nlohmann::json;

/// A store that fails or answers as a test says and counts its calls.
struct FakeStore : SecretStore {
  std::optional<SecretStoreError> store(std::string_view, std::string_view) override {
    ++calls;
    return error;
  }
  SecretLookup load(std::string_view) override {
    ++calls;
    // A set error hides any preset secret, so a failing load returns no secret along with it.
    return {error ? std::nullopt : secret, error};
  }
  std::optional<SecretStoreError> remove(std::string_view) override {
    ++calls;
    return error;
  }
  std::optional<SecretStoreError> error;
  std::optional<std::string> secret;
  // Counts calls to all three methods, so a zero after a test proves no store operation ran.
  int calls = 0;
};

class SecureStoreCommands : public testing::Test {
 protected:
  // Members are built before the constructor body runs, so taking store's address here is valid.
  SecureStoreCommands() { t.env.secrets = &store; }
  testing_support::TestEnv t;
  FakeStore store;
};

TEST_F(SecureStoreCommands, ReportStoreFailuresInTheirTwoForms) {
  using K = SecretStoreError::Kind;
  struct Case {
    std::string command;
    json args;
    K kind;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"secure_store_token", {{"key", "k"}, {"value", "v"}}, K::unreachable,
       "写入凭证失败: Couldn't access platform secure storage: store says no"},
      {"secure_load_token", {{"key", "k"}}, K::failure, "读取凭证失败: Platform secure storage failure: store says no"},
      {"secure_delete_token", {{"key", "k"}}, K::unreachable,
       "删除凭证失败: Couldn't access platform secure storage: store says no"},
  };
  for (const auto& c : cases) {
    // error is set for each case and never cleared, so every call in the loop fails with that
    // case's kind.
    store.error = SecretStoreError{c.kind, "store says no"};
    EXPECT_EQ(t.call(c.command, c.args).error, c.expected);
  }
}

TEST_F(SecureStoreCommands, RefuseAnEmptyKeyWithoutAskingTheStore) {
  const std::string expected = "打开凭证条目失败: Attribute user is invalid: cannot be empty";
  EXPECT_EQ(t.call("secure_store_token", {{"key", ""}, {"value", "v"}}).error, expected);
  EXPECT_EQ(t.call("secure_load_token", {{"key", ""}}).error, expected);
  EXPECT_EQ(t.call("secure_delete_token", {{"key", ""}}).error, expected);
  // Zero calls shows that the empty-key check comes before any store call in all three commands.
  EXPECT_EQ(store.calls, 0);
}

TEST_F(SecureStoreCommands, LoadRefusesASecretThatIsNotText) {
  store.secret = std::string("\xC3\x28", 2);
  EXPECT_EQ(t.call("secure_load_token", {{"key", "refresh_token"}}).error, "读取凭证失败: Data is not UTF-8 encoded");
}

}  // namespace
}  // namespace kestrova
