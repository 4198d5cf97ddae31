#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace tx8conv {
namespace {

// Digests of nothing and of the FIPS 180-2 examples.
TEST(Sha256, KnownDigests) {
  const struct {
    std::string bytes;
    std::string_view digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_hex(c.bytes), c.digest) << c.bytes.substr(0, 20);
  }
}

// Bytes given in parts give the digest of the whole, and finish starts anew.
TEST(Sha256, PartsAndRestart) {
  const std::string text = std::string("G22 A8300\r\n\0\xe4\xff", 15) + std::string(70000, 'x');
  Sha256 digest;
  for (std::size_t i = 0; i < text.size(); i += 4099)
    digest.add(std::string_view(text).substr(i, 4099));
  EXPECT_EQ(digest.finish(), sha256_hex(text));
  digest.add("abc");
  EXPECT_EQ(digest.finish(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace tx8conv
