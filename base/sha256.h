// SHA-256 digests from the platform's own cryptography: OpenSSL's libcrypto on Linux, the
// system's CNG (bcrypt) on Windows.
#ifndef TX8CONV_BASE_SHA256_H_
#define TX8CONV_BASE_SHA256_H_

#include <memory>
#include <string>
#include <string_view>

namespace tx8conv {

// A digest computed over bytes given in any number of parts.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds `bytes` to the digest.
  void add(std::string_view bytes);
  // The digest of all bytes added, as 64 lower-case hexadecimal digits; empty when the
  // platform could not compute it. Starts the digest anew.
  std::string finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of `bytes`, as Sha256::finish gives it.
std::string sha256_hex(std::string_view bytes);

}  // namespace tx8conv

#endif  // TX8CONV_BASE_SHA256_H_
