// Password keys: PBKDF2-HMAC-SHA-256 as the standard defines it, the older iterated SHA-256 form still
// checked and marked for upgrade, malformed forms never matching, and a check that costs one derivation
// whatever is stored.
#include <gtest/gtest.h>

#include "Crypto.h"
#include "sw/appserver/PasswordHash.h"
#include "sw/core/Text.h"

namespace sw::appserver {
namespace {

// "admin" in the older form: SHA-256 of salt + password, then 999 times of digest + password.
constexpr const char* kLegacyAdmin =
    "sha256$1000$00112233445566778899aabbccddeeff$"
    "5886ca0679e737e2d368068fad50fce8d6ed06b51429d82c6fa4fed33b2d9eec";

TEST(Sha256, KnownDigests) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto& [in, hex] : cases) EXPECT_EQ(Sha256Hex(in), hex) << in.size();
}

TEST(PasswordHash, IsStandardPbkdf2WithItsOwnSalt) {
  // The key of another PBKDF2-HMAC-SHA-256 implementation for the same password, salt and count.
  EXPECT_EQ(MakePasswordHash("口令", "00ff", 1000),
            "pbkdf2-sha256$1000$00ff$daf3c048a01162cea2fc3bc4eeb8bc3b4bf0390faebe4267f19ec82a99a1ac69");
  const std::string stored = MakePasswordHash("admin");
  EXPECT_TRUE(StartsWithText(stored, "pbkdf2-sha256$600000$")) << "today's work factor by default";
  EXPECT_TRUE(VerifyPassword("admin", stored));
  const std::string quick = MakePasswordHash("admin", kMinPasswordIterations);
  EXPECT_NE(MakePasswordHash("admin", kMinPasswordIterations), quick) << "every key has its own salt";
  for (const char* wrong : {"Admin", "", "admin "}) EXPECT_FALSE(VerifyPassword(wrong, quick)) << wrong;
}

TEST(PasswordHash, OlderAndWeakerKeysAreMarkedForUpgrade) {
  const std::string weak = MakePasswordHash("admin", kMinPasswordIterations);
  const struct {
    std::string stored;
    const char* password;
    bool matches;
    bool upgrade;
  } cases[] = {
      {kLegacyAdmin, "admin", true, true},
      {kLegacyAdmin, "wrong", false, false},
      {weak, "admin", true, true},  // fewer rounds than keys are made with now
      {weak, "wrong", false, false},
  };
  for (const auto& c : cases) {
    const PasswordCheck r = CheckPassword(c.password, c.stored, kMinPasswordIterations * 2);
    EXPECT_EQ(r.matches, c.matches) << c.stored << " " << c.password;
    EXPECT_EQ(r.upgrade, c.upgrade) << c.stored << " " << c.password;
  }
  EXPECT_FALSE(CheckPassword("admin", weak, kMinPasswordIterations).upgrade) << "as strong as a new one";
}

TEST(PasswordHash, MalformedStoredFormsNeverMatchAndCostOneDerivation) {
  const char* cases[] = {
      "",
      "admin",
      "sha256$1$zz$00",
      "md5$1$00$00",
      "sha256$0$00$00",
      "sha256$x$00$00",
      "sha256$1$00",
      "pbkdf2-sha256$999$00ff$00",  // below the least count
      "pbkdf2-sha256$1000$$00",
      "pbkdf2-sha256$99999999999$00ff$00",
      kLegacyAdmin,
      "pbkdf2-sha256$1000$00ff$daf3c048a01162cea2fc3bc4eeb8bc3b4bf0390faebe4267f19ec82a99a1ac69"};
  for (const char* c : cases) {
    const std::uint64_t before = PasswordKeyDerivations();
    EXPECT_FALSE(CheckPassword("wrong", c, kMinPasswordIterations).matches) << c;
    EXPECT_EQ(PasswordKeyDerivations() - before, 1u) << c;
  }
}

}  // namespace
}  // namespace sw::appserver
