// Who may open a device node by its POSIX access list, as the kernel stores the list.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "device/DeviceAccess.h"

namespace strandix {
namespace {

using Kind = AccessEntry::Kind;

// The kernel's form of a list: version 2, then tag, permissions and id of each entry.
std::string Stored(const AccessList& list, std::uint32_t version = 2) {
  std::string bytes;
  // Writes the low byte first: put(1000, 4) appends e8 03 00 00.
  auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(version, 4);
  for (const AccessEntry& entry : list) {
    // Indexed by the numeric value of Kind, so the order here must match the order of the
    // enumerators.
    const std::uint32_t tags[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
    put(tags[static_cast<int>(entry.kind)], 2);
    put(entry.permissions, 2);
    put(entry.id, 4);
  }
  return bytes;
}

TEST(AccessListTest, ReadsTheKernelsFormAndRefusesAnythingElse) {
  const AccessList list{{Kind::Owner, 6}, {Kind::User, 6, 1000}, {Kind::OwningGroup, 6}, {Kind::Mask, 6}, {Kind::Others, 0}};
  const std::optional<AccessList> read = ParseAccessList(Stored(list));
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 5u);
  EXPECT_EQ((*read)[1].kind, Kind::User);
  EXPECT_EQ((*read)[1].id, 1000u);
  EXPECT_EQ((*read)[1].permissions, 6u);
  // The entries are the same as above; the version number alone makes the list unacceptable.
  EXPECT_FALSE(ParseAccessList(Stored(list, 1)).has_value());
  // Eleven bytes are the 4-byte version and 7 of the 8 bytes of the first entry, so the cut falls
  // inside an entry.
  EXPECT_FALSE(ParseAccessList(Stored(list).substr(0, 11)).has_value());
  EXPECT_FALSE(ParseAccessList("").has_value());
  std::string unknownTag = Stored(list);
  // Byte 4, just after the version, is the low byte of the first entry's tag. 0x40 is none of the
  // tags that Stored writes.
  unknownTag[4] = 0x40;
  EXPECT_FALSE(ParseAccessList(unknownTag).has_value());
}

// One question to the list: may this user, with these groups, open the node for reading and
// writing?
struct AccessCase {
  const char* name;
  AccessList list;
  uid_t uid;
  std::vector<gid_t> groups;
  bool allowed;
};
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class AccessListAllowsTest : public ::testing::TestWithParam<AccessCase> {};

// The node belongs to root and group 20.
TEST_P(AccessListAllowsTest, FollowsTheOrderOfOwnerNamedUserGroupsOthers) {
  // The braces zero the fields that are not set below.
  struct stat node {};
  node.st_uid = 0;
  node.st_gid = 20;
  node.st_mode = S_IFCHR | 0660;
  EXPECT_EQ(AccessListAllowsReadWrite(GetParam().list, node, GetParam().uid, GetParam().groups), GetParam().allowed);
}

// User 1000 has an entry of its own. Others get 0, so user 1001 is admitted only through group 20.
const AccessList kSeatUser{{Kind::Owner, 6}, {Kind::User, 6, 1000}, {Kind::OwningGroup, 6}, {Kind::Mask, 6},
                           {Kind::Others, 0}};
// The mask cuts the named user's 6 down to 6 & 4 = 4, reading without writing. The mask does not
// touch the others entry, so user 1001 still gets 6.
const AccessList kMaskedSeatUser{{Kind::Owner, 6}, {Kind::User, 6, 1000}, {Kind::OwningGroup, 6}, {Kind::Mask, 4},
                                 {Kind::Others, 6}};

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessListAllowsTest,
    ::testing::Values(AccessCase{"NamedUser", kSeatUser, 1000, {1000}, true},
                      AccessCase{"AnotherUser", kSeatUser, 1001, {1001}, false},
                      AccessCase{"OwningGroup", kSeatUser, 1001, {1001, 20}, true},
                      // The mask limits a named user, who never falls back to the others entry.
                      AccessCase{"MaskLimitsTheNamedUser", kMaskedSeatUser, 1000, {1000}, false},
                      AccessCase{"OthersEntry", kMaskedSeatUser, 1001, {1001}, true},
                      AccessCase{"Root", kSeatUser, 0, {0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace strandix
