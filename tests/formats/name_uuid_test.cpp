#include "formats/name_uuid.h"

#include <gtest/gtest.h>

namespace nc {
namespace {

TEST(NameUuidTest, GivesTheVersionFiveUuidOfTheUrlNamespace) {
  // Known values (Python's uuid.uuid5(uuid.NAMESPACE_URL, url) gives the same).
  const std::pair<std::string, std::string> cases[] = {
      {"https://127.0.0.1:8443/b/1/", "5534008f-c460-5b19-807f-fc1b08b663be"},
      {"http://www.python.org/", "c2a8cbf8-d0f1-5ef4-9740-c3faec8ab1a0"},
      {"", "1b4db7eb-4057-5ddf-91e0-36dec72071f5"},
  };
  for (const auto& [url, uuid] : cases) EXPECT_EQ(urlUuid(url).value_or("<none>"), uuid) << url;
}

}  // namespace
}  // namespace nc
