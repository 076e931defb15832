// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "jobs/tag_fields.h"

namespace vorel::jobs {
namespace {

// The job and vorel-cli find a row by its frame slot or its name: none of
// them may be given twice.
TEST(TagFieldsTest, EachSlotAndNameBelongsToOneRow) {
  std::set<std::size_t> slots;
  std::set<std::string_view> names;
  for (const V2FieldRow& row : V2FieldRows) {
    EXPECT_TRUE(slots.insert(row.slot).second) << row.cliName;
    EXPECT_TRUE(names.insert(row.cliName).second) << row.cliName;
    if (!row.cliAlias.empty()) {
      EXPECT_TRUE(names.insert(row.cliAlias).second) << row.cliAlias;
    }
    EXPECT_FALSE(row.label.empty()) << row.cliName;
  }
  std::set<std::string_view> v1Names;
  for (const V1FieldRow& row : V1FieldRows) {
    EXPECT_TRUE(v1Names.insert(row.cliName).second) << row.cliName;
    // An ID3v1 field is set on the command line through the ID3v2 row's name.
    EXPECT_EQ(names.count(row.cliName), 1u) << row.cliName;
  }
}

// The rows the job copies between the tags line up by name.
TEST(TagFieldsTest, SameNamedRowsEditTheSameField) {
  struct Pair {
    V2Row v2;
    V1Row v1;
  };
  for (const Pair& pair : {Pair{V2Track, V1Track}, Pair{V2Title, V1Title}, Pair{V2Artist, V1Artist},
                           Pair{V2Album, V1Album}, Pair{V2Year, V1Year}, Pair{V2Comm, V1Comm},
                           Pair{V2Genre, V1Genre}}) {
    EXPECT_EQ(V2FieldRows[pair.v2].cliName, V1FieldRows[pair.v1].cliName);
  }
  EXPECT_EQ(V2FieldRows[V2Genre].slot, tags::SlotGenre);
  EXPECT_EQ(V2FieldRows[V2Comm].slot, tags::SlotComment);
}

}  // namespace
}  // namespace vorel::jobs
