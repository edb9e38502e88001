/*
 * Checks that exportFormatNamed finds each format only by its exact name, with no case folding or
 * trimming, and that every listed name round-trips through exportFormatName, two names in all.
 */
#include "formats/export_format.h"

#include <gtest/gtest.h>

namespace nc {
namespace {

TEST(ExportFormatTest, EachFormatIsFoundByItsNameAndNoOtherNameFindsOne) {
  EXPECT_EQ(exportFormatNamed("txt-utf8"), ExportFormat::txtUtf8);
  EXPECT_EQ(exportFormatNamed("epub"), ExportFormat::epub);
  for (const char* name : {"", "EPUB", "txt", "utf8", "epub ", "txt-utf8\n"}) {
    EXPECT_EQ(exportFormatNamed(name), std::nullopt) << name;
  }
  for (std::string_view name : exportFormatNames()) {
    ASSERT_TRUE(exportFormatNamed(name)) << name;
    EXPECT_EQ(exportFormatName(*exportFormatNamed(name)), name);
  }
  EXPECT_EQ(exportFormatNames().size(), 2u);
}

}  // namespace
}  // namespace nc
