// The handle table against std::unordered_map over long runs of inserts and erases, with keys that
// collide in the table (handles a few bytes apart, as allocations are) and erases in any order:
// every entry stays findable while the entries around it come and go.
#include "platform/gdi/handle_table.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

void ExpectSame(const CHandleTable& table, const std::unordered_map<const void*, void*>& model,
                const std::vector<const void*>& keys) {
  ASSERT_EQ(table.Count(), model.size());
  for (const void* key : keys) {
    auto found = model.find(key);
    ASSERT_EQ(table.Contains(key), found != model.end()) << key;
    ASSERT_EQ(table.Find(key), found == model.end() ? nullptr : found->second) << key;
  }
  size_t visited = 0;
  table.ForEach([](const void*, void*, void* count) { ++*static_cast<size_t*>(count); }, &visited);
  ASSERT_EQ(visited, model.size());
}

TEST(HandleTable, InsertsAndErasesInAnyOrderKeepEveryEntryFindable) {
  static char storage[4096];
  std::vector<const void*> keys;
  for (char& byte : storage) keys.push_back(&byte);
  // A few live entries at a time with many coming and going (device contexts per row), then many.
  for (size_t live : {3u, 40u, 700u}) {
    CHandleTable table;
    std::unordered_map<const void*, void*> model;
    std::mt19937 random(static_cast<unsigned>(live));
    std::uniform_int_distribution<size_t> pick(0, live * 2);
    for (int step = 0; step < 20000; ++step) {
      const void* key = keys[pick(random)];
      if (model.count(key) && random() % 2 == 0) {
        EXPECT_EQ(table.Erase(key), model[key]);
        model.erase(key);
      } else {
        void* value = &storage[random() % sizeof storage];
        ASSERT_TRUE(table.Insert(key, value));
        model[key] = value;
      }
      if (step % 997 == 0) ExpectSame(table, model, keys);
    }
    ExpectSame(table, model, keys);
  }
}

TEST(HandleTable, NullIsNeverAKey) {
  CHandleTable table;
  EXPECT_FALSE(table.Insert(nullptr, &table));
  EXPECT_FALSE(table.Contains(nullptr));
  EXPECT_EQ(table.Erase(nullptr), nullptr);
  EXPECT_EQ(table.Count(), 0u);
}

}  // namespace
