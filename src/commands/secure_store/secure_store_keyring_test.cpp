// Runs against a real Secret Service (tests/support/with-keyring.sh), except
// the NoBus test, which CTest runs on its own without a session bus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/command_test_support.h"
#include "platform/secret_store_libsecret.h"

namespace kestrova {
namespace {

using nlohmann::json;

// Points the commands at a real LibsecretStore; each helper sends one command and returns its
// value.
class Keyring : public testing::Test {
 protected:
  Keyring() { t.env.secrets = &store; }
  json load(const std::string& key) { return answer(t.call("secure_load_token", {{"key", key}})); }
  json store_token(const std::string& key, const std::string& value) {
    return answer(t.call("secure_store_token", {{"key", key}, {"value", value}}));
  }
  json remove(const std::string& key) { return answer(t.call("secure_delete_token", {{"key", key}})); }
  // EXPECT rather than ASSERT, so a failed reply is recorded and the test goes on with whatever
  // value the reply holds.
  static json answer(const Reply& reply) {
    EXPECT_TRUE(reply.ok) << reply.error;
    return reply.value;
  }

  // Declared before t, so it is destroyed after t, whose env points at it.
  LibsecretStore store{"com.kestrova.studio"};
  testing_support::TestEnv t;
};

TEST_F(Keyring, StoresLoadsAndDeletesTokens) {
  // A key that was never stored loads as null and deletes without error, so absence counts as
  // success for both load and delete.
  EXPECT_EQ(load("never_stored"), json(nullptr));
  EXPECT_EQ(remove("never_stored"), json(nullptr));

  EXPECT_EQ(store_token("refresh_token", "first"), json(nullptr));
  // Storing again replaces the value, and the second value checks that non-ASCII text comes back
  // intact.
  EXPECT_EQ(store_token("refresh_token", "second 令牌"), json(nullptr));
  EXPECT_EQ(load("refresh_token"), json("second 令牌"));
  // An empty value loads back as an empty string, which differs from the null of a missing entry.
  EXPECT_EQ(store_token("installation_id", ""), json(nullptr));
  EXPECT_EQ(load("installation_id"), json(""));
  EXPECT_EQ(load("refresh_token"), json("second 令牌")) << "keys share no entry";

  EXPECT_EQ(remove("refresh_token"), json(nullptr));
  EXPECT_EQ(load("refresh_token"), json(nullptr));
  EXPECT_EQ(remove("refresh_token"), json(nullptr));
  EXPECT_EQ(load("installation_id"), json(""));
}

/// Entries of the studio's service under `account`, however they were written.
std::size_t entries_under(const char* account) {
  // SECRET_SCHEMA_DONT_MATCH_NAME matches on service and account alone, whatever schema name an
  // entry was stored under.
  static const SecretSchema any{"org.example.Any", SECRET_SCHEMA_DONT_MATCH_NAME,
                                {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  GHashTable* attributes =
      secret_attributes_build(&any, "service", "com.kestrova.studio", "account", account, nullptr);
  // SECRET_SEARCH_ALL returns every match, not just the first, so duplicate entries would be
  // counted.
  GList* found = secret_service_search_sync(nullptr, &any, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
  const std::size_t count = g_list_length(found);
  g_list_free_full(found, g_object_unref);
  g_hash_table_unref(attributes);
  return count;
}

TEST_F(Keyring, StoringTwiceLeavesOneEntry) {
  store_token("installation_id", "a");
  store_token("installation_id", "b");
  // One entry rather than two shows that storing the same key replaces the existing item.
  EXPECT_EQ(entries_under("installation_id"), 1u);
}

TEST_F(Keyring, AnEntryOfAnotherProgramThatIsNotTextFailsToLoad) {
  // Writes an entry the way another program would: under a different schema name, with the
  // studio's service, an account of foreign and a binary content type.
  static const SecretSchema other{"org.example.Other", SECRET_SCHEMA_NONE,
                                  {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  SecretValue* value = secret_value_new("\xFF\xFE", 2, "application/octet-stream");
  GHashTable* attributes =
      secret_attributes_build(&other, "service", "com.kestrova.studio", "account", "foreign", nullptr);
  ASSERT_TRUE(secret_service_store_sync(nullptr, &other, attributes, SECRET_COLLECTION_DEFAULT, "foreign", value,
                                        nullptr, nullptr));
  g_hash_table_unref(attributes);
  secret_value_unref(value);
  EXPECT_EQ(t.call("secure_load_token", {{"key", "foreign"}}).error, "读取凭证失败: Data is not UTF-8 encoded");
}

TEST_F(Keyring, NoBusIsReportedAsUnreachableStorage) {
  // CTest starts this test with DBUS_SESSION_BUS_ADDRESS naming no socket.
  ASSERT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nonexistent/bus");
  const std::string form = "Couldn't access platform secure storage: ";
  // Only the prefix is checked; the rest of the message is the store's own error text.
  EXPECT_TRUE(t.call("secure_store_token", {{"key", "k"}, {"value", "v"}}).error.starts_with("写入凭证失败: " + form));
  EXPECT_TRUE(t.call("secure_load_token", {{"key", "k"}}).error.starts_with("读取凭证失败: " + form));
  EXPECT_TRUE(t.call("secure_delete_token", {{"key", "k"}}).error.starts_with("删除凭证失败: " + form));
}

}  // namespace
}  // namespace kestrova
